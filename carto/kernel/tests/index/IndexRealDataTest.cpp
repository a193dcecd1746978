// The indexes on real data, beside GEOS: the buildings of an OpenStreetMap
// extract joined with themselves (GEOS: STRtree with prepared intersects),
// grouped within 5 m (GEOS: GEOSDistanceWithin and union-find) and matched
// to themselves through interior points; segment searches on its roads
// beside a brute-force search.

#ifdef VEL_TEST_HAVE_SHAPELIB_GEOS

#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/index/LineSegmentRTree.h>
#include <CartoKernel/index/PolygonIdentify.h>

#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>

#include "support/ShapeLayerReader.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryRTree;
using CartoKernel::LineSegmentRTree;
using CartoKernel::PolygonIdentify;
using Geometries::Geometry;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth building and a tenth of the query
// segments keep the run to seconds; GEOS answers on the same sample.
constexpr int kSampleStride = 8;
// At a stride of 8 the layer-wide pair counts no longer apply, so the tests check those literals
// only when the stride is 1; the comparisons with GEOS run at either stride.
constexpr int kQuerySegments = 1000;
#else
constexpr int kSampleStride = 1;
constexpr int kQuerySegments = 10000;
#endif
// The index grouping, the envelope growth and the GEOS distance test all take this one value, so
// changing it also changes the pair count expected for the whole layer.
constexpr double kGroupTolerance = 5.0;
// The probe is a 16-segment buffer, inscribed in the true one: pairs this
// close to the tolerance may be missed.
constexpr double kProbeSlack = 0.01;

// Unordered pairs, stored with the smaller index first. Being a sorted set, it lets two results
// compare equal whatever order their searches found the pairs in.
typedef std::set<std::pair<int, int> > PairSet;

// Owns the geometries whose raw pointers go into the index and the position map, so it has to
// outlive both.
struct Buildings {
    std::vector<OwnedGeometry> geometries;
    // Returns false when the file is missing, the layer does not open or no polygon could be read;
    // the fixture then skips the test instead of failing it.
    bool load()
    {
        const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
        if (!std::filesystem::exists(folder + "/buildings.shp"))
            return false;
        ShapeLayerReader reader(folder, "buildings");
        if (!reader.isOpen())
            return false;
        // Records that yield no polygon are passed over, so an index into geometries is not a
        // record number: with stride 8, if record 8 is empty, element 1 is record 16.
        for (int i = 0; i < reader.count(); i += kSampleStride) {
            OwnedGeometry polygon = reader.polygon(i);
            if (polygon)
                geometries.push_back(std::move(polygon));
        }
        return !geometries.empty();
    }
};

// The buildings as GEOS geometries, converted through WKB.
class GeosBuildings {
public:
    explicit GeosBuildings(const std::vector<OwnedGeometry>& geometries) : m_context(GEOS_init_r())
    {
        // One entry is pushed per input, in input order, so index i means the same building here
        // as in the caller's vector. GEOS builds its own geometry from the bytes, which is why
        // each buffer can be freed at once.
        for (const OwnedGeometry& g : geometries) {
            std::size_t size = 0;
            unsigned char* wkb = GeosBridge::GeometryAlgo::geometryToWKB(g.get(), size);
            m_geometries.push_back(GEOSGeomFromWKB_buf_r(m_context, wkb, size));
            GeosBridge::GeometryAlgo::freeBuffer(wkb);
        }
    }
    ~GeosBuildings()
    {
        // The geometries go first because destroying them still needs the context.
        for (GEOSGeometry* g : m_geometries)
            GEOSGeom_destroy_r(m_context, g);
        GEOS_finish_r(m_context);
    }
    // A copy would hold the same raw handles and destroy them a second time.
    GeosBuildings(const GeosBuildings&) = delete;
    GeosBuildings& operator=(const GeosBuildings&) = delete;

    // Pairs (i < j) for which test(i, j) holds among the STRtree hits of
    // building i's envelope, grown by expand.
    template <class Test>
    PairSet pairs(double expand, Test test)
    {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(m_context, 10);
        // The tree keeps pointers to these elements, not their values. The vector therefore gets
        // its full size before the first insert and must not reallocate while the tree is in use.
        std::vector<int> ids(m_geometries.size());
        std::iota(ids.begin(), ids.end(), 0);
        for (std::size_t i = 0; i < m_geometries.size(); ++i)
            GEOSSTRtree_insert_r(m_context, tree, m_geometries[i], &ids[i]);
        PairSet out;
        // The GEOS callback is a plain C function pointer, so the lambda cannot capture anything;
        // the hits reach this struct through the user data pointer.
        struct Visit {
            std::vector<int> hits;
        } visit;
        for (std::size_t i = 0; i < m_geometries.size(); ++i) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSGeom_getXMin_r(m_context, m_geometries[i], &x0);
            GEOSGeom_getYMin_r(m_context, m_geometries[i], &y0);
            GEOSGeom_getXMax_r(m_context, m_geometries[i], &x1);
            GEOSGeom_getYMax_r(m_context, m_geometries[i], &y1);
            // Geometries within a distance d have envelopes no further than d apart on either
            // axis, so an expand of at least d loses no candidate. With expand 5, a building
            // ending at x = 100 queries up to 105 and still hits one starting at 104.
            GEOSGeometry* box = GEOSGeom_createRectangle_r(m_context, x0 - expand, y0 - expand, x1 + expand, y1 + expand);
            visit.hits.clear();
            GEOSSTRtree_query_r(
                m_context, tree, box, [](void* item, void* data) {
                    static_cast<Visit*>(data)->hits.push_back(*static_cast<int*>(item));
                },
                &visit);
            GEOSGeom_destroy_r(m_context, box);
            for (int j : visit.hits)
                if (static_cast<int>(i) < j && test(static_cast<int>(i), j))
                    out.emplace(static_cast<int>(i), j);
        }
        GEOSSTRtree_destroy_r(m_context, tree);
        return out;
    }

    bool intersects(int i, int j) const
    {
        // GEOS answers 1 for true, 0 for false and 2 for an exception; comparing with 1 counts an
        // exception as no intersection.
        return GEOSIntersects_r(m_context, m_geometries[i], m_geometries[j]) == 1;
    }
    bool within(int i, int j, double distance) const
    {
        return GEOSDistanceWithin_r(m_context, m_geometries[i], m_geometries[j], distance) == 1;
    }
    double distance(int i, int j) const
    {
        double d = 0;
        GEOSDistance_r(m_context, m_geometries[i], m_geometries[j], &d);
        return d;
    }

private:
    GEOSContextHandle_t m_context;
    std::vector<GEOSGeometry*> m_geometries;
};

// Union-find over the buildings.
class Components {
public:
    explicit Components(std::size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), 0); }
    int find(int i)
    {
        // Path halving: each step points a node at its grandparent. For the chain 3 -> 2 -> 1 ->
        // 0, find(3) hangs 3 under 1, moves to 1, then stops at the root 0.
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    // Links root to root, so whole components merge. Joining two members of the same component
    // only makes the root its own parent again.
    void join(int a, int b) { m_parent[find(a)] = find(b); }

private:
    std::vector<int> m_parent;
};

struct IndexRelease {
    void operator()(GeometryRTree* index) const { GeometryRTree::destroy(index); }
};

// Googletest builds a new fixture for each test, so every test loads the layer and fills its own
// index.
class IndexRealData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test meets the null index.
        if (!buildings.load())
            GTEST_SKIP() << "no shared buildings layer";
        index.reset(GeometryRTree::create());
        for (std::size_t i = 0; i < buildings.geometries.size(); ++i) {
            Geometry* g = buildings.geometries[i].get();
            // Searches return geometry pointers; this map turns them back into the building
            // numbers shared with GeosBuildings.
            position[g] = static_cast<int>(i);
            index->insert(g, static_cast<int>(i), 0);
        }
    }
    // Members are destroyed in reverse order, so the index goes before the geometries it was
    // given.
    Buildings buildings;
    std::unique_ptr<GeometryRTree, IndexRelease> index;
    std::map<const Geometry*, int> position;
};

TEST_F(IndexRealData, SelfJoinFindsTheIntersectingPairsOfGeos)
{
    EXPECT_FALSE(index->isOverlay());
    PairSet ours;
    GeometryRTree::GeometryList found;
    for (std::size_t i = 0; i < buildings.geometries.size(); ++i) {
        index->search(buildings.geometries[i].get(), StoreCore::SpatialOperations_Intersects, found, false);
        // The strict comparison drops the building itself and keeps each pair once, matching the i
        // < j rule of GeosBuildings::pairs.
        for (Geometry* g : found)
            if (position[g] > static_cast<int>(i))
                ours.emplace(static_cast<int>(i), position[g]);
    }
    GeosBuildings geos(buildings.geometries);
    const PairSet theirs = geos.pairs(0.0, [&](int i, int j) { return geos.intersects(i, j); });
    EXPECT_EQ(ours, theirs);
    // 208 ordered pairs (i, j) and (j, i) on the whole layer.
    if (kSampleStride == 1) {
        // The set holds unordered pairs, so 104 entries stand for the 208 ordered ones.
        EXPECT_EQ(2 * theirs.size(), 208u);
    }
}

TEST_F(IndexRealData, GroupingWithinFiveMetresGivesTheComponentsOfGeos)
{
    GeometryRTree::GroupList groups;
    EXPECT_TRUE(index->searchOverlayGroup(groups, kGroupTolerance));
    const std::size_t n = buildings.geometries.size();
    // -1 marks a building not yet seen in a group. No building seen twice, together with a member
    // total of n, means the groups partition the layer, so a building without neighbours must come
    // back as a group of its own.
    std::vector<int> ourGroup(n, -1);
    std::size_t members = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (Geometry* member : groups[g]) {
            EXPECT_EQ(ourGroup[position[member]], -1) << "in two groups";
            ourGroup[position[member]] = static_cast<int>(g);
            ++members;
        }
    }
    EXPECT_EQ(members, n);

    GeosBuildings geos(buildings.geometries);
    const PairSet within =
        geos.pairs(kGroupTolerance, [&](int i, int j) { return geos.within(i, j, kGroupTolerance); });
    if (kSampleStride == 1) {
        EXPECT_EQ(2 * within.size(), 1214u);
    }
    // Every pair clearly within the tolerance is grouped; the pairs near
    // the tolerance that the probe misses are listed.
    Components all(n);
    std::size_t missedNearTolerance = 0;
    for (const auto& pair : within) {
        // Joined before the group check, so missed pairs count in the GEOS components too. Those
        // can then be coarser than the groups of the index, and the last loop tests only that each
        // group lies inside one component.
        all.join(pair.first, pair.second);
        if (ourGroup[pair.first] == ourGroup[pair.second])
            continue;
        const double d = geos.distance(pair.first, pair.second);
        // A split pair at 4.995 m passes, since the limit is 4.99; one at 4.9 m fails. A pair the
        // probe missed may still share a group through a third building and is then not counted.
        EXPECT_GE(d, kGroupTolerance - kProbeSlack) << pair.first << " " << pair.second;
        std::printf("near the tolerance: buildings %d and %d at %.6f m\n", pair.first, pair.second, d);
        ++missedNearTolerance;
    }
    // No group joins buildings that GEOS keeps apart.
    for (const GeometryRTree::GeometryList& group : groups)
        for (Geometry* member : group)
            EXPECT_EQ(all.find(position[member]), all.find(position[group[0]]));
    std::printf("%zu groups, %zu pairs within %.0f m, %zu missed near the tolerance\n", groups.size(),
                within.size(), kGroupTolerance, missedNearTolerance);
}

TEST_F(IndexRealData, BuildingsIdentifyThemselvesOrAnOverlappingBuilding)
{
    PolygonIdentify::GeometryList list;
    for (const OwnedGeometry& g : buildings.geometries)
        list.push_back(g.get());
    PolygonIdentify::PairList pairs;
    PolygonIdentify::polygonIdentifyPolygon(list, list, pairs);
    // The result is flat, two numbers per building: the building at 2k and its match at 2k + 1.
    // The assertion stops the test before the loop could read past a shorter list.
    ASSERT_EQ(pairs.size(), 2 * list.size());
    std::size_t self = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const int n = pairs[2 * k];
        const int m = pairs[2 * k + 1];
        EXPECT_EQ(n, static_cast<int>(k));
        ASSERT_GE(m, 0) << "building " << n << " unmatched";
        if (m == n) {
            ++self;
            continue;
        }
        // Where buildings overlap, an interior point of one can lie in the other, so a foreign
        // match is accepted if the two areas really share ground.
        EXPECT_TRUE(GeosBridge::GeometryAlgo::overlaps(list[n], list[m]) ||
                    GeosBridge::GeometryAlgo::within(list[n], list[m]) ||
                    GeosBridge::GeometryAlgo::contains(list[n], list[m]))
            << n << " paired with " << m;
    }
    EXPECT_GT(self, list.size() * 9 / 10);
}

// Random short segments across the roads' extent, searched in the index
// and by testing every road segment.
TEST(IndexRealDataRoads, SegmentSearchEqualsBruteForce)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/roads.shp"))
        GTEST_SKIP() << "no shared roads layer";
    ShapeLayerReader reader(folder, "roads");
    ASSERT_TRUE(reader.isOpen());
    const std::vector<OwnedGeometry> roads = reader.lines();
    std::unique_ptr<LineSegmentRTree, void (*)(LineSegmentRTree*)> index(
        LineSegmentRTree::create(), [](LineSegmentRTree* p) { LineSegmentRTree::destroy(p); });
    Geometries::Envelope extent;
    std::vector<Geometries::LineSegment> all;
    std::vector<Geometries::Envelope> boxes;
    for (const OwnedGeometry& road : roads) {
        index->insert(road.get());
        const auto* line = static_cast<const Geometries::LineString*>(road.get());
        // Written as i + 1 < count because the count is unsigned: count - 1 would wrap around for
        // a line without points. Four points give the segments 0-1, 1-2 and 2-3.
        for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            // The position in this vector has to equal the number the index reports, counted
            // across roads in insertion order. Roads of 4 and 3 points take the numbers 0 to 2 and
            // 3 to 4.
            all.emplace_back(line->getPoint(i), line->getPoint(i + 1));
            boxes.push_back(all.back().getEnvelope());
        }
        extent.expandToInclude(road->getEnvelope());
    }
    // The fixed seed makes a failing query number reproducible with the same build.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> x(extent.getMinX(), extent.getMaxX());
    std::uniform_real_distribution<double> y(extent.getMinY(), extent.getMaxY());
    std::uniform_real_distribution<double> step(-300.0, 300.0);
    std::size_t hits = 0;
    LineSegmentRTree::ItemList found;
    for (int q = 0; q < kQuerySegments; ++q) {
        const double x0 = x(random), y0 = y(random);
        const Geometries::LineSegment query(x0, y0, x0 + step(random), y0 + step(random));
        index->search(query, found);
        std::vector<unsigned long long> ours(found.begin(), found.end());
        // The brute-force list comes out ascending, so the hits are sorted before the two are
        // compared.
        std::sort(ours.begin(), ours.end());
        const Geometries::Envelope box = query.getEnvelope();
        std::vector<unsigned long long> brute;
        for (std::size_t s = 0; s < all.size(); ++s) {
            // The box test is part of the expected answer as well as a quick rejection: a segment
            // that meets the query only through the tolerance, with its box apart, does not count.
            if (box.intersect(boxes[s]) &&
                Geometries::LineSegment::Intersection(query, all[s], 1e-10).first)
                brute.push_back(s);
        }
        ASSERT_EQ(ours, brute) << "query " << q;
        hits += brute.size();
    }
    // Without a single hit, two empty lists would agree on every query and the comparison would
    // show nothing.
    EXPECT_GT(hits, 0u);
}

} // namespace

#endif
