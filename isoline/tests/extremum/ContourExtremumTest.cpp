#include <IsolineKernel/extremum/ContourExtremum.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

using namespace Vel;
using Vel::Algorithm::NetPolygon;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::IsolineKernel::ContourExtremum;

namespace {

using Points = std::vector<Point>;

Points square(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

void addLines(Topology& topology, const std::vector<Points>& lines)
{
    int id = 0;
    for (const Points& points : lines) {
        Geometries::GeoVectorT<Point> vertices;
        for (const Point& p : points)
            vertices.push_back(p);
        topology.addLineString(Geometries::GeometryFactory::createLineString(vertices), true, id++, 1, 0, -1);
    }
    topology.buildTopoPolygon();
}

// The lower left corner of each face's envelope, in list order.
std::vector<Point> corners(const ContourExtremum::PolygonList& faces)
{
    std::vector<Point> result;
    for (NetPolygon* face : faces) {
        const Geometries::Envelope box = face->getPolygon()->getEnvelope();
        result.emplace_back(box.getMinX(), box.getMinY());
    }
    return result;
}

struct ExtremumDeleter {
    void operator()(ContourExtremum* object) const
    {
        ContourExtremum* owned = object;
        ContourExtremum::dispose(owned);
    }
};
using ExtremumPtr = std::unique_ptr<ContourExtremum, ExtremumDeleter>;

} // namespace

TEST(ContourExtremum, ExtremumSimpleAndBoundaryFaces)
{
    struct Case {
        const char* name;
        std::vector<Points> lines;
        std::vector<Point> extremum;
        std::size_t simple;
        std::size_t boundary;
    };
    // Two arcs from (0,0) to (10,0), one over the top and one below: a face
    // of two arcs, closed by a lone ring of two arcs, so also a simple face.
    const Points over{{0, 0}, {5, 5}, {10, 0}};
    const Points under{{0, 0}, {5, -5}, {10, 0}};
    const std::vector<Case> cases{
        {"ring in a ring", {square(0, 0, 100, 100), square(40, 40, 60, 60)}, {{40, 40}}, 0, 0},
        {"two rings side by side", {square(0, 0, 100, 100), square(10, 10, 30, 30), square(60, 60, 80, 80)},
         {{10, 10}, {60, 60}}, 0, 0},
        {"two-arc face", {over, under}, {}, 1, 1},
        {"lone ring", {square(0, 0, 10, 10)}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        addLines(topology, c.lines);
        ExtremumPtr extremum(ContourExtremum::create());
        extremum->setTopology(&topology);
        extremum->getExtremumContour();
        std::vector<Point> found = corners(extremum->getExtremumPolygons());
        std::sort(found.begin(), found.end(),
                  [](const Point& a, const Point& b) { return a.getX() < b.getX(); });
        EXPECT_EQ(found, c.extremum);
        EXPECT_EQ(extremum->getSimplePolygons().size(), c.simple);
        EXPECT_EQ(extremum->getBoundaryPolygons().size(), c.boundary);

        // A second run appends the same faces again.
        const ContourExtremum::PolygonList first = extremum->getExtremumPolygons();
        extremum->getExtremumContour();
        ASSERT_EQ(extremum->getExtremumPolygons().size(), 2 * first.size());
        for (std::size_t k = 0; k < first.size(); ++k)
            EXPECT_EQ(extremum->getExtremumPolygons()[first.size() + k], first[k]);
    }
}

// Stroke results list every arc of each face in the face's arc order, an arc
// of two listed faces twice.
TEST(ContourExtremum, StrokesFollowTheFacesArcs)
{
    Topology topology;
    // Three arcs between (0,0) and (10,0): two faces of two arcs sharing the
    // middle one.
    addLines(topology, {{{0, 0}, {5, 5}, {10, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {5, -5}, {10, 0}}});
    ExtremumPtr extremum(ContourExtremum::create());
    extremum->setTopology(&topology);
    extremum->getExtremumContour();
    const ContourExtremum::PolygonList& faces = extremum->getBoundaryPolygons();
    ASSERT_EQ(faces.size(), 2u);
    std::unique_ptr<ContourExtremum::ArcList> strokes(extremum->getboundaryStrokeResult());
    std::vector<TopoArc*> expected;
    for (NetPolygon* face : faces)
        for (std::size_t k = 0; k < face->getArcsSize(); ++k)
            expected.push_back(face->getArc(k));
    EXPECT_EQ(std::vector<TopoArc*>(strokes->begin(), strokes->end()), expected);
    ASSERT_EQ(expected.size(), 4u);
    std::size_t shared = 0;
    for (TopoArc* arc : expected)
        shared += static_cast<std::size_t>(std::count(expected.begin(), expected.end(), arc) == 2);
    EXPECT_EQ(shared, 2u);
    std::unique_ptr<ContourExtremum::ArcList> none(extremum->getExtrStrokeResult());
    EXPECT_TRUE(none->empty());
}

// A lone ring's inside is bounded by the ring's arcs alone: it is a simple
// face, and its strokes give the ring, so the contour reaches its group. A
// ring around another is in no simple face.
TEST(ContourExtremum, SimpleStrokesGiveTheLoneRing)
{
    Topology topology;
    addLines(topology, {square(0, 0, 10, 10), square(100, 0, 200, 100), square(140, 40, 160, 60)});
    ExtremumPtr extremum(ContourExtremum::create());
    extremum->setTopology(&topology);
    extremum->getExtremumContour();
    ASSERT_EQ(extremum->getSimplePolygons().size(), 1u);
    std::unique_ptr<ContourExtremum::ArcList> strokes(extremum->getSimplStrokeResult());
    ASSERT_EQ(strokes->size(), 1u);
    const Geometries::Envelope box = (*strokes)[0]->getLineString()->getEnvelope();
    EXPECT_EQ(box.getMinX(), 0.0);
    EXPECT_EQ(box.getMaxX(), 10.0);
    std::unique_ptr<ContourExtremum::ArcList> extrema(extremum->getExtrStrokeResult());
    ASSERT_EQ(extrema->size(), 1u);
    EXPECT_EQ((*extrema)[0]->getLineString()->getEnvelope().getMinX(), 140.0);
}

// Copies take the topology and the lists, clones nothing; the static
// dispose ignores null.
TEST(ContourExtremum, CopiesClonesAndDispose)
{
    Topology topology;
    addLines(topology, {square(0, 0, 100, 100), square(40, 40, 60, 60)});
    ContourExtremum extremum;
    extremum.setTopology(&topology);
    extremum.getExtremumContour();
    const ContourExtremum copy(extremum);
    EXPECT_EQ(copy.getTopology(), &topology);
    EXPECT_EQ(copy.getExtremumPolygons().size(), 1u);
    ExtremumPtr clone(extremum.clone());
    EXPECT_EQ(clone->getTopology(), nullptr);
    EXPECT_TRUE(clone->getExtremumPolygons().empty());
    ContourExtremum* none = nullptr;
    ContourExtremum::dispose(none);
    EXPECT_EQ(none, nullptr);
}
