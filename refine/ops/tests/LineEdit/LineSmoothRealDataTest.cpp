/*
 * Smooths real layers and joins real roads, then measures the written results with GEOS. Polygon
 * layers go through checkPolygonSmoothing, which sets a smoother working on one shared topology
 * against one that takes each feature alone: overlap shows as a sum of areas above the union, gaps
 * show as new holes in it. Roads smoothed alone are compared pair by pair with their input. A
 * derived fixture joins roads from two layers and keeps the length and arc counts of the topology
 * as members for its test. Topology smoothing, road smoothing and joining each run twice to show
 * that their output repeats.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/LineEdit/DataRemovePsudoNode.h>
#include <RefineOps/LineEdit/DataTopologySmooth.h>
#include <RefineOps/LineEdit/LineStringSmoothing.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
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

// Passed to setEpsilon of the topology smoother and to setSmoothRate of the feature-wise one, so a
// change here moves both sides of the comparison.
const double kLineSmoothRate = 3;

// GEOS measures of a polygon layer: the sum of the areas, the union, and
// the points inside the holes of the union.
struct LineSmoothCoverage {
    // Exceeds unionArea by the ground covered more than once: areas of 60 and 50 that share 10
    // give a sum of 110 and a union of 100.
    double sum = 0;
    // A value of -1 marks a union that GEOS could not compute.
    double unionArea = 0;
    // Each hole leaves one point here as WKT, to be tested later against the union of another
    // layer.
    std::vector<std::string> holePoints;
};

// Measures each polygon alone and then all of them united. The caller owns the union it gets
// through unionOut and must destroy it before the GEOS session ends; passing null leaves the
// clean-up to this function. On a failed union nothing is stored in unionOut, so a pointer that
// started as null stays null.
LineSmoothCoverage lineSmoothCoverageOf(GeosSession& geos, DataStore* store, GEOSGeometry** unionOut)
{
    LineSmoothCoverage coverage;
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
    // Ownership of the polygons passes to the collection here, while the pointer array stays with
    // the vector. Destroying the collection is therefore enough to free them.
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
        // Parts are borrowed and must not be destroyed. Parts that are not polygons report -1
        // rings and are passed over by the inner loop.
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos.context, united, i);
        for (int k = 0; k < GEOSGetNumInteriorRings_r(geos.context, polygon); ++k) {
            // createPolygon keeps the ring it is given, and this one still belongs to the union,
            // so a copy is handed over.
            GEOSGeometry* ring = GEOSGeom_clone_r(geos.context, GEOSGetInteriorRingN_r(geos.context, polygon, k));
            GEOSGeometry* hole = GEOSGeom_createPolygon_r(geos.context, ring, nullptr, 0);
            // Chosen over the centroid, which can lie outside a curved hole and would then test
            // the wrong place.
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
std::size_t lineSmoothNewHoles(GeosSession& geos, const LineSmoothCoverage& smoothed, const GEOSGeometry* inputUnion)
{
    // Counts holes by their one stored point. Input holes that stay as they were have points the
    // input does not cover and drop out; a gap reaching the outer edge encloses nothing and is not
    // seen here.
    std::size_t opened = 0;
    for (const std::string& point : smoothed.holePoints) {
        GEOSGeometry* p = geos.read(point);
        if (p != nullptr && GEOSCovers_r(geos.context, inputUnion, p) == 1)
            ++opened;
        GEOSGeom_destroy_r(geos.context, p);
    }
    return opened;
}

// The values of the fields, as texts joined by "|" (a value missing and
// an empty one alike), each key once.
std::set<std::string> lineSmoothKeys(DataStore* store, const std::vector<std::string>& fields)
{
    std::set<std::string> keys;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // Each value is preceded by its separator, even a missing one, so the number of separators
        // is fixed by the fields: a feature with 7 in the second of two fields gives "||7", with 7
        // in the first "|7|".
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
    // Leaves the reading position at the start for whoever reads the store next.
    store->ResetReading();
    return keys;
}

// Functions here that return a store or a value check with EXPECT, as the ASSERT macros can be
// used only where the function returns void.
class LineSmoothRealDataTest : public RefineOpsFolderTest {
public:
    LineSmoothRealDataTest() : RefineOpsFolderTest("refineops-lineedit-real") {}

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
        op->setEpsilon(kLineSmoothRate);
        // Build, smooth, check and export depend on each other in this order. The check sits
        // between smoothing and export and so judges the smoothed arcs themselves, before they are
        // turned back into features.
        EXPECT_TRUE(op->buildTopology()) << LastError::text();
        EXPECT_TRUE(op->smooth()) << LastError::text();
        Vel::RefineKernel::TopologyCheck check;
        check.setTopology(op->getTopology());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        EXPECT_TRUE(op->exportResult()) << LastError::text();
        return out;
    }

    // Takes the source straight to the output with no topology between, so neighbours are not tied
    // to a common boundary. It serves the polygons as a contrast and the roads as the operation
    // under test.
    DataStore* featureSmoothed(DataStore* source, const std::string& name)
    {
        DataStore* out = emptyLike(source, m_folder + "/" + name + ".shp");
        KernelPtr<LineStringSmoothing> op(LineStringSmoothing::create());
        op->addSourceLayer(source);
        op->addOutputLayer(out);
        op->setSmoothStyle(9);
        op->setSmoothRate(kLineSmoothRate);
        EXPECT_TRUE(op->process()) << LastError::text();
        return out;
    }

    // Smoothed on the topology: no overlap and no new hole; feature by
    // feature (where the layer's features share enough boundary to show
    // it, contrastExpected): one or the other; every output valid and
    // readable by ogrinfo, and a second run writes the same.
    void checkPolygonSmoothing(DataStore* source, const std::string& name, const std::vector<std::string>& key,
                               bool contrastExpected)
    {
        GeosSession geos;
        // Starts as null because lineSmoothCoverageOf stores nothing on failure; the destroy call
        // at the end then has a defined pointer.
        GEOSGeometry* inputUnion = nullptr;
        const LineSmoothCoverage input = lineSmoothCoverageOf(geos, source, &inputUnion);
        DataStore* smoothed = topologySmoothed(source, name + "_topo");
        DataStore* again = topologySmoothed(source, name + "_topo2");
        DataStore* apart = featureSmoothed(source, name + "_features");
        // The two runs must agree to the last character of each geometry, so a result that
        // depended on memory addresses or hash order would show up here.
        EXPECT_EQ(contentOf(smoothed).geometries, contentOf(again).geometries);
        EXPECT_EQ(firstInvalidGeometry(smoothed), "");
        // The file is counted by its path and layer name, apart from the open store; the layer of
        // a shapefile has the base name of the file.
        EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + "_topo.shp", name + "_topo"),
                  smoothed->GetFeatureCount(true));
        // Every feature is written (a smoothed boundary that crossed a
        // neighbour's may leave a feature in more than one piece).
        EXPECT_EQ(lineSmoothKeys(smoothed, key), lineSmoothKeys(source, key));

        const LineSmoothCoverage topo = lineSmoothCoverageOf(geos, smoothed, nullptr);
        // Scaled by the area of the input, as rounding in the sums grows with it: 5,000,000 square
        // units allow 0.005.
        const double tolerance = 1e-9 * input.unionArea;
        EXPECT_LE(std::fabs(topo.sum - topo.unionArea), tolerance) << "sum " << topo.sum << " union " << topo.unionArea;
        EXPECT_EQ(lineSmoothNewHoles(geos, topo, inputUnion), 0u);
        // The outline did change.
        EXPECT_GT(std::fabs(topo.unionArea - input.unionArea), 0);

        const LineSmoothCoverage features = lineSmoothCoverageOf(geos, apart, nullptr);
        const double inputOverlap = input.sum - input.unionArea;
        // Only overlap beyond that of the input counts. If the input overlaps by 3 and the
        // smoothed features by 8, the difference is 5; an input value of -0.0001 from rounding is
        // raised to 0 first.
        const bool overlaps = (features.sum - features.unionArea) - std::max(inputOverlap, 0.0) > tolerance;
        if (contrastExpected) {
            EXPECT_TRUE(overlaps || lineSmoothNewHoles(geos, features, inputUnion) > 0)
                << "feature-wise smoothing kept the parcels edge to edge";
        }
        GEOSGeom_destroy_r(geos.context, inputUnion);
    }
};

TEST_F(LineSmoothRealDataTest, CadastralParcelsStayEdgeToEdge)
{
    if (!copySharedLayer("cadastre-cz", "parcely"))
        GTEST_SKIP() << "no cadastre data";
    DataStore* parcels = openShapefile(m_data + "/parcely.shp");
    ASSERT_NE(parcels, nullptr);
    // Parcels fill the ground edge to edge, so smoothing them one at a time is expected to open
    // gaps or overlaps, and the contrast is required.
    checkPolygonSmoothing(parcels, "parcely", {"Id"}, true);
}

TEST_F(LineSmoothRealDataTest, LandUseStaysEdgeToEdgeFromShapefileAndGeoPackage)
{
    if (!copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow()))
        GTEST_SKIP() << "no Liechtenstein data";
    DataStore* shapefile = openShapefile(m_data + "/landuse.shp");
    ASSERT_NE(shapefile, nullptr);
    // The contrast is not demanded for this layer; the checks on the topology result apply in
    // full.
    checkPolygonSmoothing(shapefile, "landuse", {"osm_id", "osm_way_id"}, false);
#if !defined(VEL_REFINEOPS_TESTS_SANITIZED)
    const std::string gpkg = m_data + "/landuse.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/landuse.shp", gpkg, "landuse"));
    DataStore* package = openDatabaseLayer(gpkg, "landuse");
    ASSERT_NE(package, nullptr);
    // Reads the same features from a GeoPackage. The name differs from that of the shapefile run
    // because both write their outputs into one folder.
    checkPolygonSmoothing(package, "landuse_gpkg", {"osm_id", "osm_way_id"}, false);
#endif
}

// The longest segment of a line's WKT.
double lineSmoothLongestSegment(const std::string& text)
{
    // The collected lines point into this geometry, so it has to stay alive until the loop is
    // done.
    GeometryPtr geometry = wkt(text);
    Geometries::GeoVectorT<const Geometries::LineString*> lines;
    Vel::Algorithm::GeometryUtil::getLineString(geometry.get(), lines);
    // Each line is measured on its own, so the jump between two parts of a multi-line is no
    // segment. The course (0 0, 3 4, 3 10) has segments of 5 and 6 and gives 6; a line with fewer
    // than two points adds nothing, and without segments the result is 0.
    double longest = 0;
    for (const Geometries::LineString* line : lines)
        for (std::size_t i = 1; i < line->getPointsCount(); ++i)
            longest = std::max(longest, std::hypot(line->getPoint(i).getX() - line->getPoint(i - 1).getX(),
                                                   line->getPoint(i).getY() - line->getPoint(i - 1).getY()));
    return longest;
}

// Each road smoothed on its own stays within half its longest segment of
// its course; a second run writes the same.
TEST_F(LineSmoothRealDataTest, RoadsSmoothedOneByOneStayNearTheirCourse)
{
    if (!copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
        GTEST_SKIP() << "no Liechtenstein data";
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);
    DataStore* out = featureSmoothed(roads, "roads_smoothed");
    DataStore* again = featureSmoothed(roads, "roads_smoothed2");
    const std::vector<OsmFeature> inputs = osmFeatures(roads, "name");
    const std::vector<OsmFeature> outputs = osmFeatures(out, "name");
    // The loop below pairs inputs and outputs by index, so unequal sizes must end the test here.
    ASSERT_EQ(outputs.size(), inputs.size());
    EXPECT_EQ(contentOf(out).geometries, contentOf(again).geometries);
    EXPECT_EQ(firstInvalidGeometry(out), "");
    EXPECT_EQ(ogrFeatureCount(m_folder + "/roads_smoothed.shp", "roads_smoothed"), static_cast<long>(inputs.size()));
    GeosSession geos;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("osm_id " + inputs[i].osmId);
        // Order is part of the check: the output at each place must be the same road as the input
        // there.
        ASSERT_EQ(outputs[i].osmId, inputs[i].osmId);
        EXPECT_EQ(outputs[i].field, inputs[i].field);
        GEOSGeometry* a = geos.read(inputs[i].wkt);
        GEOSGeometry* b = geos.read(outputs[i].wkt);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        double distance = 0;
        // GEOS takes this distance in both directions but measures it from the vertices of the
        // lines.
        GEOSHausdorffDistance_r(geos.context, a, b, &distance);
        // A road whose longest segment is 40 m may move by 20 m at most; the small addend absorbs
        // rounding, which matters when the limit is tight.
        EXPECT_LE(distance, lineSmoothLongestSegment(inputs[i].wkt) / 2 + 1e-9);
        // This compares the shapes as point sets, so extra vertices on an unchanged course do not
        // count as a change.
        if (GEOSEquals_r(geos.context, a, b) != 1)
            ++changed;
        GEOSGeom_destroy_r(geos.context, a);
        GEOSGeom_destroy_r(geos.context, b);
    }
    // Shows that the smoothing had an effect: with 101 roads at least 51 must have changed. An
    // empty layer fails too, since 0 is not greater than 0.
    EXPECT_GT(changed, inputs.size() / 2);
}

class LineSmoothRoadMergeTest : public LineSmoothRealDataTest {
public:
    // The roads split into the primary roads (restricting) and the rest,
    // run through the remover with the mission's settings, into
    // <folder>/<prefix>rest.shp and <folder>/<prefix>primary.shp.
    std::vector<DataStore*> merged(DataStore* rest, DataStore* primary, const std::string& prefix)
    {
        // The outputs follow the order of the source layers, rest first and primary second. The
        // test relies on this when it picks file names by index.
        std::vector<DataStore*> outputs = {emptyLike(rest, m_folder + "/" + prefix + "rest.shp"),
                                           emptyLike(primary, m_folder + "/" + prefix + "primary.shp")};
        KernelPtr<DataRemovePsudoNode> op(DataRemovePsudoNode::create());
        op->addLineSourceLayer(rest);
        op->addLineSourceLayer(primary);
        // The primary roads are added a second time on purpose: as a line source they take part in
        // the joining, and as a restricting source they limit it.
        op->addRestrictSourceLayer(primary);
        op->addNameFields("name");
        for (DataStore* out : outputs)
            op->addOutputLayer(out);
        op->setFuzzyTolerance(0.001);
        op->setIntersectionEpsilon(1e-5);
        op->setRedundancyVertexTolerance(0.001);
        op->setMemeoryLinkFIDs(true);
        op->setLinkArcStyle(7);
        op->setTopoProcessType(63);
        op->setRestuctEntity(false);
        op->setLinkMode(2);
        EXPECT_TRUE(op->buildTopology()) << LastError::text();
        // Reset because the test calls this function twice on one fixture. The length is taken
        // from the arcs after building and before joining, so it is the reference for what joining
        // must preserve, whatever building did to the input lines.
        m_topologyLength = 0;
        for (Vel::Algorithm::TopoArc* arc : op->getTopology()->getTopoArcs())
            m_topologyLength += arc->getLineString()->getLength();
        // The two counts bracket process(), so their difference is the effect of joining alone.
        m_arcsBefore = op->getTopology()->getTopoArcsSize();
        EXPECT_TRUE(op->process()) << LastError::text();
        m_arcsAfter = op->getTopology()->getTopoArcsSize();
        EXPECT_TRUE(op->exportResultData()) << LastError::text();
        return outputs;
    }
    double m_topologyLength = 0;
    std::size_t m_arcsBefore = 0;
    std::size_t m_arcsAfter = 0;
};

// Length is kept, pseudo nodes go, and no written road runs over roads of
// another name.
TEST_F(LineSmoothRoadMergeTest, RoadsJoinedAtPseudoNodesKeepLengthAndNames)
{
    if (!copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
        GTEST_SKIP() << "no Liechtenstein data";
    const std::string roadsPath = m_data + "/roads.shp";
    // The two conditions split the roads without loss or repeat. A null highway satisfies neither
    // = nor <>, so the second command asks for it by name. The command output is not looked at; a
    // layer that cannot be opened is caught by the assertions below.
    commandOutput("ogr2ogr -q -where \"highway = 'primary'\" '" + m_data + "/primary.shp' '" + roadsPath + "' 2>&1");
    commandOutput("ogr2ogr -q -where \"highway IS NULL OR highway <> 'primary'\" '" + m_data + "/rest.shp' '" + roadsPath
                  + "' 2>&1");
    DataStore* primary = openShapefile(m_data + "/primary.shp");
    DataStore* rest = openShapefile(m_data + "/rest.shp");
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(rest, nullptr);
    // Without a primary road the restriction would have nothing to act on.
    ASSERT_GT(primary->GetFeatureCount(true), 0);
    const std::vector<DataStore*> first = merged(rest, primary, "a_");
    // Must be read before the second call, which overwrites both counts.
    EXPECT_LT(m_arcsAfter, m_arcsBefore);
    const std::vector<DataStore*> second = merged(rest, primary, "b_");

    GeosSession geos;
    // The roads of each name, prepared for distance tests.
    std::map<std::string, std::pair<GEOSGeometry*, const GEOSPreparedGeometry*>> byName;
    {
        // Roads are grouped by name over both layers, as one name may occur in the rest and among
        // the primary roads.
        std::map<std::string, std::vector<GEOSGeometry*>> parts;
        for (DataStore* layer : {rest, primary})
            for (const OsmFeature& road : osmFeatures(layer, "name"))
                if (GEOSGeometry* g = geos.read(road.wkt))
                    parts[road.field].push_back(g);
        for (auto& entry : parts) {
            GEOSGeometry* collection = GEOSGeom_createCollection_r(
                geos.context, GEOS_GEOMETRYCOLLECTION, entry.second.data(), static_cast<unsigned>(entry.second.size()));
            // The prepared geometry refers to the collection and does not copy it, so both are
            // kept together and the prepared one is destroyed first.
            byName[entry.first] = {collection, GEOSPrepare_r(geos.context, collection)};
        }
    }
    // Every vertex and segment middle of a written road lies on a road of
    // its name.
    auto onItsName = [&geos, &byName](const OsmFeature& road) {
        // A written name that no input road has counts as a failure, not as a road to skip.
        const auto named = byName.find(road.field);
        if (named == byName.end())
            return false;
        GeometryPtr geometry = wkt(road.wkt);
        Geometries::GeoVectorT<const Geometries::LineString*> lines;
        Vel::Algorithm::GeometryUtil::getLineString(geometry.get(), lines);
        for (const Geometries::LineString* line : lines)
            for (std::size_t i = 0; i < line->getPointsCount(); ++i) {
                const Geometries::Point& p = line->getPoint(i);
                // At the last vertex q is p itself, so the middle falls on that vertex and it is
                // merely tested twice.
                const Geometries::Point& q = line->getPoint(i + 1 < line->getPointsCount() ? i + 1 : i);
                // The middle is needed because both ends of a segment can touch the named roads
                // while the segment between runs elsewhere. From (0, 0) to (10, 0) the points
                // tested are (0, 0) and (5, 0).
                for (const auto& at : {std::make_pair(p.getX(), p.getY()),
                                       std::make_pair((p.getX() + q.getX()) / 2, (p.getY() + q.getY()) / 2)}) {
                    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.context, at.first, at.second);
                    // The allowance of 0.01 is ten times the fuzzy tolerance used for the
                    // topology, so small shifts from snapping do not count as leaving the road.
                    const bool near = GEOSPreparedDistanceWithin_r(geos.context, named->second.second, point, 0.01) == 1;
                    GEOSGeom_destroy_r(geos.context, point);
                    if (!near)
                        return false;
                }
            }
        return true;
    };
    double written = 0;
    std::size_t acrossNames = 0;
    for (std::size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(contentOf(first[k]).geometries, contentOf(second[k]).geometries);
        EXPECT_EQ(firstInvalidGeometry(first[k]), "");
        const std::string title = k == 0 ? "a_rest" : "a_primary";
        EXPECT_EQ(ogrFeatureCount(m_folder + "/" + title + ".shp", title), first[k]->GetFeatureCount(true));
        for (const OsmFeature& road : osmFeatures(first[k], "name")) {
            // Only the first run is summed; the equality check above ties the second run to the
            // same geometries.
            written += geos.length(road.wkt);
            if (!onItsName(road))
                ++acrossNames;
        }
    }
    for (auto& entry : byName) {
        GEOSPreparedGeom_destroy_r(geos.context, entry.second.second);
        GEOSGeom_destroy_r(geos.context, entry.second.first);
    }
    // Compared with the topology and not with the input layers, so only joining and export are
    // judged. The members hold the values of the second run, which had the same input. For 200,000
    // m of arcs the allowance is 0.0002 m.
    EXPECT_NEAR(written, m_topologyLength, 1e-9 * m_topologyLength);
    EXPECT_EQ(acrossNames, 0u);
}

} // namespace
