// The connection step: contour pieces that meet end to end become one line.

#include <IsolineKernel/kernel/IsolineKernel.h>

#include "LayerOutput.h"
#include "TerrainSteps.h"

#include <Algorithm/noding/LineStringsMerger.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <StoreCore/Feature.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using terrain_steps::FeaturePtr;
using terrain_steps::LinePtr;
using terrain_steps::lineOf;

namespace {

// Pieces meeting within this distance are joined by the merge.
constexpr double kMergeTolerance = 0.01;
constexpr int kFrameSides = 4;
// Relative length change a merge may make by rounding alone.
constexpr double kLengthTolerance = 1e-9;

bool isRing(const TopoArc* arc) { return arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode(); }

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
    auto append = [&](const Geometries::LineString* piece, bool along) {
        const auto& vertices = piece->getPoints();
        const std::size_t n = vertices.size();
        for (std::size_t i = points.empty() ? 0 : 1; i < n; ++i)
            points.push_back(vertices[along ? i : n - 1 - i]);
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

} // namespace

// The walks that collect the pieces reached from one piece through nodes.
// A node is followed through its first two spokes only: at a node where
// more pieces meet, the spoke that is not the current piece among spokes 0
// and 1 continues the chain. A walk stops at a piece already in the chain,
// at a piece an earlier chain wrote (so that no piece is written twice where
// three or more meet) and at a ring, which is written on its own.
class IsolineKernel::ChainWalk {
public:
    ChainWalk(const TopoArc* origin, const std::set<int>& written) : m_origin(origin), m_written(written) {}

    // The start walk, then the end walk, from the origin.
    std::vector<int> collect()
    {
        walk(m_origin, false);
        walk(m_origin, true);
        return m_ids;
    }

private:
    bool taken(const TopoArc* arc) const
    {
        return arc == m_origin || m_written.count(arc->getID()) != 0
            || std::find(m_ids.begin(), m_ids.end(), arc->getID()) != m_ids.end() || isRing(arc);
    }

    // Backward from the start node (forward false) or forward from the end
    // node; a piece met the other way round turns the walk around.
    void walk(const TopoArc* arc, bool forward)
    {
        while (arc != nullptr) {
            const TopoNode* node = forward ? arc->getEndNode() : arc->getStartNode();
            if (node == nullptr || node->getArcSpokeSize() < 2)
                return;
            const TopoArc* first = node->getSpoke(0);
            const bool firstIsCurrent = forward ? first->getStartNode() == arc->getStartNode()
                                                : first->getEndNode() == arc->getEndNode();
            const TopoArc* neighbour = firstIsCurrent ? node->getSpoke(1) : first;
            if (neighbour == nullptr || taken(neighbour))
                return;
            m_ids.push_back(neighbour->getID());
            const bool turnsAround = forward ? neighbour->getEndNode() == node : neighbour->getStartNode() == node;
            if (turnsAround)
                forward = !forward;
            arc = neighbour;
        }
    }

    const TopoArc* m_origin;
    const std::set<int>& m_written;
    std::vector<int> m_ids;
};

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
    // their positions by id; all but the last four (the frame sides) go
    // into the topology. A layer without a full frame is copied as it is.
    std::vector<FeaturePtr> features;
    std::unordered_map<int, std::size_t> positions;
    positions.reserve(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<int> readOrder;
    Algorithm::Topology topology;
    const int pieces = count - kFrameSides;
    while (StoreCore::Feature* read = source->GetNextFeature()) {
        features.emplace_back(read);
        const StoreCore::Feature* feature = features.back().get();
        readOrder.push_back(feature->FID());
        positions.emplace(feature->FID(), features.size() - 1);
        if (static_cast<int>(readOrder.size()) > pieces)
            continue;
        const Geometries::LineString* line = lineOf(feature);
        if (line == nullptr)
            continue;
        TopoArc* arc = TopoArc::createArc(const_cast<Geometries::LineString*>(line), false);
        arc->setID(feature->FID());
        topology.addTopoArc(arc, true, -1, -1);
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

    std::set<int> done;
    std::vector<const Geometries::LineString*> merging;
    if (pieces > 0) {
        for (std::size_t a = 0; a < topology.getTopoArcsSize(); ++a) {
            const TopoArc* arc = topology.getTopoArc(a);
            if (arc == nullptr || done.count(arc->getID()) != 0)
                continue;
            const bool alone = isRing(arc)
                || (arc->getStartNode() != nullptr && arc->getEndNode() != nullptr
                    && arc->getStartNode()->getArcSpokeSize() == 1 && arc->getEndNode()->getArcSpokeSize() == 1);
            std::vector<int> chain;
            if (!alone)
                chain = ChainWalk(arc, done).collect();
            if (chain.empty()) {
                copyFeature(arc->getID());
                done.insert(arc->getID());
                continue;
            }
            chain.push_back(arc->getID());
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
            done.insert(chain.begin(), chain.end());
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
