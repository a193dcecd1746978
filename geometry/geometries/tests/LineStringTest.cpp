/*
 * Checks a line as an editable vertex list together with what is derived from it: length, closure,
 * envelope and change stamp. The prepared envelope is cached and does not follow edits; it has to
 * be reset before it is computed afresh. The change stamp does follow them, and non-const access
 * already counts as an edit, so the tests read through const references where the state must stay
 * put. Copies get their own stamp and no cached envelope.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>

#include "Fixtures.h"

using namespace Vel::Geometries;
using Vel::Geometries::test::Owned;

namespace {

// Builds a line vertex by vertex from x, y pairs. The caller owns the result.
LineString* line(std::initializer_list<std::pair<double, double>> xy)
{
    LineString* l = GeometryFactory::createLineString();
    for (const auto& p : xy)
        l->appendPoint(p.first, p.second);
    return l;
}

} // namespace

TEST(LineString, NewLineIsEmpty)
{
    Owned<LineString> l(GeometryFactory::createLineString());
    EXPECT_EQ(l->getPointsCount(), 0u);
    EXPECT_TRUE(l->isEmpty());
    EXPECT_EQ(l->getLength(), 0.0);
    // An empty line is not longer than 0, and it is not closed either, having no start or end to
    // compare.
    EXPECT_FALSE(l->isLonger(0));
    EXPECT_FALSE(l->isClosed());
    EXPECT_FALSE(l->getEnvelope().isValid());
    // The const overload only returns an envelope that already exists and gives null otherwise.
    // The cast selects it, since the non-const overload would create one.
    EXPECT_EQ(static_cast<const LineString*>(l.ptr)->getPreparedEnvelope(), nullptr);
    EXPECT_EQ(l->getGeometryType(), GeometryType_LineString);
    EXPECT_EQ(l->getDimension(), DimensionType_Line);
}

TEST(LineString, LengthStopsEarlyAndEnvelope)
{
    Owned<LineString> l(line({{0, 0}, {3, 4}, {3, 10}}));
    EXPECT_DOUBLE_EQ(l->getLength(), 11.0);
    // The segments measure 5 and 6, 11 in all. The comparison is strict, so 11 is not longer than
    // 11. For 5 the first segment is not enough and the second has to be added.
    EXPECT_TRUE(l->isLonger(10.999));
    EXPECT_FALSE(l->isLonger(11));
    EXPECT_TRUE(l->isLonger(5));
    const Envelope e = l->getEnvelope();
    EXPECT_EQ(e.getMinX(), 0.0);
    EXPECT_EQ(e.getMaxY(), 10.0);

    Owned<LineString> single(line({{2, 2}}));
    EXPECT_EQ(single->getLength(), 0.0);
    // Without a segment a line is longer than nothing, not even -1, although its length is 0.
    EXPECT_FALSE(single->isLonger(-1));
    // A single vertex is both start and end, so the line counts as closed.
    EXPECT_TRUE(single->isClosed());
}

TEST(LineString, AccessAndEditing)
{
    Owned<LineString> l(line({{1, 1}, {2, 2}, {3, 3}}));
    try {
        (*l.ptr)[3];
        FAIL();
    } catch (const std::out_of_range& e) {
        // The message text is part of the checked behaviour, so changing its wording breaks this
        // test.
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_TRUE(l->getPoint(2) == l->getEnd());
    EXPECT_TRUE(l->getStart() == Point(1, 1));

    l->insert(0, Point(0, 0));
    // Inserting at the index equal to the count is allowed and appends.
    l->insert(l->getPointsCount(), Point(4, 4));
    EXPECT_TRUE(l->getStart() == Point(0, 0));
    EXPECT_TRUE(l->getEnd() == Point(4, 4));
    // The line now runs from 0 to 4. Erasing index 1 removes (1, 1) and returns an iterator to its
    // successor (2, 2); the next call removes (0, 0) and (2, 2), leaving 3 and 4.
    auto it = l->erase(l->begin() + 1);
    EXPECT_TRUE(*it == Point(2, 2));
    l->erase(l->begin(), l->begin() + 2);
    EXPECT_EQ(l->getPointsCount(), 2u);

    l->reverse();
    EXPECT_TRUE(l->getStart() == Point(4, 4));
    double sum = 0;
    for (auto r = l->rbegin(); r != l->rend(); ++r)
        sum += r->getX();
    EXPECT_EQ(sum, 7.0);

    l->clear(true);
    EXPECT_TRUE(l->isEmpty());
}

TEST(LineString, ReverseKeepsTheMiddleVertex)
{
    Owned<LineString> l(line({{1, 1}, {2, 2}, {3, 3}}));
    l->setSRID(5);
    // The reversed line is a new object with the SRID of the source, which itself stays in its
    // order. With an odd number of vertices the middle one has no partner to swap with and must
    // still be copied.
    Owned<LineString> r(LineString::Reversation(l.ptr));
    EXPECT_TRUE(l->getStart() == Point(1, 1));
    EXPECT_EQ(r->getSRID(), 5);
    EXPECT_TRUE(r->getPoint(0) == Point(3, 3));
    EXPECT_TRUE(r->getPoint(1) == Point(2, 2));
    EXPECT_TRUE(r->getPoint(2) == Point(1, 1));

    GeoVectorT<Point> pts;
    pts.push_back(Point(0, 0));
    pts.push_back(Point(1, 0));
    pts.push_back(Point(0, 0));
    Owned<LinearRing> ring(GeometryFactory::createLinearRing(pts));
    Owned<LineString> rr(LineString::Reversation(ring.ptr));
    // The static type is LineString, but reversing a ring must give a ring.
    EXPECT_EQ(rr->getGeometryType(), GeometryType_LinearRing);
}

TEST(LineString, SridOfCopiesAndPreparedEnvelope)
{
    Owned<LineString> l(line({{0, 0}, {1, 1}}));
    l->setSRID(7);
    Envelope* prepared = l->getPreparedEnvelope();
    Owned<LineString> c(l->clone());
    EXPECT_EQ(c->getSRID(), 7);
    // The clone copies the SRID but not the cached envelope, which the const overload shows
    // without creating one.
    EXPECT_EQ(static_cast<const LineString*>(c.ptr)->getPreparedEnvelope(), nullptr);
    Owned<LineString> fromList(GeometryFactory::createLineString(l->getPoints()));
    // A bare vertex list carries no line SRID, so a line built from it starts at 0.
    EXPECT_EQ(fromList->getSRID(), 0);

    l->appendPoint(5, 5);
    // The new vertex at x = 5 is not seen: the cached box still ends at 1. Code that edits a line
    // must reset the envelope itself.
    EXPECT_EQ(l->getPreparedEnvelope()->getMaxX(), 1.0);
    // The pointer from the first call still refers to the cached box. Resetting it makes the next
    // non-const call compute the box from the current vertices.
    prepared->reset();
    EXPECT_EQ(l->getPreparedEnvelope()->getMaxX(), 5.0);
}

TEST(LineStringZ, LengthIncludesZButEnvelopeAndClosureDoNot)
{
    Owned<LineStringZ> l(GeometryFactory::createLineStringZ());
    l->appendPoint(0, 0, 0);
    l->appendPoint(3, 4, 12);
    // The length uses all three axes: the square root of 9 + 16 + 144 is 13, where the plane
    // length would be 5.
    EXPECT_DOUBLE_EQ(l->getLength(), 13.0);
    const Envelope e = l->getEnvelope();
    EXPECT_EQ(e.getMaxX(), 3.0);
    EXPECT_EQ(e.getMaxY(), 4.0);
    EXPECT_EQ(l->getGeometryType(), GeometryType_LineStringZ);
    EXPECT_EQ(l->getFlattenGeometryType(), GeometryType_LineString);

    Owned<LineStringZ> closed(GeometryFactory::createLineStringZ());
    closed->appendPoint(PointZ(0, 0, 0));
    closed->appendPoint(1, 1, 5);
    closed->appendPoint(0, 0, 9);
    // Start and end agree in x and y but have Z 0 and 9; closure ignores Z.
    EXPECT_TRUE(closed->isClosed());
}

TEST(LineString, MovedVertexListIsTakenOver)
{
    GeoVectorT<Point> pts(3);
    Owned<LineString> l(GeometryFactory::createLineString(std::move(pts)));
    EXPECT_EQ(l->getPointsCount(), 3u);
    // The line takes the vertices over and leaves the list empty but usable, as the following
    // push_back shows.
    EXPECT_EQ(pts.size(), 0u);
    pts.push_back(Point(1, 1));
    l->appendPoints(pts);
    EXPECT_EQ(l->getPointsCount(), 4u);
}

// The change stamp moves with every editing member and non-const accessor,
// stays put under const access, and is never shared with a copy.
TEST(LineString, ChangeStampFollowsEdits)
{
    Owned<LineString> l(line({{1, 1}, {2, 2}, {3, 3}}));
    // Reads go through this const reference, since the same calls on the owner would choose the
    // non-const overloads and move the stamp.
    const LineString& view = *l.ptr;
    const std::uint64_t start = view.getChangeStamp();
    EXPECT_NE(start, 0u);
    EXPECT_EQ(view.getChangeStamp(), start);
    double sum = view.getPoint(1).getX() + view.getStart().getY() + view.getEnd().getX() + view[0].getX();
    for (const Point& p : view)
        sum += p.getX();
    // The single reads give 2 + 1 + 3 + 1 = 7 and the loop 1 + 2 + 3 = 6.
    EXPECT_EQ(sum, 13.0);
    EXPECT_EQ(view.getChangeStamp(), start);

    Owned<LineString> copy(view.clone());
    EXPECT_NE(copy->getChangeStamp(), start);

    struct Edit {
        const char* name;
        void (*apply)(LineString&);
    };
    // The edits run one after another on the same line, so clear comes last and erase still finds
    // a vertex. The accessors are listed because a caller could write through what they return.
    // The erase entry gets its iterator through a const reference; a non-const begin would move
    // the stamp by itself and hide an erase that does not.
    const Edit edits[] = {
        {"getPoint", [](LineString& e) { e.getPoint(0); }},
        {"getPoints", [](LineString& e) { e.getPoints(); }},
        {"operator[]", [](LineString& e) { e[0]; }},
        {"begin", [](LineString& e) { e.begin(); }},
        {"end", [](LineString& e) { e.end(); }},
        {"rbegin", [](LineString& e) { e.rbegin(); }},
        {"rend", [](LineString& e) { e.rend(); }},
        {"getStart", [](LineString& e) { e.getStart(); }},
        {"getEnd", [](LineString& e) { e.getEnd(); }},
        {"reverse", [](LineString& e) { e.reverse(); }},
        {"appendPoint", [](LineString& e) { e.appendPoint(4, 4); }},
        {"appendPoints",
            [](LineString& e) {
                GeoVectorT<Point> more;
                more.push_back(Point(5, 5));
                e.appendPoints(more);
            }},
        {"insert", [](LineString& e) { e.insert(0, Point(0, 0)); }},
        {"erase", [](LineString& e) { e.erase(static_cast<const LineString&>(e).begin()); }},
        {"clear", [](LineString& e) { e.clear(true); }},
    };
    std::uint64_t previous = start;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply(*l.ptr);
        const std::uint64_t now = view.getChangeStamp();
        // Each stamp is compared with the one before and not with the start value, so every single
        // entry has to move it.
        EXPECT_NE(now, previous);
        EXPECT_NE(now, 0u);
        previous = now;
    }
}
