#pragma once

// Conversion of lines, rings, polygons and envelopes into the integer paths
// of a polygon set operator, with the Z of every vertex.

#include <cstddef>
#include <cstdint>

#include <Geometries/GeoVectorT.h>

#include "polygonset/PolygonPathStore.h"

namespace Vel {
namespace Geometries {
class Envelope;
class LineString;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class PolygonPathConverter
{
public:
    // The Z of vertex k of a line or ring: one index for every vertex, or
    // entry k modulo the length of an index list (-1 for an empty list).
    class ZSource
    {
    public:
        explicit ZSource(int index) : m_list(nullptr), m_index(index) {}
        explicit ZSource(const Geometries::GeoVectorT<int>& list) : m_list(&list), m_index(-1) {}
        int64_t at(std::size_t k) const
        {
            if (!m_list)
                return m_index;
            if (m_list->empty())
                return -1;
            return (*m_list)[k % m_list->size()];
        }

    private:
        const Geometries::GeoVectorT<int>* m_list;
        int64_t m_index;
    };

    explicit PolygonPathConverter(double scale) : m_scale(scale) {}

    // Each appends to the group and returns true, or returns false and
    // leaves the group unchanged when a coordinate does not fit Clipper's
    // range once scaled (Clipper would throw on it later).
    bool appendLine(const Geometries::LineString& line, const ZSource& z, PolygonPathGroup& group) const;
    // Oriented on entry: exteriors to a non-negative area, holes to a
    // negative one.
    bool appendRing(const Geometries::LineString& ring, bool hole, const ZSource& z, PolygonPathGroup& group) const;
    // The exterior, then every hole present; nothing without exterior.
    bool appendPolygon(const Geometries::Polygon& polygon, const ZSource& z, PolygonPathGroup& group) const;
    // The counter-clockwise ring min, (max x, min y), max, (min x, max y),
    // min, every vertex with the given Z.
    bool appendEnvelope(const Geometries::Envelope& envelope, int64_t z, PolygonPathGroup& group) const;

    // The grid cell of value, cut as everywhere in the library
    // (GeometryUtil::cutToCell: toward zero, a value on the grid staying on
    // it). False for non-finite values and cells outside Clipper's range.
    static bool toCell(double value, double scale, ClipperLib::cInt& cell);
    static double fromCell(ClipperLib::cInt cell, double scale) { return static_cast<double>(cell) / scale; }

private:
    bool convert(const Geometries::LineString& line, const ZSource& z, ClipperLib::Path& path,
        std::vector<int64_t>& zs) const;

    double m_scale;
};

}  // namespace Algorithm
}  // namespace Vel
