#include "LineItemIndexRecord.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

void LineItemIndexRecord::addLine(LineString* line)
{
    if (line == nullptr)
        return;
    const std::uint64_t count = line->getPointsCount();
    const std::uint64_t items = m_kind == ItemKind::Vertex ? count : (count > 0 ? count - 1 : 0);
    for (std::uint64_t i = 0; i < items; ++i) {
        const Point& a = line->getPoint(i);
        const Point& b = m_kind == ItemKind::Vertex ? a : line->getPoint(i + 1);
        const double lo[2] = {std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())};
        const double hi[2] = {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
        m_tree.insertRect(lo, hi, static_cast<ItemId>(m_entries.size()));
        m_entries.emplace_back(i, line);
    }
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
    std::vector<std::pair<std::uint64_t, LineString*> >().swap(m_entries);
    m_lineOwners.clear();
    m_itemIds.clear();
}

bool LineItemIndexRecord::search(const Envelope& envelope, ItemList& out)
{
    return search(envelope, out, [](ItemId) { return true; });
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
    const auto at = m_itemIds.find(owner);
    if (at == m_itemIds.end())
        return false;
    featureId = at->second.first;
    layerId = at->second.second;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
