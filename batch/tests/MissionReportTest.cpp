#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vel::TaskRunner;
using Vel::StoreCore::LastError;

namespace {

struct Parsed {
    std::vector<char> text;
    rapidxml::xml_document<char> document;

    explicit Parsed(const std::string& xml) : text(xml.begin(), xml.end())
    {
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    const MissionElement* root() const { return document.first_node(); }
};

using Lines = std::vector<std::string>;

// What the readers asked for decides which settings are unknown: names asked
// by the child readers, every child of a list taken whole, and only in the
// elements some reader looked into.
TEST(MissionReport, SettingsNobodyAskedForAreReportedOnce)
{
    Parsed mission("<Mission id=\"7\" note=\"n\"><ParaIn><Layers><A/><B/></Layers><Scale>x</Scale>"
                   "<Scael>5</Scael><Parameter><Width>2</Width><Widht>3</Widht></Parameter></ParaIn>"
                   "<ParaOut><Whatever/></ParaOut></Mission>");
    const MissionElement* paraIn = firstChildElement(mission.root(), "ParaIn");
    MissionReport report(mission.root());
    childElements(firstChildElement(paraIn, "Layers"));
    EXPECT_EQ(readChildNumber(paraIn, "Scale", 2.5), 2.5);
    EXPECT_EQ(readChildInt(firstChildElement(paraIn, "Parameter"), "Width", 0), 2);
    EXPECT_TRUE(readChildFlagWord(paraIn, "Missing", true));

    const Lines expected = {
        "设置无法读取：任务 7（n） 的 ParaIn/Scale 为 \"x\"，不是数字，使用默认值 2.5",
        "未知设置：任务 7（n） 的 ParaIn/Scael 未被读取，已忽略（名称是否拼错？）",
        "未知设置：任务 7（n） 的 ParaIn/Parameter/Widht 未被读取，已忽略（名称是否拼错？）",
    };
    EXPECT_EQ(report.lines(true), expected);
    // After a failure ParaIn itself is not judged (the mission may have
    // stopped before its next read); the cause closes the lines.
    LastError::set("store x", "refused");
    EXPECT_EQ(report.lines(false), (Lines{expected[0], expected[2], "失败原因：任务 7（n）：store x: refused"}));
}

// A report clears the last error when it starts and gives the current place
// back to the report around it when it goes; without a report the readers
// record nothing.
TEST(MissionReport, ReportsNestAndStartWithoutAnError)
{
    Parsed outerMission("<Mission id=\"1\"><ParaIn><Flag>maybe</Flag></ParaIn></Mission>");
    Parsed innerMission("<Mission id=\"2\"/>");
    EXPECT_EQ(MissionReport::current(), nullptr);
    readChildFlagWord(firstChildElement(outerMission.root(), "ParaIn"), "Flag", false);
    LastError::set("left from before");
    MissionReport outer(outerMission.root());
    EXPECT_FALSE(LastError::has());
    {
        MissionReport inner(innerMission.root());
        EXPECT_EQ(MissionReport::current(), &inner);
        MissionReport::warn("inner warning");
        // A failure that left no reason still gets its cause line.
        EXPECT_EQ(inner.lines(false), (Lines{"inner warning", "失败原因：任务 2：处理程序未留下原因"}));
    }
    EXPECT_EQ(MissionReport::current(), &outer);
    EXPECT_TRUE(outer.warnings().empty());
    EXPECT_EQ(outer.missionName(), "任务 1");
}

} // namespace
