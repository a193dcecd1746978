#pragma once

// What the polygon analysis tests share: layers with a NAME text field
// built from boxes, the written features read back by NAME in reading
// order, and layers that refuse every write.

#include "../RefineOpsTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <string>
#include <vector>

namespace PolygonAnalysisTestSupport {

using namespace RefineOpsTestSupport;

// The box (x0 y0, x1 y1) as a polygon.
inline std::string analysisBox(double x0, double y0, double x1, double y1)
{
    const std::string a = std::to_string(x0), b = std::to_string(y0), c = std::to_string(x1), d = std::to_string(y1);
    return "POLYGON ((" + a + " " + b + ", " + c + " " + b + ", " + c + " " + d + ", " + a + " " + d + ", " + a + " "
        + b + "))";
}

// One written feature: NAME, geometry WKT, area.
struct AnalysisFeature {
    std::string name;
    std::string wkt;
    double area = 0;
    int fid = -1;
};

inline std::vector<AnalysisFeature> analysisFeaturesOf(DataStore* store)
{
    std::vector<AnalysisFeature> out;
    if (store == nullptr)
        return out;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        AnalysisFeature f;
        if (name >= 0 && feature->Attributemap().find(name)) {
            const char* text = feature->Attributemap().at(name).toString();
            f.name = text != nullptr ? text : "";
        }
        f.wkt = wktOf(feature->GetGeometry());
        f.area = Vel::Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
        f.fid = feature->FID();
        out.push_back(f);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return out;
}

inline std::vector<std::string> analysisNamesOf(DataStore* store)
{
    std::vector<std::string> names;
    for (const AnalysisFeature& f : analysisFeaturesOf(store))
        names.push_back(f.name);
    return names;
}

// The area GEOS finds in common between two WKT geometries.
inline double analysisOverlap(GeosSession& geos, const std::string& a, const std::string& b)
{
    GEOSGeometry* ga = geos.read(a);
    GEOSGeometry* gb = geos.read(b);
    double area = 0;
    if (ga != nullptr && gb != nullptr) {
        GEOSGeometry* common = GEOSIntersection_r(geos.context, ga, gb);
        if (common != nullptr) {
            GEOSArea_r(geos.context, common, &area);
            GEOSGeom_destroy_r(geos.context, common);
        }
    }
    GEOSGeom_destroy_r(geos.context, ga);
    GEOSGeom_destroy_r(geos.context, gb);
    return area;
}

class PolygonAnalysisFolderTest : public RefineOpsFolderTest {
public:
    explicit PolygonAnalysisFolderTest(const char* prefix) : RefineOpsFolderTest(prefix) {}

    // One feature per (WKT, NAME) row, FIDs from 0.
    DataStore* named(const std::string& name, Geometries::GeometryType type,
                     const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<TextRow> texts;
        for (const auto& row : rows)
            texts.push_back({row.first, {row.second}});
        return textLayer(name, type, {"NAME"}, texts);
    }
    DataStore* polygons(const std::string& name, const std::vector<std::pair<std::string, std::string>>& rows)
    {
        return named(name, Geometries::GeometryType_Polygon, rows);
    }
    // An empty layer with NAME of the type at <data>/<name>.shp.
    DataStore* output(const std::string& name, Geometries::GeometryType type)
    {
        return named(name, type, {});
    }
    // A layer of the type that refuses every write: an empty layer made,
    // released and opened again read-only.
    DataStore* refusing(const std::string& name, Geometries::GeometryType type)
    {
        DataStore* made = output(name, type);
        if (made == nullptr)
            return nullptr;
        m_stores.erase(std::remove(m_stores.begin(), m_stores.end(), made), m_stores.end());
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(made, true);
        return openShapefile(m_data + "/" + name + ".shp", false);
    }
};

} // namespace PolygonAnalysisTestSupport
