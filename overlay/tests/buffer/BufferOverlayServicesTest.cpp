#include "../../src/buffer/BufferOverlayServices.h"

#include "../OverlayTestSupport.h"

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/neighbour/LinearRingDistance.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace OverlayTestSupport;
using Vel::OverlayOps::BufferOverlayServices;
using Key = BufferOverlayServices::BufferKey;

// Hole areas of a polygon, in ring order.
std::vector<double> holeAreas(const Geometries::Polygon* polygon)
{
    std::vector<double> areas;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        areas.push_back(polygon->getInteriorRing(i)->getAera());
    return areas;
}

// A square of side 100 with holes of area 5, 10 and 20; the holes run
// clockwise or counter-clockwise.
std::string holedSquare(bool clockwiseHoles)
{
    const char* cw = "((10 10,10 15,11 15,11 10,10 10),(20 10,20 15,22 15,22 10,20 10),"
                     "(30 10,30 15,34 15,34 10,30 10))";
    const char* ccw = "((10 10,11 10,11 15,10 15,10 10),(20 10,22 10,22 15,20 15,20 10),"
                      "(30 10,34 10,34 15,30 15,30 10))";
    std::string holes = clockwiseHoles ? cw : ccw;
    return "POLYGON((0 0,100 0,100 100,0 100,0 0)," + holes.substr(1);
}

TEST(BufferOverlayServicesTest, RemoveSmallHolesKeepsHolesAtOrAboveTheThresholdInEitherOrientation)
{
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise);
        GeometryPtr polygon = wkt(holedSquare(clockwise));
        ASSERT_NE(polygon, nullptr);
        BufferOverlayServices::removeSmallHoles(polygon.get(), 10);
        EXPECT_EQ(holeAreas(static_cast<Geometries::Polygon*>(polygon.get())), (std::vector<double>{10, 20}));
    }
    // Members of multipolygons and collections alike.
    GeometryPtr collection = wkt("GEOMETRYCOLLECTION(LINESTRING(0 0,1 1),MULTIPOLYGON(" + holedSquare(true).substr(7)
                                 + "," + holedSquare(false).substr(7) + "))");
    ASSERT_NE(collection, nullptr);
    BufferOverlayServices::removeSmallHoles(collection.get(), 15);
    const auto* multi = static_cast<Geometries::GeometryCollection*>(
        static_cast<Geometries::GeometryCollection*>(collection.get())->getGeometry(1));
    for (std::uint64_t i = 0; i < multi->getCount(); ++i)
        EXPECT_EQ(holeAreas(static_cast<const Geometries::Polygon*>(multi->getGeometry(i))),
                  (std::vector<double>{20}));
}

TEST(BufferOverlayServicesTest, RemoveSmallRingsWithThresholdZeroLeavesEveryHole)
{
    // The last hole has area 0.
    GeometryPtr polygon = wkt("POLYGON((0 0,100 0,100 100,0 100,0 0),(10 10,10 15,11 15,11 10,10 10),"
                              "(50 50,60 50,70 50,50 50))");
    ASSERT_NE(polygon, nullptr);
    Geometries::GeoVectorT<Geometries::Geometry*> list;
    list.push_back(nullptr);
    list.push_back(polygon.get());
    BufferOverlayServices::removeSmallRings(list, 0);
    EXPECT_EQ(holeAreas(static_cast<Geometries::Polygon*>(polygon.get())), (std::vector<double>{5, 0}));
    BufferOverlayServices::removeSmallRings(list, 6);
    EXPECT_TRUE(holeAreas(static_cast<Geometries::Polygon*>(polygon.get())).empty());
}

class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override { m_rings.setBufferDis(50); }
    void TearDown() override { BufferOverlayServices::releaseLinks(m_links); }

    Key add(const std::string& text)
    {
        m_geometries.push_back(wkt(text));
        const Key key = m_geometries.size() - 1;
        m_sources[key] = m_geometries.back().get();
        return key;
    }

    bool connect(Key buffer, const std::vector<Key>& neighbours)
    {
        return BufferOverlayServices::connectNeighbourSources(buffer, neighbours, m_sources, m_lines, m_rings,
                                                              m_links, 1.0, 1e-12);
    }

    std::vector<GeometryPtr> m_geometries;
    BufferOverlayServices::SourceMap m_sources;
    CartoKernel::LineStringDistance m_lines;
    CartoKernel::LinearRingDistance m_rings;
    BufferOverlayServices::LinkMap m_links;
};

TEST_F(ConnectTest, TwoPointsGetOneExtendedLinkUnderBothOrders)
{
    const Key a = add("POINT(0 0)");
    const Key b = add("POINT(5 0)");
    ASSERT_TRUE(connect(a, {a, b}));
    ASSERT_EQ(m_links.size(), 2u);
    Geometries::LineString* link = m_links.at({a, b});
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(m_links.at({b, a}), link);
    ASSERT_EQ(link->getPointsCount(), 4u);
    EXPECT_NEAR(GeosBridge::GeometryAlgo::getLength(link), 7.0, 1e-9);
    // The other buffer's call finds the pair linked.
    ASSERT_TRUE(connect(b, {a, b}));
    EXPECT_EQ(m_links.size(), 2u);
    EXPECT_EQ(m_links.at({b, a}), link);
}

TEST_F(ConnectTest, AnEntryAlreadyThereIsNotReplaced)
{
    const Key a = add("POINT(0 0)");
    const Key b = add("POINT(5 0)");
    Geometries::GeoVectorT<Geometries::Point> ends;
    ends.push_back(Geometries::Point(5, 0));
    ends.push_back(Geometries::Point(0, 0));
    Geometries::LineString* earlier = Geometries::GeometryFactory::createLineString(ends);
    m_links[{b, a}] = earlier;
    ASSERT_TRUE(connect(a, {b}));
    ASSERT_EQ(m_links.size(), 2u);
    EXPECT_EQ(m_links.at({b, a}), earlier);
    EXPECT_NE(m_links.at({a, b}), earlier);
    // releaseLinks (at the end) releases both lines, each once.
}

TEST_F(ConnectTest, ManyNeighboursInAnyOrderAreLinkedOnceAroundEarlierEntries)
{
    // Neighbours unsorted and repeated, the buffer itself among them, and an
    // earlier entry of the buffer in the middle of the new ones.
    const Key b = add("POINT(5 0)");
    const Key a = add("POINT(0 0)");
    const Key c = add("POINT(0 6)");
    const Key d = add("POINT(-7 0)");
    const Key e = add("POINT(0 -8)");
    Geometries::GeoVectorT<Geometries::Point> ends;
    ends.push_back(Geometries::Point(0, 0));
    ends.push_back(Geometries::Point(0, 6));
    Geometries::LineString* earlier = Geometries::GeometryFactory::createLineString(ends);
    m_links[{a, c}] = earlier;
    ASSERT_TRUE(connect(a, {e, c, b, e, a, d, b}));
    std::vector<std::pair<Key, Key>> keys;
    for (const auto& link : m_links)
        keys.push_back(link.first);
    const std::vector<std::pair<Key, Key>> expected{{b, a}, {a, b}, {a, c}, {a, d}, {a, e}, {d, a}, {e, a}};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(m_links.at({a, c}), earlier);
    for (const Key other : {b, d, e}) {
        SCOPED_TRACE(other);
        Geometries::LineString* link = m_links.at({a, other});
        EXPECT_EQ(m_links.at({other, a}), link);
        ASSERT_EQ(link->getPointsCount(), 4u);
        const double gap = Geometries::Point::Distance(*static_cast<const Geometries::Point*>(m_geometries[a].get()),
                                                       *static_cast<const Geometries::Point*>(m_geometries[other].get()),
                                                       true);
        EXPECT_NEAR(GeosBridge::GeometryAlgo::getLength(link), gap + 2, 1e-9);
    }
}

// A line that counts its releases.
class CountedLine : public Geometries::LineString {
public:
    explicit CountedLine(int& released) : m_released(released) {}
    ~CountedLine() override { ++m_released; }

private:
    int& m_released;
};

TEST(BufferOverlayServicesTest, ReleaseLinksReleasesEveryLineOnceHoweverOftenItIsStored)
{
    // Lines under both orders of their pair, under three keys, under one,
    // and null entries, many enough that the lines share regions of memory
    // and are released over several batches; then as many lines as the
    // release table holds, each under one entry of its own.
    for (const bool ownEntries : {false, true}) {
        SCOPED_TRACE(ownEntries);
        int released = 0;
        int made = 0;
        BufferOverlayServices::LinkMap links;
        if (ownEntries) {
            // The table has half as many slots again as entries, rounded up
            // to a power of two: 5461 entries ask for 8191 and get 8192, two
            // thirds of them filled.
            for (Key i = 0; i < 5461; ++i) {
                links[{i, i + 1}] = new CountedLine(released);
                ++made;
            }
        } else {
            for (Key i = 0; i < 3000; ++i) {
                Geometries::LineString* line = new CountedLine(released);
                ++made;
                links[{i, i + 5000}] = line;
                if (i % 3 != 0)
                    links[{i + 5000, i}] = line;
                if (i % 7 == 0)
                    links[{20000 + i, 3}] = line;
                if (i % 11 == 0)
                    links[{30000 + i, 0}] = nullptr;
            }
        }
        BufferOverlayServices::releaseLinks(links);
        EXPECT_EQ(released, made);
        EXPECT_TRUE(links.empty());
    }
}

TEST_F(ConnectTest, ReleasedLinesComeBackAsNewLinksWhateverWasDoneToThem)
{
    // A link made after a release must look new (its own vertices, no SRID,
    // no prepared envelope) whatever the caller did to the lines it released
    // (their memory may well serve the new line).
    enum class Mark { None, Srid, PreparedEnvelope, ManyVertices, Reversed };
    for (const Mark mark : {Mark::None, Mark::Srid, Mark::PreparedEnvelope, Mark::ManyVertices, Mark::Reversed}) {
        SCOPED_TRACE(static_cast<int>(mark));
        const Key a = add("POINT(0 0)");
        const Key b = add("POINT(5 0)");
        ASSERT_TRUE(connect(a, {b}));
        Geometries::LineString* line = m_links.at({a, b});
        switch (mark) {
        case Mark::None:
            break;
        case Mark::Srid:
            line->setSRID(4326);
            break;
        case Mark::PreparedEnvelope:
            ASSERT_NE(line->getPreparedEnvelope(), nullptr);
            break;
        case Mark::ManyVertices:
            for (int i = 0; i < 20; ++i)
                line->appendPoint(i, i);
            break;
        case Mark::Reversed:
            line->reverse();
            break;
        }
        BufferOverlayServices::releaseLinks(m_links);
        const Key c = add("POINT(0 10)");
        const Key d = add("POINT(0 13)");
        ASSERT_TRUE(connect(c, {d}));
        const Geometries::LineString* link = m_links.at({c, d});
        EXPECT_EQ(link->getSRID(), 0);
        EXPECT_EQ(link->getPreparedEnvelope(), nullptr);
        const std::vector<std::pair<double, double>> expected{{0, 9}, {0, 10}, {0, 13}, {0, 14}};
        std::vector<std::pair<double, double>> vertices;
        for (const Geometries::Point& p : link->getPoints())
            vertices.emplace_back(p.getX(), p.getY());
        EXPECT_EQ(vertices, expected);
        BufferOverlayServices::releaseLinks(m_links);
    }
}

TEST_F(ConnectTest, ALineStoredManyTimesIsReleasedOnceAndLaterLinksGetLinesOfTheirOwn)
{
    // Two plain lines, each under several entries, released together twice
    // over; the next links must each get a line of their own.
    for (int round = 0; round < 2; ++round) {
        for (Key k = 0; k < 2; ++k) {
            Geometries::GeoVectorT<Geometries::Point> ends;
            ends.push_back(Geometries::Point(0, 0));
            ends.push_back(Geometries::Point(1, 0));
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString(ends);
            m_links[{100 + k, 200}] = line;
            m_links[{200, 100 + k}] = line;
            m_links[{300 + k, 5}] = line;
        }
        BufferOverlayServices::releaseLinks(m_links);
    }
    const Key a = add("POINT(0 0)");
    std::vector<Key> others;
    for (int i = 1; i <= 4; ++i)
        others.push_back(add("POINT(" + std::to_string(i) + " 2)"));
    ASSERT_TRUE(connect(a, others));
    std::set<const Geometries::LineString*> lines;
    for (const Key other : others)
        lines.insert(m_links.at({a, other}));
    EXPECT_EQ(lines.size(), others.size());
}

TEST_F(ConnectTest, NeighboursAreLinkedOnlyWhereTheyHaveSources)
{
    // Sources at keys 0 to 12 except 2 and 4 (removed) and 7 (null); the
    // neighbours of 0, unsorted, are near and far in key, present or not.
    for (int i = 0; i <= 12; ++i)
        add("POINT(" + std::to_string(i) + " 1)");
    m_sources.erase(2);
    m_sources.erase(4);
    m_sources[7] = nullptr;
    ASSERT_TRUE(connect(0, {12, 4, 2, 7, 1, 3, 13, 5}));
    std::vector<Key> linked;
    for (const auto& link : m_links)
        if (link.first.first == 0)
            linked.push_back(link.first.second);
    EXPECT_EQ(linked, (std::vector<Key>{1, 3, 5, 12}));
    EXPECT_EQ(m_links.size(), 8u);
}

TEST_F(ConnectTest, TouchingLinesGetNoLink)
{
    const Key a = add("LINESTRING(0 0,10 0)");
    const Key b = add("LINESTRING(10 0,10 10)");
    ASSERT_TRUE(connect(a, {b}));
    EXPECT_TRUE(m_links.empty());
}

TEST_F(ConnectTest, APolygonLinksToAPointOnlyFromThePointsSide)
{
    const Key polygon = add("POLYGON((0 0,10 0,10 10,0 10,0 0))");
    const Key point = add("POINT(13 5)");
    ASSERT_TRUE(connect(polygon, {point}));
    EXPECT_TRUE(m_links.empty());
    ASSERT_TRUE(connect(point, {polygon}));
    ASSERT_EQ(m_links.size(), 2u);
    // From (13 5) to (10 5), one unit longer at each end.
    EXPECT_NEAR(GeosBridge::GeometryAlgo::getLength(m_links.at({polygon, point})), 5.0, 1e-9);
}

TEST_F(ConnectTest, TwoPolygonsLinkTheirNearestRingPoints)
{
    const Key a = add("POLYGON((0 0,10 0,10 10,0 10,0 0))");
    const Key b = add("POLYGON((13 0,23 0,23 10,13 10,13 0))");
    ASSERT_TRUE(connect(a, {b}));
    ASSERT_EQ(m_links.size(), 2u);
    EXPECT_NEAR(GeosBridge::GeometryAlgo::getLength(m_links.at({a, b})), 5.0, 1e-9);
}

TEST_F(ConnectTest, ABufferWithoutSourceGivesFalse)
{
    const Key a = add("POINT(0 0)");
    EXPECT_FALSE(connect(a + 7, {a}));
    EXPECT_TRUE(m_links.empty());
    // A neighbour without a source is passed over.
    EXPECT_TRUE(connect(a, {a + 7}));
    EXPECT_TRUE(m_links.empty());
}

struct GroupCase {
    const char* name;
    BufferOverlayServices::AdjacencyMap adjacency;
    BufferOverlayServices::Groups groups;
};

class GroupTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupTest, GroupsConnectedBuffersInKeyOrder)
{
    const GroupCase& c = GetParam();
    for (int run = 0; run < 2; ++run) {
        BufferOverlayServices::Groups groups;
        BufferOverlayServices::groupConnectedGeometries(c.adjacency, groups);
        EXPECT_EQ(groups, c.groups);
    }
}

// a, b, c, d are buffers 0, 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupTest,
    ::testing::Values(GroupCase{"Chain", {{0, {0, 1}}, {2, {2, 3}}, {1, {1, 2}}}, {{0, 1, 2, 3}}},
                      GroupCase{"Apart", {{0, {0}}, {1, {1}}}, {{0}, {1}}},
                      // Two groups form first; the third entry joins them under
                      // the smaller number, ahead of the later group.
                      GroupCase{"Absorbed", {{0, {0, 3}}, {1, {1, 2}}, {2, {2, 3}}, {4, {4}}}, {{0, 1, 2, 3}, {4}}},
                      // Keys need not be members; the last entry joins the
                      // second and third groups under the second's number.
                      GroupCase{"JoinedLate", {{0, {5}}, {1, {7}}, {2, {9}}, {3, {9, 7}}}, {{5}, {7, 9}}},
                      // An entry without members opens a group that stays empty.
                      GroupCase{"EmptyEntry", {{0, {0}}, {1, {}}, {2, {2, 0}}}, {{0, 2}, {}}},
                      // Positions far apart.
                      GroupCase{"Sparse", {{0, {0, 5000000}}, {5, {5}}, {5000000, {5000000, 7}}}, {{0, 7, 5000000}, {5}}},
                      GroupCase{"Empty", {}, {}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

} // namespace
