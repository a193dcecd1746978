// A fixture for missions whose refusals are checked in tables: each case
// run as its mission text, failing with its cause named, writing no output
// and leaving every input byte for byte as it was.

#pragma once

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

namespace MissionTest {

struct MissionRefusal {
    const char* label;
    std::string mission; // the Mission element's text
    const char* named;   // a text the log or the last error holds
};

// A refusal of the mission of the id with the ParaIn and ParaOut contents.
inline MissionRefusal missionRefusal(const char* label, int id, const std::string& paraIn,
    const std::string& paraOut, const char* named)
{
    return MissionRefusal{label, operatorMission(id, paraIn, paraOut), named};
}

class MissionRefusalFixture : public MissionPlanFixture {
protected:
    // inputs: the files under this fixture's folder that no refusal may
    // change; output: the one no refusal may leave.
    void expectRefused(const std::vector<MissionRefusal>& cases, const std::vector<std::string>& inputs,
        const std::string& output = "o/1.shp")
    {
        writeFile(path("blocker"), "a file where a folder should be");
        std::vector<std::string> before;
        for (const std::string& input : inputs)
            before.push_back(readFile(path(input)));
        for (const MissionRefusal& c : cases) {
            std::filesystem::remove_all(path("o"));
            clearRunLogs();
            EXPECT_FALSE(run(c.mission, dir_)) << c.label;
            EXPECT_NE((log() + StoreCore::LastError::text()).find(c.named), std::string::npos) << c.label << "\n"
                                                                                               << log();
            EXPECT_FALSE(exists(path(output))) << c.label;
            EXPECT_EQ(TaskRunner::OperatorMission::OperatorStores::heldCount(), 0) << c.label;
            for (size_t i = 0; i < inputs.size(); ++i)
                EXPECT_EQ(readFile(path(inputs[i])), before[i]) << c.label << " " << inputs[i];
        }
    }
};

} // namespace MissionTest
