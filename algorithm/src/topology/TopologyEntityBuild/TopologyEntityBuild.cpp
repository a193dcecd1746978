// Rebuilding feature geometry from a topology: polygons from the valid
// faces, lines by chaining arcs end to end.

#include <Algorithm/topology/TopologyEntityBuild.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>

#include <memory>

namespace Vel {
namespace Algorithm {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Polygon;

// Builds one geometry, or one per hierarchy level, from a topology or from a bare list of arcs.
// buildEntity picks the route: polygons come from the faces that the standardizer reports as
// valid, lines from linkTopoArcs, which walks from node to node. Without a topology, the polygon
// route clones the arcs into a temporary one. The static helpers go the other way round, making a
// topology of plain geometries and then linking its arcs. Results belong to the builder until the
// next build, reset or destruction, so a caller that wants to keep one must clone it first, as
// linkGeometries does.
TopologyEntityBuild::TopologyEntityBuild()
    : m_topology(nullptr), m_polyEntity(false), m_includeHierarchy(false), m_checkValidHierarchy(false),
      m_outHierarchy(false)
{
}

// Copies the input and the settings only. The built entities and the standardizer are owned by one
// builder, so the copy starts without them and has to build for itself. The topology pointer is
// shared, not cloned.
TopologyEntityBuild::TopologyEntityBuild(const TopologyEntityBuild& other)
    : m_topology(other.m_topology), m_polyEntity(other.m_polyEntity), m_includeHierarchy(other.m_includeHierarchy),
      m_checkValidHierarchy(other.m_checkValidHierarchy), m_outHierarchy(other.m_outHierarchy),
      m_takeFacePolygons(other.m_takeFacePolygons), m_originArcs(other.m_originArcs)
{
}

TopologyEntityBuild& TopologyEntityBuild::operator=(const TopologyEntityBuild& other)
{
    if (this != &other) {
        // The old results belong to the old input, so they go before the new settings arrive. The
        // self-assignment test above keeps a builder from losing its results to itself.
        releaseEntities();
        m_topology = other.m_topology;
        m_polyEntity = other.m_polyEntity;
        m_includeHierarchy = other.m_includeHierarchy;
        m_checkValidHierarchy = other.m_checkValidHierarchy;
        m_outHierarchy = other.m_outHierarchy;
        m_takeFacePolygons = other.m_takeFacePolygons;
        m_originArcs = other.m_originArcs;
    }
    return *this;
}

TopologyEntityBuild::~TopologyEntityBuild()
{
    reset();
}

void TopologyEntityBuild::StandardizerRelease::operator()(TopologyStandardize* standardizer) const
{
    TopologyStandardize::destroy(standardizer);
}

TopologyEntityBuild* TopologyEntityBuild::create()
{
    return new TopologyEntityBuild();
}

// Takes the pointer by reference and nulls it, so a second call with the same variable deletes
// null and does nothing.
void TopologyEntityBuild::destroy(TopologyEntityBuild*& builder)
{
    delete builder;
    builder = nullptr;
}

// Drops the input and the results but keeps the option flags, so the builder can be given new
// input and run with the same settings. The topology is only forgotten, not deleted, because the
// builder does not own it.
void TopologyEntityBuild::reset()
{
    if (m_standardizer != nullptr)
        m_standardizer->reset();
    m_topology = nullptr;
    m_originArcs.clear();
    releaseEntities();
}

void TopologyEntityBuild::releaseEntities()
{
    m_entity.reset();
    m_hierarchyEntities.clear();
}

// Null has two meanings: the index is past the last level, or that level produced no polygon. The
// pointer stays owned by the builder.
Geometry* TopologyEntityBuild::getHierarchyEntity(std::uint64_t index) const
{
    return index < m_hierarchyEntities.size() ? m_hierarchyEntities[index].get() : nullptr;
}

// ---- Building ---------------------------------------------------------------

void TopologyEntityBuild::buildEntity()
{
    // A second build on the same object would otherwise drop the first
    // entity without freeing it.
    releaseEntities();
    // A set topology takes precedence; the origin arcs are looked at only when there is none.
    if (m_topology != nullptr) {
        if (m_polyEntity) {
            buildPolygonEntity(m_takeFacePolygons);
        } else {
            AlgorithmVectorT<TopoArc*> heads;
            Geometry* linked = nullptr;
            // With restrict false, a chain may run on into any arc that hangs on the nodes it
            // reaches.
            linkTopoArcs(m_topology->getTopoArcs(), m_topology->getTopoNodes(), linked, heads, false);
            m_entity.reset(linked);
        }
        return;
    }
    if (m_originArcs.empty())
        return;
    if (m_polyEntity) {
        const std::unique_ptr<Topology> cloned(TopologyStandardize::clone(m_originArcs, true));
        // The polygon route reads m_topology, so the clone is lent to it for the length of the
        // build.
        m_topology = cloned.get();
        // The clone goes with this scope: its faces' polygons need no copy.
        buildPolygonEntity(true);
        // Both the member and the standardizer still refer to the clone, which dies at the end of
        // this scope. They have to let go of it first, or later calls would work on freed memory.
        m_topology = nullptr;
        if (m_standardizer != nullptr)
            m_standardizer->reset();
        return;
    }
    AlgorithmVectorT<TopoArc*> heads;
    Geometry* linked = nullptr;
    // Here restrict is true: the arcs may be part of a larger topology, and chains must not leave
    // the given list.
    linkTopoArcs(m_originArcs, linked, heads, true);
    m_entity.reset(linked);
}

// Brings the standardizer to a fresh state for the current topology. The order matters: the reset
// comes before the settings, and the topology and flags are set before the two island steps that
// work with them.
void TopologyEntityBuild::prepareStandardizer()
{
    if (m_standardizer == nullptr)
        m_standardizer.reset(TopologyStandardize::create());
    // Shells and level lists of an earlier build must not mix with these.
    m_standardizer->reset();
    m_standardizer->setTopology(m_topology);
    m_standardizer->setIncludeHierarchy(m_includeHierarchy);
    m_standardizer->setCheckValidHierarchy(m_checkValidHierarchy);
    m_standardizer->findBoundaryIslands();
    m_standardizer->mapIslandPolygonAndNetPolygon();
}

// Returns polygons that the caller owns. With take set, each face gives up its own polygon, so
// this suits faces that are not needed afterwards; otherwise the face keeps its polygon and a
// clone is returned. Null faces and polygons of zero area are left out, so the result can be
// shorter than the input.
std::vector<Polygon*> TopologyEntityBuild::polygonsOf(const AlgorithmVectorT<NetPolygon*>& faces, bool take)
{
    std::vector<Polygon*> polygons;
    for (NetPolygon* face : faces) {
        Polygon* copy = nullptr;
        if (take) {
            copy = face == nullptr ? nullptr : face->takePolygonWithIsland();
            if (copy != nullptr && copy->getAera() == 0.0) {
                // A taken polygon no longer belongs to its face, so a rejected one must be freed
                // here. The other branch checks the area before cloning and has nothing to free.
                GeometryFactory::destoryGeometry(copy);
                copy = nullptr;
            }
        } else {
            const Polygon* withIslands = face == nullptr ? nullptr : face->getPolygonWithIsland();
            if (withIslands != nullptr && withIslands->getAera() != 0.0)
                copy = withIslands->clone();
        }
        if (copy == nullptr)
            continue;
        // Rings are visited from last to first, because a removal shifts the ones behind it. With
        // three holes h runs 3, 2, 1 and visits 2, 1, 0. Counting one above the index also keeps
        // the unsigned h from passing below zero.
        for (std::uint64_t h = copy->getInteriorRingsCount(); h > 0; --h) {
            const Geometries::LinearRing* hole = copy->getInteriorRing(h - 1);
            if (hole == nullptr || hole->getAera() == 0.0)
                copy->removeInteriorRing(h - 1, true);
        }
        polygons.push_back(copy);
    }
    return polygons;
}

// The result type depends on the count: null for none, the polygon itself for one, a multi-polygon
// for more. Callers must be ready for all three.
Geometry* TopologyEntityBuild::collect(const std::vector<Polygon*>& polygons)
{
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons.front();
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (Polygon* p : polygons)
        multi->addPolygon(p, true);
    return multi;
}

void TopologyEntityBuild::buildPolygonEntity(bool takeFacePolygons)
{
    // Both flags are needed for output per level. In that case m_entity stays empty and the result
    // is read through getHierarchyEntity.
    if (m_outHierarchy && m_includeHierarchy) {
        buildHierarchyEntities();
        return;
    }
    prepareStandardizer();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> second;
    m_standardizer->getValidNetPolygons(valid, second);
    Geometry* built = collect(polygonsOf(valid, takeFacePolygons));
    if (built != nullptr)
        m_entity.reset(built);
}

void TopologyEntityBuild::buildHierarchyEntities()
{
    prepareStandardizer();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> second;
    m_standardizer->getValidNetPolygons(valid, second);
    // Adds one entry per level even when collect returns null, so that the index into
    // m_hierarchyEntities remains the level number.
    for (std::uint64_t level = 0; level < m_standardizer->getNetPolygonLayerCount(); ++level)
        m_hierarchyEntities.emplace_back(collect(polygonsOf(m_standardizer->getValidNetPolygons(level))));
}

// ---- Topologies of plain geometries ------------------------------------------

template <class List>
Topology* TopologyEntityBuild::buildTopologyOf(const List& geometries, double fuzzyTolerance,
                                               double intersectionEpsilon, std::uint16_t flags,
                                               std::uint8_t linkArcStyle)
{
    // An empty list gives null instead of an empty topology, so callers have to test the result
    // or, like linkGeometries, the list.
    if (geometries.size() == 0)
        return nullptr;
    Topology* topology = Topology::createTopology();
    topology->setFuzzyTolerance(fuzzyTolerance);
    // Zero means that the topology keeps the intersection epsilon it was created with.
    if (intersectionEpsilon != 0.0)
        topology->setIntersectionEpsilon(intersectionEpsilon);
    // The arc intersection step rebuilds the indexes the input would fill.
    if (flags & kStepArcIntersections)
        topology->beginBuildInput();
    // The position in the list goes along with each geometry as its number, so geometries[2] is
    // added with 2.
    for (std::uint64_t i = 0; i < geometries.size(); ++i)
        topology->addGeometry(geometries[i], static_cast<int>(i), -1, 0, -1);
    topology->endBuildInput();
    topology->setLinkArcStyle(linkArcStyle);
    topology->dealNodeArcTopology(flags);
    return topology;
}

Topology* TopologyEntityBuild::buildTopology(const Geometries::GeoVectorT<const Geometry*>& geometries,
                                             double fuzzyTolerance, double intersectionEpsilon, std::uint16_t flags,
                                             std::uint8_t linkArcStyle)
{
    return buildTopologyOf(geometries, fuzzyTolerance, intersectionEpsilon, flags, linkArcStyle);
}

Topology* TopologyEntityBuild::buildTopology(const Geometries::GeoVectorT<Geometry*>& geometries,
                                             double fuzzyTolerance, double intersectionEpsilon, std::uint16_t flags,
                                             std::uint8_t linkArcStyle)
{
    return buildTopologyOf(geometries, fuzzyTolerance, intersectionEpsilon, flags, linkArcStyle);
}

// Cleans the geometries through a temporary topology and returns their chained lines. The caller
// owns out, which is null when there is nothing to link.
template <class List>
void TopologyEntityBuild::linkGeometries(const List& geometries, double tolerance, Geometry*& out)
{
    out = nullptr;
    if (geometries.size() == 0)
        return;
    // Every cleaning step from self-intersections to short dangles, without
    // faces and simple nodes.
    const std::unique_ptr<Topology> topology(buildTopology(geometries, tolerance, 0.0, kStepsArcs, 3));
    TopologyEntityBuild builder;
    builder.setPolyEntity(false);
    builder.setTopology(topology.get());
    builder.buildEntity();
    // The builder frees its entity on reset, so the caller gets a clone that outlives both the
    // builder and the topology.
    if (builder.getEntity() != nullptr)
        out = builder.getEntity()->clone();
    builder.reset();
}

void TopologyEntityBuild::linkTopoArcs(const Geometries::GeoVectorT<const Geometry*>& geometries, double tolerance,
                                       Geometry*& out)
{
    linkGeometries(geometries, tolerance, out);
}

void TopologyEntityBuild::linkTopoArcs(const Geometries::GeoVectorT<Geometry*>& geometries, double tolerance,
                                       Geometry*& out)
{
    linkGeometries(geometries, tolerance, out);
}

// ---- Chaining arcs ----------------------------------------------------------

void TopologyEntityBuild::linkTopoArcs(const AlgorithmVectorT<TopoArc*>& arcs, Geometry*& out,
                                       AlgorithmVectorT<TopoArc*>& heads, bool restrict)
{
    // Without nodes the function returns before out is written, so the caller has to start it at
    // null, as buildEntity does.
    const AlgorithmVectorT<TopoNode*> nodes = TopologyUtil::getNodesFromArcs(arcs);
    if (nodes.empty())
        return;
    linkTopoArcs(arcs, nodes, out, heads, restrict);
}

// Joins arcs into chains and returns one line per chain. heads receives the arc each chain started
// from, in the order of the lines. Each arc is used at most once. At a junction the first free
// spoke is followed, so the order of the spokes decides how lines run through it.
void TopologyEntityBuild::linkTopoArcs(const AlgorithmVectorT<TopoArc*>& arcs, const AlgorithmVectorT<TopoNode*>& nodes,
                                       Geometry*& out, AlgorithmVectorT<TopoArc*>& heads, bool restrict)
{
    out = nullptr;
    if (arcs.empty())
        return;
    // A lone arc needs no walk over the nodes: its line is cloned in its own direction. Without a
    // line, out stays null and heads gets nothing.
    if (arcs.size() == 1) {
        if (arcs[0] != nullptr && arcs[0]->getLineString() != nullptr) {
            out = arcs[0]->getLineString()->clone();
            heads.push_back(arcs[0]);
        }
        return;
    }
    const TopoSerialSet<TopoArc> given(arcs.begin(), arcs.end());
    TopoSerialSet<TopoArc> used;
    // A null in the list is a member of the set but can never be walked. Counting it as used from
    // the start lets the loop below reach given.size().
    std::size_t givenUsed = given.count(nullptr);
    auto allowed = [&](TopoArc* arc) { return arc != nullptr && (!restrict || given.count(arc) != 0); };
    auto free = [&](TopoArc* arc) { return allowed(arc) && used.count(arc) == 0; };
    // Arcs outside the list can be used when restrict is false, but only the given ones count
    // towards the end of the loop.
    auto use = [&](TopoArc* arc) {
        used.insert(arc);
        if (given.count(arc) != 0)
            ++givenUsed;
    };
    // The vertices of the arc leaving the node.
    auto verticesFrom = [](const TopoArc* arc, const TopoNode* node) {
        LineString* copy = arc->getLineString()->clone();
        if (arc->getStartNode() != node)
            copy->reverse();
        return copy;
    };

    // Used arcs never become free again, so a node passed over in a search
    // for a start stays passed over: each search resumes where the last one
    // stopped, which keeps long lists of chains linear.
    std::size_t firstCursor = 0;
    std::size_t secondCursor = 0;
    std::vector<LineString*> lines;
    while (givenUsed < given.size()) {
        TopoArc* start = nullptr;
        TopoNode* startNode = nullptr;
        for (; firstCursor < nodes.size(); ++firstCursor) {
            TopoNode* node = nodes[firstCursor];
            // Chains start at dead ends first, so that an open line is walked from one end to the
            // other instead of being cut in the middle.
            if (node != nullptr && node->getArcSpokeSize() == 1 && free(node->getSpoke(0))) {
                start = node->getSpoke(0);
                startNode = node;
                break;
            }
        }
        // Runs only once no dead end has a free arc: what remains is closed rings and stretches
        // between junctions. The cursor stays on the node it found, since another spoke there may
        // still be free.
        for (; start == nullptr && secondCursor < nodes.size(); ++secondCursor) {
            TopoNode* node = nodes[secondCursor];
            if (node == nullptr)
                continue;
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (free(spoke)) {
                    start = spoke;
                    startNode = node;
                    break;
                }
            }
            if (start != nullptr)
                break;
        }
        // Some given arcs may hang on none of the listed nodes. They can never be reached, so the
        // search ends here instead of looping forever.
        if (start == nullptr)
            break;

        use(start);
        heads.push_back(start);
        LineString* line = verticesFrom(start, startNode);
        double forwardLength = 0.0;
        double backwardLength = 0.0;
        std::size_t count = 1;
        TopoArc* current = start;
        // Tells whether the walk follows the arc's own direction. It selects the far node of the
        // current arc and the length sum the arc is added to.
        bool forward = start->getStartNode() == startNode;
        (forward ? forwardLength : backwardLength) += start->getLineString()->getLength();
        for (;;) {
            TopoNode* far = forward ? current->getEndNode() : current->getStartNode();
            // A far node with a single spoke is the end of the line; there is nothing to go on
            // with.
            if (far == nullptr || far->getArcSpokeSize() == 1)
                break;
            TopoArc* next = nullptr;
            for (TopoArc* spoke : far->getArcSpokes()) {
                if (spoke != current && free(spoke)) {
                    next = spoke;
                    break;
                }
            }
            // A loop stays free for a later chain.
            if (next == nullptr || next->getStartNode() == next->getEndNode())
                break;
            use(next);
            LineString* piece = verticesFrom(next, far);
            // Starts at 1 because the piece begins with the junction vertex that already ends the
            // line. A line of 3 points and a piece of 4 give 6 points, not 7.
            for (std::uint64_t i = 1; i < piece->getPointsCount(); ++i)
                line->appendPoint(piece->getPoint(i));
            GeometryFactory::destoryGeometry(piece);
            forward = next->getStartNode() == far;
            (forward ? forwardLength : backwardLength) += next->getLineString()->getLength();
            current = next;
            ++count;
        }
        // A chain of one arc keeps that arc's direction, even when the walk entered it from its
        // end node.
        if (count == 1) {
            if (line->getStart() != start->getStartPoint())
                line->reverse();
        } else if (!(forwardLength > backwardLength)) {
            // The line runs the way the greater length of its arcs does. With 8 walked forward and
            // 4 backward it stays as walked; on a tie, such as 5 and 5, it is reversed.
            line->reverse();
        }
        lines.push_back(line);
    }

    // As with polygons, a single chain comes back as a plain line and several as a multi-line;
    // with no chain at all, out keeps the null set at the top.
    if (lines.size() == 1) {
        out = lines.front();
    } else if (lines.size() > 1) {
        Geometries::MultiLineString* multi = GeometryFactory::createMultiLineString();
        for (LineString* line : lines)
            multi->addLineString(line, true);
        out = multi;
    }
}

} // namespace Algorithm
} // namespace Vel
