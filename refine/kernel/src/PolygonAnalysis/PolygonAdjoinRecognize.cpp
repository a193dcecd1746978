// The gap between two polygons measured over their common triangulation.

#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>

#include "AdjoinTriangleGroups.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleSet;
using Geometries::GeometryFactory;

namespace AG = AdjoinTriangleGroups;

namespace {

// The source attributes of the two polygons.
constexpr double kAdjoinFirstSource = 0;
constexpr double kAdjoinSecondSource = 1;

// The triangle on the other side of the edge from the triangle.
TriTopoPolygon* adjoinAcrossEdge(TriTopoArc* edge, const TriTopoPolygon* triangle)
{
    // The result may be null where nothing lies beyond the edge, so callers have to test it.
    if (edge == nullptr)
        return nullptr;
    return edge->getLeftPolygon() != triangle ? edge->getLeftPolygon() : edge->getRightPolygon();
}

// Adds the neighbour across the edge to the true set when it is a flagged
// bridge triangle whose largest angle stays within the widening limit.
void adjoinWidenAcross(TriTopoArc* edge, const TriTopoPolygon* triangle, const TriangleSet& bridges,
                 TriangleSet& trueBridges)
{
    TriTopoPolygon* neighbour = adjoinAcrossEdge(edge, triangle);
    if (neighbour == nullptr || neighbour == triangle || !neighbour->getFlag() || bridges.count(neighbour) == 0 ||
        neighbour->getMaxAngle() > AG::kWideningMaxAngle)
        return;
    trueBridges.insert(neighbour);
}

// A lone true bridge says little about a gap: its side neighbours among the
// bridges join it, and when all of them fan out from its apex their own
// side neighbours too. False when no neighbour joined.
bool widenLoneTriangle(const TriangleSet& bridges, const AG::BaseMap& bases, TriangleSet& trueBridges)
{
    // Expects exactly one triangle in the set, which process checks before the call. Its base
    // entry supplies the apex that the fan test needs.
    TriTopoPolygon* lone = *trueBridges.begin();
    const auto found = bases.find(lone);
    if (found == bases.end())
        return false;
    const AG::BaseEdge& base = found->second;
    std::vector<TriTopoArc*> sides;
    for (unsigned long long i = 0; i < lone->getArcsSize(); ++i)
        if (lone->getArc(i) != nullptr && lone->getArc(i) != base.edge)
            sides.push_back(lone->getArc(i));
    for (TriTopoArc* side : sides)
        adjoinWidenAcross(side, lone, bridges, trueBridges);
    // Still one triangle means that neither side neighbour passed the tests.
    if (trueBridges.size() == 1)
        return false;

    // The edge of each added triangle that faces away from the apex.
    std::vector<std::pair<TriTopoPolygon*, TriTopoArc*>> others;
    // The neighbours form a fan when, in each, the edge opposite the lone triangle's apex joins
    // two nodes of the same source. A triangle without such an edge also rules the fan out, so the
    // second pass meets no null opposite edge.
    bool fan = true;
    for (TriTopoPolygon* triangle : trueBridges) {
        if (triangle == lone)
            continue;
        TriTopoArc* opposite = triangle->getArcNotOnNode(base.apex);
        others.emplace_back(triangle, opposite);
        if (opposite == nullptr || opposite->getStartNode()->getAttribute() != opposite->getEndNode()->getAttribute())
            fan = false;
    }
    if (fan) {
        // Walks the list gathered above and not the set, because the set grows inside the loop;
        // the widening thus stops after this second ring.
        for (const auto& other : others) {
            for (unsigned long long i = 0; i < other.first->getArcsSize(); ++i) {
                TriTopoArc* edge = other.first->getArc(i);
                // Skips the edge facing away from the apex and the one shared with the lone
                // triangle. Of three edges that leaves one, the side leading further around the
                // apex.
                if (edge == nullptr || edge == other.second || edge == sides.front() ||
                    (sides.size() > 1 && edge == sides[1]))
                    continue;
                adjoinWidenAcross(edge, other.first, bridges, trueBridges);
            }
        }
    }
    return true;
}

} // namespace

PolygonAdjoinRecognize::PolygonAdjoinRecognize() = default;

PolygonAdjoinRecognize::~PolygonAdjoinRecognize()
{
    reset();
}

PolygonAdjoinRecognize* PolygonAdjoinRecognize::create()
{
    return new PolygonAdjoinRecognize();
}

void PolygonAdjoinRecognize::destroy(PolygonAdjoinRecognize*& object)
{
    delete object;
    object = nullptr;
}

// The pointers are nulled so that a later reset, such as the destructor's, does not destroy the
// same polygons again.
void PolygonAdjoinRecognize::destroyPolygons()
{
    GeometryFactory::destoryGeometry(m_first);
    GeometryFactory::destoryGeometry(m_second);
    m_first = nullptr;
    m_second = nullptr;
}

// With adopt the object takes over both polygons, otherwise it stores clones. If either is null
// nothing changes, and the caller keeps what it passed.
void PolygonAdjoinRecognize::setSrsPolygons(Geometries::Polygon* first, Geometries::Polygon* second, bool adopt)
{
    if (first == nullptr || second == nullptr)
        return;
    Geometries::Polygon* storedFirst = adopt ? first : first->clone();
    Geometries::Polygon* storedSecond = adopt ? second : second->clone();
    // The pair held before goes, except a polygon handed back to be kept.
    if (m_first != storedFirst && m_first != storedSecond)
        GeometryFactory::destoryGeometry(m_first);
    if (m_second != storedFirst && m_second != storedSecond && m_second != m_first)
        GeometryFactory::destoryGeometry(m_second);
    m_first = storedFirst;
    m_second = storedSecond;
}

void PolygonAdjoinRecognize::reset()
{
    destroyPolygons();
    resetResults();
}

bool PolygonAdjoinRecognize::buildTriangleTopology()
{
    // An existing triangulation is reused as it is, even if the polygons have been set anew since
    // it was built.
    if (hasTriangulation())
        return true;
    TriangleGenerate& generator = prepareTriangulation();
    generator.addSourceGeometry(m_first, kAdjoinFirstSource);
    generator.addSourceGeometry(m_second, kAdjoinSecondSource);
    return buildTriangulation();
}

bool PolygonAdjoinRecognize::process()
{
    const double w = m_maxBufferWidth;
    // Written as a negation so that a NaN width is refused along with zero and negative ones.
    if (!(w > 0) || m_first == nullptr || m_second == nullptr || !buildTriangleTopology())
        return false;
    const TriangleList candidates = candidateTriangles();
    if (candidates.empty())
        return false;

    AG::BaseMap bases(CartoKernel::TriangleSerialLess{&m_order});
    AG::EdgeSet trueEdges;
    for (TriTopoPolygon* triangle : candidates) {
        if (triangle == nullptr)
            continue;
        triangle->cacNodeAttributeSize();
        // The attribute is the source's number, so two different values mean a triangle that spans
        // the gap, and one value a triangle with all its corners on the same polygon. The count
        // has to be computed by the call above before it is read.
        if (triangle->getNodeAttributeSize() != 2)
            continue;
        AG::BaseEdge base;
        if (!AG::findBaseEdge(triangle, base))
            continue;
        // An angle of 0 or less turns the filter off. A triangle dropped here does not enter
        // m_bridges, so it neither counts towards the bridge area nor can join a lone true bridge
        // later.
        if (m_bridgeFilterAngle > 0 && AG::cacTriangleMinAngle(triangle) < m_bridgeFilterAngle)
            continue;
        m_bridges.insert(triangle);
        if (AG::isTrueBridge(triangle, base, w))
            AG::addTrueBridge(triangle, base, m_trueBridges, trueEdges, bases);
    }
    if (m_trueBridges.empty())
        return false;
    m_bridgeArea += AG::sumArea(m_bridges, false);

    AG::promoteTouchingGroups(m_bridges, trueEdges, w, false, m_trueBridges, bases);
    AG::regroupTrueBridges(w, bases, m_trueBridges, m_width, m_length);
    // Summed only after promotion and regrouping, since both are handed the set of true bridges.
    m_trueBridgeArea += AG::sumArea(m_trueBridges, false);

    // One triangle gives no usable gap measure, so the width and length found above are discarded.
    // The triangle is widened by its neighbours and measured again as a single group; if none
    // joins, the result is false with both values at 0.
    if (m_trueBridges.size() == 1) {
        m_width = 0;
        m_length = 0;
        if (!widenLoneTriangle(m_bridges, bases, m_trueBridges))
            return false;
        const AG::TriangleGroup all(m_trueBridges.begin(), m_trueBridges.end());
        std::vector<double> heights;
        m_length = 0;
        m_width = AG::cacGroupWidth(all, bases, heights, m_length, true, 0);
        // Assigned, not added: the sum above already holds the lone triangle. If it has area 4 and
        // its neighbours 3 and 5, the area is 12, while adding would give 16.
        m_trueBridgeArea = AG::sumArea(m_trueBridges, false);
    }

    if ((m_processMode & kBuildBridgeGeometry) != 0 && !m_trueBridges.empty())
        buildBridgeGeometry(m_trueBridges);
    return !m_trueBridges.empty();
}

} // namespace RefineKernel
} // namespace Vel
