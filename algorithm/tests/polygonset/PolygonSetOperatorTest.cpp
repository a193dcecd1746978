/*
 * Checks PolygonSetOperator on shapes small enough to calculate by hand: boolean operations,
 * offsets, input refusal, list handling and normalisation. Paths go into a subject or a clip list
 * together with an index, an operation then runs on both lists, and the results come back either
 * as one geometry or as a vector with an index list for each geometry. Precision and normalisation
 * are set before adding, since they act on paths as they enter the lists. Returned geometries
 * belong to the caller, so the tests hold them in Owned or Parts, or destroy them by hand.
 */
#include <Algorithm/polygonset/PolygonSetOperator.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <Geometries/Envelope.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::PolygonSetOperator;
using Op = PolygonSetOperator;

GeoVectorT<int> indexes(std::initializer_list<int> values)
{
    GeoVectorT<int> out;
    for (int v : values)
        out.push_back(v);
    return out;
}

std::vector<std::vector<int>> toStdLists(const Op::IndexLists& lists)
{
    std::vector<std::vector<int>> out;
    for (const GeoVectorT<int>& list : lists)
        out.push_back(toStd(list));
    return out;
}

// Holds what the vector form of execute returns; lists[i] belongs to geometries[i]. The destructor
// destroys the geometries, so a Parts must not be copied: both copies would destroy the same
// pointers.
struct Parts
{
    Op::GeometryVector geometries;
    Op::IndexLists lists;
    ~Parts()
    {
        for (Geometry* g : geometries)
            GeometryFactory::destoryGeometry(g);
    }
};

// Gives 0 for null and for types without area, so an empty result can be measured without a check
// first. Members of a multi-polygon are added up by recursion.
double areaOf(const Geometry* g)
{
    if (!g)
        return 0.0;
    if (g->getGeometryType() == GeometryType_Polygon)
        return static_cast<const Polygon*>(g)->getAera();
    double total = 0.0;
    if (g->getGeometryType() == GeometryType_MultiPolygon) {
        const MultiPolygon* m = static_cast<const MultiPolygon*>(g);
        for (std::uint64_t i = 0; i < m->getCount(); ++i)
            total += areaOf(m->getGeometry(i));
    }
    return total;
}

// A square standing on its corner, as a closed ring running counter-clockwise from the lowest
// point. Its corners lie at halfDiagonal from the centre along the axes.
Coords turnedSquare(double cx, double cy, double halfDiagonal)
{
    return { { cx, cy - halfDiagonal }, { cx + halfDiagonal, cy }, { cx, cy + halfDiagonal },
        { cx - halfDiagonal, cy }, { cx, cy - halfDiagonal } };
}

// ---- Index lists ------------------------------------------------------------

TEST(PolygonSetOperatorTest, UnionIndexListsHoldSourcesButNotCrossings)
{
    Op op;
    auto a = polygon(square(0, 0, 2));
    auto b = polygon(square(1, 1, 2));
    ASSERT_TRUE(op.addPolygon(a.get(), Op::Subject, 3));
    ASSERT_TRUE(op.addPolygon(b.get(), Op::Subject, 5));
    Parts parts;
    ASSERT_TRUE(op.execute(Op::Union, parts.geometries, parts.lists));
    ASSERT_EQ(parts.geometries.size(), 1u);
    // The two crossing points (2, 1) and (1, 2) carry -1: a Z of 0 there
    // would show up in the list.
    EXPECT_EQ(toStdLists(parts.lists), (std::vector<std::vector<int>> { { 3, 5 } }));
    // Two squares of area 4 share a unit square: 4 + 4 - 1.
    EXPECT_DOUBLE_EQ(areaOf(parts.geometries[0]), 7.0);
}

TEST(PolygonSetOperatorTest, IntersectionMadeOfCrossingsOnlyHasEmptyList)
{
    Op op;
    auto a = polygon(square(0, 0, 2));
    // The half diagonal is about 1.70. The tips reach past the square's sides, which are 1 from
    // the centre, while the square's corners, at 1 + 1 = 2 in summed x and y distance, are cut
    // off. No source vertex survives, only the eight crossings.
    auto b = polygon(turnedSquare(1, 1, std::sqrt(2.0) * 1.2));
    op.addPolygon(a.get(), Op::Subject, 1);
    op.addPolygon(b.get(), Op::Clip, 2);
    Parts parts;
    ASSERT_TRUE(op.execute(Op::Intersection, parts.geometries, parts.lists));
    ASSERT_EQ(parts.geometries.size(), 1u);
    const Polygon* octagon = static_cast<const Polygon*>(parts.geometries[0]);
    // Eight corners plus the closing point.
    EXPECT_EQ(octagon->getExteriorRing()->getPointsCount(), 9u);
    EXPECT_TRUE(parts.lists[0].empty());
}

TEST(PolygonSetOperatorTest, PerVertexIndexListsFollowTheVertices)
{
    // Vertex k of the ring carries entry k mod 2: 10, 20, 10, 20.
    Op op;
    auto a = polygon(square(0, 0, 2));
    auto b = polygon(square(5, 5, 1));
    op.addPolygon(a.get(), Op::Subject, indexes({ 10, 20 }));
    // An empty list is accepted and leaves the polygon's vertices without an index, so its result
    // list is empty.
    op.addPolygon(b.get(), Op::Subject, indexes({}));
    Parts parts;
    ASSERT_TRUE(op.execute(Op::Union, parts.geometries, parts.lists));
    ASSERT_EQ(parts.geometries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The results are told apart by area, 4 against 1, because their order is not assumed.
        const bool big = areaOf(parts.geometries[i]) == 4.0;
        EXPECT_EQ(toStd(parts.lists[i]), big ? std::vector<int>({ 10, 20 }) : std::vector<int>());
    }
}

// ---- Result shapes ----------------------------------------------------------

TEST(PolygonSetOperatorTest, SelfTouchingResultsSplitIntoSimplePolygons)
{
    struct Case
    {
        const char* name;
        std::vector<Coords> subjects;
    };
    // The squares meet only at (1, 1), and the single ring passes through (2, 2) twice. Both must
    // come out as two polygons, not as one ring that touches itself.
    const std::vector<Case> cases {
        { "corner-touching squares", { square(0, 0, 1), square(1, 1, 1) } },
        { "ring touching itself", { { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 4, 2 }, { 4, 4 }, { 2, 4 }, { 2, 2 }, { 0, 2 }, { 0, 0 } } } },
    };
    for (const Case& c : cases) {
        Op op;
        for (const Coords& s : c.subjects) {
            auto p = polygon(s);
            op.addPolygon(p.get(), Op::Subject, 0);
        }
        Owned<Geometry> result(op.execute(Op::Union));
        ASSERT_TRUE(result) << c.name;
        ASSERT_EQ(result->getGeometryType(), GeometryType_MultiPolygon) << c.name;
        EXPECT_EQ(static_cast<MultiPolygon*>(result.get())->getCount(), 2u) << c.name;
    }
}

TEST(PolygonSetOperatorTest, IslandInsideHoleFollowsTheHoledPolygon)
{
    Op op;
    auto holed = polygon(square(0, 0, 10), { square(2, 2, 6) });
    auto island = polygon(square(4, 4, 2));
    op.addPolygon(holed.get(), Op::Subject, 0);
    op.addPolygon(island.get(), Op::Subject, 0);
    Owned<Geometry> result(op.execute(Op::Union));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->getGeometryType(), GeometryType_MultiPolygon);
    const MultiPolygon* multi = static_cast<const MultiPolygon*>(result.get());
    ASSERT_EQ(multi->getCount(), 2u);
    const Polygon* first = static_cast<const Polygon*>(multi->getGeometry(0));
    const Polygon* second = static_cast<const Polygon*>(multi->getGeometry(1));
    EXPECT_EQ(first->getInteriorRingsCount(), 1u);
    // The hole takes 36 from 100. The island lies inside that hole, so it is a polygon of its own
    // and not part of the first.
    EXPECT_DOUBLE_EQ(first->getAera(), 64.0);
    EXPECT_EQ(second->getInteriorRingsCount(), 0u);
    EXPECT_DOUBLE_EQ(second->getAera(), 4.0);
    // Exteriors come back counter-clockwise.
    EXPECT_TRUE(first->getExteriorRing()->isCounterclockwise());
}

TEST(PolygonSetOperatorTest, EmptyAndCoveringResults)
{
    {
        Op op;
        // With nothing to return, the single geometry form gives null and the vector form gives
        // false.
        EXPECT_EQ(op.execute(Op::Union), nullptr);
        Parts parts;
        EXPECT_FALSE(op.execute(Op::Union, parts.geometries, parts.lists));
    }
    {
        // Difference with a covering clip is empty.
        Op op;
        auto subject = polygon(square(1, 1, 1));
        auto cover = polygon(square(0, 0, 5));
        op.addPolygon(subject.get(), Op::Subject, 0);
        op.addPolygon(cover.get(), Op::Clip, 0);
        EXPECT_EQ(op.execute(Op::Difference), nullptr);
        // The lists stay, so the same subject runs against a new clip set.
        op.clearPolygon(Op::Clip);
        Vel::Geometries::Envelope inside(0, 0, 10, 10);
        op.addClipEnvelope(inside, 0);
        Owned<Geometry> copy(op.execute(Op::Intersection));
        ASSERT_TRUE(copy);
        // Four corners and the closing point: an envelope that covers the subject must not add
        // vertices to it.
        EXPECT_EQ(coordsOf(*static_cast<Polygon*>(copy.get())->getExteriorRing()).size(), 5u);
        EXPECT_DOUBLE_EQ(areaOf(copy.get()), 1.0);
    }
}

TEST(PolygonSetOperatorTest, LinesClippedByAreas)
{
    Op op;
    // The line crosses the square at y = 1 and again at y = 3, and the leg joining them runs at x
    // = 5, outside the square. Clipping removes that leg and leaves two separate pieces.
    auto zigzag = line({ { -1, 1 }, { 5, 1 }, { 5, 3 }, { -1, 3 } });
    auto area = polygon(square(0, 0, 4));
    op.addLineString(zigzag.get(), Op::Subject, 0);
    op.addPolygon(area.get(), Op::Clip, 0);
    Owned<Geometry> pieces(op.execute(Op::Intersection));
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->getGeometryType(), GeometryType_MultiLineString);
    EXPECT_EQ(static_cast<MultiLineString*>(pieces.get())->getCount(), 2u);

    // A clipped line whose remaining ends meet is an area.
    Op closing;
    // The loop lies wholly inside the area, so nothing is cut off and its ends still meet at (1,
    // 1).
    auto loop = line({ { 1, 1 }, { 3, 1 }, { 3, 3 }, { 1, 3 }, { 1, 1 } });
    closing.addLineString(loop.get(), Op::Subject, 0);
    closing.addPolygon(area.get(), Op::Clip, 0);
    Owned<Geometry> closed(closing.execute(Op::Intersection));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->getGeometryType(), GeometryType_Polygon);
}

// ---- Precision and refusals -------------------------------------------------

TEST(PolygonSetOperatorTest, CoordinatesAreCutToThePrecision)
{
    struct Case
    {
        int precision;
        double in;
        double out;
    };
    // Digits are dropped towards zero: 1.239 gives 1.23, not 1.24, and the negative value gives
    // -1e-9, where rounding down would give -2e-9. The value 0.29 is there because 0.29 x 100 is
    // slightly below 29 in floating point, and plain truncation would turn it into 0.28.
    const std::vector<Case> cases {
        { 2, 1.239, 1.23 }, { 2, 0.29, 0.29 }, { 9, -0.0000000015, -0.000000001 }, { 0, 7.9, 7.0 } };
    for (const Case& c : cases) {
        Op op;
        op.setPrecision(c.precision);
        auto ring = polygon({ { c.in, c.in }, { c.in + 10, c.in }, { c.in + 10, c.in + 10 }, { c.in, c.in } });
        op.addPolygon(ring.get(), Op::Subject, 0);
        Owned<Geometry> result(op.execute(Op::Union));
        ASSERT_TRUE(result);
        const Envelope e = result->getEnvelope();
        EXPECT_DOUBLE_EQ(e.getMinX(), c.out) << c.in;
    }
    // A negative precision keeps the scale in force.
    Op op;
    op.setPrecision(2);
    op.setPrecision(-1);
    auto ring = polygon({ { 1.239, 0 }, { 5, 0 }, { 5, 5 }, { 1.239, 0 } });
    op.addPolygon(ring.get(), Op::Subject, 0);
    Owned<Geometry> result(op.execute(Op::Union));
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(result->getEnvelope().getMinX(), 1.23);
}

TEST(PolygonSetOperatorTest, RefusesWhatClipperWouldThrowOn)
{
    // Beyond +-4.6e9 map units at the default precision: refused on add.
    Op op;
    // Scaled by 1e9, the coordinate becomes 5e18, above Clipper's limit of about 4.6e18.
    auto far = polygon(square(5.0e9, 0, 1));
    auto fine = polygon(square(0, 0, 1));
    EXPECT_FALSE(op.addPolygon(far.get(), Op::Subject, 0));
    // One member out of range refuses the whole multi-polygon. The count of 0 below shows that the
    // good member was not left in the list.
    auto multi = multiPolygon(polygon(square(0, 0, 1)), polygon(square(5.0e9, 0, 1)));
    EXPECT_FALSE(op.addMultiPolygon(multi.get(), Op::Subject, 0));
    auto nan = line({ { 0, 0 }, { std::nan(""), 1 } });
    EXPECT_FALSE(op.addLineString(nan.get(), Op::Subject, 0));
    // Starting at 9 makes sure that the 0 checked below was written by the call.
    std::size_t subjects = 9, clips = 9;
    op.getSubjectAndClipSize(subjects, clips);
    EXPECT_EQ(subjects, 0u);
    // Fine at a coarser precision.
    op.setPrecision(3);
    EXPECT_TRUE(op.addPolygon(far.get(), Op::Subject, 0));

    // Open clip paths are refused by the run; offsetting them is fine.
    Op open;
    auto clipLine = line({ { 0, 0 }, { 2, 2 } });
    open.addPolygon(fine.get(), Op::Subject, 0);
    // Adding an open clip path succeeds; it is execute that reports the refusal, through null or
    // false depending on the form called.
    EXPECT_TRUE(open.addLineString(clipLine.get(), Op::Clip, 0));
    EXPECT_EQ(open.execute(Op::Intersection), nullptr);
    Parts parts;
    EXPECT_FALSE(open.execute(Op::Union, parts.geometries, parts.lists));
    Op::GeometryVector buffers = open.offsetGeometry(0.5, Op::Square, Op::OpenButt, true);
    EXPECT_EQ(buffers.size(), 1u);
    for (Geometry* g : buffers)
        GeometryFactory::destoryGeometry(g);
}

// ---- Adding and list handling ----------------------------------------------

TEST(PolygonSetOperatorTest, AddingAndListHandling)
{
    Op op;
    std::size_t subjects = 0, clips = 0;
    auto both = collection(line({ { 0, 0 }, { 1, 1 } }), polygon(square(0, 0, 1)), point(3, 3));
    // False here does not mean that nothing was added: the point is refused, but the line and the
    // polygon beside it stay in the subject list.
    EXPECT_FALSE(op.addGeometry(both.get(), Op::Subject, 0));
    op.getSubjectAndClipSize(subjects, clips);
    EXPECT_EQ(subjects, 2u);

    auto single = line({ { 1, 1 } });
    // This brings the subjects to 3; the null and the point that follow add nothing.
    EXPECT_TRUE(op.addLineString(single.get(), Op::Subject, 0));
    EXPECT_FALSE(op.addGeometry(nullptr, Op::Subject, 0));
    auto p = point(1, 1);
    EXPECT_FALSE(op.addGeometry(p.get(), Op::Subject, 0));

    // Any type but 0 is the clip list.
    auto area = polygon(square(0, 0, 1));
    EXPECT_TRUE(op.addPolygon(area.get(), 7, 0));
    op.getSubjectAndClipSize(subjects, clips);
    EXPECT_EQ(subjects, 3u);
    EXPECT_EQ(clips, 1u);

    op.moveSubjectToClip(0);
    // An index past the end is ignored, so only the call before it moves a path: 3 and 1 become 2
    // and 2.
    op.moveSubjectToClip(99);
    op.getSubjectAndClipSize(subjects, clips);
    EXPECT_EQ(subjects, 2u);
    EXPECT_EQ(clips, 2u);
    op.swapSubjectAndClip();
    // The swap leaves the counts at 2 and 2, so this move alone makes them 3 and 1.
    op.moveClipToSubject(1);
    op.getSubjectAndClipSize(subjects, clips);
    EXPECT_EQ(subjects, 3u);
    EXPECT_EQ(clips, 1u);

    // An unknown type is read differently here than when adding: 5 empties the subject list, while
    // 7 above went to the clip list.
    op.clearPolygon(5);
    op.getSubjectAndClipSize(subjects, clips);
    EXPECT_EQ(subjects, 0u);
    EXPECT_EQ(clips, 1u);

    GeoVectorT<Geometry*> geometries;
    auto g1 = polygon(square(0, 0, 1));
    geometries.push_back(g1.get());
    // One geometry with two indexes is refused; the lengths must match. An empty vector is refused
    // as well, two lines below.
    EXPECT_FALSE(op.addGeometryVector(geometries, indexes({ 1, 2 }), Op::Subject));
    EXPECT_TRUE(op.addGeometryVector(geometries, indexes({ 4 }), Op::Subject));
    EXPECT_FALSE(op.addGeometryVector(GeoVectorT<Geometry*>(), Op::Subject));

    // A one-vertex line is accepted and contributes nothing.
    Op lonely;
    lonely.addLineString(single.get(), Op::Subject, 0);
    EXPECT_EQ(lonely.execute(Op::Union), nullptr);
}

TEST(PolygonSetOperatorTest, NormalizeUnitesAreasWhenAdded)
{
    Op op;
    // Must come before the add, because the uniting happens as the paths enter the list.
    op.setNormalize(true);
    auto overlapping = multiPolygon(polygon(square(0, 0, 2)), polygon(square(1, 0, 2)));
    ASSERT_TRUE(op.addMultiPolygon(overlapping.get(), Op::Subject, 4));
    std::size_t subjects = 0, clips = 0;
    op.getSubjectAndClipSize(subjects, clips);
    // The rectangles cover x from 0 to 2 and from 1 to 3, so they unite into one path of area 3 x
    // 2 = 6, which still carries index 4.
    EXPECT_EQ(subjects, 1u);
    Parts parts;
    ASSERT_TRUE(op.execute(Op::Union, parts.geometries, parts.lists));
    EXPECT_EQ(toStdLists(parts.lists), (std::vector<std::vector<int>> { { 4 } }));
    EXPECT_DOUBLE_EQ(areaOf(parts.geometries[0]), 6.0);
}

// Keeping simple rings as they are must not change what normalised input
// gives: each ring is grown once normalised and once with simple rings
// kept, and the results must agree. The rings that are not strictly simple
// (on a line, touching, crossing, repeating a vertex) are the ones a wrong
// test would let through unnormalised.
TEST(PolygonSetOperatorTest, KeepingSimpleRingsGivesWhatNormalisingGives)
{
    // In order: a counter-clockwise square, a clockwise one, a vertex in the middle of a side, a
    // repeated vertex, a ring touching itself at (2, 2), a vertex lying on another edge, and edges
    // that cross. SCOPED_TRACE prints the position of the failing ring.
    const Coords rings[] = {
        square(0, 0, 4),
        { { 0, 0 }, { 0, 4 }, { 4, 4 }, { 4, 0 }, { 0, 0 } },
        { { 0, 0 }, { 2, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 }, { 0, 0 } },
        { { 0, 0 }, { 4, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 }, { 0, 0 } },
        { { 0, 0 }, { 4, 0 }, { 2, 2 }, { 4, 4 }, { 0, 4 }, { 2, 2 }, { 0, 0 } },
        { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 2, 0 }, { 0, 4 }, { 0, 0 } },
        { { 0, 0 }, { 4, 4 }, { 4, 0 }, { 0, 4 }, { 0, 0 } },
    };
    auto grown = [](const Coords& coords, bool keep, std::size_t& vertices) {
        auto shape = polygon(coords);
        Op op;
        op.setNormalize(true);
        op.setKeepSimpleRings(keep);
        op.addPolygon(shape.get(), Op::Subject, 0);
        Owned<Geometry> result(Op::geometryPointerVector2Geometry(
            op.offsetGeometry(0.5, Op::Miter, Op::ClosedPolygon, false), 1));
        // Set before the result is looked at, so an offset that gives nothing reports 0 vertices
        // rather than an old count.
        vertices = 0;
        std::vector<const Polygon*> parts;
        if (result && result->getGeometryType() == GeometryType_Polygon) {
            parts.push_back(static_cast<const Polygon*>(result.get()));
        } else if (result && result->getGeometryType() == GeometryType_MultiPolygon) {
            const MultiPolygon* multi = static_cast<const MultiPolygon*>(result.get());
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                parts.push_back(static_cast<const Polygon*>(multi->getGeometry(i)));
        }
        for (const Polygon* part : parts) {
            vertices += part->getExteriorRing()->getPointsCount();
            for (std::uint64_t h = 0; h < part->getInteriorRingsCount(); ++h)
                vertices += part->getInteriorRing(h)->getPointsCount();
        }
        return areaOf(result.get());
    };
    for (std::size_t k = 0; k < sizeof(rings) / sizeof(rings[0]); ++k) {
        SCOPED_TRACE(k);
        std::size_t normalisedVertices = 0;
        std::size_t keptVertices = 0;
        const double normalised = grown(rings[k], false, normalisedVertices);
        const double kept = grown(rings[k], true, keptVertices);
        // Without this, two empty results would agree and the comparison would prove nothing.
        EXPECT_GT(normalised, 0.0);
        EXPECT_NEAR(kept, normalised, 1e-9);
        // Area alone cannot show an extra vertex on a straight side, so the counts are compared
        // too.
        EXPECT_EQ(keptVertices, normalisedVertices);
    }
}

// A polygon added on its own takes a shorter way into the lists than the
// members of a list: both must give the same paths. Each shape (simple, with
// a hole, touching itself, on a line) is added alone and as the only member
// of a list with a gap, under every normalisation setting, and the unions
// must agree vertex for vertex, with the same index lists.
TEST(PolygonSetOperatorTest, PolygonAloneAddsWhatAListOfItGives)
{
    const Coords shapes[] = {
        square(0, 0, 4),
        { { 0, 0 }, { 4, 0 }, { 2, 2 }, { 4, 4 }, { 0, 4 }, { 2, 2 }, { 0, 0 } },
        { { 0, 0 }, { 2, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 }, { 0, 0 } },
    };
    // Lists the exterior ring first and then the holes in order. Anything but a single polygon
    // gives an empty list, so the comparison of vertices is meaningful for polygons only.
    const auto verticesOf = [](const Geometry* g) {
        Coords out;
        if (g == nullptr || g->getGeometryType() != GeometryType_Polygon)
            return out;
        const Polygon* p = static_cast<const Polygon*>(g);
        out = coordsOf(*p->getExteriorRing());
        for (std::uint64_t h = 0; h < p->getInteriorRingsCount(); ++h)
            for (const XY& xy : coordsOf(*p->getInteriorRing(h)))
                out.push_back(xy);
        return out;
    };
    // Setting 0 adds rings as they are, 1 normalises them, and 2 normalises but keeps simple
    // rings.
    for (int setting = 0; setting < 3; ++setting) {
        // The loop runs one past the array on purpose: the last k selects the square with a hole,
        // which a plain list of coordinates cannot describe.
        for (std::size_t k = 0; k <= sizeof(shapes) / sizeof(shapes[0]); ++k) {
            SCOPED_TRACE(testing::Message() << "setting " << setting << " shape " << k);
            auto shape = k < sizeof(shapes) / sizeof(shapes[0]) ? polygon(shapes[k])
                                                                : polygon(square(0, 0, 6), { square(2, 2, 2) });
            // Declared outside the inner loop because the results are compared after both
            // operators are gone.
            Parts alone, listed;
            for (int way = 0; way < 2; ++way) {
                Op op;
                op.setNormalize(setting > 0);
                op.setKeepSimpleRings(setting == 2);
                if (way == 0) {
                    ASSERT_TRUE(op.addPolygon(shape.get(), Op::Subject, 7));
                } else {
                    GeoVectorT<Polygon*> members;
                    members.push_back(shape.get());
                    // A null member is skipped and the call still returns true, whereas a null
                    // passed to addGeometry is refused.
                    members.push_back(nullptr);
                    ASSERT_TRUE(op.addPolygons(members, Op::Subject, 7));
                }
                Parts& parts = way == 0 ? alone : listed;
                ASSERT_TRUE(op.execute(Op::Union, parts.geometries, parts.lists));
            }
            ASSERT_EQ(alone.geometries.size(), listed.geometries.size());
            // Results are compared position by position, so both ways must also give them in the
            // same order.
            for (std::size_t i = 0; i < alone.geometries.size(); ++i)
                EXPECT_EQ(verticesOf(alone.geometries[i]), verticesOf(listed.geometries[i]));
            EXPECT_EQ(toStdLists(alone.lists), toStdLists(listed.lists));
        }
    }
}

TEST(PolygonSetOperatorTest, NormalizePolygon)
{
    auto l = line({ { 0, 0 }, { 1, 1 } });
    // A line has no area to normalise and comes back as a separate geometry that the caller owns,
    // while a point gives null.
    Owned<Geometry> copy(Op::normalizePolygon(l.get(), Op::NonZero, 1e9));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getGeometryType(), GeometryType_LineString);

    auto p = point(0, 0);
    EXPECT_EQ(Op::normalizePolygon(p.get(), Op::NonZero, 1e9), nullptr);

    auto mixed = collection(line({ { 0, 0 }, { 1, 1 } }), polygon(square(0, 0, 1)));
    Owned<Geometry> result(Op::normalizePolygon(mixed.get(), Op::NonZero, 1e9));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->getGeometryType(), GeometryType_GeometryCollection);
    const GeometryCollection* members = static_cast<const GeometryCollection*>(result.get());
    // Members keep their places: the line stays first and the normalised polygon second.
    ASSERT_EQ(members->getCount(), 2u);
    EXPECT_EQ(members->getGeometry(0)->getGeometryType(), GeometryType_LineString);
    EXPECT_EQ(members->getGeometry(1)->getGeometryType(), GeometryType_Polygon);
}

// ---- Offsets ----------------------------------------------------------------

TEST(PolygonSetOperatorTest, OffsetsUnitedOrOneByOne)
{
    auto a = polygon(square(0, 0, 2));
    auto b = polygon(square(1, 1, 2));
    for (bool unionAll : { true, false }) {
        Op op;
        op.addPolygon(a.get(), Op::Subject, 3);
        op.addPolygon(b.get(), Op::Subject, 5);
        Op::IndexLists lists;
        // With unionAll the overlapping buffers become one polygon that lists both indexes.
        // Without it each source gives its own polygon, in the order of adding, even though the
        // two overlap.
        Op::GeometryVector grown = op.offset(lists, 0.5, Op::Miter, Op::ClosedPolygon, unionAll);
        ASSERT_EQ(grown.size(), unionAll ? 1u : 2u);
        if (unionAll)
            EXPECT_EQ(toStdLists(lists), (std::vector<std::vector<int>> { { 3, 5 } }));
        else
            EXPECT_EQ(toStdLists(lists), (std::vector<std::vector<int>> { { 3 }, { 5 } }));
        for (Geometry* g : grown) {
            EXPECT_EQ(g->getGeometryType(), GeometryType_Polygon);
            GeometryFactory::destoryGeometry(g);
        }
    }
    // Miter corners: the square grown by 0.5 is the square of side 3.
    Owned<Geometry> grown(Op::offsetGeometry(a.get(), 0.5, Op::Miter, Op::ClosedPolygon, false));
    EXPECT_NEAR(areaOf(grown.get()), 9.0, 1e-9);
}

TEST(PolygonSetOperatorTest, ShrinkBeyondHalfTheWidthLeavesNothing)
{
    Op op;
    auto thin = polygon(square(0, 0, 2));
    op.addPolygon(thin.get(), Op::Subject, 0);
    // The square is 2 wide, so 1.5 from each side is more than it has. The member function then
    // gives an empty vector and the static one gives null; shrinking by 0.5 leaves a unit square.
    EXPECT_TRUE(op.offsetGeometry(-1.5, Op::Miter, Op::ClosedPolygon, true).empty());
    EXPECT_EQ(Op::offsetGeometry(thin.get(), -1.5, Op::Miter, Op::ClosedPolygon, true), nullptr);
    Owned<Geometry> shrunk(Op::offsetGeometry(thin.get(), -0.5, Op::Miter, Op::ClosedPolygon, true));
    EXPECT_NEAR(areaOf(shrunk.get()), 1.0, 1e-9);
}

TEST(PolygonSetOperatorTest, RoundOffsetsHaveBufferVertexDensity)
{
    // 30 segments a quadrant, whatever the radius: a fixed arc tolerance of
    // a quarter integer unit would give the unit square buffered by 10 some
    // 444,000 vertices.
    auto unit = polygon(square(0, 0, 1));
    for (double delta : { 0.001, 10.0, 5000.0 }) {
        Owned<Geometry> round(Op::offsetGeometry(unit.get(), delta, Op::Round, Op::ClosedPolygon, false));
        ASSERT_TRUE(round);
        const std::uint64_t vertices = static_cast<Polygon*>(round.get())->getExteriorRing()->getPointsCount();
        // Each of the four corners becomes a quarter circle of 30 segments, so 31 vertices, which
        // with the closing point makes 4 x 31 + 1 = 125. The bounds leave room for rounding in the
        // step count.
        EXPECT_GE(vertices, 118u) << delta;
        EXPECT_LE(vertices, 130u) << delta;
        const double pi = std::acos(-1.0);
        // The exact area is the square, plus a strip of width delta along its perimeter of 4, plus
        // a full circle from the four corners. Chords cut off about 0.05 percent of a circle at
        // 120 segments, which is within the 0.1 percent allowed.
        EXPECT_NEAR(areaOf(round.get()), 1 + 4 * delta + pi * delta * delta, 0.001 * pi * delta * delta) << delta;
    }
    // A point grows into a 120-gon.
    auto dot = line({ { 3, 3 } });
    Owned<Geometry> circle(Op::offsetGeometry(dot.get(), 2.0, Op::Round, Op::OpenRound, false));
    ASSERT_TRUE(circle);
    // 120 corners and the closing point.
    EXPECT_NEAR(static_cast<double>(static_cast<Polygon*>(circle.get())->getExteriorRing()->getPointsCount()), 121.0, 1.0);
}

}  // namespace
