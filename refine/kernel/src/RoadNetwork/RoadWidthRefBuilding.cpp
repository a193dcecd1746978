// Road width from the triangles between a road's centre line and the
// buildings beside it.

#include <RefineKernel/RoadNetwork/RoadWidthRefBuilding.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Mathematics/MathT.h>

#include <cstddef>
#include <numeric>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using Geometries::GeometryFactory;

namespace {

// The vertex value of the road line; building i carries i + 1.
constexpr double kRoadValue = 0.0;
// The default density step as a share of the largest buffer width.
constexpr double kDefaultDensityShare = 0.25;
// Triangles from the road segments: the constraint-edge bit of their type.
constexpr unsigned char kSegmentEdge = 0x1;

// The generator's build: every triangle flagged true, those inside the
// buildings false, flat slivers unflagged, constraint segments split where
// the triangulation needs points on them.
constexpr bool kInitialFlag = true;
constexpr bool kInsideFlag = false;
constexpr bool kSetFlatType = false;
constexpr unsigned char kFlatTypeBits = 2;
constexpr bool kUnflagFlat = true;
constexpr bool kSplitSegments = true;

// A triangle counts only while its largest angle stays below 100 degrees.
const double kLargestAngleLimit = Mathematics::MathT<double>::PI_HALF * 10.0 / 9.0;

// The road edge of the triangle: its first edge on a given segment that
// joins two road vertices and faces a building vertex; null when none.
const TriTopoArc* roadEdgeOf(const TriTopoPolygon* triangle, const TriTopoNode*& apex)
{
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
        const TriTopoArc* edge = triangle->getArc(i);
        if (edge == nullptr || (edge->getType() & kSegmentEdge) == 0)
            continue;
        const TriTopoNode* start = edge->getStartNode();
        const TriTopoNode* end = edge->getEndNode();
        if (start == nullptr || end == nullptr || start->getAttribute() != kRoadValue ||
            end->getAttribute() != start->getAttribute())
            continue;
        const TriTopoNode* third = triangle->getNodeNotOnArc(edge);
        if (third == nullptr || !(third->getAttribute() > kRoadValue))
            continue;
        apex = third;
        return edge;
    }
    return nullptr;
}

// For each building, the first building of the run of buildings that touch
// or overlap it, directly or through others.
std::vector<std::size_t> touchingGroups(const Geometries::GeoVectorT<Geometries::Polygon*>& buildings)
{
    const std::size_t n = buildings.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    std::vector<Geometries::Envelope> envelopes;
    envelopes.reserve(n);
    for (const Geometries::Polygon* building : buildings)
        envelopes.push_back(building->getEnvelope());
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!envelopes[i].intersect(envelopes[j]) || root(i) == root(j) ||
                !GeosBridge::GeometryAlgo::intersects(buildings[i], buildings[j]))
                continue;
            const std::size_t a = root(i);
            const std::size_t b = root(j);
            parent[a < b ? b : a] = a < b ? a : b;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        parent[i] = root(i);
    return parent;
}

// The buildings as sources, building i with the value i + 1. Buildings that
// touch or overlap go in as one outline, with the value of the first of
// them: the inside of the block is then flagged from one seed, where the
// flood from each building's own seed stops at the walls of the others
// (and leaves the part two overlapping buildings share outside), and the
// walls between them add no points to the mesh. Only the triangles outside
// the buildings are read, so those walls do not matter otherwise.
void addBuildingSources(TriangleGenerate& generator, const Geometries::GeoVectorT<Geometries::Polygon*>& buildings)
{
    const std::vector<std::size_t> groups = touchingGroups(buildings);
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        if (groups[i] != i)
            continue;
        Geometries::MultiPolygon* members = nullptr;
        for (std::size_t j = i + 1; j < buildings.size(); ++j) {
            if (groups[j] != i)
                continue;
            if (members == nullptr) {
                members = GeometryFactory::createMultiPolygon();
                members->addPolygon(*buildings[i]);
            }
            members->addPolygon(*buildings[j]);
        }
        if (members == nullptr) {
            generator.addSourceGeometry(buildings[i], static_cast<double>(i + 1));
            continue;
        }
        Geometries::Geometry* merged = GeosBridge::GeometryAlgo::unaryUnion(members);
        GeometryFactory::destoryGeometry(members);
        if (merged != nullptr) {
            generator.addSourceGeometry(merged, static_cast<double>(i + 1));
            GeometryFactory::destoryGeometry(merged);
            continue;
        }
        // No union (GEOS refused the outlines): each as it is.
        for (std::size_t j = i; j < buildings.size(); ++j)
            if (groups[j] == i)
                generator.addSourceGeometry(buildings[j], static_cast<double>(j + 1));
    }
}

} // namespace

void RoadWidthRefBuilding::GeneratorRelease::operator()(TriangleGenerate* generator) const
{
    TriangleGenerate::destroy(generator);
}

RoadWidthRefBuilding::RoadWidthRefBuilding() = default;

RoadWidthRefBuilding::~RoadWidthRefBuilding()
{
    reset();
}

RoadWidthRefBuilding* RoadWidthRefBuilding::create()
{
    return new RoadWidthRefBuilding();
}

void RoadWidthRefBuilding::destroy(RoadWidthRefBuilding*& object)
{
    delete object;
    object = nullptr;
}

void RoadWidthRefBuilding::destroyLine()
{
    GeometryFactory::destoryGeometry(m_roadLine);
    m_roadLine = nullptr;
}

void RoadWidthRefBuilding::setLineString(Geometries::LineString* line, bool takeAsIs)
{
    // Handing back the line already held must not destroy it first.
    if (line != nullptr && line == m_roadLine)
        return;
    destroyLine();
    if (line != nullptr)
        m_roadLine = takeAsIs ? line : line->clone();
}

void RoadWidthRefBuilding::addBuildingPolygon(Geometries::Polygon* polygon, bool takeAsIs)
{
    if (polygon == nullptr)
        return;
    m_buildingPolygons.push_back(takeAsIs ? polygon : polygon->clone());
}

void RoadWidthRefBuilding::reset()
{
    destroyLine();
    for (Geometries::Polygon* polygon : m_buildingPolygons)
        GeometryFactory::destoryGeometry(polygon);
    m_buildingPolygons.clear();
    if (m_triangleGenerator)
        m_triangleGenerator->reset();
    m_roadWidth = 0;
}

bool RoadWidthRefBuilding::buildTriangleTopology()
{
    if (!m_triangleGenerator)
        m_triangleGenerator.reset(TriangleGenerate::create());
    TriangleGenerate& generator = *m_triangleGenerator;
    generator.reset();
    const double density = m_densityThreshold > 0 ? m_densityThreshold : m_maxBufferWidth * kDefaultDensityShare;
    // A negative scale densifies every source to the threshold itself.
    generator.setDensityScale(-1);
    generator.setDensityThreshold(density);
    generator.setFlagInGeosSeedMethod(true);
    generator.addSourceGeometry(m_roadLine, kRoadValue);
    addBuildingSources(generator, m_buildingPolygons);
    generator.buildDelaunayTopo(kInitialFlag, kInsideFlag, kSetFlatType, kFlatTypeBits, kUnflagFlat, kSplitSegments);
    return generator.getDelaunayTopology() != nullptr;
}

bool RoadWidthRefBuilding::process()
{
    if (!(m_maxBufferWidth > 0) || m_roadLine == nullptr || m_buildingPolygons.empty() || !buildTriangleTopology())
        return false;
    const Algorithm::DelaunayTopology::TriTopoPolygonList outside =
        m_triangleGenerator->getDelaunayTopology()->getFlagedTriTopoPolygons(kInitialFlag);
    if (outside.empty())
        return false;

    double sum = 0;
    std::size_t count = 0;
    for (const TriTopoPolygon* triangle : outside) {
        if (triangle == nullptr)
            continue;
        const TriTopoNode* apex = nullptr;
        const TriTopoArc* edge = roadEdgeOf(triangle, apex);
        if (edge == nullptr || !(triangle->getMaxAngle() < kLargestAngleLimit))
            continue;
        // A building seen across open ground (a square, a field) would widen
        // the road past its buffer: such a distance counts as the buffer's
        // half, so the width never exceeds maxBufferWidth.
        const double distance = GeometryAlgorithm::cacPtDistToLine(edge->getStartNode()->getPoint(),
            edge->getEndNode()->getPoint(), apex->getPoint(), true, true, GeometryAlgorithm::GeoALG_ZERO);
        sum += std::min(distance, m_maxBufferWidth / 2);
        ++count;
    }
    m_roadWidth = count == 0 ? 0.0 : 2.0 * (sum / static_cast<double>(count));
    return true;
}

} // namespace RefineKernel
} // namespace Vel
