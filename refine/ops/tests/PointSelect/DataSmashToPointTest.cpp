// Features to weighted points and a chosen few back: weights and layer
// indices, one record a part, parts written with FID -1, and selections
// that name nothing or too much refused before anything is written.

#include "PointSelectTestSupport.h"

#include <RefineOps/PointSelect/DataSmashToPoint.h>

#include <memory>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::DataSmashToPoint;
using Vel::RefineOps::SmashPoint;

// Pairs create() with destroy(), also for the writers that the tests make anew for each case.
struct SmashDeleter {
    void operator()(DataSmashToPoint* smash) const { DataSmashToPoint::destroy(smash); }
};
using SmashPtr = std::unique_ptr<DataSmashToPoint, SmashDeleter>;

// Copies the indices in their given order and keeps repeated ones, since both the order and the
// repeats show in what pointToEntity() writes.
Vel::Algorithm::AlgorithmVectorT<std::size_t> smashSelection(const std::vector<std::size_t>& indices)
{
    Vel::Algorithm::AlgorithmVectorT<std::size_t> selection;
    for (std::size_t index : indices)
        selection.push_back(index);
    return selection;
}

// The texts as the written geometries print.
std::vector<std::string> smashWkts(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    // The geometry from wkt() is a temporary that lives until the end of the statement, long
    // enough for wktOf() to print it.
    for (const std::string& text : texts)
        out.push_back(wktOf(wkt(text).get()));
    return out;
}

class DataSmashToPointTest : public PointSelectTest {
public:
    DataSmashToPointTest() : PointSelectTest("refineops-smash") {}

    // Sources and outputs pair up by the order of the add calls: points go to pointsOut as layer
    // 0, multi to multiOut as layer 1. multiOut is a point layer rather than a copy of multi
    // because the parts are written as single points.
    void SetUp() override
    {
        PointSelectTest::SetUp();
        points = pointLayer("points", {{0, 0}, {10, 0}}, "p");
        multi = rowLayer("multi", Geometries::GeometryType_MultiPoint,
                         {{"MULTIPOINT ((1 1), (5 5), (9 9))", {"m"}}});
        pointsOut = outputOf(points, "pointsout");
        multiOut = textLayer("multiout", Geometries::GeometryType_Point, {"NAME"}, {});
        ASSERT_TRUE(points && multi && pointsOut && multiOut);
        smash.reset(DataSmashToPoint::create());
        smash->addSourceLayer(points, 1.0);
        smash->addSourceLayer(multi, 3.0);
        smash->addOutputLayer(pointsOut);
        smash->addOutputLayer(multiOut);
    }

    DataStore* points = nullptr;
    DataStore* multi = nullptr;
    DataStore* pointsOut = nullptr;
    DataStore* multiOut = nullptr;
    SmashPtr smash;
};

TEST_F(DataSmashToPointTest, PointsCarryTheirLayersWeightAndIndexOnePerPart)
{
    ASSERT_TRUE(smash->entityToPoint()) << LastError::text();
    const std::vector<SmashPoint>& smashed = smash->getSmashPoints();
    ASSERT_EQ(smashed.size(), 5u);
    struct Expected {
        double x;
        double y;
        double weight;
        std::uint16_t layer;
    };
    // The order here is also the numbering that selections use: 0 and 1 are the two points, 2 to 4
    // the parts of the multipoint. The layer's weight goes to each part undivided, so the three
    // parts carry 3 each.
    const Expected expected[] = {{0, 0, 1, 0}, {10, 0, 1, 0}, {1, 1, 3, 1}, {5, 5, 3, 1}, {9, 9, 3, 1}};
    for (std::size_t k = 0; k < smashed.size(); ++k) {
        EXPECT_EQ(smashed[k].x, expected[k].x) << k;
        EXPECT_EQ(smashed[k].y, expected[k].y) << k;
        EXPECT_EQ(smashed[k].weight, expected[k].weight) << k;
        EXPECT_EQ(smashed[k].layerIndex, expected[k].layer) << k;
    }
    // The parts share their feature's id, so the id alone does not tell which part a record stands
    // for.
    EXPECT_EQ(smashed[2].featureId, smashed[3].featureId);
    EXPECT_EQ(smashed[3].featureId, smashed[4].featureId);
    // A second smashing appends.
    ASSERT_TRUE(smash->entityToPoint());
    EXPECT_EQ(smash->getSmashPoints().size(), 10u);
}

TEST_F(DataSmashToPointTest, SelectedPointsWriteTheirFeaturesOrParts)
{
    ASSERT_TRUE(smash->entityToPoint()) << LastError::text();
    struct Case {
        const char* what;
        std::vector<std::size_t> selection;
        std::vector<std::string> pointsWritten;
        std::vector<std::string> multiWritten;
    };
    // Indices are split by layer and keep their selection order within each output. In {4, 1, 2},
    // 4 and 2 are parts of the multipoint, so (9 9) is written before (1 1), while 1 goes to the
    // first output as (10 0). A repeated index writes its point again.
    const Case cases[] = {
        {"two parts of one feature, a point", {4, 1, 2}, {"POINT (10 0)"}, {"POINT (9 9)", "POINT (1 1)"}},
        {"only the second layer", {3}, {}, {"POINT (5 5)"}},
        {"one index twice", {0, 0}, {"POINT (0 0)", "POINT (0 0)"}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        // New outputs for each case keep the rows of an earlier case from being counted in a later
        // one.
        const std::string suffix = std::to_string(run++);
        DataStore* firstOut = outputOf(points, "first" + suffix);
        DataStore* secondOut = textLayer("second" + suffix, Geometries::GeometryType_Point, {"NAME"}, {});
        ASSERT_TRUE(firstOut && secondOut);
        SmashPtr writer(DataSmashToPoint::create());
        writer->addSourceLayer(points, 1.0);
        writer->addSourceLayer(multi, 3.0);
        writer->addOutputLayer(firstOut);
        writer->addOutputLayer(secondOut);
        // Smashing has to come before pointToEntity(), because the selected indices refer to the
        // points it gathers.
        ASSERT_TRUE(writer->entityToPoint());
        writer->setSelectedResult(smashSelection(c.selection));
        ASSERT_TRUE(writer->pointToEntity()) << c.what << ": " << LastError::text();
        std::vector<std::string> first;
        for (const PointSelectRow& row : pointSelectRowsOf(firstOut))
            first.push_back(row.wkt);
        std::vector<std::string> second;
        // Parts of one source feature must not share an id in the output; the set is as large as
        // the row list only if the ids are distinct.
        std::set<int> fids;
        for (const PointSelectRow& row : pointSelectRowsOf(secondOut)) {
            second.push_back(row.wkt);
            fids.insert(row.fid);
            EXPECT_EQ(row.name, "m") << c.what;
        }
        EXPECT_EQ(first, smashWkts(c.pointsWritten)) << c.what;
        EXPECT_EQ(second, smashWkts(c.multiWritten)) << c.what;
        EXPECT_EQ(fids.size(), second.size()) << c.what;
    }
}

TEST_F(DataSmashToPointTest, SelectionsThatNameNothingOrTooMuchWriteNothing)
{
    struct Case {
        const char* what;
        bool smashFirst;
        std::vector<std::size_t> selection;
    };
    // Five points are smashed, so 4 is the last valid index and 5 the first refused. The valid 0
    // and 2 ahead of it show that the whole selection is checked first, as writing while checking
    // would leave two rows behind.
    const Case cases[] = {
        {"an empty selection", true, {}},
        {"an index past the points, after valid ones", true, {0, 2, 5}},
        {"no point smashed", false, {0}},
    };
    for (const Case& c : cases) {
        SmashPtr writer(DataSmashToPoint::create());
        writer->addSourceLayer(points, 1.0);
        writer->addSourceLayer(multi, 3.0);
        // The cases share the fixture's outputs, so the zero counts below also cover what the
        // cases before might have written.
        writer->addOutputLayer(pointsOut);
        writer->addOutputLayer(multiOut);
        if (c.smashFirst) {
            ASSERT_TRUE(writer->entityToPoint());
        }
        writer->setSelectedResult(smashSelection(c.selection));
        EXPECT_FALSE(writer->pointToEntity()) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        EXPECT_EQ(pointsOut->GetFeatureCount(true), 0) << c.what;
        EXPECT_EQ(multiOut->GetFeatureCount(true), 0) << c.what;
    }
    // Lists that do not pair up fail both ways.
    SmashPtr unpaired(DataSmashToPoint::create());
    // Two sources against one output leave the second without a partner. entityToPoint() refuses
    // this before it gathers anything, hence the empty point list.
    unpaired->addSourceLayer(points, 1.0);
    unpaired->addSourceLayer(multi, 1.0);
    unpaired->addOutputLayer(pointsOut);
    EXPECT_FALSE(unpaired->entityToPoint());
    EXPECT_TRUE(unpaired->getSmashPoints().empty());
}

} // namespace
