#include "../OperatorTestSupport.h"

#include <CartoOps/roadsurface/RoadSurfaceSimplify.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadSurfaceSimplify;
using Vel::CartoKernel::roadSurfaceOutputPath;

// Crossed by the centre line, touched by it in one corner, and sharing its
// bottom edge with another.
const std::vector<std::string> kSurfaceSquares = {
    "POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((20 0,30 0,30 10,20 10,20 0))",
    "POLYGON((40 0,50 0,50 10,40 10,40 0))"};
const std::vector<std::string> kSurfaceCentreLines = {"LINESTRING(-5 5,15 5)", "LINESTRING(15 -5,20 0)",
                                                      "LINESTRING(40 0,50 0)"};

class RoadSurfaceSimplifyTest : public TopoOpsTest {
protected:
    // A shapefile at <folder>/<name>.shp holding the geometries, closed
    // again; its path, or empty without the shapefile provider.
    std::string surfaceShapefile(const std::string& name, Geometries::GeometryType type,
                                 const std::vector<std::string>& wkts)
    {
        if (!m_haveShapefiles)
            return std::string();
        const std::string path = m_folder + "/" + name + ".shp";
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
        EXPECT_NE(store, nullptr) << path;
        if (store == nullptr)
            return std::string();
        int code = 1;
        for (const std::string& text : wkts) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(code++));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        EXPECT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true));
        return path;
    }
};

// The selection over stores: no centre-line store answers false; a surface
// touching a centre line in one point is dropped, a crossed one and one
// sharing an edge are written, copied or inserted as they stand.
TEST_F(RoadSurfaceSimplifyTest, SurfacesKeptWhenACentreLineCrossesOrSharesAnEdge)
{
    struct Case {
        const char* what;
        bool centreLines;
        bool crossings;
        bool insertDirectly;
        bool result;
        std::vector<std::string> written;
    };
    const std::vector<std::string> kept = {kSurfaceSquares[0], kSurfaceSquares[2]};
    const Case cases[] = {
        {"no centre-line store", false, false, true, false, {}},
        {"surfaces inserted directly", true, false, true, true, kept},
        {"surfaces copied by field names", true, false, false, true, kept},
        {"crossings by the same test", true, true, true, true, kept},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* lines = layerOf(("rsLine" + tag).c_str(), Geometries::GeometryType_LineString, kSurfaceCentreLines);
        DataStore* surfaces = layerOf(("rsSurf" + tag).c_str(), Geometries::GeometryType_Polygon, kSurfaceSquares);
        DataStore* output = resultLayer(("rsOut" + tag).c_str(), Geometries::GeometryType_Polygon);
        RoadSurfaceSimplify* op = RoadSurfaceSimplify::create();
        if (c.centreLines)
            op->addRoadCenterLineData(lines);
        op->addRoadCenterLineData(static_cast<DataStore*>(nullptr));
        RoadSurfaceSimplify::StoreList outputs;
        outputs.push_back(output);
        if (c.crossings) {
            op->addRoadCrossingData(surfaces);
            EXPECT_EQ(op->outputRoadCrossingData(outputs, c.insertDirectly), c.result) << c.what;
        } else {
            op->addRoadSurfaceData(surfaces);
            EXPECT_EQ(op->outputRoadSurfaceData(outputs, c.insertDirectly), c.result) << c.what;
        }
        RoadSurfaceSimplify::destroy(op);
        EXPECT_EQ(wktsOf(output), normalised(c.written)) << c.what;
    }
    EXPECT_EQ(RoadSurfaceSimplify().getTolerence(), 1e-6);
}

// Outputs by path: counts that differ, a second output that cannot be made
// and an output naming an input leave nothing at any path; the derived
// path keeps the letter case of the source's.
TEST_F(RoadSurfaceSimplifyTest, OutputsByPathAppearOnlyWhenEveryOneIsComplete)
{
    EXPECT_EQ(roadSurfaceOutputPath("maps/Surface.SHP"), "maps/Surface_roadSurfaceSimplify.shp");
    EXPECT_EQ(roadSurfaceOutputPath("maps/Surface.shp"), "maps/Surface_roadSurfaceSimplify.shp");
    EXPECT_EQ(roadSurfaceOutputPath("maps/Surface.dbf"), "");
    const std::string lines = surfaceShapefile("Centre", Geometries::GeometryType_LineString, kSurfaceCentreLines);
    const std::string first = surfaceShapefile("SurfA", Geometries::GeometryType_Polygon, kSurfaceSquares);
    const std::string second = surfaceShapefile("SurfB", Geometries::GeometryType_Polygon, {kSurfaceSquares[1]});
    const std::string third = surfaceShapefile("SurfC", Geometries::GeometryType_Polygon, {kSurfaceSquares[2]});
    if (lines.empty())
        GTEST_SKIP() << "no shapefile provider";
    const std::string out = m_folder + "/out";
    struct Case {
        const char* what;
        std::vector<std::string> sources;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"two sources, three paths", {first, second}, {out + "1.shp", out + "2.shp", out + "3.shp"}},
        {"the second output cannot be made",
         {first, second, third},
         {out + "1.shp", second + "/out2.shp", out + "3.shp"}}, // a file as its folder
        {"an output naming an input", {first, second}, {out + "1.shp", first}},
    };
    for (const Case& c : cases) {
        RoadSurfaceSimplify op;
        op.addRoadCenterLineData(lines.c_str(), true);
        for (const std::string& source : c.sources)
            op.addRoadSurfaceData(source.c_str(), true);
        RoadSurfaceSimplify::PathList paths;
        for (const std::string& path : c.paths)
            paths.push_back(path);
        LastError::clear();
        EXPECT_FALSE(op.outputRoadSurfaceData(paths, true, true)) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        for (const std::string& path : c.paths) {
            if (path != first) {
                EXPECT_FALSE(std::filesystem::exists(path)) << c.what << " " << path;
            }
        }
        EXPECT_TRUE(filesStartingWith(m_folder, "out").empty()) << c.what;
    }
    EXPECT_EQ(ogrFeatureCount(first), 3);

    // The derived outputs, each beside its source.
    RoadSurfaceSimplify op;
    op.addRoadCenterLineData(lines.c_str(), false);
    op.addRoadSurfaceData(first.c_str(), false);
    op.addRoadSurfaceData(third.c_str(), false);
    op.addRoadSurfaceData((m_folder + "/none.shp").c_str(), false);
    EXPECT_TRUE(op.outputRoadSurfaceData()) << LastError::text();
    EXPECT_EQ(ogrFeatureCount(m_folder + "/SurfA_roadSurfaceSimplify.shp"), 2);
    EXPECT_EQ(ogrFeatureCount(m_folder + "/SurfC_roadSurfaceSimplify.shp"), 1);
    EXPECT_EQ(ogrFeatureCount(first), 3);
    // Without crossing layers there is nothing to derive and nothing made.
    EXPECT_FALSE(op.outputRoadCrossingData());
}

} // namespace
} // namespace CartoOperatorTests
