// The area-symbol operator's door: the fixed order of its steps, the direct
// classification of polygons that need no skeleton, the triangulation and
// the topology of its skeleton lines.

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include <Algorithm/geom/MinBox.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TriTopoPolygon;
using Geometries::GeometryFactory;
using Geometries::Point;
using Geometries::Polygon;

namespace PolygonSymbolSteps {

// A polygon that fills this share of its least rectangle is settled by the
// rectangle itself.
constexpr double kRectangleFill = 0.85;

// The triangulation: triangles inside the polygon flagged, no flat marks.
constexpr bool kInitialFlag = false;
constexpr bool kInsideFlag = true;
constexpr bool kSetFlatType = false;
constexpr unsigned char kFlatTypeBits = 2;
constexpr bool kUnflagFlat = false;
constexpr bool kSplitSegments = true;
// Long edges are split at junction triangles whose largest angle is wider
// than 1.22 right angles or whose smallest is below a third of one.
const double kLongEdgeLargestAngle = 1.22 * Mathematics::MathT<double>::PI_HALF;
const double kLongEdgeSmallestAngle = Mathematics::MathT<double>::PI_HALF / 3.0;
constexpr unsigned char kLongEdgeAngleTests =
    CartoKernel::TriangleGenerate::kTestLargestAngle | CartoKernel::TriangleGenerate::kTestSmallestAngle;

// Tiny flat triangles: type bits 2, largest angle within 1e-4 of a straight
// angle, longest edge times 1.1 above the other two.
constexpr unsigned char kTinyFlatTypeBits = 2;
constexpr double kTinyFlatAngleTolerance = 0.0001;
constexpr double kTinyFlatRatio = 1.1;
// The type bit the marking leaves on a tiny flat triangle.
constexpr unsigned char kTypeTinyFlat = 4;
// The skeleton-mode and triangle-type bit of the triangles under study.
constexpr unsigned char kStudyBit = 8;
constexpr unsigned char kBinaryTreeStartMode = 1;

// Skeleton topology: one layer, no attribute, no name; arcs are linked by
// style 1 and cleaned by every arc step up to the pseudo nodes.
constexpr int kSkeletonLayer = 0;
constexpr std::uint64_t kSkeletonAttribute = 0;
constexpr int kSkeletonNameId = -1;
constexpr unsigned char kLinkArcStyle = 1;
constexpr std::uint16_t kSkeletonSteps = Algorithm::kStepSelfIntersections | Algorithm::kStepArcIntersections |
                                         Algorithm::kStepRedundantVertices | Algorithm::kStepNodeFitting |
                                         Algorithm::kStepDuplicateArcs | Algorithm::kStepPseudoNodes;

double perimeterOf(const Polygon* polygon)
{
    double length = polygon->getExteriorRing() == nullptr ? 0.0 : polygon->getExteriorRing()->getLength();
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        length += polygon->getInteriorRing(i)->getLength();
    return length;
}

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

template <class List>
void releaseAll(List& geometries)
{
    for (auto* geometry : geometries)
        GeometryFactory::destoryGeometry(geometry);
    geometries.clear();
}

} // namespace PolygonSymbolSteps


bool PolygonExtractSymbol::TriangleLess::operator()(const TriTopoPolygon* a, const TriTopoPolygon* b) const
{
    const CartoKernel::TriangleOrder* order = owner->m_triangleOrder.get();
    return order->serial(a) < order->serial(b);
}

void PolygonExtractSymbol::TopologyRelease::operator()(Algorithm::Topology* topology) const
{
    Algorithm::Topology::destroyTopology(topology);
}

void PolygonExtractSymbol::GeneratorRelease::operator()(CartoKernel::TriangleGenerate* generator) const
{
    CartoKernel::TriangleGenerate::destroy(generator);
}

void PolygonExtractSymbol::AggregateRelease::operator()(CartoKernel::AggregateGeos* aggregate) const
{
    CartoKernel::AggregateGeos::destroy(aggregate);
}

void PolygonExtractSymbol::PreparedRelease::operator()(GeosBridge::PreparedGeometry* prepared) const
{
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
}

PolygonExtractSymbol::PolygonExtractSymbol()
    : m_triangleOrder(new CartoKernel::TriangleOrder()), m_clippedTriangles(TriangleLess{this}),
      m_faceSymbolIndex(new PointIndex())
{
}

PolygonExtractSymbol::~PolygonExtractSymbol()
{
    // The clipped triangles belong to the triangulation: drop them first.
    m_clippedTriangles.clear();
    releaseResults();
}

PolygonExtractSymbol* PolygonExtractSymbol::create()
{
    return new PolygonExtractSymbol();
}

void PolygonExtractSymbol::destroy(PolygonExtractSymbol*& object)
{
    delete object;
    object = nullptr;
}

void PolygonExtractSymbol::releaseResults()
{
    PolygonSymbolSteps::releaseAll(m_skeletonLines);
    for (Algorithm::TopoArc*& arc : m_removedArcs)
        Algorithm::TopoArc::destroyArc(arc);
    m_removedArcs.clear();
    PolygonSymbolSteps::releaseAll(m_pointPolygons);
    PolygonSymbolSteps::releaseAll(m_linePolygons);
    PolygonSymbolSteps::releaseAll(m_facePolygons);
}

void PolygonExtractSymbol::reset()
{
    if (m_topology)
        m_topology->clear(false);
    m_clippedTriangles.clear();
    if (m_triangleGenerate)
        m_triangleGenerate->reset();
    m_delaunayTopology = nullptr;
    m_triangleOrder->assign(Algorithm::AlgorithmVectorT<TriTopoPolygon*>());
    releaseResults();
    m_polygon = nullptr;
    m_noFaceSymbolPoints.clear();
    m_faceSymbolPoints.clear();
    m_faceSymbolIndex.reset(new PointIndex());
    if (m_bufferAggregate)
        m_bufferAggregate->reset();
    m_preparedPolygon.reset();
}

bool PolygonExtractSymbol::process()
{
    if (m_polygon == nullptr)
        return false;
    if (processSimplePolygon())
        return extractSymbolPoints();
    optimizeOriginalPolygon();
    extractSkeletonLines();
    buildSkeletonLinesTopology();
    processBranchClip();
    extractSymbolPoints();
    return true;
}

bool PolygonExtractSymbol::processSimplePolygon()
{
    const double area = m_polygon->getAera();
    if (area <= 2.0 * m_symbolSize * m_separationX && m_polygon->getInteriorRingsCount() == 0) {
        m_pointPolygons.push_back(m_polygon->clone());
        return true;
    }
    const Geometries::Box box = Algorithm::MinBox(m_polygon);
    if (!box.isValid())
        return false;
    Polygon* rectangle = box.toPolygon();
    if (rectangle == nullptr)
        return false;
    const Geometries::LinearRing* ring = rectangle->getExteriorRing();
    const double rectangleArea = rectangle->getAera();
    if (ring != nullptr && ring->getPointsCount() > 4 && rectangleArea > 0 && area / rectangleArea > PolygonSymbolSteps::kRectangleFill) {
        const double s1 = PolygonSymbolSteps::squaredDistance(ring->getPoint(0), ring->getPoint(1));
        const double s2 = PolygonSymbolSteps::squaredDistance(ring->getPoint(1), ring->getPoint(2));
        const double longSide = std::sqrt(std::max(s1, s2));
        const double shortSide = std::sqrt(std::min(s1, s2));
        if (2.0 * longSide > PolygonSymbolSteps::perimeterOf(m_polygon) / 2.0 && shortSide > 0) {
            if (shortSide > m_separationY + m_symbolSize)
                m_facePolygons.push_back(m_polygon->clone());
            else
                m_linePolygons.push_back(m_polygon->clone());
        }
    }
    GeometryFactory::destoryGeometry(rectangle);
    // Even when settled here, the polygon still goes through the skeleton
    // steps; the thinning drops the symbols that coincide.
    return false;
}

void PolygonExtractSymbol::optimizeOriginalPolygon()
{
    if (!m_triangleGenerate)
        m_triangleGenerate.reset(CartoKernel::TriangleGenerate::create());
    CartoKernel::TriangleGenerate& generate = *m_triangleGenerate;
    generate.setCollinearAngleEpsilon(m_collinearAngleEpsilon);
    generate.setRedundancyVertexEpsilon(m_redundancyVertexEpsilon);
    generate.setFlagInGeosSeedMethod(true);
    generate.addSourceGeometry(m_polygon, CartoKernel::TriangleGenerate::kNoAttribute);
    generate.buildDelaunayTopo(PolygonSymbolSteps::kInitialFlag, PolygonSymbolSteps::kInsideFlag, PolygonSymbolSteps::kSetFlatType, PolygonSymbolSteps::kFlatTypeBits, PolygonSymbolSteps::kUnflagFlat, PolygonSymbolSteps::kSplitSegments);
    m_delaunayTopology = generate.getDelaunayTopology();
    if (m_delaunayTopology != nullptr) {
        generate.processLongEdge(m_fuzzyTolerance, PolygonSymbolSteps::kLongEdgeLargestAngle, PolygonSymbolSteps::kLongEdgeSmallestAngle, PolygonSymbolSteps::kLongEdgeAngleTests,
                                 PolygonSymbolSteps::kInitialFlag, PolygonSymbolSteps::kInsideFlag, PolygonSymbolSteps::kSetFlatType, PolygonSymbolSteps::kFlatTypeBits, PolygonSymbolSteps::kUnflagFlat, PolygonSymbolSteps::kSplitSegments);
        m_delaunayTopology = generate.getDelaunayTopology();
    }
    if (m_delaunayTopology != nullptr)
        m_triangleOrder->assign(m_delaunayTopology->getTriTopoPolygons());
}

void PolygonExtractSymbol::extractSkeletonLines()
{
    if (!m_skeletonLines.empty() || m_delaunayTopology == nullptr)
        return;
    Algorithm::DelaunayTopology& triangulation = *m_delaunayTopology;

    // The marking unflags the tiny flat triangles so that the skeleton runs
    // past them; they are part of the area under study again once it is
    // drawn. The marking is asked for no type bits, so the triangles it
    // unflags are told by their flag as well as by the tiny-flat type bit.
    std::vector<TriTopoPolygon*> tinyFlat;
    std::vector<TriTopoPolygon*> studied;
    for (TriTopoPolygon* triangle : triangulation.getTriTopoPolygons())
        if (triangle != nullptr && triangle->getFlag())
            studied.push_back(triangle);
    triangulation.setTinyFlatTriangleFlag(true, false, PolygonSymbolSteps::kTinyFlatTypeBits,
                                          PolygonSymbolSteps::kTinyFlatAngleTolerance, PolygonSymbolSteps::kTinyFlatRatio);
    if ((triangulation.getTriangleSkeletonMode() & PolygonSymbolSteps::kStudyBit) == 0)
        triangulation.setTriangleSkeletonMode(
            static_cast<unsigned char>(triangulation.getTriangleSkeletonMode() + PolygonSymbolSteps::kStudyBit));
    for (TriTopoPolygon* triangle : studied)
        if (!triangle->getFlag())
            tinyFlat.push_back(triangle);
    for (TriTopoPolygon* triangle : triangulation.getTriTopoPolygons())
        if (triangle != nullptr && (triangle->getType() & PolygonSymbolSteps::kTypeTinyFlat) != 0)
            tinyFlat.push_back(triangle);

    Algorithm::DelaunayBinaryTree* trees = Algorithm::DelaunayBinaryTree::create();
    trees->setStartTriTopoPolygonMode(PolygonSymbolSteps::kBinaryTreeStartMode);
    trees->setDelaunayTopology(m_delaunayTopology);
    trees->buildDelaunayBinaryTrees();
    for (const Algorithm::DelaunayBinaryTree::TriBinaryTree* tree : trees->getTriBinaryTrees())
        if (Geometries::MultiLineString* lines = trees->extractSkeletonLinesByTree(tree))
            m_skeletonLines.push_back(lines);
    Algorithm::DelaunayBinaryTree::destroy(trees);

    for (TriTopoPolygon* triangle : tinyFlat)
        triangle->setFlag(true);
    for (TriTopoPolygon* triangle : triangulation.getTriTopoPolygons())
        if (triangle != nullptr && triangle->getFlag() && (triangle->getType() & PolygonSymbolSteps::kStudyBit) == 0)
            triangle->setType(static_cast<unsigned char>(triangle->getType() + PolygonSymbolSteps::kStudyBit));
}

void PolygonExtractSymbol::buildSkeletonLinesTopology()
{
    if (m_skeletonLines.empty())
        return;
    if (!m_topology)
        m_topology.reset(Algorithm::Topology::createTopology());
    Algorithm::Topology& topology = *m_topology;
    topology.setFuzzyTolerance(m_fuzzyTolerance);
    topology.setIntersectionEpsilon(m_intersectionEpsilon);
    topology.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    for (std::size_t i = 0; i < m_skeletonLines.size(); ++i)
        topology.addGeometry(m_skeletonLines[i], static_cast<int>(i), PolygonSymbolSteps::kSkeletonLayer, PolygonSymbolSteps::kSkeletonAttribute,
                             PolygonSymbolSteps::kSkeletonNameId);
    topology.setLinkArcStyle(PolygonSymbolSteps::kLinkArcStyle);
    topology.dealNodeArcTopology(PolygonSymbolSteps::kSkeletonSteps);
}

bool PolygonExtractSymbol::processBranchClip()
{
    // Derived once; the values stay for later polygons until set to 0.
    if (m_branchAreaEpsilon == 0)
        m_branchAreaEpsilon = 2.0 * m_separationX * m_symbolSize;
    if (m_branchLengthEpsilon == 0)
        m_branchLengthEpsilon = m_separationX + m_symbolSize;
    processSkeletonBranchClip();
    processSkeletonBranchClip2();
    processTriangleBranch();
    return true;
}

bool PolygonExtractSymbol::extractSymbolPoints()
{
    if ((m_modeStyle & (kModeBranchPolygons | kModeNoPoints)) != 0)
        return false;
    const bool made = generatePoint();
    processOutInBuffer();
    adjustSymbolPoints();
    return made;
}

} // namespace RefineKernel
} // namespace Vel
