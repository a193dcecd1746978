#include <RefineOps/Contour/ContourLineResiver.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdlib>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::ContourLineResiver;

namespace {

struct ContourResiverDeleter {
    void operator()(ContourLineResiver* op) const { ContourLineResiver::destroy(op); }
};
using ContourResiverPtr = std::unique_ptr<ContourLineResiver, ContourResiverDeleter>;

// The sheet frame: a 100 x 100 square run clockwise from its upper-left
// corner, so side 0 is the top, 1 the right, 2 the bottom and 3 the left.
const char* const kContourFrame = "LINESTRING (0 100, 100 100, 100 0, 0 0, 0 100)";

// A written contour: its height text and its points.
struct ContourWritten {
    std::string height;
    std::vector<std::pair<double, double>> points;
};

double contourRingArea(const std::vector<std::pair<double, double>>& points)
{
    double twice = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        twice += points[i].first * points[i + 1].second - points[i + 1].first * points[i].second;
    return std::fabs(twice) / 2;
}

class ContourLineResiverTest : public RefineOpsFolderTest {
public:
    ContourLineResiverTest() : RefineOpsFolderTest("vel-contour") {}

    // A line layer with a HEIGHT text field, one row per (wkt, height).
    DataStore* contours(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines)
    {
        std::vector<TextRow> rows;
        for (const auto& line : lines)
            rows.push_back({line.first, {line.second}});
        return textLayer(name, Geometries::GeometryType_LineString, {"HEIGHT"}, rows);
    }

    static std::vector<ContourWritten> written(DataStore* store)
    {
        std::vector<ContourWritten> out;
        const int height = store->GetFeatureSchema()->GetFieldIndex("HEIGHT");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            ContourWritten w;
            if (height >= 0 && feature->Attributemap().find(height)) {
                const char* text = feature->Attributemap().at(height).toString();
                w.height = text != nullptr ? text : "";
            }
            for (const Geometries::LineString* line : linePartsOf(feature->GetGeometry()))
                for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
                    w.points.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
            out.push_back(w);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }

    ContourResiverPtr mode(int repairMode, DataStore* ruler, DataStore* source, DataStore* constraint,
                           DataStore* out1, DataStore* out2, double interval = 5)
    {
        ContourResiverPtr op(ContourLineResiver::create());
        op->setRepairMode(repairMode);
        op->setDistanceEpsilon(0.5);
        op->setInterval(interval);
        op->setHeightField("HEIGHT");
        op->setRulerLayer(ruler);
        op->setSourceLayer(source);
        op->setConstraintLayer(constraint);
        op->setOutputLayer1(out1);
        op->setOutputLayer2(out2);
        return op;
    }
};

// Without a frame (a ruler of two features, or of one polygon) no point is
// on it: mode 1 copies the contours, inserts nothing and passes every
// constraint line through unchanged; mode 3 finds every open line dangling.
TEST_F(ContourLineResiverTest, WithoutAFrameNothingIsOnIt)
{
    DataStore* twoLines = lineLayer("two", {kContourFrame, "LINESTRING (0 0, 5 5)"});
    DataStore* polygon = textLayer("poly", Geometries::GeometryType_Polygon, {},
                                   {{"POLYGON ((0 0, 0 100, 100 100, 100 0, 0 0))", {}}});
    DataStore* source = contours("source", {{"LINESTRING (30 100, 30 70)", "100"}, {"LINESTRING (60 100, 60 0)", "105"}});
    DataStore* constraint =
        contours("constraint", {{"LINESTRING (20 100, 20 60)", "100"}, {"LINESTRING (45 100, 45 0)", "125"}});
    ASSERT_TRUE(twoLines && polygon && source && constraint);
    int run = 0;
    for (DataStore* ruler : {twoLines, polygon}) {
        SCOPED_TRACE(run);
        const std::string tag = std::to_string(run++);
        DataStore* out1 = emptyLike(source, m_data + "/a" + tag + ".shp");
        DataStore* out2 = emptyLike(source, m_data + "/b" + tag + ".shp");
        ContourResiverPtr op = mode(1, ruler, source, constraint, out1, out2);
        EXPECT_FALSE(op->setExtentBuffVec());
        EXPECT_EQ(op->getSideBufferCount(), 0u);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(out1->GetFeatureCount(true), 2);
        EXPECT_EQ(contentOf(out2).geometries.size(), 2u);
        EXPECT_EQ(contentOf(out2).geometries, contentOf(constraint).geometries);

        DataStore* connected = emptyLike(source, m_data + "/c" + tag + ".shp");
        DataStore* dangling = emptyLike(source, m_data + "/d" + tag + ".shp");
        ContourResiverPtr sorter = mode(3, ruler, source, nullptr, dangling, connected);
        ASSERT_TRUE(sorter->process()) << LastError::text();
        EXPECT_EQ(connected->GetFeatureCount(true), 0);
        EXPECT_EQ(dangling->GetFeatureCount(true), 2);
    }
}

// The frame's vertices start at the upper-left corner whatever vertex the
// ruler line starts at, and a point is on the lowest-numbered side whose
// buffer holds it.
TEST_F(ContourLineResiverTest, TheFrameStartsAtTheUpperLeftCorner)
{
    DataStore* ruler = lineLayer("ruler", {"LINESTRING (100 0, 0 0, 0 100, 100 100, 100 0)"});
    DataStore* source = contours("source", {});
    ASSERT_TRUE(ruler && source);
    ContourResiverPtr op = mode(1, ruler, source, nullptr, nullptr, nullptr);
    ASSERT_TRUE(op->setExtentBuffVec());
    ASSERT_EQ(op->getFrameVertices().size(), 4u);
    EXPECT_EQ(op->getFrameVertices()[0], Geometries::Point(0, 100));
    EXPECT_EQ(op->getFrameVertices()[1], Geometries::Point(100, 100));
    struct Row {
        double x, y;
        int side;
    };
    for (const Row& row : {Row{50, 100.5, 0}, Row{100, 100, 0}, Row{99.5, 50, 1}, Row{50, 0, 2}, Row{0.2, 50, 3},
                           Row{50, 50, -1}, Row{50, 101.5, -1}})
        EXPECT_EQ(op->sideOf(Geometries::Point(row.x, row.y)), row.side) << row.x << " " << row.y;
}

// Neighbouring constraint ends on a side get the missing contours between
// them: at most four, |q| - 1 of them, spaced D/|q| along the side, their
// heights stepping from the first line's toward the second's.
TEST_F(ContourLineResiverTest, MissingContoursAreInsertedBetweenNeighbouringConstraintEnds)
{
    DataStore* ruler = lineLayer("ruler", {kContourFrame});
    ASSERT_NE(ruler, nullptr);
    struct Row {
        const char* name;
        const char* h1;
        const char* h2;
        std::vector<std::string> heights;
        double spacing;
    };
    const Row rows[] = {
        {"up", "100", "125", {"105", "110", "115", "120"}, 5},
        {"down", "125", "100", {"120", "115", "110", "105"}, 5},
        {"three", "100", "115", {"105", "110"}, 25.0 / 3},
        {"ten", "100", "150", {"105", "110", "115", "120"}, 2.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataStore* source = contours(std::string("s") + row.name, {{"LINESTRING (80 30, 90 30)", "1"}});
        DataStore* constraint = contours(std::string("c") + row.name,
                                         {{"LINESTRING (20 100, 20 90, 20 80, 20 70, 20 60)", row.h1},
                                          {"LINESTRING (45 100, 45 90, 45 80, 45 70, 45 60)", row.h2}});
        DataStore* out1 = emptyLike(source, m_data + "/o1" + row.name + ".shp");
        DataStore* out2 = emptyLike(source, m_data + "/o2" + row.name + ".shp");
        ASSERT_TRUE(source && constraint && out1 && out2);
        ContourResiverPtr op = mode(1, ruler, source, constraint, out1, out2);
        ASSERT_TRUE(op->process()) << LastError::text();
        std::vector<ContourWritten> lines = written(out1);
        ASSERT_EQ(lines.size(), row.heights.size() + 1);
        // The source contour is copied first.
        EXPECT_EQ(lines[0].height, "1");
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const ContourWritten& line = lines[k];
            EXPECT_EQ(line.height, row.heights[k - 1]);
            ASSERT_FALSE(line.points.empty());
            const double x = 20 + static_cast<double>(k) * row.spacing;
            EXPECT_NEAR(line.points.front().first, x, 1e-9);
            EXPECT_NEAR(line.points.front().second, 100, 1e-9);
            // Interpolated toward the second line the same share along its
            // stretch near the frame.
            EXPECT_NEAR(line.points.back().first, x, 1e-9);
            EXPECT_LT(line.points.back().second, 100);
        }
    }
}

// A contour end between two constraint ends keeps them from pairing;
// a constraint layer without the height field gives no heights (and is
// not changed); equal heights give nothing.
TEST_F(ContourLineResiverTest, PairsThatCannotBeFilledInsertNothing)
{
    DataStore* ruler = lineLayer("ruler", {kContourFrame});
    const std::string g1 = "LINESTRING (20 100, 20 90, 20 80, 20 70, 20 60)";
    const std::string g2 = "LINESTRING (45 100, 45 90, 45 80, 45 70, 45 60)";
    DataStore* between = contours("between", {{"LINESTRING (30 100, 30 80)", "110"}});
    DataStore* apart = contours("apart", {{"LINESTRING (80 30, 90 30)", "1"}});
    DataStore* paired = contours("paired", {{g1, "100"}, {g2, "125"}});
    DataStore* equal = contours("equal", {{g1, "100"}, {g2, "100"}});
    DataStore* noField = lineLayer("nofield", {g1, g2});
    ASSERT_TRUE(ruler && between && apart && paired && equal && noField);
    const std::uint64_t noFieldCount = noField->GetFeatureSchema()->GetFieldCount();
    struct Row {
        const char* name;
        DataStore* source;
        DataStore* constraint;
    };
    for (const Row& row : {Row{"between", between, paired}, Row{"equal", apart, equal}, Row{"nofield", apart, noField}}) {
        SCOPED_TRACE(row.name);
        DataStore* out1 = emptyLike(row.source, m_data + "/o1" + row.name + ".shp");
        DataStore* out2 = emptyLike(row.source, m_data + "/o2" + row.name + ".shp");
        ContourResiverPtr op = mode(1, ruler, row.source, row.constraint, out1, out2);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(out1->GetFeatureCount(true), 1);
        EXPECT_EQ(out2->GetFeatureCount(true), 2);
    }
    EXPECT_EQ(noField->GetFeatureSchema()->GetFieldCount(), noFieldCount);
}

// Constraint lines into output 2: a line with both ends on one side as
// the small ring and the large one, a line across the sheet as its two
// halves, a line with one end on the frame and an inner line unchanged.
TEST_F(ContourLineResiverTest, FrameLinesCloseIntoTwoRingsAlongTheFrame)
{
    DataStore* ruler = lineLayer("ruler", {kContourFrame});
    DataStore* source = contours("source", {});
    DataStore* constraint = contours("constraint", {{"LINESTRING (20 100, 30 50, 40 100)", "100"},
                                                    {"LINESTRING (50 100, 50 0)", "105"},
                                                    {"LINESTRING (70 100, 70 40)", "110"},
                                                    {"LINESTRING (80 20, 90 30)", "115"}});
    DataStore* out1 = emptyLike(source, m_data + "/o1.shp");
    DataStore* out2 = emptyLike(source, m_data + "/o2.shp");
    ASSERT_TRUE(ruler && source && constraint && out1 && out2);
    ContourResiverPtr op = mode(1, ruler, source, constraint, out1, out2);
    ASSERT_TRUE(op->process()) << LastError::text();
    std::map<std::string, std::vector<double>> areas;
    std::map<std::string, std::vector<std::vector<std::pair<double, double>>>> lines;
    for (const ContourWritten& line : written(out2)) {
        lines[line.height].push_back(line.points);
        if (line.points.front() == line.points.back())
            areas[line.height].push_back(contourRingArea(line.points));
    }
    std::sort(areas["100"].begin(), areas["100"].end());
    EXPECT_EQ(areas["100"], (std::vector<double>{500, 9500}));
    EXPECT_EQ(areas["105"], (std::vector<double>{5000, 5000}));
    ASSERT_EQ(lines["110"].size(), 1u);
    EXPECT_EQ(lines["110"][0], (std::vector<std::pair<double, double>>{{70, 100}, {70, 40}}));
    ASSERT_EQ(lines["115"].size(), 1u);
    EXPECT_EQ(lines["115"][0], (std::vector<std::pair<double, double>>{{80, 20}, {90, 30}}));
    EXPECT_EQ(out2->GetFeatureCount(true), 6);
    EXPECT_TRUE(out2->GetUpdateSpatialIndex());
    EXPECT_TRUE(out1->GetUpdateSpatialIndex());
}

// Mode 3: closed and frame-to-frame lines to output 2, the dangling ones
// to output 1, each once.
TEST_F(ContourLineResiverTest, SortingPutsEveryLineInExactlyOneOutput)
{
    DataStore* ruler = lineLayer("ruler", {kContourFrame});
    DataStore* source = contours("source", {{"LINESTRING (40 40, 60 40, 60 60, 40 40)", "closed"},
                                            {"LINESTRING (50 100, 50 0)", "across"},
                                            {"LINESTRING (70 100, 70 40)", "oneend"},
                                            {"LINESTRING (80 20, 90 30)", "inner"}});
    DataStore* out1 = emptyLike(source, m_data + "/o1.shp");
    DataStore* out2 = emptyLike(source, m_data + "/o2.shp");
    ASSERT_TRUE(ruler && source && out1 && out2);
    ContourResiverPtr op = mode(3, ruler, source, nullptr, out1, out2);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(out2, {"HEIGHT"}), (std::multiset<std::string>{"|across", "|closed"}));
    EXPECT_EQ(featureKeysOf(out1, {"HEIGHT"}), (std::multiset<std::string>{"|inner", "|oneend"}));

    // A missing layer is a failure, not a success that wrote nothing.
    ContourResiverPtr missing = mode(3, ruler, source, nullptr, out1, nullptr);
    EXPECT_FALSE(missing->process());
    EXPECT_TRUE(LastError::has());
}

// Refused runs: the checks come before the copy, so the output stays
// empty, and the source layer gains no field.
TEST_F(ContourLineResiverTest, RefusedRunsLeaveTheOutputAndTheInputsAsTheyWere)
{
    DataStore* ruler = lineLayer("ruler", {kContourFrame});
    DataStore* withHeight = contours("withheight", {{"LINESTRING (30 100, 30 70)", "100"}});
    DataStore* withoutHeight = lineLayer("without", {"LINESTRING (30 100, 30 70)"});
    DataStore* constraint = contours("constraint", {{"LINESTRING (20 100, 20 60)", "100"}});
    ASSERT_TRUE(ruler && withHeight && withoutHeight && constraint);
    const std::uint64_t fields = withoutHeight->GetFeatureSchema()->GetFieldCount();
    struct Row {
        const char* name;
        DataStore* source;
        const char* field;
        double interval;
        double epsilon;
        int repairMode;
    };
    for (const Row& row : {Row{"noname", withHeight, "", 5, 0.5, 1}, Row{"nofield", withoutHeight, "HEIGHT", 5, 0.5, 1},
                           Row{"interval", withHeight, "HEIGHT", 0.5, 0.5, 1}, Row{"epsilon", withHeight, "HEIGHT", 5, 0, 1},
                           Row{"mode", withHeight, "HEIGHT", 5, 0.5, 4}}) {
        SCOPED_TRACE(row.name);
        DataStore* out1 = emptyLike(row.source, m_data + "/o1" + row.name + ".shp");
        DataStore* out2 = emptyLike(row.source, m_data + "/o2" + row.name + ".shp");
        ContourResiverPtr op = mode(row.repairMode, ruler, row.source, constraint, out1, out2, row.interval);
        op->setHeightField(row.field);
        op->setDistanceEpsilon(row.epsilon);
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(out1->GetFeatureCount(true), 0);
        EXPECT_EQ(out2->GetFeatureCount(true), 0);
    }
    EXPECT_EQ(withoutHeight->GetFeatureSchema()->GetFieldCount(), fields);

    // An output that refuses features fails the run with its reason.
    DataStore* readOnly = openShapefile(m_data + "/withheight.shp", false);
    DataStore* out2 = emptyLike(withHeight, m_data + "/o2refused.shp");
    ASSERT_NE(readOnly, nullptr);
    ContourResiverPtr op = mode(1, ruler, withHeight, constraint, readOnly, out2);
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(LastError::has());
}

} // namespace
