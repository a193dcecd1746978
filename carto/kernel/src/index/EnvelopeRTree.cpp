#include <CartoKernel/index/EnvelopeRTree.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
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
        out.clear();
        tree.searchRect(lo, hi, out);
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
    std::unordered_map<std::uint64_t, std::pair<int, int> > itemIds;
    std::unordered_map<std::uint64_t, Envelope> itemEnvelopes;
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

void EnvelopeRTree::bulkLoad(const std::vector<LoadItem>& items)
{
    clear();
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    rects.reserve(items.size());
    ids.reserve(items.size());
    m_index->itemEnvelopes.reserve(items.size());
    for (const LoadItem& item : items) {
        const Envelope& envelope = item.envelope;
        rects.push_back(
            Algorithm::RTreeRect{{envelope.getMinX(), envelope.getMinY()}, {envelope.getMaxX(), envelope.getMaxY()}});
        ids.push_back(item.id);
        m_index->extent.expandToInclude(envelope);
        m_index->itemEnvelopes.emplace(item.id, envelope);
    }
    m_index->tree.bulkLoad(rects, ids);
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
    // Distinct items get dense positions, in item order.
    std::unordered_map<std::uint64_t, std::size_t> position;
    position.reserve(items.size());
    std::vector<std::uint64_t> distinct;
    distinct.reserve(items.size());
    for (std::uint64_t id : items) {
        if (position.emplace(id, distinct.size()).second)
            distinct.push_back(id);
    }

    // Neighbour sets as positions of ids in ascending id order (position
    // order is not id order, so each set is sorted by id), all in one list:
    // the set of position k runs from first[k] to first[k + 1].
    std::vector<std::size_t> first(distinct.size() + 1, 0);
    std::vector<std::size_t> sets;
    sets.reserve(2 * distinct.size());
    EnvelopeIndexRecord::Ids found;
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        const std::uint64_t id = distinct[k];
        const auto recorded = m_index->itemEnvelopes.find(id);
        if (recorded != m_index->itemEnvelopes.end())
            m_index->hits(recorded->second, found);
        if (recorded == m_index->itemEnvelopes.end() || found.size() == 1) {
            sets.push_back(k);
        } else {
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            for (std::uint64_t other : found) {
                const auto at = position.find(other);
                if (at != position.end())
                    sets.push_back(at->second);
            }
        }
        first[k + 1] = sets.size();
    }

    // Depth-first fill from each seed not yet grouped, in item order; the
    // fill runs until its stack is empty. A member of an earlier group that
    // a later one reaches (possible when an id's entries lie apart from its
    // recorded envelope) joins the later group too.
    std::vector<bool> grouped(distinct.size(), false);
    std::vector<std::size_t> stamp(distinct.size(), SIZE_MAX);
    std::vector<std::size_t> stack;
    std::vector<std::uint64_t> members;
    for (std::size_t seed = 0; seed < distinct.size(); ++seed) {
        if (grouped[seed])
            continue;
        members.assign(1, distinct[seed]);
        grouped[seed] = true;
        stamp[seed] = seed;
        stack.assign(1, seed);
        while (!stack.empty()) {
            const std::size_t a = stack.back();
            stack.pop_back();
            for (std::size_t n = first[a]; n < first[a + 1]; ++n) {
                const std::size_t e = sets[n];
                if (stamp[e] == seed)
                    continue;
                stamp[e] = seed;
                grouped[e] = true;
                members.push_back(distinct[e]);
                stack.push_back(e);
            }
        }
        std::sort(members.begin(), members.end());
        IdList list;
        list.reserve(members.size());
        for (std::uint64_t id : members)
            list.push_back(static_cast<int>(static_cast<std::uint32_t>(id)));
        groups.push_back(list);
    }
}

} // namespace CartoKernel
} // namespace Vel
