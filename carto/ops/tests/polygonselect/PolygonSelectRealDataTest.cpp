// The Liechtenstein land use selected by area gives the features OGR's own
// area filter gives, on the sphere as well (but for polygons near the
// limit); the buildings' shape measures are finite and their selection
// valid; the buildings counted inside the land use match OGR's SQLite
// count of contained points on surface; the Czech parcels with the small
// ones removed on their topology keep their coverage, each small one joined
// to a neighbour.

#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/DataPolygonNeighborStatistics.h>
#include <CartoOps/polygonselect/PolygonInnerInfo.h>
#include <CartoOps/polygonselect/PolygonSelect.h>
#include <CartoOps/polygonselect/PolygonSelection.h>

#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>
#include <Algorithm/geom/GeometryUtil.h>

#include <gdal_utils.h>
#include <ogr_api.h>

#include <cmath>
#include <set>

// Under the sanitizers the buildings are counted in every sixth land use
// polygon only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POLYGONSELECT_REAL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces its address sanitizer through this macro, while the block above asks through
// __has_feature. If both apply, the second definition is identical to the first and therefore
// allowed.
#define VEL_POLYGONSELECT_REAL_SANITIZED 1
#endif
#ifdef VEL_POLYGONSELECT_REAL_SANITIZED
// Serves as stride and as modulus: our side keeps the CODEs 0, 6, 12 and so on, OGR's query the
// rowids divisible by 6. Both must use this one constant, or they would sample different polygons.
const int kPolygonSelectRealCountStep = 6;
#else
// Any number modulo 1 is 0, so the same code then counts in all the polygons.
const int kPolygonSelectRealCountStep = 1;
#endif

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::DataPolygonNeighborStatistics;
using Vel::CartoKernel::PolygonInnerInfo;
using Vel::CartoKernel::PolygonSelect;
using Vel::CartoKernel::PolygonSelection;

// One limit for OGR's filter, the planar selection and the spherical one, so that the three
// results can be compared. The tolerance of the spherical comparison is derived from it too.
constexpr double kRealAreaLimit = 10000.0;

// Features are matched between stores and with OGR by attribute values (the osm keys, the parcels'
// Id) and not by FID, so the comparisons do not rest on how an output numbers its features.
class PolygonSelectRealDataTest : public PolygonSelectTests::PolygonSelectTest {
protected:
    void SetUp() override
    {
        PolygonSelectTest::SetUp();
        // A fatal assertion in the base's SetUp returns from that function only, so its failure
        // has to be asked for here before going on.
        if (HasFatalFailure())
            return;
        // A skip in SetUp keeps the test body from running, so the tests below can create
        // shapefiles without asking again.
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    // "osm_id/osm_way_id" of every feature of the store.
    static std::multiset<std::string> osmKeysOf(DataStore* store)
    {
        const FeatureSchema* schema = store->GetFeatureSchema();
        const int id = schema->GetFieldIndex("osm_id");
        const int way = schema->GetFieldIndex("osm_way_id");
        // A multiset keeps repeats: a feature written twice gives its key twice and no longer
        // equals an expectation that holds it once.
        std::multiset<std::string> keys;
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            std::string key;
            for (int index : {id, way}) {
                // An attribute absent from the map and a null text both become an empty part. With
                // osm_id 12 and no osm_way_id the key is "12//", the form ogrAreasByKey builds as
                // well.
                char* text = feature->Attributemap().find(index)
                    ? StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(index))
                    : nullptr;
                key += std::string(text != nullptr ? text : "") + "/";
                StoreTools::DataStoreStream::freeString(text);
            }
            keys.insert(key);
            Feature::DestroyFeature(feature);
        }
        return keys;
    }

    // The planar area of every feature by its "Id".
    static std::map<std::string, double> parcelAreasById(DataStore* store)
    {
        std::map<std::string, double> areas;
        const int index = store->GetFeatureSchema()->GetFieldIndex("Id");
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            char* text = feature->Attributemap().find(index)
                ? StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(index))
                : nullptr;
            // Features sharing an Id are summed, so the entry is the whole area under that Id. A
            // feature without geometry adds 0 but still makes the entry, and its Id counts as
            // present.
            areas[text != nullptr ? text : ""] += feature->GetGeometry() != nullptr
                ? Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry())
                : 0.0;
            StoreTools::DataStoreStream::freeString(text);
            Feature::DestroyFeature(feature);
        }
        return areas;
    }

    // OGR's area of every feature by the same key, read from the file.
    static std::map<std::string, double> ogrAreasByKey(const std::string& path)
    {
        std::map<std::string, double> areas;
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        // A fatal assertion does not compile in a function that returns a value, so the failure is
        // recorded here and an empty map returned.
        EXPECT_NE(dataset, nullptr) << path;
        if (dataset == nullptr)
            return areas;
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        OGR_L_ResetReading(layer);
        // OGR_L_GetNextFeature hands the feature over to the caller, who must destroy it. The
        // geometry reference used in the loop stays the feature's own and is invalid once the
        // feature is destroyed.
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            const std::string key = std::string(OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "osm_id")))
                + "/" + OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "osm_way_id")) + "/";
            // A feature without geometry gets area 0: its key is known, but it stays out of the
            // expected set.
            areas[key] = OGR_F_GetGeometryRef(feature) != nullptr ? OGR_G_Area(OGR_F_GetGeometryRef(feature)) : 0.0;
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
        return areas;
    }

    // Runs method 2 with the area limit over all features of the source and returns the keys read
    // back from the new shapefile, so the comparison covers what was written and not just what was
    // chosen.
    std::multiset<std::string> selectByArea(DataStore* source, const std::string& result)
    {
        DataStore* output = shapefileLike(source, result);
        EXPECT_NE(output, nullptr) << LastError::text();
        // The empty set returned here cannot equal the 99 expected keys, so the caller's
        // comparison fails too, without a null store being used.
        if (output == nullptr)
            return {};
        PolygonSelect select;
        select.setSourceDataStore(source);
        select.setDstDataStore(output);
        select.setSourceSelection(allFids(source));
        select.setMethod(2);
        select.setDefaultLimitArea(kRealAreaLimit);
        EXPECT_TRUE(select.selectPolygon(true)) << LastError::text();
        return osmKeysOf(output);
    }
};

TEST_F(PolygonSelectRealDataTest, LanduseByAreaAsOgrFiltersItPlanarAndOnTheSphere)
{
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    if (landuse == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    const std::map<std::string, double> areas = ogrAreasByKey(m_folder + "/landuse.shp");
    std::multiset<std::string> expected;
    // The comparison is strict: a polygon of exactly 10000 is not expected in the result.
    for (const auto& entry : areas)
        if (entry.second > kRealAreaLimit)
            expected.insert(entry.first);
    // The fixed count guards the comparison after it, which two empty sets would also satisfy.
    EXPECT_EQ(expected.size(), 99u);
    EXPECT_EQ(selectByArea(landuse, "landuseLarge"), expected);

    // The same layer in WGS 84, measured on the sphere.
    std::filesystem::create_directories(m_folder + "/wgs");
    GDALDatasetH source = GDALOpenEx((m_folder + "/landuse.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
        nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    // GDAL's string lists end with a null pointer. The casts are needed because the parameter is a
    // list of non-const strings.
    char* arguments[] = {const_cast<char*>("-t_srs"), const_cast<char*>("EPSG:4326"), nullptr};
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(arguments, nullptr);
    GDALDatasetH translated = GDALVectorTranslate(
        (m_folder + "/wgs/landuseWgs.shp").c_str(), nullptr, 1, &source, options, nullptr);
    GDALVectorTranslateOptionsFree(options);
    ASSERT_NE(translated, nullptr);
    // Closing the dataset completes the shapefile on disk, so it has to come before the files are
    // taken up again by copiedShapefile.
    GDALClose(translated);
    GDALClose(source);
    DataStore* geographic = copiedShapefile(m_folder + "/wgs", "landuseWgs");
    ASSERT_NE(geographic, nullptr);
    const std::multiset<std::string> sphere = selectByArea(geographic, "landuseSphere");
    std::vector<std::string> differing;
    // Both multisets iterate in sorted order, which this algorithm requires. It leaves the keys
    // found on one side only, whether the sphere gained or lost the polygon.
    std::set_symmetric_difference(expected.begin(), expected.end(), sphere.begin(), sphere.end(),
        std::back_inserter(differing));
    for (const std::string& key : differing) {
        // The lookup below would throw for a key OGR has not read, so its presence is asserted
        // first.
        ASSERT_EQ(areas.count(key), 1u) << key;
        // Spherical and planar areas differ slightly, so a polygon may change sides only if its
        // planar area is within 1 percent of the limit, from 9900 to 10100.
        EXPECT_NEAR(areas.at(key), kRealAreaLimit, kRealAreaLimit * 0.01) << key;
    }
    EXPECT_LE(differing.size(), 3u);
}

#ifdef VEL_TEST_HAVE_GEOS
TEST_F(PolygonSelectRealDataTest, BuildingShapesFiniteAndTheirSelectionValid)
{
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // Counts the parts with a narrowness strictly between 0 and 1. A square measures 1, so these
    // are the shapes more compact than one; 0 is left out because a polygon without area gives it.
    std::size_t compact = 0;
    std::size_t measured = 0;
    for (int fid : featureIdsOf(buildings)) {
        Feature* feature = buildings->GetFeature(fid);
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        // Multi-part buildings are measured part by part. The parts come from the feature's
        // geometry, so they are used only before the feature is destroyed.
        Algorithm::GeometryUtil::getSingleGeometry(static_cast<const Geometries::Geometry*>(feature->GetGeometry()), parts);
        for (const Geometries::Geometry* part : parts) {
            const auto* polygon = dynamic_cast<const Geometries::Polygon*>(part);
            if (polygon == nullptr)
                continue;
            ++measured;
            const double narrow = PolygonSelection::PolygonNarrow(polygon);
            EXPECT_TRUE(std::isfinite(narrow) && std::isfinite(PolygonSelection::PolygonNarrow3(polygon))
                && std::isfinite(PolygonSelection::PolygonExtend(polygon)))
                << fid;
            if (narrow > 0.0 && narrow < 1.0)
                ++compact;
        }
        Feature::DestroyFeature(feature);
    }
    // Polygon parts are counted here, not features. The fixed number shows that the loop reached
    // all the data, since finite measures alone would also hold for an empty layer.
    EXPECT_EQ(measured, 3723u);
    // The shapes more compact than a square, whose square root once had a
    // negative argument.
    EXPECT_GT(compact, 0u);

    DataStore* output = shapefileLike(buildings, "elongated");
    ASSERT_NE(output, nullptr);
    PolygonSelection selection;
    selection.setSrcDataStore(buildings);
    selection.setDstDataStore(output);
    selection.setPolygonMethod(0);
    selection.setPolygonNarrowLength(2);
    selection.setIslandMethod(0);
    selection.setIslandArea(20);
    // Fatal, because the checks below read the output and would say nothing about the limits after
    // a failed run.
    ASSERT_TRUE(selection.select()) << LastError::text();
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> written = geos.read(output);
    // Some geometries but fewer than the measured parts: the limits must neither drop all the
    // buildings nor let everything through.
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), measured);
    EXPECT_TRUE(geos.allValid(written));
}

// Both sides are brought to a map from land use FID to number of buildings. Ours comes from the
// NUM field that PolygonInnerInfo fills, OGR's from one SQL query over the two shapefiles.
TEST_F(PolygonSelectRealDataTest, BuildingCountsInLanduseAsOgrSqliteCountsThem)
{
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (landuse == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // The land use geometries, CODE their OGR FID, with the count field made.
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
    schema->AddField(4, Field::CreateField("NUM", "", DataType_Int32, 10, 0, ""), true);
    DataStore* counted = sqliteLayer("counted", schema.get(), "EPSG:32632", SpatialReferenceType_EPSG, false);
    ASSERT_NE(counted, nullptr);
    const int codeKey = counted->GetFeatureSchema()->GetFieldIndex("CODE");
    const int numberKey = counted->GetFeatureSchema()->GetFieldIndex("NUM");
    ASSERT_GE(numberKey, 0);
    // The spatial index is left alone during the inserts and switched back on after the last one,
    // before the layer is handed to the counting.
    counted->SetUpdateSpatialIndex(false);
    int position = 0;
    for (int fid : featureIdsOf(landuse)) {
        Feature* source = landuse->GetFeature(fid);
        Feature copy(-1, "", counted->GetFeatureSchema());
        // A shapefile's FIDs run from 0 in record order, so the running position equals the rowid
        // OGR reports. This holds only while featureIdsOf delivers the features in that order and
        // none is left out.
        copy.AddAttribute(codeKey, Variant(position++));
        copy.AddAttribute(numberKey, Variant(0));
        copy.SetGeometry(source->GetGeometry(), false);
        ASSERT_GE(counted->InsertFeature(&copy), 0);
        // The source feature is destroyed only after the insert, which still works with its
        // geometry.
        Feature::DestroyFeature(source);
    }
    counted->SetUpdateSpatialIndex(true);
    counted->ResetReading();

    PolygonInnerInfo info;
    info.addSrcDataStore(buildings);
    info.addPolygonDataStore(counted);
    StoreCoreVectorT<int> window;
    const std::vector<int> countedFids = featureIdsOf(counted);
    // The stride starts at position 0, so the window holds the features whose CODE is divisible by
    // the step: with step 6 the CODEs 0, 6 up to 174.
    for (std::size_t i = 0; i < countedFids.size(); i += kPolygonSelectRealCountStep)
        window.push_back(countedFids[i]);
    info.addSrsDataStoreSelection(counted, window);
    info.setProcessMode(PolygonInnerInfo::ProcessMode_Count);
    info.setNumberField("NUM");
    ASSERT_TRUE(info.process()) << LastError::text();
    std::map<int, int> ours;
    DataStore* result = info.getResultDataStores()[0];
    for (int fid : featureIdsOf(result)) {
        Feature* feature = result->GetFeature(fid);
        const AttributeMap& values = feature->Attributemap();
        // The attributes are looked up with at() below, so their presence is asserted first.
        ASSERT_TRUE(values.find(codeKey) && values.find(numberKey)) << fid;
        // Polygons outside the window were not counted, and OGR's query leaves them out as well,
        // so their NUM must not enter the map.
        if (values.at(codeKey).toInt32() % kPolygonSelectRealCountStep == 0)
            ours[values.at(codeKey).toInt32()] = values.at(numberKey).toInt32();
        Feature::DestroyFeature(feature);
    }

    std::map<int, int> ogr;
    GDALAllRegister();
    // With the driver restricted to shapefiles the folder opens as one dataset, whose layers the
    // query can name as landuse and buildings.
    const char* drivers[] = {"ESRI Shapefile", nullptr};
    GDALDatasetH folder = GDALOpenEx(m_folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    ASSERT_NE(folder, nullptr);
    // The points on surface made once, the box test before the exact one.
    const std::string sql = "WITH p AS MATERIALIZED (SELECT ST_PointOnSurface(geometry) AS g FROM buildings) "
                            "SELECT l.rowid AS lid, (SELECT COUNT(*) FROM p WHERE MbrContains(l.geometry, p.g) "
                            "AND ST_Contains(l.geometry, p.g)) AS n FROM landuse l WHERE l.rowid % "
        + std::to_string(kPolygonSelectRealCountStep) + " = 0";
    // In this dialect rowid is the OGR FID, which is what makes lid comparable with CODE.
    OGRLayerH answer = GDALDatasetExecuteSQL(folder, sql.c_str(), nullptr, "SQLite");
    // Without the spatial functions the statement cannot run and no layer comes back. The skip
    // returns from the test, so the folder is closed before it.
    if (answer == nullptr) {
        GDALClose(folder);
        GTEST_SKIP() << "OGR's SQLite dialect has no spatial functions here";
    }
    while (OGRFeatureH feature = OGR_L_GetNextFeature(answer)) {
        ogr[OGR_F_GetFieldAsInteger(feature, 0)] = OGR_F_GetFieldAsInteger(feature, 1);
        OGR_F_Destroy(feature);
    }
    // The result set belongs to the dataset and has to be released before that is closed.
    GDALDatasetReleaseResultSet(folder, answer);
    GDALClose(folder);
    // The division rounds up: step 6 gives 185 / 6 = 30 polygons, step 1 gives 180.
    EXPECT_EQ(ours.size(), (180u + kPolygonSelectRealCountStep - 1) / kPolygonSelectRealCountStep);
    // Keys and counts are both compared, so a polygon without buildings must appear on both sides
    // with 0.
    EXPECT_EQ(ours, ogr);
}

// Checks the merge twice: by geometry, where the united parcels must cover the same ground as
// before, and by Id, where only small parcels may vanish and the others may only gain area.
TEST_F(PolygonSelectRealDataTest, SmallParcelsRemovedOnTheirTopologyKeepTheCoverage)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    if (parcels == nullptr)
        GTEST_SKIP() << "the Czech parcels are missing";
    DataStore* result = shapefileLike(parcels, "parcelsMerged");
    ASSERT_NE(result, nullptr);
    DataPolygonNeighborStatistics statistics;
    statistics.addOriginDataStore(parcels);
    // The same condition is queried again below to collect the small Ids. The two texts must stay
    // equal, or the check of the vanished parcels would use another set.
    statistics.addFilterSelections(parcels, "\"VymeraParc\" < 300");
    statistics.addResultDataStore(result);
    // Source, filter and result are registered first; then the topology is built, processed and
    // exported, in this order.
    statistics.buildTopology();
    statistics.process();
    ASSERT_TRUE(statistics.exportResult()) << LastError::text();
    const std::size_t before = featureIdsOf(parcels).size();
    const std::size_t after = featureIdsOf(result).size();
    EXPECT_LT(after, before);

    // Every removed parcel joins a neighbour: the coverage keeps its area
    // with no gap and no overlap, and no parcel written shrinks.
    TopoOpsGeos geos;
    GEOSGeometry* input = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(parcels))));
    GEOSGeometry* output = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(result))));
    double inputArea = 0.0;
    double outputArea = 0.0;
    GEOSArea_r(geos.handle, input, &inputArea);
    GEOSArea_r(geos.handle, output, &outputArea);
    // With an area of 0 the relative tolerances below would be 0 as well, and two empty coverages
    // would pass.
    ASSERT_GT(inputArea, 0.0);
    // Equal totals alone could hide a gap made up for by growth elsewhere, so the two differences
    // are measured separately below.
    EXPECT_NEAR(outputArea, inputArea, inputArea * 1e-9);
    double gapArea = 0.0;
    double grownArea = 0.0;
    GEOSArea_r(geos.handle, geos.keep(GEOSDifference_r(geos.handle, input, output)), &gapArea);
    GEOSArea_r(geos.handle, geos.keep(GEOSDifference_r(geos.handle, output, input)), &grownArea);
    EXPECT_LE(gapArea, inputArea * 1e-9);
    EXPECT_LE(grownArea, inputArea * 1e-9);
    // The unions above count doubly covered ground once and so cannot show overlaps between
    // parcels; this check covers them.
    EXPECT_EQ(expectSameCoverWithoutOverlap({parcels}, {result}, "parcels", 1e-9), 0);

    const std::map<std::string, double> inputById = parcelAreasById(parcels);
    const std::map<std::string, double> outputById = parcelAreasById(result);
    std::set<std::string> small;
    for (int fid : parcels->CriteriaQuery("\"VymeraParc\" < 300", nullptr, SpatialOperations_Intersects)) {
        Feature* feature = parcels->GetFeature(fid);
        ASSERT_NE(feature, nullptr);
        const int index = parcels->GetFeatureSchema()->GetFieldIndex("Id");
        char* text = StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(index));
        // A null text becomes an empty string, as in parcelAreasById, so that the Ids of both can
        // be looked up in each other.
        small.insert(text != nullptr ? text : "");
        StoreTools::DataStoreStream::freeString(text);
        Feature::DestroyFeature(feature);
    }
    ASSERT_GT(small.size(), 0u);
    // A small parcel whose face lies in a hole of another is left alone;
    // every other one is gone.
    std::size_t gone = 0;
    for (const auto& entry : inputById) {
        SCOPED_TRACE(entry.first);
        const auto written = outputById.find(entry.first);
        if (written == outputById.end()) {
            // A vanished Id has to be one of the small parcels; a larger one missing here was
            // merged away by mistake.
            EXPECT_EQ(small.count(entry.first), 1u);
            ++gone;
            continue;
        }
        // A parcel may grow by what it takes in, say from 500 to 620 with a neighbour of 120, but
        // may not shrink beyond rounding.
        EXPECT_GE(written->second, entry.second * (1.0 - 1e-9));
    }
    // The loop walks the input Ids only. An Id present in the result alone would make this sum too
    // large.
    EXPECT_EQ(outputById.size() + gone, inputById.size());
    EXPECT_GT(gone, 0u);
}
#endif

} // namespace
} // namespace PolygonSelectTests
