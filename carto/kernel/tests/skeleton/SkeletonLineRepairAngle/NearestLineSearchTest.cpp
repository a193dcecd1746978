#include <CartoKernel/line/NearestLineSearch.h>

#include <CartoKernel/line/LineStringDistance.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "skeleton/SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Vel;
using CartoKernel::LineStringDistance;
using CartoKernel::NearestLineSearch;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Random polylines, some sharing vertices so that ties occur.
std::vector<LineString*> randomLines(std::mt19937& random, int count)
{
    std::uniform_real_distribution<double> coordinate(0, 1000);
    std::uniform_int_distribution<int> vertices(2, 8);
    std::vector<LineString*> lines;
    for (int i = 0; i < count; ++i) {
        Geometries::GeoVectorT<Point> points;
        const int n = vertices(random);
        Point p(coordinate(random), coordinate(random));
        for (int k = 0; k < n; ++k) {
            points.push_back(p);
            p = Point(p.getX() + coordinate(random) / 20 - 25, p.getY() + coordinate(random) / 20 - 25);
        }
        if (i % 5 == 4)
            points.front() = lines.back()->getStart();
        lines.push_back(GeometryFactory::createLineString(points));
    }
    return lines;
}

} // namespace

// The indexed search answers as the scan over the list does (point, line,
// earlier line on ties), also after lines were taken out, moved and
// appended again.
TEST(NearestLineSearch, IndexedAnswersAreThoseOfTheScan)
{
    std::mt19937 random(7);
    std::vector<LineString*> lines = randomLines(random, 60);
    auto indexedList = KernelTest::listOf<Geometries::GeoVectorT<LineString*> >(lines);
    NearestLineSearch indexed(indexedList);
    indexed.buildIndex();
    auto scanList = KernelTest::listOf<Geometries::GeoVectorT<LineString*> >(lines);
    NearestLineSearch scan(scanList);

    std::uniform_real_distribution<double> coordinate(-100, 1100);
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    for (int round = 0; round < 200; ++round) {
        if (round % 10 == 9) {
            // Move one line's end and put it at the back of both lists.
            LineString* moved = lines[pick(random)];
            indexed.remove(moved);
            scan.remove(moved);
            moved->getPoints().back() = Point(coordinate(random), coordinate(random));
            indexed.append(moved);
            scan.append(moved);
        }
        // Query at random and at vertices (a point on a line is its own answer).
        const Point query = round % 3 == 0 ? lines[pick(random)]->getPoint(1)
                                           : Point(coordinate(random), coordinate(random));
        Point a, b;
        LineString* lineA = nullptr;
        LineString* lineB = nullptr;
        const bool foundA = indexed.nearest(query, a, lineA);
        const bool foundB = LineStringDistance::cacNearestPoint(query, scanList, b, lineB, false);
        ASSERT_EQ(foundA, foundB);
        EXPECT_EQ(a.getX(), b.getX());
        EXPECT_EQ(a.getY(), b.getY());
        EXPECT_EQ(lineA, lineB) << "round " << round;
    }
    EXPECT_EQ(std::vector<LineString*>(indexedList.begin(), indexedList.end()),
              std::vector<LineString*>(scanList.begin(), scanList.end()));
    for (LineString* line : lines)
        GeometryFactory::destoryGeometry(line);
}
