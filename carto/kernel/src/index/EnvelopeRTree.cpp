#include <CartoKernel/index/EnvelopeRTree.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>
#include "../aggregate/IndexSets.h"

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;

// The tree, whose leaves can be walked with their rectangles in the order
// a search meets them when its window holds them all.
class EnvelopeTree : public Algorithm::RTree<std::uint64_t> {
public:
    // Calls visit(rect, id) for every entry, in search order, until visit
    // answers false; false when it was stopped.
    template <class Visit>
    bool forEachEntry(Visit&& visit) const
    {
        return walk(m_rootNode, visit);
    }

private:
    template <class Visit>
    static bool walk(const Node* node, Visit& visit)
    {
        for (int i = 0; i < node->m_count; ++i) {
            const Branch& branch = node->m_branch[i];
            if (node->isInternal() ? !walk(branch.m_child, visit) : !visit(branch.m_rect, branch.m_data))
                return false;
        }
        return true;
    }
};

// What is recorded for an id: its first envelope and its first ID pair.
struct EnvelopeItemRecord {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    int featureId = -1;
    int layerId = -1;
    bool present = false;
    bool hasIds = false;

    Envelope envelope() const { return Envelope(minX, minY, maxX, maxY); }
};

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
        if (recordCount == 0) {
            out.clear();
            return;
        }
        hits(extent, out);
    }

    const EnvelopeItemRecord* find(std::uint64_t id) const
    {
        if (id < dense.size())
            return dense[id].present ? &dense[id] : nullptr;
        if (sparse.empty())
            return nullptr;
        const auto at = sparse.find(id);
        return at == sparse.end() || !at->second.present ? nullptr : &at->second;
    }

    // The record of the id, made (not present yet) when there is none.
    // Ids up to about twice the number of records live in a vector indexed
    // by the id; larger ones in a hash table.
    EnvelopeItemRecord& slot(std::uint64_t id)
    {
        if (id >= dense.size() && id < 2 * static_cast<std::uint64_t>(recordCount) + 64)
            growDense(std::max<std::uint64_t>(id + 1, 2 * static_cast<std::uint64_t>(dense.size())));
        if (id < dense.size())
            return dense[id];
        return sparse[id];
    }

    // Records the envelope unless the id has one; false when it had.
    bool recordEnvelope(std::uint64_t id, const Envelope& envelope)
    {
        EnvelopeItemRecord& record = slot(id);
        if (record.present)
            return false;
        record.present = true;
        record.minX = envelope.getMinX();
        record.minY = envelope.getMinY();
        record.maxX = envelope.getMaxX();
        record.maxY = envelope.getMaxY();
        ++recordCount;
        return true;
    }

    // Makes room at once for count records whose largest id is given.
    void reserveRecords(std::uint64_t largest, std::size_t count)
    {
        if (largest >= dense.size() && largest < 2 * static_cast<std::uint64_t>(recordCount + count) + 64)
            growDense(largest + 1);
    }

    void clearRecords()
    {
        dense.clear();
        sparse.clear();
        recordCount = 0;
    }

    int layerOf(std::uint64_t id) const
    {
        const EnvelopeItemRecord* record = find(id);
        return record != nullptr && record->hasIds ? record->layerId : -1;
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

    EnvelopeTree tree;
    Envelope extent;
    // True while every id has had one entry at most since the last clear,
    // so that each entry of the tree lies exactly on its id's recorded
    // envelope and each id appears once.
    bool singleEntries = true;

private:
    void growDense(std::uint64_t size)
    {
        dense.resize(size);
        // Records kept in the hash table move to the vector once their id
        // falls in its range, so that each id has one place.
        for (auto it = sparse.begin(); it != sparse.end();) {
            if (it->first < size) {
                dense[it->first] = it->second;
                it = sparse.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::vector<EnvelopeItemRecord> dense;
    std::unordered_map<std::uint64_t, EnvelopeItemRecord> sparse;
    std::size_t recordCount = 0;
};

namespace {

void toList(const std::vector<std::uint64_t>& ids, EnvelopeRTree::IdList& out)
{
    out.clear();
    out.reserve(ids.size());
    for (std::uint64_t id : ids)
        out.push_back(static_cast<int>(static_cast<std::uint32_t>(id)));
}


// An entry as the sweep sees it: its extent along the sweep axis (lo, hi),
// across it (crossLo, crossHi), and its position in search order.
struct SweepEntry {
    double lo, hi, crossLo, crossHi;
    std::uint32_t position;
};

// The groups of overlapping entries, found without a search per entry when
// every entry stands alone on its id's recorded envelope and every envelope
// is a proper rectangle: overlap is then symmetric, each group is a
// connected component of the overlap graph, and the depth-first fill of
// the searching form reaches exactly that component from its first member
// in search order. So the components come from one sweep over the entries
// sorted along an axis, and are listed by their first member in search
// order, each member list in ascending id order, as the searching form
// lists them. False (nothing appended) when the entries do not qualify.
bool groupBySweep(EnvelopeIndexRecord& index, const EnvelopeRTree::LayerList& layers,
                  EnvelopeRTree::GroupList& groups)
{
    if (!index.singleEntries)
        return false;
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    const bool proper = index.tree.forEachEntry([&](const Algorithm::RTreeRect& rect, std::uint64_t id) {
        // A NaN fails both tests, and so does an inverted (empty) rectangle.
        if (!(rect.m_min[0] <= rect.m_max[0]) || !(rect.m_min[1] <= rect.m_max[1]))
            return false;
        rects.push_back(rect);
        ids.push_back(id);
        return true;
    });
    if (!proper)
        return false;
    if (!layers.empty()) {
        const std::set<int> kept(layers.begin(), layers.end());
        std::size_t keptCount = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (kept.count(index.layerOf(ids[i])) == 0)
                continue;
            rects[keptCount] = rects[i];
            ids[keptCount] = ids[i];
            ++keptCount;
        }
        rects.resize(keptCount);
        ids.resize(keptCount);
    }
    const std::size_t n = ids.size();
    if (n == 0)
        return true;
    if (n > UINT32_MAX)
        return false;

    // Sweep along the axis across which the entries are spread thinner
    // (the fewer entries a strip as wide as one entry meets, the fewer
    // pairs are tested), in bands across it some entries deep: an entry
    // goes into each band it reaches, and only entries sharing a band are
    // tested. A pair found in two bands is joined twice, which is harmless.
    double low[2], high[2], covered[2];
    for (int axis = 0; axis < 2; ++axis) {
        low[axis] = rects[0].m_min[axis];
        high[axis] = rects[0].m_max[axis];
        covered[axis] = 0.0;
        for (const Algorithm::RTreeRect& rect : rects) {
            low[axis] = std::min(low[axis], rect.m_min[axis]);
            high[axis] = std::max(high[axis], rect.m_max[axis]);
            covered[axis] += rect.m_max[axis] - rect.m_min[axis];
        }
    }
    // Entries all on one line across an axis share one strip.
    const auto spread = [&](int axis) {
        return high[axis] > low[axis] ? covered[axis] / (high[axis] - low[axis]) : HUGE_VAL;
    };
    const int axis = spread(1) < spread(0) ? 1 : 0;
    const int cross = 1 - axis;

    // Bands eight mean entry sizes deep, so that few entries reach two; a
    // set whose entries would be listed more than twice over on average
    // (some reaching across many bands) is swept in one band.
    const double depth = 8.0 * covered[cross] / static_cast<double>(n);
    const double span = high[cross] - low[cross];
    std::size_t bands = 1;
    if (depth > 0.0 && std::isfinite(span) && std::isfinite(depth))
        bands = static_cast<std::size_t>(std::min(static_cast<double>(n), std::floor(span / depth) + 1.0));
    const auto bandOf = [&](double at) -> std::size_t {
        if (bands == 1)
            return 0;
        const double band = (at - low[cross]) / depth;
        return band < static_cast<double>(bands - 1) ? static_cast<std::size_t>(band) : bands - 1;
    };
    std::size_t listed = n;
    if (bands > 1) {
        listed = 0;
        for (const Algorithm::RTreeRect& rect : rects)
            listed += bandOf(rect.m_max[cross]) - bandOf(rect.m_min[cross]) + 1;
        if (listed > 2 * n) {
            bands = 1;
            listed = n;
        }
    }
    // Entries placed band by band (a counting sort), then each band
    // sorted along the axis.
    std::vector<std::size_t> bandStart(bands + 1, 0);
    for (const Algorithm::RTreeRect& rect : rects) {
        const std::size_t last = bandOf(rect.m_max[cross]);
        for (std::size_t band = bandOf(rect.m_min[cross]); band <= last; ++band)
            ++bandStart[band + 1];
    }
    for (std::size_t band = 0; band < bands; ++band)
        bandStart[band + 1] += bandStart[band];
    std::vector<SweepEntry> sweep(listed);
    {
        std::vector<std::size_t> next(bandStart.begin(), bandStart.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const Algorithm::RTreeRect& rect = rects[i];
            const SweepEntry entry{rect.m_min[axis], rect.m_max[axis], rect.m_min[cross], rect.m_max[cross],
                                   static_cast<std::uint32_t>(i)};
            const std::size_t last = bandOf(rect.m_max[cross]);
            for (std::size_t band = bandOf(rect.m_min[cross]); band <= last; ++band)
                sweep[next[band]++] = entry;
        }
    }
    const auto alongAxis = [](const SweepEntry& a, const SweepEntry& b) { return a.lo < b.lo; };
    for (std::size_t band = 0; band < bands; ++band)
        std::sort(sweep.begin() + static_cast<std::ptrdiff_t>(bandStart[band]),
                  sweep.begin() + static_cast<std::ptrdiff_t>(bandStart[band + 1]), alongAxis);

    // Touching counts as overlapping, as in the tree's own test.
    IndexSets sets(n);
    for (std::size_t band = 0; band < bands; ++band) {
        const std::size_t end = bandStart[band + 1];
        for (std::size_t i = bandStart[band]; i < end; ++i) {
            const SweepEntry& a = sweep[i];
            for (std::size_t j = i + 1; j < end && sweep[j].lo <= a.hi; ++j) {
                const SweepEntry& b = sweep[j];
                if (b.crossLo <= a.crossHi && a.crossLo <= b.crossHi)
                    sets.unite(a.position, b.position);
            }
        }
    }

    // Groups numbered by their first member in search order (the root),
    // members placed by a counting sort.
    std::vector<std::uint32_t> groupOf(n);
    std::vector<std::size_t> first(1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = sets.find(i);
        if (root == i) {
            groupOf[i] = static_cast<std::uint32_t>(first.size() - 1);
            first.push_back(0);
        } else {
            groupOf[i] = groupOf[root];
        }
        ++first[groupOf[i] + 1];
    }
    const std::size_t count = first.size() - 1;
    for (std::size_t g = 0; g < count; ++g)
        first[g + 1] += first[g];
    std::vector<std::uint64_t> members(n);
    std::vector<std::size_t> fill(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        members[fill[groupOf[i]]++] = ids[i];

    const std::size_t before = groups.size();
    groups.resize(before + count);
    for (std::size_t g = 0; g < count; ++g) {
        const auto from = members.begin() + static_cast<std::ptrdiff_t>(first[g]);
        const auto to = members.begin() + static_cast<std::ptrdiff_t>(first[g + 1]);
        if (to - from > 1)
            std::sort(from, to);
        EnvelopeRTree::IdList& list = groups[before + g];
        list.resize(static_cast<std::size_t>(to - from));
        int* out = list.data();
        for (auto it = from; it != to; ++it)
            *out++ = static_cast<int>(static_cast<std::uint32_t>(*it));
    }
    return true;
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
    if (!m_index->recordEnvelope(id, envelope))
        m_index->singleEntries = false;
}

void EnvelopeRTree::insert(const Envelope& envelope, std::uint64_t id, int featureId, int layerId)
{
    insert(envelope, id);
    EnvelopeItemRecord& record = m_index->slot(id);
    if (!record.hasIds) {
        record.hasIds = true;
        record.featureId = featureId;
        record.layerId = layerId;
    }
}

void EnvelopeRTree::bulkLoad(const std::vector<LoadItem>& items)
{
    clear();
    std::uint64_t largest = 0;
    for (const LoadItem& item : items)
        largest = std::max(largest, item.id);
    m_index->reserveRecords(largest, items.size());
    std::vector<EnvelopeTree::Branch> branches(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Envelope& envelope = items[i].envelope;
        branches[i].m_rect =
            Algorithm::RTreeRect{{envelope.getMinX(), envelope.getMinY()}, {envelope.getMaxX(), envelope.getMaxY()}};
        branches[i].m_data = items[i].id;
        m_index->extent.expandToInclude(envelope);
        if (!m_index->recordEnvelope(items[i].id, envelope))
            m_index->singleEntries = false;
    }
    m_index->tree.bulkLoad(branches);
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
    m_index->clearRecords();
    m_index->extent.reset();
    m_index->singleEntries = true;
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
        const EnvelopeItemRecord* recorded = m_index->find(id);
        if (recorded == nullptr)
            continue;
        m_index->hits(recorded->envelope(), found);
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
    if (groupBySweep(*m_index, layers, groups))
        return;
    // The general form: a search per item from its recorded envelope.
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
        const EnvelopeItemRecord* recorded = m_index->find(id);
        if (recorded != nullptr)
            m_index->hits(recorded->envelope(), found);
        if (recorded == nullptr || found.size() == 1) {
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
