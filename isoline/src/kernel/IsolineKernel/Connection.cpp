// The connection step: contour pieces that meet end to end become one line.

#include <IsolineKernel/kernel/IsolineKernel.h>

#include "LayerOutput.h"
#include "TerrainSteps.h"

#include <Algorithm/noding/LineStringsMerger.h>
#include <Algorithm/index/ExactPointHash.h>

#include <StoreCore/Feature.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

using terrain_steps::FeaturePtr;
using terrain_steps::LinePtr;
using terrain_steps::lineOf;

namespace {

// Pieces meeting within this distance are joined by the merge.
constexpr double kMergeTolerance = 0.01;
constexpr int kFrameSides = 4;
// Relative length change a merge may make by rounding alone.
constexpr double kLengthTolerance = 1e-9;

// The pieces joined exactly where their ends meet, as one path from a free
// end: the chain's pieces meet at shared topology nodes, so this is the
// merge's result without building its index for every chain. Null when the
// pieces do not form one open path through exactly shared ends (a ring, a
// fork, an end met by no other piece); the merger then decides.
LinePtr joinPath(const std::vector<const Geometries::LineString*>& pieces)
{
    const std::size_t count = pieces.size();
    if (count < 2)
        return nullptr;
    for (const Geometries::LineString* piece : pieces) {
        if (piece == nullptr || piece->getPointsCount() < 2)
            return nullptr;
    }
    // How many piece ends lie at the point.
    auto endsAt = [&](const Geometries::Point& point) {
        int ends = 0;
        for (const Geometries::LineString* piece : pieces)
            ends += (piece->getStart() == point ? 1 : 0) + (piece->getEnd() == point ? 1 : 0);
        return ends;
    };
    // Start at the free end of the first piece that has one, running away
    // from it.
    std::size_t first = count;
    bool forward = true;
    for (std::size_t k = 0; k < count && first == count; ++k) {
        if (endsAt(pieces[k]->getStart()) == 1) {
            first = k;
            forward = true;
        } else if (endsAt(pieces[k]->getEnd()) == 1) {
            first = k;
            forward = false;
        }
    }
    if (first == count)
        return nullptr;
    std::vector<char> used(count, 0);
    std::size_t total = 0;
    for (const Geometries::LineString* piece : pieces)
        total += piece->getPointsCount();
    Geometries::GeoVectorT<Geometries::Point> points;
    points.reserve(total);
    // A piece's vertices in the direction of the path, without the first
    // once the path has begun (it repeats the path's end).
    auto append = [&](const Geometries::LineString* piece, bool along) {
        const auto& vertices = piece->getPoints();
        const std::ptrdiff_t skip = points.empty() ? 0 : 1;
        if (along)
            points.insert(points.end(), vertices.begin() + skip, vertices.end());
        else
            points.insert(points.end(), vertices.rbegin() + skip, vertices.rend());
    };
    append(pieces[first], forward);
    used[first] = 1;
    for (std::size_t joined = 1; joined < count; ++joined) {
        const Geometries::Point end = points[points.size() - 1];
        if (endsAt(end) != 2)
            return nullptr;
        std::size_t nextPiece = count;
        bool along = true;
        for (std::size_t k = 0; k < count && nextPiece == count; ++k) {
            if (used[k])
                continue;
            if (pieces[k]->getStart() == end) {
                nextPiece = k;
                along = true;
            } else if (pieces[k]->getEnd() == end) {
                nextPiece = k;
                along = false;
            }
        }
        if (nextPiece == count)
            return nullptr;
        append(pieces[nextPiece], along);
        used[nextPiece] = 1;
    }
    if (endsAt(points[points.size() - 1]) != 1)
        return nullptr;
    return LinePtr(Geometries::GeometryFactory::createLineString(std::move(points)));
}

// The pieces joined into one line: along their shared ends when they form
// one path, otherwise by the merger. The merge snaps ends closer than its
// tolerance, which folds a contour narrower than that (a sliver along the
// frame) onto itself; a merged line that is not as long as its pieces is
// therefore made again with exact joins only, and null (the pieces stay
// apart) when that loses length too. Only the merger needs pieces of its
// own; a path is joined from the layer's lines as they are.
LinePtr mergeWithoutLoss(const std::vector<const Geometries::LineString*>& lines)
{
    if (LinePtr joined = joinPath(lines))
        return joined;
    std::vector<LinePtr> copies;
    Geometries::GeoVectorT<Geometries::LineString*> pieces;
    for (const Geometries::LineString* line : lines) {
        copies.emplace_back(line->clone());
        pieces.push_back(copies.back().get());
    }
    double length = 0.0;
    for (const Geometries::LineString* piece : pieces)
        length += piece->getLength();
    auto keepsLength = [&](const LinePtr& merged) {
        return merged != nullptr && std::fabs(merged->getLength() - length) <= kLengthTolerance * std::max(length, 1.0);
    };
    LinePtr merged(Algorithm::LineStringsMerger::mergeLineStrings(pieces, kMergeTolerance));
    if (keepsLength(merged))
        return merged;
    merged.reset(Algorithm::LineStringsMerger::mergeLineStrings(pieces, 0.0));
    if (keepsLength(merged))
        return merged;
    return nullptr;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The pieces linked through their end points, as a topology of their lines
// (without a fuzzy tolerance, cut or snapping) links them: a node for every
// distinct end point, the pieces in the order they were added, each node
// with its spokes in the order the pieces reached it. The walks read only
// how many spokes a node has and its first two, so only those are kept.
// Nodes are found through a hash of their exact coordinates, with one flat
// table and no allocation per piece or node.
class PieceGraph {
public:
    struct Arc {
        int id;
        std::size_t start, end;
    };
    struct Node {
        std::size_t spokes = 0;
        std::size_t first = kNone, second = kNone;
    };

    explicit PieceGraph(std::size_t pieces)
    {
        m_arcs.reserve(pieces);
        m_nodes.reserve(2 * pieces);
        std::size_t capacity = 16;
        while (capacity < 4 * pieces)
            capacity *= 2;
        m_table.assign(capacity, Slot{0.0, 0.0, kNone});
    }

    // Adds the piece's line under the id; false when the topology would
    // leave it out as degenerate. The topology cleans its own copy of the
    // line first (vertices at no distance from their neighbour go) and
    // drops a line that then has two vertices at no distance or is a closed
    // A, B, A with A and B at no distance; a cleaned line A, B, A that is
    // otherwise kept runs from B to A. Only the vertex count and ends of
    // the cleaned line matter here, so the line itself is not copied.
    bool add(const Geometries::GeoVectorT<Geometries::Point>& points, int id)
    {
        const std::size_t n = points.size();
        if (n < 2 || (n == 2 && points[0] == points[1]))
            return false;
        const Geometries::Point& first = points[0];
        const Geometries::Point& last = points[n - 1];
        auto degenerate = [&](std::size_t count, const Geometries::Point& second) {
            const bool closedTriangle = count == 3 && first.getX() == last.getX() && first.getY() == last.getY();
            return (count == 2 || closedTriangle) && Geometries::Point::Distance(first, second, false) <= 0.0;
        };
        if (degenerate(n, points[1]))
            return false;
        // The cleaning's marks: the later vertex of every pair at no
        // distance, the earlier one for the last pair (unless marked).
        m_marked.clear();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (Geometries::Point::Distance(points[i], points[i + 1], false) > 0.0)
                continue;
            if (i + 1 == n - 1) {
                if (m_marked.empty() || m_marked.back() != i)
                    m_marked.push_back(i);
            } else {
                m_marked.push_back(i + 1);
            }
        }
        const std::size_t count = n - m_marked.size();
        // The cleaned line's second vertex: the first unmarked one after the
        // first (neither end is ever marked).
        std::size_t second = 1;
        for (std::size_t k = 0; k < m_marked.size() && m_marked[k] == second; ++k)
            ++second;
        if (degenerate(count, points[second]))
            return false;

        const std::size_t arc = m_arcs.size();
        std::size_t start = nodeAt(first);
        const std::size_t end = nodeAt(last);
        if (count == 3 && start == end)
            start = nodeAt(points[second]);
        m_arcs.push_back(Arc{id, start, end});
        link(start, arc);
        if (end != start)
            link(end, arc);
        return true;
    }

    std::size_t arcCount() const { return m_arcs.size(); }
    const Arc& arc(std::size_t k) const { return m_arcs[k]; }
    const Node& node(std::size_t k) const { return m_nodes[k]; }
    bool isRing(std::size_t k) const { return m_arcs[k].start == m_arcs[k].end; }

private:
    struct Slot {
        double x, y;
        std::size_t node;
    };

    void link(std::size_t node, std::size_t arc)
    {
        Node& n = m_nodes[node];
        if (n.spokes == 0)
            n.first = arc;
        else if (n.spokes == 1)
            n.second = arc;
        ++n.spokes;
    }

    // The node at exactly this point, made when there is none. A point with
    // a coordinate that is not a number equals no other and gets a node of
    // its own; -0 and 0 are one coordinate.
    std::size_t nodeAt(const Geometries::Point& point)
    {
        const double x = point.getX() + 0.0, y = point.getY() + 0.0;
        if (std::isnan(x) || std::isnan(y))
            return newNode();
        if (2 * (m_nodes.size() + 1) > m_table.size())
            grow();
        const std::size_t mask = m_table.size() - 1;
        for (std::size_t slot = hash(x, y) & mask;; slot = (slot + 1) & mask) {
            Slot& entry = m_table[slot];
            if (entry.node == kNone) {
                entry = Slot{x, y, newNode()};
                return entry.node;
            }
            if (entry.x == x && entry.y == y)
                return entry.node;
        }
    }

    std::size_t newNode()
    {
        m_nodes.emplace_back();
        return m_nodes.size() - 1;
    }

    void grow()
    {
        std::vector<Slot> old(2 * m_table.size(), Slot{0.0, 0.0, kNone});
        old.swap(m_table);
        const std::size_t mask = m_table.size() - 1;
        for (const Slot& entry : old) {
            if (entry.node == kNone)
                continue;
            std::size_t slot = hash(entry.x, entry.y) & mask;
            while (m_table[slot].node != kNone)
                slot = (slot + 1) & mask;
            m_table[slot] = entry;
        }
    }

    static std::size_t hash(double x, double y) { return Algorithm::exactPointHash(x, y); }

    std::vector<Arc> m_arcs;
    std::vector<Node> m_nodes;
    std::vector<Slot> m_table;
    std::vector<std::size_t> m_marked;
};

// The walks that collect the pieces reached from one piece through nodes.
// A node is followed through its first two spokes only: at a node where
// more pieces meet, the spoke that is not the current piece among spokes 0
// and 1 continues the chain. A walk stops at a piece already in the chain,
// at a piece an earlier chain wrote (so that no piece is written twice where
// three or more meet) and at a ring, which is written on its own.
class ChainWalk {
public:
    // written: whether the piece of an id is already written.
    ChainWalk(const PieceGraph& graph, std::size_t origin, const std::function<bool(int)>& written)
        : m_graph(graph), m_origin(origin), m_written(written)
    {
    }

    // The start walk, then the end walk, from the origin.
    std::vector<int> collect()
    {
        walk(m_origin, false);
        walk(m_origin, true);
        return m_ids;
    }

private:
    bool taken(std::size_t arc) const
    {
        const int id = m_graph.arc(arc).id;
        return arc == m_origin || m_written(id) || std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()
            || m_graph.isRing(arc);
    }

    // Backward from the start node (forward false) or forward from the end
    // node; a piece met the other way round turns the walk around.
    void walk(std::size_t arc, bool forward)
    {
        for (;;) {
            const PieceGraph::Arc& current = m_graph.arc(arc);
            const std::size_t at = forward ? current.end : current.start;
            const PieceGraph::Node& node = m_graph.node(at);
            if (node.spokes < 2)
                return;
            const PieceGraph::Arc& first = m_graph.arc(node.first);
            const bool firstIsCurrent = forward ? first.start == current.start : first.end == current.end;
            const std::size_t neighbour = firstIsCurrent ? node.second : node.first;
            if (taken(neighbour))
                return;
            const PieceGraph::Arc& next = m_graph.arc(neighbour);
            m_ids.push_back(next.id);
            const bool turnsAround = forward ? next.end == at : next.start == at;
            if (turnsAround)
                forward = !forward;
            arc = neighbour;
        }
    }

    const PieceGraph& m_graph;
    std::size_t m_origin;
    const std::function<bool(int)>& m_written;
    std::vector<int> m_ids;
};

} // namespace

bool IsolineKernel::connnectContoursUsingTopo(const char* inputPath, const char* outputPath)
{
    std::string input, output;
    InputLayer source;
    OutputLayer target;
    if (!openStepLayers(inputPath, outputPath, input, output, source, target))
        return false;
    target.adopt(createLayerStoreLike(target.stagedPath(), source.get()));
    if (target.get() == nullptr)
        return fail(output, "cannot be created");

    const int count = source->GetFeatureCount(true);
    clearFilters(source.get());

    // The features in reading order, kept from the one pass over the layer
    // (the chains and copies would otherwise read each piece again), and
    // their positions by id; all but the last four (the frame sides) are
    // linked through their ends. A layer without a full frame is copied as
    // it is.
    std::vector<FeaturePtr> features;
    std::unordered_map<int, std::size_t> positions;
    positions.reserve(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<int> readOrder;
    readOrder.reserve(static_cast<std::size_t>(std::max(count, 0)));
    features.reserve(static_cast<std::size_t>(std::max(count, 0)));
    const int pieces = count - kFrameSides;
    PieceGraph graph(static_cast<std::size_t>(std::max(pieces, 0)));
    while (StoreCore::Feature* read = source->GetNextFeature()) {
        features.emplace_back(read);
        const StoreCore::Feature* feature = features.back().get();
        readOrder.push_back(feature->FID());
        positions.emplace(feature->FID(), features.size() - 1);
        if (static_cast<int>(readOrder.size()) > pieces)
            continue;
        // A piece that is not a line, or one too short to link, is left out.
        if (const Geometries::LineString* line = lineOf(feature))
            graph.add(line->getPoints(), feature->FID());
    }
    source->ResetReading();
    auto featureOf = [&](int id) -> const StoreCore::Feature* {
        const auto found = positions.find(id);
        return found != positions.end() ? features[found->second].get() : nullptr;
    };

    bool written = true;
    // Every feature is written once at most (the walks skip what is done),
    // so a copy takes the read feature's geometry instead of cloning it.
    auto copyFeature = [&](int id) {
        const auto found = positions.find(id);
        if (found == positions.end()) {
            written = false;
            return;
        }
        StoreCore::Feature* feature = features[found->second].get();
        Geometries::Geometry* geometry = feature->ReleaseGeometry();
        if (geometry == nullptr && feature->GetGeometry() != nullptr)
            geometry = feature->GetGeometry()->clone();
        written = insertFeatureTaking(target.get(), feature, geometry) >= 0 && written;
    };

    // Whether the feature of an id is written (by the position of the first
    // feature read with that id).
    std::vector<char> doneAt(features.size(), 0);
    const std::function<bool(int)> done = [&](int id) {
        const auto found = positions.find(id);
        return found != positions.end() && doneAt[found->second] != 0;
    };
    auto markDone = [&](int id) {
        const auto found = positions.find(id);
        if (found != positions.end())
            doneAt[found->second] = 1;
    };
    std::vector<const Geometries::LineString*> merging;
    if (pieces > 0) {
        for (std::size_t a = 0; a < graph.arcCount(); ++a) {
            const PieceGraph::Arc& arc = graph.arc(a);
            if (done(arc.id))
                continue;
            const bool alone =
                graph.isRing(a) || (graph.node(arc.start).spokes == 1 && graph.node(arc.end).spokes == 1);
            std::vector<int> chain;
            if (!alone)
                chain = ChainWalk(graph, a, done).collect();
            if (chain.empty()) {
                copyFeature(arc.id);
                markDone(arc.id);
                continue;
            }
            chain.push_back(arc.id);
            std::sort(chain.begin(), chain.end());
            merging.clear();
            for (int id : chain) {
                if (const Geometries::LineString* line = lineOf(featureOf(id)))
                    merging.push_back(line);
            }
            LinePtr merged = mergeWithoutLoss(merging);
            const StoreCore::Feature* first = featureOf(chain.front());
            if (merged != nullptr && first != nullptr) {
                // The joined line goes into the output feature as it is.
                written = insertFeatureTaking(target.get(), first, merged.release()) >= 0 && written;
            } else {
                // Pieces the merge cannot join into one line keep their own.
                for (int id : chain)
                    copyFeature(id);
            }
            for (int id : chain)
                markDone(id);
        }
    } else {
        for (int id : readOrder)
            copyFeature(id);
    }
    target->ResetReading();

    if (pieces > 0 && readOrder.size() >= static_cast<std::size_t>(kFrameSides)) {
        std::vector<int> frame(readOrder.end() - kFrameSides, readOrder.end());
        std::sort(frame.begin(), frame.end());
        for (int id : frame)
            copyFeature(id);
    }
    return finishStep(written, output, source, target);
}

} // namespace IsolineKernel
} // namespace Vel
