#pragma once

// The road cut between buildings written straight on GEOS, the peer of the
// road-building benchmark: an STRtree of the buildings, per road its
// buffer, the buildings its prepared buffer meets, the union of their
// buffers, the zone (intersection with the road's buffer), the road's
// difference and intersection with the zone, the side test of the inside
// pieces on GEOS's nearest points, the line merge of what stays and the
// same length filter. Gives the total length of each road's result.

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace BenchRoadCut {

// GEOS's default buffer: 30 segments a quadrant, round caps and joins.
const int kQuadrantSegments = 30;

class GeosRoadCut {
public:
    // The buildings and roads stay the caller's.
    GeosRoadCut(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& buildings, double distance,
                double filterDistance)
        : m_h(h), m_buildings(buildings), m_distance(distance), m_filter(filterDistance),
          m_tree(GEOSSTRtree_create_r(h, 10))
    {
        m_ids.resize(buildings.size());
        for (std::size_t i = 0; i < buildings.size(); ++i) {
            m_ids[i] = i;
            GEOSSTRtree_insert_r(h, m_tree, buildings[i], &m_ids[i]);
        }
    }
    ~GeosRoadCut() { GEOSSTRtree_destroy_r(m_h, m_tree); }
    GeosRoadCut(const GeosRoadCut&) = delete;
    GeosRoadCut& operator=(const GeosRoadCut&) = delete;

    // The total length of the road's result; 0 for none.
    double cut(const GEOSGeometry* road)
    {
        GEOSGeometry* roadBuffer = GEOSBuffer_r(m_h, road, m_distance, kQuadrantSegments);
        std::vector<std::size_t> near;
        if (roadBuffer != nullptr) {
            std::vector<std::size_t> candidates;
            GEOSSTRtree_query_r(m_h, m_tree, roadBuffer, collect, &candidates);
            std::sort(candidates.begin(), candidates.end());
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(m_h, roadBuffer);
            for (const std::size_t i : candidates)
                if (GEOSPreparedIntersects_r(m_h, prepared, m_buildings[i]) == 1)
                    near.push_back(i);
            GEOSPreparedGeom_destroy_r(m_h, prepared);
        }
        if (near.empty()) {
            GEOSGeom_destroy_r(m_h, roadBuffer);
            return filtered(road);
        }
        std::vector<GEOSGeometry*> buffers;
        for (const std::size_t i : near)
            if (GEOSGeometry* buffer = GEOSBuffer_r(m_h, m_buildings[i], m_distance, kQuadrantSegments))
                buffers.push_back(buffer);
        GEOSGeometry* all =
            GEOSGeom_createCollection_r(m_h, GEOS_GEOMETRYCOLLECTION, buffers.data(), static_cast<unsigned>(buffers.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(m_h, all);
        GEOSGeom_destroy_r(m_h, all);
        GEOSGeometry* zone = united == nullptr ? nullptr : GEOSIntersection_r(m_h, roadBuffer, united);
        GEOSGeom_destroy_r(m_h, united);
        GEOSGeom_destroy_r(m_h, roadBuffer);

        GEOSGeometry* outside = zone == nullptr ? GEOSGeom_clone_r(m_h, road) : GEOSDifference_r(m_h, road, zone);
        GEOSGeometry* inside = zone == nullptr ? nullptr : GEOSIntersection_r(m_h, road, zone);
        GEOSGeom_destroy_r(m_h, zone);
        std::vector<GEOSGeometry*> kept;
        lines(inside, [&](const GEOSGeometry* piece) {
            if (oneSided(piece, near))
                kept.push_back(GEOSGeom_clone_r(m_h, piece));
        });
        GEOSGeom_destroy_r(m_h, inside);
        double length = 0;
        if (kept.empty()) {
            length = outside == nullptr ? 0 : filtered(outside);
        } else {
            lines(outside, [&](const GEOSGeometry* piece) { kept.push_back(GEOSGeom_clone_r(m_h, piece)); });
            GEOSGeometry* pieces =
                GEOSGeom_createCollection_r(m_h, GEOS_MULTILINESTRING, kept.data(), static_cast<unsigned>(kept.size()));
            GEOSGeometry* merged = GEOSLineMerge_r(m_h, pieces);
            length = merged == nullptr ? 0 : filtered(merged);
            GEOSGeom_destroy_r(m_h, merged);
            GEOSGeom_destroy_r(m_h, pieces);
        }
        GEOSGeom_destroy_r(m_h, outside);
        return length;
    }

private:
    static void collect(void* item, void* userdata)
    {
        static_cast<std::vector<std::size_t>*>(userdata)->push_back(*static_cast<std::size_t*>(item));
    }

    // Each line member of the geometry, nested collections included.
    template <class Visit>
    void lines(const GEOSGeometry* geometry, Visit visit) const
    {
        if (geometry == nullptr)
            return;
        const int type = GEOSGeomTypeId_r(m_h, geometry);
        if (type == GEOS_LINESTRING) {
            if (GEOSisEmpty_r(m_h, geometry) == 0)
                visit(geometry);
            return;
        }
        if (type == GEOS_MULTILINESTRING || type == GEOS_GEOMETRYCOLLECTION)
            for (int i = 0; i < GEOSGetNumGeometries_r(m_h, geometry); ++i)
                lines(GEOSGetGeometryN_r(m_h, geometry, i), visit);
    }

    double length(const GEOSGeometry* geometry) const
    {
        double out = 0;
        GEOSLength_r(m_h, geometry, &out);
        return out;
    }

    // A lone line at least the filter distance long, of several lines those
    // longer than it.
    double filtered(const GEOSGeometry* geometry) const
    {
        std::vector<double> lengths;
        lines(geometry, [&](const GEOSGeometry* line) { lengths.push_back(length(line)); });
        double total = 0;
        for (const double l : lengths)
            if (lengths.size() == 1 ? l >= m_filter : l > m_filter)
                total += l;
        return total;
    }

    // The side of the building's outer ring against the piece, from their
    // nearest points: 1 left, 2 right, 3 touching or in line.
    int side(const GEOSGeometry* piece, const GEOSGeometry* ring, double& distance) const
    {
        distance = std::numeric_limits<double>::infinity();
        GEOSCoordSequence* nearest = GEOSNearestPoints_r(m_h, piece, ring);
        if (nearest == nullptr)
            return 0;
        double px = 0, py = 0, qx = 0, qy = 0;
        GEOSCoordSeq_getXY_r(m_h, nearest, 0, &px, &py);
        GEOSCoordSeq_getXY_r(m_h, nearest, 1, &qx, &qy);
        GEOSCoordSeq_destroy_r(m_h, nearest);
        distance = std::hypot(px - qx, py - qy);
        if (distance == 0)
            return 3;
        // The piece's first segment nearest to the ring's point.
        const GEOSCoordSequence* points = GEOSGeom_getCoordSeq_r(m_h, piece);
        unsigned count = 0;
        GEOSCoordSeq_getSize_r(m_h, points, &count);
        double best = std::numeric_limits<double>::infinity();
        double ax = 0, ay = 0, bx = 0, by = 0;
        for (unsigned i = 0; i + 1 < count; ++i) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSCoordSeq_getXY_r(m_h, points, i, &x0, &y0);
            GEOSCoordSeq_getXY_r(m_h, points, i + 1, &x1, &y1);
            const double dx = x1 - x0, dy = y1 - y0;
            const double squared = dx * dx + dy * dy;
            double t = squared > 0 ? ((qx - x0) * dx + (qy - y0) * dy) / squared : 0;
            t = std::max(0.0, std::min(1.0, t));
            const double d = std::hypot(x0 + t * dx - qx, y0 + t * dy - qy);
            if (d < best) {
                best = d;
                ax = x0, ay = y0, bx = x1, by = y1;
            }
        }
        const double cross = (bx - ax) * (qy - ay) - (qx - ax) * (by - ay);
        return cross > 0 ? 1 : cross < 0 ? 2 : 3;
    }

    bool oneSided(const GEOSGeometry* piece, const std::vector<std::size_t>& near) const
    {
        int first = 0;
        for (const std::size_t i : near) {
            const GEOSGeometry* ring = GEOSGetExteriorRing_r(m_h, m_buildings[i]);
            double distance = 0;
            const int s = side(piece, ring, distance);
            if (!(m_distance > distance))
                continue;
            if (first != 0 && s != first)
                return false;
            first = s;
        }
        return true;
    }

    GEOSContextHandle_t m_h;
    const std::vector<GEOSGeometry*>& m_buildings;
    double m_distance;
    double m_filter;
    GEOSSTRtree* m_tree;
    std::vector<std::size_t> m_ids;
};

} // namespace BenchRoadCut
