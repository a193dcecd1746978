// The reference segment index answers as GEOS does: which reference lines a
// line meets and where, over crossings, touches at vertices, shared stretches
// and many segments; what double arithmetic cannot decide is reported unsure.

#include "line/LineSimplifyRefPolygon/ReferenceSegments.h"

#include "support/OwnedGeometry.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Algorithm/geom/GeometryUtil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::RefSimplify::ReferenceSegments;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedGeometry;

OwnedGeometry wkt(const std::string& text)
{
    return OwnedGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()));
}

GeoVectorT<LineString*> linesOf(std::initializer_list<const OwnedGeometry*> geometries)
{
    GeoVectorT<LineString*> out;
    for (const OwnedGeometry* g : geometries)
        out.push_back(static_cast<LineString*>(g->get()));
    return out;
}

LineString* segment(const Point& a, const Point& b)
{
    GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    return GeometryFactory::createLineString(points);
}

typedef std::vector<std::pair<double, double>> Coordinates;

Coordinates sorted(Coordinates c)
{
    std::sort(c.begin(), c.end());
    return c;
}

// The points of GEOS's intersection of two lines.
Coordinates geosPoints(const LineString* a, const LineString* b)
{
    OwnedGeometry crossing(GeosBridge::GeometryAlgo::intersection(a, b));
    Coordinates out;
    if (!crossing)
        return out;
    GeoVectorT<Geometries::Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(crossing.get(), singles);
    for (const Geometries::Geometry* single : singles)
        if (single->getGeometryType() == Geometries::GeometryType_Point)
            out.emplace_back(static_cast<const Point*>(single)->getX(), static_cast<const Point*>(single)->getY());
    return sorted(out);
}

// Checks the index's answers for the line against GEOS, reference line by
// reference line; true when the crossings could be given.
bool matchesGeos(const GeoVectorT<LineString*>& references, const LineString* line, const std::string& what)
{
    const ReferenceSegments index(references);
    std::vector<std::size_t> geosMeeting;
    for (std::size_t j = 0; j < references.size(); ++j)
        if (GeosBridge::GeometryAlgo::intersects(line, references[j]))
            geosMeeting.push_back(j);
    EXPECT_EQ(index.meetsAny(line), geosMeeting.empty() ? ReferenceSegments::kNo : ReferenceSegments::kYes) << what;
    std::vector<std::size_t> meeting;
    EXPECT_TRUE(index.meetingLines(line, meeting)) << what;
    EXPECT_EQ(meeting, geosMeeting) << what;
    std::vector<std::vector<ReferenceSegments::Meeting>> points;
    if (!index.meetingPoints(line, meeting, points))
        return false;
    EXPECT_EQ(points.size(), meeting.size()) << what;
    for (std::size_t s = 0; s < points.size() && s < meeting.size(); ++s) {
        Coordinates own;
        for (const ReferenceSegments::Meeting& m : points[s]) {
            own.emplace_back(m.point.getX(), m.point.getY());
            // A vertex of either line is given as it is, not computed.
            const bool vertex =
                std::any_of(line->getPoints().begin(), line->getPoints().end(),
                            [&](const Point& p) { return p.getX() == m.point.getX() && p.getY() == m.point.getY(); }) ||
                std::any_of(references[meeting[s]]->getPoints().begin(), references[meeting[s]]->getPoints().end(),
                            [&](const Point& p) { return p.getX() == m.point.getX() && p.getY() == m.point.getY(); });
            EXPECT_EQ(m.computed, !vertex) << what;
        }
        // Vertices are given exactly, computed crossings to their last bits.
        const Coordinates geos = geosPoints(line, references[meeting[s]]);
        own = sorted(own);
        EXPECT_EQ(own.size(), geos.size()) << what << " reference " << meeting[s];
        for (std::size_t k = 0; k < own.size() && k < geos.size(); ++k) {
            EXPECT_NEAR(own[k].first, geos[k].first, 1e-12 * (1 + std::fabs(geos[k].first))) << what;
            EXPECT_NEAR(own[k].second, geos[k].second, 1e-12 * (1 + std::fabs(geos[k].second))) << what;
        }
    }
    return true;
}

} // namespace

TEST(ReferenceSegmentsTest, AnswersAsGeos)
{
    // Two reference lines: a zigzag and a ring.
    OwnedGeometry zigzag = wkt("LINESTRING (0 0, 10 10, 20 0, 30 10, 40 0)");
    OwnedGeometry ring = wkt("LINESTRING (50 0, 60 0, 60 10, 50 10, 50 0)");
    const GeoVectorT<LineString*> references = linesOf({&zigzag, &ring});
    struct Case {
        const char* line;
        bool pointsGiven;
    };
    const Case cases[] = {
        {"LINESTRING (0 5, 40 5)", true},                    // crosses the zigzag four times
        {"LINESTRING (0 20, 40 20)", true},                  // boxes apart
        {"LINESTRING (5 8, 15 8)", true},                    // inside the zigzag's box, off its segments
        {"LINESTRING (10 -5, 10 5)", true},                  // right below a zigzag vertex
        {"LINESTRING (0 10, 10 10, 20 10)", true},           // through a zigzag vertex with a vertex of its own
        {"LINESTRING (5 10, 15 10)", true},                  // touches a zigzag vertex from its interior
        {"LINESTRING (15 5, 15 20)", true},                  // its end lies on a zigzag segment
        {"LINESTRING (5 5, 15 5, 25 5, 35 5)", true},        // its vertices on the zigzag
        {"LINESTRING (45 5, 55 5, 65 5)", true},             // through the ring's sides
        {"LINESTRING (40 0, 50 0)", false},                  // end to end with both references
        {"LINESTRING (52 0, 58 0)", false},                  // along a side of the ring
    };
    for (const Case& c : cases) {
        OwnedGeometry line = wkt(c.line);
        const bool given = matchesGeos(references, static_cast<const LineString*>(line.get()), c.line);
        EXPECT_EQ(given, c.pointsGiven) << c.line;
    }
}

TEST(ReferenceSegmentsTest, SharedStretchesAreLeftToGeos)
{
    OwnedGeometry reference = wkt("LINESTRING (0 0, 10 0, 20 5)");
    const GeoVectorT<LineString*> references = linesOf({&reference});
    const ReferenceSegments index(references);
    for (const char* text : {"LINESTRING (5 0, 15 0)", "LINESTRING (-5 -5, 0 0, 5 0)", "LINESTRING (10 0, 30 10)"}) {
        OwnedGeometry line = wkt(text);
        std::vector<std::size_t> meeting;
        ASSERT_TRUE(index.meetingLines(static_cast<const LineString*>(line.get()), meeting)) << text;
        EXPECT_EQ(meeting, std::vector<std::size_t>{0}) << text;
        std::vector<std::vector<ReferenceSegments::Meeting>> points;
        EXPECT_FALSE(index.meetingPoints(static_cast<const LineString*>(line.get()), meeting, points)) << text;
    }
}

TEST(ReferenceSegmentsTest, ManySegmentsAgainstGeos)
{
    // A long wavy reference and a second one beside it, crossed by lines
    // with many segments: the box tree has several levels.
    GeoVectorT<Point> wave;
    GeoVectorT<Point> beside;
    for (int i = 0; i <= 600; ++i) {
        wave.push_back(Point(i, 10 * std::sin(i * 0.05)));
        beside.push_back(Point(i, 30 + 5 * std::cos(i * 0.07)));
    }
    OwnedGeometry waveLine(GeometryFactory::createLineString(wave));
    OwnedGeometry besideLine(GeometryFactory::createLineString(beside));
    const GeoVectorT<LineString*> references = linesOf({&waveLine, &besideLine});
    for (int slope = 0; slope < 4; ++slope) {
        GeoVectorT<Point> zig;
        for (int i = 0; i <= 60; ++i)
            zig.push_back(Point(10 * i + 0.37, (i % 2 == 0 ? -12.0 : 12.0 + 5 * slope) + 0.13 * slope));
        OwnedGeometry line(GeometryFactory::createLineString(zig));
        EXPECT_TRUE(matchesGeos(references, static_cast<const LineString*>(line.get()),
                                "zigzag " + std::to_string(slope)));
    }
}

TEST(ReferenceSegmentsTest, OrientationsNearZero)
{
    using CartoKernel::RefSimplify::segmentsMeet;
    // Points on a segment in the decimals written but off it in their
    // doubles: decided exactly, as GEOS decides them.
    struct Case {
        Point a, b, c, d;
    };
    const Case decided[] = {
        {Point(0.1, 0.1), Point(0.3, 0.3), Point(0.2, 0.2), Point(0.2, 1.0)},
        {Point(612345.1, 4712345.3), Point(612345.3, 4712345.9), Point(612345.2, 4712345.6),
         Point(612346.2, 4712344.6)},
        {Point(0, 0), Point(3, 1), Point(1.5, 0.5), Point(1.5, 7)},
        {Point(10, 10), Point(20, 0), Point(15, 5), Point(15, 20)},
    };
    for (const Case& c : decided) {
        OwnedGeometry ab(segment(c.a, c.b));
        OwnedGeometry cd(segment(c.c, c.d));
        EXPECT_EQ(segmentsMeet(c.a, c.b, c.c, c.d),
                  GeosBridge::GeometryAlgo::intersects(ab.get(), cd.get()) ? 1 : 0)
            << c.c.getX() << " " << c.c.getY();
    }
    // Differences that doubles cannot hold exactly, too close to tell.
    EXPECT_EQ(segmentsMeet(Point(0.1, 0.1), Point(1e10 + 0.3, 1e10 + 0.3), Point(0.2, 0.2), Point(0.2, 1.0)), -1);
    // Well apart and well across are decided.
    EXPECT_EQ(segmentsMeet(Point(0.1, 0.1), Point(0.3, 0.3), Point(0.2, 0.5), Point(0.2, 1)), 0);
    EXPECT_EQ(segmentsMeet(Point(0.1, 0.1), Point(0.3, 0.3), Point(0.2, 0.0), Point(0.2, 1)), 1);
}

TEST(ReferenceSegmentsTest, SelectionAnswersAsAnIndexOfItsLines)
{
    // Parallel waves, each a few units from the next, and lines crossing
    // them: an index over some of the waves, picked from an index over all
    // of them, answers as an index built over those waves alone, naming
    // them by their place in the selection.
    std::vector<OwnedGeometry> owned;
    GeoVectorT<LineString*> all;
    for (int w = 0; w < 6; ++w) {
        GeoVectorT<Point> wave;
        for (int i = 0; i <= 300; ++i)
            wave.push_back(Point(i, 6 * w + 4 * std::sin(i * 0.07 + w)));
        owned.emplace_back(GeometryFactory::createLineString(wave));
        all.push_back(static_cast<LineString*>(owned.back().get()));
    }
    std::vector<OwnedGeometry> probes;
    for (int slope = 0; slope < 3; ++slope) {
        GeoVectorT<Point> zig;
        for (int i = 0; i <= 30; ++i)
            zig.push_back(Point(10 * i + 0.37, (i % 2 == 0 ? -5.0 : 40.0) + 3.13 * slope));
        probes.emplace_back(GeometryFactory::createLineString(zig));
    }
    // A line between two waves that meets none of them.
    probes.emplace_back(wkt("LINESTRING (100.5 13, 180.5 13.2)"));
    const ReferenceSegments whole(all);
    const std::vector<std::vector<std::size_t>> selections = {
        {0, 1, 2, 3, 4, 5}, {4, 1}, {5, 3, 0}, {2}, {}, {1, 2, 3}};
    for (const std::vector<std::size_t>& selection : selections) {
        GeoVectorT<LineString*> chosen;
        for (std::size_t j : selection)
            chosen.push_back(all[j]);
        const ReferenceSegments alone(chosen);
        const ReferenceSegments picked(whole, selection);
        // A selection made from a selection picks from the first index.
        std::vector<std::size_t> identity;
        for (std::size_t s = 0; s < selection.size(); ++s)
            identity.push_back(s);
        const ReferenceSegments repicked(picked, identity);
        ASSERT_EQ(picked.lineCount(), selection.size());
        for (std::size_t p = 0; p < probes.size(); ++p) {
            const std::string label = std::to_string(selection.size()) + " lines, probe " + std::to_string(p);
            const LineString* probe = static_cast<const LineString*>(probes[p].get());
            for (const ReferenceSegments* index : {&picked, &repicked}) {
                EXPECT_EQ(index->meetsAny(probe), alone.meetsAny(probe)) << label;
                std::vector<std::size_t> expected;
                std::vector<std::size_t> actual;
                ASSERT_EQ(index->meetingLines(probe, actual), alone.meetingLines(probe, expected)) << label;
                EXPECT_EQ(actual, expected) << label;
                std::vector<std::vector<ReferenceSegments::Meeting>> expectedPoints;
                std::vector<std::vector<ReferenceSegments::Meeting>> actualPoints;
                ASSERT_EQ(index->meetingPoints(probe, expected, actualPoints),
                          alone.meetingPoints(probe, expected, expectedPoints))
                    << label;
                ASSERT_EQ(actualPoints.size(), expectedPoints.size()) << label;
                for (std::size_t s = 0; s < actualPoints.size(); ++s) {
                    ASSERT_EQ(actualPoints[s].size(), expectedPoints[s].size()) << label;
                    for (std::size_t k = 0; k < actualPoints[s].size(); ++k)
                        EXPECT_TRUE(actualPoints[s][k].point == expectedPoints[s][k].point) << label;
                }
                for (const Point& q : {Point(50.2, 7.9), Point(211, 30.5), Point(-20, 50)}) {
                    for (std::size_t s = 0; s < selection.size(); ++s) {
                        Point a, b;
                        int sa = -1, sb = -1;
                        ASSERT_TRUE(index->nearest(s, q, a, sa)) << label;
                        ASSERT_TRUE(alone.nearest(s, q, b, sb)) << label;
                        EXPECT_TRUE(a == b && sa == sb) << label;
                    }
                    if (identity.empty())
                        continue;
                    std::size_t la = 0, lb = 0;
                    Point a, b;
                    int sa = -1, sb = -1;
                    bool aloneA = false, aloneB = false;
                    ASSERT_TRUE(index->nearestOfLines(identity, q, 1e-6, la, a, sa, aloneA)) << label;
                    ASSERT_TRUE(alone.nearestOfLines(identity, q, 1e-6, lb, b, sb, aloneB)) << label;
                    EXPECT_TRUE(la == lb && a == b && sa == sb && aloneA == aloneB) << label;
                }
            }
        }
    }
}
