#pragma once

// Ownership of geometries made by the geometry factory inside the repair and
// aggregate families: a unique_ptr that releases through
// GeometryFactory::destoryGeometry, and a list that owns its entries.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using GeometryDeleter = Geometries::GeometryDestroyer;

template <class T = Geometries::Geometry>
using OwnedGeometry = std::unique_ptr<T, GeometryDeleter>;

// Releases every entry of a list of raw geometry pointers and empties it.
template <class T>
void releaseAll(Geometries::GeoVectorT<T*>& list)
{
    for (T* entry : list)
        Geometries::GeometryFactory::destoryGeometry(entry);
    list.clear();
}

// A list of owned geometries with the raw-pointer view that the static
// operations take.
class OwnedGeometryList {
public:
    OwnedGeometryList() = default;
    ~OwnedGeometryList() { releaseAll(m_list); }
    OwnedGeometryList(const OwnedGeometryList&) = delete;
    OwnedGeometryList& operator=(const OwnedGeometryList&) = delete;

    Geometries::GeoVectorT<Geometries::Geometry*>& list() { return m_list; }
    std::size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }
    Geometries::Geometry* operator[](std::size_t i) const { return m_list[i]; }
    void push_back(Geometries::Geometry* geometry) { m_list.push_back(geometry); }
    // Releases entry i and takes it out.
    void erase(std::size_t i)
    {
        Geometries::GeometryFactory::destoryGeometry(m_list[i]);
        m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void clear() { releaseAll(m_list); }

private:
    Geometries::GeoVectorT<Geometries::Geometry*> m_list;
};

} // namespace CartoKernel
} // namespace Vel
