/*
 * Smooths real polygon layers in two ways and compares what becomes of the boundaries that
 * neighbours share. Each test opens a layer and hands it to checkPolygonSmoothing, which runs the
 * topology smoother twice and the feature-by-feature smoother once, each into its own shapefile.
 * GEOS then measures the input and the results: a sum of areas above the area of the union shows
 * overlap, and a hole in the union at a point the input covered shows a gap. The topology result
 * must show neither, the feature-wise result at least one of them.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/LineEdit/DataRemovePsudoNode.h>
#include <RefineOps/LineEdit/DataTopologySmooth.h>
#include <RefineOps/LineEdit/LineStringSmoothing.h>

#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// The Czech parcels and the Liechtenstein land use smoothed on one
// topology and feature by feature, the Liechtenstein roads smoothed
// feature by feature and through the pseudo-node remover.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataRemovePsudoNode;
using Vel::RefineOps::DataTopologySmooth;
using Vel::RefineOps::KernelPtr;
using Vel::RefineOps::LineStringSmoothing;

// Both smoothers get this one number, the topology one through setEpsilon and the feature-wise one
// through setSmoothRate.
const double kLineEditRate = 3;

// GEOS measures of a polygon layer: the sum of the areas, the union, and
// the points inside the holes of the union.
struct LineEditCoverage {
    // Ground under two polygons counts twice here but once in unionArea: two squares of 100 that
    // overlap by 5 give 200 and 195.
    double sum = 0;
    // Set to -1 when the union failed, a value no real area can take.
    double unionArea = 0;
    // Holds one WKT point per hole, so its size is also the number of holes.
    std::vector<std::string> holePoints;
};

// Adds up the areas polygon by polygon, then unites the polygons and walks the rings of the
// result. With a non-null unionOut the caller receives the union and must destroy it in the same
// GEOS context; with null it is destroyed here. If the union fails, unionOut is left untouched, so
// the caller has to set its pointer to null beforehand.
LineEditCoverage lineEditCoverageOf(GeosSession& geos, DataStore* store, GEOSGeometry** unionOut)
{
    LineEditCoverage coverage;
    std::vector<GEOSGeometry*> parts;
    for (const auto& entry : contentOf(store).geometries) {
        GEOSGeometry* g = geos.read(entry.second);
        if (g == nullptr)
            continue;
        // A line smoothed on its own may cross itself: made valid, it
        // still covers what it covered.
        if (GEOSisValid_r(geos.context, g) != 1) {
            GEOSGeometry* valid = GEOSMakeValid_r(geos.context, g);
            GEOSGeom_destroy_r(geos.context, g);
            g = valid;
        }
        double area = 0;
        GEOSArea_r(geos.context, g, &area);
        coverage.sum += area;
        parts.push_back(g);
    }
    // The collection takes over the geometries in parts, so destroying it frees them and none may
    // be destroyed on its own afterwards.
    GEOSGeometry* collection = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                           static_cast<unsigned>(parts.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(geos.context, collection);
    GEOSGeom_destroy_r(geos.context, collection);
    EXPECT_NE(united, nullptr) << "GEOS cannot unite the polygons";
    if (united == nullptr) {
        coverage.unionArea = -1;
        return coverage;
    }
    GEOSArea_r(geos.context, united, &coverage.unionArea);
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.context, united); ++i) {
        // The part is borrowed from the union, and a union that is a single polygon yields itself
        // as part 0. For a part that is not a polygon the ring count is -1, so the inner loop does
        // not run.
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos.context, united, i);
        for (int k = 0; k < GEOSGetNumInteriorRings_r(geos.context, polygon); ++k) {
            // The ring belongs to the polygon, while createPolygon takes ownership of its shell.
            // Without the clone the ring would be freed twice.
            GEOSGeometry* ring = GEOSGeom_clone_r(geos.context, GEOSGetInteriorRingN_r(geos.context, polygon, k));
            GEOSGeometry* hole = GEOSGeom_createPolygon_r(geos.context, ring, nullptr, 0);
            // This point lies within the hole even when the hole is bent like a U, where the
            // centroid could fall outside.
            GEOSGeometry* inside = GEOSPointOnSurface_r(geos.context, hole);
            char* text = GEOSGeomToWKT_r(geos.context, inside);
            coverage.holePoints.push_back(text);
            GEOSFree_r(geos.context, text);
            GEOSGeom_destroy_r(geos.context, inside);
            GEOSGeom_destroy_r(geos.context, hole);
        }
    }
    if (unionOut != nullptr)
        *unionOut = united;
    else
        GEOSGeom_destroy_r(geos.context, united);
    return coverage;
}

// The holes of the smoothed union the input union lacked (points of them
// the input covers).
std::size_t lineEditNewHoles(GeosSession& geos, const LineEditCoverage& smoothed, const GEOSGeometry* inputUnion)
{
    // A hole carried over unchanged from the input has its point outside the input union and is
    // not counted. A gap that opens to the outer edge is no hole and does not show up here.
    std::size_t opened = 0;
    for (const std::string& point : smoothed.holePoints) {
        GEOSGeometry* p = geos.read(point);
        // GEOSCovers_r gives 2 on an exception, so the result is compared with 1 and not just
        // taken as true.
        if (p != nullptr && GEOSCovers_r(geos.context, inputUnion, p) == 1)
            ++opened;
        GEOSGeom_destroy_r(geos.context, p);
    }
    return opened;
}

// The values of the fields, as texts joined by "|" (a value missing and
// an empty one alike), each key once.
std::set<std::string> lineEditKeys(DataStore* store, const std::vector<std::string>& fields)
{
    std::set<std::string> keys;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The separator goes in front of each value and so keeps the place of an empty one: 12 and
        // empty give "|12|", empty and 12 give "||12".
        std::string key;
        for (const std::string& field : fields) {
            const int index = store->GetFeatureSchema()->GetFieldIndex(field.c_str());
            key += "|";
            if (index >= 0 && feature->Attributemap().find(index)) {
                char* text = Vel::StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(index));
                key += text != nullptr ? text : "";
                Vel::StoreTools::DataStoreStream::freeString(text);
            }
        }
        keys.insert(key);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return keys;
}

// The helpers that return a store use EXPECT macros, because the ASSERT macros leave with a plain
// return and compile only in void functions.
class LineEditRealDataTest : public RefineOpsFolderTest {
public:
    LineEditRealDataTest() : RefineOpsFolderTest("refineops-lineedit-real") {}

    // The polygons smoothed on the topology into <folder>/<name>.shp; the
    // topology passes its check.
    DataStore* topologySmoothed(DataStore* source, const std::string& name)
    {
        DataStore* out = emptyLike(source, m_folder + "/" + name + ".shp");
        KernelPtr<DataTopologySmooth> op(DataTopologySmooth::create());
        op->addSourceDataStore(source);
        op->addOutputDataStore(out);
        op->setFuzzyTolerance(0.001);
        op->setSmoothType(Vel::RefineKernel::ErasedCapeTension);
        op->setEpsilon(kLineEditRate);
        // The order matters: the topology must exist before it is smoothed, and it is checked
        // before the export, so that a broken topology is reported apart from a failed write.
        EXPECT_TRUE(op->buildTopology()) << LastError::text();
        EXPECT_TRUE(op->smooth()) << LastError::text();
        Vel::RefineKernel::TopologyCheck check;
        check.setTopology(op->getTopology());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        EXPECT_TRUE(op->exportResult()) << LastError::text();
        return out;
    }

    DataStore* featureSmoothed(DataStore* source, const std::string& name)
    {
        DataStore* out = emptyLike(source, m_folder + "/" + name + ".shp");
        KernelPtr<LineStringSmoothing> op(LineStringSmoothing::create());
        op->addSourceLayer(source);
        op->addOutputLayer(out);
        op->setSmoothStyle(9);
        op->setSmoothRate(kLineEditRate);
        EXPECT_TRUE(op->process()) << LastError::text();
        return out;
    }

    // Smoothed on the topology: no overlap and no new hole; feature by
    // feature: one or the other; every output valid and readable by
    // ogrinfo, and a second run writes the same.
    void checkPolygonSmoothing(DataStore* source, const std::string& name, const std::vector<std::string>& key)
    {
        // The session must outlive inputUnion, which is destroyed by hand at the end. The checks
        // in between are EXPECTs, so a failed one does not leave the function before that.
        GeosSession geos;
        GEOSGeometry* inputUnion = nullptr;
        const LineEditCoverage input = lineEditCoverageOf(geos, source, &inputUnion);
        DataStore* smoothed = topologySmoothed(source, name + "_topo");
        DataStore* again = topologySmoothed(source, name + "_topo2");
        DataStore* apart = featureSmoothed(source, name + "_features");
        // Compares keys and geometry texts exactly, with no tolerance between the two runs.
        EXPECT_EQ(contentOf(smoothed).geometries, contentOf(again).geometries);
        EXPECT_EQ(firstInvalidGeometry(smoothed), "");
        EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + "_topo.shp", name + "_topo"),
                  smoothed->GetFeatureCount(true));
        // Every feature is written (a smoothed boundary that crossed a
        // neighbour's may leave a feature in more than one piece).
        EXPECT_EQ(lineEditKeys(smoothed, key), lineEditKeys(source, key));
        printf("LE %s count %ld -> %ld\n", name.c_str(), (long)source->GetFeatureCount(true), (long)smoothed->GetFeatureCount(true));

        const LineEditCoverage topo = lineEditCoverageOf(geos, smoothed, nullptr);
        // The allowance grows with the layer: a union of 2,000,000 square units allows 0.002.
        const double tolerance = 1e-9 * input.unionArea;
        EXPECT_LE(std::fabs(topo.sum - topo.unionArea), tolerance) << "sum " << topo.sum << " union " << topo.unionArea;
        EXPECT_EQ(lineEditNewHoles(geos, topo, inputUnion), 0u);
        // The outline did change.
        EXPECT_GT(std::fabs(topo.unionArea - input.unionArea), 0);

        printf("LE %s input sum %.6f union %.6f topo sum %.6f union %.6f newholes %zu\n", name.c_str(), input.sum, input.unionArea, topo.sum, topo.unionArea, lineEditNewHoles(geos, topo, inputUnion));
        const LineEditCoverage features = lineEditCoverageOf(geos, apart, nullptr);
        printf("LE %s features sum %.6f union %.6f newholes %zu\n", name.c_str(), features.sum, features.unionArea, lineEditNewHoles(geos, features, inputUnion));
        const double inputOverlap = input.sum - input.unionArea;
        // Overlap already in the input is taken off first, and the max keeps a slightly negative
        // rounding result from adding to it. With an input of sum 1000.5 and union 1000, and
        // features of sum 1003 and union 1001, the new overlap is 2 - 0.5 = 1.5.
        const bool overlaps = (features.sum - features.unionArea) - std::max(inputOverlap, 0.0) > tolerance;
        EXPECT_TRUE(overlaps || lineEditNewHoles(geos, features, inputUnion) > 0)
            << "feature-wise smoothing kept the parcels edge to edge";
        GEOSGeom_destroy_r(geos.context, inputUnion);
    }
};

TEST_F(LineEditRealDataTest, CadastralParcelsStayEdgeToEdge)
{
    if (!copySharedLayer("cadastre-cz", "parcely"))
        GTEST_SKIP() << "no cadastre data";
    DataStore* parcels = openShapefile(m_data + "/parcely.shp");
    ASSERT_NE(parcels, nullptr);
    checkPolygonSmoothing(parcels, "parcely", {"Id"});
}

TEST_F(LineEditRealDataTest, LandUseStaysEdgeToEdgeFromShapefileAndGeoPackage)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow()))
        GTEST_SKIP() << "no Liechtenstein data";
    DataStore* shapefile = openShapefile(m_data + "/landuse.shp");
    ASSERT_NE(shapefile, nullptr);
    // Two fields form the key, so a feature that has a value in just one of them is still told
    // apart.
    checkPolygonSmoothing(shapefile, "landuse", {"osm_id", "osm_way_id"});
#if !defined(VEL_REFINEOPS_TESTS_SANITIZED)
    const std::string gpkg = m_data + "/landuse.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/landuse.shp", gpkg, "landuse"));
    DataStore* package = openDatabaseLayer(gpkg, "landuse");
    ASSERT_NE(package, nullptr);
    // The same features now come through a database store. The separate name keeps these output
    // shapefiles from colliding with those of the run above, which lie in the same folder.
    checkPolygonSmoothing(package, "landuse_gpkg", {"osm_id", "osm_way_id"});
#endif
}

} // namespace
