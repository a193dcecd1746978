#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/BoundaryDirChange.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::BoundaryDirChange;

class BoundaryDirChangeTest : public RefineOpsFolderTest {
public:
    BoundaryDirChangeTest() : RefineOpsFolderTest("refineops-dirchange") {}

    // The boundary lines (CODE = index) through build, process and export;
    // the written lines.
    std::vector<WrittenLine> dirChangeRun(const std::string& name, const std::vector<std::string>& lines)
    {
        DataStore* source = lineLayer(name, lines);
        DataStore* result = emptyLike(source, m_data + "/" + name + "_out.shp");
        EXPECT_NE(result, nullptr);
        BoundaryDirChange* op = BoundaryDirChange::create();
        op->addSourceLayer(source);
        op->addResultLayer(result);
        EXPECT_TRUE(op->buildTopology());
        op->process();
        EXPECT_TRUE(op->exportResultData()) << Vel::StoreCore::LastError::text();
        BoundaryDirChange::destroy(op);
        EXPECT_EQ(op, nullptr);
        return writtenLines(result);
    }
};

static_assert(!std::is_copy_constructible<BoundaryDirChange>::value && !std::is_copy_assignable<BoundaryDirChange>::value,
              "one owner of the reader and its topology");

// Each line of a case is written kept ('=') or reversed ('r'), by CODE.
struct DirChangeCase {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
};

TEST_F(BoundaryDirChangeTest, LinesFollowTheFirstOpenArcOfTheirBoundary)
{
    const std::vector<DirChangeCase> cases = {
        {"ring", {"LINESTRING (0 0, 10 0, 10 10, 0 0)"}, "="},
        {"line", {"LINESTRING (0 0, 10 0)"}, "="},
        // Seeded from the first arc, which starts at the junction: the two
        // others are made to end there.
        {"star",
         {"LINESTRING (0 0, -10 0)", "LINESTRING (0 0, 10 0)", "LINESTRING (0 10, 0 0)"},
         "=r="},
        // The walk goes on past the junction: the arc beyond the reversed
        // one is made to follow it.
        {"walk",
         {"LINESTRING (0 0, -10 0)", "LINESTRING (0 0, 10 0)", "LINESTRING (0 10, 0 0)", "LINESTRING (10 0, 20 5)",
          "LINESTRING (10 0, 20 -5)"},
         "=r=rr"},
        // Rings attached only to each other are never walked.
        {"rings", {"LINESTRING (0 0, 10 0, 10 10, 0 0)", "LINESTRING (0 0, -10 -10, -10 0, 0 0)"}, "=="},
        // Two boundaries: the first arc of each keeps its direction; the
        // second is seeded from an arc that ends at its junction.
        {"two",
         {"LINESTRING (100 0, 90 0)", "LINESTRING (100 0, 110 0)", "LINESTRING (100 0, 100 10)",
          "LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 10 10)", "LINESTRING (20 0, 10 0)"},
         "=rr==r"},
    };
    for (const DirChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<WrittenLine> written = dirChangeRun(c.name, c.lines);
        ASSERT_EQ(written.size(), c.lines.size());
        std::string got(c.lines.size(), '?');
        for (const WrittenLine& line : written) {
            ASSERT_GE(line.code, 0);
            ASSERT_LT(static_cast<std::size_t>(line.code), c.lines.size());
            Vertices input = verticesOf(c.lines[static_cast<std::size_t>(line.code)]);
            if (line.vertices == input) {
                got[static_cast<std::size_t>(line.code)] = '=';
            } else {
                std::reverse(input.begin(), input.end());
                got[static_cast<std::size_t>(line.code)] = line.vertices == input ? 'r' : 'x';
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(BoundaryDirChangeTest, NothingHappensBeforeTheBuild)
{
    DataStore* source = lineLayer("early", {"LINESTRING (0 0, 10 0)"});
    DataStore* result = emptyLike(source, m_data + "/early_out.shp");
    BoundaryDirChange* op = BoundaryDirChange::create();
    op->addSourceLayer(source);
    op->addResultLayer(result);
    op->process();
    EXPECT_EQ(op->getTopology(), nullptr);
    EXPECT_FALSE(op->exportResultData());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
    EXPECT_EQ(result->GetFeatureCount(true), 0);
    BoundaryDirChange::destroy(op);
    BoundaryDirChange::destroy(op);
}

} // namespace
