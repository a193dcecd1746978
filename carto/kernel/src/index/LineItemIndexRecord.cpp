/*
 * Breaks line strings into single vertices or segments, files a rectangle for each in an R-tree,
 * and turns the ids from a search back into line, geometry or feature. An id is a position in
 * m_entries, so the tree and that vector must grow in step and be emptied together. Lookups chain
 * from entry to line, from line to owning geometry, and from geometry to its feature and layer
 * ids. Lines and geometries are held as plain pointers and not deleted here, so they must outlive
 * their entries.
 */
#include "LineItemIndexRecord.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstring>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

std::uint64_t LineItemIndexRecord::itemCount(const LineString* line) const
{
    const std::uint64_t count = line->getPointsCount();
    // Four points give 4 vertices or 3 segments. The test for zero keeps the unsigned subtraction
    // from wrapping on an empty line.
    return m_kind == ItemKind::Vertex ? count : (count > 0 ? count - 1 : 0);
}

Algorithm::RTreeRect LineItemIndexRecord::itemRect(const LineString* line, std::uint64_t i) const
{
    const Point& a = line->getPoint(i);
    // A vertex gets a rectangle of no extent. For a segment, i must be below itemCount, or i + 1
    // runs past the last point.
    const Point& b = m_kind == ItemKind::Vertex ? a : line->getPoint(i + 1);
    return Algorithm::RTreeRect{{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())},
                                {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())}};
}

namespace {

bool sameBits(double a, double b)
{
    // Compares bits because == treats 0.0 and -0.0 as equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

LineItemIndexRecord::ItemId LineItemIndexRecord::treeValue(const LineString* line, std::uint64_t i,
                                                           const Algorithm::RTreeRect& rect, ItemId id) const
{
    if (m_kind == ItemKind::Vertex)
        return id;
    const Point& a = line->getPoint(i);
    const Point& b = line->getPoint(i + 1);
    // The rectangle loses the segment's direction, so the tag keeps it: (5,1) to (2,4) gives min
    // (2,1), max (5,4) and FromRight alone.
    const unsigned tag = (a.getX() > b.getX() ? FromRight : 0u) | (a.getY() > b.getY() ? FromTop : 0u);
    double ends[4];
    segmentEnds(rect, tag, ends);
    // The tag is kept only if it restores both ends bit for bit. With x going from 0.0 to -0.0,
    // min and max both return 0.0, the second end differs, and ReadLine is stored instead.
    const bool exact = sameBits(ends[0], a.getX()) && sameBits(ends[1], a.getY()) && sameBits(ends[2], b.getX()) &&
                       sameBits(ends[3], b.getY());
    return id | (static_cast<ItemId>(exact ? tag : static_cast<unsigned>(ReadLine)) << kTagShift);
}

void LineItemIndexRecord::addLine(LineString* line)
{
    if (line == nullptr)
        return;
    const std::uint64_t items = itemCount(line);
    for (std::uint64_t i = 0; i < items; ++i) {
        const Algorithm::RTreeRect rect = itemRect(line, i);
        // The size before the append is the id of the entry added next, so the insert must come
        // first.
        m_tree.insertRect(rect.m_min, rect.m_max, treeValue(line, i, rect, static_cast<ItemId>(m_entries.size())));
        m_entries.emplace_back(i, line);
    }
}

void LineItemIndexRecord::loadGeometries(const std::vector<Geometry*>& geometries)
{
    // Emptying the entries first lets next, counted from 0, match each item's position in
    // m_entries.
    resetPointSegmentIndex();
    // Every line with its geometry first, so that the items are counted
    // and their lists made once at their full size.
    std::vector<std::pair<LineString*, Geometry*> > owned;
    Geometries::GeoVectorT<LineString*> lines;
    std::size_t count = 0;
    for (Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        lines.clear();
        Algorithm::GeometryUtil::getLineString(geometry, lines);
        for (LineString* line : lines) {
            owned.emplace_back(line, geometry);
            count += itemCount(line);
        }
    }
    std::vector<LineItemTree::Branch> branches(count);
    m_entries.reserve(count);
    std::size_t next = 0;
    for (const auto& lineOwner : owned) {
        LineString* line = lineOwner.first;
        const std::uint64_t items = itemCount(line);
        for (std::uint64_t i = 0; i < items; ++i, ++next) {
            branches[next].m_rect = itemRect(line, i);
            branches[next].m_data = treeValue(line, i, branches[next].m_rect, static_cast<ItemId>(next));
            m_entries.emplace_back(i, line);
        }
        // emplace keeps the first owner if a line turns up again under another geometry.
        m_lineOwners.emplace(line, lineOwner.second);
    }
    m_tree.bulkLoad(branches);
}

void LineItemIndexRecord::addGeometry(Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    Geometries::GeoVectorT<LineString*> lines;
    Algorithm::GeometryUtil::getLineString(geometry, lines);
    for (LineString* line : lines) {
        addLine(line);
        m_lineOwners.emplace(line, geometry);
    }
}

void LineItemIndexRecord::addGeometry(Geometry* geometry, int featureId, int layerId)
{
    if (geometry == nullptr)
        return;
    addGeometry(geometry);
    m_itemIds.emplace(geometry, std::make_pair(featureId, layerId));
}

void LineItemIndexRecord::resetPointSegmentIndex()
{
    m_tree.removeAll();
    // Swapping with an empty vector also gives up the capacity, which clear() would keep. Ids
    // handed out earlier are void from here on.
    std::vector<std::pair<std::uint64_t, LineString*> >().swap(m_entries);
    m_lineOwners.clear();
    m_itemIds.clear();
}

bool LineItemIndexRecord::search(const Envelope& envelope, ItemList& out)
{
    return search(envelope, out, [](ItemId, const Algorithm::RTreeRect&, unsigned) { return true; });
}

bool LineItemIndexRecord::getSearchInfo(ItemId id, LineString*& line, std::uint64_t& vertex) const
{
    if (id >= m_entries.size())
        return false;
    vertex = m_entries[id].first;
    line = m_entries[id].second;
    return true;
}

bool LineItemIndexRecord::getSearchInfo(ItemId id, Geometry*& owner) const
{
    if (id >= m_entries.size())
        return false;
    // Lines added through addLine alone have no owner, so this lookup fails for them and leaves
    // the output untouched.
    const auto at = m_lineOwners.find(m_entries[id].second);
    if (at == m_lineOwners.end())
        return false;
    owner = at->second;
    return true;
}

bool LineItemIndexRecord::getSearchInfo(ItemId id, int& featureId, int& layerId) const
{
    Geometry* owner = nullptr;
    if (!getSearchInfo(id, owner))
        return false;
    // Only the addGeometry overload that takes ids fills this map; after loadGeometries it is
    // empty and the call returns false.
    const auto at = m_itemIds.find(owner);
    if (at == m_itemIds.end())
        return false;
    featureId = at->second.first;
    layerId = at->second.second;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
