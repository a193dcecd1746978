#include <RefineOps/Skeleton/DataSkeletonLineExtract.h>
#include <RefineOps/Skeleton/SkeletonLinesOptimizer.h>

#include "SkeletonTestSupport.h"

#include <StoreCore/LastError.h>

// The Liechtenstein water and land-use polygons through both skeleton
// operators: every skeleton line lies within the polygon it was made of.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataSkeletonLineExtract;
using Vel::RefineOps::SkeletonLinesOptimizer;

class SkeletonRealDataTest : public SkeletonTestSupport::SkeletonLayersTest {
public:
    SkeletonRealDataTest() : SkeletonLayersTest("vel-skeletonreal") {}

    DataStore* linesLike(DataStore* polygons, const std::string& path)
    {
        return layerLike(polygons, path, Geometries::GeometryType_LineString);
    }
};

TEST_F(SkeletonRealDataTest, SkeletonLinesLieWithinTheirPolygons)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein land use is not available";
    // The water and some built-up and farmed land use, as two source layers.
    commandOutput("ogr2ogr -q -where \"\\\"natural\\\" = 'water' OR landuse = 'reservoir'\" '" + m_data
                  + "/water.shp' '" + m_data + "/landuse.shp' 2>&1");
    commandOutput("ogr2ogr -q -where \"landuse IN ('industrial', 'residential', 'cemetery', 'vineyard')\" '" + m_data + "/green.shp' '"
                  + m_data + "/landuse.shp' 2>&1");
    DataStore* water = openShapefile(m_data + "/water.shp");
    DataStore* green = openShapefile(m_data + "/green.shp");
    ASSERT_TRUE(water && green);
    for (bool optimise : {false, true}) {
        SCOPED_TRACE(optimise ? "optimiser" : "extraction");
        const std::string tag = optimise ? "o" : "e";
        DataStore* waterLines = linesLike(water, m_folder + "/water" + tag + ".shp");
        DataStore* greenLines = linesLike(green, m_folder + "/green" + tag + ".shp");
        ASSERT_TRUE(waterLines && greenLines);
        bool ok = false;
        if (optimise) {
            std::unique_ptr<SkeletonLinesOptimizer, void (*)(SkeletonLinesOptimizer*)> op(
                SkeletonLinesOptimizer::create(), [](SkeletonLinesOptimizer* p) { SkeletonLinesOptimizer::destroy(p); });
            op->addSourceLayer(water);
            op->addSourceLayer(green);
            op->addOutputLayer(waterLines);
            op->addOutputLayer(greenLines);
            op->setMinRectAreaRatio(0.9);
            ok = op->dealOptimizeSkeletonLines();
        } else {
            std::unique_ptr<DataSkeletonLineExtract, void (*)(DataSkeletonLineExtract*)> op(
                DataSkeletonLineExtract::create(), [](DataSkeletonLineExtract* p) { DataSkeletonLineExtract::destroy(p); });
            op->addSourceLayer(water);
            op->addSourceLayer(green);
            op->addOutputLayer(waterLines);
            op->addOutputLayer(greenLines);
            ok = op->process();
        }
        ASSERT_TRUE(ok) << LastError::text();
        std::size_t lines = 0;
        for (const auto& pair : {std::make_pair(water, waterLines), std::make_pair(green, greenLines)}) {
            std::map<std::string, std::string> shapes;
            for (const OsmFeature& f : osmFeatures(pair.first, "osm_way_id"))
                shapes[f.osmId + "/" + f.field] = f.wkt;
            for (const OsmFeature& f : osmFeatures(pair.second, "osm_way_id")) {
                ++lines;
                const std::string key = f.osmId + "/" + f.field;
                ASSERT_EQ(shapes.count(key), 1u) << key;
                GeometryPtr shape = wkt(shapes[key]);
                GeometryPtr line = wkt(f.wkt);
                GeometryPtr widened(GeosBridge::GeometryAlgo::buffer(shape.get(), 0.001));
                ASSERT_TRUE(shape && line && widened) << key;
                EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(widened.get(), line.get())) << key;
            }
        }
        EXPECT_GT(lines, 0u);
    }
}

} // namespace
