/*
 * Runs the DataPolygonRemoveByAdjacent operator on small boxes with known side lengths and reads
 * the written line and error layers back. A test builds source and reference layers through the
 * shared fixture, hands the stores to a fresh operator, sets the epsilon and calls process().
 * Results are traced to their source polygon by the name attribute, so names have to be unique
 * among the source polygons of one run. The expected lengths come from the 28 units around one
 * block, which the operator divides between the removed and the remaining lines.
 */
#include <RefineOps/PolygonAnalysis/DataPolygonRemoveByAdjacent.h>

#include "PolygonAnalysisTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonAnalysisTestSupport;
using Vel::RefineOps::DataPolygonRemoveByAdjacent;

namespace {

// The operator is released through its own static destroy(), so the smart pointer must not fall
// back on plain delete. It also frees the operator when an ASSERT leaves the test early.
struct RemoveByAdjacentDeleter {
    void operator()(DataPolygonRemoveByAdjacent* op) const { DataPolygonRemoveByAdjacent::destroy(op); }
};
using RemoveByAdjacentPtr = std::unique_ptr<DataPolygonRemoveByAdjacent, RemoveByAdjacentDeleter>;

// A block 10 wide and 4 high at (x, 0) with neighbours against its short
// sides, `gap` away: the facing stretches are 8 long, the rest 20.
std::string removeBlock(double x) { return analysisBox(x, 0, x + 10, 4); }
// WKT and name pairs for the west and east neighbour of removeBlock(x). The outer edges stay 5
// units from the block and only the facing edges move with the gap: x 0 and gap 0.5 give boxes
// from -5 to -0.5 and from 10.5 to 15. The gap has to stay below 5, where both boxes would have no
// width left.
std::vector<std::pair<std::string, std::string>> removeNeighbours(double x, double gap)
{
    return {{analysisBox(x - 5, 0, x - gap, 4), "w"}, {analysisBox(x + 10 + gap, 0, x + 15, 4), "e"}};
}

// Sums the GEOS lengths of the lines with this name, so it does not matter into how many features
// a stretch is cut. No matching line gives 0, which the rows without output rely on.
double removeLength(GeosSession& geos, const std::vector<AnalysisFeature>& lines, const std::string& name)
{
    double sum = 0;
    for (const AnalysisFeature& line : lines)
        if (line.name == name)
            sum += geos.length(line.wkt);
    return sum;
}

class DataPolygonRemoveByAdjacentTest : public PolygonAnalysisFolderTest {
public:
    DataPolygonRemoveByAdjacentTest() : PolygonAnalysisFolderTest("vel-removeadj") {}

    DataStore* lines(const std::string& name) { return output(name, Geometries::GeometryType_LineString); }
};

TEST_F(DataPolygonRemoveByAdjacentTest, TheBoundaryIsSplitIntoFacingAndRemainingStretches)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> refs;
        double epsilon;
        bool remainLines;
        // Expected total lengths per layer: 8 is 4 + 4 for the short sides, 20 is 10 + 10 for the
        // long ones, and 0 means the polygon has no line there.
        double removeLength;
        double remainLength;
        std::vector<std::string> errors;
    };
    const Row rows[] = {
        {"two neighbours", removeNeighbours(0, 0.5), 1, true, 8, 20, {}},
        {"no remain lines", removeNeighbours(0, 0.5), 1, false, 8, 0, {}},
        // One neighbour stays one piece: no lines, the polygon is an error.
        {"one neighbour", {removeNeighbours(0, 0.5)[0]}, 1, true, 0, 0, {"p"}},
        // Epsilon 0 searches with the polygon itself: neighbours half a
        // unit away are not found.
        {"epsilon 0", removeNeighbours(0, 0.5), 0, true, 0, 0, {"p"}},
    };
    int run = 0;
    GeosSession geos;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one test folder, so the run number keeps their layer names apart.
        const std::string tag = std::to_string(run++);
        DataStore* source = polygons("s" + tag, {{removeBlock(0), "p"}});
        DataStore* refs = polygons("r" + tag, row.refs);
        DataStore* removed = lines("rm" + tag);
        DataStore* remain = lines("rn" + tag);
        DataStore* errors = output("e" + tag, Geometries::GeometryType_Polygon);
        ASSERT_TRUE(source && refs && removed && remain && errors);
        RemoveByAdjacentPtr op(DataPolygonRemoveByAdjacent::create());
        op->addSourceLayer(source);
        op->addRefLayer(refs);
        op->addRemoveDstLayer(removed);
        op->addRemainDstLayer(remain);
        op->addDstErrLayer(errors);
        op->setBufferEpsilon(row.epsilon);
        op->setIsExportRemainLine(row.remainLines);
        ASSERT_TRUE(op->process()) << LastError::text();
        const std::vector<AnalysisFeature> removedLines = analysisFeaturesOf(removed);
        const std::vector<AnalysisFeature> remainLines = analysisFeaturesOf(remain);
        EXPECT_NEAR(removeLength(geos, removedLines, "p"), row.removeLength, 0.05);
        EXPECT_NEAR(removeLength(geos, remainLines, "p"), row.remainLength, 0.05);
        // removeLength passes over lines with other names, so a line that lost its name would not
        // show in the sums. This loop makes it fail.
        for (const auto* list : {&removedLines, &remainLines})
            for (const AnalysisFeature& line : *list)
                EXPECT_EQ(line.name, "p");
        EXPECT_EQ(analysisNamesOf(errors), row.errors);
        // The flag has to be set after the run even in the rows that write no line.
        EXPECT_TRUE(removed->GetUpdateSpatialIndex());
    }
}

// A polygon whose neighbours lie only in the reverse reference layers has
// its outputs exchanged; one found through the reference layers does not.
TEST_F(DataPolygonRemoveByAdjacentTest, ReverseReferencesExchangeTheOutputsOfTheirPolygonsOnly)
{
    // The two groups lie 80 units apart (x 15 to x 95), far beyond the epsilon of 1, so each block
    // meets the neighbours of one reference list only.
    std::vector<std::pair<std::string, std::string>> forward = removeNeighbours(0, 0.5);
    std::vector<std::pair<std::string, std::string>> reverse = removeNeighbours(100, 0.5);
    DataStore* source = polygons("s", {{removeBlock(0), "direct"}, {removeBlock(100), "reversed"}});
    DataStore* refs = polygons("r", forward);
    DataStore* refs2 = polygons("r2", reverse);
    DataStore* removed = lines("rm");
    DataStore* remain = lines("rn");
    ASSERT_TRUE(source && refs && refs2 && removed && remain);
    RemoveByAdjacentPtr op(DataPolygonRemoveByAdjacent::create());
    op->addSourceLayer(source);
    op->addRefLayer(refs);
    op->addRefLayer2(refs2);
    op->addRemoveDstLayer(removed);
    op->addRemainDstLayer(remain);
    // No error layer is given and setIsExportRemainLine is not called, so the run has to succeed
    // without the first and write the remaining lines by default.
    op->setBufferEpsilon(1);
    ASSERT_TRUE(op->process()) << LastError::text();
    GeosSession geos;
    const std::vector<AnalysisFeature> removedLines = analysisFeaturesOf(removed);
    const std::vector<AnalysisFeature> remainLines = analysisFeaturesOf(remain);
    EXPECT_NEAR(removeLength(geos, removedLines, "direct"), 8, 0.05);
    EXPECT_NEAR(removeLength(geos, remainLines, "direct"), 20, 0.05);
    // The geometry is the same as for "direct", so the lengths 8 and 20 simply change places.
    EXPECT_NEAR(removeLength(geos, removedLines, "reversed"), 20, 0.05);
    EXPECT_NEAR(removeLength(geos, remainLines, "reversed"), 8, 0.05);
}

// Sources beyond the line layers write into the last ones. The error layer
// is the first while one removed-line layer is given, else the source's,
// clamped to the error list.
TEST_F(DataPolygonRemoveByAdjacentTest, SourcesShareTheLastLayersAndErrorLayersAreClamped)
{
    struct Row {
        const char* name;
        int lineLayers;
        int errorLayers;
        // Names in each error layer.
        std::vector<std::vector<std::string>> errors;
    };
    // With one line layer both sources report into error layer 0 and layer 1 stays empty. With two
    // line layers source 1 takes error layer 1, but in the last row the list ends at index 0, so
    // "a" and "b" meet there.
    const Row rows[] = {
        {"one pair of outputs", 1, 2, {{"a", "b"}, {}}},
        {"outputs per source", 2, 2, {{"a"}, {"b"}}},
        {"short error list", 2, 1, {{"a", "b"}}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        // Each source: one polygon with neighbours, one without.
        DataStore* s0 = polygons("s0" + tag, {{removeBlock(0), "a0"}, {analysisBox(500, 0, 510, 4), "a"}});
        // The box at 600 has no reference nearby and ends as an error, while the block at 100 has
        // both neighbours. One reference layer serves both sources.
        DataStore* s1 = polygons("s1" + tag, {{removeBlock(100), "b0"}, {analysisBox(600, 0, 610, 4), "b"}});
        std::vector<std::pair<std::string, std::string>> neighbours = removeNeighbours(0, 0.5);
        for (const auto& more : removeNeighbours(100, 0.5))
            neighbours.push_back(more);
        DataStore* refs = polygons("r" + tag, neighbours);
        ASSERT_TRUE(s0 && s1 && refs);
        RemoveByAdjacentPtr op(DataPolygonRemoveByAdjacent::create());
        op->addSourceLayer(s0);
        op->addSourceLayer(s1);
        op->addRefLayer(refs);
        std::vector<DataStore*> removes;
        std::vector<DataStore*> errors;
        // Removed and remaining layers are added in pairs, so both lists have the same length.
        for (int k = 0; k < row.lineLayers; ++k) {
            removes.push_back(lines("rm" + tag + "_" + std::to_string(k)));
            op->addRemoveDstLayer(removes.back());
            op->addRemainDstLayer(lines("rn" + tag + "_" + std::to_string(k)));
        }
        for (int k = 0; k < row.errorLayers; ++k) {
            errors.push_back(output("e" + tag + "_" + std::to_string(k), Geometries::GeometryType_Polygon));
            op->addDstErrLayer(errors.back());
        }
        op->setBufferEpsilon(1);
        ASSERT_TRUE(op->process()) << LastError::text();
        for (std::size_t k = 0; k < errors.size(); ++k)
            EXPECT_EQ(analysisNamesOf(errors[k]), row.errors[k]) << k;
        // Source 1 has to write into the last layer in each row: index 0 with one line layer,
        // index 1 with two. A set is enough because "b0" may own several lines.
        std::set<std::string> owners;
        for (const AnalysisFeature& line : analysisFeaturesOf(removes.back()))
            owners.insert(line.name);
        EXPECT_EQ(owners.count("b0"), 1u);
    }
}

TEST_F(DataPolygonRemoveByAdjacentTest, MissingLayersAndRefusedWritesAnswerFalse)
{
    DataStore* source = polygons("s", {{removeBlock(0), "p"}});
    DataStore* refs = polygons("r", removeNeighbours(0, 0.5));
    DataStore* removed = refusing("rm", Geometries::GeometryType_LineString);
    DataStore* remain = lines("rn");
    ASSERT_TRUE(source && refs && removed && remain);
    RemoveByAdjacentPtr op(DataPolygonRemoveByAdjacent::create());
    op->addSourceLayer(source);
    op->addRemoveDstLayer(removed);
    op->addRemainDstLayer(remain);
    // No reference layer has been added yet, and that alone has to make the run fail with an error
    // text.
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(LastError::has());
    // The same operator goes on with the layers it already holds. Now the block has neighbours
    // within the epsilon, so a removed line reaches the layer that refuses it.
    op->addRefLayer(refs);
    op->setBufferEpsilon(1);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("source layer 0"), std::string::npos) << LastError::text();
    // The refused line has to end the run before a remaining line of the same polygon is written.
    EXPECT_TRUE(analysisFeaturesOf(remain).empty());
}

} // namespace
