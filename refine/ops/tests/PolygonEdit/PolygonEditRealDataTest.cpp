/*
 * Runs four operations on real map layers and judges the outputs with GEOS and OGR as independent
 * references. Each test copies shared layers into its folder and skips itself when they are
 * missing, creates empty outputs like the source, sets tolerances or distances, runs the operation
 * and then inspects what was written. For the road cut, editReferencePieces computes the expected
 * faces and expectCutLikeGeos compares them with the written pieces. GEOS handles belong to the
 * context held by EditGeos and have to be destroyed through it.
 */
#include <RefineOps/PolygonEdit/DataPolygonBoundaryReplace.h>
#include <RefineOps/PolygonEdit/PolygonCutWithLine.h>
#include <RefineOps/PolygonEdit/PolygonSelftwineProcessory.h>

#include "../RefineOpsTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <RefineOps/SplitMerge/DataGapPolygonMerge.h>
#include <StoreCore/LastError.h>

// The Liechtenstein land use cut by the roads, from shapefiles and from a
// GeoPackage, judged against GEOS noding each polygon's boundary with the
// roads inside it; the US counties, six of them invalid as published,
// repaired into valid polygons without losing one.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataGapPolygonMerge;
using Vel::RefineOps::DataPolygonBoundaryReplace;
using Vel::RefineOps::PolygonCutWithLine;
using Vel::RefineOps::PolygonSelftwineProcessory;

// The US counties window a sanitizer build reads (EPSG:5070): the San
// Francisco Bay, with two of the invalid counties.
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
constexpr const char* kEditCountiesWindow = "-2300000 1800000 -2100000 2000000";
#else
constexpr const char* kEditCountiesWindow = "";
#endif

struct EditGeos {
    GeosSession session;
    GEOSContextHandle_t c() const { return session.context; }
    // Null counts as area 0, so a failed read or union shows up as a wrong area in the checks
    // instead of a crash.
    double area(const GEOSGeometry* g) const
    {
        double value = 0;
        if (g != nullptr)
            GEOSArea_r(c(), g, &value);
        return value;
    }
};

// The faces GEOS makes of the polygon part noded with the roads that cross
// it, those inside the part: their areas.
std::vector<double> editReferencePieces(EditGeos& geos, const GEOSGeometry* part, GEOSSTRtree* tree)
{
    std::vector<const GEOSGeometry*> hits;
    // The tree compares envelopes only, so hits are candidates and may miss the part. The callback
    // has to be a plain function without captures; the vector reaches it through the data pointer.
    GEOSSTRtree_query_r(
        geos.c(), tree, part,
        [](void* item, void* data) { static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(static_cast<const GEOSGeometry*>(item)); },
        &hits);
    // Prepared once because it is asked for each candidate road and again for each face. It refers
    // to part, which must stay alive until it is destroyed.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.c(), part);
    std::vector<GEOSGeometry*> meeting;
    // The predicate returns 2 when it fails, hence the test for 1. The roads are cloned because
    // the collection built below takes ownership of its members, while the originals stay with the
    // caller and are needed for the next part.
    for (const GEOSGeometry* road : hits)
        if (GEOSPreparedIntersects_r(geos.c(), prepared, road) == 1)
            meeting.push_back(GEOSGeom_clone_r(geos.c(), road));
    std::vector<double> areas;
    if (meeting.empty()) {
        GEOSPreparedGeom_destroy_r(geos.c(), prepared);
        areas.push_back(geos.area(part));
        return areas;
    }
    GEOSGeometry* roads = GEOSGeom_createCollection_r(geos.c(), GEOS_MULTILINESTRING, meeting.data(),
                                                      static_cast<unsigned>(meeting.size()));
    // The whole roads, not their clipped pieces: a clipped end that rounding
    // leaves off the boundary would dangle short of it.
    GEOSGeometry* members[2] = {GEOSBoundary_r(geos.c(), part), roads};
    // The collection takes over the boundary and the roads, so destroying it also frees both
    // members and the cloned roads; freeing them singly as well would free them twice.
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos.c(), GEOS_GEOMETRYCOLLECTION, members, 2);
    // Polygonizing expects lines that meet only at their ends, which noding provides. Loose ends
    // enclose nothing: a road that stops inside the part makes no extra face.
    GEOSGeometry* noded = GEOSNode_r(geos.c(), all);
    const GEOSGeometry* nodedList[1] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(geos.c(), nodedList, 1);
    for (int k = 0; faces != nullptr && k < GEOSGetNumGeometries_r(geos.c(), faces); ++k) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(geos.c(), faces, k);
        // Holes of the part become faces too, and so do areas that roads enclose outside it. A
        // point inside the face settles where it lies, without a contains test on shared edges
        // that rounding could upset.
        GEOSGeometry* point = GEOSPointOnSurface_r(geos.c(), face);
        if (point != nullptr && GEOSPreparedContains_r(geos.c(), prepared, point) == 1)
            areas.push_back(geos.area(face));
        GEOSGeom_destroy_r(geos.c(), point);
    }
    if (areas.empty())
        areas.push_back(geos.area(part));
    GEOSGeom_destroy_r(geos.c(), faces);
    GEOSGeom_destroy_r(geos.c(), noded);
    GEOSGeom_destroy_r(geos.c(), all);
    GEOSPreparedGeom_destroy_r(geos.c(), prepared);
    return areas;
}

class PolygonEditRealDataTest : public RefineOpsFolderTest {
public:
    PolygonEditRealDataTest() : RefineOpsFolderTest("vel-editreal") {}

    // Per land-use polygon: its pieces add up to its area, do not overlap
    // and are GEOS's faces in count and areas.
    void expectCutLikeGeos(DataStore* origin, DataStore* roads, const std::vector<DataStore*>& outputs)
    {
        EditGeos geos;
        std::vector<GEOSGeometry*> roadGeometries;
        // The tree keeps pointers and owns none of the roads, so roadGeometries holds them for the
        // final clean-up. All roads go in before the first query, because the tree is built then
        // and takes no more items.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.c(), 10);
        for (const OsmFeature& road : osmFeatures(roads, nullptr))
            if (GEOSGeometry* g = geos.session.read(road.wkt)) {
                roadGeometries.push_back(g);
                GEOSSTRtree_insert_r(geos.c(), tree, g, g);
            }
        // Pieces find their source by these attribute values, so the cut must have copied them to
        // each piece.
        auto keyOf = [](const OsmFeature& f) { return f.osmId + "/" + f.field; };
        std::map<std::string, std::vector<std::string>> pieces;
        // Wide, thin and untouched pieces are pooled: here only the cut is judged, not the sorting
        // by size.
        for (DataStore* out : outputs)
            for (const OsmFeature& f : osmFeatures(out, "osm_way_id"))
                pieces[keyOf(f)].push_back(f.wkt);
        std::size_t checked = 0, cut = 0;
        for (const OsmFeature& source : osmFeatures(origin, "osm_way_id")) {
            const std::string key = keyOf(source);
            GEOSGeometry* g = geos.session.read(source.wkt);
            const bool valid = g != nullptr && GEOSisValid_r(geos.c(), g) == 1;
            const double area = geos.area(g);
            // Area and faces of an invalid polygon are no dependable reference, so such sources
            // are passed over, as are unreadable ones.
            if (!valid || area <= 0) {
                GEOSGeom_destroy_r(geos.c(), g);
                continue;
            }
            ++checked;
            std::vector<double> reference;
            // The reference is made for one polygon at a time, so a multipolygon is taken part by
            // part; a plain polygon counts as one part. The parts are borrowed from g, which can
            // be destroyed only after the loop.
            for (int k = 0; k < GEOSGetNumGeometries_r(geos.c(), g); ++k)
                for (double a : editReferencePieces(geos, GEOSGetGeometryN_r(geos.c(), g, k), tree))
                    reference.push_back(a);
            GEOSGeom_destroy_r(geos.c(), g);
            std::vector<double> written;
            std::vector<GEOSGeometry*> parts;
            // A key without pieces yields an empty list here, so a polygon lost by the cut fails
            // below with a sum of 0.
            for (const std::string& text : pieces[key])
                if (GEOSGeometry* piece = geos.session.read(text)) {
                    written.push_back(geos.area(piece));
                    parts.push_back(piece);
                }
            cut += written.size() > 1 ? 1 : 0;
            double sum = 0;
            for (double a : written)
                sum += a;
            EXPECT_NEAR(sum, area, 1e-6 * area) << key;
            GEOSGeometry* collection = GEOSGeom_createCollection_r(geos.c(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                                   static_cast<unsigned>(parts.size()));
            GEOSGeometry* united = GEOSUnaryUnion_r(geos.c(), collection);
            // The sum alone could hide an overlap that a gap makes up for. Pieces of 60 and 50
            // that share 10 add up to 110, but their union covers 100.
            EXPECT_NEAR(geos.area(united), sum, 1e-6 * area) << key << ": pieces overlap";
            GEOSGeom_destroy_r(geos.c(), united);
            GEOSGeom_destroy_r(geos.c(), collection);
            std::sort(reference.begin(), reference.end());
            std::sort(written.begin(), written.end());
            // Sorted areas are compared pairwise, which needs equal lengths. A failing ASSERT
            // leaves this method only; the calling test goes on.
            ASSERT_EQ(written.size(), reference.size()) << key;
            for (std::size_t k = 0; k < written.size(); ++k)
                EXPECT_NEAR(written[k], reference[k], 1e-6 * area) << key << " piece " << k;
        }
        // Without these two, a layer with no usable polygon, or with no polygon in several pieces,
        // could pass unnoticed.
        EXPECT_GT(checked, 0u);
        EXPECT_GT(cut, 0u);
        GEOSSTRtree_destroy_r(geos.c(), tree);
        for (GEOSGeometry* g : roadGeometries)
            GEOSGeom_destroy_r(geos.c(), g);
    }
};

TEST_F(PolygonEditRealDataTest, LandUseCutByTheRoadsMatchesGeosFaces)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow())
        || !copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    // The GeoPackage is made from the same shapefile, so both rounds expect the same outcome from
    // two kinds of source.
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/landuse.shp", m_folder + "/li.gpkg", "landuse"));
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);
    for (bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "gpkg" : "shp");
        DataStore* origin = gpkg ? openDatabaseLayer(m_folder + "/li.gpkg", "landuse")
                                 : openShapefile(m_data + "/landuse.shp");
        ASSERT_NE(origin, nullptr);
        const std::string tag = gpkg ? "g" : "s";
        std::vector<std::string> paths;
        std::vector<DataStore*> outputs;
        // The roles are in the order in which outputs is indexed below.
        for (const char* role : {"wide", "thin", "none"}) {
            paths.push_back(m_folder + "/" + role + tag + ".shp");
            outputs.push_back(emptyLike(origin, paths.back()));
            ASSERT_NE(outputs.back(), nullptr);
        }
        std::unique_ptr<PolygonCutWithLine, void (*)(PolygonCutWithLine*)> op(
            PolygonCutWithLine::create(), [](PolygonCutWithLine* p) { PolygonCutWithLine::destroy(p); });
        op->addOriginDataStore(origin);
        op->addRoadDataStore(roads);
        op->addWideDataStore(outputs[0]);
        op->addThinDataStore(outputs[1]);
        op->addNoIntersectDataStore(outputs[2]);
        // Metre data.
        op->setFuzzyTolerance(1e-6);
        op->setIntersectionEpsilon(1e-9);
        op->setRedundancyVertexTolerance(1e-6);
        ASSERT_TRUE(op->process()) << LastError::text();
        expectCutLikeGeos(origin, roads, outputs);
        for (std::size_t k = 0; k < paths.size(); ++k) {
            EXPECT_EQ(firstInvalidGeometry(outputs[k]), "") << paths[k];
            // Zero is accepted, since a role may receive no pieces. The layer name OGR is asked
            // for is the file's stem, such as wides.
            EXPECT_GE(ogrFeatureCount(paths[k], std::filesystem::path(paths[k]).stem().string()), 0) << paths[k];
        }
    }
}

TEST_F(PolygonEditRealDataTest, InvalidCountiesAreRepairedAndNoneIsLost)
{
    if (!copySharedLayer("us-counties", "counties", kEditCountiesWindow))
        GTEST_SKIP() << "the US counties are not available";
    DataStore* source = openShapefile(m_data + "/counties.shp");
    ASSERT_NE(source, nullptr);
    // The source must really hold an invalid polygon, or valid output would prove nothing.
    ASSERT_NE(firstInvalidGeometry(source), "") << "the published counties hold invalid polygons";
    const std::string path = m_folder + "/repaired.shp";
    DataStore* output = emptyLike(source, path);
    ASSERT_NE(output, nullptr);
    std::unique_ptr<PolygonSelftwineProcessory, void (*)(PolygonSelftwineProcessory*)> op(
        PolygonSelftwineProcessory::create(), [](PolygonSelftwineProcessory* p) { PolygonSelftwineProcessory::destroy(p); });
    StoreCoreVectorT<DataStore*> sources, outputs;
    sources.push_back(source);
    outputs.push_back(output);
    op->addSourceLayer(sources);
    op->addOutputLayer(outputs);
    op->setFuzzyTolerance(1e-6);
    op->setIntersectionEpsilon(1e-9);
    op->setRedundancyVertexTolerance(1e-6);
    ASSERT_TRUE(op->normalize()) << LastError::text();
    EXPECT_EQ(firstInvalidGeometry(output), "");
    std::multiset<std::string> before = featureKeysOf(source, {"FID", "name"});
    // Multisets of keys match only if no county is lost, doubled or given other values; order does
    // not count.
    EXPECT_EQ(featureKeysOf(output, {"FID", "name"}), before);
    EXPECT_EQ(ogrFeatureCount(path, "repaired"), static_cast<long>(before.size()));
}

// The Czech parcels with those under 100 square metres as gaps: the gaps
// go to their neighbours, the total area stays, nothing overlaps and the
// edited topology is consistent.
TEST_F(PolygonEditRealDataTest, SmallParcelsMergedIntoTheirNeighboursKeepTheArea)
{
    if (!copySharedLayer("cadastre-cz", "parcely"))
        GTEST_SKIP() << "the Czech parcels are not available";
    for (const char* part : {"big", "small"}) {
        // The two conditions exclude each other and meet at 100 without a gap, so a parcel is not
        // put into both layers. The double quotes around the condition keep the shell from taking
        // the comparison signs as redirections.
        const std::string where = std::string(part) == "big" ? "OGR_GEOM_AREA >= 100" : "OGR_GEOM_AREA < 100";
        commandOutput("ogr2ogr -q -where \"" + where + "\" '" + m_data + "/" + part + ".shp' '" + m_data
                      + "/parcely.shp' 2>&1");
    }
    DataStore* big = openShapefile(m_data + "/big.shp");
    DataStore* small = openShapefile(m_data + "/small.shp");
    ASSERT_TRUE(big && small);
    const std::string path = m_folder + "/merged.shp";
    DataStore* out = emptyLike(big, path);
    ASSERT_NE(out, nullptr);
    std::unique_ptr<DataGapPolygonMerge, void (*)(DataGapPolygonMerge*)> op(
        DataGapPolygonMerge::create(), [](DataGapPolygonMerge* p) { DataGapPolygonMerge::destroy(p); });
    op->addPolygonLayer(big);
    op->addNeedMergePolygonLayer(small);
    op->addOutputLayer(out);
    op->setTesselationMode(true);
    op->setFuzzyTolerance(1e-6);
    op->setIntersectionEpsilon(1e-9);
    op->setRedundancyVertexTolerance(1e-6);
    ASSERT_TRUE(op->process()) << LastError::text();
    Vel::RefineKernel::TopologyCheck check;
    // The topology is fetched after process() and while op still exists, so the check sees the
    // edited state.
    check.setTopology(op->getTopology());
    EXPECT_TRUE(check.getTopoCheckResult());

    EditGeos geos;
    // Returns the area of the union and puts the plain sum of areas into sum; the two differ where
    // features overlap.
    auto areaAndUnion = [&](DataStore* store, double& sum) {
        std::vector<GEOSGeometry*> parts;
        sum = 0;
        for (const OsmFeature& f : osmFeatures(store, nullptr))
            if (GEOSGeometry* g = geos.session.read(f.wkt)) {
                sum += geos.area(g);
                parts.push_back(g);
            }
        GEOSGeometry* collection = GEOSGeom_createCollection_r(geos.c(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                               static_cast<unsigned>(parts.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(geos.c(), collection);
        const double area = geos.area(united);
        GEOSGeom_destroy_r(geos.c(), united);
        GEOSGeom_destroy_r(geos.c(), collection);
        return area;
    };
    double bigSum = 0, smallSum = 0, outSum = 0;
    areaAndUnion(big, bigSum);
    areaAndUnion(small, smallSum);
    const double united = areaAndUnion(out, outSum);
    ASSERT_GT(smallSum, 0);
    // If no small parcel were taken in, outSum would equal bigSum. With big parcels of 5000 in all
    // and small ones of 80, the output must come to 5080, give or take about 0.005.
    EXPECT_GT(outSum, bigSum) << "no gap was merged";
    EXPECT_NEAR(outSum, bigSum + smallSum, 1e-6 * (bigSum + smallSum));
    EXPECT_NEAR(united, outSum, 1e-6 * outSum) << "merged parcels overlap";
    EXPECT_EQ(firstInvalidGeometry(out), "");
    EXPECT_GE(ogrFeatureCount(path, "merged"), 0);
}

// The land use made to follow the roads along it: every output valid.
TEST_F(PolygonEditRealDataTest, LandUseBoundariesFollowingTheRoadsStayValid)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow())
        || !copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/landuse.shp", m_folder + "/li.gpkg", "landuse"));
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);
    for (bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "gpkg" : "shp");
        DataStore* landuse = gpkg ? openDatabaseLayer(m_folder + "/li.gpkg", "landuse")
                                  : openShapefile(m_data + "/landuse.shp");
        ASSERT_NE(landuse, nullptr);
        const std::string path = m_folder + "/replaced" + (gpkg ? "g" : "s") + ".shp";
        DataStore* out = emptyLike(landuse, path);
        ASSERT_NE(out, nullptr);
        std::unique_ptr<DataPolygonBoundaryReplace, void (*)(DataPolygonBoundaryReplace*)> op(
            DataPolygonBoundaryReplace::create(),
            [](DataPolygonBoundaryReplace* p) { DataPolygonBoundaryReplace::destroy(p); });
        op->addPolygonLayer(landuse);
        op->addLineLayer(roads);
        op->addResultLayer(out);
        // Areas may change as edges move to roads within this distance, so the checks below ask
        // for valid geometry and not for equal area.
        op->setBufferDistance(5);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(firstInvalidGeometry(out), "");
        EXPECT_GT(ogrFeatureCount(path, std::filesystem::path(path).stem().string()), 0);
    }
}

} // namespace
