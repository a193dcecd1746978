/*
 * Runs the selection over Liechtenstein roads and buildings and checks every written part against
 * an independent calculation with GEOS. The first test makes one run per side and one for both,
 * compares the three results with each other, then asks the tree of building parts on which sides
 * each written part really has a building. The second test checks that reading the buildings from
 * a GeoPackage gives the same selection, twice in a row. Both go through run(), which writes a new
 * shapefile, so each run within a test needs its own name.
 */
#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/DataDirPolylineSelect.h>

#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

// The Liechtenstein roads with a building beside them within 20 m, on the
// left, on the right or on either side, checked against GEOS's own nearest
// points and the side of the road segment nearest to them.

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataDirPolylineSelect;
using Vel::StoreCore::LastError;

class DataDirPolylineSelectRealDataTest : public RefineOpsFolderTest {
public:
    DataDirPolylineSelectRealDataTest() : RefineOpsFolderTest("refineops-dirselectdata") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // GTEST_SKIP returns from SetUp at the first layer that cannot be copied, and GoogleTest
        // then leaves out the test body, so missing data shows as a skip and not as a failure.
        for (const char* name : {"roads", "buildings"})
            if (!copySharedLayer("liechtenstein", name, liechtensteinTestWindow()))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
    }

    // One run into <data>/<name>.shp; its features with their osm_id.
    std::vector<OsmFeature> run(DataStore* roads, DataStore* buildings, unsigned char mode, const std::string& name)
    {
        DataStore* result = emptyLike(roads, m_data + "/" + name + ".shp");
        DataDirPolylineSelect* op = DataDirPolylineSelect::create();
        op->addLineLayer(roads);
        op->addPolygonLayer(buildings);
        op->addResultLayer(result);
        op->setBufferDistance(20);
        op->setAssociationType(1);
        op->setProcessMode(mode);
        EXPECT_TRUE(op->process()) << LastError::text();
        // The layers outlive the operation: the result is read after this, and the roads and
        // buildings go into the next run.
        DataDirPolylineSelect::destroy(op);
        std::vector<OsmFeature> features = osmFeatures(result, "highway");
        // Counts the features in the shapefile on disk as well, so that parts seen only through
        // the open store would be noticed.
        EXPECT_EQ(ogrFeatureCount(m_data + "/" + name + ".shp", name), static_cast<long>(features.size()));
        EXPECT_EQ(firstInvalidGeometry(result), "");
        return features;
    }
};

// The building parts in a tree, for the independent side check.
struct DirSelectBuildings {
    // Held by reference, so the session must be declared before this object and thus destroyed
    // after it.
    GeosSession& geos;
    // Only these geometries are freed. The entries of parts point into them, because
    // GEOSGetGeometryN_r returns a pointer to the inside of its parent and not a copy.
    std::vector<GEOSGeometry*> owned;
    std::vector<const GEOSGeometry*> parts;
    GEOSSTRtree* tree = nullptr;

    DirSelectBuildings(GeosSession& session, DataStore* store) : geos(session)
    {
        tree = GEOSSTRtree_create_r(geos.context, 10);
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            GEOSGeometry* g = geos.read(wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
            if (g == nullptr)
                continue;
            owned.push_back(g);
            // A plain polygon counts as one geometry, itself, so polygons and multipolygons take
            // the same path.
            for (int k = 0; k < GEOSGetNumGeometries_r(geos.context, g); ++k)
                parts.push_back(GEOSGetGeometryN_r(geos.context, g, k));
        }
        store->ResetReading();
        // The tree stores the address of each element of parts, not the geometry pointer itself.
        // Inserting therefore waits until parts is complete: a later push_back could move the
        // elements and leave the tree with dangling addresses. Copying is deleted for the same
        // reason, besides the double release it would cause.
        for (const GEOSGeometry*& part : parts)
            GEOSSTRtree_insert_r(geos.context, tree, part, &part);
    }
    DirSelectBuildings(const DirSelectBuildings&) = delete;
    DirSelectBuildings& operator=(const DirSelectBuildings&) = delete;
    ~DirSelectBuildings()
    {
        GEOSSTRtree_destroy_r(geos.context, tree);
        for (GEOSGeometry* g : owned)
            GEOSGeom_destroy_r(geos.context, g);
    }

    // The sides (1 left, 2 right) on which a building part within 20 m and
    // off the line lies, at its nearest points, against the nearest segment
    // (any of them on a tie at a vertex).
    std::set<int> sidesOf(const std::string& lineWkt)
    {
        // Stays empty if no building qualifies and may hold both sides, either from different
        // buildings or from a tie at one vertex.
        std::set<int> sides;
        // The text must describe a single line string, since GEOSGeom_getCoordSeq_r does not work
        // on multi-part geometries.
        GEOSGeometry* line = geos.read(lineWkt);
        // The search area the selection uses: square ends, round joins.
        GEOSGeometry* area = GEOSBufferWithStyle_r(geos.context, line, 20, 16, GEOSBUF_CAP_SQUARE, GEOSBUF_JOIN_ROUND, 5);
        std::vector<const GEOSGeometry*> candidates;
        // The tree compares bounding boxes only, so the candidates may include buildings outside
        // the area; the exact intersection test below removes them.
        GEOSSTRtree_query_r(
            geos.context, tree, area,
            [](void* item, void* data) {
                static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(
                    *static_cast<const GEOSGeometry**>(item));
            },
            &candidates);
        const GEOSCoordSequence* vertices = GEOSGeom_getCoordSeq_r(geos.context, line);
        unsigned int count = 0;
        GEOSCoordSeq_getSize_r(geos.context, vertices, &count);
        for (const GEOSGeometry* building : candidates) {
            // A building on the line (within the selection's tolerance)
            // decides nothing.
            double gap = 0;
            // GEOSIntersects_r answers 2 and GEOSDistance_r answers 0 on an error, so comparing
            // both with 1 also skips a building that GEOS could not evaluate.
            if (GEOSIntersects_r(geos.context, building, area) != 1 || GEOSDistance_r(geos.context, building, line, &gap) != 1
                || gap <= 0.001)
                continue;
            // The points come in the order of the arguments: index 0 lies on the building, index 1
            // on the line. The caller has to destroy the sequence.
            GEOSCoordSequence* pair = GEOSNearestPoints_r(geos.context, building, line);
            double bx = 0, by = 0, lx = 0, ly = 0;
            GEOSCoordSeq_getXY_r(geos.context, pair, 0, &bx, &by);
            GEOSCoordSeq_getXY_r(geos.context, pair, 1, &lx, &ly);
            GEOSCoordSeq_destroy_r(geos.context, pair);
            std::vector<std::pair<double, int>> segments;
            // Written as s + 1 < count because count is unsigned: count - 1 would wrap around for
            // an empty line.
            for (unsigned int s = 0; s + 1 < count; ++s) {
                double ax = 0, ay = 0, cx = 0, cy = 0;
                GEOSCoordSeq_getXY_r(geos.context, vertices, s, &ax, &ay);
                GEOSCoordSeq_getXY_r(geos.context, vertices, s + 1, &cx, &cy);
                const double dx = cx - ax, dy = cy - ay;
                const double length2 = dx * dx + dy * dy;
                // Position of the nearest line point along the segment, 0 at its start and 1 at
                // its end. A segment of zero length would divide by zero and is treated as its
                // start point.
                double t = length2 > 0 ? ((lx - ax) * dx + (ly - ay) * dy) / length2 : 0;
                t = std::max(0.0, std::min(1.0, t));
                const double distance = std::hypot(ax + t * dx - lx, ay + t * dy - ly);
                // The sign tells the side. For the segment (0 0) to (100 0) and a building point
                // (40 5) it is 100 * 5 - 0 * 40 = 500, so left; for (40 -5) it is -500, so right.
                // Zero means straight ahead or behind, which is no side.
                const double cross = dx * (by - ay) - dy * (bx - ax);
                segments.emplace_back(distance, cross > 0 ? 1 : cross < 0 ? 2 : 0);
            }
            double nearest = std::numeric_limits<double>::max();
            for (const auto& segment : segments)
                nearest = std::min(nearest, segment.first);
            // At a sharp bend the two segments can disagree, and both sides are then accepted. On
            // (0 0, 100 0, 0 10) the point (105 0.2) is nearest to the vertex (100 0): the first
            // segment gives 20, left, and the second gives -100 * 0.2 - 10 * 5 = -70, right.
            for (const auto& segment : segments)
                if (segment.first <= nearest + 1e-7 && segment.second != 0)
                    sides.insert(segment.second);
        }
        GEOSGeom_destroy_r(geos.context, area);
        GEOSGeom_destroy_r(geos.context, line);
        return sides;
    }
};

std::set<std::string> dirSelectKeys(const std::vector<OsmFeature>& features)
{
    // The osm_id alone would merge several parts of one road, so the geometry text is part of the
    // key. Order and exact duplicates are lost.
    std::set<std::string> keys;
    for (const OsmFeature& feature : features)
        keys.insert(feature.osmId + "|" + feature.wkt);
    return keys;
}

TEST_F(DataDirPolylineSelectRealDataTest, RoadsWithBuildingsOnTheChosenSideHaveOneThereAtTheNearestSegment)
{
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    DataStore* buildings = openShapefile(m_data + "/buildings.shp");
    ASSERT_NE(roads, nullptr);
    ASSERT_NE(buildings, nullptr);
    const std::vector<OsmFeature> left = run(roads, buildings, 1, "left");
    const std::vector<OsmFeature> right = run(roads, buildings, 2, "right");
    const std::vector<OsmFeature> either = run(roads, buildings, 3, "either");
    const std::vector<OsmFeature> all = osmFeatures(roads, "highway");
    // Keeps the loops below from passing merely because there is nothing to check.
    ASSERT_GT(left.size(), 20u);
    ASSERT_GT(right.size(), 20u);
    EXPECT_LT(either.size(), all.size());

    std::set<std::string> both = dirSelectKeys(left);
    for (const std::string& key : dirSelectKeys(right))
        both.insert(key);
    // Mode 3 must select exactly the union of modes 1 and 2, with identical geometries.
    EXPECT_EQ(dirSelectKeys(either), both);

    GeosSession geos;
    DirSelectBuildings index(geos, buildings);
    // Several road features may carry the same osm_id, so a part is compared with each of their
    // lines until one covers it.
    std::map<std::string, std::vector<std::string>> roadsById;
    for (const OsmFeature& road : all)
        roadsById[road.osmId].push_back(road.wkt);
    for (const auto& selection : {std::make_pair(1, &left), std::make_pair(2, &right)}) {
        for (const OsmFeature& part : *selection.second) {
            SCOPED_TRACE(part.osmId);
            EXPECT_EQ(index.sidesOf(part.wkt).count(selection.first), 1u) << part.wkt;
            // The part lies on a road of its osm_id, with that road's values.
            bool covered = false;
            GEOSGeometry* g = geos.read(part.wkt);
            for (const std::string& road : roadsById[part.osmId]) {
                GEOSGeometry* source = geos.read(road);
                covered = covered || GEOSCovers_r(geos.context, source, g) == 1;
                GEOSGeom_destroy_r(geos.context, source);
            }
            GEOSGeom_destroy_r(geos.context, g);
            EXPECT_TRUE(covered) << part.wkt;
        }
    }
    // A road without any building beside it within 20 m is never selected.
    const std::set<std::string> selected = dirSelectKeys(either);
    std::size_t unselectedWithNone = 0;
    for (const OsmFeature& road : all)
        if (selected.count(road.osmId + "|" + road.wkt) == 0 && index.sidesOf(road.wkt).empty())
            ++unselectedWithNone;
    // Shows that the sample contains roads without a neighbour, so that selecting everything could
    // not pass.
    EXPECT_GT(unselectedWithNone, 0u);
    for (const OsmFeature& road : either)
        EXPECT_FALSE(index.sidesOf(road.wkt).empty()) << road.wkt;
}

TEST_F(DataDirPolylineSelectRealDataTest, BuildingsFromAGeoPackageSelectTheSameRoadsRunAfterRun)
{
    const std::string gpkg = m_data + "/liechtenstein.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/buildings.shp", gpkg, "buildings"));
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    DataStore* shapefileBuildings = openShapefile(m_data + "/buildings.shp");
    DataStore* packagedBuildings = openDatabaseLayer(gpkg, "buildings");
    ASSERT_NE(roads, nullptr);
    ASSERT_NE(shapefileBuildings, nullptr);
    ASSERT_NE(packagedBuildings, nullptr);
    const std::vector<OsmFeature> first = run(roads, packagedBuildings, 1, "first");
    const std::vector<OsmFeature> second = run(roads, packagedBuildings, 1, "second");
    const std::vector<OsmFeature> shapefile = run(roads, shapefileBuildings, 1, "shapefile");
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    // Two runs on the same open layers must agree in order as well as content, so a run may not
    // leave a layer half read or changed for the next one.
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].wkt, second[i].wkt);
        EXPECT_EQ(first[i].osmId, second[i].osmId);
        EXPECT_EQ(first[i].field, second[i].field);
    }
    // Compared as sets, because the building order may differ between the two formats.
    EXPECT_EQ(dirSelectKeys(first), dirSelectKeys(shapefile));
}

} // namespace
