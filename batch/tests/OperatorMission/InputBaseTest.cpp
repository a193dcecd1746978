// The second base of the operator-mission frame: input layers joined to
// the folder a plan names while outputs stay under the mission's base, as
// mission 214 asks with InputLayerOpenDefault (any text but "true" reads
// the inputs in the batch library's folder); a path this platform cannot
// name is refused there as under the mission's base.

#include "../MissionTestSupport.h"

#include <TaskRunner/LibraryFolders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

class InputBaseTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("made"));
        makeLayer("made/names.shp", "names", {{0, 0, "a", "1", 10}, {20, 0, "b", "2", 10}});
        // A folder of its own beside the batch library holds the only copy.
        std::string pattern = std::string(TaskRunner::moduleFolder()) + "vel-input-base-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        library_ = pattern;
        copyShapefileSet(path("made/names"), library_ + "/names");
        fs::remove_all(path("made"));
        libraryLayer_ = fs::path(library_).filename().string() + "/names";
    }

    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(library_, error);
        MissionPlanFixture::TearDown();
    }

    std::string copyMission(const std::string& parameter, const std::string& input) const
    {
        return operatorMission(214,
            operatorLayers("SourceDataStore", {input}) + "<Parameter>" + parameter
                + "<FieldName name=\"CLASS\"><Field name=\"COPY\" type=\"String\" width=\"20\"/></FieldName>"
                  "</Parameter>",
            operatorLayers("DstDataStore", {"o/copied"}));
    }

    std::string library_;
    std::string libraryLayer_;
};

TEST_F(InputBaseTest, PlannedInputBaseOpensInputsThereAndOutputsUnderTheMissionBase)
{
    CallPlan planned;
    ASSERT_TRUE(plan(214, copyMission("", fs::path(library_).filename().string() + "/names"), planned));
    planned.inputBase = TaskRunner::moduleFolder();
    {
        OperatorStores stores(planned, dir_);
        stores.openInputs();
        ASSERT_EQ(stores.opened("source").size(), 1u);
        stores.createOutputs();
        ASSERT_EQ(stores.outputs("output").size(), 1u);
        EXPECT_TRUE(stores.finish(true));
    }
    EXPECT_TRUE(exists(path("o/copied.shp")));
    EXPECT_FALSE(exists(library_ + "/o"));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(InputBaseTest, FieldCopyReadsItsInputsBesideTheLibraryUnlessTold)
{
    struct Case {
        const char* label;
        std::string parameter;
        std::string input;
        bool runs;
        const char* named; // in the log of a failed run
    };
    const std::vector<Case> cases = {
        {"false", "<InputLayerOpenDefault>false</InputLayerOpenDefault>", libraryLayer_, true, ""},
        {"0", "<InputLayerOpenDefault>0</InputLayerOpenDefault>", libraryLayer_, true, ""},
        {"no", "<InputLayerOpenDefault>no</InputLayerOpenDefault>", libraryLayer_, true, ""},
        {"absent", "", libraryLayer_, false, "names"},
        {"empty", "<InputLayerOpenDefault/>", libraryLayer_, false, "names"},
        {"true", "<InputLayerOpenDefault>true</InputLayerOpenDefault>", libraryLayer_, false, "names"},
        {"drive letter beside the library", "<InputLayerOpenDefault>false</InputLayerOpenDefault>",
            "C:\\data\\names", false, "盘符"},
    };
    for (const Case& c : cases) {
        clearRunLogs();
        std::error_code error;
        fs::remove_all(path("o"), error);
        EXPECT_EQ(run(copyMission(c.parameter, c.input), dir_), c.runs) << c.label << "\n" << log();
        if (c.runs) {
            EXPECT_EQ(features(path("o/copied.shp")).size(), 2u) << c.label;
        } else {
            EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
            EXPECT_FALSE(exists(path("o/copied.shp"))) << c.label;
        }
    }
    // Nothing is written beside the library.
    EXPECT_FALSE(exists(library_ + "/o"));
}

} // namespace
} // namespace MissionTest
