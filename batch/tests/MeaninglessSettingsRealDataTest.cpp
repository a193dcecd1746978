// Settings without meaning and layers of a geometry kind a mission cannot
// use, run through the taskrunner command on copies of the Liechtenstein
// layers: the run fails, its log names the setting or the layer and its
// type, and no output is made.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Works on copies, so the shared layers are never the input of a mission that might write. The
// folder for outputs is made beforehand and must stay empty through every case.
class MeaninglessSettingsRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        // Made here because the test lists this folder after each case, and listing one that does
        // not exist would throw.
        std::filesystem::create_directory(path("out"));
        for (const char* layer : {"roads", "landuse", "buildings"}) {
            // A shapefile is a set of files side by side. Those that are absent are skipped, so a
            // layer without a .cpg, for example, is still copied.
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer + ext;
                if (exists(from))
                    std::filesystem::copy_file(from, path("data/") + layer + ext);
            }
        }
        // The buildings' centres: the real point layer a line or polygon
        // mission is given by mistake.
        m_ready = exists(path("data/buildings.shp"))
            && command("ogr2ogr -f 'ESRI Shapefile' '" + path("data/centres.shp") + "' '" + path("data/buildings.shp")
                   + "' -dialect sqlite -sql 'SELECT ST_Centroid(geometry) AS geometry, building FROM buildings'")
                == 0;
    }

    // Reads the file anew on each call, so it shows the run that has just ended.
    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    // All missions built here write to the same result.shp, so a single look at the output folder
    // covers them.
    static std::string mission(int id, const std::string& input, const std::string& settings)
    {
        return "<Mission id=\"" + std::to_string(id) + "\"><ParaIn><FilePath>data/" + input + "</FilePath>" + settings
            + "</ParaIn><ParaOut><FilePath>out/result.shp</FilePath></ParaOut></Mission>";
    }

    bool m_ready = false;
};

TEST_F(MeaninglessSettingsRealDataTest, NegativeLengthsAndPointLayersFailNamingTheCause)
{
    // Without the layers the missions would fail for want of input and not for the setting under
    // test, so the test is skipped. The flag is also false when ogr2ogr could not make the
    // centres.
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogr2ogr are not available";
    struct Case {
        const char* name;
        std::string mission;
        std::string named;
    };
    // The first five cases give usable layers a negative number, and the log must show the
    // setting's path followed by that number, such as "LineLength -500". The other five give
    // sensible settings with the centres layer, so the geometry type is the only thing left to
    // refuse. The topology case is written out in full because its layers stand in a Layers
    // element and its output in a parameter, which the helper does not produce.
    const Case cases[] = {
        {"short contours, negative length", mission(96, "roads", "<Parameter><LineLength>-500</LineLength></Parameter>"),
            "ParaIn/Parameter/LineLength -500: 超出范围，应不小于 0"},
        {"building outlines, negative alpha",
            mission(55, "buildings", "<Field>building</Field><Parameter><AlphaScale>-2</AlphaScale></Parameter>"),
            "ParaIn/Parameter/AlphaScale -2: 超出范围"},
        {"polygon merge, negative distance",
            mission(56, "landuse",
                "<Field>landuse</Field><Parameter><DistanceFilterEpsilon>-5</DistanceFilterEpsilon></Parameter>"),
            "ParaIn/Parameter/DistanceFilterEpsilon -5: 超出范围"},
        {"line simplification, negative tolerance",
            mission(6, "roads", "<Method>3</Method><SOV>5</SOV><FuzzyTolerance>-1</FuzzyTolerance>"),
            "ParaIn/FuzzyTolerance -1: 超出范围"},
        {"topology, negative tolerance",
            "<Mission id=\"16\"><ParaIn><Layers><FilePath>data/roads</FilePath></Layers><Parameter>"
            "<FuzzyTolerance>-0.01</FuzzyTolerance><ExportTopoConnectionString>out/network"
            "</ExportTopoConnectionString></Parameter></ParaIn></Mission>",
            "ParaIn/Parameter/FuzzyTolerance -0.01: 超出范围"},
        {"line simplification of points", mission(6, "centres", "<Method>3</Method><SOV>5</SOV>"),
            "图层 centres 的几何类型为点（Point）"},
        {"polygon simplification of points", mission(7, "centres", "<Method>3</Method><SOV>5</SOV>"),
            "图层 centres 的几何类型为点（Point）"},
        {"building simplification of points",
            mission(62, "centres", "<Parameter><ResultScale>10000</ResultScale></Parameter>"),
            "图层 centres 的几何类型为点（Point）"},
        {"short contours of points", mission(96, "centres", "<Parameter><LineLength>500</LineLength></Parameter>"),
            "图层 centres 的几何类型为点（Point）"},
        {"contour selection of points",
            mission(5, "centres",
                "<ContoursField>building</ContoursField><Region>-10000,10000</Region><Distance>100</Distance>"),
            "图层 centres 的几何类型为点（Point）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the log of the previous case, whose text could satisfy the search. Several point
        // cases expect the very same message, so an old log would hide a missing one. Removing a
        // file that isn't there is no error.
        std::filesystem::remove(path(TaskRunner::kBatchLogFileName));
        // The exit code must tell of the failure as well as the log; the command's own output is
        // shown if it does not.
        EXPECT_NE(runMissions(c.mission), 0) << readFile(path("command.out"));
        EXPECT_NE(log().find(c.named), std::string::npos) << log();
        // The folder is not emptied between cases, so a file left by one case fails the later ones
        // too.
        EXPECT_TRUE(std::filesystem::is_empty(path("out"))) << c.name;
    }
}

} // namespace
} // namespace MissionTest
