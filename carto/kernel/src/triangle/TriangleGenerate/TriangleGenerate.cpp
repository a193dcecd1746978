#include <CartoKernel/triangle/TriangleGenerate.h>

#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../../repair/OwnedGeometry.h"

#include <cmath>
#include <limits>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;

namespace {

// The three-point-angle method of the line simplifier and its further
// arguments: short rings dropped, short lines kept, no ring split.
constexpr int kAngleMethod = 7;
constexpr double kSimplifyFuzzyTolerance = 1e-9;
constexpr double kSimplifyIntersectionEpsilon = 1e-10;

// Self-intersection tolerances when no redundant-vertex distance is set.
constexpr double kDefaultFuzzyTolerance = 1e-7;
constexpr double kDefaultIntersectionEpsilon = 1e-9;
constexpr double kIntersectionEpsilonShare = 0.001;

// Densification: no vertex up to 1.2 steps, a midpoint below 2 steps, the
// step taken as given.
constexpr double kDensityLowerFactor = 1.2;
constexpr double kDensityUpperFactor = 2.0;
constexpr char kDensityFixedStep = 127;

// Flat triangles: largest angle within this of pi and longest edge times
// the ratio beyond the sum of the other two.
constexpr double kFlatAngleTolerance = 1e-4;
constexpr double kFlatLengthRatio = 1.1;

bool isPointType(GeometryType type)
{
    return type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
}

bool hasPolygons(GeometryType type)
{
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon ||
           type == Geometries::GeometryType_GeometryCollection;
}

// The source's value truncated to a feature id; a value no int holds (NaN
// among them) gives the source's position.
int featureId(double value, std::size_t position)
{
    if (std::isfinite(value) && value > std::numeric_limits<int>::min() - 1.0 &&
        value < std::numeric_limits<int>::max() + 1.0)
        return static_cast<int>(value);
    return static_cast<int>(position);
}

Geometry* simplifyByAngle(const Geometry* geometry, double tolerance)
{
    return LineStringSimplifier::simplifyGeometryGeneral(geometry, tolerance, kAngleMethod, true, false, false,
                                                         kSimplifyFuzzyTolerance, kSimplifyIntersectionEpsilon);
}

} // namespace

void TriangleGenerate::TopologyDeleter::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

void TriangleGenerate::ProcessorDeleter::operator()(PolygonSelftwineProcessor* processor) const
{
    PolygonSelftwineProcessor::destroy(processor);
}

TriangleGenerate::TriangleGenerate() : m_delaunayTopology(DelaunayTopology::create()) {}

TriangleGenerate::~TriangleGenerate()
{
    // The topology goes with its entities as a whole: clearing it first
    // would only keep its nodes for a build that never comes.
    releaseAll(m_sourceGeometries);
}

TriangleGenerate* TriangleGenerate::create()
{
    return new TriangleGenerate();
}

void TriangleGenerate::destroy(TriangleGenerate*& generate)
{
    delete generate;
    generate = nullptr;
}

void TriangleGenerate::reset()
{
    m_delaunayTopology->clear(true);
    releaseAll(m_sourceGeometries);
    m_sourceAttributes.clear();
    if (m_selftwineProcessor)
        m_selftwineProcessor->reset();
}

void TriangleGenerate::setTinyAreaScale(double scale)
{
    m_delaunayTopology->setTinyAreaScale(scale);
}

void TriangleGenerate::setDeferredIndexEntries(bool deferred)
{
    m_delaunayTopology->setDeferredIndexEntries(deferred);
}

void TriangleGenerate::setConstrainLineCount(std::uint64_t count)
{
    m_delaunayTopology->setConstrainLineCount(count);
}

// ---- Input ----------------------------------------------------------------------

void TriangleGenerate::resetSelftwineParameter()
{
    if (!m_selftwineProcessor)
        m_selftwineProcessor.reset(PolygonSelftwineProcessor::create());
    const double e = m_redundancyVertexEpsilon;
    if (e <= 0) {
        m_selftwineProcessor->setFuzzyTolerance(kDefaultFuzzyTolerance);
        m_selftwineProcessor->setIntersectionEpsilon(kDefaultIntersectionEpsilon);
        m_selftwineProcessor->setRedundancyVertexTolerance(kDefaultFuzzyTolerance);
    } else {
        m_selftwineProcessor->setFuzzyTolerance(e);
        m_selftwineProcessor->setIntersectionEpsilon(e * kIntersectionEpsilonShare);
        m_selftwineProcessor->setRedundancyVertexTolerance(e);
    }
}

Geometry* TriangleGenerate::cleanSource(const Geometry* geometry)
{
    if (isPointType(geometry->getGeometryType()))
        return geometry->clone();
    if (m_collinearAngleEpsilon < 0) {
        if (m_redundancyVertexEpsilon >= 0)
            return GeometryAlgorithm::removeRedundancyVertex(geometry, m_redundancyVertexEpsilon, true, true, false);
        return geometry->clone();
    }
    OwnedGeometry<> simplified(simplifyByAngle(geometry, m_collinearAngleEpsilon));
    if (m_collinearAngleEpsilon > 0 && simplified) {
        // Removing vertices by angle may make a ring cross itself or a hole;
        // such a result is replaced by the plain simplification.
        resetSelftwineParameter();
        m_selftwineProcessor->reset();
        m_selftwineProcessor->setSourcePolygon(simplified.get());
        if (m_selftwineProcessor->isSelftwine())
            simplified.reset(simplifyByAngle(geometry, 0));
        m_selftwineProcessor->reset();
    }
    if (m_redundancyVertexEpsilon >= 0 && simplified)
        simplified.reset(
            GeometryAlgorithm::removeRedundancyVertex(simplified.get(), m_redundancyVertexEpsilon, true, true, false));
    return simplified.release();
}

void TriangleGenerate::addSourceGeometry(const Geometry* geometry, double attribute)
{
    if (geometry == nullptr)
        return;
    const std::size_t position = m_sourceGeometries.size();
    m_sourceGeometries.push_back(cleanSource(geometry));
    // One value per source once any source has one: the sources added
    // without a value hold their position, as they would if no source had
    // a value, so that the list never falls out of step with the sources.
    const bool none = attribute == kNoAttribute;
    if (none && m_sourceAttributes.empty())
        return;
    if (m_sourceAttributes.empty()) {
        for (std::size_t i = 0; i < position; ++i)
            m_sourceAttributes.push_back(static_cast<double>(i));
    }
    m_sourceAttributes.push_back(none ? static_cast<double>(position) : attribute);
}

void TriangleGenerate::addNodeAttributes(const Geometries::Point& point, Algorithm::AlgorithmVectorT<double>& values,
                                         double tolerance)
{
    m_delaunayTopology->addNodeAttributes(point, values, tolerance);
}

bool TriangleGenerate::searchNodeAttributes(const Geometries::Point& point,
                                            Algorithm::AlgorithmVectorT<double>& values, double tolerance)
{
    return m_delaunayTopology->searchNodeAttributes(point, values, tolerance);
}

// ---- Building ---------------------------------------------------------------------

double TriangleGenerate::cacMinSegmentLength(const GeometryList& geometries, std::uint64_t* index)
{
    // A source without a positive segment (a point, a collapsed or null
    // source) is skipped: it must not switch densification off for all.
    double best = 0;
    std::uint64_t bestIndex = 0;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        if (geometries[i] == nullptr)
            continue;
        const double length = GeometryAlgorithm::cacMinLengthInGeometry(geometries[i], 0);
        if (length > 0 && (best == 0 || length < best)) {
            best = length;
            bestIndex = i;
        }
    }
    if (index != nullptr)
        *index = bestIndex;
    return best;
}

double TriangleGenerate::sourceValue(std::size_t position) const
{
    return m_sourceAttributes.empty() ? static_cast<double>(position) : m_sourceAttributes[position];
}

void TriangleGenerate::densifySources()
{
    double base = 0;
    if (m_densityScale > 0)
        base = cacMinSegmentLength(m_sourceGeometries, nullptr);
    else if (m_densityScale < 0)
        base = -m_densityThreshold;
    const double step = base * m_densityScale;
    if (!(step > 0))
        return;
    for (Geometry*& source : m_sourceGeometries) {
        // Points have no segment to densify and are kept as they are.
        if (source == nullptr || isPointType(source->getGeometryType()))
            continue;
        Geometry* dense = GeometryAlgorithm::densityGeometry(source, step, kDensityLowerFactor, kDensityUpperFactor,
                                                             kDensityFixedStep);
        if (dense == nullptr)
            continue;
        GeometryFactory::destoryGeometry(source);
        source = dense;
    }
}

void TriangleGenerate::feedTriangulator()
{
    if (!m_considerDirectNeighbor) {
        // The point lists get room for all of the sources' points and the
        // few the run adds where it splits lines, on the heap: a block a
        // point larger than each, mapped fresh and never touched, is taken
        // and freed first. The allocator raises its threshold for mapping a
        // block on its own only when it frees a mapped one, here to the size
        // of the lists, which are then taken from the heap, as are the
        // triangle and neighbour lists of their triangulation, a little
        // smaller than attributed points. Heap memory goes on to the steps
        // after it when freed, where a mapped block would be given back,
        // lost: the lean build lets the points go once it has noted them,
        // and the entities take their room. Room for all at once without
        // the first block would leave the threshold low; growing the lists
        // from half their size raised it too, but copied the points into a
        // new block and lost the half they filled.
        unsigned long long plain = 0;
        unsigned long long attributed = 0;
        for (std::size_t i = 0; i < m_sourceGeometries.size(); ++i) {
            if (m_sourceGeometries[i] == nullptr)
                continue;
            const unsigned long long count = Algorithm::Delaunay::countGeometryPoints(m_sourceGeometries[i]);
            (sourceValue(i) == -1.0 ? plain : attributed) += count;
        }
        const auto room = [](unsigned long long count) { return count + count / 16 + 1; };
        {
            Geometries::GeoVectorT<Geometries::Point> plainProbe;
            plainProbe.reserve(room(plain) + 1);
        }
        {
            Geometries::GeoVectorT<Geometries::PointZ> attributedProbe;
            attributedProbe.reserve(room(attributed) + 1);
        }
        m_delaunayTopology->reservePoints(room(plain), -1.0);
        m_delaunayTopology->reservePoints(room(attributed), 0.0);
        for (std::size_t i = 0; i < m_sourceGeometries.size(); ++i) {
            if (m_sourceGeometries[i] != nullptr)
                m_delaunayTopology->addGeometry(m_sourceGeometries[i], sourceValue(i), true, false);
        }
        return;
    }
    // Shared boundaries become single arcs of a planar topology; the arcs,
    // not the sources, are the constraint lines, and a node carries the id
    // of its arc.
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
    };
    std::unique_ptr<Algorithm::Topology, TopologyRelease> topology(Algorithm::Topology::createTopology());
    for (std::size_t i = 0; i < m_sourceGeometries.size(); ++i) {
        if (m_sourceGeometries[i] == nullptr)
            continue;
        topology->addGeometry(m_sourceGeometries[i], featureId(sourceValue(i), i), -1, 0, -1);
    }
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealPsudoNode();
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_delaunayTopology->addGeometry(arc->getLineString(), static_cast<double>(arc->getID()), true, false);
    }
}

void TriangleGenerate::buildDelaunayTopo(bool initialFlag, bool insideFlag, bool setFlatType,
                                         unsigned char flatTypeBits, bool unflagFlat, bool splitSegments)
{
    densifySources();
    feedTriangulator();
    const Algorithm::Delaunay::DelaunayType type = splitSegments
                                                       ? Algorithm::Delaunay::DelaunayType_SplitSegmentsHull
                                                       : Algorithm::Delaunay::DelaunayType_ConstrainedHull;
    const bool omitInside = m_omitInsideTriangles && insideFlag != initialFlag && !m_flagInGeosSeedMethod;
    if (omitInside) {
        // The polygons setTriangleFlagInGeometry tests, in its order.
        std::vector<const Geometries::Polygon*> areas;
        for (const Geometry* source : m_sourceGeometries)
            collectAreas(source, areas);
        // Every build here feeds the sources again (after a reset): the
        // run's points and segments go as soon as the build is done with
        // them. The slivers unflagged below are found as the triangles are
        // made.
        const DelaunayTopology::SliverTest slivers{true, setFlatType, flatTypeBits, kFlatAngleTolerance,
                                                   kFlatLengthRatio};
        m_delaunayTopology->buildDelaunayTopologyOutside(type, initialFlag, areas, false,
                                                         unflagFlat ? &slivers : nullptr);
    } else {
        m_delaunayTopology->buildDelaunayTopology(type, initialFlag, nullptr);
    }
    // Every build here feeds the sources again (after a reset): the run's
    // segment list is read by the build only, and its room goes to the
    // steps that follow.
    m_delaunayTopology->releaseBuildSegments();
    if (insideFlag != initialFlag && !omitInside) {
        if (m_flagInGeosSeedMethod) {
            cacTriangleFlagInGeometrySeedMethod(insideFlag);
        } else {
            for (const Geometry* source : m_sourceGeometries)
                setTriangleFlagInGeometry(m_delaunayTopology.get(), source, insideFlag);
        }
    }
    // The flagging above changes flags only: the triangles are as built.
    if (unflagFlat && !omitInside)
        m_delaunayTopology->setTinyFlatTriangleFlag(true, setFlatType, flatTypeBits, kFlatAngleTolerance,
                                                    kFlatLengthRatio, true);
}

// ---- Flagging ---------------------------------------------------------------------

void TriangleGenerate::collectAreas(const Geometry* geometry, std::vector<const Geometries::Polygon*>& areas)
{
    // The polygons setTriangleFlagInGeometry below tests, in its order: a
    // polygon, a multipolygon's members in turn, a collection's polygons as
    // the pure-geometry walk lists them.
    if (geometry == nullptr || !hasPolygons(geometry->getGeometryType()))
        return;
    Geometries::GeoVectorT<const Geometry*> polygons;
    Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, polygons);
    for (const Geometry* polygon : polygons)
        if (polygon != nullptr)
            areas.push_back(static_cast<const Geometries::Polygon*>(polygon));
}

void TriangleGenerate::setTriangleFlagInGeometry(DelaunayTopology* topology, const Geometry* geometry, bool flag)
{
    if (topology == nullptr || geometry == nullptr)
        return;
    // Only areas contain a centroid: a ring or a line source flags nothing.
    if (!hasPolygons(geometry->getGeometryType()))
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_GeometryCollection) {
        Geometries::GeoVectorT<const Geometry*> polygons;
        Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, polygons);
        for (const Geometry* polygon : polygons)
            topology->setTriangleFlagInGeometry(polygon, flag, false);
        return;
    }
    topology->setTriangleFlagInGeometry(geometry, flag, false);
}

void TriangleGenerate::cacTriangleFlagInGeometrySeedMethod(bool flag)
{
    if (!m_delaunayTopology)
        return;
    Geometries::GeoVectorT<Geometry*> polygons;
    Algorithm::GeometryUtil::getPureGeometry(m_sourceGeometries, Geometries::GeometryType_Polygon, polygons);
    for (Geometry* polygon : polygons)
        cacTriangleFlagInGeometrySeedMethod(m_delaunayTopology.get(), static_cast<const Geometries::Polygon*>(polygon),
                                            flag);
}

void TriangleGenerate::cacTriangleFlagInGeometrySeedMethod(DelaunayTopology* topology,
                                                           const Geometries::Polygon* polygon, bool flag)
{
    if (topology == nullptr || polygon == nullptr)
        return;
    OwnedGeometry<> interior(GeosBridge::GeometryAlgo::getInteriorPoint(polygon));
    if (interior && interior->getGeometryType() == Geometries::GeometryType_Point) {
        const auto& point = static_cast<const Geometries::Point&>(*interior);
        for (Algorithm::TriTopoPolygon* triangle : topology->getTriTopoPolygons(point.getEnvelope())) {
            if (triangle->isInteriorPoint(point)) {
                topology->setTriangleFlagInGeometry(triangle, flag);
                return;
            }
        }
    }
    setTriangleFlagInGeometry(topology, polygon, flag);
}

// ---- Result normalization ------------------------------------------------------------

void TriangleGenerate::normalizeResGeo(GeometryList& geometries)
{
    if (geometries.empty() || !m_selftwineProcessor)
        return;
    GeometryList polygons;
    GeometryList others;
    for (Geometry*& geometry : geometries) {
        if (geometry == nullptr)
            continue;
        const GeometryType type = geometry->getGeometryType();
        if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon) {
            others.push_back(geometry);
            continue;
        }
        m_selftwineProcessor->reset();
        m_selftwineProcessor->setSourcePolygon(geometry);
        if (!m_selftwineProcessor->isSelftwine()) {
            polygons.push_back(geometry);
            continue;
        }
        m_selftwineProcessor->normalize();
        const Geometry* result = m_selftwineProcessor->getResultGeometry();
        if (result != nullptr)
            polygons.push_back(result->clone());
        GeometryFactory::destoryGeometry(geometry);
        geometry = nullptr;
    }
    m_selftwineProcessor->reset();
    if (polygons.empty())
        return;
    geometries.clear();
    for (Geometry* polygon : polygons)
        geometries.push_back(polygon);
    for (Geometry* other : others)
        geometries.push_back(other);
}

} // namespace CartoKernel
} // namespace Vel
