#include <CartoKernel/index/EnvelopeRTree.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;

class EnvelopeIndexRecord {
public:
    typedef std::vector<std::uint64_t> Ids;

    void hits(const Envelope& envelope, Ids& out)
    {
        const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
        const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
        out = tree.searchRect(lo, hi);
    }

    void allItems(Ids& out)
    {
        if (itemEnvelopes.empty()) {
            out.clear();
            return;
        }
        hits(extent, out);
    }

    int layerOf(std::uint64_t id) const
    {
        const auto at = itemIds.find(id);
        return at == itemIds.end() ? -1 : at->second.second;
    }

    void filterLayers(const EnvelopeRTree::LayerList& layers, Ids& ids) const
    {
        if (layers.empty())
            return;
        if (layers.size() == 1) {
            const int only = layers[0];
            ids.erase(std::remove_if(ids.begin(), ids.end(), [&](std::uint64_t id) { return layerOf(id) != only; }),
                      ids.end());
            return;
        }
        const std::set<int> kept(layers.begin(), layers.end());
        ids.erase(std::remove_if(ids.begin(), ids.end(),
                                 [&](std::uint64_t id) { return kept.count(layerOf(id)) == 0; }),
                  ids.end());
    }

    Algorithm::RTree<std::uint64_t> tree;
    std::map<std::uint64_t, std::pair<int, int> > itemIds;
    std::map<std::uint64_t, Envelope> itemEnvelopes;
    Envelope extent;
};

namespace {

void toList(const std::vector<std::uint64_t>& ids, EnvelopeRTree::IdList& out)
{
    out.clear();
    out.reserve(ids.size());
    for (std::uint64_t id : ids)
        out.push_back(static_cast<int>(static_cast<std::uint32_t>(id)));
}

} // namespace

EnvelopeRTree::EnvelopeRTree() : m_index(new EnvelopeIndexRecord()) {}

EnvelopeRTree::~EnvelopeRTree() = default;

EnvelopeRTree* EnvelopeRTree::create()
{
    return new EnvelopeRTree();
}

void EnvelopeRTree::destroy(EnvelopeRTree*& index)
{
    delete index;
    index = nullptr;
}

void EnvelopeRTree::insert(const Envelope& envelope, std::uint64_t id)
{
    const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
    const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_index->tree.insertRect(lo, hi, id);
    m_index->extent.expandToInclude(envelope);
    m_index->itemEnvelopes.emplace(id, envelope);
}

void EnvelopeRTree::insert(const Envelope& envelope, std::uint64_t id, int featureId, int layerId)
{
    insert(envelope, id);
    m_index->itemIds.emplace(id, std::make_pair(featureId, layerId));
}

void EnvelopeRTree::remove(const Envelope& envelope, std::uint64_t id)
{
    const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
    const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_index->tree.removeRect(lo, hi, id);
}

// Both records go with the entries: an id inserted again after a clear is
// tested with its new envelope, not with one from before.
void EnvelopeRTree::clear()
{
    m_index->tree.removeAll();
    m_index->itemIds.clear();
    m_index->itemEnvelopes.clear();
    m_index->extent.reset();
}

bool EnvelopeRTree::search(const Envelope& envelope, IdList& out)
{
    return search(LayerList(), envelope, out);
}

bool EnvelopeRTree::search(int layerId, const Envelope& envelope, IdList& out)
{
    LayerList layers;
    layers.push_back(layerId);
    return search(layers, envelope, out);
}

bool EnvelopeRTree::search(const LayerList& layers, const Envelope& envelope, IdList& out)
{
    EnvelopeIndexRecord::Ids ids;
    m_index->hits(envelope, ids);
    m_index->filterLayers(layers, ids);
    toList(ids, out);
    return !out.empty();
}

bool EnvelopeRTree::search(int layerId, IdList& out)
{
    LayerList layers;
    layers.push_back(layerId);
    return search(layers, out);
}

bool EnvelopeRTree::search(const LayerList& layers, IdList& out)
{
    EnvelopeIndexRecord::Ids ids;
    m_index->allItems(ids);
    m_index->filterLayers(layers, ids);
    toList(ids, out);
    return !out.empty();
}

bool EnvelopeRTree::isOverlay()
{
    return isOverlay(LayerList());
}

bool EnvelopeRTree::isOverlay(const LayerList& layers)
{
    EnvelopeIndexRecord::Ids items;
    m_index->allItems(items);
    m_index->filterLayers(layers, items);
    if (items.empty())
        return false;
    EnvelopeIndexRecord::Ids found;
    for (std::uint64_t id : items) {
        const auto recorded = m_index->itemEnvelopes.find(id);
        if (recorded == m_index->itemEnvelopes.end())
            continue;
        m_index->hits(recorded->second, found);
        if (std::any_of(found.begin(), found.end(), [id](std::uint64_t other) { return other != id; }))
            return false;
    }
    return true;
}

void EnvelopeRTree::searchOverlayGroup(GroupList& groups)
{
    searchOverlayGroup(LayerList(), groups);
}

void EnvelopeRTree::searchOverlayGroup(const LayerList& layers, GroupList& groups)
{
    EnvelopeIndexRecord::Ids items;
    m_index->allItems(items);
    m_index->filterLayers(layers, items);
    if (items.empty())
        return;
    const std::unordered_set<std::uint64_t> members(items.begin(), items.end());

    std::map<std::uint64_t, std::set<std::uint64_t> > neighbours;
    EnvelopeIndexRecord::Ids found;
    for (std::uint64_t id : items) {
        if (neighbours.count(id) != 0)
            continue;
        std::set<std::uint64_t>& set = neighbours[id];
        const auto recorded = m_index->itemEnvelopes.find(id);
        if (recorded == m_index->itemEnvelopes.end()) {
            set.insert(id);
            continue;
        }
        m_index->hits(recorded->second, found);
        if (found.size() == 1) {
            set.insert(id);
            continue;
        }
        for (std::uint64_t other : found)
            if (members.count(other) != 0)
                set.insert(other);
    }

    // Depth-first fill from each seed not yet grouped, in item order; the
    // fill runs until its stack is empty.
    std::unordered_set<std::uint64_t> grouped;
    for (std::uint64_t seed : items) {
        if (grouped.count(seed) != 0)
            continue;
        std::set<std::uint64_t> group;
        group.insert(seed);
        std::vector<std::uint64_t> stack(1, seed);
        while (!stack.empty()) {
            const std::uint64_t a = stack.back();
            stack.pop_back();
            for (std::uint64_t e : neighbours[a]) {
                if (group.insert(e).second)
                    stack.push_back(e);
            }
        }
        grouped.insert(group.begin(), group.end());
        IdList list;
        for (std::uint64_t id : group)
            list.push_back(static_cast<int>(static_cast<std::uint32_t>(id)));
        groups.push_back(list);
    }
}

} // namespace CartoKernel
} // namespace Vel
