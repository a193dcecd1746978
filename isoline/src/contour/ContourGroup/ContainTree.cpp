// The containment tree of the closed contours.

#include <IsolineKernel/contour/ContourGroup.h>

#include "../BandedRing.h"

#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>

namespace Vel {
namespace IsolineKernel {

namespace {

// Rings of at least this many vertices are tested over their banded edges.
constexpr std::uint64_t kBandedRingSize = 512;

struct Candidate {
    ContourLine* record;
    const Geometries::Polygon* polygon;
    Geometries::Envelope envelope;
    double width;
    double height;
};

// Narrower first, then lower; equal boxes keep ascending line ID.
bool narrower(const Candidate& a, const Candidate& b)
{
    if (a.width != b.width)
        return a.width < b.width;
    if (a.height != b.height)
        return a.height < b.height;
    return a.record->getLineID() < b.record->getLineID();
}

} // namespace

const Geometries::Polygon* ContourGroup::cachedPolygon(const ContourLine* record)
{
    auto found = m_polygonCache.find(record->getLineID());
    if (found != m_polygonCache.end())
        return found->second.get();
    Geometries::Polygon* polygon = record->isOpen()
        ? getContourNodePolygon(static_cast<const OpenContourLine*>(record))
        : getContourPolygon(record, false);
    if (polygon == nullptr)
        return nullptr;
    m_envelopeCache[record->getLineID()] = polygon->getEnvelope();
    return (m_polygonCache[record->getLineID()] = PolygonPtr(polygon)).get();
}

const Geometries::Envelope& ContourGroup::cachedEnvelope(const ContourLine* record)
{
    cachedPolygon(record);
    return m_envelopeCache[record->getLineID()];
}

NeighborNode* ContourGroup::newNode(ContourLine* record)
{
    auto* node = new NeighborNode();
    node->setData(record);
    m_builtNodes.push_back(node);
    if (record != nullptr)
        m_contourNodes.emplace(record->getLineID(), node);
    return node;
}

std::unique_ptr<NeighborTree> ContourGroup::buildClosedContainTree()
{
    std::vector<Candidate> candidates;
    candidates.reserve(m_closedContourIDs.size());
    for (int id : m_closedContourIDs) {
        ContourLine* record = getContour(id);
        const Geometries::Polygon* polygon = cachedPolygon(record);
        const Geometries::Envelope& envelope = cachedEnvelope(record);
        candidates.push_back({record, polygon, envelope, envelope.getWidth(), envelope.getHeight()});
    }
    // Processing from narrow to wide records every child before its parent
    // is made.
    std::stable_sort(candidates.begin(), candidates.end(), narrower);

    // Packed at once: the parent choice below does not depend on the order
    // a search returns its hits in.
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> tree;
    {
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<std::uint64_t> ids;
        rects.reserve(candidates.size());
        ids.reserve(candidates.size());
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const Geometries::Envelope& e = candidates[k].envelope;
            rects.push_back({{e.getMinX(), e.getMinY()}, {e.getMaxX(), e.getMaxY()}});
            ids.push_back(static_cast<std::uint64_t>(k));
        }
        tree.bulkLoad(rects, ids);
    }

    auto root = std::make_unique<NeighborTree>(newNode(nullptr));
    std::vector<NeighborNode*> slots(candidates.size(), nullptr);
    std::vector<std::vector<std::size_t>> pending(candidates.size());
    std::vector<NeighborNode*> topLevel;
    std::vector<std::uint64_t> hits;
    // A wide ring is asked by every ring inside its box: over its banded
    // edges each test reads one band, not every vertex.
    BandedRings banded;
    // Tested at a vertex of the ring that does not lie on the container.
    auto contains = [&banded](const Candidate& container, const Geometries::LineString& line) {
        const Geometries::LinearRing* ring = container.polygon->getExteriorRing();
        if (ring != nullptr && ring->getPointsCount() >= kBandedRingSize)
            if (const BandedRing* bands = banded.of(*container.polygon))
                return bands->containsLikeRing(
                    sideProbe(line, [bands](const Geometries::Point& p) { return bands->touches(p); }));
        return container.polygon->containPoint(
            sideProbe(line, [ring](const Geometries::Point& p) { return ring != nullptr && onLine(*ring, p); }));
    };
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        NeighborNode* node = newNode(candidates[k].record);
        slots[k] = node;
        for (std::size_t child : pending[k]) {
            slots[child]->setParent(node);
            node->addChildren(slots[child]);
        }
        const Geometries::Envelope& e = candidates[k].envelope;
        const double lo[2] = {e.getMinX(), e.getMinY()};
        const double hi[2] = {e.getMaxX(), e.getMaxY()};
        const Geometries::LineString& line = *candidates[k].record->getLineString();
        std::size_t parent = candidates.size();
        hits.clear();
        tree.searchRect(lo, hi, hits);
        // The sorted position orders by width, height and line ID, so the
        // lowest position that contains the ring is the narrowest container:
        // the hits are tried in that order and the first one found ends the
        // search (the wider ancestors need no point test).
        std::sort(hits.begin(), hits.end());
        for (std::uint64_t hit : hits) {
            if (hit <= k || !candidates[hit].envelope.contain(e) || !contains(candidates[hit], line))
                continue;
            parent = static_cast<std::size_t>(hit);
            break;
        }
        if (parent == candidates.size())
            topLevel.push_back(node);
        else
            pending[parent].push_back(k);
    }
    // Top-level nodes keep a null parent until the neighbour tree adopts
    // them; ascending line ID.
    std::sort(topLevel.begin(), topLevel.end(),
              [](const NeighborNode* a, const NeighborNode* b) { return a->getData()->getLineID() < b->getData()->getLineID(); });
    for (NeighborNode* node : topLevel)
        root->getRoot()->addChildren(node);
    return root;
}

} // namespace IsolineKernel
} // namespace Vel
