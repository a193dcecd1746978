/*
 * Finds the vertices where a line bends enough to be cut, and cuts topology arcs there.
 * cacLineBreakIndexes simplifies the line it is given in place, so it works with two kinds of
 * index: positions in the simplified line while it chooses, and positions in the original line,
 * reached through kept, in what it returns. cacOptimizeBreakIndex puts the points back afterwards,
 * while splitArc hands over a scratch copy of each arc. splitArc then exchanges the cut arcs for
 * their pieces, updates the faces if there are any, and looks up the nodes at the cuts.
 */
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include "../LineBreakIndexes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

constexpr double kZero = 1e-9;
// From this many arcs on, a built topology drops its faces and rebuilds
// them all instead of repairing them arc by arc.
constexpr std::size_t kLargeEdit = 1024;

// Lets unique_ptr hand the line back to GeometryFactory, which created it, instead of calling
// delete.
struct LineRelease {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};

// How far vertex i lies from the line between its two neighbours. The end indexes give 0, which
// also keeps v[i - 1] and v[i + 1] from being read there.
double deviation(const Geometries::GeoVectorT<Point>& v, std::size_t i, std::size_t first, std::size_t last)
{
    if (i == first || i == last)
        return 0;
    return GeometryAlgorithm::cacPtDistToLine(v[i - 1], v[i + 1], v[i], true, false, kZero);
}

} // namespace

// Overwrites the points of line with the simplified ones, so a caller must pass a scratch line or
// restore the points itself. out is emptied first and stays empty when line is null or fewer than
// two vertices survive the first simplification.
void cacLineBreakIndexes(LineString* line, double length, double angle,
                         Algorithm::AlgorithmVectorT<unsigned long long>& out)
{
    out.clear();
    if (line == nullptr)
        return;
    GeometryAlgorithm::IndexVector kept;
    // The finer pass: with a length of 8 it simplifies at 2, and the second pass at 8. The extra
    // vertices it leaves are the neighbours that compete with each coarse vertex below.
    GeometryAlgorithm::simplifyLines(length * 0.25, line, kept, kZero, true);
    if (kept.size() < 2)
        return;
    if (kept.size() == 2) {
        out.push_back(kept.front());
        out.push_back(kept.back());
        return;
    }
    Geometries::GeoVectorT<Point> simplified;
    simplified.reserve(kept.size());
    for (std::size_t index : kept)
        simplified.push_back(line->getPoint(index));
    // From here on, position i in the line is position kept[i] in the original; second and breaks
    // use the new positions.
    line->getPoints() = simplified;

    GeometryAlgorithm::IndexVector second;
    GeometryAlgorithm::simplifyLines(length, line, second, kZero, true);
    // No inner vertex survives the full length, so only the ends are reported, already as original
    // indexes.
    if (second.size() < 3) {
        out.push_back(kept.front());
        out.push_back(kept.back());
        return;
    }
    const Geometries::GeoVectorT<Point>& v = line->getPoints();
    const std::size_t first = second.front();
    const std::size_t last = second.back();
    // The distances below are requested in squared form, so they are compared with the square of
    // length.
    const double length2 = length * length;
    std::set<std::size_t> breaks;

    // The sharpest of each kept vertex and its two neighbours; a second one
    // when the kept vertex lies between two far-apart sharper ones.
    for (std::size_t k = 1; k + 1 < second.size(); ++k) {
        const std::size_t f = second[k];
        std::vector<std::pair<double, std::size_t> > candidates;
        // f comes first so that the stable sort prefers it when deviations are equal, then f - 1.
        // An end of the line has deviation 0 and is never a candidate.
        for (std::size_t c : {f, f - 1, f + 1}) {
            const double d = deviation(v, c, first, last);
            if (d > 0)
                candidates.emplace_back(d, c);
        }
        if (candidates.empty())
            continue;
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                             return a.first > b.first;
                         });
        breaks.insert(candidates[0].second);
        // With deviations 4 at f, 9 at f - 1 and 7 at f + 1, the sorted order is f - 1, f + 1, f.
        // f - 1 is a break already, and f + 1 becomes one too if the two neighbours are more than
        // length apart.
        if (candidates[0].second != f && candidates.size() == 3 && candidates[2].second == f &&
            GeometryAlgorithm::cacPtDist(v[f - 1], v[f + 1], false) > length2)
            breaks.insert(candidates[1].second);
    }
    // Kept vertices far from the chord of the breaks around them.
    for (std::size_t k = 1; k + 1 < second.size(); ++k) {
        const std::size_t h = second[k];
        if (breaks.count(h) != 0)
            continue;
        // With breaks {3, 9}, h = 5 is measured against the chord from 3 to 9, and h = 2 against
        // the chord from first to 3. A vertex inserted here at once bounds the chords of the later
        // ones.
        const auto above = breaks.upper_bound(h);
        const std::size_t next = above == breaks.end() ? last : *above;
        const std::size_t prev = above == breaks.begin() ? first : *std::prev(above);
        if (GeometryAlgorithm::cacPtDistToLine(v[prev], v[next], v[h], true, false, kZero) > length2)
            breaks.insert(h);
    }
    // Only sharp bends stay.
    if (angle > 0) {
        const std::size_t n = v.size();
        const bool closed = line->isClosed();
        // An angle of zero or less skips this filter. The iterator moves on either through erase
        // or by the increment, since erasing invalidates the old one.
        for (auto it = breaks.begin(); it != breaks.end();) {
            const std::size_t l = *it;
            std::size_t before = 0;
            std::size_t after = 0;
            if (closed) {
                // The last vertex of a closed line repeats the first, so it is left out of the
                // wrap-around: with n = 5, vertex 0 has the neighbours 3 and 1.
                const std::size_t ring = n - 1;
                before = (l + ring - 1) % ring;
                after = (l + 1) % ring;
            } else if (l == 0 || l + 1 >= n) {
                ++it;
                continue;
            } else {
                before = l - 1;
                after = l + 1;
            }
            // The angle is taken at the vertex between its two neighbours, so a nearly straight
            // passage gives a large value and is dropped.
            if (GeometryAlgorithm::cacAngle(v[l], v[after], v[before], kZero) >= angle)
                it = breaks.erase(it);
            else
                ++it;
        }
    }
    // The set sorts the original indexes and removes duplicates. Both ends go in whatever the
    // filters decided, so the pieces cut from the result cover the whole kept line.
    std::set<unsigned long long> indexes;
    indexes.insert(kept.front());
    indexes.insert(kept.back());
    for (std::size_t l : breaks)
        indexes.insert(kept[l]);
    for (unsigned long long index : indexes)
        out.push_back(index);
}

void SkeletonLineRepairAngle::cacOptimizeBreakIndex(LineString* line, double length, double angle, IndexList& out)
{
    if (line == nullptr) {
        out.clear();
        return;
    }
    // This must be a copy and not a reference, because the next call replaces the points of line.
    const Geometries::GeoVectorT<Point> copy = line->getPoints();
    cacLineBreakIndexes(line, length, angle, out);
    line->clear(true);
    line->appendPoints(copy);
}

// Replaces each arc that has an inner break by its pieces, both in the topology and in arcs, and
// appends the nodes found at the breaks to nodes. Afterwards arcs holds the untouched arcs in
// serial order, followed by the new pieces, if anything was split.
bool SkeletonLineRepairAngle::splitArc(Algorithm::Topology* topology, double length, double angle, ArcList& arcs,
                                       NodeList& nodes)
{
    if (length == 0 || topology == nullptr || arcs.empty() || topology->getTopoArcsSize() == 0)
        return false;
    std::unique_ptr<LineString, LineRelease> work(Geometries::GeometryFactory::createLineString());
    ArcList created;
    ArcList removed;
    std::set<TopoArc*> split;
    Geometries::GeoVectorT<Point> breakPoints;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const Geometries::GeoVectorT<Point>& vertices = arc->getLineString()->getPoints();
        work->clear(true);
        work->appendPoints(vertices);
        IndexList breaks;
        cacLineBreakIndexes(work.get(), length, angle, breaks);
        if (breaks.size() <= 2)
            continue;
        // Neighbouring pieces share their break vertex: breaks {0, 4, 9} give vertices 0 to 4 and
        // 4 to 9. The pieces are taken from the full vertices of the arc, not from the simplified
        // work line.
        for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
            Geometries::GeoVectorT<Point> piece;
            for (unsigned long long i = breaks[k]; i <= breaks[k + 1]; ++i)
                piece.push_back(vertices[i]);
            TopoArc* pieceArc = TopoArc::createArc(Geometries::GeometryFactory::createLineString(std::move(piece)), true);
            if (pieceArc == nullptr)
                continue;
            pieceArc->setProperty(arc, true, false);
            created.push_back(pieceArc);
        }
        removed.push_back(arc);
        split.insert(arc);
        // The inner breaks are stored as points, since the arcs they come from are removed before
        // the node search.
        for (std::size_t k = 1; k + 1 < breaks.size(); ++k)
            breakPoints.push_back(vertices[breaks[k]]);
    }

    if (!removed.empty() && !created.empty()) {
        ArcList kept;
        for (TopoArc* arc : arcs)
            if (split.count(arc) == 0)
                kept.push_back(arc);
        std::sort(kept.begin(), kept.end(), Algorithm::TopoSerialLess());

        const bool faces = topology->getTopoBuilded();
        // Removed and created arcs count together: 400 arcs cut into 700 pieces make 1100 and
        // trigger the rebuild. Without built faces there is nothing to rebuild.
        const bool rebuild = faces && removed.size() + created.size() >= kLargeEdit;
        if (rebuild)
            topology->clearNodeArcPolygons(false, false, false);
        // The old arcs go out before their pieces come in, as both cover the same path.
        Algorithm::TopoUpdateInfo removal = topology->updateRemoveArc(removed, false);
        topology->updateArcPostProcess(removal);
        ArcList added;
        for (TopoArc* arc : created) {
            topology->addTopoArc(arc, true, -1, -1);
            if (arc != nullptr)
                added.push_back(arc);
        }
        if (rebuild) {
            topology->buildTopoPolygon();
        } else if (faces && !added.empty()) {
            // Pieces added by addTopoArc alone would lie in faces that no
            // longer match the arcs: the faces are split round them again.
            NodeList pieceNodes = Algorithm::TopologyUtil::getNodesFromArcs(added);
            Algorithm::TopoUpdateInfo insertion;
            // The call gets its own list, so added still names every piece when arcs is refilled
            // below.
            ArcList inserted = added;
            topology->updateInsertPreparedArc(inserted, pieceNodes, insertion);
            topology->updateArcPostProcess(insertion);
        }
        arcs = kept;
        for (TopoArc* arc : added)
            arcs.push_back(arc);
    }

    const double fuzzy = topology->getFuzzyTolerance();
    for (const Point& point : breakPoints) {
        Geometries::Envelope box(point.getX() - fuzzy, point.getY() - fuzzy, point.getX() + fuzzy,
                                 point.getY() + fuzzy);
        Algorithm::AlgorithmVectorT<TopoNode*> found = topology->searchTopoNodes(box);
        // A break with no node within the tolerance, or with several, is passed over rather than
        // guessed at.
        if (found.size() == 1)
            nodes.push_back(found.front());
    }
    // nodes is not cleared here, so the result says whether the list holds nodes at all, including
    // those it came with.
    return !nodes.empty();
}

bool SkeletonLineRepairAngle::splitArc(Algorithm::Topology* topology, double length, double angle, NodeList& nodes)
{
    if (length == 0 || topology == nullptr)
        return false;
    // The other overload rewrites this local list; the caller receives only the nodes.
    ArcList arcs;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    if (arcs.empty())
        return false;
    return splitArc(topology, length, angle, arcs, nodes);
}

} // namespace CartoKernel
} // namespace Vel
