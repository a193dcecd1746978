/*
 * Runs six polygon analysis operators on real map layers and checks properties of the results,
 * since exact outputs are not known beforehand. A test copies a window of the shared layers into
 * its data folder, creates empty result layers with the fields of a source, runs the operator and
 * reads the results back. Written features are matched to their sources by the key from
 * analysisRealKey, so the operators have to carry those attributes over. GEOS then judges the
 * geometry independently of the operators. Tests are skipped where the shared layers cannot be
 * copied.
 */
#include <RefineOps/PolygonAnalysis/DataAdjoinProcessor.h>
#include <RefineOps/PolygonAnalysis/DataPolygonAdjuster.h>
#include <RefineOps/PolygonAnalysis/DataPolygonCrossline.h>
#include <RefineOps/PolygonAnalysis/DataPolygonExtractSymbol.h>
#include <RefineOps/PolygonAnalysis/DataPolygonRemoveByAdjacent.h>
#include <RefineOps/PolygonAnalysis/DataRingShapeIdentify.h>

#include "PolygonAnalysisTestSupport.h"

#include <StoreCore/LastError.h>


// The Liechtenstein layers through the polygon analysis operators: the
// buildings split into buildings and huts under 30 square metres, the land
// use with the roads as neighbours, the residential land use as outlines of
// the buildings, and the land use's cross lines and symbol points.

namespace {

using namespace PolygonAnalysisTestSupport;
using Vel::RefineOps::DataAdjoinProcessor;
using Vel::RefineOps::DataPolygonAdjuster;
using Vel::RefineOps::DataPolygonCrossline;
using Vel::RefineOps::DataPolygonExtractSymbol;
using Vel::RefineOps::DataPolygonRemoveByAdjacent;
using Vel::RefineOps::DataRingShapeIdentify;

// One deleter for the operators here that are made by create() and must be released by their
// class's static destroy(). DataPolygonAdjuster and DataAdjoinProcessor are plain local objects
// and do not need it.
template <class T>
struct AnalysisRealDeleter {
    void operator()(T* op) const { T::destroy(op); }
};
template <class T>
using AnalysisRealPtr = std::unique_ptr<T, AnalysisRealDeleter<T>>;

// A feature of the OpenStreetMap layers is named by its relation or way.
std::string analysisRealKey(const OsmFeature& f) { return f.osmId + "/" + f.field; }

// The source polygons by key (WKT).
std::map<std::string, std::string> analysisRealSources(DataStore* store)
{
    // A later feature with the same key replaces the earlier one, so the size of the map counts
    // distinct keys, not features.
    std::map<std::string, std::string> sources;
    for (const OsmFeature& f : osmFeatures(store, "osm_way_id"))
        sources[analysisRealKey(f)] = f.wkt;
    return sources;
}

// GEOS geometries read once, with a tree of their envelopes.
struct AnalysisRealIndex {
    // The index owns its geometries and its tree but only refers to the session, which has to
    // outlive it. In the tests the session is declared first and is therefore destroyed last.
    GeosSession& geos;
    std::vector<GEOSGeometry*> geometries;
    GEOSSTRtree* tree;
    // The 10 is the node capacity of the tree, which affects speed but not results.
    explicit AnalysisRealIndex(GeosSession& session) : geos(session), tree(GEOSSTRtree_create_r(session.context, 10)) {}
    // A copy would hold the same raw pointers and free them a second time.
    AnalysisRealIndex(const AnalysisRealIndex&) = delete;
    AnalysisRealIndex& operator=(const AnalysisRealIndex&) = delete;
    ~AnalysisRealIndex()
    {
        // GEOS leaves the inserted geometries to the caller and needs them for as long as the tree
        // exists, so the tree goes first.
        GEOSSTRtree_destroy_r(geos.context, tree);
        for (GEOSGeometry* g : geometries)
            GEOSGeom_destroy_r(geos.context, g);
    }
    // Text that GEOS cannot read is left out without an error, and the positions of the others
    // stay without gaps.
    void add(const std::string& text)
    {
        GEOSGeometry* g = geos.read(text);
        if (g == nullptr)
            return;
        geometries.push_back(g);
        // The tree item is not a pointer but the position in the vector, cast to void*. It is
        // taken after push_back, hence the - 1, and stays right when the vector moves its storage.
        GEOSSTRtree_insert_r(geos.context, tree, g, reinterpret_cast<void*>(geometries.size() - 1));
    }
    // The largest area g shares with an indexed geometry.
    double largestOverlap(const GEOSGeometry* g)
    {
        // The tree only compares envelopes, so the hits are candidates and the real intersection
        // is computed for each. The lambda captures nothing, because GEOS takes a plain C
        // function; the list reaches it through the data pointer.
        std::vector<std::size_t> hits;
        GEOSSTRtree_query_r(
            geos.context, tree, g,
            [](void* item, void* data) {
                static_cast<std::vector<std::size_t>*>(data)->push_back(reinterpret_cast<std::size_t>(item));
            },
            &hits);
        double largest = 0;
        for (std::size_t at : hits) {
            GEOSGeometry* common = GEOSIntersection_r(geos.context, g, geometries[at]);
            // The area stays 0 when the intersection fails, and it is also 0 for geometries that
            // only touch. Hits sharing 0.2 and 3 square units give 3, and no hit at all gives 0.
            double area = 0;
            if (common != nullptr)
                GEOSArea_r(geos.context, common, &area);
            GEOSGeom_destroy_r(geos.context, common);
            largest = std::max(largest, area);
        }
        return largest;
    }
};

class PolygonAnalysisRealDataTest : public PolygonAnalysisFolderTest {
public:
    PolygonAnalysisRealDataTest() : PolygonAnalysisFolderTest("vel-analysisreal") {}

    // <data>/<to>.shp: the features of <data>/<from>.shp meeting the OGR
    // condition.
    bool selectInto(const std::string& from, const std::string& to, const std::string& where)
    {
        // ogr2ogr takes the target before the source. The condition stands in double quotes for
        // the shell, so it may contain single quotes, as in landuse = 'residential', but no double
        // quotes. Success is judged by the target file and not by the exit code.
        commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"" + where + "\" '" + m_data + "/" + to + ".shp' '" + m_data
                      + "/" + from + ".shp' 2>&1");
        return std::filesystem::exists(m_data + "/" + to + ".shp");
    }

    // An empty shapefile <folder>/<name>.shp with the template's fields
    // for geometries of the type.
    DataStore* emptyOfType(DataStore* templateStore, const std::string& name, Geometries::GeometryType type)
    {
        // The schema is cloned because the geometry type is changed on it; the template store
        // keeps its own. The clone is freed by FeatureSchema's own function when the method
        // returns.
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(templateStore->GetFeatureSchema()->Clone(),
                                                                         FeatureSchema::DestroyFeatureSchema);
        schema->SetGeomType(type);
        return keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_folder + "/" + name + ".shp").c_str(), name.c_str(), schema.get(),
            templateStore->GetSpatialRef(), templateStore->GetRefFrameType(), true, false));
    }
    DataStore* emptyLikeLines(DataStore* templateStore, const std::string& name)
    {
        return emptyOfType(templateStore, name, Geometries::GeometryType_MultiLineString);
    }
    DataStore* emptyLikePoints(DataStore* templateStore, const std::string& name)
    {
        return emptyOfType(templateStore, name, Geometries::GeometryType_Point);
    }

    // Opens the result files with OGR, so a file that only the program's own reader accepts does
    // not pass. An empty layer counts 0 and is fine; a negative count is a failure.
    void expectReadable(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            EXPECT_GE(ogrFeatureCount(m_folder + "/" + name + ".shp", name), 0) << name;
    }

    // Every written feature's geometry lies within its source polygon
    // grown by the tolerance; answers how many were checked.
    std::size_t expectWithinSources(DataStore* written, const std::map<std::string, std::string>& sources,
                                    double tolerance)
    {
        // The source texts need not be polygons: the land use test passes boundaries, which the
        // buffer turns into narrow bands. Covers also accepts geometry on the edge of the grown
        // shape, and as GEOS answers 2 on an error, the comparison with 1 fails then too.
        GeosSession geos;
        std::size_t checked = 0;
        for (const OsmFeature& f : osmFeatures(written, "osm_way_id")) {
            const auto source = sources.find(analysisRealKey(f));
            // A key without a source fails the test but not the loop, so the remaining features
            // are still checked.
            EXPECT_NE(source, sources.end()) << analysisRealKey(f);
            if (source == sources.end())
                continue;
            GEOSGeometry* polygon = geos.read(source->second);
            GEOSGeometry* grown = GEOSBuffer_r(geos.context, polygon, tolerance, 8);
            GEOSGeometry* g = geos.read(f.wkt);
            EXPECT_EQ(GEOSCovers_r(geos.context, grown, g), 1) << analysisRealKey(f) << " " << f.wkt;
            GEOSGeom_destroy_r(geos.context, g);
            GEOSGeom_destroy_r(geos.context, grown);
            GEOSGeom_destroy_r(geos.context, polygon);
            // Callers ask for a count above 0, since an empty layer would otherwise pass without a
            // single check.
            ++checked;
        }
        return checked;
    }
};

// Buildings and huts of 30 square metres and less, from shapefiles and a
// GeoPackage: every building is written, no hut overlaps a building.
TEST_F(PolygonAnalysisRealDataTest, HutsGiveWayToTheLiechtensteinBuildings)
{
    if (!copySharedLayer("liechtenstein", "buildings", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    // OGR_GEOM_AREA is the area OGR computes for the feature, in square layer units. The two
    // conditions meet at 30 without overlapping: an area of exactly 30 makes a house.
    ASSERT_TRUE(selectInto("buildings", "houses", "OGR_GEOM_AREA >= 30"));
    ASSERT_TRUE(selectInto("buildings", "huts", "OGR_GEOM_AREA < 30"));
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/houses.shp", m_folder + "/li.gpkg", "houses"));
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/huts.shp", m_folder + "/li.gpkg", "huts"));
    // Only the input format changes between the passes; the results are shapefiles both times. The
    // tags "s" and "g" keep them apart in the one folder.
    for (bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "gpkg" : "shp");
        DataStore* houses = gpkg ? openDatabaseLayer(m_folder + "/li.gpkg", "houses") : openShapefile(m_data + "/houses.shp");
        DataStore* huts = gpkg ? openDatabaseLayer(m_folder + "/li.gpkg", "huts") : openShapefile(m_data + "/huts.shp");
        ASSERT_TRUE(houses && huts);
        const std::string tag = gpkg ? "g" : "s";
        DataStore* resHouses = emptyLike(houses, m_folder + "/rhouses" + tag + ".shp");
        DataStore* resHuts = emptyLike(huts, m_folder + "/rhuts" + tag + ".shp");
        ASSERT_TRUE(resHouses && resHuts);
        DataPolygonAdjuster op;
        op.setBuildingLayer(houses);
        op.setResBuildingLayer(resHouses);
        op.addHutLayer(huts);
        op.addResHutLayer(resHuts);
        op.process();
        // The test learns of a failure through LastError, as it takes no answer from process().
        ASSERT_FALSE(LastError::has()) << LastError::text();

        const std::map<std::string, std::string> sources = analysisRealSources(houses);
        std::map<std::string, std::string> written;
        GeosSession geos;
        AnalysisRealIndex buildings(geos);
        for (const OsmFeature& f : osmFeatures(resHouses, "osm_way_id")) {
            // emplace reports false for a key already present, so a building written twice fails
            // here. Together with the equal sizes below this means one feature per source key.
            EXPECT_TRUE(written.emplace(analysisRealKey(f), f.wkt).second) << analysisRealKey(f);
            buildings.add(f.wkt);
        }
        EXPECT_EQ(written.size(), sources.size());
        std::size_t hutCount = 0;
        for (const OsmFeature& f : osmFeatures(resHuts, "osm_way_id")) {
            GEOSGeometry* g = geos.read(f.wkt);
            // The index was filled with all the buildings before this first query, which matters
            // because an STR tree is packed when it is first queried. The small limit allows for
            // rounding along shared edges.
            EXPECT_LE(buildings.largestOverlap(g), 1e-6) << analysisRealKey(f);
            GEOSGeom_destroy_r(geos.context, g);
            ++hutCount;
        }
        // Without a written hut the loop above would have checked nothing.
        EXPECT_GT(hutCount, 0u);
        EXPECT_EQ(firstInvalidGeometry(resHuts), "");
        expectReadable({"rhouses" + tag, "rhuts" + tag});
    }
}

// The land use against the roads: every written line lies on its
// polygon's boundary within a centimetre.
TEST_F(PolygonAnalysisRealDataTest, LandUseBoundaryLinesLieOnTheirPolygons)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow())
        || !copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    DataStore* landuse = openShapefile(m_data + "/landuse.shp");
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_TRUE(landuse && roads);
    DataStore* removed = emptyLikeLines(landuse, "removed");
    DataStore* remain = emptyLikeLines(landuse, "remain");
    DataStore* errors = emptyLike(landuse, m_folder + "/errors.shp");
    ASSERT_TRUE(removed && remain && errors);
    AnalysisRealPtr<DataPolygonRemoveByAdjacent> op(DataPolygonRemoveByAdjacent::create());
    op->addSourceLayer(landuse);
    op->addRefLayer(roads);
    op->addRemoveDstLayer(removed);
    op->addRemainDstLayer(remain);
    op->addDstErrLayer(errors);
    // Roads up to 5 layer units away from a land use polygon are to count as its neighbours.
    op->setBufferEpsilon(5);
    ASSERT_TRUE(op->process()) << LastError::text();

    GeosSession geos;
    // The boundaries take the place of the polygons as sources. Against the polygon itself a line
    // straight through its interior would pass; against the boundary grown by 0.01 only a line
    // along the edge does. Rings of holes belong to the boundary as well.
    std::map<std::string, std::string> boundaries;
    for (const auto& source : analysisRealSources(landuse)) {
        GEOSGeometry* polygon = geos.read(source.second);
        GEOSGeometry* boundary = GEOSBoundary_r(geos.context, polygon);
        char* text = GEOSGeomToWKT_r(geos.context, boundary);
        boundaries[source.first] = text;
        // The text was allocated by GEOS and has to go back through GEOSFree_r, after the string
        // has copied it.
        GEOSFree_r(geos.context, text);
        GEOSGeom_destroy_r(geos.context, boundary);
        GEOSGeom_destroy_r(geos.context, polygon);
    }
    // The counts are added because either layer alone may be empty, depending on how the roads
    // run.
    const std::size_t lines = expectWithinSources(removed, boundaries, 0.01) + expectWithinSources(remain, boundaries, 0.01);
    EXPECT_GT(lines, 0u);
    expectReadable({"removed", "remain", "errors"});
}

// Every single building polygon in exactly one of the two outputs.
TEST_F(PolygonAnalysisRealDataTest, EveryBuildingIsSortedIntoOneRingShapeOutput)
{
    if (!copySharedLayer("liechtenstein", "buildings", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    DataStore* buildings = openShapefile(m_data + "/buildings.shp");
    ASSERT_NE(buildings, nullptr);
    DataStore* selected = emptyLike(buildings, m_folder + "/shaped.shp");
    DataStore* others = emptyLike(buildings, m_folder + "/others.shp");
    ASSERT_TRUE(selected && others);
    AnalysisRealPtr<DataRingShapeIdentify> op(DataRingShapeIdentify::create());
    op->addSourceLayer(buildings);
    op->addOutputLayer(selected);
    op->addOtherOutputLayer(others);
    // Bit 0 of the mode is set, so no skeleton lines are asked for and no layer for them is added.
    op->setModeStyle(1);
    for (char shapeClass : {3, 4})
        op->addOutPutIdentifyType(shapeClass);
    ASSERT_TRUE(op->process()) << LastError::text();
    std::map<std::string, int> parts;
    GeosSession geos;
    for (const OsmFeature& f : osmFeatures(buildings, "osm_way_id")) {
        GEOSGeometry* g = geos.read(f.wkt);
        // A plain polygon counts 1 and a multipolygon counts its parts. The operator writes parts
        // one by one, so a building of 3 parts has to appear as 3 features, spread over the two
        // outputs in any way.
        parts[analysisRealKey(f)] += g != nullptr ? GEOSGetNumGeometries_r(geos.context, g) : 0;
        GEOSGeom_destroy_r(geos.context, g);
    }
    std::map<std::string, int> writtenParts;
    std::size_t selectedCount = 0;
    for (DataStore* out : {selected, others})
        for (const OsmFeature& f : osmFeatures(out, "osm_way_id")) {
            ++writtenParts[analysisRealKey(f)];
            selectedCount += out == selected ? 1 : 0;
        }
    // Equal maps show that no part was lost and none was written to both outputs.
    EXPECT_EQ(writtenParts, parts);
    // Guards against a run that puts everything into the others, which would satisfy the
    // comparison above.
    EXPECT_GT(selectedCount, 0u);
    expectReadable({"shaped", "others"});
}

// The residential land use as outlines of the buildings: the adjoined
// polygons lie within their outline and do not overlap.
TEST_F(PolygonAnalysisRealDataTest, AdjoinedBuildingsStayInsideTheResidentialLandUse)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow())
        || !copySharedLayer("liechtenstein", "buildings", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    ASSERT_TRUE(selectInto("landuse", "residential", "landuse = 'residential'"));
    DataStore* outlines = openShapefile(m_data + "/residential.shp");
    DataStore* buildings = openShapefile(m_data + "/buildings.shp");
    ASSERT_TRUE(outlines && buildings);
    DataStore* result = emptyLike(buildings, m_folder + "/adjoined.shp");
    ASSERT_NE(result, nullptr);
    DataAdjoinProcessor op;
    op.setOutSrsLayer(outlines);
    op.setInSrsLayer(buildings);
    op.setResultLayer(result);
    op.setFuzzyTolerance(1e-6);
    op.exportResult();
    // exportResult() does the whole run, and its failure is read from LastError.
    ASSERT_FALSE(LastError::has()) << LastError::text();

    GeosSession geos;
    GEOSGeometry* area = nullptr;
    {
        // The collection takes over the outlines, so destroying it frees them and they must not be
        // destroyed one by one. The union joins touching outlines into one area, so a polygon that
        // crosses from one into the next is still covered, and the 0.01 allows for rounding.
        std::vector<GEOSGeometry*> parts;
        for (const auto& outline : analysisRealSources(outlines))
            if (GEOSGeometry* g = geos.read(outline.second))
                parts.push_back(g);
        ASSERT_FALSE(parts.empty());
        GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                        static_cast<unsigned>(parts.size()));
        GEOSGeometry* joined = GEOSUnaryUnion_r(geos.context, all);
        area = GEOSBuffer_r(geos.context, joined, 0.01, 8);
        GEOSGeom_destroy_r(geos.context, joined);
        GEOSGeom_destroy_r(geos.context, all);
    }
    // Beside the adjoined polygons the layer holds outline parts that met
    // one building (with the outline's values) and buildings that no
    // adjoined polygon holds, as they stand (also where they reach out of
    // their outline or into a neighbouring outline's copy).
    const std::map<std::string, std::string> sources = analysisRealSources(buildings);
    const std::map<std::string, std::string> outlineSources = analysisRealSources(outlines);
    AnalysisRealIndex adjoined(geos);
    std::size_t count = 0;
    for (const OsmFeature& f : osmFeatures(result, "osm_way_id")) {
        // Outline parts carry the key of their outline, so they are recognised by it and left out
        // before the building lookup.
        if (outlineSources.count(analysisRealKey(f)) != 0)
            continue;
        const auto source = sources.find(analysisRealKey(f));
        ASSERT_NE(source, sources.end()) << analysisRealKey(f);
        GEOSGeometry* g = geos.read(f.wkt);
        GEOSGeometry* own = geos.read(source->second);
        // The exact comparison goes vertex by vertex in order, within 1e-9. It picks out the
        // buildings the operator passed through unchanged, which may reach outside the outlines
        // and are not held to the area check.
        const bool asItStands = GEOSEqualsExact_r(geos.context, own, g, 1e-9) == 1;
        GEOSGeom_destroy_r(geos.context, own);
        if (!asItStands) {
            EXPECT_EQ(GEOSCovers_r(geos.context, area, g), 1) << analysisRealKey(f);
            double size = 0;
            GEOSArea_r(geos.context, g, &size);
            EXPECT_LE(adjoined.largestOverlap(g), 1e-6 * std::max(1.0, size)) << analysisRealKey(f);
            adjoined.add(f.wkt);
            ++count;
        }
        GEOSGeom_destroy_r(geos.context, g);
    }
    // The area is needed in every pass of the loop, so it is freed only here.
    GEOSGeom_destroy_r(geos.context, area);
    // Only changed buildings are counted, so a run that merely copied its input fails.
    EXPECT_GT(count, 0u);
    expectReadable({"adjoined"});
}

// Cross lines and symbol points of the land use lie within their polygons.
TEST_F(PolygonAnalysisRealDataTest, LandUseCrossLinesAndSymbolPointsLieInTheirPolygons)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    DataStore* landuse = openShapefile(m_data + "/landuse.shp");
    ASSERT_NE(landuse, nullptr);
    DataStore* crosses = emptyLikeLines(landuse, "crosses");
    DataStore* crossErrors = emptyLike(landuse, m_folder + "/crosserrors.shp");
    DataStore* points = emptyLikePoints(landuse, "symbols");
    DataStore* faces = emptyLike(landuse, m_folder + "/faces.shp");
    ASSERT_TRUE(crosses && crossErrors && points && faces);
    AnalysisRealPtr<DataPolygonCrossline> cross(DataPolygonCrossline::create());
    // This operator and the symbol one read the same land use layer and write to layers of their
    // own, so the second does not depend on the results of the first.
    cross->addSourceLayer(landuse);
    cross->addDstLayer(crosses);
    cross->addDstErrLayer(crossErrors);
    cross->process();
    ASSERT_FALSE(LastError::has()) << LastError::text();
    AnalysisRealPtr<DataPolygonExtractSymbol> symbols(DataPolygonExtractSymbol::create());
    symbols->addSourceLayer(landuse);
    symbols->addOutputLayer(points);
    symbols->addPolygonOutputLayer(faces);
    // 2 mm symbols 8 mm apart at 1:10,000.
    symbols->setSymbolSize(20);
    // With layer units of one metre, 8 mm on the map times 10,000 is 80 m on the ground, measured
    // along each axis. The symbol size follows in the same way: 2 mm gives 20 m.
    symbols->setSeparationX(80);
    symbols->setSeparationY(80);
    symbols->process();
    ASSERT_FALSE(LastError::has()) << LastError::text();
    const std::map<std::string, std::string> sources = analysisRealSources(landuse);
    // Here the sources are the polygons themselves, so both the interior and the edge are allowed.
    // The error and face layers are only checked for being readable.
    EXPECT_GT(expectWithinSources(crosses, sources, 0.01), 0u);
    EXPECT_GT(expectWithinSources(points, sources, 0.01), 0u);
    expectReadable({"crosses", "crosserrors", "symbols", "faces"});
}

} // namespace
