#pragma once

// The real-data side of the line-cutting operators' tests: the pieces of a
// written layer with their attribute texts, a window of a layer for the
// sanitizer build, point layers made from GEOS points, and the check that
// every vertex of a line lies on the lines of one attribute group.

#include "TopoOpsTestSupport.h"

#ifdef VEL_TEST_HAVE_GEOS

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TopoOpsTests {

// Under the sanitizers a run over a whole layer takes minutes: there the
// tests cut the lines of a 1.5 km square in Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_LINE_SPLIT_SANITIZED 1
#endif
#endif
#ifdef VEL_LINE_SPLIT_SANITIZED
const bool kLineSplitWindowOnly = true;
#else
const bool kLineSplitWindowOnly = false;
#endif

struct LinePiece {
    GEOSGeometry* line = nullptr;
    std::string attributes;
};

// Points looked up by position within a tolerance (sorted by x).
class NearPoints {
public:
    // The points of a point or a collection of points.
    NearPoints(TopoOpsGeos& geos, const GEOSGeometry* points)
    {
        const int count = GEOSGetNumGeometries_r(geos.handle, points);
        for (int i = 0; i < count; ++i) {
            double x = 0, y = 0;
            const GEOSGeometry* point = GEOSGetGeometryN_r(geos.handle, points, i);
            if (GEOSGeomGetX_r(geos.handle, point, &x) == 1 && GEOSGeomGetY_r(geos.handle, point, &y) == 1)
                m_points.emplace_back(x, y);
        }
        std::sort(m_points.begin(), m_points.end());
    }
    bool near(double x, double y, double tolerance) const
    {
        for (auto it = std::lower_bound(m_points.begin(), m_points.end(), std::make_pair(x - tolerance, -1e300));
             it != m_points.end() && it->first <= x + tolerance; ++it)
            if (std::hypot(it->first - x, it->second - y) <= tolerance)
                return true;
        return false;
    }
    bool near(TopoOpsGeos& geos, const GEOSGeometry* point, double tolerance) const
    {
        double x = 0, y = 0;
        return GEOSGeomGetX_r(geos.handle, point, &x) == 1 && GEOSGeomGetY_r(geos.handle, point, &y) == 1
            && near(x, y, tolerance);
    }

private:
    std::vector<std::pair<double, double> > m_points;
};

class LineSplitRealDataTest : public TopoOpsTest {
protected:
    // The attribute values of a feature (keys above 0) as one text.
    static std::string attributesOf(const Feature* feature)
    {
        std::string text;
        for (const auto& entry : feature->Attributemap()) {
            if (entry.first <= 0)
                continue;
            const char* value = entry.second.toString();
            text += std::to_string(entry.first) + "=" + (value != nullptr ? value : "") + ";";
        }
        return text;
    }

    // The pieces of a store, lines owned by geos.
    static std::vector<LinePiece> piecesOf(TopoOpsGeos& geos, DataStore* store)
    {
        std::vector<LinePiece> pieces;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr) {
                char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
                GEOSGeometry* line = text != nullptr ? GEOSWKTReader_read_r(geos.handle, geos.reader, text) : nullptr;
                GeosBridge::GeometryAlgo::freeBuffer(text);
                if (line != nullptr)
                    pieces.push_back({geos.keep(line), attributesOf(feature)});
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return pieces;
    }

    // The layer as it is, or (under the sanitizers) its features whose
    // envelope meets the window, copied with their attributes.
    DataStore* windowOf(DataStore* layer, const char* name)
    {
        if (!kLineSplitWindowOnly)
            return layer;
        DataStore* window = sqliteLayer(name, layer->GetFeatureSchema(), "", SpatialReferenceType_Uknown, false);
        if (window == nullptr)
            return nullptr;
        window->SetUpdateSpatialIndex(false);
        layer->ResetReading();
        while (Feature* feature = layer->GetNextFeature()) {
            Geometries::Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr) {
                const Geometries::Envelope box = geometry->getEnvelope();
                if (box.getMaxX() >= 538000 && box.getMinX() <= 539500 && box.getMaxY() >= 5222000
                    && box.getMinY() <= 5223500) {
                    Feature copy(-1, "", window->GetFeatureSchema());
                    copy.SetAttributeMap(feature->Attributemap());
                    copy.SetGeometry(geometry, false);
                    window->InsertFeature(&copy);
                }
            }
            Feature::DestroyFeature(feature);
        }
        layer->ResetReading();
        window->SetUpdateSpatialIndex(true);
        window->ResetReading();
        return window;
    }

    // A point layer holding the points (CODE 1, 2, ... in order).
    DataStore* pointLayer(TopoOpsGeos& geos, const char* name, const std::vector<GEOSGeometry*>& points)
    {
        std::vector<TopoOpsFeature> features;
        GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos.handle);
        GEOSWKTWriter_setRoundingPrecision_r(geos.handle, writer, 17);
        GEOSWKTWriter_setTrim_r(geos.handle, writer, 1);
        for (GEOSGeometry* point : points) {
            char* text = GEOSWKTWriter_write_r(geos.handle, writer, point);
            features.push_back({text, static_cast<int>(features.size() + 1)});
            GEOSFree_r(geos.handle, text);
        }
        GEOSWKTWriter_destroy_r(geos.handle, writer);
        return layerOf(name, Geometries::GeometryType_Point, features);
    }

    // The lines of each attribute group, gathered and prepared once.
    class LineGroups {
    public:
        LineGroups(TopoOpsGeos& geos, const std::multimap<std::string, GEOSGeometry*>& lines)
            : m_geos(geos), m_lines(lines)
        {
        }
        ~LineGroups()
        {
            for (auto& entry : m_prepared)
                GEOSPreparedGeom_destroy_r(m_geos.handle, entry.second);
        }
        LineGroups(const LineGroups&) = delete;
        LineGroups& operator=(const LineGroups&) = delete;

        // Whether every vertex of the line lies (within 1e-6) on the lines
        // of the attribute group.
        bool holds(GEOSGeometry* line, const std::string& attributes)
        {
            const GEOSPreparedGeometry* group = groupOf(attributes);
            if (group == nullptr)
                return false;
            const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(m_geos.handle, line);
            unsigned int count = 0;
            GEOSCoordSeq_getSize_r(m_geos.handle, sequence, &count);
            for (unsigned int i = 0; i < count; ++i) {
                double x = 0, y = 0;
                GEOSCoordSeq_getXY_r(m_geos.handle, sequence, i, &x, &y);
                GEOSGeometry* vertex = GEOSGeom_createPointFromXY_r(m_geos.handle, x, y);
                double d = 1;
                GEOSPreparedDistance_r(m_geos.handle, group, vertex, &d);
                GEOSGeom_destroy_r(m_geos.handle, vertex);
                if (d > 1e-6)
                    return false;
            }
            return true;
        }

    private:
        const GEOSPreparedGeometry* groupOf(const std::string& attributes)
        {
            auto found = m_prepared.find(attributes);
            if (found != m_prepared.end())
                return found->second;
            auto range = m_lines.equal_range(attributes);
            std::vector<GEOSGeometry*> group;
            for (auto it = range.first; it != range.second; ++it)
                group.push_back(it->second);
            const GEOSPreparedGeometry* prepared =
                group.empty() ? nullptr : GEOSPrepare_r(m_geos.handle, m_geos.collect(group));
            m_prepared.emplace(attributes, prepared);
            return prepared;
        }

        TopoOpsGeos& m_geos;
        const std::multimap<std::string, GEOSGeometry*>& m_lines;
        std::map<std::string, const GEOSPreparedGeometry*> m_prepared;
    };
};

} // namespace TopoOpsTests

#endif
