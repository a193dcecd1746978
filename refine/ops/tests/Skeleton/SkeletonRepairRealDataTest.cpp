/*
 * Runs the skeleton and polygon operators over real map data and judges the output by geometric
 * properties instead of stored results. SetUp prepares the common input: it filters two polygon
 * layers out of one shapefile and has the extraction operator write a line layer for each. The
 * tests pass these layers to an operator, read the written features back as WKT and, where origin
 * matters, match them to their source through a key of two id fields. Limits are small distances
 * or fractions of the input, and the counts sent to stdout are for information only.
 */
#include <RefineOps/PolygonSplit/DataPolygonBranchSplit.h>
#include <RefineOps/PolygonSplit/PolygonBufferBridger.h>
#include <RefineOps/Skeleton/DataSkeletonLineClipRepair.h>
#include <RefineOps/Skeleton/DataSkeletonLineExtract.h>
#include <RefineOps/Skeleton/DataSkeletonLineSample.h>
#include <RefineOps/Skeleton/DataSkeletonLineSplit.h>
#include <RefineOps/Skeleton/SkeletonLineRepairTool.h>

#include "SkeletonTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <iostream>

// The Liechtenstein water and land-use polygons with their skeleton lines
// (made by the extraction operator), through the repair, clip, sampling
// and split operators, and the buildings and water polygons through the
// bridging and branch split operators; shapefile and GeoPackage inputs.

namespace {

using namespace SkeletonTestSupport;
using Vel::RefineOps::DataPolygonBranchSplit;
using Vel::RefineOps::DataSkeletonLineClipRepair;
using Vel::RefineOps::DataSkeletonLineExtract;
using Vel::RefineOps::DataSkeletonLineSample;
using Vel::RefineOps::DataSkeletonLineSplit;
using Vel::RefineOps::PolygonBufferBridger;
using Vel::RefineOps::SkeletonLineRepairTool;

// Hands the object back through Op::destroy, the counterpart of the Op::create that made it. Held
// in a unique_ptr, it is also released when an ASSERT leaves the test early.
template <class Op>
struct SkeletonRealDeleter {
    void operator()(Op* op) const { Op::destroy(op); }
};
template <class Op>
using SkeletonRealPtr = std::unique_ptr<Op, SkeletonRealDeleter<Op>>;

// Geometries by WKT, owned.
std::vector<GeometryPtr> skeletonRealShapes(const std::vector<OsmFeature>& features)
{
    // One shape per feature, in the order of the features.
    std::vector<GeometryPtr> shapes;
    for (const OsmFeature& f : features)
        shapes.push_back(wkt(f.wkt));
    return shapes;
}

// A sanitizer build reads the water near Balzers (the shared window
// around Vaduz holds none), others all.
const char* skeletonRealWindow()
{
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
    return "538500 5214500 540500 5216500";
#else
    return "";
#endif
}

// The land-use features are told apart by osm_id and osm_way_id together.
constexpr const char* kSkeletonRealWayField = "osm_way_id";
// The second half is whatever field osmFeatures was asked to read, so a key is right only for
// features read with kSkeletonRealWayField. The slash keeps pairs apart that would otherwise join
// to the same text: 12 and 3 give 12/3, 1 and 23 give 1/23.
std::string skeletonRealKey(const OsmFeature& f)
{
    return f.osmId + "/" + f.field;
}

// One shape alone must cover the geometry: a line running from one shape into its neighbour is not
// within either, even if the two together cover it. An empty list gives false.
bool skeletonRealWithinSome(const std::vector<GeometryPtr>& widened, const Geometries::Geometry* g)
{
    for (const GeometryPtr& shape : widened)
        if (GeosBridge::GeometryAlgo::covers(shape.get(), g))
            return true;
    return false;
}

// Inputs, the extracted lines among them, are kept in m_data, and what the tests write goes to
// m_folder. The helpers build their paths on this split, so a layer made in the wrong folder is
// not found by geoPackageLines or expectReadable.
class SkeletonRepairRealDataTest : public SkeletonLayersTest {
public:
    SkeletonRepairRealDataTest() : SkeletonLayersTest("vel-skeletonrepairreal") {}

    // A skip or a failed ASSERT in here keeps the test body from running, which is why the tests
    // use the four layers without checking them for null.
    void SetUp() override
    {
        SkeletonLayersTest::SetUp();
        if (!copySharedLayer("liechtenstein", "landuse", skeletonRealWindow()))
            GTEST_SKIP() << "the Liechtenstein land use is not available";
        // The escaped quotes survive the shell, so ogr2ogr receives natural as a quoted field
        // name, while the single quotes inside the filter mark text values.
        commandOutput("ogr2ogr -q -where \"\\\"natural\\\" = 'water' OR landuse = 'reservoir'\" '" + m_data
                      + "/water.shp' '" + m_data + "/landuse.shp' 2>&1");
        // The two filters do not exclude each other: a feature with natural = water and landuse =
        // residential passes both and is then in both layers under the same key.
        commandOutput("ogr2ogr -q -where \"landuse IN ('industrial', 'residential', 'cemetery', 'vineyard')\" '"
                      + m_data + "/green.shp' '" + m_data + "/landuse.shp' 2>&1");
        m_water = openShapefile(m_data + "/water.shp");
        m_green = openShapefile(m_data + "/green.shp");
        ASSERT_TRUE(m_water && m_green);
        m_waterLines = linesLike(m_water, m_data + "/waterlines.shp");
        m_greenLines = linesLike(m_green, m_data + "/greenlines.shp");
        ASSERT_TRUE(m_waterLines && m_greenLines);
        SkeletonRealPtr<DataSkeletonLineExtract> op(DataSkeletonLineExtract::create());
        // Water comes before green in the sources and in the outputs alike. Later code takes
        // m_waterLines as the lines of m_water and m_greenLines as those of m_green, so the two
        // orders must stay the same.
        op->addSourceLayer(m_water);
        op->addSourceLayer(m_green);
        op->addOutputLayer(m_waterLines);
        op->addOutputLayer(m_greenLines);
        ASSERT_TRUE(op->process()) << LastError::text();
        ASSERT_GT(m_waterLines->GetFeatureCount(true), 0);
    }

    DataStore* linesLike(DataStore* polygons, const std::string& path)
    {
        return layerLike(polygons, path, Geometries::GeometryType_LineString);
    }
    // The name serves as the file name in m_folder, and expectReadable looks the layer up by it,
    // so both must be given the same name.
    DataStore* likeOf(DataStore* store, const std::string& name, Geometries::GeometryType type)
    {
        return layerLike(store, m_folder + "/" + name + ".shp", type);
    }
    // The skeleton lines as a GeoPackage layer.
    DataStore* geoPackageLines(DataStore* lines, const std::string& name)
    {
        const std::string gpkg = m_data + "/skeletons.gpkg";
        lines->ResetReading();
        // The copy reads the shapefile called name in m_data, not the store passed in, so name has
        // to be the file behind lines. This is an EXPECT because ASSERT cannot be used in a
        // function that returns a value; callers check the result for null.
        EXPECT_TRUE(copyIntoGeoPackage(m_data + "/" + name + ".shp", gpkg, name));
        return openDatabaseLayer(gpkg, name);
    }

    // Outputs open with ogrinfo and hold valid geometries.
    void expectReadable(DataStore* store, const std::string& name)
    {
        // ogrinfo counts what is in the file on disk while the store is still open, so equal
        // counts show that the features have reached the file.
        EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + ".shp", name), store->GetFeatureCount(true)) << name;
        EXPECT_EQ(firstInvalidGeometry(store), "") << name;
    }

    // The water skeletons (shapefile or GeoPackage) and the green ones
    // through one of the line repairs against the water polygons: every
    // line written for a polygon lies within a water polygon (1 cm), and
    // every green line that met no water polygon is written unchanged.
    void expectRepairedWithinAndUnmetKept(DataStore* result0, DataStore* result1)
    {
        // The polygons are widened by the 1 cm because covers allows no tolerance of its own: a
        // computed end point on the boundary can lie outside by a rounding error.
        std::vector<GeometryPtr> widened;
        for (const GeometryPtr& shape : skeletonRealShapes(osmFeatures(m_water, nullptr)))
            widened.emplace_back(GeosBridge::GeometryAlgo::buffer(shape.get(), 0.01));
        std::size_t outside = 0, lines = 0;
        for (const OsmFeature& f : osmFeatures(result0, nullptr)) {
            GeometryPtr line = wkt(f.wkt);
            ++lines;
            // A water line that met no polygon would be copied whole and counted here too, so the
            // check also relies on each water line meeting the water.
            if (!skeletonRealWithinSome(widened, line.get()))
                ++outside;
        }
        EXPECT_GT(lines, 0u);
        EXPECT_EQ(outside, 0u) << "of " << lines << " water lines";
        std::size_t unmetCount = 0;
        std::multiset<std::string> written;
        // Key and WKT are joined, so a line counts as unchanged only if both its ids and its text
        // are the same. The multiset keeps duplicates, and the expected count of 1 rejects a line
        // written twice as well as a missing one.
        for (const OsmFeature& f : osmFeatures(result1, kSkeletonRealWayField))
            written.insert(skeletonRealKey(f) + "|" + f.wkt);
        std::size_t unmet = 0;
        for (const OsmFeature& f : osmFeatures(m_greenLines, kSkeletonRealWayField)) {
            GeometryPtr line = wkt(f.wkt);
            bool meets = false;
            for (const GeometryPtr& shape : skeletonRealShapes(osmFeatures(m_water, nullptr)))
                meets = meets || GeosBridge::GeometryAlgo::intersects(shape.get(), line.get());
            if (meets)
                continue;
            ++unmet;
            ++unmetCount;
            EXPECT_EQ(written.count(skeletonRealKey(f) + "|" + f.wkt), 1u) << skeletonRealKey(f);
        }
        // Without at least one unmet line the loop above would pass without having compared
        // anything.
        EXPECT_GT(unmet, 0u);
        std::cout << "[ skeleton repair ] " << m_waterLines->GetFeatureCount(true) << " water skeletons gave " << lines
                  << " lines; " << unmetCount << " land-use skeletons met no water and were kept whole\n";
    }

    // Filled in by SetUp and not deleted by this class.
    DataStore* m_water = nullptr;
    DataStore* m_green = nullptr;
    DataStore* m_waterLines = nullptr;
    DataStore* m_greenLines = nullptr;
};

TEST_F(SkeletonRepairRealDataTest, RepairedAndClippedLinesLieWithinTheirPolygons)
{
    DataStore* geoPackage = geoPackageLines(m_waterLines, "waterlines");
    ASSERT_NE(geoPackage, nullptr);
    for (bool clip : {false, true}) {
        for (DataStore* waterLines : {m_waterLines, geoPackage}) {
            // Each of the four runs needs its own output names, as all files go to one folder:
            // clipping the GeoPackage lines gives clipg, hence the layers clipg0 and clipg1.
            const std::string tag = std::string(clip ? "clip" : "repair") + (waterLines == geoPackage ? "g" : "s");
            SCOPED_TRACE(tag);
            // Modelled on the shapefile lines even when the GeoPackage is read, so both inputs
            // write to layers of the same form.
            DataStore* r0 = likeOf(m_waterLines, tag + "0", Geometries::GeometryType_LineString);
            DataStore* r1 = likeOf(m_greenLines, tag + "1", Geometries::GeometryType_LineString);
            ASSERT_TRUE(r0 && r1);
            // The operator is destroyed at the end of its branch, before the results are read;
            // only its return value is carried out.
            bool ok = false;
            if (clip) {
                SkeletonRealPtr<DataSkeletonLineClipRepair> op(DataSkeletonLineClipRepair::create());
                op->addLineLayer(waterLines);
                op->addLineLayer(m_greenLines);
                // Results belong to line layers by position, so there must be as many of them as
                // line layers, while the one polygon layer serves both.
                op->addPolygonLayer(m_water);
                op->addResultLayer(r0);
                op->addResultLayer(r1);
                ok = op->process();
            } else {
                SkeletonRealPtr<SkeletonLineRepairTool> op(SkeletonLineRepairTool::create());
                op->addSrcLineDataStore(waterLines);
                op->addSrcLineDataStore(m_greenLines);
                op->addPolygonDataStore(m_water);
                op->addResLineDataStore(r0);
                op->addResLineDataStore(r1);
                op->setBranchLength(20);
                // Receives the polygons the kernel gives up on. Their number is printed but not
                // tested.
                DataStore* unrepaired = likeOf(m_water, tag + "f", Geometries::GeometryType_Polygon);
                op->addNoInLinePolygonDataStore(unrepaired);
                ok = op->process();
                std::cout << "[ skeleton repair ] " << unrepaired->GetFeatureCount(true)
                          << " water polygons the kernel could not repair\n";
            }
            ASSERT_TRUE(ok) << LastError::text();
            expectRepairedWithinAndUnmetKept(r0, r1);
            expectReadable(r0, tag + "0");
            expectReadable(r1, tag + "1");
        }
    }
}

// Sampled points lie on their lines (1 mm); split pieces add up to their
// lines' length (1e-9 relative) with the tolerances off.
TEST_F(SkeletonRepairRealDataTest, SamplesLieOnTheirLinesAndPiecesKeepTheirLength)
{
    DataStore* waterLines = geoPackageLines(m_waterLines, "waterlines");
    ASSERT_NE(waterLines, nullptr);
    DataStore* points = likeOf(m_waterLines, "points", Geometries::GeometryType_Point);
    ASSERT_NE(points, nullptr);
    SkeletonRealPtr<DataSkeletonLineSample> sample(DataSkeletonLineSample::create());
    sample->addSourceDataStore(waterLines);
    sample->addSourceDataStore(m_greenLines);
    sample->addOutputDataStore(points);
    sample->setPointSampleLength(50);
    sample->setBlankLength(10);
    sample->setAngleField("ANGLE");
    ASSERT_TRUE(sample->extract()) << LastError::text();
    // From here on the checks use the layer the operator holds after the run, not the pointer
    // handed to it.
    points = sample->getOutputDataStores()[0];
    // A key can stand for several lines, and both layers go into the same map, so a point is
    // measured against all lines of its key.
    std::map<std::string, std::vector<GeometryPtr>> lines;
    for (DataStore* layer : {m_waterLines, m_greenLines})
        for (const OsmFeature& f : osmFeatures(layer, kSkeletonRealWayField))
            lines[skeletonRealKey(f)].push_back(wkt(f.wkt));
    std::size_t count = 0;
    for (const OsmFeature& f : osmFeatures(points, kSkeletonRealWayField)) {
        ++count;
        GeometryPtr point = wkt(f.wkt);
        // If a key has no lines, the lookup yields an empty list and this start value remains, so
        // a point with unknown ids fails the limit below.
        double nearest = 1e300;
        for (const GeometryPtr& line : lines[skeletonRealKey(f)])
            nearest = std::min(nearest, GeosBridge::GeometryAlgo::distance(line.get(), point.get()));
        EXPECT_LE(nearest, 0.001) << skeletonRealKey(f);
    }
    for (const OsmFeature& f : osmFeatures(points, "ANGLE"))
        EXPECT_FALSE(f.field.empty());
    EXPECT_GT(count, 0u);
    std::cout << "[ skeleton sampling ] " << count << " points\n";
    expectReadable(points, "points");

    DataStore* horizontal = likeOf(m_waterLines, "horizontal", Geometries::GeometryType_LineString);
    DataStore* vertical = likeOf(m_waterLines, "vertical", Geometries::GeometryType_LineString);
    ASSERT_TRUE(horizontal && vertical);
    SkeletonRealPtr<DataSkeletonLineSplit> split(DataSkeletonLineSplit::create());
    split->setSourceDataStore(waterLines);
    split->setHorizontalDataStore(horizontal);
    split->setVerticalDataStore(vertical);
    ASSERT_TRUE(split->extract()) << LastError::text();
    GeosSession geos;
    // Lengths are compared as one total for the layer. The tolerance grows with it: 10000 m of
    // lines allow a difference of 0.00001 m.
    double input = 0, pieces = 0;
    for (const OsmFeature& f : osmFeatures(m_waterLines, nullptr))
        input += geos.length(f.wkt);
    for (DataStore* layer : {horizontal, vertical})
        for (const OsmFeature& f : osmFeatures(layer, nullptr))
            pieces += geos.length(f.wkt);
    EXPECT_GT(input, 0);
    EXPECT_NEAR(pieces, input, input * 1e-9);
    std::cout << "[ skeleton split ] " << horizontal->GetFeatureCount(true) << " horizontal and "
              << vertical->GetFeatureCount(true) << " vertical pieces, " << pieces << " of " << input << " m\n";
    EXPECT_GT(horizontal->GetFeatureCount(true), 0);
    EXPECT_GT(vertical->GetFeatureCount(true), 0);
    expectReadable(horizontal, "horizontal");
    expectReadable(vertical, "vertical");
}

// The buildings inside the land-use polygons: every polygon written carries
// the values of its constraint; a building alone in its constraint is
// written as it is (straddling the constraint's edge as it came). Nearly
// every bridge lies within its constraint (1 cm) and is valid: the few the
// bridge kernel leaves outside or self-touching are counted, not written
// differently.
TEST_F(SkeletonRepairRealDataTest, BuildingsAreBridgedWithinTheirLandUse)
{
    ASSERT_TRUE(copySharedLayer("liechtenstein", "buildings", skeletonRealWindow()));
    DataStore* buildings = openShapefile(m_data + "/buildings.shp");
    ASSERT_NE(buildings, nullptr);
    // Modelled on the constraint layer, not on the buildings, so that it has the fields whose
    // values the bridges take over.
    DataStore* out = likeOf(m_green, "bridged", Geometries::GeometryType_Polygon);
    ASSERT_NE(out, nullptr);
    SkeletonRealPtr<PolygonBufferBridger> op(PolygonBufferBridger::create());
    op->addSourceLayer(buildings);
    op->addConstraintLayer(m_green);
    op->addOutputLayer(out);
    ASSERT_TRUE(op->process()) << LastError::text();
    std::map<std::string, GeometryPtr> constraints;
    // The temporary polygon lives until the end of the statement, long enough for buffer to read
    // it; reset then takes ownership of the widened copy.
    for (const OsmFeature& f : osmFeatures(m_green, kSkeletonRealWayField))
        constraints[skeletonRealKey(f)].reset(GeosBridge::GeometryAlgo::buffer(wkt(f.wkt).get(), 0.01));
    std::vector<GeometryPtr> sources = skeletonRealShapes(osmFeatures(buildings, nullptr));
    std::size_t bridges = 0, alone = 0, outside = 0, invalid = 0;
    for (const OsmFeature& f : osmFeatures(out, kSkeletonRealWayField)) {
        // Has to be an ASSERT: with an unknown key the lookup further down would insert a null
        // geometry and pass it to covers.
        ASSERT_EQ(constraints.count(skeletonRealKey(f)), 1u) << skeletonRealKey(f);
        GeometryPtr g = wkt(f.wkt);
        bool isSource = false;
        for (const GeometryPtr& source : sources)
            isSource = isSource || GeosBridge::GeometryAlgo::equalsexact(source.get(), g.get(), 1e-9);
        // Lone buildings leave the loop here because they may cross the edge of their constraint,
        // which the test for bridges would count as outside.
        if (isSource) {
            ++alone;
            continue;
        }
        ++bridges;
        if (!GeosBridge::GeometryAlgo::covers(constraints[skeletonRealKey(f)].get(), g.get()))
            ++outside;
        // Only a return value of exactly 1 counts as valid.
        if (GeosBridge::GeometryAlgo::isValid(g.get()) != 1)
            ++invalid;
    }
    std::cout << "[ bridging ] " << bridges << " bridges (" << outside << " leaving their constraint, " << invalid
              << " invalid), " << alone << " lone buildings\n";
    EXPECT_GT(bridges, 0u);
    // At most one bridge in twenty, in whole numbers: of 100 bridges 5 may leave their constraint
    // (100 <= 100) but not 6 (120 > 100), and with fewer than 20 bridges none may.
    EXPECT_LE(outside * 20, bridges);
    EXPECT_LE(invalid * 20, bridges);
    // Only the count is compared, without expectReadable, since that would reject the few invalid
    // bridges allowed above.
    EXPECT_EQ(ogrFeatureCount(m_folder + "/bridged.shp", "bridged"), out->GetFeatureCount(true));
}

// The water polygons split along their skeletons: per polygon the pieces
// add up to its area (1e-6 relative) and do not overlap.
TEST_F(SkeletonRepairRealDataTest, WaterPiecesAddUpToTheirPolygons)
{
    DataStore* out = likeOf(m_water, "branches", Geometries::GeometryType_Polygon);
    ASSERT_NE(out, nullptr);
    SkeletonRealPtr<DataPolygonBranchSplit> op(DataPolygonBranchSplit::create());
    op->addLineLayer(m_waterLines);
    op->addPolygonLayer(m_water);
    op->addResultLayer(out);
    op->addNameFields("osm_id");
    op->setBufferDistance(10);
    ASSERT_TRUE(op->process()) << LastError::text();
    std::map<std::string, std::vector<GeometryPtr>> pieces;
    for (const OsmFeature& f : osmFeatures(out, kSkeletonRealWayField))
        pieces[skeletonRealKey(f)].push_back(wkt(f.wkt));
    std::size_t polygons = 0;
    for (const OsmFeature& f : osmFeatures(m_water, kSkeletonRealWayField)) {
        ++polygons;
        GeometryPtr shape = wkt(f.wkt);
        const double area = GeosBridge::GeometryAlgo::getArea(shape.get());
        // A polygon without pieces gets an empty list and a sum of 0, so it fails unless its own
        // area is 0. For 10000 square metres the sum may be off by 0.01.
        double sum = 0;
        for (const GeometryPtr& piece : pieces[skeletonRealKey(f)])
            sum += GeosBridge::GeometryAlgo::getArea(piece.get());
        EXPECT_NEAR(sum, area, area * 1e-6) << skeletonRealKey(f);
        // Visits each pair once: three pieces give 0-1, 0-2 and 1-2. The area sum alone is not
        // enough, since a gap in one place could be made up by an overlap in another.
        for (std::size_t a = 0; a < pieces[skeletonRealKey(f)].size(); ++a)
            for (std::size_t b = a + 1; b < pieces[skeletonRealKey(f)].size(); ++b) {
                GeometryPtr overlap(
                    GeosBridge::GeometryAlgo::intersection(pieces[skeletonRealKey(f)][a].get(), pieces[skeletonRealKey(f)][b].get()));
                // A null intersection counts as no overlap. Neighbouring pieces that share just an
                // edge pass, because a line has no area.
                EXPECT_LE(overlap != nullptr ? GeosBridge::GeometryAlgo::getArea(overlap.get()) : 0.0, area * 1e-6)
                    << skeletonRealKey(f);
            }
    }
    EXPECT_GT(polygons, 0u);
    std::cout << "[ branch split ] " << polygons << " water polygons into " << out->GetFeatureCount(true) << " pieces\n";
    expectReadable(out, "branches");
}

} // namespace
