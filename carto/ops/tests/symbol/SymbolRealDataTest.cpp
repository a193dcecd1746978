// The Liechtenstein data through the symbol preparation operators: pole
// points at the road junctions checked against a GEOS-noded copy of the
// roads, samples every 100 m on the waterways measured along their lines
// by GEOS, fill-symbol positions in the forests checked with GEOS contains
// against the same grid placed by GEOS, and the building centroids thinned
// as flag poles against clusters grown independently over a GEOS STRtree.
// Every output opens with ogrinfo.

#include "SymbolTestSupport.h"

#include <CartoOps/symbol/DataSamplePoint.h>
#include <CartoOps/symbol/FlagPoleExtract.h>
#include <CartoOps/symbol/PowerLineAngleGenerate.h>
#include <CartoOps/symbol/SymbolPolygonSelection.h>

#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <iomanip>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

// Under the sanitizers the roads, waterways and forests are taken west of
// a fifth of their extents and the buildings west of a third.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_SYMBOL_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_SYMBOL_REAL_SANITIZED
const double kSymbolRealShare = 0.2;
const double kSymbolRealBuildingShare = 0.33;
#else
const double kSymbolRealShare = 1.0;
const double kSymbolRealBuildingShare = 1.0;
#endif

namespace SymbolTests {
namespace {

#ifdef VEL_TEST_HAVE_GEOS

using Vel::CartoKernel::DataSamplePoint;
using Vel::CartoKernel::FlagPoleExtract;
using Vel::CartoKernel::PowerLineAngleGenerate;
using Vel::CartoKernel::SymbolPolygonSelection;

// Fixture for the runs on real data. It skips the tests when the shapefile provider or the data
// are missing, and offers helpers that cut a layer down, create point shapefiles and read written
// points back.
class SymbolRealDataTest : public SymbolTest {
protected:
    void SetUp() override
    {
        SymbolTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        if (!std::filesystem::exists(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads.shp"))
            GTEST_SKIP() << "the Liechtenstein data are missing";
    }

    // The layer, or its features west of the share of its extent.
    DataStore* window(DataStore* source, const char* name, double share)
    {
        // At a full share the source itself is returned and nothing is copied. The tests read the
        // operator's input and the GEOS input from the same returned store, so both sides see the
        // same features.
        if (share >= 1.0)
            return source;
        return copyFeaturesWestOf(source, resultLayer(name, source->GetFeatureSchema()->GetGeomType()),
                                  westOfShare(source, share), true);
    }

    // A new point shapefile after the template's schema.
    DataStore* pointShapefile(DataStore* templateStore, const char* name)
    {
        // The type is changed on a clone, so the template keeps its own geometry type. The clone
        // lives until the function ends, which covers the call that is given its raw pointer.
        std::unique_ptr<FeatureSchema> schema(templateStore->GetFeatureSchema()->Clone());
        schema->SetGeomType(Geometries::GeometryType_Point);
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            templateStore, path.c_str(), name, DatastoreType_SHP, true, false, schema.get());
        // A failure is reported here and null is returned, so callers assert on the result before
        // using it.
        EXPECT_NE(store, nullptr) << name << ": " << LastError::text();
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Checks nothing when ogrinfo is not installed. Otherwise the count that ogrinfo reports must
    // equal the count the test expects, which shows that another reader can open the file.
    void expectOgrCount(const std::string& path, std::size_t count)
    {
        if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
            return;
        // Error output is merged in, so a failed opening shows up in the failure message.
        const std::string info = commandOutput("ogrinfo -ro -al -so '" + path + "' 2>&1");
        EXPECT_NE(info.find("Feature Count: " + std::to_string(count)), std::string::npos) << info;
    }

    // Returns the points in the order of the store; the minimum of a point's envelope is the point
    // itself.
    static std::vector<std::pair<double, double>> pointsOf(DataStore* store)
    {
        std::vector<std::pair<double, double>> xy;
        for (const SymbolWritten& entry : geometriesOf(store))
            xy.emplace_back(entry.envelope.getMinX(), entry.envelope.getMinY());
        return xy;
    }
};

// The ends of the pieces of the GEOS-noded roads: a node of k >= 3 pieces
// gets exactly k pole points at it (limit 0 writes junctions only).
TEST_F(SymbolRealDataTest, PolePointsAtTheRoadJunctions)
{
    DataStore* roads = window(realLayer("liechtenstein", "roads"), "westernRoads", kSymbolRealShare);
    ASSERT_NE(roads, nullptr);
    DataStore* poles = pointShapefile(roads, "poles");
    ASSERT_NE(poles, nullptr);
    PowerLineAngleGenerate op;
    op.setSourceDataStore(roads);
    op.setDstDataStore(poles);
    op.setDstField("ANGLE");
    op.setAngle(0);
    // The topology is built after the layers and the angle are set and before the export.
    op.buildTopology();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    poles = op.getDstDataStore();

    TopoOpsGeos geos;
    // The union splits the lines wherever they meet, so a crossing of two roads becomes a common
    // end of four pieces.
    GEOSGeometry* noded = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(roads))));
    // The key is the exact pair of doubles. This works because pieces that meet at a node carry
    // identical coordinates there.
    std::map<std::pair<double, double>, int> degree;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, noded); ++i) {
        const GEOSGeometry* piece = GEOSGetGeometryN_r(geos.handle, noded, i);
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(geos.handle, piece);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos.handle, sequence, &size);
        if (size < 2)
            continue;
        // Both ends count, so a closed piece adds two to its node. The size check above makes sure
        // that these are two different vertices.
        for (unsigned end : {0u, size - 1}) {
            double x = 0.0;
            double y = 0.0;
            GEOSCoordSeq_getXY_r(geos.handle, sequence, end, &x, &y);
            ++degree[{x, y}];
        }
    }
    // A node that only one road reaches (a road crossing itself, or ending
    // on its own interior) is that road's own business with the topology's
    // self-intersection step: those nodes are counted apart.
    const std::vector<GEOSGeometry*> inputs = geos.read(roads);
    // The tree stores the index of a road in place of a pointer. All roads are inserted before the
    // first query, since the tree is built at that point and takes no more items afterwards.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        GEOSSTRtree_insert_r(geos.handle, tree, inputs[i], reinterpret_cast<void*>(i));
    // Counts the roads that pass within 1e-9 of a node. The tree finds candidates by envelope
    // only, so the callback measures the true distance to each of them.
    const auto roadsAt = [&](const std::pair<double, double>& at) {
        // The C interface takes a plain function pointer, so the callback cannot capture anything
        // and gets its context through this struct.
        struct Query {
            TopoOpsGeos* geos;
            GEOSGeometry* point;
            const std::vector<GEOSGeometry*>* inputs;
            std::size_t count;
        } query{&geos, geos.keep(GEOSGeom_createPointFromXY_r(geos.handle, at.first, at.second)), &inputs, 0};
        GEOSSTRtree_query_r(
            geos.handle, tree, query.point,
            [](void* item, void* data) {
                Query& q = *static_cast<Query*>(data);
                // Starts above the limit, so a distance that was not computed can never count as a
                // hit.
                double distance = 1.0;
                const GEOSGeometry* line = (*q.inputs)[reinterpret_cast<std::size_t>(item)];
                if (GEOSDistance_r(q.geos->handle, line, q.point, &distance) == 1 && distance <= 1e-9)
                    ++q.count;
            },
            &query);
        return query.count;
    };
    std::vector<std::pair<double, double>> written = pointsOf(poles);
    // Sorted by x and then y, as the binary search below requires.
    std::sort(written.begin(), written.end());
    std::size_t junctions = 0;
    std::size_t expected = 0;
    std::size_t apart = 0;
    int wrong = 0;
    std::size_t atJunctions = 0;
    for (const auto& node : degree) {
        // Nodes of one or two pieces are dead ends or simple continuations and get no pole.
        if (node.second < 3)
            continue;
        // Jumps to the first point whose x may match; the very low y sorts before every real one
        // at that x. The loop then walks through the narrow band of x and compares y.
        const auto from = std::lower_bound(written.begin(), written.end(),
                                           std::make_pair(node.first.first - 1e-6, -1e300));
        int at = 0;
        for (auto it = from; it != written.end() && it->first <= node.first.first + 1e-6; ++it)
            if (std::fabs(it->second - node.first.second) <= 1e-6)
                ++at;
        // Added before the one-road nodes are set apart, because the total is later compared with
        // all written points, theirs included.
        atJunctions += static_cast<std::size_t>(at);
        if (roadsAt(node.first) < 2) {
            ++apart;
            continue;
        }
        ++junctions;
        expected += static_cast<std::size_t>(node.second);
        // The counter moves only on a mismatch, so each one is counted while just the first five
        // are printed.
        if (at != node.second && wrong++ < 5)
            ADD_FAILURE() << std::setprecision(17) << "node " << node.first.first << " " << node.first.second
                          << " of " << node.second << " pieces has " << at << " points";
    }
    EXPECT_EQ(wrong, 0);
    // Makes sure the data really offered junctions, so the zero above means something.
    EXPECT_GT(junctions, 10u);
    GEOSSTRtree_destroy_r(geos.handle, tree);
    // Each written point was counted at the node it stands on. A smaller sum would mean a pole
    // away from any junction, and a larger one a pole counted at two nodes.
    EXPECT_EQ(atJunctions, written.size()) << "every pole stands at a junction";
    // Not an equality: the written points include those at one-road nodes, which are not part of
    // the expected number.
    EXPECT_GE(written.size(), expected);
    // The division is a whole-number one: 520 junctions give a limit of 10, so at most 9 such
    // nodes pass.
    EXPECT_LT(apart, junctions / 50) << "nodes of one road are rare";
    RecordProperty("poles", static_cast<int>(written.size()));
    RecordProperty("junctions", static_cast<int>(junctions));
    RecordProperty("oneRoadNodes", static_cast<int>(apart));
    expectOgrCount(m_folder + "/poles.shp", written.size());
}

// Samples every 100 m, 50 m in from the ends: each on its line (1e-6),
// 100 m apart along it as GEOS measures.
TEST_F(SymbolRealDataTest, WaterwaySamplesEvery100Metres)
{
    DataStore* waterways = window(realLayer("liechtenstein", "waterways"), "westernWaterways", kSymbolRealShare);
    ASSERT_NE(waterways, nullptr);
    DataStore* samples = pointShapefile(waterways, "samples");
    ASSERT_NE(samples, nullptr);
    // The stretch kept free at each end of a line.
    const double epsilon = 50.0;
    const double spacing = 100.0;
    DataSamplePoint op;
    op.setSampleMode(DataSamplePoint::kModeDistance);
    op.setDistanceEpsilon(epsilon);
    op.setSampleDistance(spacing);
    op.addLineLayer(waterways);
    op.addResultLayer(samples);
    ASSERT_TRUE(op.process()) << LastError::text();
    const std::vector<std::pair<double, double>> written = pointsOf(samples);

    // The samples come line part by line part in FID order.
    TopoOpsGeos geos;
    // One cursor runs through the samples over all lines. Each line takes the samples that lie on
    // it and leaves the cursor at the first one that does not, so the check depends on samples and
    // lines coming in the same order.
    std::size_t next = 0;
    int off = 0;
    int uneven = 0;
    for (GEOSGeometry* geometry : geos.read(waterways)) {
        for (int part = 0; part < GEOSGetNumGeometries_r(geos.handle, geometry); ++part) {
            const GEOSGeometry* line = GEOSGetGeometryN_r(geos.handle, geometry, part);
            double length = 0.0;
            GEOSLength_r(geos.handle, line, &length);
            GEOSGeometry* start = geos.keep(GEOSGeomGetStartPoint_r(geos.handle, line));
            GEOSGeometry* end = geos.keep(GEOSGeomGetEndPoint_r(geos.handle, line));
            // The straight distance between the two ends, which is 0 for a closed line.
            double ends = 0.0;
            GEOSDistance_r(geos.handle, start, end, &ends);
            // Symbol width 5: shorter lines and closed ones get none.
            if (length < 7.5 || ends < 5.0)
                continue;
            // Negative means that this line has had no sample yet; positions along a line are
            // never negative.
            double previous = -1.0;
            for (; next < written.size(); ++next) {
                GEOSGeometry* point = geos.keep(
                    GEOSGeom_createPointFromXY_r(geos.handle, written[next].first, written[next].second));
                double distance = 1.0;
                GEOSDistance_r(geos.handle, line, point, &distance);
                // Leaves without moving the cursor, so the next line starts with this very point.
                if (distance > 1e-6)
                    break;
                // Distance from the start of the line to the place nearest the sample, measured
                // along the line.
                const double along = GEOSProject_r(geos.handle, line, point);
                if (previous < 0.0) {
                    // Up to 200 m there is no room for two samples between the ends, so the line
                    // gets one at its middle: 150 m gives 75. A line of 250 m starts at 50 and
                    // goes on at 150.
                    const double first = length <= 2 * epsilon + spacing ? length / 2 : epsilon;
                    // The counter moves only when the position is wrong, and only the first five
                    // cases are printed.
                    if (std::fabs(along - first) > 1e-6 && off++ < 5)
                        ADD_FAILURE() << "first sample at " << along << " of " << length;
                } else if (std::fabs(along - previous - spacing) > 1e-6 && uneven++ < 5) {
                    ADD_FAILURE() << "samples " << previous << " and " << along << " of " << length;
                }
                previous = along;
            }
            // Still negative if no sample fell on this line.
            EXPECT_GE(previous, 0.0) << "a line of " << length << " got no sample";
        }
    }
    // The cursor reaches the end only if every sample was claimed by some line in turn.
    EXPECT_EQ(next, written.size()) << "every sample lies on its line";
    EXPECT_EQ(off, 0);
    EXPECT_EQ(uneven, 0);
    EXPECT_GT(written.size(), 100u);
    RecordProperty("samples", static_cast<int>(written.size()));
    expectOgrCount(m_folder + "/samples.shp", written.size());
}

// 2 x 2 mm symbols with 1 mm gaps at 1:25 000 in the forests, the scatter
// check off: every grid position's symbol box lies in its polygon (GEOS
// contains), and they are the positions GEOS accepts on the same staggered
// grid; a polygon holding no symbol gets its centre-line or interior points.
TEST_F(SymbolRealDataTest, ForestFillSymbolsLieInTheirPolygons)
{
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    ASSERT_NE(landuse, nullptr);
    // A field that the layer lacks gives a negative index, which the reading loop tests before it
    // looks up a value.
    const int kindField = landuse->GetFeatureSchema()->GetFieldIndex("landuse");
    const int naturalField = landuse->GetFeatureSchema()->GetFieldIndex("natural");
    const double westOf = westOfShare(landuse, kSymbolRealShare);
    TopoOpsGeos geos;
    std::vector<SettlementRow> rows;
    std::vector<GEOSGeometry*> forests;
    landuse->ResetReading();
    while (Feature* feature = landuse->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        // The value is looked up before it is read, and a null pointer stands for a missing field
        // or value.
        const char* kind = kindField >= 0 && values.find(kindField) ? values.at(kindField).toString() : nullptr;
        const char* natural = naturalField >= 0 && values.find(naturalField) ? values.at(naturalField).toString() : nullptr;
        const bool forest = (kind != nullptr && std::string(kind) == "forest")
            || (natural != nullptr && std::string(natural) == "wood");
        if (forest && feature->GetGeometry() != nullptr && liesWestOf(feature, westOf)) {
            // The text feeds both the layer row and the GEOS copy, and is released only after both
            // have used it.
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            // The number of rows so far becomes the code. It equals the index of the polygon in
            // forests, which later ties each written point to its polygon.
            rows.emplace_back(0, 0, static_cast<int>(rows.size()), "forest", text);
            forests.push_back(geos.keep(GEOSWKTReader_read_r(geos.handle, geos.reader, text)));
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        // Each feature handed out by the reading loop has to be destroyed here, whether it was a
        // forest or not.
        Feature::DestroyFeature(feature);
    }
    landuse->ResetReading();
    ASSERT_GT(rows.size(), 3u);
    DataStore* source = rowsLayer("forests", Geometries::GeometryType_MultiPolygon, rows);
    DataStore* points = pointShapefile(source, "forestSymbols");
    ASSERT_NE(points, nullptr);
    // No style is set, so the operator works with its default, and the grid placed below staggers
    // its even rows to match.
    SymbolPolygonSelection op;
    op.setScale(25000);
    op.setSymbolWidth(2);
    op.setSymbolHeight(2);
    op.setSeparationWidth(1);
    op.setSeparationHeight(1);
    // With the check off no pattern is completed or redrawn, so the written points are the plain
    // grid positions.
    op.setScatterScale(-1);
    op.addSrcDataStore(source);
    op.addDstDataStorePoint(points);
    ASSERT_TRUE(op.exportResultPoint()) << LastError::text();

    // 2 mm at 1:25 000 are 2 x 25 = 50 m on the ground, and symbol plus gap are 3 x 25 = 75 m.
    const double w = 50.0;
    const double step = 75.0;
    // Groups the points by the code of their polygon and keeps their order, which the comparison
    // by index needs.
    std::map<int, std::vector<std::pair<double, double>>> byForest;
    for (const SymbolWritten& entry : geometriesOf(points))
        byForest[entry.code].emplace_back(entry.envelope.getMinX(), entry.envelope.getMinY());
    std::size_t gridPoints = 0;
    for (std::size_t f = 0; f < forests.size(); ++f) {
        // The staggered grid over the forest's parts, as GEOS places it.
        std::vector<std::pair<double, double>> placed;
        // Each part has its own grid range, so the staggering is counted from the first row of
        // that part.
        for (int part = 0; part < GEOSGetNumGeometries_r(geos.handle, forests[f]); ++part) {
            const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos.handle, forests[f], part);
            // One polygon is tested against many boxes, which a prepared geometry answers faster.
            // It is destroyed at the end of the part.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.handle, polygon);
            double minX = 0, minY = 0, maxX = 0, maxY = 0;
            GEOSGeom_getXMin_r(geos.handle, polygon, &minX);
            GEOSGeom_getYMin_r(geos.handle, polygon, &minY);
            GEOSGeom_getXMax_r(geos.handle, polygon, &maxX);
            GEOSGeom_getYMax_r(geos.handle, polygon, &maxY);
            // Moves a grid number one whole step outwards unless it is within 0.0001 of a whole
            // number. A lower bound of 3.4 becomes 2 and an upper bound of 7.2 becomes 8, while
            // 3.00005 stays 3. A plain floor would give 3 for the first, and since staggering is
            // counted from the first row, it would shift the wrong rows.
            const auto bound = [](double v, bool low) {
                const double t = std::trunc(v);
                const double g = std::fabs(v - t) > 0.0001 ? 1 : 0;
                return static_cast<long>(low ? t - g : t + g);
            };
            const long c0 = bound(minX / step, true);
            const long r0 = bound(minY / step, true);
            const long columns = bound(maxX / step, false) - c0;
            const long rows = bound(maxY / step, false) - r0;
            // The second condition skips a part whose envelope is no larger than one symbol, 2500
            // square metres. Rows run on the outside and columns inside, the order in which the
            // operator writes its points.
            for (long row = 0; row < rows && w * w < (maxX - minX) * (maxY - minY); ++row)
                for (long column = 0; column < columns; ++column) {
                    // The first row and every second one after it move right by 37.5. With c0 = 2,
                    // the first position of row 0 is 150 + 25 + 37.5 = 212.5, and that of row 1 is
                    // 175.
                    const double x = (c0 + column) * step + w / 2 + (row % 2 == 0 ? step / 2 : 0.0);
                    const double y = (r0 + row) * step + w / 2;
                    GEOSGeometry* box = GEOSGeom_createRectangle_r(geos.handle, x - w / 2, y - w / 2, x + w / 2,
                                                                   y + w / 2);
                    if (GEOSPreparedContains_r(geos.handle, prepared, box) == 1)
                        placed.emplace_back(x, y);
                    // The box is not handed to geos.keep, so it is destroyed at once and does not
                    // pile up over the many positions.
                    GEOSGeom_destroy_r(geos.handle, box);
                }
            GEOSPreparedGeom_destroy_r(geos.handle, prepared);
        }
        // A forest without any points gets an empty list here, which the checks below then report.
        const std::vector<std::pair<double, double>>& got = byForest[static_cast<int>(f)];
        // If no box fits in any part, the operator must have fallen back to other points, whose
        // exact places are not compared here.
        if (placed.empty()) {
            EXPECT_FALSE(got.empty()) << "forest " << f << " gets its special points";
            continue;
        }
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(got.size(), placed.size()) << "forest " << f;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, placed[i].first, 1e-6) << "forest " << f << " " << i;
            EXPECT_NEAR(got[i].second, placed[i].second, 1e-6) << "forest " << f << " " << i;
        }
        // Counts only forests that were checked against the grid, not the special points of the
        // narrow ones.
        gridPoints += got.size();
    }
    EXPECT_GT(gridPoints, 100u);
    RecordProperty("forests", static_cast<int>(forests.size()));
    RecordProperty("gridPoints", static_cast<int>(gridPoints));
    RecordProperty("allPoints", static_cast<int>(geometriesOf(points).size()));
    expectOgrCount(m_folder + "/forestSymbols.shp", geometriesOf(points).size());
}

// The building centroids as flag poles 30 m apart: half of each cluster
// of five or more is kept, nothing of smaller ones; with a share of 1
// exactly the members of those clusters (union-find over a GEOS STRtree).
TEST_F(SymbolRealDataTest, BuildingCentroidsThinnedAsFlagPoles)
{
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    ASSERT_NE(buildings, nullptr);
    const double westOf = westOfShare(buildings, kSymbolRealBuildingShare);
    TopoOpsGeos geos;
    std::vector<SettlementRow> rows;
    buildings->ResetReading();
    while (Feature* feature = buildings->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr && liesWestOf(feature, westOf)) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            GEOSGeometry* outline = geos.keep(GEOSWKTReader_read_r(geos.handle, geos.reader, text));
            GeosBridge::GeometryAlgo::freeBuffer(text);
            GEOSGeometry* centre = geos.keep(GEOSGetCentroid_r(geos.handle, outline));
            double x = 0.0;
            double y = 0.0;
            // An outline without a centroid, such as an empty one, is left out. The code is the
            // row's own index, so the numbering has no gaps.
            if (GEOSGeomGetX_r(geos.handle, centre, &x) == 1 && GEOSGeomGetY_r(geos.handle, centre, &y) == 1)
                rows.emplace_back(x, y, static_cast<int>(rows.size()));
        }
        Feature::DestroyFeature(feature);
    }
    buildings->ResetReading();
    DataStore* centroids = pointRows("centroids", rows);
    const std::vector<int> fids = featureIdsOf(centroids);
    // The ids are used by position from here on, fids[i] belonging to rows[i], so the two lists
    // must be equally long.
    ASSERT_EQ(fids.size(), rows.size());
    const double distance = 30.0;

    // Each centroid starts as its own cluster; an entry that points to itself marks the root of a
    // cluster.
    std::vector<std::size_t> parent(rows.size());
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    // Follows the parents up to the root and lets each visited entry skip one level on the way,
    // which keeps later searches short.
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // The tree holds the points without owning them; geos.keep makes sure they outlive it.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    for (std::size_t i = 0; i < rows.size(); ++i)
        GEOSSTRtree_insert_r(geos.handle, tree,
                             geos.keep(GEOSGeom_createPointFromXY_r(geos.handle, rows[i].x, rows[i].y)),
                             reinterpret_cast<void*>(i));
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The box is only a coarse filter. A neighbour 25 m away in both directions lies inside it
        // but is 35.4 m off, so the true distance is tested afterwards.
        GEOSGeometry* box = GEOSGeom_createRectangle_r(geos.handle, rows[i].x - distance, rows[i].y - distance,
                                                       rows[i].x + distance, rows[i].y + distance);
        hits.clear();
        GEOSSTRtree_query_r(
            geos.handle, tree, box,
            [](void* item, void* data) {
                static_cast<std::vector<std::size_t>*>(data)->push_back(reinterpret_cast<std::size_t>(item));
            },
            &hits);
        GEOSGeom_destroy_r(geos.handle, box);
        // Merging by pairs also joins chains: if A and B are 25 m apart and B and C as well, all
        // three form one cluster even with 50 m between A and C. A point also finds itself, which
        // changes nothing.
        for (std::size_t hit : hits)
            if (std::hypot(rows[hit].x - rows[i].x, rows[hit].y - rows[i].y) <= distance)
                parent[root(hit)] = root(i);
    }
    GEOSSTRtree_destroy_r(geos.handle, tree);
    // Counted after the last merge, because roots can still change until then.
    std::map<std::size_t, std::size_t> sizes;
    for (std::size_t i = 0; i < rows.size(); ++i)
        ++sizes[root(i)];
    // Links a feature id to the root of its cluster, so that selected ids can be counted by
    // cluster.
    std::map<int, std::size_t> clusterOfFid;
    std::set<int> inLarge;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        clusterOfFid[fids[i]] = root(i);
        if (sizes[root(i)] >= 5)
            inLarge.insert(fids[i]);
    }
    // Without any large cluster the comparisons below would hold for an empty selection.
    ASSERT_FALSE(inLarge.empty());

    FlagPoleExtract all;
    all.setSourceDataStore(centroids);
    all.setDisBetweenFlagPole(distance);
    all.setSelectPercentage(1);
    ASSERT_TRUE(all.select());
    const StoreCore::StoreCoreVectorT<int>& every = all.getSelectedFIDs();
    EXPECT_EQ(std::set<int>(every.begin(), every.end()), inLarge);
    // The set comparison hides repeats; the equal size shows that no id was selected twice.
    EXPECT_EQ(every.size(), inLarge.size());

    FlagPoleExtract half;
    half.setSourceDataStore(centroids);
    half.setDisBetweenFlagPole(distance);
    half.setSelectPercentage(0.5);
    ASSERT_TRUE(half.select());
    // Number of selected points by cluster root.
    std::map<std::size_t, std::size_t> kept;
    for (int fid : half.getSelectedFIDs()) {
        EXPECT_TRUE(inLarge.count(fid) != 0) << fid;
        // For a cluster of 7 the half is 3.5, so either 3 or 4 selected points pass the check
        // below.
        ++kept[clusterOfFid[fid]];
    }
    // About half of each cluster, as the extraction rounds it.
    for (const auto& cluster : kept)
        EXPECT_LT(std::fabs(static_cast<double>(cluster.second) - sizes[cluster.first] * 0.5), 1.0);
    EXPECT_GT(kept.size(), 0u);
    RecordProperty("centroids", static_cast<int>(rows.size()));
    RecordProperty("inLargeClusters", static_cast<int>(inLarge.size()));
    RecordProperty("keptHalf", static_cast<int>(half.getSelectedFIDs().size()));
    const std::string path = m_folder + "/flagPoles.shp";
    ASSERT_TRUE(half.exportResult(path.c_str())) << LastError::text();
    // The count is taken from the written file and must match the selection in memory.
    EXPECT_EQ(ogrFeatureCount(path), static_cast<long long>(half.getSelectedFIDs().size()));
    expectOgrCount(path, half.getSelectedFIDs().size());
}

#endif

} // namespace
} // namespace SymbolTests
