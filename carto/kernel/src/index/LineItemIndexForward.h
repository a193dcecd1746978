#pragma once

// The members that GeometryPointRTree and LineSegmentRTree share, forwarded
// to their common core.

#define VEL_LINE_ITEM_INDEX_MEMBERS(Class, Kind)                                                      \
    Class::Class() : m_index(new LineItemIndexRecord(LineItemIndexRecord::ItemKind::Kind)) {}       \
    Class::~Class() = default;                                                                      \
    Class* Class::create() { return new Class(); }                                                  \
    void Class::destroy(Class*& index)                                                              \
    {                                                                                               \
        delete index;                                                                               \
        index = nullptr;                                                                            \
    }                                                                                               \
    void Class::insertLineString(Geometries::LineString* line) { m_index->addLine(line); }          \
    void Class::insert(Geometries::Geometry* geometry) { m_index->addGeometry(geometry); }           \
    void Class::insert(Geometries::Geometry* geometry, int featureId, int layerId)                  \
    {                                                                                               \
        m_index->addGeometry(geometry, featureId, layerId);                                         \
    }                                                                                               \
    void Class::bulkLoad(const std::vector<Geometries::Geometry*>& geometries)                     \
    {                                                                                               \
        m_index->loadGeometries(geometries);                                                        \
    }                                                                                               \
    void Class::clear() { m_index->resetPointSegmentIndex(); }                                      \
    bool Class::search(const Geometries::Envelope& envelope, ItemList& out)                         \
    {                                                                                               \
        return m_index->search(envelope, out);                                                      \
    }                                                                                               \
    bool Class::getSearchInfo(ItemId id, Geometries::LineString*& line, std::uint64_t& vertex) const \
    {                                                                                               \
        return m_index->getSearchInfo(id, line, vertex);                                            \
    }                                                                                               \
    bool Class::getSearchInfo(ItemId id, Geometries::Geometry*& owner) const                        \
    {                                                                                               \
        return m_index->getSearchInfo(id, owner);                                                   \
    }                                                                                               \
    bool Class::getSearchInfo(ItemId id, int& featureId, int& layerId) const                        \
    {                                                                                               \
        return m_index->getSearchInfo(id, featureId, layerId);                                      \
    }
