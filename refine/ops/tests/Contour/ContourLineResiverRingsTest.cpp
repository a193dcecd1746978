#include <RefineOps/Contour/ContourLineResiver.h>

#include "../RefineOpsTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <cmath>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::ContourLineResiver;

namespace {

struct RingResiverDeleter {
    void operator()(ContourLineResiver* op) const { ContourLineResiver::destroy(op); }
};
using RingResiverPtr = std::unique_ptr<ContourLineResiver, RingResiverDeleter>;

// The square ring from (lo, lo) to (hi, hi) counter-clockwise with a vertex
// every step.
std::string ringSquare(double lo, double hi, double step)
{
    std::vector<std::pair<double, double>> points;
    for (double x = lo; x < hi; x += step)
        points.emplace_back(x, lo);
    for (double y = lo; y < hi; y += step)
        points.emplace_back(hi, y);
    for (double x = hi; x > lo; x -= step)
        points.emplace_back(x, hi);
    for (double y = hi; y > lo; y -= step)
        points.emplace_back(lo, y);
    points.emplace_back(lo, lo);
    std::string text = "LINESTRING (";
    for (std::size_t i = 0; i < points.size(); ++i)
        text += (i ? ", " : "") + std::to_string(points[i].first) + " " + std::to_string(points[i].second);
    return text + ")";
}

// The sheet frame, the outer ring along it (100) and the inner ring (120).
const char* const kRingFrame = "LINESTRING (0 100, 100 100, 100 0, 0 0, 0 100)";
// Two 110 contours from the top of the frame whose free ends face each
// other across the bottom of the hill.
const char* const kRingLeft = "LINESTRING (20 100, 20 20, 43 20)";
const char* const kRingRight = "LINESTRING (80 100, 80 20, 57 20)";

class ContourLineResiverRingsTest : public RefineOpsFolderTest {
public:
    ContourLineResiverRingsTest() : RefineOpsFolderTest("vel-contour-rings") {}

    DataStore* heights(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines)
    {
        std::vector<TextRow> rows;
        for (const auto& line : lines)
            rows.push_back({line.first, {line.second}});
        return textLayer(name, Geometries::GeometryType_LineString, {"HEIGHT"}, rows);
    }

    DataStore* hillRings()
    {
        return heights("rings", {{ringSquare(0, 100, 5), "100"}, {ringSquare(40, 60, 5), "120"}});
    }

    RingResiverPtr mode2(DataStore* ruler, DataStore* source, DataStore* constraint, DataStore* out)
    {
        RingResiverPtr op(ContourLineResiver::create());
        op->setRepairMode(2);
        op->setDistanceEpsilon(0.5);
        op->setHeightField("HEIGHT");
        op->setResHeightField("HEIGHT");
        op->setRulerLayer(ruler);
        op->setSourceLayer(source);
        op->setConstraintLayer(constraint);
        op->setOutputLayer1(out);
        return op;
    }

    static std::vector<std::vector<std::pair<double, double>>> pieces(DataStore* store)
    {
        std::vector<std::vector<std::pair<double, double>>> out;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            for (const Geometries::LineString* line : linePartsOf(feature->GetGeometry())) {
                out.emplace_back();
                for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
                    out.back().emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }
};

// Two 110 dangles whose free ends face each other between the 100 ring and
// the 120 ring are joined by one piece that runs halfway between the two
// rings, from one free end to the other, with the first dangle's values.
TEST_F(ContourLineResiverRingsTest, FacingDanglesAreJoinedHalfwayBetweenTheRings)
{
    DataStore* ruler = lineLayer("ruler", {kRingFrame});
    DataStore* rings = hillRings();
    DataStore* source = heights("source", {{kRingLeft, "110"}, {kRingRight, "110"}});
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    ASSERT_TRUE(ruler && rings && source && out);
    RingResiverPtr op = mode2(ruler, source, rings, out);
    ASSERT_TRUE(op->process()) << LastError::text();
    const auto made = pieces(out);
    ASSERT_EQ(made.size(), 1u);
    const auto& piece = made[0];
    ASSERT_GE(piece.size(), 3u);
    EXPECT_EQ(piece.front(), std::make_pair(43.0, 20.0));
    EXPECT_EQ(piece.back(), std::make_pair(57.0, 20.0));
    for (const auto& p : piece) {
        EXPECT_NEAR(p.second, 20.0, 1e-9);
        EXPECT_GE(p.first, 43.0);
        EXPECT_LE(p.first, 57.0);
    }
    EXPECT_EQ(featureKeysOf(out, {"HEIGHT"}), (std::multiset<std::string>{"|110"}));
    // Only the pieces are written; the inputs gain nothing.
    EXPECT_EQ(source->GetFeatureCount(true), 2);
    EXPECT_EQ(rings->GetFeatureCount(true), 2);
}

// What is never joined: a line whose other end is on the frame too is no
// dangle (one free end is left); dangles of different heights; a piece
// that a source line would meet.
TEST_F(ContourLineResiverRingsTest, WhatIsNeverJoined)
{
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const Row rows[] = {
        {"the other line runs from frame to frame", {{kRingLeft, "110"}, {"LINESTRING (80 100, 80 0)", "110"}}},
        {"different heights", {{kRingLeft, "110"}, {kRingRight, "115"}}},
        {"a source ring across the gap",
         {{kRingLeft, "110"}, {kRingRight, "110"}, {"LINESTRING (48 15, 52 15, 52 25, 48 25, 48 15)", "105"}}},
    };
    DataStore* ruler = lineLayer("ruler", {kRingFrame});
    DataStore* rings = hillRings();
    ASSERT_TRUE(ruler && rings);
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string tag = std::to_string(run++);
        DataStore* source = heights("s" + tag, row.lines);
        DataStore* out = emptyLike(source, m_data + "/o" + tag + ".shp");
        ASSERT_TRUE(source && out);
        RingResiverPtr op = mode2(ruler, source, rings, out);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(out->GetFeatureCount(true), 0);
    }
}

// Constraint features 0 and 1 give the outlines: open lines there give no
// outline and nothing is written. Missing layers and fields fail, and no
// field is added to an input layer.
TEST_F(ContourLineResiverRingsTest, OutlinesLayersAndFields)
{
    DataStore* ruler = lineLayer("ruler", {kRingFrame});
    DataStore* source = heights("source", {{kRingLeft, "110"}, {kRingRight, "110"}});
    DataStore* open = heights("open", {{"LINESTRING (0 0, 10 10)", "100"},
                                       {"LINESTRING (0 5, 10 15)", "100"},
                                       {ringSquare(0, 100, 5), "100"},
                                       {ringSquare(40, 60, 5), "120"}});
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    ASSERT_TRUE(ruler && source && open && out);
    RingResiverPtr op = mode2(ruler, source, open, out);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(out->GetFeatureCount(true), 0);

    RingResiverPtr noOutput = mode2(ruler, source, open, nullptr);
    EXPECT_FALSE(noOutput->process());
    RingResiverPtr wrongField = mode2(ruler, source, open, out);
    wrongField->setResHeightField("ELEV");
    EXPECT_FALSE(wrongField->process());
    EXPECT_NE(LastError::text().find("ELEV"), std::string::npos) << LastError::text();
    EXPECT_LT(open->GetFeatureSchema()->GetFieldIndex("ELEV"), 0);
}

// The ring vertices between two segments, and the direction rule with its
// wrap past the ring's start.
TEST(ContourLineResiverRingRules, DivideLineAndDirection)
{
    GeometryPtr ring = wkt("LINESTRING (0 0, 1 0, 2 0, 3 0, 3 1, 2 1, 1 1, 0 1, 0 0)");
    const auto* line = static_cast<const Geometries::LineString*>(ring.get());
    struct DivideRow {
        int a, b;
        std::vector<std::pair<double, double>> expected;
    };
    const DivideRow divides[] = {
        {1, 4, {{2, 0}, {3, 0}}},
        {2, 3, {}},
        {3, 3, {}},
        {8, 1, {}},
        {6, 2, {{0, 1}, {0, 0}, {0, 0}, {1, 0}}},
        {5, 0, {{1, 1}, {0, 1}}},
    };
    for (const DivideRow& row : divides) {
        SCOPED_TRACE(std::to_string(row.a) + " to " + std::to_string(row.b));
        Geometries::GeoVectorT<Geometries::Point> out;
        ContourLineResiver::divideLine(line, row.a, row.b, out);
        std::vector<std::pair<double, double>> got;
        for (const Geometries::Point& p : out)
            got.emplace_back(p.getX(), p.getY());
        EXPECT_EQ(got, row.expected);
    }
    struct DirectionRow {
        int a, p, vertices;
        bool forward;
    };
    const DirectionRow directions[] = {
        {3, 4, 20, true},   {4, 3, 20, false}, {3, 8, 20, true},  {2, 8, 20, false},
        {18, 1, 20, true},  {1, 18, 20, false}, {8, 3, 20, false}, {12, 6, 20, true},
    };
    for (const DirectionRow& row : directions)
        EXPECT_EQ(ContourLineResiver::isForwardSegment(row.a, row.p, row.vertices), row.forward)
            << row.a << " to " << row.p;

    // A walk from the ring's segment 0 towards (2.5, 0) runs forward; from
    // segment 2 towards (0.5, 0) backward.
    Geometries::GeoVectorT<Geometries::Point> walk;
    walk.push_back(Geometries::Point(0.5, -0.5));
    walk.push_back(Geometries::Point(2.5, -0.5));
    EXPECT_TRUE(ContourLineResiver::isForwardOnRing(walk, line, 0));
    Geometries::GeoVectorT<Geometries::Point> back;
    back.push_back(Geometries::Point(2.5, -0.5));
    back.push_back(Geometries::Point(0.5, -0.5));
    EXPECT_FALSE(ContourLineResiver::isForwardOnRing(back, line, 2));

    Geometries::GeoVectorT<Geometries::Point> s;
    Geometries::GeoVectorT<Geometries::Point> q;
    for (double x : {0.0, 1.0, 2.0}) {
        s.push_back(Geometries::Point(x, 0));
        q.push_back(Geometries::Point(x, 3));
    }
    EXPECT_DOUBLE_EQ(ContourLineResiver::frechetDistance(s, q), 3.0);
    EXPECT_EQ(ContourLineResiver::frechetDistance(s, {}), -1);
}

} // namespace
