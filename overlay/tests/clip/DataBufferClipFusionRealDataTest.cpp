// The buffer clip with fusion of Liechtenstein's waterways by 10 m buffers of
// its roads, through the shapefile and the database provider, checked with
// GEOS: lengths kept before the extensions, extended ends on a road line.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/clip/DataBufferClipFusion.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace BufferClipFusionRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataBufferClipFusion;

constexpr const char* kFusionRealWaterSql = "SELECT rowid AS wid, name, waterway, geometry FROM waterways";
// The same columns as the filled layer, so pieces can take over the attributes of their waterway,
// wid above all.
constexpr const char* kFusionRealEmptySql = "SELECT rowid AS wid, name, waterway, geometry FROM waterways WHERE 0";

// Provides the waterways and roads as inputs, and one empty line layer each for the parts inside
// and outside the buffers.
class DataBufferClipFusionRealDataTest : public OperatorRunTest {
protected:
    DataBufferClipFusionRealDataTest() : OperatorRunTest("bufferclipfusion") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        if (IsSkipped())
            return;
#ifndef VEL_TEST_HAVE_GEOS
        GTEST_SKIP() << "GEOS not found";
#endif
        ASSERT_TRUE(makeLayer("water", "waterways", kFusionRealWaterSql));
        ASSERT_TRUE(makeLayer("roads", "roads"));
        ASSERT_TRUE(makeLayer("winside", "waterways", kFusionRealEmptySql, "-nlt LINESTRING"));
        ASSERT_TRUE(makeLayer("woutside", "waterways", kFusionRealEmptySql, "-nlt LINESTRING"));
    }
};

#ifdef VEL_TEST_HAVE_GEOS

// A bare coordinate pair, copied out of the library's geometries so that the checks do not depend
// on the life of a feature.
struct FusionRealPoint {
    double x;
    double y;
};

// The lines of a store as vertex lists, by waterway id.
std::multimap<long, std::vector<FusionRealPoint> > fusionRealLines(DataStore* store)
{
    // A multimap, because one waterway can yield several lines: multi-part input, several inside
    // parts or several outside pieces.
    std::multimap<long, std::vector<FusionRealPoint> > out;
    const int key = store->GetFeatureSchema()->GetFieldIndex("wid");
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        const long wid = key >= 0 && feature.Attributemap().find(key) ? feature.Attributemap().at(key).toInt32() : -1;
        // Inside parts may be several lines; a shapefile gives lines back
        // as multi lines.
        Geometries::GeoVectorT<Geometries::Geometry*> members;
        Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), members);
        for (const Geometries::Geometry* member : members) {
            const Geometries::LineString* line = dynamic_cast<const Geometries::LineString*>(member);
            // The check does not end the callback, which has to return a bool; the member is
            // reported and then passed over.
            EXPECT_NE(line, nullptr) << "a member that is not a line string";
            if (line == nullptr)
                continue;
            std::vector<FusionRealPoint> points;
            for (const Geometries::Point& p : line->getPoints())
                points.push_back({p.getX(), p.getY()});
            out.emplace(wid, points);
        }
        return true;
    }));
    return out;
}

// Length along the vertices from index from to index to, both included. For (0 0), (3 4), (3 10),
// the range 0 to 2 gives 5 + 6 = 11 and 1 to 2 gives 6. Equal indices give 0.
double fusionRealLength(const std::vector<FusionRealPoint>& points, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t k = from; k < to; ++k)
        sum += std::hypot(points[k + 1].x - points[k].x, points[k + 1].y - points[k].y);
    return sum;
}

// Tells whether a vertex is one of the known cut points or nodes of its waterway; with an empty
// list it is not.
bool fusionRealNear(const FusionRealPoint& p, const std::vector<FusionRealPoint>& ends)
{
    for (const FusionRealPoint& q : ends) {
        // The cut writes the same coordinates to both sides; an extension
        // may stop at a vertex a few nanometres from a cut point.
        if (std::hypot(p.x - q.x, p.y - q.y) < 1e-9)
            return true;
    }
    return false;
}

// Separates each outside piece into the stretch that comes from the waterway and the extensions
// added to it. The stretches and the inside parts must add up to the waterways' length, and the
// extended ends must lie on a road.
TEST_F(DataBufferClipFusionRealDataTest, WaterwaysCutByTenMetreRoadBuffers)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* water = open(provider, "water", false);
        DataStore* roads = open(provider, "roads", false);
        DataStore* inside = open(provider, "winside", true);
        DataStore* outside = open(provider, "woutside", true);
        ASSERT_TRUE(water && roads && inside && outside);

        DataBufferClipFusion op;
        op.addOriginDataStore(roads);
        op.addFusionDataStore(water);
        op.addResultDataStore(outside);
        op.addResultDataStoreIntersect(inside);
        op.setBufferDis(10.0);
        ASSERT_TRUE(op.process()) << LastError::text();
        // The value for projected origin data, whose unit here is the metre.
        EXPECT_EQ(op.getSnapTolerance(), 0.001);
        // The results are written in place, without staging. They are released before ogrinfo
        // lists them and then opened again for reading.
        release(inside);
        release(outside);
        for (const char* layer : {"winside", "woutside"}) {
            const OgrListing listing = ogrListing(provider, layer);
            EXPECT_GT(listing.count, 0) << layer;
            EXPECT_EQ(listing.valid, listing.count) << layer;
        }
        inside = open(provider, "winside", false);
        outside = open(provider, "woutside", false);
        const auto input = fusionRealLines(water);
        const auto in = fusionRealLines(inside);
        const auto out = fusionRealLines(outside);

        // A piece's own stretch runs between the points where the cut
        // splits the waterway: an end of an inside part, or a node of the
        // waterway itself (its ends and where it meets itself).
        GEOSContextHandle_t context = GEOS_init_r();
        GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
        std::map<long, std::vector<FusionRealPoint> > ends;
        double inputLength = 0.0;
        for (const auto& entry : input) {
            // The line string created below takes over this sequence, so only the line is
            // destroyed at the end of the round.
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, entry.second.size(), 2);
            for (size_t k = 0; k < entry.second.size(); ++k)
                GEOSCoordSeq_setXY_r(context, sequence, k, entry.second[k].x, entry.second[k].y);
            GEOSGeometry* line = GEOSGeom_createLineString_r(context, sequence);
            // Noded, a stretch run twice counts once, as in the cut.
            GEOSGeometry* noded = GEOSUnaryUnion_r(context, line);
            double length = 0.0;
            if (noded != nullptr)
                GEOSLength_r(context, noded, &length);
            inputLength += length;
            // Works for a single line as well, which GEOS counts as one geometry. A failed union
            // gives null and adds neither length nor nodes.
            for (int k = 0; noded != nullptr && k < GEOSGetNumGeometries_r(context, noded); ++k) {
                const GEOSGeometry* part = GEOSGetGeometryN_r(context, noded, k);
                // The part belongs to the noded geometry and is not freed on its own, whereas the
                // start and end points are new geometries and are destroyed one by one.
                for (GEOSGeometry* end : {GEOSGeomGetStartPoint_r(context, part), GEOSGeomGetEndPoint_r(context, part)}) {
                    FusionRealPoint p{0.0, 0.0};
                    GEOSGeomGetX_r(context, end, &p.x);
                    GEOSGeomGetY_r(context, end, &p.y);
                    ends[entry.first].push_back(p);
                    GEOSGeom_destroy_r(context, end);
                }
            }
            GEOSGeom_destroy_r(context, noded);
            GEOSGeom_destroy_r(context, line);
        }
        double insideLength = 0.0;
        for (const auto& entry : in) {
            // Needs at least one vertex per line: the size is unsigned, so for an empty list the
            // subtraction would wrap around.
            insideLength += fusionRealLength(entry.second, 0, entry.second.size() - 1);
            // The ends of the inside parts are the points where buffers cut the waterway, so
            // outside pieces start or stop there before they are extended.
            ends[entry.first].push_back(entry.second.front());
            ends[entry.first].push_back(entry.second.back());
        }
        // The roads, for the distance of the extended ends.
        GEOSSTRtree* roadIndex = GEOSSTRtree_create_r(context, 10);
        std::vector<GEOSGeometry*> roadLines;
        ASSERT_TRUE(OverlayOps::readBlocks(roads, nullptr, [&](int, Feature& feature) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
            GEOSGeometry* g = text != nullptr ? GEOSWKTReader_read_r(context, reader, text) : nullptr;
            GeosBridge::GeometryAlgo::freeBuffer(text);
            if (g != nullptr) {
                roadLines.push_back(g);
                // The geometry serves both as the envelope to index and as the item, since the
                // nearest search returns the item as a geometry.
                GEOSSTRtree_insert_r(context, roadIndex, g, g);
            }
            return true;
        }));
        auto roadDistance = [&](const FusionRealPoint& p) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(context, p.x, p.y);
            const GEOSGeometry* nearest = GEOSSTRtree_nearest_r(context, roadIndex, point);
            // Stays huge if the tree finds no road, so that the limit on the worst distance fails.
            double d = 1e300;
            if (nearest != nullptr)
                GEOSDistance_r(context, point, nearest, &d);
            GEOSGeom_destroy_r(context, point);
            return d;
        };

        double outsideBefore = 0.0;
        int extended = 0;
        double worst = 0.0;
        for (const auto& entry : out) {
            const std::vector<FusionRealPoint>& points = entry.second;
            const std::vector<FusionRealPoint>& bounds = ends[entry.first];
            // Vertices before the first known bound belong to an extension. Take a waterway from
            // (-5 0) to (5 0) cut at x = -1 and x = 1, and the piece (0 0), (1 0), (5 0): (0 0) is
            // no bound, (1 0) is, so first becomes 1. The end (5 0) is a node, so last stays 2.
            // The own stretch is 4 long and the added unit is left out.
            size_t first = 0;
            while (first + 1 < points.size() && !fusionRealNear(points[first], bounds))
                ++first;
            size_t last = points.size() - 1;
            // Stops at first, so a piece with no bound at all counts with length 0 and not with a
            // reversed range.
            while (last > first && !fusionRealNear(points[last], bounds))
                --last;
            outsideBefore += fusionRealLength(points, first, last);
            if (first > 0) {
                ++extended;
                worst = std::max(worst, roadDistance(points.front()));
            }
            if (last + 1 < points.size()) {
                ++extended;
                worst = std::max(worst, roadDistance(points.back()));
            }
        }
        // Extensions overlap the inside parts, so the balance holds only with them removed. In the
        // example above, 2 inside and 4 on either side give the 10 of the waterway.
        EXPECT_NEAR(insideLength + outsideBefore, inputLength, inputLength * 1e-6);
        // With no extended end the worst distance would stay 0 and the next check would prove
        // nothing.
        EXPECT_GT(extended, 0);
        EXPECT_LT(worst, 1e-6);
        RecordProperty(std::string(providerName(provider)) + "Extended", std::to_string(extended));

        // The tree goes before the geometries it points to, and the context after everything made
        // with it.
        GEOSSTRtree_destroy_r(context, roadIndex);
        for (GEOSGeometry* g : roadLines)
            GEOSGeom_destroy_r(context, g);
        GEOSWKTReader_destroy_r(context, reader);
        GEOS_finish_r(context);
    }
}

// A run that cannot write all its pieces must return false with an error text, and abandoning the
// staged copy must leave the result layer empty.
TEST_F(DataBufferClipFusionRealDataTest, RefusedInsertLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* water = open(provider, "water", false);
        DataStore* roads = open(provider, "roads", false);
        DataStore* staged = stageCopy(provider, "woutside");
        ASSERT_NE(staged, nullptr);
        // Twenty inserts succeed before the first refusal, so there is partial output to get rid
        // of.
        RefusingStore refusing(staged, 20);
        DataBufferClipFusion op;
        op.addOriginDataStore(roads);
        // The main roads are enough for a run that fails at its 21st piece.
        op.addFilterSelections(roads, "highway = 'primary'");
        op.addFusionDataStore(water);
        op.addResultDataStore(&refusing);
        op.setBufferDis(10.0);
        // Cleared first, so that the text found afterwards comes from this run.
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_FALSE(LastError::text().empty());
        EXPECT_GE(refusing.refusals, 1);
        EXPECT_TRUE(abandonStaged());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "woutside").count, 0);
    }
}

#endif

} // namespace
} // namespace BufferClipFusionRealDataTests
