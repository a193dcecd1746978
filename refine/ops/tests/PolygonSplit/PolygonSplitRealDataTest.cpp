/*
 * Runs both polygon splitters over a real land-use layer and judges what they wrote with GEOS and
 * ogrinfo, so the verdict does not rest on the splitters' own results. The single test takes four
 * rows, each operator with each source format. A row opens its origin, makes empty outputs after
 * the origin's schema, runs the operator and hands origin and outputs to the checking helper. That
 * helper groups the written parts by the identity of their source polygon and compares areas.
 */
#include <RefineOps/PolygonSplit/PolygonNarrowExtractor.h>
#include <RefineOps/PolygonSplit/PolygonWidthSpliter.h>

#include "PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

// The Liechtenstein land use split into wide and thin parts by both
// splitters, from shapefiles and from a GeoPackage, the roads as the narrow
// extractor's lines: the parts of each polygon fill it without overlapping.

namespace {

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::PolygonNarrowExtractor;
using Vel::RefineOps::PolygonWidthSpliter;

// Split widths in metres.
constexpr double kSplitRealWidth = 20;

class PolygonSplitRealDataTest : public RefineOpsFolderTest {
public:
    PolygonSplitRealDataTest() : RefineOpsFolderTest("vel-splitreal") {}

    // The union of the WKTs, or null.
    static GEOSGeometry* splitUnion(GeosSession& geos, const std::vector<std::string>& texts)
    {
        // Texts that GEOS cannot read are left out. The collection takes ownership of the parts,
        // so destroying it frees them as well, and the union is a separate geometry the caller
        // must destroy.
        std::vector<GEOSGeometry*> parts;
        for (const std::string& text : texts)
            if (GEOSGeometry* g = geos.read(text))
                parts.push_back(g);
        if (parts.empty())
            return nullptr;
        GEOSGeometry* collection = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                               static_cast<unsigned>(parts.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(geos.context, collection);
        GEOSGeom_destroy_r(geos.context, collection);
        return united;
    }

    static double splitArea(GeosSession& geos, const GEOSGeometry* g)
    {
        // Null counts as area 0, so a polygon with parts on one side only goes through the same
        // sum as the others.
        double area = 0;
        if (g != nullptr)
            GEOSArea_r(geos.context, g, &area);
        return area;
    }

    // For every valid source polygon: wide plus thin area is its area and
    // the two do not overlap; every output valid and readable by ogrinfo.
    void expectPartsFill(DataStore* origin, const std::string& widePath, const std::string& thinPath, DataStore* wide,
                         DataStore* thin)
    {
        GeosSession geos;
        // One key can hold several WKTs, because a polygon may be cut into many pieces and each is
        // a feature of its own.
        std::map<std::string, std::vector<std::string>> wides;
        std::map<std::string, std::vector<std::string>> thins;
        // A land-use polygon is named by its relation or its way.
        auto keyOf = [](const OsmFeature& f) { return f.osmId + "/" + f.field; };
        for (const OsmFeature& f : osmFeatures(wide, "osm_way_id"))
            wides[keyOf(f)].push_back(f.wkt);
        for (const OsmFeature& f : osmFeatures(thin, "osm_way_id"))
            thins[keyOf(f)].push_back(f.wkt);
        // Parts are matched to sources by key alone. Two sources with one key would mix their
        // parts, so the key must be unique before areas are compared.
        std::map<std::string, int> sourcesOf;
        for (const OsmFeature& source : osmFeatures(origin, "osm_way_id"))
            ++sourcesOf[keyOf(source)];
        std::size_t checked = 0;
        std::size_t withThin = 0;
        for (const OsmFeature& source : osmFeatures(origin, "osm_way_id")) {
            const std::string key = keyOf(source);
            ASSERT_EQ(sourcesOf[key], 1) << key;
            GEOSGeometry* g = geos.read(source.wkt);
            // GEOSisValid_r answers 2 on an exception, hence the comparison with 1 instead of a
            // truth test.
            const bool valid = g != nullptr && GEOSisValid_r(geos.context, g) == 1;
            const double area = splitArea(geos, g);
            GEOSGeom_destroy_r(geos.context, g);
            // An invalid source has no dependable area to compare with. Its written parts still go
            // through the validity check after the loop.
            if (!valid || area <= 0)
                continue;
            ++checked;
            // A key with no written part gets an empty list from the map, and its union is null.
            GEOSGeometry* w = splitUnion(geos, wides[key]);
            GEOSGeometry* t = splitUnion(geos, thins[key]);
            withThin += t != nullptr ? 1 : 0;
            EXPECT_NEAR(splitArea(geos, w) + splitArea(geos, t), area, 1e-6 * area) << key;
            // The sum alone would miss an overlap balanced by a gap: in a polygon of 100, a wide
            // part of 70 and a thin part of 30 sharing 5 still add up to 100 but leave 5
            // uncovered.
            if (w != nullptr && t != nullptr) {
                GEOSGeometry* both = GEOSIntersection_r(geos.context, w, t);
                EXPECT_LE(splitArea(geos, both), 1e-6 * area) << key;
                GEOSGeom_destroy_r(geos.context, both);
            }
            GEOSGeom_destroy_r(geos.context, w);
            GEOSGeom_destroy_r(geos.context, t);
        }
        // Without these counts the test would pass when every source was skipped or nothing came
        // out thin.
        EXPECT_GT(checked, 0u);
        EXPECT_GT(withThin, 0u);
        for (DataStore* out : {wide, thin})
            EXPECT_EQ(firstInvalidGeometry(out), "");
        // The count is -1 when ogrinfo cannot read the layer. Zero is accepted here, as an empty
        // layer is still readable.
        for (const std::string& path : {widePath, thinPath})
            EXPECT_GE(ogrFeatureCount(path, std::filesystem::path(path).stem().string()), 0) << path;
    }
};

TEST_F(PolygonSplitRealDataTest, LandUsePartsFillTheirPolygonsWithoutOverlap)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow())
        || !copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    // The GeoPackage is filled from the copied shapefile, not from the shared layer, so both
    // formats hold the same window of features.
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/landuse.shp", m_folder + "/li.gpkg", "landuse"));
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);
    struct Row {
        const char* name;
        bool gpkg;
        bool narrow;
    };
    for (const Row& row : {Row{"width shp", false, false}, Row{"width gpkg", true, false}, Row{"narrow shp", false, true},
                           Row{"narrow gpkg", true, true}}) {
        SCOPED_TRACE(row.name);
        DataStore* origin = row.gpkg ? openDatabaseLayer(m_folder + "/li.gpkg", "landuse")
                                     : openShapefile(m_data + "/landuse.shp");
        ASSERT_NE(origin, nullptr);
        // The four rows share one folder and their stores stay open until TearDown, so each needs
        // its own file names: the narrow GeoPackage row writes wideng.shp and thinng.shp.
        const std::string tag = std::string(row.narrow ? "n" : "w") + (row.gpkg ? "g" : "s");
        const std::string widePath = m_folder + "/wide" + tag + ".shp";
        const std::string thinPath = m_folder + "/thin" + tag + ".shp";
        DataStore* wide = emptyLike(origin, widePath);
        DataStore* thin = emptyLike(origin, thinPath);
        ASSERT_TRUE(wide && thin);
        bool ok = false;
        if (row.narrow) {
            // The operator lives only inside its branch, so it is destroyed before the outputs are
            // read back. That is why ok is declared outside.
            std::unique_ptr<PolygonNarrowExtractor, void (*)(PolygonNarrowExtractor*)> op(
                PolygonNarrowExtractor::create(), [](PolygonNarrowExtractor* p) { PolygonNarrowExtractor::destroy(p); });
            op->addOriginDataStore(origin);
            op->addLineDataStore(roads);
            op->addWideDataStore(wide);
            op->addThinDataStore(thin);
            op->setWidthEpsilon(kSplitRealWidth);
            // Mode 3 lacks the 0x10 bit with which the extractor's own tests turn on the stroke
            // pass, and no name field is given for the roads.
            op->setProcessMode(3);
            ok = op->process();
        } else {
            std::unique_ptr<PolygonWidthSpliter, void (*)(PolygonWidthSpliter*)> op(
                PolygonWidthSpliter::create(), [](PolygonWidthSpliter* p) { PolygonWidthSpliter::destroy(p); });
            op->addOriginDataStore(origin);
            op->addWideDataStore(wide);
            op->addThinDataStore(thin);
            op->setWidthEpsilon(kSplitRealWidth);
            // Metre data: the kernel's tolerances for it.
            op->setFuzzyTolerance(1e-6);
            op->setIntersectionEpsilon(1e-9);
            op->setRedundancyVertexTolerance(1e-6);
            ok = op->process();
        }
        ASSERT_TRUE(ok) << LastError::text();
        expectPartsFill(origin, widePath, thinPath, wide, thin);
    }
}

} // namespace
