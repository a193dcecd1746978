#pragma once

// Small SQLite polygon layers for the iterative merge and the spatial
// readjustment: CODE/NAME features made from boxes and WKT, result layers of
// the same schema, and the written features read back with their areas.

#include "../geometry/GeometryOutputTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace BufferMergeTests {

using namespace GeometryOutputTests;

// The WKT of the box [x0, x1] x [y0, y1].
inline std::string box(double x0, double y0, double x1, double y1)
{
    char text[256];
    std::snprintf(text, sizeof text, "POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))", x0,
                  y0, x1, y0, x1, y1, x0, y1, x0, y0);
    return text;
}

inline double areaOfWkt(const std::string& text)
{
    GeometryPtr geometry = wkt(text);
    return geometry ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry.get()) : 0.0;
}

// A written feature with its area.
struct AreaRow {
    int code;
    std::string name;
    double area;
    std::string wkt;
};

class BufferLayerTest : public GeometryLayerTest {
protected:
    DataStore* polygons(const char* name, const std::vector<SourceFeature>& features)
    {
        return layer(name, Geometries::GeometryType_Polygon, features);
    }
    DataStore* result(const char* name) { return layer(name, Geometries::GeometryType_Polygon, {}); }

    // The written features ordered by CODE, then area.
    static std::vector<AreaRow> rows(DataStore* store)
    {
        std::vector<AreaRow> out;
        for (const Written& w : readBack(store))
            out.push_back({w.code, w.name, areaOfWkt(w.wkt), w.wkt});
        std::sort(out.begin(), out.end(), [](const AreaRow& a, const AreaRow& b) {
            return a.code != b.code ? a.code < b.code : a.area < b.area;
        });
        return out;
    }
    // "code:area" for each written feature, areas rounded to 1e-6.
    static std::vector<std::string> summary(DataStore* store)
    {
        std::vector<std::string> out;
        for (const AreaRow& row : rows(store)) {
            char text[64];
            std::snprintf(text, sizeof text, "%d:%.6g", row.code, row.area);
            out.push_back(text);
        }
        return out;
    }
};

} // namespace BufferMergeTests
