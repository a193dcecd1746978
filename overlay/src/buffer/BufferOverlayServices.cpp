#include "BufferOverlayServices.h"

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/neighbour/LinearRingDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

void removeHolesOf(Polygon* polygon, double threshold)
{
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i > 0; --i)
        if (polygon->getInteriorRing(i - 1)->getAera() < threshold)
            polygon->removeInteriorRing(i - 1, true);
}

bool isLine(GeometryType type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing;
}

// The line a source offers to the line distance: itself, or a polygon's
// exterior ring.
const LineString* lineOf(const Geometry* geometry)
{
    const GeometryType type = geometry->getGeometryType();
    if (isLine(type))
        return static_cast<const LineString*>(geometry);
    if (type == Geometries::GeometryType_Polygon)
        return static_cast<const Polygon*>(geometry)->getExteriorRing();
    return nullptr;
}

// The nearest points of the two sources by the rules of the kinds; false
// when the pair gets no link.
bool nearestPoints(const Geometry* s, const Geometry* t, CartoKernel::LineStringDistance& lineDistance,
                   CartoKernel::LinearRingDistance& ringDistance, Point& p, Point& q)
{
    using CartoKernel::LineStringDistance;
    const GeometryType c = s->getGeometryType();
    const GeometryType k = t->getGeometryType();
    if (c == Geometries::GeometryType_Point) {
        p = *static_cast<const Point*>(s);
        if (k == Geometries::GeometryType_Point) {
            q = *static_cast<const Point*>(t);
            return true;
        }
        const LineString* line = k == Geometries::GeometryType_Polygon || isLine(k) ? lineOf(t) : nullptr;
        return line != nullptr && LineStringDistance::cacNearestPoint(p, line, q, true);
    }
    if (c == Geometries::GeometryType_Polygon && k == Geometries::GeometryType_Polygon) {
        const auto* ringA = static_cast<const Polygon*>(s)->getExteriorRing();
        const auto* ringB = static_cast<const Polygon*>(t)->getExteriorRing();
        if (ringA == nullptr || ringB == nullptr)
            return false;
        ringDistance.reset();
        ringDistance.setLinearRingA(ringA);
        ringDistance.setLinearRingB(ringB);
        std::uint64_t indexA = 0;
        std::uint64_t indexB = 0;
        return ringDistance.process(p, q, indexA, indexB);
    }
    if (k == Geometries::GeometryType_Point) {
        if (!isLine(c))
            return false; // a polygon's side makes no link to a point
        q = *static_cast<const Point*>(t);
        return LineStringDistance::cacNearestPoint(q, static_cast<const LineString*>(s), p, true);
    }
    const LineString* a = lineOf(s);
    const LineString* b = lineOf(t);
    if (a == nullptr || b == nullptr)
        return false;
    // The line distance indexes the lines it is given; they stay the
    // caller's sources.
    lineDistance.addLine(const_cast<LineString*>(a));
    lineDistance.addLine(const_cast<LineString*>(b));
    return lineDistance.calcMinDis(a, b, &p, &q, -1) > 0;
}

// A link being made: the neighbour, its source and the line.
struct MadeLink {
    BufferOverlayServices::BufferKey other;
    const Geometry* source;
    LineString* line;
};

// The working lists of connectNeighbourSources, kept on the thread with
// their room from one call to the next.
struct WorkingLists {
    std::vector<BufferOverlayServices::BufferKey> linked;
    std::vector<MadeLink> made;
    std::vector<std::pair<BufferOverlayServices::BufferKey, std::size_t>> order;
};

// The calling thread's lists, looked up once per call: the compiler would
// otherwise ask for the thread's storage again after every call it makes.
[[gnu::noinline]] WorkingLists& workingLists()
{
    thread_local WorkingLists lists;
    return lists;
}

// Fetches the memory from `before` bytes ahead of an object to `after`
// bytes past its start, a cache line at a time (addresses computed as
// numbers: a fetch is only a hint and reads nothing).
void fetchAround(const void* object, int before, int after)
{
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    for (int offset = -before; offset <= after; offset += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(address + static_cast<std::uintptr_t>(offset)));
}

// Asks the allocator for a block larger than any line or map entry and
// gives it straight back. glibc keeps freed small blocks in lists by size
// and hands them out again last freed first, so what is allocated next is
// scattered over the places of what was freed, in no useful order; a
// request for a block above its small sizes (1 KiB) first merges the freed
// small blocks with their free neighbours into contiguous space, from which
// the next small blocks are cut one after the other. The links of a round,
// the caller's adjacency sets and the links' later walks all run faster
// over memory laid out in the order it was allocated (measured on the 10k
// building buffers of the overlay bench: making the links, grouping and
// releasing them took about a quarter less time). Results never depend on
// it; with another allocator it is one allocation.
void mergeFreedBlocks()
{
    constexpr std::size_t kLargeRequest = 4096; // above the small sizes, far below mmap's threshold
    void* volatile block = std::malloc(kLargeRequest);
    std::free(block);
}

} // namespace

void BufferOverlayServices::removeSmallHoles(Geometry* geometry, double threshold)
{
    if (geometry == nullptr)
        return;
    // Collections nest: walked with an explicit stack.
    std::vector<Geometry*> stack{geometry};
    while (!stack.empty()) {
        Geometry* current = stack.back();
        stack.pop_back();
        if (current == nullptr)
            continue;
        switch (current->getGeometryType()) {
        case Geometries::GeometryType_Polygon:
            removeHolesOf(static_cast<Polygon*>(current), threshold);
            break;
        case Geometries::GeometryType_MultiPolygon:
            for (Geometry* member : *static_cast<Geometries::GeometryCollection*>(current))
                if (member != nullptr)
                    removeHolesOf(static_cast<Polygon*>(member), threshold);
            break;
        case Geometries::GeometryType_GeometryCollection:
            for (Geometry* member : *static_cast<Geometries::GeometryCollection*>(current))
                stack.push_back(member);
            break;
        default:
            break;
        }
    }
}

void BufferOverlayServices::removeSmallRings(Geometries::GeoVectorT<Geometry*>& geometries, double threshold)
{
    if (threshold == 0)
        return;
    for (Geometry* geometry : geometries)
        if (geometry != nullptr)
            removeSmallHoles(geometry, threshold);
}

bool BufferOverlayServices::connectNeighbourSources(BufferKey buffer, const std::vector<BufferKey>& neighbours,
                                                    const SourceMap& sources,
                                                    CartoKernel::LineStringDistance& lineDistance,
                                                    CartoKernel::LinearRingDistance& ringDistance, LinkMap& links,
                                                    double extension, double tolerance)
{
    const auto own = sources.find(buffer);
    if (own == sources.end() || own->second == nullptr)
        return false;
    const Geometry* s = own->second;
    // An empty link map starts a round of links: what was freed since the
    // last round (its links, the caller's adjacency and groups) is merged
    // first, so that this round's lines and entries lie in the order they
    // are made.
    if (links.empty())
        mergeFreedBlocks();
    WorkingLists& lists = workingLists();
    // The buffer's entries, (buffer, x) by ascending x, are read once: they
    // tell which neighbours are linked already, so a neighbour costs no
    // search of the map.
    std::vector<BufferKey>& linked = lists.linked;
    linked.clear();
    auto blockEnd = links.lower_bound({buffer, 0});
    const auto blockBegin = blockEnd;
    for (; blockEnd != links.end() && blockEnd->first.first == buffer; ++blockEnd)
        linked.push_back(blockEnd->first.second);
    // The new links, made first and entered into the map together at the
    // end: the buffer's own entries in key order after their neighbours in
    // the map, then the reverse entries. The neighbours' sources are all
    // looked up before any is measured, their objects fetched ahead.
    using Made = MadeLink;
    std::vector<Made>& made = lists.made;
    made.clear();
    for (BufferKey neighbour : neighbours) {
        if (neighbour == buffer || std::binary_search(linked.begin(), linked.end(), neighbour))
            continue;
        if (std::any_of(made.begin(), made.end(), [neighbour](const Made& m) { return m.other == neighbour; }))
            continue;
        made.push_back({neighbour, nullptr, nullptr});
    }
    // Their sources, looked up in key order: neighbours with close keys sit
    // close together in the source map, so each is first sought a few
    // entries on from the previous one (from the buffer's own entry for the
    // first), and from the root only when it is not there.
    std::vector<std::pair<BufferKey, std::size_t>>& order = lists.order;
    order.clear();
    for (std::size_t k = 0; k < made.size(); ++k)
        order.emplace_back(made[k].other, k);
    std::sort(order.begin(), order.end());
    constexpr int kSourceSteps = 4;
    auto at = own;
    for (const auto& [key, k] : order) {
        auto found = at;
        for (int step = 0; step < kSourceSteps && found != sources.end() && found->first < key; ++step)
            ++found;
        if (found == sources.end() || found->first != key) {
            // Not within reach: either absent (passed over, the walk ended
            // on a later key having started below this one) or further on.
            if (found != sources.end() && found->first > key && at->first < key)
                continue;
            found = sources.find(key);
            if (found == sources.end())
                continue;
        }
        at = found;
        made[k].source = found->second;
        // The source with the memory around it, where the parts made with
        // it (rings, their vertex lists and storage) usually lie.
        if (found->second != nullptr)
            fetchAround(found->second, 256, 256);
    }
    made.erase(std::remove_if(made.begin(), made.end(), [](const Made& m) { return m.source == nullptr; }),
               made.end());
    // Then the lines they offer and those lines' vertices, a level at a
    // time, so that the fetches of all neighbours overlap.
    const LineString* offered[16];
    const std::size_t ahead = std::min<std::size_t>(made.size(), 16);
    for (std::size_t k = 0; k < ahead; ++k) {
        offered[k] = lineOf(made[k].source);
        if (offered[k] != nullptr)
            __builtin_prefetch(offered[k]);
    }
    for (std::size_t k = 0; k < ahead; ++k)
        if (offered[k] != nullptr)
            __builtin_prefetch(offered[k]->getPoints().data());
    std::size_t kept = 0;
    for (const Made& m : made) {
        Point p;
        Point q;
        if (!nearestPoints(s, m.source, lineDistance, ringDistance, p, q) || Point::Equal2(p, q, tolerance))
            continue;
        // Room for the two vertices the extension adds, so the line is
        // allocated once.
        Geometries::GeoVectorT<Point> ends;
        ends.reserve(4);
        ends.push_back(p);
        ends.push_back(q);
        LineString* link = Geometries::GeometryFactory::createLineString(std::move(ends));
        CartoKernel::SkeletonLineRepairAngle::extendLineStringNode(link, extension, kLinkExtension);
        made[kept++] = {m.other, m.source, link};
    }
    made.resize(kept);
    if (made.empty())
        return true;
    std::sort(made.begin(), made.end(), [](const Made& x, const Made& y) { return x.other < y.other; });
    // Each new entry goes before the first of the buffer's entries that
    // follows it (or after the block), which the walk of both ascending
    // lists finds.
    auto next = blockBegin;
    for (const Made& m : made) {
        while (next != blockEnd && next->first.second < m.other)
            ++next;
        links.emplace_hint(next, std::make_pair(buffer, m.other), m.line);
    }
    // A reverse entry (other, buffer) goes into other's run of entries.
    // Neighbours with close keys have their runs close together in the map
    // (and the reverse entries come in key order), so its place is sought a
    // few entries on from the previous one made; a hint that turns out
    // wrong only costs the search from the root the map then makes.
    constexpr int kSteps = 4;
    auto from = blockEnd;
    for (const Made& m : made) {
        const std::pair<BufferKey, BufferKey> key(m.other, buffer);
        auto at = from;
        for (int step = 0; step < kSteps && at != links.end() && at->first < key; ++step)
            ++at;
        from = links.emplace_hint(at, key, m.line);
    }
    return true;
}

void BufferOverlayServices::groupConnectedGeometries(const AdjacencyMap& adjacency, Groups& groups)
{
    if (adjacency.empty())
        return;
    // The members of every entry in one flat list (the sets are walked
    // once), the entries as the ends of their runs.
    std::vector<BufferKey> members;
    std::vector<std::size_t> runEnds;
    runEnds.reserve(adjacency.size());
    for (const auto& entry : adjacency) {
        members.insert(members.end(), entry.second.begin(), entry.second.end());
        runEnds.push_back(members.size());
    }

    // Every buffer named, ascending, and the dense index of each member,
    // written over the member list (its keys are not read again). Buffer
    // positions are usually close together: then a table over their range
    // gives both without sorting; otherwise a sorted copy does.
    std::vector<BufferKey> named;
    if (!members.empty()) {
        const auto range = std::minmax_element(members.begin(), members.end());
        const BufferKey low = *range.first;
        const BufferKey span = *range.second - low;
        const std::size_t none = static_cast<std::size_t>(-1);
        if (span < 4 * members.size() + 1024) {
            std::vector<std::size_t> table(span + 1, none);
            for (BufferKey member : members)
                table[member - low] = 0;
            for (std::size_t k = 0; k < table.size(); ++k)
                if (table[k] == 0) {
                    table[k] = named.size();
                    named.push_back(low + k);
                }
            for (BufferKey& member : members)
                member = table[member - low];
        } else {
            named = members;
            std::sort(named.begin(), named.end());
            named.erase(std::unique(named.begin(), named.end()), named.end());
            for (BufferKey& member : members)
                member = static_cast<std::size_t>(std::lower_bound(named.begin(), named.end(), member)
                                                  - named.begin());
        }
    }
    const std::vector<std::size_t>& indexes = members;

    // The members of each entry joined by a union-find.
    std::vector<std::size_t> parent(named.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    std::size_t begin = 0;
    for (std::size_t end : runEnds) {
        if (begin != end) {
            std::size_t a = root(indexes[begin]);
            for (std::size_t i = begin + 1; i < end; ++i) {
                const std::size_t b = root(indexes[i]);
                if (a != b) {
                    parent[std::max(a, b)] = std::min(a, b);
                    a = std::min(a, b);
                }
            }
        }
        begin = end;
    }

    // Groups are numbered as entries in key order first meet them: a set
    // joined later keeps the number of the earliest group it merges with,
    // which is the one its first entry opened. An entry without members
    // opens a group of its own that stays empty.
    const std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> slotOfRoot(named.size(), none);
    const std::size_t start = groups.size();
    std::size_t count = 0;
    begin = 0;
    for (std::size_t end : runEnds) {
        if (begin == end) {
            ++count;
            continue;
        }
        std::size_t& slot = slotOfRoot[root(indexes[begin])];
        if (slot == none)
            slot = count++;
        begin = end;
    }
    groups.resize(start + count);
    // Keys ascend, so each set is filled at its end.
    for (std::size_t i = 0; i < named.size(); ++i) {
        std::set<BufferKey>& group = groups[start + slotOfRoot[root(i)]];
        group.emplace_hint(group.end(), named[i]);
    }
}

void BufferOverlayServices::releaseLinks(LinkMap& links)
{
    // A line stored under both orders of its pair (or under any number of
    // entries) is released once: the lines met so far are kept in an
    // open-addressing table of their addresses, made large enough up front
    // that nothing is allocated during the walk: half as many slots again
    // as entries, at most two thirds full even if every entry had a line of
    // its own, and a third full for lines stored under both orders.
    //
    // Lines made one after the other lie close together, and the walk meets
    // them in about that order: within each 4 MiB of addresses the slot
    // follows the address (objects are 16-byte aligned, so no two lines
    // start at one), which keeps the probes of a walk near each other; the
    // regions themselves are spread by a multiplicative hash.
    //
    // The freed blocks are merged into contiguous free space (see
    // mergeFreedBlocks) every kMergeBatch lines, while they are still in
    // cache: merging them all at the end read each again from memory and
    // took two fifths of the release. The table is given back last, which
    // merges the final batch.
    unsigned bits = 4;
    while ((std::size_t(1) << bits) < links.size() + links.size() / 2)
        ++bits;
    std::vector<std::uintptr_t> seen(std::size_t(1) << bits, 0);
    const std::size_t mask = seen.size() - 1;
    // The lines of the entries a few steps ahead are fetched while the
    // current one is released, with the memory just before each, where the
    // vertex list and its storage of a line made here lie (they are
    // allocated right before the line). A fetch of a line released already
    // is only a hint, never a read.
    constexpr int kAhead = 8;
    constexpr std::size_t kMergeBatch = 256;
    std::size_t released = 0;
    const auto fetch = [](const LineString* line) {
        if (line != nullptr)
            fetchAround(line, 256, 0);
    };
    auto ahead = links.begin();
    for (int k = 0; k < kAhead && ahead != links.end(); ++k, ++ahead)
        fetch(ahead->second);
    for (auto entry = links.begin(); entry != links.end();) {
        if (ahead != links.end()) {
            fetch(ahead->second);
            ++ahead;
        }
        // Each entry is given back as the walk leaves it, while its node is
        // still near, rather than by a second walk of the whole map.
        LineString* line = entry->second;
        entry = links.erase(entry);
        if (line == nullptr)
            continue;
        const auto address = reinterpret_cast<std::uintptr_t>(line);
        const std::uint64_t region = static_cast<std::uint64_t>(address >> 22) * 0x9E3779B97F4A7C15ull;
        std::size_t slot = static_cast<std::size_t>((address >> 4) + (region >> 40)) & mask;
        while (seen[slot] != 0 && seen[slot] != address)
            slot = (slot + 1) & mask;
        if (seen[slot] == address)
            continue;
        seen[slot] = address;
        Geometries::GeometryFactory::destoryGeometry(line);
        if (++released % kMergeBatch == 0)
            mergeFreedBlocks();
    }
}

} // namespace OverlayOps
} // namespace Vel
