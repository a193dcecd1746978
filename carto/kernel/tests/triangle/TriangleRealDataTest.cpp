// The triangulation of sources and the survey on real data: the gaps
// between the Liechtenstein buildings, the shared boundaries of Czech
// cadastral parcels fed through a planar topology, and the length and width
// of 10 m wide buffers of straight-ish Liechtenstein roads.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleSurvey.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../repair/RepairTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleSurvey;
using Geometries::Geometry;
using Geometries::Point;
using GeometryPtr = KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth feature keeps the run to seconds.
constexpr std::size_t kSampleStride = 8;
#else
// The tests divide their minimum counts by this stride as well, so that a thinned run keeps
// proportionate thresholds. The division is integral: at stride 8 a floor of 300 becomes 37 and
// one of 100 becomes 12.
constexpr std::size_t kSampleStride = 1;
#endif

// Returns the path without an extension: the tests append ".shp" themselves to probe for the
// layer, while the reader is given the bare path.
std::string layerPath(const char* relative)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + relative;
}

bool containPoint(const Geometry* geometry, const Point& point)
{
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<const Geometries::Polygon*>(geometry)->containPoint(point);
    // Every type other than a polygon is cast to a multipolygon unchecked, so callers may pass
    // only these two. An empty multipolygon contains nothing.
    const auto* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        if (polygons->getPolygon(i)->containPoint(point))
            return true;
    }
    return false;
}

// Whether the triangle is a sliver whose corners are almost on one line. Edges 1, 1 and 2 pass, as
// 2.2 exceeds 2 and the largest angle is pi; edges 3, 4 and 5 fail, as 5.5 does not exceed 7. The
// angle must come within 1e-4 radians of pi, which is the stricter of the two conditions.
bool isFlat(const TriTopoPolygon* triangle)
{
    double edges[3];
    for (int i = 0; i < 3; ++i)
        edges[i] = triangle->getArc(i)->getArcLength();
    std::sort(edges, edges + 3);
    return edges[2] * 1.1 > edges[0] + edges[1] && std::fabs(triangle->getMaxAngle() - M_PI) <= 1e-4;
}

// Distance from the point to the nearest ring segment of the geometry.
double boundaryDistance(const Geometry* geometry, const Point& point)
{
    std::vector<const Geometries::LinearRing*> rings;
    std::vector<const Geometries::Polygon*> polygons;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        polygons.push_back(static_cast<const Geometries::Polygon*>(geometry));
    } else {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            polygons.push_back(multi->getPolygon(i));
    }
    for (const Geometries::Polygon* polygon : polygons) {
        // Holes count as boundary just like the outer ring, so a point on the edge of a courtyard
        // has distance 0.
        rings.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            rings.push_back(polygon->getInteriorRing(i));
    }
    // A geometry without segments leaves this infinite, so every comparison with a tolerance fails
    // instead of reporting a point on the boundary.
    double best = HUGE_VAL;
    for (const Geometries::LinearRing* ring : rings) {
        // Only consecutive points are joined; the closing side is covered because a ring repeats
        // its first point at the end.
        for (std::uint64_t i = 1; i < ring->getPointsCount(); ++i) {
            const Point& a = ring->getPoint(i - 1);
            const Point& b = ring->getPoint(i);
            const double dx = b.getX() - a.getX(), dy = b.getY() - a.getY();
            const double squared = dx * dx + dy * dy;
            // Position of the point's projection along the segment, 0 at a and 1 at b. A segment
            // of length 0 takes t = 0, which avoids the division and measures to a.
            double t = squared > 0 ? ((point.getX() - a.getX()) * dx + (point.getY() - a.getY()) * dy) / squared : 0;
            // Clamping turns the distance to the infinite line into the distance to the segment.
            // For a = (0, 0), b = (10, 0) and the point (13, 4), t is 1.3 and becomes 1, giving
            // the distance 5 to b instead of 4 to the line's extension.
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, std::hypot(a.getX() + t * dx - point.getX(), a.getY() + t * dy - point.getY()));
        }
    }
    return best;
}

// Each building collects the triangles whose centroid it contains. Their areas add up to the
// building's own area only if no triangle crosses its outline, so the sum shows that the
// constraint edges held. The collected set then serves to check the flags on both sides of the
// outlines.
TEST(TriangleRealDataTest, BuildingGapsLeaveTheBuildingsTiled)
{
    const std::string path = layerPath("liechtenstein/buildings");
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    std::vector<GeometryPtr> buildings;
    for (int i = 0; i < layer.count(); i += static_cast<int>(kSampleStride)) {
        GeometryPtr building = layer.polygon(i);
        // Overlapping or self-crossing outlines have no tiling to check.
        if (building && RepairTest::isValid(building.get()))
            buildings.push_back(std::move(building));
    }
    ASSERT_GT(buildings.size(), 3000u / kSampleStride);

    TriangleGenerate generate;
    for (const GeometryPtr& building : buildings)
        generate.addSourceGeometry(building.get(), -1);
    generate.buildDelaunayTopo(true, false, false, 2, true, false);
    DelaunayTopology* topology = generate.getDelaunayTopology();

    std::set<const TriTopoPolygon*> inside;
    std::size_t untiled = 0;
    for (const GeometryPtr& building : buildings) {
        double area = 0;
        // The envelope query only narrows the candidates: it also yields triangles of the
        // surrounding gaps and of close neighbours, which the centroid test drops.
        for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(building->getEnvelope())) {
            if (!containPoint(building.get(), triangle->getCenter()))
                continue;
            area += triangle->getArea();
            inside.insert(triangle);
        }
        // The tolerance is relative, because rounding in the sum grows with the size of the
        // building: an area of 200 allows a difference of 2e-7.
        const double expected = RepairTest::area(building.get());
        if (std::fabs(area - expected) > 1e-9 * expected)
            ++untiled;
    }
    EXPECT_EQ(untiled, 0u);
    std::size_t wrong = 0;
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons()) {
        const bool in = inside.count(triangle) != 0;
        // The build was asked for true between the buildings and false inside them. A flagged
        // triangle inside is therefore wrong, and so is an unflagged one outside, unless it is
        // flat: slivers in the gaps may be left out of the flagged set.
        if (in ? triangle->getFlag() : (!triangle->getFlag() && !isFlat(triangle)))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(TriangleRealDataTest, ParcelNodesCarryTheirSharedArc)
{
    const std::string path = layerPath("cadastre-cz/parcely");
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    std::vector<GeometryPtr> parcels;
    // The stride is not applied here, even under the sanitizers. Node attributes are compared with
    // positions in this vector, and leaving out a parcel would also remove the shared boundaries
    // it has with its neighbours. Only the nodes are sampled below.
    for (int i = 0; i < layer.count(); ++i)
        parcels.push_back(layer.polygon(i));
    ASSERT_EQ(parcels.size(), 644u);

    TriangleGenerate generate;
    generate.setConsiderDirectNeighbor(true);
    // With -1 for every source the arc ids are source positions, so an attribute can be compared
    // directly with an index into parcels.
    for (const GeometryPtr& parcel : parcels)
        generate.addSourceGeometry(parcel.get(), -1);
    generate.buildDelaunayTopo(false, true, false, 2, false, false);
    DelaunayTopology* topology = generate.getDelaunayTopology();

    const double kOnBoundary = 1e-6;
    // The parcels whose boundary holds the point.
    const auto holders = [&](const Point& point) {
        std::vector<int> out;
        for (std::size_t i = 0; i < parcels.size(); ++i) {
            Geometries::Envelope envelope = parcels[i]->getEnvelope();
            // The box grows by the same tolerance as the distance test. Otherwise a point just
            // outside the box, yet within 1e-6 of the boundary, would be rejected before its
            // distance is measured.
            envelope.expandBy(kOnBoundary);
            if (envelope.contain(point) && boundaryDistance(parcels[i].get(), point) <= kOnBoundary)
                out.push_back(static_cast<int>(i));
        }
        return out;
    };
    std::map<const TriTopoNode*, std::vector<int> > nodeHolders;
    // Remembers the holders per node, since a miss scans all parcels and a node comes up again as
    // the neighbour of others. The explicit return type keeps this a reference; it stays valid
    // while more nodes are added, because a std::map does not move its entries.
    const auto holdersOf = [&](const TriTopoNode* node) -> const std::vector<int>& {
        auto found = nodeHolders.find(node);
        if (found == nodeHolders.end())
            found = nodeHolders.emplace(node, holders(node->getPoint())).first;
        return found->second;
    };
    std::vector<const TriTopoNode*> sampled;
    std::size_t stray = 0;
    for (std::size_t n = 0; n < topology->getTriTopoNodeSize(); n += kSampleStride) {
        const TriTopoNode* node = topology->getTriTopoNode(n);
        sampled.push_back(node);
        const std::vector<int>& on = holdersOf(node);
        const double id = node->getAttribute();
        // The cast truncates, so an attribute of 5.75 would be found as parcel 5; the comparison
        // with the floor rejects such values.
        if (std::find(on.begin(), on.end(), static_cast<int>(id)) == on.end() || id != std::floor(id))
            ++stray;
    }
    EXPECT_EQ(stray, 0u);

    // A node inside a shared boundary (on the boundaries of the same two
    // parcels as its neighbours along the constraint edges) lies on the
    // one arc of that boundary: its constrained neighbours inside the same
    // boundary carry the same arc id.
    std::size_t split = 0;
    std::size_t shared = 0;
    for (const TriTopoNode* node : sampled) {
        const std::vector<int> on = holdersOf(node);
        // One holder means an outer boundary that no other parcel shares, three or more a point
        // where several parcels meet. The lists are built in ascending order, so comparing them
        // directly compares the sets of parcels.
        if (on.size() != 2)
            continue;
        const std::pair<const TriTopoNode*, std::vector<int> > entry(node, on);
        for (const TriTopoArc* spoke : entry.first->getArcSpokes()) {
            if (spoke->getType() != 1)
                continue;
            // A spoke may start or end at this node, so the neighbour is whichever end is not the
            // node itself.
            const TriTopoNode* other = spoke->getStartNode() == entry.first ? spoke->getEndNode() : spoke->getStartNode();
            if (holdersOf(other) != entry.second)
                continue;
            // Both ends can lie on the two parcels' boundaries while the edge between them belongs
            // to one parcel only, for example where the other's outline makes a detour between
            // these points. Testing the middle excludes such edges.
            const Point middle((entry.first->getPoint().getX() + other->getPoint().getX()) / 2,
                               (entry.first->getPoint().getY() + other->getPoint().getY()) / 2);
            if (holders(middle) != entry.second)
                continue;
            // Both ends are interior when each has exactly two constraint
            // edges (no junction).
            const auto constrained = [](const TriTopoNode* node) {
                int count = 0;
                for (const TriTopoArc* arc : node->getArcSpokes())
                    count += arc->getType() == 1 ? 1 : 0;
                return count;
            };
            if (constrained(entry.first) != 2 || constrained(other) != 2)
                continue;
            // An edge can be met from either of its ends when both are sampled, so this counts
            // meetings and not distinct edges.
            ++shared;
            if (entry.first->getAttribute() != other->getAttribute())
                ++split;
        }
    }
    EXPECT_GT(shared, 100u / kSampleStride);
    EXPECT_EQ(split, 0u);
}

// Whether every vertex of the line turns by less than the angle.
bool turnsLessThan(const Geometries::LineString* line, double angle)
{
    // The end points have no turn, so a line of two points passes. Writing i + 1 < count, not i <
    // count - 1, keeps the unsigned count from wrapping around for an empty line.
    for (std::uint64_t i = 1; i + 1 < line->getPointsCount(); ++i) {
        const double interior = GeometryAlgorithm::cacAngle(line->getPoint(i), line->getPoint(i - 1),
                                                            line->getPoint(i + 1), GeometryAlgorithm::GeoALG_ZERO);
        // The angle between the two neighbours is pi on a straight line, so the turn is what
        // remains to pi: 150 degrees between them is a turn of 30 and passes a limit of 45, a
        // right angle does not.
        if (M_PI - interior >= angle)
            return false;
    }
    return true;
}

TEST(TriangleRealDataTest, RoadBuffersMeasureTheirRoad)
{
    const std::string path = layerPath("liechtenstein/roads");
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    const std::vector<GeometryPtr> lines = layer.lines();

    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(false);
    buffer.setQuadrantSegments(8);
    buffer.setEndCapStyle(2); // flat ends
    // Mitred bends: a round join's arc vertices would grow skeleton side
    // branches, which the survey counts as length.
    buffer.setJoinStyle(2);
    // Roads that turn by 45 degrees or more are skipped below, so a mitre reaches at most 1 /
    // cos(22.5 degrees), about 1.08 times the buffer distance. The limit of 5 therefore never cuts
    // a bend.
    buffer.setMitreLimit(5);
    // Up to 1.2 steps a segment is kept whole: the 10 m flat ends stay
    // single edges (a vertex in their middle would make each end a fork).
    const double kStep = 9;
    std::size_t measured = 0;
    std::size_t offLength = 0;
    std::size_t offWidth = 0;
    for (std::size_t i = 0; i < lines.size(); i += kSampleStride) {
        const auto* road = static_cast<const Geometries::LineString*>(lines[i].get());
        // At the minimum length of 50 m the tolerance of a tenth is 5 m, half the buffer's width;
        // on shorter roads it would be smaller still.
        const double length = road->getLength();
        // A closed road (a roundabout) buffers to a ring with no ends.
        if (length < 50 || road->isClosed() || !turnsLessThan(road, M_PI / 4))
            continue;
        // The distance is to each side, so 5 gives the width of 10 that is checked below. The
        // returned buffer is owned here.
        GeometryPtr area(buffer.getBuffer(road, 5));
        ASSERT_NE(area, nullptr);
        // Vertices every 9 m along the outline make triangles across the
        // road; the slivers between a side's densified vertices are flat
        // and left out.
        TriangleGenerate generate;
        // A negative scale multiplies the threshold instead of the shortest segment: -1 and 9 give
        // a step of 9. Segments up to 10.8 m then stay whole, which includes the 10 m ends.
        generate.setDensityScale(-1);
        generate.setDensityThreshold(kStep);
        generate.addSourceGeometry(area.get(), -1);
        generate.buildDelaunayTopo(false, true, false, 2, true, false);
        TriangleSurvey survey;
        // The flagged triangles are the inside ones. They belong to the topology held by generate,
        // which is declared before the survey and so is destroyed after it.
        survey.setTriangleGroup(generate.getDelaunayTopology()->getFlagedTriTopoPolygons(true));
        double measuredLength = 0;
        double width = 0;
        survey.calcLengthAndWidth(&measuredLength, &width, true);
        ++measured;
        // The failure is recorded without leaving the loop, so one run lists every road that is
        // off, and the counters give the totals at the end.
        if (std::fabs(measuredLength - length) > 0.1 * length) {
            ++offLength;
            ADD_FAILURE() << "road " << i << ": length " << measuredLength << " of " << length;
        }
        if (std::fabs(width - 10) > 1) {
            ++offWidth;
            ADD_FAILURE() << "road " << i << ": width " << width;
        }
    }
    EXPECT_GT(measured, 300u / kSampleStride);
    RecordProperty("roads", static_cast<int>(measured));
    EXPECT_EQ(offLength, 0u);
    EXPECT_EQ(offWidth, 0u);
}

// The bridge filter on the gaps between the buildings: obstacles keep the
// bridges off the roads (and take only triangles that meet one), and the
// class step leaves only triangles whose nodes lie on the outlines of
// exactly two buildings.
TEST(TriangleRealDataTest, BuildingBridgesAvoidRoadsAndJoinTwoBuildings)
{
    const std::string buildingsPath = layerPath("liechtenstein/buildings");
    const std::string roadsPath = layerPath("liechtenstein/roads");
    if (!std::filesystem::exists(buildingsPath + ".shp") || !std::filesystem::exists(roadsPath + ".shp"))
        GTEST_SKIP() << "no Liechtenstein buildings or roads";
    ShapeLayerReader layer(buildingsPath);
    ShapeLayerReader roadLayer(roadsPath);
    ASSERT_TRUE(layer.isOpen());
    ASSERT_TRUE(roadLayer.isOpen());
    TriangleGenerate generate;
    for (int i = 0; i < layer.count(); i += static_cast<int>(kSampleStride)) {
        GeometryPtr building = layer.polygon(i);
        if (building && RepairTest::isValid(building.get()))
            generate.addSourceGeometry(building.get(), -1);
    }
    generate.buildDelaunayTopo(true, false, true, 2, true, false);
    DelaunayTopology* topology = generate.getDelaunayTopology();
    // An attribute of -1 makes each node carry its source's position. This counts the buildings
    // that were added, not the records of the layer, so nodes have to be looked up in this list.
    const auto& sources = generate.getSourceGeometries();

    std::vector<GeometryPtr> roads = roadLayer.lines();
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> roadIndex;
    CartoKernel::TriangleFilter filter;
    filter.setDelaunayTopology(topology);
    filter.setSourceGeometries(generate.getSourceGeometries());
    // The index stores positions in roads and the filter is given raw pointers to the same
    // geometries, so the vector must stay unchanged until the last check.
    for (std::size_t i = 0; i < roads.size(); ++i) {
        const Geometries::Envelope e = roads[i]->getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()};
        const double hi[2] = {e.getMaxX(), e.getMaxY()};
        roadIndex.insertRect(lo, hi, i);
        filter.addObstacleGeometry(roads[i].get());
    }
    filter.initialFilterTriangle();
    const std::size_t initial = filter.getResultTriangles().size();
    filter.filterObstacleTriangle();
    // At least one triangle must have gone, or the check of the erased triangles below would pass
    // without testing anything. The sum after it shows that each step's loss is accounted for in
    // the erased list.
    ASSERT_LT(filter.getResultTriangles().size(), initial);
    ASSERT_EQ(filter.getResultTriangles().size() + filter.getErasedTriangles().size(), initial);
    const auto meetsRoad = [&](const TriTopoPolygon* triangle) {
        const Geometries::Envelope e = triangle->getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()};
        const double hi[2] = {e.getMaxX(), e.getMaxY()};
        GeometryPtr area(triangle->toPolygon());
        // The index returns roads whose boxes overlap the triangle's box; a diagonal road can do
        // so without coming near the triangle, hence the exact test. Touching counts as meeting.
        for (std::uint64_t road : roadIndex.searchRect(lo, hi)) {
            if (GeosBridge::GeometryAlgo::intersects(area.get(), roads[road].get()))
                return true;
        }
        return false;
    };
    std::size_t onRoad = 0;
    for (const TriTopoPolygon* triangle : filter.getResultTriangles())
        onRoad += meetsRoad(triangle) ? 1 : 0;
    EXPECT_EQ(onRoad, 0u);
    // And every triangle the step took away meets one.
    std::size_t offRoad = 0;
    // This has to run before the class step, while the erased triangles are exactly those the
    // obstacle step removed.
    for (const TriTopoPolygon* triangle : filter.getErasedTriangles())
        offRoad += meetsRoad(triangle) ? 0 : 1;
    EXPECT_EQ(offRoad, 0u);

    filter.filterClassTriangle(2);
    ASSERT_FALSE(filter.getResultTriangles().empty());
    std::size_t wrongCount = 0;
    std::size_t offOutline = 0;
    for (const TriTopoPolygon* triangle : filter.getResultTriangles()) {
        std::set<double> attributes;
        // Nodes with attributes 7, 7 and 12 give a set of two and join two buildings. Three times
        // 7 is a triangle within one building's own recess, and three different values touch three
        // buildings; both count as wrong.
        for (int i = 0; i < 3; ++i) {
            const TriTopoNode* node = triangle->getNode(i);
            attributes.insert(node->getAttribute());
            const std::size_t position = static_cast<std::size_t>(node->getAttribute());
            // The range check comes first, so a position beyond the list is counted and never used
            // as an index. This counter advances per node, the other one per triangle.
            if (position >= sources.size() || boundaryDistance(sources[position], node->getPoint()) > 1e-6)
                ++offOutline;
        }
        if (attributes.size() != 2)
            ++wrongCount;
    }
    EXPECT_EQ(wrongCount, 0u);
    EXPECT_EQ(offOutline, 0u);
}

} // namespace

#endif
