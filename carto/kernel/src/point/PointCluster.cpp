/*
 * Groups points into clusters in two ways, both working on a graph read from the points'
 * triangulation and both adding sorted lists of node indices to m_clusters. The field method gives
 * each node directed links to neighbours that pull along its resultant field, then grows clusters
 * from the strongest nodes. The edge-cutting method starts with every arc kept, clears arcs in a
 * fixed series of cuts and takes the connected pieces that remain. A run leaves the triangle
 * topology cleared and marked stale. It is built on the first request, when the arc types of the
 * last edge-cutting run are put on its arcs.
 */
#include <CartoKernel/point/PointCluster.h>

#include "TriangulationGraph.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Mathematics::MathT;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Point;
using PointClusterDetail::Graph;
using PointClusterDetail::NodeList;

namespace {

// An arc whose type has this bit set belongs to the graph being cut.
constexpr unsigned char kKeptBit = 1;
// A candidate link is dropped when it is weaker than this share of the mean
// of the stronger half of the candidates.
constexpr double kStrengthDivisor = 5.0;

// A zero divisor gives not-a-number whatever a is, so 5 / 0 does not become infinity. The cuts
// rely on this: every comparison with not-a-number is false, so a limit that cannot be computed
// cuts nothing.
double quietRatio(double a, double b)
{
    return b == 0.0 ? std::numeric_limits<double>::quiet_NaN() : a / b;
}

// The field of Q on P: towards Q, of length 1 / d^2.
void fieldVector(const Point& p, const Point& q, double& fx, double& fy)
{
    // For P (0, 0) and Q (3, 4), d is 5 and k is 1 / 25 = 0.04, which gives the vector (0.024,
    // 0.032) of length 0.04. Coincident points have d = 0, and infinity times zero makes both
    // components not-a-number.
    const double d = Point::Distance(p, q, true);
    const double k = 1.0 / d / d;
    fx = k * (q.getX() - p.getX()) / d;
    fy = (q.getY() - p.getY()) * k / d;
}

// A field vector follows the resultant when the angle between them is
// below a right angle; vectors shorter than the zero tolerance never do.
bool followsResultant(double fx, double fy, double rx, double ry)
{
    return GeometryAlgorithm::cacAngle(Point(0.0, 0.0), Point(fx, fy), Point(rx, ry),
                                       GeometryAlgorithm::GeoALG_ZERO) < MathT<double>::PI_HALF;
}

// Mean and sample standard deviation (divisor count - 1) of a set of arc
// lengths; not-a-number where the divisor is 0.
void meanDeviation(const Graph& graph, const std::vector<std::uint32_t>& arcs, double& mean, double& deviation)
{
    // Lengths 2, 4 and 6 give a mean of 4, squares of 4 + 0 + 4 = 8 and a deviation of sqrt(8 / 2)
    // = 2. A single arc has a mean but no deviation, and an empty set has neither.
    double sum = 0.0;
    for (std::uint32_t a : arcs)
        sum += graph.arcLength[a];
    mean = quietRatio(sum, static_cast<double>(arcs.size()));
    double squares = 0.0;
    for (std::uint32_t a : arcs) {
        const double d = graph.arcLength[a] - mean;
        squares += d * d;
    }
    deviation = std::sqrt(quietRatio(squares, static_cast<double>(arcs.size()) - 1.0));
}

// Marks arcs in a step and applies the marks once the step is done, so that
// every measure of the step sees the graph as it began.
class ArcMarks {
public:
    explicit ArcMarks(std::size_t count) : m_marked(count, 0) {}
    void mark(std::uint32_t arc) { m_marked[arc] = 1; }
    void apply(std::vector<char>& kept) const
    {
        // Marks can only take arcs away. An arc that an earlier step cut stays cut, and marking
        // one again does no harm.
        for (std::size_t a = 0; a < m_marked.size(); ++a)
            if (m_marked[a] != 0)
                kept[a] = 0;
    }

private:
    std::vector<char> m_marked;
};

// The second-order arcs of each node in turn: the distinct kept spokes of
// its first-order neighbours. One stamp per arc and node keeps the sets
// distinct without clearing between nodes.
class SecondOrder {
public:
    // The stamps start at ~0u, a value no node index reaches, so nothing counts as seen before the
    // first node. The graph is held by reference and must outlive this object.
    explicit SecondOrder(const Graph& graph)
        : m_graph(graph), m_arcStamp(graph.arcCount(), ~0u), m_nodeStamp(graph.nodeCount(), ~0u)
    {
    }

    // Ask for each node at most once per object: a second call for the same p finds its arcs
    // already stamped with p and leaves them out. The result is the member vector, which the next
    // call overwrites. The arc from p to a neighbour is also a spoke of that neighbour, so the
    // first-order arcs are included. In a chain 0-1-2-3, node 0 gets the arcs 0-1 and 1-2.
    const std::vector<std::uint32_t>& arcs(std::uint32_t p, const std::vector<char>& kept)
    {
        m_arcs.clear();
        for (std::uint32_t s = m_graph.spokeBegin(p); s < m_graph.spokeEnd(p); ++s) {
            const std::uint32_t arc = m_graph.spokeArc[s];
            if (!kept[arc])
                continue;
            const std::uint32_t q = m_graph.otherEnd(arc, p);
            for (std::uint32_t t = m_graph.spokeBegin(q); t < m_graph.spokeEnd(q); ++t) {
                const std::uint32_t second = m_graph.spokeArc[t];
                if (kept[second] && m_arcStamp[second] != p) {
                    m_arcStamp[second] = p;
                    m_arcs.push_back(second);
                }
            }
        }
        return m_arcs;
    }

    // The end nodes of the second-order arcs of p, without p, each once.
    const std::vector<std::uint32_t>& neighbours(std::uint32_t p, const std::vector<char>& kept)
    {
        // This fills m_arcs afresh, so the once-per-node rule of arcs() holds here too.
        arcs(p, kept);
        m_nodes.clear();
        // Stamping p with itself before the loop is what keeps p out of its own neighbours.
        m_nodeStamp[p] = p;
        for (std::uint32_t arc : m_arcs) {
            for (std::uint32_t end : {m_graph.arcStart[arc], m_graph.arcEnd[arc]}) {
                if (m_nodeStamp[end] != p) {
                    m_nodeStamp[end] = p;
                    m_nodes.push_back(end);
                }
            }
        }
        return m_nodes;
    }

private:
    const Graph& m_graph;
    std::vector<std::uint32_t> m_arcStamp;
    std::vector<std::uint32_t> m_nodeStamp;
    std::vector<std::uint32_t> m_arcs;
    std::vector<std::uint32_t> m_nodes;
};

// The connected pieces of the kept-arc graph, seeded by the lowest node
// left, in the order of their seeds.
std::vector<NodeList> components(const Graph& graph, const std::vector<char>& kept)
{
    std::vector<NodeList> result;
    std::vector<char> reached(graph.nodeCount(), 0);
    for (std::uint32_t seed = 0; seed < graph.nodeCount(); ++seed) {
        if (reached[seed])
            continue;
        reached[seed] = 1;
        NodeList piece(1, seed);
        // The piece doubles as the queue of the search. It grows while it is read, so the loop
        // goes by index and reads the size anew each time; iterators would not survive push_back.
        // A node without kept arcs ends as a piece of its own, so no piece is empty and each node
        // is in exactly one.
        for (std::size_t next = 0; next < piece.size(); ++next) {
            const std::uint32_t p = piece[next];
            for (std::uint32_t s = graph.spokeBegin(p); s < graph.spokeEnd(p); ++s) {
                const std::uint32_t arc = graph.spokeArc[s];
                if (!kept[arc])
                    continue;
                const std::uint32_t q = graph.otherEnd(arc, p);
                if (!reached[q]) {
                    reached[q] = 1;
                    piece.push_back(q);
                }
            }
        }
        result.push_back(std::move(piece));
    }
    return result;
}

// Cuts arcs longer than GM + GM / LM(P) * GV from either end.
void cutGlobalLongArcs(const Graph& graph, std::vector<char>& kept)
{
    const std::size_t arcCount = graph.arcCount();
    double sum = 0.0;
    for (double length : graph.arcLength)
        sum += length;
    const double gm = quietRatio(sum, static_cast<double>(arcCount));
    double squares = 0.0;
    for (double length : graph.arcLength)
        squares += (length - gm) * (length - gm);
    // With a single arc the divisor is 0, gv is not-a-number and so is each node's limit, so that
    // arc stays.
    const double gv = std::sqrt(quietRatio(squares, static_cast<double>(arcCount) - 1.0));

    ArcMarks marks(arcCount);
    for (std::uint32_t p = 0; p < graph.nodeCount(); ++p) {
        double keptSum = 0.0;
        std::size_t keptCount = 0;
        for (std::uint32_t s = graph.spokeBegin(p); s < graph.spokeEnd(p); ++s) {
            if (kept[graph.spokeArc[s]]) {
                keptSum += graph.arcLength[graph.spokeArc[s]];
                ++keptCount;
            }
        }
        const double lm = quietRatio(keptSum, static_cast<double>(keptCount));
        // A node among short arcs tolerates longer ones than a node among long arcs. With gm = 10
        // and gv = 4, a local mean of 5 gives a limit of 10 + 2 * 4 = 18, and a local mean of 20
        // gives 10 + 0.5 * 4 = 12. Either end can condemn an arc, so the stricter end decides.
        const double cut = gm + quietRatio(gm, lm) * gv;
        for (std::uint32_t s = graph.spokeBegin(p); s < graph.spokeEnd(p); ++s)
            if (graph.arcLength[graph.spokeArc[s]] > cut)
                marks.mark(graph.spokeArc[s]);
    }
    marks.apply(kept);
}

// An arc stays only while its segment meets every obstacle; it goes at the
// first one it misses.
void cutObstacleArcs(const Graph& graph, const std::vector<const Geometries::Geometry*>& obstacles,
                     std::vector<char>& kept)
{
    std::vector<GeosBridge::PreparedGeometry*> prepared;
    for (const Geometries::Geometry* obstacle : obstacles) {
        // An obstacle for which no prepared form comes back takes no part. If none is left, the
        // arcs are not tested at all.
        GeosBridge::PreparedGeometry* one = GeosBridge::GeometryPreparedAlgo::create(obstacle);
        if (one != nullptr)
            prepared.push_back(one);
    }
    if (!prepared.empty()) {
        for (std::uint32_t arc = 0; arc < graph.arcCount(); ++arc) {
            if (!kept[arc])
                continue;
            Geometries::LineString* line = GeometryFactory::createLineString();
            const Point& a = graph.points[graph.arcStart[arc]];
            const Point& b = graph.points[graph.arcEnd[arc]];
            line->appendPoint(a.getX(), a.getY());
            line->appendPoint(b.getX(), b.getY());
            for (GeosBridge::PreparedGeometry* one : prepared) {
                if (!GeosBridge::GeometryPreparedAlgo::preparedintersects(one, line)) {
                    kept[arc] = 0;
                    break;
                }
            }
            GeometryFactory::destoryGeometry(line);
        }
    }
    // The prepared forms belong to this function and are released after the last arc; the
    // obstacles themselves stay with the caller.
    for (GeosBridge::PreparedGeometry*& one : prepared)
        GeosBridge::GeometryPreparedAlgo::destroy(one);
}

// Cuts, within each component, second-order arcs longer than their node's
// mean second-order length plus the component's mean local deviation.
void cutLocalLongArcs(const Graph& graph, const std::vector<NodeList>& pieces, std::vector<char>& kept)
{
    ArcMarks marks(graph.arcCount());
    SecondOrder second(graph);
    std::vector<std::uint32_t> spokes;
    // The pieces and the kept flags agree here, since nothing has been cut since the pieces were
    // formed and the marks wait until the end.
    for (const NodeList& piece : pieces) {
        double lvSum = 0.0;
        for (std::uint32_t q : piece) {
            spokes.clear();
            for (std::uint32_t s = graph.spokeBegin(q); s < graph.spokeEnd(q); ++s)
                if (kept[graph.spokeArc[s]])
                    spokes.push_back(graph.spokeArc[s]);
            // Only a node that is a piece by itself has no kept spoke. It is passed over so that
            // it adds nothing to the sum.
            if (spokes.empty())
                continue;
            double mean = 0.0;
            double deviation = 0.0;
            meanDeviation(graph, spokes, mean, deviation);
            // A node with one kept spoke has a deviation that is not-a-number. It carries through
            // lvSum into mv, and then no arc of this piece exceeds the limit below.
            lvSum += deviation;
        }
        const double mv = lvSum / static_cast<double>(piece.size());
        for (std::uint32_t p : piece) {
            // The pieces share no node, so each p is asked for once, as SecondOrder needs. With m2
            // = 5 and mv = 1.5, the second-order arcs of p longer than 6.5 are marked.
            const std::vector<std::uint32_t>& arcs = second.arcs(p, kept);
            double sum = 0.0;
            for (std::uint32_t a : arcs)
                sum += graph.arcLength[a];
            const double m2 = quietRatio(sum, static_cast<double>(arcs.size()));
            for (std::uint32_t a : arcs)
                if (graph.arcLength[a] > m2 + mv)
                    marks.mark(a);
        }
    }
    marks.apply(kept);
}

// Cuts the arcs of one-point-wide chains: both ends hold exactly two kept
// spokes, and the ends' other spokes differ.
void cutChainArcs(const Graph& graph, std::vector<char>& kept)
{
    // Waiting with the marks makes the result independent of arc order. In a chain 0-1-2-3-4, arcs
    // 1-2 and 2-3 both go, while the end arcs stay because nodes 0 and 4 hold one spoke. Cutting
    // 1-2 at once would leave node 2 with a single spoke and spare 2-3.
    ArcMarks marks(graph.arcCount());
    // The kept spoke other than the arc at a node with exactly two, else none.
    auto otherKeptSpoke = [&](std::uint32_t node, std::uint32_t arc, std::uint32_t& other) {
        std::size_t count = 0;
        for (std::uint32_t s = graph.spokeBegin(node); s < graph.spokeEnd(node); ++s) {
            const std::uint32_t spoke = graph.spokeArc[s];
            if (!kept[spoke])
                continue;
            ++count;
            if (spoke != arc)
                other = spoke;
        }
        // The value left in other means something only when this answers true: with more spokes it
        // is merely the last one seen.
        return count == 2;
    };
    for (std::uint32_t arc = 0; arc < graph.arcCount(); ++arc) {
        if (!kept[arc])
            continue;
        std::uint32_t atStart = ~0u;
        std::uint32_t atEnd = ~0u;
        if (otherKeptSpoke(graph.arcStart[arc], arc, atStart) && otherKeptSpoke(graph.arcEnd[arc], arc, atEnd) &&
            atStart != atEnd)
            marks.mark(arc);
    }
    marks.apply(kept);
}

// Keeps an arc only when one end is linked to the other by the field of its
// second-order neighbours (angle test only).
void cutUnlinkedArcs(const Graph& graph, const std::vector<NodeList>& pieces, std::vector<char>& kept)
{
    SecondOrder second(graph);
    std::vector<std::uint32_t> linkBegin(graph.nodeCount() + 1, 0);
    // Nodes are visited piece by piece, not by index, so the links of p + 1 need not follow those
    // of p. Each range therefore needs an end of its own.
    std::vector<std::uint32_t> linkEnd(graph.nodeCount(), 0);
    std::vector<std::uint32_t> links;
    std::vector<double> fx;
    std::vector<double> fy;
    for (const NodeList& piece : pieces) {
        // The pieces date from before the local and chain cuts and serve here only to visit each
        // node once. The neighbours come from the arcs kept now.
        for (std::uint32_t p : piece) {
            const std::vector<std::uint32_t>& neighbours = second.neighbours(p, kept);
            fx.assign(neighbours.size(), 0.0);
            fy.assign(neighbours.size(), 0.0);
            double rx = 0.0;
            double ry = 0.0;
            for (std::size_t i = 0; i < neighbours.size(); ++i) {
                fieldVector(graph.points[p], graph.points[neighbours[i]], fx[i], fy[i]);
                rx += fx[i];
                ry += fy[i];
            }
            linkBegin[p] = static_cast<std::uint32_t>(links.size());
            // The resultant must be complete before any neighbour is tested against it. With p at
            // (0, 0) and neighbours at (1, 0) and (-2, 0), the fields are (1, 0) and (-0.25, 0)
            // and the resultant is (0.75, 0), so p links to the first only. An arc to the second
            // then stays only if that node links back to p.
            for (std::size_t i = 0; i < neighbours.size(); ++i)
                if (followsResultant(fx[i], fy[i], rx, ry))
                    links.push_back(neighbours[i]);
            linkEnd[p] = static_cast<std::uint32_t>(links.size());
        }
    }
    auto linked = [&](std::uint32_t from, std::uint32_t to) {
        return std::find(links.begin() + linkBegin[from], links.begin() + linkEnd[from], to) !=
               links.begin() + linkEnd[from];
    };
    ArcMarks marks(graph.arcCount());
    for (std::uint32_t arc = 0; arc < graph.arcCount(); ++arc) {
        if (!kept[arc])
            continue;
        const std::uint32_t a = graph.arcStart[arc];
        const std::uint32_t b = graph.arcEnd[arc];
        if (!linked(a, b) && !linked(b, a))
            marks.mark(arc);
    }
    marks.apply(kept);
}

} // namespace

// ---- Construction and copies ------------------------------------------------

void PointCluster::TopologyDeleter::operator()(DelaunayTopology* topology) const
{
    // The topology comes from DelaunayTopology::create, so it is released by the matching destroy
    // and not by delete.
    DelaunayTopology::destroy(topology);
}

void PointCluster::GeometryDeleter::operator()(Geometries::Geometry* geometry) const
{
    GeometryFactory::destoryGeometry(geometry);
}

PointCluster::PointCluster()
    : m_topology(DelaunayTopology::create()), m_radiationFactor(1.0), m_pointCounter(0), m_topologyStale(false)
{
}

PointCluster::~PointCluster() = default;

PointCluster::PointCluster(const PointCluster& other)
    : m_topology(DelaunayTopology::create()), m_radiationFactor(1.0), m_pointCounter(0), m_topologyStale(false)
{
    // The copy gets a topology of its own above because copyFrom clears m_topology and needs one
    // to be there.
    copyFrom(other);
}

PointCluster& PointCluster::operator=(const PointCluster& other)
{
    // Self-assignment must be kept out: copyFrom empties m_obstacles before it reads those of the
    // source.
    if (this != &other)
        copyFrom(other);
    return *this;
}

void PointCluster::copyFrom(const PointCluster& other)
{
    m_clusters = other.m_clusters;
    m_obstacles.clear();
    // Each object owns its obstacles, so they are cloned and not shared.
    for (const OwnedGeometry& obstacle : other.m_obstacles)
        m_obstacles.emplace_back(obstacle->clone());
    m_radiationFactor = other.m_radiationFactor;
    m_pointCounter = other.m_pointCounter;
    m_points = other.m_points;
    m_pointAttributes = other.m_pointAttributes;
    m_arcTypes = other.m_arcTypes;
    m_topology->clear(true);
    // The same points give the same triangulation, entity for entity: the
    // copy builds its own when it is asked for.
    m_topologyStale = other.m_topologyStale || other.m_topology->getTriTopoNodeSize() > 0;
    // Without types from a run, the types are read off the source's own arcs, in list order, so
    // that the later build can put them back. A stale source holds a cleared topology, and the
    // loop then adds nothing.
    if (m_topologyStale && other.m_arcTypes.empty()) {
        const DelaunayTopology& source = *other.m_topology;
        for (unsigned long long a = 0; a < source.getTriTopoArcSize(); ++a)
            m_arcTypes.push_back(source.getTriTopoArc(a)->getType());
    }
}

// ---- Input ------------------------------------------------------------------

void PointCluster::addPoint(const Point* point)
{
    if (point == nullptr)
        return;
    // The stored point is built from x and y alone. Points and attributes must grow together,
    // since they are paired by index when the topology is built.
    m_points.push_back(Point(point->getX(), point->getY()));
    m_pointAttributes.push_back(static_cast<double>(m_pointCounter));
    ++m_pointCounter;
}

void PointCluster::addPointVector(const GeoVectorT<Point>& points)
{
    for (const Point& point : points)
        addPoint(&point);
}

void PointCluster::addPointVector(const GeoVectorT<Point*>& points)
{
    for (const Point* point : points) {
        // A null entry still uses up a number, so that attributes follow the positions in the
        // caller's list. On an empty object, the list A, null, B stores two points with the
        // attributes 0 and 2. A null given to addPoint directly uses none.
        if (point == nullptr)
            ++m_pointCounter;
        else
            addPoint(point);
    }
}

void PointCluster::addObstacleGeometry(const Geometries::Geometry* geometry)
{
    if (geometry != nullptr)
        m_obstacles.emplace_back(geometry->clone());
}

void PointCluster::reset(bool clearObstacles)
{
    m_pointCounter = 0;
    m_points.clear();
    m_pointAttributes.clear();
    m_topology->clear(true);
    // There are no points left to build from, so the flag is lowered and getDelaunayTopology hands
    // out the cleared topology.
    m_topologyStale = false;
    m_arcTypes.clear();
    if (clearObstacles)
        m_obstacles.clear();
}

void PointCluster::buildDelaunayTopo()
{
    // The types of the last run are dropped first, or materializeTopology would put them on the
    // new arcs.
    m_arcTypes.clear();
    materializeTopology();
}

// Builds the triangle topology of the points and gives its arcs the types
// of the last run.
void PointCluster::materializeTopology() const
{
    m_topology->clear(true);
    m_topologyStale = false;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        m_topology->addGeometry(&m_points[i], m_pointAttributes[i], true, false);
    m_topology->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_Points, true, nullptr);
    PointClusterDetail::restoreCoincidentNodes(*m_topology, m_points, m_pointAttributes);
    // The arcs are read only after the coincident nodes have been dealt with, so the IDs and types
    // go by the final list.
    const DelaunayTopology::TriTopoArcList& arcs = m_topology->getTriTopoArcs();
    for (std::size_t a = 0; a < arcs.size(); ++a)
        arcs[a]->setID(static_cast<int>(a));
    // Types are matched to arcs by position alone, so the arc order of this list has to agree with
    // that of the Graph used by the run. When m_arcTypes is empty or differs in size, the arcs
    // keep the types the build gave them.
    if (m_arcTypes.size() == arcs.size()) {
        for (std::size_t a = 0; a < arcs.size(); ++a)
            arcs[a]->setType(m_arcTypes[a]);
    }
}

DelaunayTopology* PointCluster::getDelaunayTopology() const
{
    // The first request after a run or a copy pays for the build, even though the method is const.
    // The object keeps ownership of the result, and the next run clears its contents.
    if (m_topologyStale)
        materializeTopology();
    return m_topology.get();
}

// The runs work on the graph read straight off the triangulation; the
// triangle topology follows when it is asked for.
PointClusterDetail::Graph PointCluster::triangulate()
{
    m_topology->clear(true);
    m_topologyStale = true;
    // Types of an earlier run must not reach the new topology. The field method leaves this list
    // empty; the edge-cutting method fills it again at its end.
    m_arcTypes.clear();
    return Graph(m_points, m_pointAttributes);
}

void PointCluster::getClusterResult(Algorithm::AlgorithmVectorT<Cluster>& out) const
{
    out.clear();
    for (const Cluster& cluster : m_clusters)
        out.push_back(cluster);
}

// ---- Field clustering ---------------------------------------------------------

void PointCluster::fieldTheoryCluster()
{
    const Graph graph = triangulate();
    const std::uint32_t nodeCount = graph.nodeCount();

    std::vector<double> strength(nodeCount, 0.0);
    // The links of p occupy links[linkBegin[p]] up to, but not including, links[linkBegin[p + 1]].
    // This works because p rises by one in the loop and its links are added in one go.
    std::vector<std::uint32_t> linkBegin(nodeCount + 1, 0);
    std::vector<std::uint32_t> links;
    std::vector<std::uint32_t> neighbours;
    std::vector<double> fx;
    std::vector<double> fy;
    std::vector<std::size_t> candidates;
    std::vector<double> lengths;
    for (std::uint32_t p = 0; p < nodeCount; ++p) {
        neighbours.clear();
        fx.clear();
        fy.clear();
        double rx = 0.0;
        double ry = 0.0;
        for (std::uint32_t s = graph.spokeBegin(p); s < graph.spokeEnd(p); ++s) {
            const std::uint32_t arc = graph.spokeArc[s];
            if (graph.arcStart[arc] != p && graph.arcEnd[arc] != p)
                continue;
            const std::uint32_t q = graph.otherEnd(arc, p);
            double x = 0.0;
            double y = 0.0;
            fieldVector(graph.points[p], graph.points[q], x, y);
            neighbours.push_back(q);
            fx.push_back(x);
            fy.push_back(y);
            rx += x;
            ry += y;
            // The strength adds up the lengths of the vectors, so opposite pulls that cancel in
            // the resultant still count in full here. A node without spokes has strength 0.
            strength[p] += std::sqrt(x * x + y * y);
        }
        candidates.clear();
        lengths.clear();
        for (std::size_t i = 0; i < neighbours.size(); ++i) {
            if (followsResultant(fx[i], fy[i], rx, ry)) {
                candidates.push_back(i);
                lengths.push_back(std::sqrt(fx[i] * fx[i] + fy[i] * fy[i]));
            }
        }
        linkBegin[p] = static_cast<std::uint32_t>(links.size());
        // With no candidate, m would be 1 and the sum would read past the end of an empty list.
        if (!candidates.empty()) {
            std::vector<double> sorted = lengths;
            std::sort(sorted.begin(), sorted.end(), std::greater<double>());
            // For one candidate or more, m is at most their number: 1 for one, 2 for two or three,
            // 3 for four.
            const std::size_t m = candidates.size() / 2 + 1;
            double sum = 0.0;
            for (std::size_t i = 0; i < m; ++i)
                sum += sorted[i];
            // Candidate lengths 10, 6, 2 and 1 give m = 3, a mean of 18 / 3 = 6 and a threshold of
            // 1.2, so only the last is dropped. A length equal to the threshold stays.
            const double threshold = sum / static_cast<double>(m) / kStrengthDivisor;
            for (std::size_t c = 0; c < candidates.size(); ++c)
                if (!(lengths[c] < threshold))
                    links.push_back(neighbours[candidates[c]]);
        }
    }
    // This closes the range of the last node, which the growth below reads as linkBegin[member +
    // 1].
    linkBegin[nodeCount] = static_cast<std::uint32_t>(links.size());

    // Seeds by decreasing strength, the lower ID first among equals; a
    // strength that is not a number never wins.
    std::vector<std::uint32_t> seeds(nodeCount);
    for (std::uint32_t p = 0; p < nodeCount; ++p)
        seeds[p] = p;
    // Comparing not-a-number with > alone would break the consistent ordering that the sort
    // requires. Here such strengths rank equal to each other and behind every number, and the
    // stable sort keeps equal nodes in index order.
    std::stable_sort(seeds.begin(), seeds.end(), [&](std::uint32_t a, std::uint32_t b) {
        const bool aNumber = !std::isnan(strength[a]);
        const bool bNumber = !std::isnan(strength[b]);
        if (aNumber != bNumber)
            return aNumber;
        return aNumber && strength[a] > strength[b];
    });

    std::vector<char> assigned(nodeCount, 0);
    std::vector<std::uint32_t> frontier;
    std::vector<std::uint32_t> next;
    // Links run one way, so the seed order shapes the result. If A links to B but B does not link
    // to A, starting at A takes both, while starting at B leaves A to a later cluster.
    for (std::uint32_t seed : seeds) {
        if (assigned[seed])
            continue;
        assigned[seed] = 1;
        Cluster cluster;
        cluster.push_back(seed);
        frontier.assign(1, seed);
        while (!frontier.empty()) {
            next.clear();
            for (std::uint32_t member : frontier) {
                for (std::uint32_t l = linkBegin[member]; l < linkBegin[member + 1]; ++l) {
                    const std::uint32_t j = links[l];
                    if (assigned[j])
                        continue;
                    // Marking a node as it is queued, not when it is expanded, keeps it from
                    // entering the cluster twice.
                    assigned[j] = 1;
                    cluster.push_back(j);
                    next.push_back(j);
                }
            }
            frontier.swap(next);
        }
        std::sort(cluster.begin(), cluster.end());
        m_clusters.push_back(std::move(cluster));
    }
}

// ---- Edge-cutting clustering ----------------------------------------------------

void PointCluster::delaunayTriangulationCluster(bool useObstacles)
{
    const Graph graph = triangulate();
    // A triangulation of points marks no arc; the cut starts from all.
    std::vector<char> kept(graph.arcCount(), 1);

    cutGlobalLongArcs(graph, kept);
    if (useObstacles) {
        std::vector<const Geometries::Geometry*> obstacles;
        for (const OwnedGeometry& obstacle : m_obstacles)
            obstacles.push_back(obstacle.get());
        cutObstacleArcs(graph, obstacles, kept);
    }
    // These pieces, formed after the global and obstacle cuts, set the groups over which the local
    // cut averages its deviations. They are not formed again between the cuts that follow.
    const std::vector<NodeList> pieces = components(graph, kept);
    cutLocalLongArcs(graph, pieces, kept);
    cutChainArcs(graph, kept);
    cutUnlinkedArcs(graph, pieces, kept);

    // One entry per arc, in graph order, is what materializeTopology needs to carry the result
    // over to the topology.
    m_arcTypes.assign(graph.arcCount(), 0);
    for (std::uint32_t arc = 0; arc < graph.arcCount(); ++arc)
        m_arcTypes[arc] = kept[arc] ? kKeptBit : 0;
    // The pieces are formed anew because the last three cuts may have split the earlier ones. A
    // node that lost all its arcs becomes a cluster of one.
    for (const NodeList& piece : components(graph, kept)) {
        Cluster cluster;
        for (std::uint32_t node : piece)
            cluster.push_back(node);
        std::sort(cluster.begin(), cluster.end());
        m_clusters.push_back(std::move(cluster));
    }
}

} // namespace CartoKernel
} // namespace Vel
