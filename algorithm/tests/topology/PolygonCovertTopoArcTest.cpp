#include <Algorithm/topology/PolygonCovertTopoArc.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/GeometryCollection.h>

#include "topology/TopologyShapesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

namespace {

static_assert(!std::is_copy_constructible<PolygonCovertTopoArc>::value, "the converter owns its arcs");
static_assert(!std::is_copy_assignable<PolygonCovertTopoArc>::value, "the converter owns its arcs");

Coords coordsOf(const TopoArc* arc)
{
    Coords out;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        out.push_back({arc->getPoint(i).getX(), arc->getPoint(i).getY()});
    return out;
}

Coords ringCoords(const LineString* ring)
{
    Coords out;
    for (std::size_t i = 0; i < ring->getPointsCount(); ++i)
        out.push_back({ring->getPoint(i).getX(), ring->getPoint(i).getY()});
    return out;
}

std::vector<int> ints(const AlgorithmVectorT<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

const AlgorithmVectorT<TopoArc*>& convert(PolygonCovertTopoArc& converter, const std::vector<ShapeFeature>& features)
{
    for (const ShapeFeature& f : features)
        converter.addGeometry(f.geometry, f.id, f.layerId, static_cast<std::uint64_t>(f.id) * 10, f.nameId);
    converter.split();
    return converter.getResult();
}

} // namespace

TEST(PolygonCovertTopoArcTest, SharedEdgeBecomesOneArcOwnedByTheFirstFeature)
{
    GeometryPtr a = own(polygon(square(0, 0, 1)));
    GeometryPtr b = own(polygon(square(1, 0, 1)));
    PolygonCovertTopoArc converter;
    const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{a.get(), 7, 1, -1}, {b.get(), 8, 2, 33}});
    ASSERT_EQ(arcs.size(), 3u);
    int shared = 0;
    for (const TopoArc* arc : arcs) {
        EXPECT_EQ(arc->getStartNode(), nullptr);
        EXPECT_EQ(arc->getLeftPolygon(), nullptr);
        const Coords c = coordsOf(arc);
        if (c.size() == 2) {
            ++shared;
            EXPECT_EQ(c, (Coords{{1, 0}, {1, 1}}));
            EXPECT_EQ(arc->getID(), 7);
            EXPECT_EQ(arc->getLayerID(), 1);
            EXPECT_EQ(arc->getAttribute(), 70u);
            EXPECT_EQ(ints(arc->getCommonFIDs()), (std::vector<int>{2, 8}));
            EXPECT_EQ(ints(arc->getSharedNameIDs()), (std::vector<int>{2, 33}));
        } else {
            EXPECT_EQ(c.size(), 4u);
            EXPECT_TRUE(arc->getCommonFIDs().empty());
            bool leftOfShared = false;
            for (const XY& p : c)
                leftOfShared = leftOfShared || p.first < 1;
            EXPECT_EQ(arc->getID(), leftOfShared ? 7 : 8);
        }
    }
    EXPECT_EQ(shared, 1);
}

TEST(PolygonCovertTopoArcTest, RingsWithoutNeighboursAreWholeArcs)
{
    // A polygon with a hole; and two squares touching at one corner only.
    GeometryPtr holed = own(polygon(square(0, 0, 10), {square(4, 4, 2)}));
    GeometryPtr left = own(polygon(square(20, 0, 1)));
    GeometryPtr right = own(polygon(square(21, 1, 1)));
    PolygonCovertTopoArc converter;
    const AlgorithmVectorT<TopoArc*>& arcs =
        convert(converter, {{holed.get(), 1, 0, -1}, {left.get(), 2, 0, -1}, {right.get(), 3, 0, -1}});
    ASSERT_EQ(arcs.size(), 4u);
    EXPECT_EQ(coordsOf(arcs[0]), square(0, 0, 10));
    EXPECT_EQ(coordsOf(arcs[1]), square(4, 4, 2));
    for (const TopoArc* arc : arcs)
        EXPECT_TRUE(arc->getCommonFIDs().empty());
    // The corner squares each come back whole, starting and ending at the
    // corner they share.
    for (int i : {2, 3}) {
        EXPECT_EQ(arcs[i]->getPointsCount(), 5u);
        EXPECT_TRUE(samePoint(arcs[i]->getStartPoint(), 21, 1));
        EXPECT_TRUE(samePoint(arcs[i]->getEndPoint(), 21, 1));
        EXPECT_EQ(arcs[i]->getID(), i);
    }
}

TEST(PolygonCovertTopoArcTest, IslandFillingAHoleSharesOneArc)
{
    GeometryPtr outer = own(polygon(square(0, 0, 10), {square(4, 4, 2)}));
    GeometryPtr island = own(polygon(square(4, 4, 2)));
    PolygonCovertTopoArc converter;
    const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{outer.get(), 1, 0, -1}, {island.get(), 2, 5, 9}});
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(coordsOf(arcs[1]), square(4, 4, 2));
    EXPECT_EQ(arcs[1]->getID(), 1);
    EXPECT_EQ(ints(arcs[1]->getCommonFIDs()), (std::vector<int>{5, 2}));
    EXPECT_EQ(ints(arcs[1]->getSharedNameIDs()), (std::vector<int>{5, 9}));
}

TEST(PolygonCovertTopoArcTest, SharedStretchAcrossTheFirstVertexIsOneArc)
{
    // B starts in the middle of the edge it shares with A.
    GeometryPtr a = own(polygon({{0, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}, {0, 0}}));
    GeometryPtr b = own(polygon({{2, 1}, {2, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 1}}));
    PolygonCovertTopoArc converter;
    const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_EQ(coordsOf(arcs[0]), (Coords{{2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(ints(arcs[0]->getCommonFIDs()), (std::vector<int>{0, 2}));
    EXPECT_EQ(coordsOf(arcs[1]), (Coords{{2, 2}, {0, 2}, {0, 0}, {2, 0}}));
    EXPECT_EQ(coordsOf(arcs[2]), (Coords{{2, 0}, {4, 0}, {4, 2}, {2, 2}}));
    EXPECT_EQ(arcs[2]->getID(), 2);
}

TEST(PolygonCovertTopoArcTest, RingThroughOnePointTwiceIsSplitIntoSimpleRings)
{
    // A bow tie whose two loops meet at (1, 1).
    GeometryPtr tie = own(polygon({{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {0, 0}}));
    PolygonCovertTopoArc converter;
    const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{tie.get(), 4, 0, -1}});
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(coordsOf(arcs[0]), (Coords{{1, 1}, {2, 0}, {2, 2}, {1, 1}}));
    EXPECT_EQ(coordsOf(arcs[1]), (Coords{{1, 1}, {0, 2}, {0, 0}, {1, 1}}));
    for (const TopoArc* arc : arcs) {
        EXPECT_EQ(arc->getID(), 4);
        EXPECT_TRUE(arc->getCommonFIDs().empty());
    }
}

TEST(PolygonCovertTopoArcTest, RepeatedVertexIsFoundInSmallAndLargeRings)
{
    // The bow tie again, its right loop with more and more vertices along
    // its right edge: small rings and large ones look for the repeated
    // position in different ways, and both must find it.
    for (int extra : {0, 10, 11, 30}) {
        Coords tie = {{0, 0}, {1, 1}, {2, 0}};
        for (int k = 1; k <= extra; ++k)
            tie.push_back({2, 2.0 * k / (extra + 1)});
        for (const XY& p : Coords{{2, 2}, {1, 1}, {0, 2}, {0, 0}})
            tie.push_back(p);
        GeometryPtr g = own(polygon(tie));
        PolygonCovertTopoArc converter;
        const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{g.get(), 4, 0, -1}});
        ASSERT_EQ(arcs.size(), 2u) << extra << " extra vertices";
        for (const TopoArc* arc : arcs) {
            EXPECT_TRUE(samePoint(arc->getStartPoint(), 1, 1));
            EXPECT_TRUE(samePoint(arc->getEndPoint(), 1, 1));
        }
        EXPECT_EQ(arcs[0]->getPointsCount() + arcs[1]->getPointsCount(), tie.size() + 1);
    }
}

TEST(PolygonCovertTopoArcTest, FuzzyMatchingPrecisionAndSnapping)
{
    // Within the tolerance B's corners match A's: the nearest A vertex wins.
    {
        GeometryPtr a = own(polygon(square(0, 0, 1)));
        GeometryPtr b = own(polygon({{1.04, 0.03}, {2, 0}, {2, 1}, {1.02, 1.01}, {1.04, 0.03}}));
        PolygonCovertTopoArc exact;
        EXPECT_EQ(convert(exact, {{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}}).size(), 2u);
        PolygonCovertTopoArc fuzzy;
        fuzzy.setFuzzyTolerance(0.05);
        const AlgorithmVectorT<TopoArc*>& arcs = convert(fuzzy, {{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
        ASSERT_EQ(arcs.size(), 3u);
        EXPECT_EQ(coordsOf(arcs[0]), (Coords{{1, 0}, {1, 1}}));
        EXPECT_EQ(ints(arcs[0]->getCommonFIDs()), (std::vector<int>{0, 2}));
    }
    // Precision 1 cuts toward zero before any matching.
    {
        GeometryPtr a = own(polygon({{0, 0}, {1.04, 0}, {1.09, 1}, {0, 1}, {0, 0}}));
        GeometryPtr b = own(polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}}));
        PolygonCovertTopoArc converter;
        converter.setPrecision(1);
        const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
        ASSERT_EQ(arcs.size(), 3u);
        EXPECT_EQ(coordsOf(arcs[0]), (Coords{{1, 0}, {1, 1}}));
    }
    // Snapping moves a later polygon's vertices onto earlier ones.
    {
        GeometryPtr a = own(polygon(square(0, 0, 1)));
        GeometryPtr b = own(polygon({{1.01, 0}, {2, 0}, {2, 1}, {0.99, 1}, {1.01, 0}}));
        PolygonCovertTopoArc converter;
        converter.setRemoveRedundancyVertex(true);
        converter.setFuzzyTolerance(0.02);
        const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
        ASSERT_EQ(arcs.size(), 3u);
        EXPECT_EQ(coordsOf(arcs[0]), (Coords{{1, 0}, {1, 1}}));
        EXPECT_EQ(coordsOf(arcs[2]), (Coords{{1, 0}, {2, 0}, {2, 1}, {1, 1}}));
    }
}

TEST(PolygonCovertTopoArcTest, OnlyPolygonsAndClosedLinesAreConverted)
{
    GeometryPtr closed = own(line({{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
    GeometryPtr open = own(line({{5, 5}, {6, 5}}));
    GeometryPtr point = own(GeometryFactory::createPoint(3, 3));
    PolygonCovertTopoArc converter;
    converter.addGeometry(nullptr, 1, 0, 0, -1);
    const AlgorithmVectorT<TopoArc*>& arcs =
        convert(converter, {{closed.get(), 1, 0, -1}, {open.get(), 2, 0, -1}, {point.get(), 3, 0, -1}});
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(coordsOf(arcs[0]), (Coords{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
    // A second split appends again; reset destroys what is left.
    converter.split();
    EXPECT_EQ(converter.getResult().size(), 2u);
    converter.reset();
    EXPECT_TRUE(converter.getResult().empty());
    converter.split();
    EXPECT_TRUE(converter.getResult().empty());
}

TEST(PolygonCovertTopoArcTest, ArcsOfAGridLinkIntoFaces)
{
    std::vector<GeometryPtr> cells;
    std::vector<ShapeFeature> features;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            cells.push_back(own(polygon(square(i, j, 1))));
            features.push_back({cells.back().get(), i * 3 + j, 0, -1});
        }
    std::unique_ptr<Topology> topology = topologyOfPolygons(features);
    // 12 inner edges, each made once, and the outer stretch of each of the
    // 8 border cells.
    EXPECT_EQ(topology->getTopoArcsSize(), 20u);
    EXPECT_EQ(topology->getNetPolygonsSize(), 9u);
    EXPECT_EQ(topology->getIslandPolygonsSize(), 1u);
    for (std::size_t i = 0; i < topology->getNetPolygonsSize(); ++i)
        EXPECT_DOUBLE_EQ(topology->getNetPolygon(i)->getPolygon()->getAera(), 1.0);
}

TEST(PolygonCovertTopoArcTest, ReusedConverterGivesWhatAFreshOneGives)
{
    // The first input leaves a pair of identical rings (0, 1) and shared
    // runs behind; in the second, ring 1 meets ring 0 along one edge only,
    // where a stale identical pair would make ring 1 give no arc at all.
    GeometryPtr a = own(polygon(square(0, 0, 1)));
    GeometryPtr twin = own(polygon(square(0, 0, 1)));
    GeometryPtr c = own(polygon(square(5, 0, 2)));
    GeometryPtr d = own(polygon(square(7, 0, 2)));
    GeometryPtr e = own(polygon(square(7, 2, 2)));
    const std::vector<std::vector<ShapeFeature> > inputs = {
        {{a.get(), 1, 0, -1}, {twin.get(), 2, 0, -1}, {c.get(), 3, 0, -1}, {d.get(), 4, 0, -1}},
        {{c.get(), 5, 0, -1}, {d.get(), 6, 1, -1}},
        {{c.get(), 5, 0, -1}, {d.get(), 6, 1, -1}, {e.get(), 7, 1, -1}},
    };
    PolygonCovertTopoArc reused;
    for (const std::vector<ShapeFeature>& input : inputs) {
        reused.reset();
        const AlgorithmVectorT<TopoArc*>& got = convert(reused, input);
        PolygonCovertTopoArc fresh;
        const AlgorithmVectorT<TopoArc*>& want = convert(fresh, input);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(coordsOf(got[i]), coordsOf(want[i]));
            EXPECT_EQ(got[i]->getID(), want[i]->getID());
            EXPECT_EQ(ints(got[i]->getCommonFIDs()), ints(want[i]->getCommonFIDs()));
        }
    }
}

TEST(PolygonCovertTopoArcTest, VertexTiedBetweenTwoOfALargeRingTakesTheFirstInTheRingsBoxTree)
{
    // A square whose top edge runs right to left through eight vertices
    // (more than one leaf of boxes); B stands on it with a corner midway
    // between two of A's top vertices, both within the tolerance at the
    // same distance. The tie goes to the first of the two in the order of
    // the tree of A's vertex boxes (entered in vertex order), and A's ring
    // is cut there: (1 1) and (0.375 1) come before their left neighbours,
    // (0.625 1) before its right one.
    const Coords a = {{0, 0},    {1, 0},      {1, 1},   {0.875, 1}, {0.75, 1}, {0.625, 1},
                      {0.5, 1},  {0.375, 1},  {0.25, 1}, {0.125, 1}, {0, 1},    {0, 0}};
    struct Case {
        double left;
        double right;
        std::vector<XY> cuts;
    };
    const std::vector<Case> cases = {
        {0.5, 0.9375, {{1, 1}, {0.5, 1}}},
        {0.3125, 0.9375, {{1, 1}, {0.375, 1}}},
        {0.4375, 0.5625, {{0.625, 1}, {0.375, 1}}},
    };
    for (const Case& c : cases) {
        GeometryPtr pa = own(polygon(a));
        GeometryPtr pb = own(polygon({{c.left, 1}, {c.right, 1}, {c.right, 2}, {c.left, 2}, {c.left, 1}}));
        PolygonCovertTopoArc converter;
        converter.setFuzzyTolerance(0.07);
        const AlgorithmVectorT<TopoArc*>& arcs = convert(converter, {{pa.get(), 1, 0, -1}, {pb.get(), 2, 0, -1}});
        std::vector<XY> cuts;
        for (const TopoArc* arc : arcs)
            if (arc->getID() == 1)
                cuts.push_back(coordsOf(arc).front());
        std::sort(cuts.begin(), cuts.end());
        std::vector<XY> want = c.cuts;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(cuts, want) << "B from " << c.left << " to " << c.right;
    }
}

TEST(PolygonCovertTopoArcTest, InputsReadInPlaceGiveWhatCopiesGive)
{
    // Polygons read in place and polygons the cleaning changes (a repeated
    // vertex, a ring left open), side by side with neighbours, a hole and a
    // self-touching ring; with and without a tolerance and a precision cut.
    GeometryPtr a = own(polygon(square(0, 0, 1)));
    GeometryPtr repeated = own(polygon({{1, 0}, {2, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}}));
    GeometryPtr holed = own(polygon(square(3, 0, 4), {square(4, 1, 1)}));
    GeometryPtr island = own(polygon(square(4, 1, 1)));
    GeometryPtr tie = own(polygon({{0, 3}, {1, 4}, {2, 3}, {2, 5}, {1, 4}, {0, 5}, {0, 3}}));
    Vel::Geometries::Polygon* openPolygon = polygon(square(0, 6, 1));
    openPolygon->getExteriorRing()->getPoints().pop_back();
    GeometryPtr open = own(openPolygon);
    GeometryPtr beside = own(polygon({{1.0000001, 6}, {2, 6}, {2, 7}, {1, 7}, {1.0000001, 6}}));
    const std::vector<ShapeFeature> input = {{a.get(), 1, 0, -1},      {repeated.get(), 2, 0, -1},
                                             {holed.get(), 3, 1, -1},  {island.get(), 4, 1, 7},
                                             {tie.get(), 5, 0, -1},    {open.get(), 6, 0, -1},
                                             {beside.get(), 7, 1, -1}};
    struct Case {
        double tolerance;
        int precision;
    };
    for (const Case& c : std::vector<Case>{{0.0, -1}, {1e-6, -1}, {0.0, 3}}) {
        std::vector<Coords> before;
        for (const ShapeFeature& f : input)
            before.push_back(ringCoords(static_cast<const Vel::Geometries::Polygon*>(f.geometry)->getExteriorRing()));
        PolygonCovertTopoArc copying;
        copying.setFuzzyTolerance(c.tolerance);
        copying.setPrecision(c.precision);
        const AlgorithmVectorT<TopoArc*>& want = convert(copying, input);
        PolygonCovertTopoArc borrowing;
        borrowing.setFuzzyTolerance(c.tolerance);
        borrowing.setPrecision(c.precision);
        borrowing.setBorrowInputs(true);
        const AlgorithmVectorT<TopoArc*>& got = convert(borrowing, input);
        ASSERT_EQ(got.size(), want.size()) << "tolerance " << c.tolerance << " precision " << c.precision;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(coordsOf(got[i]), coordsOf(want[i])) << "arc " << i;
            EXPECT_EQ(got[i]->getID(), want[i]->getID());
            EXPECT_EQ(got[i]->getLayerID(), want[i]->getLayerID());
            EXPECT_EQ(ints(got[i]->getCommonFIDs()), ints(want[i]->getCommonFIDs()));
            EXPECT_EQ(ints(got[i]->getSharedNameIDs()), ints(want[i]->getSharedNameIDs()));
        }
        // The inputs are left as they were: the same vertices and no
        // envelope cached in their rings.
        for (std::size_t k = 0; k < input.size(); ++k) {
            const auto* p = static_cast<const Vel::Geometries::Polygon*>(input[k].geometry);
            EXPECT_EQ(ringCoords(p->getExteriorRing()), before[k]);
            EXPECT_EQ(static_cast<const LineString*>(p->getExteriorRing())->getPreparedEnvelope(), nullptr);
        }
        borrowing.reset();
    }
}
