#pragma once

// What the block-group tests share: fields as blocks (squares of a grid),
// ditches across them, and the operator made and released by the test.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/BlockGroup/DataPolylineDirGroup.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace BlockGroupTestSupport {

using Vel::RefineOps::DataPolylineDirGroup;

inline std::string blockSquare(double x0, double y0, double size)
{
    const std::string a = std::to_string(x0), b = std::to_string(y0), c = std::to_string(x0 + size),
                      d = std::to_string(y0 + size);
    return "POLYGON ((" + a + " " + b + ", " + c + " " + b + ", " + c + " " + d + ", " + a + " " + d + ", " + a
        + " " + b + "))";
}

// count upright ditches across the square field at x0, y0 (side size),
// evenly spaced, each 5 short of the field's edges.
inline std::vector<std::string> blockDitches(double x0, double y0, double size, int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        const std::string x = std::to_string(x0 + size * i / (count + 1));
        lines.push_back("LINESTRING (" + x + " " + std::to_string(y0 + 5) + ", " + x + " "
                        + std::to_string(y0 + size - 5) + ")");
    }
    return lines;
}

// The length of the lines (WKT) and that of their union: the two differ
// where lines overlap.
inline std::pair<double, double> blockLengthAndUnionLength(const std::vector<std::string>& lines)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    std::vector<GEOSGeometry*> parts;
    double total = 0;
    for (const std::string& line : lines) {
        GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, line.c_str());
        if (g == nullptr)
            continue;
        double length = 0;
        GEOSLength_r(context, g, &length);
        total += length;
        parts.push_back(g);
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(context, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    static_cast<unsigned>(parts.size()));
    GEOSGeometry* merged = GEOSUnaryUnion_r(context, all);
    double unionLength = 0;
    GEOSLength_r(context, merged, &unionLength);
    GEOSGeom_destroy_r(context, merged);
    GEOSGeom_destroy_r(context, all);
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return {total, unionLength};
}

// The test folder of the block-group tests: polygon layers beside the
// line layers of the shared support.
class BlockGroupFolderTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    explicit BlockGroupFolderTest(const char* prefix) : RefineOpsFolderTest(prefix) {}

    // A new shapefile polygon layer (CODE field) at <data>/<name>.shp
    // holding the polygons (a multi-polygon is one feature of parts), FIDs
    // from 0 in order, CODE = index.
    Vel::StoreCore::DataStore* polygonLayer(const std::string& name, const std::vector<std::string>& polygons)
    {
        using namespace Vel::StoreCore;
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(
            RefineOpsTestSupport::codeSchema(Vel::Geometries::GeometryType_Polygon),
            FeatureSchema::DestroyFeatureSchema);
        DataStore* store = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        if (store == nullptr)
            return nullptr;
        const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(code, Variant(static_cast<int>(i)));
            feature.SetGeometry(RefineOpsTestSupport::wkt(polygons[i]).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return keep(store);
    }
};

struct DirGroupRelease {
    void operator()(DataPolylineDirGroup* op) const { DataPolylineDirGroup::destroy(op); }
};
using DirGroupPtr = std::unique_ptr<DataPolylineDirGroup, DirGroupRelease>;

inline DirGroupPtr makeDirGroup()
{
    return DirGroupPtr(DataPolylineDirGroup::create());
}

} // namespace BlockGroupTestSupport
