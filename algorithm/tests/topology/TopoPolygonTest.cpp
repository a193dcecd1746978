#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

namespace {

// Arcs and nodes owned by the fixture, linked by hand.
class Pieces {
public:
    ~Pieces()
    {
        for (TopoArc*& a : m_arcs)
            TopoArc::destroyArc(a);
        for (TopoNode*& n : m_nodes)
            TopoNode::destroyTopoNode(n);
    }
    TopoNode* node(double x, double y)
    {
        m_nodes.push_back(TopoNode::createTopoNode(Point(x, y), -1));
        return m_nodes.back();
    }
    TopoArc* arc(TopoNode* from, TopoNode* to, std::initializer_list<XY> inner = {})
    {
        TopoArc* a = TopoArc::createArc();
        a->addPoint(from->getPoint());
        for (const XY& p : inner)
            a->addPoint(Point(p.first, p.second));
        a->addPoint(to->getPoint());
        a->setStartNode(from);
        a->setEndNode(to);
        m_arcs.push_back(a);
        return a;
    }

private:
    std::vector<TopoArc*> m_arcs;
    std::vector<TopoNode*> m_nodes;
};

std::vector<std::pair<double, double> > ringOf(const Polygon* polygon)
{
    std::vector<std::pair<double, double> > xy;
    const LinearRing* ring = polygon->getExteriorRing();
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
        xy.push_back({ring->getPoint(i).getX(), ring->getPoint(i).getY()});
    return xy;
}

} // namespace

TEST(TopoPolygon, RingOfTwoArcsRunningTheSameWay)
{
    Pieces p;
    TopoNode* a = p.node(0, 0);
    TopoNode* b = p.node(10, 0);
    NetPolygon face;
    face.addArc(p.arc(a, b, {{5, 5}}));
    face.addArc(p.arc(a, b, {{5, -5}}));
    const Polygon* polygon = face.getPolygon();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(ringOf(polygon), (std::vector<std::pair<double, double> >{{0, 0}, {5, 5}, {10, 0}, {5, -5}, {0, 0}}));
    EXPECT_EQ(face.getPolygon(), polygon); // cached
}

TEST(TopoPolygon, RingOfOneClosedArcAndOfArcsInMixedDirections)
{
    Pieces p;
    TopoNode* a = p.node(0, 0);
    NetPolygon single;
    single.addArc(p.arc(a, a, {{4, 0}, {4, 4}}));
    EXPECT_EQ(ringOf(single.getPolygon()),
              (std::vector<std::pair<double, double> >{{0, 0}, {4, 0}, {4, 4}, {0, 0}}));

    // A square whose second and fourth arcs run against the walk.
    TopoNode* b = p.node(10, 0);
    TopoNode* c = p.node(10, 10);
    TopoNode* d = p.node(0, 10);
    NetPolygon square;
    square.addArc(p.arc(a, b));
    square.addArc(p.arc(c, b));
    square.addArc(p.arc(c, d));
    square.addArc(p.arc(a, d));
    const Polygon* polygon = square.getPolygon();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->getExteriorRing()->getPointsCount(), 5u);
    EXPECT_DOUBLE_EQ(polygon->getAera(), 100.0);
    EXPECT_TRUE(square.containPoint(Point(5, 5)));
    EXPECT_FALSE(square.containPoint(Point(15, 5)));
}

// Arcs that meet the chain at its start go in front of it: the run placed
// last at the front leads the ring.
TEST(TopoPolygon, RingOfArcsJoiningTheChainAtItsStart)
{
    Pieces p;
    TopoNode* a = p.node(0, 0);
    TopoNode* b = p.node(10, 0);
    TopoNode* d = p.node(0, 10);
    NetPolygon face;
    face.addArc(p.arc(a, b, {{5, -1}}));
    face.addArc(p.arc(a, d, {{-1, 5}}));
    face.addArc(p.arc(b, d, {{12, 12}}));
    EXPECT_EQ(ringOf(face.getPolygon()), (std::vector<std::pair<double, double> >{
                                              {10, 0}, {12, 12}, {0, 10}, {-1, 5}, {0, 0}, {5, -1}, {10, 0}}));
}

TEST(TopoPolygon, RemoveArcTakesEveryOccurrenceAndKeepsTheCache)
{
    Pieces p;
    TopoNode* a = p.node(0, 0);
    TopoNode* b = p.node(10, 0);
    TopoArc* x = p.arc(a, b, {{5, 5}});
    TopoArc* y = p.arc(a, b, {{5, -5}});
    NetPolygon face;
    face.addArc(x);
    face.addArc(y);
    face.addArc(x);
    const Polygon* cached = face.getPolygon();
    face.removeArc(x);
    EXPECT_EQ(face.getArcsSize(), 1u);
    EXPECT_EQ(face.getArc(0), y);
    EXPECT_EQ(face.getArc(1), nullptr);
    EXPECT_EQ(face.getPolygon(), cached);
}

TEST(TopoPolygon, ReplaceArcOfAFaceRunningBackwardsReversesTheList)
{
    Pieces p;
    TopoNode* a = p.node(0, 0);
    TopoNode* b = p.node(10, 0);
    TopoNode* c = p.node(10, 10);
    TopoNode* d = p.node(0, 10);
    TopoNode* m = p.node(10, 5);
    // The face runs a -> d -> c -> b -> a; the arc b -> c runs against it.
    TopoArc* ad = p.arc(a, d);
    TopoArc* dc = p.arc(d, c);
    TopoArc* bc = p.arc(b, c);
    TopoArc* ba = p.arc(b, a);
    NetPolygon face;
    face.addArc(ad);
    face.addArc(dc);
    face.addArc(bc);
    face.addArc(ba);
    TopoArc* bm = p.arc(b, m);
    TopoArc* mc = p.arc(m, c);
    AlgorithmVectorT<TopoArc*> pieces;
    pieces.push_back(bm);
    pieces.push_back(mc);
    ASSERT_TRUE(face.replaceArcByOhterArcs(bc, pieces, false));
    const std::vector<TopoArc*> expected = {ba, bm, mc, dc, ad};
    EXPECT_EQ(std::vector<TopoArc*>(face.getTopoArcs().begin(), face.getTopoArcs().end()), expected);
    EXPECT_DOUBLE_EQ(face.getPolygon()->getAera(), 100.0);
    EXPECT_FALSE(face.replaceArcByOhterArcs(bc, pieces, false));
}

TEST(TopoPolygon, PolygonWithIslandsAndContainment)
{
    Pieces p;
    TopoNode* a = p.node(0, 0);
    TopoNode* i = p.node(2, 2);
    NetPolygon face;
    face.addArc(p.arc(a, a, {{10, 0}, {10, 10}, {0, 10}}));
    IslandPolygon island;
    island.addArc(p.arc(i, i, {{4, 2}, {4, 4}, {2, 4}}));
    face.addIslandPolygon(&island);
    island.setOuterPolygon(&face);
    const Polygon* withIslands = face.getPolygonWithIsland();
    ASSERT_NE(withIslands, nullptr);
    EXPECT_EQ(withIslands->getInteriorRingsCount(), 1u);
    EXPECT_DOUBLE_EQ(withIslands->getAera(), 96.0);
    EXPECT_EQ(island.getPolygonWithIsland(), island.getPolygon());
    EXPECT_TRUE(face.containPolygon(&island));
    EXPECT_TRUE(island.isInsideNetPolygon(&face));
    EXPECT_FALSE(face.hasCommonWithIsland());
    EXPECT_EQ(face.getIslandTopoArcsInNetPolygon().size(), 1u);
    face.removeIslandPolygon(&island);
    EXPECT_EQ(face.getPolygonWithIsland()->getInteriorRingsCount(), 0u);
}

// A face whose islands add no hole reads its plain polygon as the one with
// islands; one island with a ring makes a separate polygon with the hole,
// and the plain polygon keeps none.
TEST(TopoPolygon, PolygonWithIslandsIsThePlainOneOnlyWithoutHoles)
{
    Pieces p;
    TopoNode* a = p.node(0, 0);
    TopoNode* i = p.node(2, 2);
    NetPolygon face;
    face.addArc(p.arc(a, a, {{10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(face.getPolygonWithIsland(), face.getPolygon());

    IslandPolygon empty;
    face.addIslandPolygon(&empty);
    EXPECT_EQ(face.getPolygonWithIsland(), face.getPolygon());

    IslandPolygon island;
    island.addArc(p.arc(i, i, {{4, 2}, {4, 4}, {2, 4}}));
    face.addIslandPolygon(&island);
    const Polygon* withIslands = face.getPolygonWithIsland();
    ASSERT_NE(withIslands, nullptr);
    EXPECT_NE(withIslands, face.getPolygon());
    EXPECT_EQ(withIslands->getInteriorRingsCount(), 1u);
    EXPECT_DOUBLE_EQ(withIslands->getAera(), 96.0);
    EXPECT_EQ(face.getPolygon()->getInteriorRingsCount(), 0u);
    EXPECT_DOUBLE_EQ(face.getPolygon()->getAera(), 100.0);

    face.removeIslandPolygon(&island);
    EXPECT_EQ(face.getPolygonWithIsland(), face.getPolygon());
    const OwnedGeometry<Polygon> taken(face.takePolygonWithIsland());
    ASSERT_NE(taken, nullptr);
    EXPECT_DOUBLE_EQ(taken->getAera(), 100.0);
    EXPECT_NE(face.getPolygon(), taken.get());
}

TEST(NetPolygon, SortByEnvelopeWidthKeepsTiesInOrder)
{
    Pieces p;
    std::vector<std::unique_ptr<NetPolygon> > faces;
    const double widths[] = {5, 1, 3, 1};
    std::vector<NetPolygon*> list;
    for (double w : widths) {
        faces.emplace_back(new NetPolygon());
        faces.back()->addArc(p.arc(p.node(0, 0), p.node(w, 1)));
        list.push_back(faces.back().get());
    }
    NetPolygon::sortNetPolygonByEnvelope(list);
    EXPECT_EQ(list[0], faces[1].get());
    EXPECT_EQ(list[1], faces[3].get());
    EXPECT_EQ(list[2], faces[2].get());
    EXPECT_EQ(list[3], faces[0].get());
}

// A face's envelope grows by each arc's envelope as it comes: an empty one
// adds nothing, any other both of its corners, even where one coordinate
// of them never compared (an arc whose x are all NaN still has the face
// take its corners' x, the extremes an empty envelope starts from).
TEST(TopoPolygon, AddArcGrowsTheEnvelopeByTheArcsEnvelope)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    typedef std::vector<XY> Line;
    const std::vector<std::vector<Line> > faces = {
        {{{0, 0}, {4, 3}}},
        {{{0, 0}, {4, 3}}, {{-2, 5}, {1, 1}, {7, -1}}},
        {{}, {{1, 1}, {2, 2}}},
        {{{-0.0, 0.0}, {0.0, -0.0}}, {{0.0, -0.0}, {-0.0, 0.0}}},
        {{{nan, 1}, {nan, 3}}, {{2, 2}, {5, 4}}},
        {{{2, 2}, {5, 4}}, {{nan, 1}, {nan, 3}}},
        {{{nan, nan}, {nan, nan}}, {{2, 2}, {5, 4}}},
    };
    for (std::size_t f = 0; f < faces.size(); ++f) {
        std::vector<std::unique_ptr<TopoArc> > arcs;
        NetPolygon face;
        Vel::Geometries::Envelope expected = face.getEnvelope();
        for (const Line& points : faces[f]) {
            arcs.emplace_back(new TopoArc());
            for (const XY& xy : points)
                arcs.back()->addPoint(Point(xy.first, xy.second));
            face.addArc(arcs.back().get());
            if (!points.empty())
                expected.expandToInclude(arcs.back()->getEnvelope());
        }
        const Vel::Geometries::Envelope& e = face.getEnvelope();
        const double got[4] = {e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()};
        const double want[4] = {expected.getMinX(), expected.getMinY(), expected.getMaxX(), expected.getMaxY()};
        EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << "face " << f;
    }
}

TEST(TopoPolygon, ArcsIdentityComparesSetsOfArcs)
{
    // Arcs of one box, so that only the sets tell the faces apart; a face
    // names them in any order, and an arc twice (a dangle walked both ways)
    // counts once. Lists up to and beyond the size compared on the stack.
    Pieces p;
    TopoNode* a = p.node(0, 0);
    TopoNode* b = p.node(10, 0);
    std::vector<TopoArc*> arcs;
    for (int k = 0; k < 20; ++k)
        arcs.push_back(p.arc(a, b, {{0.5 * k, 10.0}}));
    std::vector<int> many;
    for (int k = 0; k < 18; ++k)
        many.push_back(k);
    struct Case {
        std::vector<int> left;
        std::vector<int> right;
        bool same;
    };
    std::vector<int> manyReversed(many.rbegin(), many.rend());
    std::vector<int> manyOther(many);
    manyOther.back() = 19;
    const Case cases[] = {
        {{0}, {0}, true},
        {{0}, {1}, false},
        {{0, 1, 2}, {2, 0, 1}, true},
        {{0, 1, 2}, {0, 1, 3}, false},
        {{0, 0, 1}, {0, 1, 1}, true},
        {{0, 0, 1}, {0, 1, 2}, false},
        {{0, 1}, {0, 1, 2}, false},
        {many, manyReversed, true},
        {many, manyOther, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<NetPolygon> left(new NetPolygon());
        std::unique_ptr<NetPolygon> right(new NetPolygon());
        for (int k : c.left)
            left->addArc(arcs[static_cast<std::size_t>(k)]);
        for (int k : c.right)
            right->addArc(arcs[static_cast<std::size_t>(k)]);
        EXPECT_EQ(left->arcsIdentity(right.get()), c.same) << c.left.size() << " arcs";
        EXPECT_EQ(right->arcsIdentity(left.get()), c.same) << c.left.size() << " arcs";
    }
}

// The area of a face is that of its polygon to the last bit, whether the
// polygon is built yet or not (a face of one arc reads it from the arc's
// line), for either turning sense and for a face of several arcs.
TEST(TopoPolygon, AreaIsThePolygonsAreaBeforeAndAfterItIsBuilt)
{
    Pieces p;
    TopoNode* a = p.node(0.1, 0.3);
    TopoNode* b = p.node(7.7, 0.3);
    std::vector<std::unique_ptr<NetPolygon> > faces;
    auto face = [&faces](std::initializer_list<TopoArc*> arcs) {
        faces.emplace_back(new NetPolygon());
        for (TopoArc* arc : arcs)
            faces.back()->addArc(arc);
    };
    face({p.arc(a, a, {{4.3, 0.1}, {4.9, 3.7}, {1.3, 5.1}})});
    face({p.arc(a, a, {{1.3, 5.1}, {4.9, 3.7}, {4.3, 0.1}})});
    face({p.arc(a, b, {{3.3, 2.9}}), p.arc(a, b, {{3.1, -4.7}})});
    for (const std::unique_ptr<NetPolygon>& f : faces) {
        const double before = f->getAera();
        const Polygon* polygon = f->getPolygon();
        ASSERT_NE(polygon, nullptr);
        EXPECT_GT(before, 0.0);
        EXPECT_EQ(before, polygon->getAera());
        EXPECT_EQ(f->getAera(), polygon->getAera());
    }
    NetPolygon empty;
    EXPECT_EQ(empty.getAera(), 0.0);
}

// Read without building the polygon, the area is the polygon's to the last
// bit and the assembled ring is its ring vertex for vertex, over the ways
// arcs join the chain (both ends, either direction, two arcs, one closed
// arc). The value lives as the cached polygon would: a removed arc keeps
// it, an added arc drops it.
TEST(TopoPolygon, AreaAndRingWithoutThePolygonAreThePolygons)
{
    Pieces p;
    TopoNode* a = p.node(0.1, 0.3);
    TopoNode* b = p.node(10.7, 0.2);
    TopoNode* c = p.node(10.3, 9.9);
    TopoNode* d = p.node(0.2, 10.1);
    const std::vector<std::vector<TopoArc*> > lists = {
        {p.arc(a, a, {{4.3, 0.1}, {4.9, 3.7}, {1.3, 5.1}})},
        {p.arc(a, b, {{5.3, 2.9}}), p.arc(a, b, {{5.1, -4.7}})},
        {p.arc(a, b, {{5.3, -2.9}}), p.arc(b, a, {{5.1, 4.7}})},
        {p.arc(a, b), p.arc(c, b, {{11.9, 5.3}}), p.arc(c, d), p.arc(a, d, {{-1.3, 4.9}})},
        {p.arc(a, b, {{5.1, -1.1}}), p.arc(a, d, {{-1.1, 5.3}}), p.arc(b, d, {{12.3, 12.7}})},
    };
    for (std::size_t k = 0; k < lists.size(); ++k) {
        SCOPED_TRACE(k);
        NetPolygon unbuilt;
        NetPolygon built;
        for (TopoArc* arc : lists[k]) {
            unbuilt.addArc(arc);
            built.addArc(arc);
        }
        const double area = unbuilt.getAeraUnbuilt();
        ASSERT_NE(built.getPolygon(), nullptr);
        EXPECT_GT(area, 0.0);
        EXPECT_EQ(area, built.getPolygon()->getAera());
        Vel::Geometries::GeoVectorT<Point> ring;
        ASSERT_TRUE(TopoPolygon::assembleRing(unbuilt.getTopoArcs(), ring));
        std::vector<std::pair<double, double> > xy;
        for (const Point& q : ring)
            xy.push_back({q.getX(), q.getY()});
        EXPECT_EQ(xy, ringOf(built.getPolygon()));
        if (lists[k].size() < 2)
            continue;
        unbuilt.removeArc(lists[k].back());
        EXPECT_EQ(unbuilt.getAeraUnbuilt(), area);
        unbuilt.addArc(lists[k % 4 + 1][0]);
        NetPolygon again;
        for (TopoArc* arc : unbuilt.getTopoArcs())
            again.addArc(arc);
        EXPECT_NE(again.getPolygon()->getAera(), area);
        EXPECT_EQ(unbuilt.getAeraUnbuilt(), again.getPolygon()->getAera());
    }
    Vel::Geometries::GeoVectorT<Point> ring;
    ring.push_back(Point(1, 1));
    const std::vector<TopoArc*> none = {nullptr, lists[1][0]};
    EXPECT_FALSE(TopoPolygon::assembleRing(none, ring));
    EXPECT_TRUE(ring.empty());
    NetPolygon empty;
    EXPECT_EQ(empty.getAeraUnbuilt(), 0.0);
}
