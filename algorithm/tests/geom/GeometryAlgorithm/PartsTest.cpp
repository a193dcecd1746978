// Parts, rings and vertex edits of whole geometries.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <gtest/gtest.h>

#include <Geometries/Envelope.h>
#include <Mathematics/Matrix3T.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::GeometryAlgorithm;
using Vel::Mathematics::Matrix3T;

namespace {

// Picks, lists and edits the parts of geometries. getGeometryByIndex returns pointers to parts of
// the source, while getPolygonWithoutHole builds a new geometry that the tests hold in Owned.
// Closing rings, transforming and moving vertices change the geometry in place, so the tests read
// the result back from the same object. Removing vertices can leave nothing, and then the caller's
// pointer becomes null.
TEST(GeometryAlgorithmParts, GeometryByIndex)
{
    auto poly = polygon(square(0, 0, 10), { square(1, 1, 1), square(5, 5, 1) });
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(poly.get(), 0, 0), poly->getExteriorRing());
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(poly.get(), 2, 0), poly->getInteriorRing(1));
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(poly.get(), 3, 0), nullptr);
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(poly.get(), -1, 0), nullptr);

    auto mp = multiPolygon(polygon(square(0, 0, 1)), polygon(square(5, 5, 1), { square(6, 6, 0.2) }));
    // The first index is the ring and the second the polygon. Ring 0 is the exterior, so ring 1 is
    // interior ring 0.
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(mp.get(), 1, 1), mp->getPolygon(1)->getInteriorRing(0));
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(mp.get(), 0, 5), nullptr);
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(mp.get(), 0, -1), nullptr);

    auto l = line({ { 0, 0 }, { 1, 1 } });
    // A single line has no parts to choose from, so both indices are ignored.
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(l.get(), 7, 9), l.get());
    auto pts = multiPoint({ { 0, 0 }, { 1, 1 } });
    // For a multi-point the second index names the member.
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(pts.get(), 0, 1), pts->getGeometry(1));
    // An index outside the members names nothing (instead of reading past the end).
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(pts.get(), 0, 2), nullptr);
    EXPECT_EQ(GeometryAlgorithm::getGeometryByIndex(nullptr, 0, 0), nullptr);
}

TEST(GeometryAlgorithmParts, DecompositionForwards)
{
    auto g = collection(line({ { 0, 0 }, { 1, 1 } }), polygon(square(0, 0, 10), { square(1, 1, 1) }), point(3, 3));
    GeoVectorT<const LineString*> rings;
    // Collects only the two polygon rings, and the call on geometry2LineStringAry below adds the
    // free line for 3. geometryLineString2PointAryConst does the opposite and takes vertices from
    // the free line alone.
    GeometryAlgorithm::geometryPolygon2LineStringAryConst(g.get(), rings);
    EXPECT_EQ(rings.size(), 2u);
    GeoVectorT<LineString*> lines;
    GeometryAlgorithm::geometry2LineStringAry(g.get(), lines);
    EXPECT_EQ(lines.size(), 3u);
    GeoVectorT<const Point*> lineVertices;
    GeometryAlgorithm::geometryLineString2PointAryConst(g.get(), lineVertices);
    EXPECT_EQ(lineVertices.size(), 2u);
    GeoVectorT<Point*> all;
    // With true, the closing vertex of a ring is left out, so each square gives 4 points though it
    // stores 5.
    GeometryAlgorithm::geometry2PointAry(g.get(), all, true);
    EXPECT_EQ(all.size(), 1u + 2u + 4u + 4u);
    GeoVectorT<const Geometry*> singles;
    // The polygon stays one member with its hole, so three members give three singles.
    GeometryAlgorithm::geometryMulti2SingleAryConst(g.get(), singles);
    EXPECT_EQ(singles.size(), 3u);
}

TEST(GeometryAlgorithmParts, CloseRing)
{
    auto open = line({ { 0, 0 }, { 5, 0 }, { 5, 5 } });
    // With false nothing is added, so the line keeps its three vertices.
    EXPECT_FALSE(GeometryAlgorithm::closeRing(open.get(), false));
    EXPECT_EQ(open->getPointsCount(), 3u);
    EXPECT_TRUE(GeometryAlgorithm::closeRing(open.get(), true));
    EXPECT_EQ(coordsOf(*open), (Coords{ { 0, 0 }, { 5, 0 }, { 5, 5 }, { 0, 0 } }));
    // The result tells whether a vertex was added: a line that is already closed gives false and
    // does not grow again.
    EXPECT_FALSE(GeometryAlgorithm::closeRing(open.get(), true));
    EXPECT_EQ(open->getPointsCount(), 4u);

    auto mp = multiPolygon(polygon(square(0, 0, 1)),
        polygon(square(5, 5, 5), { { { 6, 6 }, { 7, 6 }, { 7, 7 }, { 6, 7 } } }));
    // Only the hole of the second polygon is given without its closing vertex; one open ring
    // anywhere is enough for true.
    EXPECT_TRUE(GeometryAlgorithm::closeRing(mp.get(), true));
    EXPECT_TRUE(mp->getPolygon(1)->getInteriorRing(0)->isClosed());
    EXPECT_FALSE(GeometryAlgorithm::closeRing(point(1, 1).get(), true));
    EXPECT_TRUE(GeometryAlgorithm::closeRing(collection(point(1, 1), line({ { 0, 0 }, { 1, 0 }, { 1, 1 } })).get(), true));
}

TEST(GeometryAlgorithmParts, PolygonWithoutHole)
{
    auto mp = multiPolygon(polygon(square(0, 0, 10), { square(1, 1, 1) }), polygon(square(20, 0, 10), { square(21, 1, 1) }));
    Owned<Geometry> plain(GeometryAlgorithm::getPolygonWithoutHole(mp.get()));
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->getGeometryType(), GeometryType_MultiPolygon);
    const MultiPolygon* m = static_cast<const MultiPolygon*>(plain.get());
    ASSERT_EQ(m->getCount(), 2u);
    EXPECT_EQ(m->getPolygon(1)->getInteriorRingsCount(), 0u);
    EXPECT_EQ(coordsOf(*m->getPolygon(1)->getExteriorRing()), square(20, 0, 10));

    // Three different answers when there is no polygon: a plain line gives null, a ring becomes a
    // polygon, and a collection without polygons gives an empty collection, not null.
    EXPECT_EQ(GeometryAlgorithm::getPolygonWithoutHole(line({ { 0, 0 }, { 1, 1 } }).get()), nullptr);
    Owned<Geometry> fromRing(GeometryAlgorithm::getPolygonWithoutHole(ring(square(0, 0, 1)).get()));
    ASSERT_TRUE(fromRing);
    EXPECT_EQ(fromRing->getGeometryType(), GeometryType_Polygon);
    Owned<Geometry> fromCollection(GeometryAlgorithm::getPolygonWithoutHole(collection(point(0, 0)).get()));
    ASSERT_TRUE(fromCollection);
    EXPECT_EQ(static_cast<const GeometryCollection*>(fromCollection.get())->getCount(), 0u);
}

TEST(GeometryAlgorithmParts, MatrixTransform)
{
    auto g = collection(point(1, 1), polygon(square(0, 0, 2), { square(0.5, 0.5, 1) }), multiPoint({ { 3, 3 } }));
    // The shift sits in the last row, as vertices are multiplied as row vectors: (1, 1) becomes (1
    // + 5, 1 + 7) = (6, 8).
    GeometryAlgorithm::transformGeometry(Matrix3T<double>(1, 0, 0, 0, 1, 0, 5, 7, 1), g.get());
    EXPECT_EQ(*static_cast<const Point*>(g->getGeometry(0)), Point(6, 8));
    const Polygon* p = static_cast<const Polygon*>(g->getGeometry(1));
    EXPECT_EQ(coordsOf(*p->getExteriorRing()), square(5, 7, 2));
    EXPECT_EQ(coordsOf(*p->getInteriorRing(0)), square(5.5, 7.5, 1));
    EXPECT_EQ(static_cast<const MultiPoint*>(g->getGeometry(2))->getPoint(0), Point(8, 10));

    // Row vectors: (x, y, 1) times the rotation by a quarter turn gives (y, -x).
    auto l = line({ { 1, 0 } });
    GeometryAlgorithm::transformGeometry(Matrix3T<double>::Rotation(GeometryAlgorithm::GeoALG_PI / 2), l.get());
    // Compared with a tolerance because the cosine of a quarter turn is not exactly 0 in floating
    // point.
    EXPECT_NEAR(l->getPoint(0).getX(), 0, 1e-12);
    EXPECT_NEAR(l->getPoint(0).getY(), -1, 1e-12);
}

TEST(GeometryAlgorithmParts, VerticesInEnvelope)
{
    auto l = line({ { 0, 0 }, { 2, 2 }, { 4, 4 } });
    const Envelope onlyMiddle(1.5, 1.5, 2.5, 2.5);
    GeometryAlgorithm::moveVertexInEnvelope(l.get(), onlyMiddle, 1, -1);
    EXPECT_EQ(coordsOf(*l), (Coords{ { 0, 0 }, { 3, 1 }, { 4, 4 } }));
    // The first corner lies above the second, so the envelope holds no vertex and (0, 0) stays,
    // although it is one of the corners given.
    GeometryAlgorithm::moveVertexInEnvelope(l.get(), Envelope(5, 5, 0, 0), 1, 1);
    EXPECT_EQ(l->getPoint(0), Point(0, 0));

    auto poly = polygon(square(0, 0, 10), { square(4, 4, 2) });
    GeometryAlgorithm::moveVertexInEnvelope(static_cast<Geometry*>(poly.get()), Envelope(5.5, 5.5, 6.5, 6.5), 1, 1);
    // Vertex 2 of the hole, (6, 6), is the only one inside and moves by (1, 1).
    EXPECT_EQ(poly->getInteriorRing(0)->getPoint(2), Point(7, 7));

    AlgorithmVectorT<std::size_t> inside;
    GeometryAlgorithm::cacVertexInEnvelope(static_cast<const LineString*>(poly->getExteriorRing()),
        Envelope(-1, -1, 1, 11), inside);
    // The start (0, 0) is stored again as the closing vertex, so it is reported as both 0 and 4; 3
    // is (0, 10).
    EXPECT_EQ(toStd(inside), (std::vector<std::size_t>{ 0, 3, 4 }));

    GeoVectorT<const LineString*> lines;
    AlgorithmVectorT<AlgorithmVectorT<std::size_t>> indices;
    GeometryAlgorithm::cacVertexInEnvelope(static_cast<const Geometry*>(poly.get()), Envelope(3, 3, 5, 5), lines,
        indices);
    // Both lists run in step, one entry per ring. The exterior has no vertex inside but keeps its
    // empty entry, so indices[1] belongs to the hole.
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(indices.size(), 2u);
    EXPECT_TRUE(indices[0].empty());
    EXPECT_EQ(toStd(indices[1]), (std::vector<std::size_t>{ 0, 4 }));

    // Removing vertices normalises: a ring left too short takes its polygon with it.
    Geometry* g = polygon({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 12 }, { 0, 10 }, { 0, 0 } }).release();
    // g is a raw pointer released from its owner, because the call may set it to null. Here only
    // (5, 12) goes, leaving 5 of 6 vertices.
    GeometryAlgorithm::removeVertexInEnvelope(g, Envelope(4, 11, 6, 13));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(static_cast<Polygon*>(g)->getExteriorRing()->getPointsCount(), 5u);
    // Takes away (10, 0) and (10, 10). What remains, (0, 0), (0, 10), (0, 0), encloses nothing, so
    // the whole polygon is dropped.
    GeometryAlgorithm::removeVertexInEnvelope(g, Envelope(9, -1, 11, 11));
    EXPECT_EQ(g, nullptr);
}

} // namespace
