// The Liechtenstein roads with overpass points where two roads cross
// without a shared vertex: every such crossing away from the line's
// vertices is flagged once per line, a restore after vertices were put at
// the points gives back the input geometries exactly, the motorways'
// double lines are written on the input lines, and the outputs open with
// OGR.

#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/DataOverpassRecognize.h>
#include <CartoOps/roadfeature/DoubleLineRecognizeTool.h>

#include <Geometries/LineString.h>

#include <cmath>
#include <set>

// Under the sanitizers the roads west of two fifths of their extent.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ROADFEATURE_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_ROADFEATURE_REAL_SANITIZED
// The share reaches the tests through m_roads alone. The primary road test passes 1.0 itself and
// reads the full extent in either build.
const double kRoadFeatureRealWestShare = 0.4;
#else
const double kRoadFeatureRealWestShare = 1.0;
#endif

#ifdef VEL_TEST_HAVE_GEOS

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::DataOverpassRecognize;
using Vel::CartoKernel::DoubleLineRecognizeTool;

// The same width goes to the tool and to the expected values computed with GEOS. If the two
// differed, the link counts would no longer be comparable.
constexpr double kRealBufferWidth = 0.5;

// Gives each test its own copy of the roads in m_roads, since the flag run writes keys into the
// lines and the test then replaces their geometries. The source layer m_all is read and serves as
// the schema for new shapefiles.
class RoadFeatureRealDataTest : public RoadFeatureTest {
protected:
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be
    // checked here before going on. A missing provider or missing data skips the test instead of
    // failing it.
    void SetUp() override
    {
        RoadFeatureTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_all = realLayer("liechtenstein", "roads");
        if (m_all == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
        m_highway = m_all->GetFeatureSchema()->GetFieldIndex("highway");
        // The filter accepts any highway value, so just the western share limits the copy.
        m_roads = roadsWhere("realRoads", [](const std::string&) { return true; }, kRoadFeatureRealWestShare);
        ASSERT_NE(m_roads, nullptr);
    }

    // A shapefile with the roads' schema, released by the fixture.
    DataStore* roadsLike(const std::string& name)
    {
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            m_all, path.c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        // Registering the store hands it to the fixture for release; a null store is returned as
        // it is, and callers check for it.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    DataStore* roadsWhere(const std::string& name, const std::function<bool(const std::string&)>& keep,
                          double share)
    {
        // Computed once before the copy, so each feature is compared with the same limit.
        const double westOf = westOfShare(m_all, share);
        return copyFeaturesWhere(
            m_all, roadsLike(name),
            [&](Feature* feature) {
                // A road without the field, or with no value in it, is passed to the filter as an
                // empty text rather than a null pointer.
                const char* text = m_highway >= 0 && feature->Attributemap().find(m_highway)
                    ? feature->Attributemap().at(m_highway).toString()
                    : nullptr;
                return keep(text != nullptr ? text : "") && liesWestOf(feature, westOf);
            },
            true);
    }

    // The GEOS geometries of the store by FID, owned by geos.
    static std::map<int, GEOSGeometry*> geosByFid(TopoOpsGeos& geos, DataStore* store)
    {
        // A feature whose text gives no geometry is left out, so the map may hold fewer entries
        // than the store. The geometries stay valid as long as geos does, and callers must not
        // destroy them.
        std::map<int, GEOSGeometry*> out;
        for (const auto& entry : wktByFid(store))
            if (GEOSGeometry* g = geos.keep(GEOSWKTReader_read_r(geos.handle, geos.reader, entry.second.c_str())))
                out[entry.first] = g;
        return out;
    }

    DataStore* m_all = nullptr;
    DataStore* m_roads = nullptr;
    // Stays negative when the layer has no such field, and roadsWhere then sees an empty text for
    // each road.
    int m_highway = -1;
};

// A point's square of half-side w and whether a line has a vertex within
// 2w of it on both axes.
bool realNearVertex(TopoOpsGeos& geos, const GEOSGeometry* line, double x, double y, double w)
{
    // The sequence belongs to the line and is not freed here. GEOS gives one for a simple line but
    // not for a multi-part geometry, so the line must be a LineString.
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(geos.handle, line);
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(geos.handle, sequence, &size);
    for (unsigned int i = 0; i < size; ++i) {
        double vx = 0.0;
        double vy = 0.0;
        GEOSCoordSeq_getXY_r(geos.handle, sequence, i, &vx, &vy);
        // Each axis is tested separately, so the zone is a square and not a circle. With w = 0.5,
        // a vertex 0.9 away on both axes counts as near although it is about 1.27 away.
        if (std::fabs(vx - x) <= 2 * w && std::fabs(vy - y) <= 2 * w)
            return true;
    }
    return false;
}

// The line with the point put in after the vertex that starts the segment
// nearest to it.
std::string realWithVertexAt(const std::string& lineWkt, double x, double y)
{
    GeometryPtr geometry = wkt(lineWkt);
    auto* line = dynamic_cast<Geometries::LineString*>(geometry.get());
    // Anything but a line with at least one segment comes back as the text it came in.
    if (line == nullptr || line->getPointsCount() < 2)
        return lineWkt;
    std::size_t best = 0;
    double bestDistance = 1e300;
    // Finds the nearest segment by projecting the point onto each one. On equal distances the
    // earlier segment stays, because the comparison is strict.
    for (std::size_t i = 0; i + 1 < line->getPointsCount(); ++i) {
        const Geometries::Point& a = line->getPoint(i);
        const Geometries::Point& b = line->getPoint(i + 1);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double squared = dx * dx + dy * dy;
        // Two equal neighbouring vertices give a squared length of 0; t = 0 then measures to the
        // first of them and avoids a division by zero.
        double t = squared > 0 ? ((x - a.getX()) * dx + (y - a.getY()) * dy) / squared : 0.0;
        // Without the clamp, a point past the end of a short segment would be measured to the
        // segment's endless extension and could pick the wrong one.
        t = std::max(0.0, std::min(1.0, t));
        const double ex = a.getX() + t * dx - x;
        const double ey = a.getY() + t * dy - y;
        if (ex * ex + ey * ey < bestDistance) {
            bestDistance = ex * ex + ey * ey;
            best = i;
        }
    }
    // Segment i joins vertices i and i + 1, so inserting at best + 1 puts the point between them:
    // with best = 1 the new vertex gets index 2 and the old vertex 2 moves to 3.
    line->insert(best + 1, Geometries::Point(x, y));
    char* text = GeosBridge::GeometryAlgo::geometryToWKT(line);
    std::string out = text != nullptr ? text : lineWkt;
    // The text has been copied into out by now, so the buffer can go back to the library that
    // allocated it.
    GeosBridge::GeometryAlgo::freeBuffer(text);
    return out;
}

// Computes the expected links with GEOS alone, then compares them with the tool's flag run. The
// flagged points and keys feed the second half, which bends each keyed line through its points and
// expects a restore run to bring back the geometries read beforehand.
TEST_F(RoadFeatureRealDataTest, CrossingsAreFlaggedOncePerLineAndRestoredExactly)
{
    TopoOpsGeos geos;
    const std::map<int, GEOSGeometry*> input = geosByFid(geos, m_roads);
    // A floor on the input size, so that an almost empty layer cannot make the later comparisons
    // pass without testing much.
    ASSERT_GT(input.size(), 100u);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    // The tree keeps the address of each FID inside the map. Those addresses hold because map
    // nodes do not move and the map is const, but input must outlive the tree.
    for (const auto& entry : input)
        GEOSSTRtree_insert_r(geos.handle, tree, entry.second, const_cast<int*>(&entry.first));

    // The points where two roads cross without a shared vertex.
    std::vector<std::string> crossings;
    // Candidate pairs from the tree (whose items are the FIDs), each once.
    struct Pairs {
        int fid;
        std::vector<std::string>* out;
    };
    for (const auto& entry : input) {
        // The callback captures nothing, as it has to convert to a plain C function pointer; the
        // current FID and the output list travel through the data argument instead.
        Pairs pairs{entry.first, &crossings};
        GEOSSTRtree_query_r(
            geos.handle, tree, entry.second,
            [](void* item, void* data) {
                Pairs& p = *static_cast<Pairs*>(data);
                const int other = *static_cast<int*>(item);
                // Drops the line's match with itself and the mirrored pair: roads 3 and 7 are
                // recorded when 3 is queried and ignored when 7 is.
                if (other <= p.fid)
                    return;
                p.out->push_back(std::to_string(p.fid) + " " + std::to_string(other));
            },
            &pairs);
    }
    std::vector<std::string> points;
    for (const std::string& pair : crossings) {
        const int a = std::stoi(pair.substr(0, pair.find(' ')));
        const int b = std::stoi(pair.substr(pair.find(' ') + 1));
        // The tree compares bounding boxes only, so the real test comes here. GEOS answers 1 for
        // true and 2 for an error, so both false and failed calls are skipped. A crossing at an
        // interior vertex of both lines also gets through, but the vertex check further down gives
        // it no link to those lines.
        if (GEOSCrosses_r(geos.handle, input.at(a), input.at(b)) != 1)
            continue;
        GEOSGeometry* meet = GEOSIntersection_r(geos.handle, input.at(a), input.at(b));
        // Two roads may meet at several places, so the intersection can be one point or a
        // collection; parts that are not points are passed over. The parts belong to meet and are
        // freed with it.
        for (int i = 0; meet != nullptr && i < GEOSGetNumGeometries_r(geos.handle, meet); ++i) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(geos.handle, meet, i);
            if (GEOSGeomTypeId_r(geos.handle, part) != GEOS_POINT)
                continue;
            double x = 0.0;
            double y = 0.0;
            GEOSGeomGetX_r(geos.handle, part, &x);
            GEOSGeomGetY_r(geos.handle, part, &y);
            char text[96];
            // Seventeen significant digits let a double survive the trip through text, so the
            // layer gets the same coordinates that GEOS computed.
            std::snprintf(text, sizeof text, "POINT(%.17g %.17g)", x, y);
            points.emplace_back(text);
        }
        if (meet != nullptr)
            GEOSGeom_destroy_r(geos.handle, meet);
    }
    // Enough crossings must exist for the counts below to mean something.
    ASSERT_GT(points.size(), 10u);

    // What the flag run should link: each point with every line through
    // its square that has no vertex near it.
    std::size_t expectedLinks = 0;
    std::set<int> expectedLines;
    for (const std::string& text : points) {
        GEOSGeometry* point = GEOSWKTReader_read_r(geos.handle, geos.reader, text.c_str());
        double x = 0.0;
        double y = 0.0;
        GEOSGeomGetX_r(geos.handle, point, &x);
        GEOSGeomGetY_r(geos.handle, point, &y);
        // A square cap around a point gives a square whose half-side is the buffer width, here
        // 0.5, matching the window realNearVertex works from.
        GEOSGeometry* square = GEOSBufferWithStyle_r(geos.handle, point, kRealBufferWidth, 16, GEOSBUF_CAP_SQUARE,
                                                     GEOSBUF_JOIN_ROUND, 0.0);
        for (const auto& entry : input) {
            // Links count pairs of point and line, while the set counts lines. A point on two
            // lines without near vertices adds two links; a second point on the same lines adds
            // two more links but no new line.
            if (GEOSIntersects_r(geos.handle, entry.second, square) == 1
                && !realNearVertex(geos, entry.second, x, y, kRealBufferWidth)) {
                ++expectedLinks;
                expectedLines.insert(entry.first);
            }
        }
        GEOSGeom_destroy_r(geos.handle, square);
        GEOSGeom_destroy_r(geos.handle, point);
    }
    // The tree does not own the geometries, which geos keeps for the comparisons after this.
    GEOSSTRtree_destroy_r(geos.handle, tree);
    ASSERT_GT(expectedLinks, 0u);
    // These figures go into the test report, where a change in the data shows up even if the
    // checks still pass.
    RecordProperty("roads", static_cast<int>(input.size()));
    RecordProperty("crossings", static_cast<int>(points.size()));
    RecordProperty("links", static_cast<int>(expectedLinks));
    RecordProperty("linkedLines", static_cast<int>(expectedLines.size()));

    DataStore* overpasses = layerOf("realOverpasses", Geometries::GeometryType_Point, points);
    DataStore* flagged = resultLayer("realFlagged", Geometries::GeometryType_Point);
    DataOverpassRecognize op;
    op.addSrcLineDataStore(m_roads);
    op.addPointDataStore(overpasses);
    op.setResPointDataStore(flagged);
    op.setFlagField("OVERPASS");
    op.setBufferWidth(kRealBufferWidth);
    LastError::clear();
    ASSERT_TRUE(op.process()) << LastError::text();
    // From here on the test works with the stores the tool hands back, for the lines as well as
    // for the flagged points.
    DataStore* roads = op.getSrcLineDataStores()[0];
    flagged = op.getResPointDataStore();
    EXPECT_EQ(featureCountOf(flagged), expectedLinks);
    const std::map<int, std::string> lineKeys = fieldTextsByFid(roads, "OVERPASS");
    std::set<int> keyedLines;
    std::set<std::string> keys;
    for (const auto& entry : lineKeys) {
        // An empty key marks a line that was not linked, and such lines must be exactly those
        // missing from expectedLines.
        if (entry.second.empty())
            continue;
        keyedLines.insert(entry.first);
        EXPECT_TRUE(isOverpassKey(entry.second)) << entry.second;
        keys.insert(entry.second);
    }
    EXPECT_EQ(keyedLines, expectedLines);
    // Equal sizes mean that no two lines share a key, which the restore needs to tell one line's
    // points from another's.
    EXPECT_EQ(keys.size(), keyedLines.size()) << "one key per line";
    expectOpensWithOgrinfo("realFlagged");

    // Vertices put at the flagged points, then restored.
    std::map<std::string, std::vector<std::pair<double, double>>> pointsByKey;
    {
        const int keyField = flagged->GetFeatureSchema()->GetFieldIndex("OVERPASS");
        flagged->ResetReading();
        // Groups the flagged points by key, as a line crossed several times has several points
        // under one key. Each feature read belongs to the caller and is destroyed at the end of
        // its round.
        while (Feature* feature = flagged->GetNextFeature()) {
            const auto* point = dynamic_cast<const Geometries::Point*>(feature->GetGeometry());
            const char* key = feature->Attributemap().find(keyField) ? feature->Attributemap().at(keyField).toString()
                                                                     : nullptr;
            if (point != nullptr && key != nullptr)
                pointsByKey[key].emplace_back(point->getX(), point->getY());
            Feature::DestroyFeature(feature);
        }
        flagged->ResetReading();
    }
    // This copy has to be taken before any geometry is replaced, as it is what the restored lines
    // are compared with.
    const std::map<int, std::string> before = wktByFid(roads);
    for (const auto& entry : lineKeys) {
        if (entry.second.empty())
            continue;
        std::string processed = before.at(entry.first);
        // Points go in one at a time, each into the result of the one before, so the nearest
        // segment is searched again on the line as it then stands.
        for (const auto& at : pointsByKey[entry.second])
            processed = realWithVertexAt(processed, at.first, at.second);
        replaceGeometry(roads, entry.first, processed);
    }
    // The flag run's output now serves as the point input. Field name and buffer width repeat
    // those of the flag run, so the keys and windows match.
    DataOverpassRecognize restore;
    restore.addSrcLineDataStore(roads);
    restore.addPointDataStore(flagged);
    restore.setFlagField("OVERPASS");
    restore.setBufferWidth(kRealBufferWidth);
    restore.setProcessMode(DataOverpassRecognize::kRestoreMode);
    ASSERT_TRUE(restore.process()) << LastError::text();
    int differing = 0;
    const std::map<int, std::string> after = wktByFid(roads);
    for (const auto& entry : before) {
        GEOSGeometry* a = GEOSWKTReader_read_r(geos.handle, geos.reader, entry.second.c_str());
        GEOSGeometry* b = GEOSWKTReader_read_r(geos.handle, geos.reader, after.at(entry.first).c_str());
        // A tolerance of 0 asks for the same vertices in the same order, so a leftover inserted
        // vertex counts as a difference even where it does not change the shape. A failed
        // comparison counts too.
        if (GEOSEqualsExact_r(geos.handle, a, b, 0.0) != 1)
            ++differing;
        GEOSGeom_destroy_r(geos.handle, a);
        GEOSGeom_destroy_r(geos.handle, b);
    }
    EXPECT_EQ(differing, 0);
}

// Checks the written double lines against their source by position: each vertex of a result must
// lie on some input line. The segments between the vertices are not tested.
TEST_F(RoadFeatureRealDataTest, PrimaryRoadDoubleLinesLieOnTheInputLines)
{
    // The data hold no motorway: the primary roads, dual carriageways in
    // places, serve as the source.
    DataStore* motorways = roadsWhere(
        "realPrimary", [](const std::string& highway) { return highway == "primary"; }, 1.0);
    ASSERT_NE(motorways, nullptr);
    ASSERT_GT(featureCountOf(motorways), 0u);
    DataStore* result = roadsLike("realDoubleLines");
    ASSERT_NE(result, nullptr);
    DoubleLineRecognizeTool tool;
    tool.addSrcLineDataStore(motorways);
    tool.addResLineDataStore(result);
    tool.setDistanceEpsilon(40);
    tool.setAngleEpsilon(0.2);
    tool.setConnectDistance(50);
    tool.setSumAngle(5.5);
    LastError::clear();
    ASSERT_TRUE(tool.process()) << LastError::text();
    // With an empty result the vertex check below would pass without looking at anything.
    ASSERT_GT(featureCountOf(result), 0u);

    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> input = geos.read(motorways);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    // Here the item stored in the tree is the line itself, not a FID as in the crossing test, and
    // operatorPointOnALine is handed this tree.
    for (GEOSGeometry* line : input)
        GEOSSTRtree_insert_r(geos.handle, tree, line, line);
    int off = 0;
    for (GEOSGeometry* line : geos.read(result)) {
        // Returns a new geometry that has to be destroyed, while the single points taken from it
        // belong to it and must not be.
        GEOSGeometry* vertices = GEOSGeom_extractUniquePoints_r(geos.handle, line);
        for (int i = 0; vertices != nullptr && i < GEOSGetNumGeometries_r(geos.handle, vertices); ++i)
            if (!operatorPointOnALine(geos, tree, GEOSGetGeometryN_r(geos.handle, vertices, i)))
                ++off;
        if (vertices != nullptr)
            GEOSGeom_destroy_r(geos.handle, vertices);
    }
    GEOSSTRtree_destroy_r(geos.handle, tree);
    EXPECT_EQ(off, 0);
    RecordProperty("primaryRoads", static_cast<int>(input.size()));
    RecordProperty("written", static_cast<int>(featureCountOf(result)));
    // Counts the features again from the file on disk, apart from the store that wrote them.
    EXPECT_GT(ogrFeatureCount(m_folder + "/realDoubleLines.shp"), 0);
}

} // namespace
} // namespace RoadFeatureTests

#endif
