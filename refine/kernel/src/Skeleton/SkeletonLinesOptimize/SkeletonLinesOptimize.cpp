/*
 * Takes skeleton lines that were handed in, or extracts them from a triangulation, builds an arc
 * topology from them, repairs it in a chain of passes and stores the surviving arcs as one result
 * geometry. dealOptimizeSkeletonLines drives the chain, and its steps share m_topology and the
 * flags on the triangles, so each step works on what the earlier ones left. Inputs, tolerances and
 * the triangulation have to be in place before that call. The getOutline and getOutlineBuffer
 * helpers return new geometries, one of which makeOutlineBuffer keeps for the passes. reset
 * empties the object for another run.
 */
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../SkeletonShared.h"

#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace RefineKernel {

namespace {

// Needle end triangles: longest edge at least 100 times the shortest,
// beside a neighbour of at least 30 times their area.
constexpr double kThinEndEdgeRatio = 100.0;
constexpr double kThinEndAreaRatio = 30.0;
// The end-triangle pass inside the polygon takes a finer angle tolerance.
constexpr double kEndTriangleAngleDivisor = 1.5;
// An outline buffer of 0 means a hundredth of the T-shape length.
constexpr double kOutlineBufferPerTShapeLength = 0.01;
// The dangle tip at a restrict point is protected with this attribute.
constexpr std::uint64_t kRestrictPointDangle = 4;

using Geometries::Geometry;
using Geometries::GeometryFactory;

// The result is a new geometry that the caller has to destroy: null for no lines, a plain clone
// for one line, a multi line for more.
Geometry* outlineOfLines(const Geometries::GeoVectorT<const Geometries::LineString*>& lines)
{
    if (lines.empty())
        return nullptr;
    if (lines.size() == 1)
        return lines[0]->clone();
    Geometries::MultiLineString* multi = GeometryFactory::createMultiLineString();
    for (const Geometries::LineString* line : lines)
        multi->addLineString(*line);
    return multi;
}

} // namespace

// The defaults are fractions of pi: 12/18 is 120 degrees for the tip angle and 10/18 is 100
// degrees for the fitting angle.
SkeletonLinesOptimize::SkeletonLinesOptimize()
    : m_tipAngle(Mathematics::MathT<double>::PI * 12.0 / 18.0),
      m_iShapeFittingAngle(Mathematics::MathT<double>::PI * 10.0 / 18.0)
{
    m_topology = Algorithm::Topology::createTopology();
    m_bufferNormalize = CartoKernel::GeometryUtilBufferNormalize::create();
    m_ringShapeIdentify = new RingShapeIdentify();
}

SkeletonLinesOptimize::~SkeletonLinesOptimize()
{
    // Has to come first, because reset still calls into the topology and the ring-shape helper
    // that are destroyed below.
    reset();
    endEndTrianglePass();
    Algorithm::Topology::destroyTopology(m_topology);
    CartoKernel::GeometryUtilBufferNormalize::destroy(m_bufferNormalize);
    delete m_ringShapeIdentify;
}

SkeletonLinesOptimize* SkeletonLinesOptimize::create()
{
    return new SkeletonLinesOptimize();
}

// Takes the pointer by reference so that the caller's variable becomes null; a null pointer passes
// through, as delete ignores it.
void SkeletonLinesOptimize::destroy(SkeletonLinesOptimize*& optimize)
{
    delete optimize;
    optimize = nullptr;
}

// This setter and the four after it keep nothing here; they pass the value to the helper that the
// ring-shape branch of dealOptimizeSkeletonLines uses.
void SkeletonLinesOptimize::setCheckSimpleShapeMode(unsigned char mode)
{
    m_ringShapeIdentify->setCheckSimpleShapeMode(mode);
}

void SkeletonLinesOptimize::setShearDisEpsilon(double value)
{
    m_ringShapeIdentify->setShearDisEpsilon(value);
}

void SkeletonLinesOptimize::setShearAngleEpsilon(double value)
{
    m_ringShapeIdentify->setShearAngleEpsilon(value);
}

void SkeletonLinesOptimize::setLExtendAngleEpsilon(double value)
{
    m_ringShapeIdentify->setLExtendAngleEpsilon(value);
}

void SkeletonLinesOptimize::setLTRemainLengthEpsilon(double value)
{
    m_ringShapeIdentify->setLTRemainLengthEpsilon(value);
}

// One line added here is enough to switch off the extraction from the triangulation, since
// extractSkeletonLines returns when the list is not empty.
void SkeletonLinesOptimize::addSourceSkeletonLine(Geometry* line, bool takeOver)
{
    SkeletonShared::addOwnedGeometry(m_sourceSkeletonLines, line, takeOver);
}

void SkeletonLinesOptimize::addRestrictGeometry(Geometry* geometry, bool takeOver)
{
    SkeletonShared::addOwnedGeometry(m_restrictGeometries, geometry, takeOver);
}

void SkeletonLinesOptimize::addOutlineGeometry(Geometry* geometry, bool takeOver)
{
    SkeletonShared::addOwnedGeometry(m_outlineGeometries, geometry, takeOver);
}

// Only the pointer is stored, and reset drops it without destroying the point, so the caller has
// to keep the point alive until the optimisation is done.
void SkeletonLinesOptimize::addRestrictPoint(Geometries::Point* point)
{
    m_restrictPoints.push_back(point);
}

// Tolerances and mode flags stay as set, while inputs and result go. A pointer to the result kept
// across this call would dangle. The triangulation and its generator are only let go, not
// destroyed.
void SkeletonLinesOptimize::reset()
{
    m_hasSpecialFirstTriangles = false;
    m_topology->clear(false);
    m_delaunayTopology = nullptr;
    m_triangleGenerate = nullptr;
    GeometryFactory::destoryGeometry(m_resultSkeletonLines);
    m_resultSkeletonLines = nullptr;
    SkeletonShared::destroyGeometries(m_sourceSkeletonLines);
    SkeletonShared::destroyGeometries(m_restrictGeometries);
    SkeletonShared::destroyGeometries(m_outlineGeometries);
    GeometryFactory::destoryGeometry(m_outlineBufferGeometry);
    m_outlineBufferGeometry = nullptr;
    GeosBridge::GeometryPreparedAlgo::destroy(m_preparedOutlineBuffer);
    m_borderTriArcTree.removeAll();
    m_restrictPoint = nullptr;
    m_restrictPoints.clear();
    m_crossNodePreProcessArcs.clear();
    m_messages.clear();
    m_ringShapeIdentify->reset();
}

void SkeletonLinesOptimize::dealOptimizeSkeletonLines()
{
    // Bit 0x02 tries the ring-shape skeleton first. If it yields lines they become the result and
    // no topology is built; a null answer falls through to the normal chain.
    if ((m_modeStyle & 0x02) && m_triangleGenerate) {
        Geometry* lines =
            SkeletonShared::ringShapeSkeleton(m_triangleGenerate, m_delaunayTopology, *m_ringShapeIdentify);
        if (lines) {
            SkeletonShared::replaceResult(m_resultSkeletonLines, lines);
            return;
        }
    }
    if (m_optimizeOriginalPolygon)
        SkeletonShared::splitLongEdges(m_triangleGenerate, m_fuzzyTolerance);
    // Even handed-in source lines are not processed without a triangulation, and an earlier result
    // stays as it was.
    if (!m_delaunayTopology)
        return;
    // Has to run before the extraction, which in this mode relies on the type marks already set on
    // the triangles.
    if (m_isOptimizeDelaunay)
        preOptimizeDelaunay();
    SkeletonShared::unflagThinEndTriangles(m_delaunayTopology->getFlagedTriTopoPolygons(true), kThinEndEdgeRatio,
                                           kThinEndAreaRatio);
    extractSkeletonLines();
    buildSkeletonLinesTopology();
    // Needs the arcs just built, and comes before the passes so that they can see the marks.
    if (!m_restrictGeometries.empty())
        SkeletonShared::markRestrictGeometryArcs(m_topology, m_restrictGeometries);
    makeOutlineBuffer();
    // The two modes take different kinds of angle: inside the polygon the angle tolerance divided
    // by 1.5, so 15 degrees would become 10, outside it the tip angle.
    if (m_delaunayTriangleInPolygon)
        processEndTriangleInPolygon(m_angleEpsilon / kEndTriangleAngleDivisor);
    else
        processEndTriangleOutPolygon(m_tipAngle);
    dealIntersection2();
    dealIntersection();
    dealWavePoint();
    dealSmallAngleTShape();
    dealBurr();
    cacOptimizeSkeletonLines();
}

void SkeletonLinesOptimize::makeOutlineBuffer()
{
    if (m_outlineGeometries.empty())
        return;
    // A positive setting is the distance itself and a negative one means 0. A setting of 0 takes a
    // hundredth of the T-shape length, so a length of 20 gives 0.2.
    double distance = m_outlineBuffer;
    if (m_outlineBuffer < 0)
        distance = 0.0;
    else if (m_outlineBuffer == 0)
        distance = m_tShapeLength * kOutlineBufferPerTShapeLength;
    GeometryFactory::destoryGeometry(m_outlineBufferGeometry);
    m_outlineBufferGeometry = getOutlineBuffer(m_outlineGeometries, distance);
    // A negative setting is the one case that leaves the restrict line buffer as it was.
    if (m_outlineBuffer >= 0)
        m_restrictLineBuffer = 0.0;
    GeosBridge::GeometryPreparedAlgo::destroy(m_preparedOutlineBuffer);
    if (m_outlineBufferGeometry)
        m_preparedOutlineBuffer = GeosBridge::GeometryPreparedAlgo::create(m_outlineBufferGeometry);
}

void SkeletonLinesOptimize::extractSkeletonLines()
{
    if (!m_sourceSkeletonLines.empty() || !m_delaunayTopology)
        return;
    SkeletonShared::TriangleList first;
    if (!m_isOptimizeDelaunay) {
        SkeletonShared::prepareSpecialTriangles(*m_delaunayTopology, (m_modeStyle & 0x01) != 0,
                                                m_minLineLengthEpsilon, false, first);
    } else {
        // The pre-optimisation has marked the triangulation already.
        for (Algorithm::TriTopoPolygon* t : m_delaunayTopology->getTriTopoPolygons()) {
            if (t && (t->getType() & SkeletonShared::kTypeSpecialFirst))
                first.push_back(t);
        }
    }
    SkeletonShared::extractTreeLines(*m_delaunayTopology, m_sourceSkeletonLines);
    if (first.empty())
        return;
    // The flag is raised only after the tree lines are extracted, so the extraction sees these
    // triangles as they were, while the later passes find them flagged.
    m_hasSpecialFirstTriangles = true;
    for (Algorithm::TriTopoPolygon* t : first)
        t->setFlag(true);
}

void SkeletonLinesOptimize::buildSkeletonLinesTopology()
{
    if (m_sourceSkeletonLines.empty())
        return;
    SkeletonShared::buildLineTopology(*m_topology, m_sourceSkeletonLines, m_fuzzyTolerance, m_intersectionEpsilon,
                                      m_redundancyVertexTolerance, false, Algorithm::kStepsArcs);
    // Runs once the arcs exist, because a dangle is recognised by the spoke count of its node.
    markRestrictPointDangles();
}

void SkeletonLinesOptimize::markRestrictPointDangles()
{
    for (const Geometries::Point* point : m_restrictPoints) {
        if (!point)
            continue;
        Geometries::Envelope box = point->getEnvelope();
        box.expandBy(m_topology->getFuzzyTolerance());
        Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> nodes = m_topology->searchTopoNodes(box);
        // The match has to be unambiguous: exactly one node within the fuzzy tolerance, with
        // exactly one spoke. Two nodes close to the point leave both unmarked.
        if (nodes.size() != 1 || !nodes[0] || nodes[0]->getArcSpokes().size() != 1)
            continue;
        if (Algorithm::TopoArc* spoke = nodes[0]->getArcSpokes()[0])
            spoke->setAttribute(kRestrictPointDangle);
    }
}

void SkeletonLinesOptimize::cacOptimizeSkeletonLines()
{
    SkeletonShared::cleanLineTopology(*m_topology);
    dealRestrictPoint();
    // With no arcs left the earlier result is kept rather than replaced by an empty one.
    if (m_topology->getTopoArcsSize() == 0)
        return;
    SkeletonShared::replaceResult(m_resultSkeletonLines, SkeletonShared::collectArcLines(*m_topology));
}

Geometry* SkeletonLinesOptimize::getOutline(const Geometry* geometry)
{
    if (!geometry)
        return nullptr;
    Geometries::GeoVectorT<const Geometries::LineString*> lines;
    Algorithm::GeometryAlgorithm::geometry2LineStringAryConst(geometry, lines);
    return outlineOfLines(lines);
}

Geometry* SkeletonLinesOptimize::getOutline(const GeometryList& geometries)
{
    Geometries::GeoVectorT<const Geometries::LineString*> lines;
    for (const Geometry* geometry : geometries) {
        if (geometry)
            Algorithm::GeometryAlgorithm::geometry2LineStringAryConst(geometry, lines);
    }
    return outlineOfLines(lines);
}

Geometry* SkeletonLinesOptimize::getOutlineBuffer(const Geometry* geometry, double distance) const
{
    if (!geometry)
        return nullptr;
    const Geometries::GeometryType type = geometry->getGeometryType();
    // Points have no outline to take, so they are cloned. Either way source is a separate copy,
    // and destroying it after the buffering leaves the input untouched.
    Geometry* source = (type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint)
                           ? geometry->clone()
                           : getOutline(geometry);
    if (!source)
        return nullptr;
    // The tolerances are handed over on each call, so a change made since the last buffer takes
    // effect.
    m_bufferNormalize->setFuzzyTolerance(m_fuzzyTolerance);
    m_bufferNormalize->setIntersectionEpsilon(m_intersectionEpsilon);
    m_bufferNormalize->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    Geometry* buffer = m_bufferNormalize->getBuffer(source, distance);
    GeometryFactory::destoryGeometry(source);
    return buffer;
}

// Buffers each geometry by itself and skips those without a buffer. A single buffer is returned
// directly, several are united, and the caller owns what comes back.
Geometry* SkeletonLinesOptimize::getOutlineBuffer(const GeometryList& geometries, double distance) const
{
    GeometryList buffers;
    for (const Geometry* geometry : geometries) {
        if (Geometry* buffer = getOutlineBuffer(geometry, distance))
            buffers.push_back(buffer);
    }
    if (buffers.empty())
        return nullptr;
    if (buffers.size() == 1)
        return buffers[0];
    Geometries::GeometryCollection* collection = GeometryFactory::createGeometryCollection(buffers, true);
    Geometry* united = GeosBridge::GeometryAlgo::unaryUnion(collection);
    GeometryFactory::destoryGeometry(collection);
    return united;
}

} // namespace RefineKernel
} // namespace Vel
