/*
 * Runs the search for the nearest points of two rings over pairs of known spacing and compares the
 * answer with the distance worked out by hand. Each row parses two polygons, hands their outer
 * rings to the operator and checks the points, the vertex indexes and, where asked, the end-to-end
 * flag. A copy of the operator must then give the same points. An operator without rings has to
 * answer false.
 */
#include <CartoOps/polygonrepair/DoubleLinearRingDistance.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace PolygonRepairTests {
namespace {

using Vel::CartoKernel::DoubleLinearRingDistance;
using Vel::Geometries::Point;

using RingDistanceGeometry = std::unique_ptr<Vel::Geometries::Geometry, Vel::Geometries::GeometryDestroyer>;

// The exterior ring of a WKT polygon, as a new ring.
std::unique_ptr<Vel::Geometries::LinearRing, Vel::Geometries::GeometryDestroyer> ringDistanceRing(const std::string& wkt)
{
    RingDistanceGeometry polygon(Vel::GeosBridge::GeometryAlgo::geometryFromWKT(wkt.c_str()));
    const auto* shape = dynamic_cast<const Vel::Geometries::Polygon*>(polygon.get());
    EXPECT_NE(shape, nullptr) << wkt;
    // The ring belongs to the polygon, which is destroyed on return, so a clone is handed out.
    // When the text is no polygon an empty ring takes its place: the failure is recorded and
    // callers still get an object.
    return std::unique_ptr<Vel::Geometries::LinearRing, Vel::Geometries::GeometryDestroyer>(
        shape != nullptr ? shape->getExteriorRing()->clone() : Vel::Geometries::GeometryFactory::createLinearRing());
}

TEST(DoubleLinearRingDistanceTest, NearestPointsAndSkeletonsEndToEnd)
{
    struct Case {
        const char* name;
        const char* ringA;
        const char* ringB;
        double buffer;
        bool found;
        double distance;  // of the answered points, when found
        int extend;  // -1: not asked
    };
    // In the first row the rings are 10 apart in x and in y, beyond the buffer of 5. In the
    // staggered row the nearest vertices, such as (2, 10) and (1, 11), are about 1.41 apart, so a
    // search among vertices alone would miss the distance of 1.
    const Case cases[] = {
        {"farther apart than the buffer in both coordinates", "POLYGON((0 0,10 0,10 10,0 10,0 0))",
            "POLYGON((20 20,30 20,30 30,20 30,20 20))", 5, false, 0, -1},
        // Vertices 2 apart on A's top edge and offset by 1 on B's bottom
        // edge: the nearest pair is a vertex and its projection, 1 apart.
        {"staggered parallel edges", "POLYGON((0 0,10 0,10 10,8 10,6 10,4 10,2 10,0 10,0 0))",
            "POLYGON((1 11,3 11,5 11,7 11,9 11,9 21,1 21,1 11))", 3, true, 1, -1},
        {"long outlines end to end", "POLYGON((0 0,100 0,100 10,0 10,0 0))",
            "POLYGON((103 0,203 0,203 10,103 10,103 0))", 5, true, 3, 1},
        {"long outlines side by side", "POLYGON((0 0,100 0,100 10,0 10,0 0))",
            "POLYGON((0 13,100 13,100 23,0 23,0 13))", 5, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = ringDistanceRing(c.ringA);
        auto b = ringDistanceRing(c.ringB);
        DoubleLinearRingDistance* distance = DoubleLinearRingDistance::create();
        // The operator receives raw pointers, while a and b keep ownership and outlive it within
        // the loop body.
        distance->setLinearRingA(a.get());
        distance->setLinearRingB(b.get());
        distance->setBufferDis(c.buffer);
        // Start values no real answer has: on a miss they must come back unchanged, and on a hit
        // 99 would fail the index check, as no ring has more than nine points.
        Point onA(1e60, 1e60), onB(1e60, 1e60);
        std::uint64_t indexA = 99, indexB = 99;
        EXPECT_EQ(distance->process(onA, onB, indexA, indexB), c.found);
        if (c.found) {
            EXPECT_NEAR(Point::Distance(onA, onB, true), c.distance, 1e-9);
            EXPECT_LT(indexA, a->getPointsCount());
            EXPECT_LT(indexB, b->getPointsCount());
        } else {
            EXPECT_EQ(onA.getX(), 1e60);
            EXPECT_EQ(indexA, 99u);
        }
        // A copy answers alike with its own indexes.
        DoubleLinearRingDistance copy(*distance);
        Point copyA, copyB;
        // Reuses indexA and indexB, so the checks on the first answer have to stand before this
        // call.
        EXPECT_EQ(copy.process(copyA, copyB, indexA, indexB), c.found);
        if (c.found) {
            EXPECT_EQ(copyA, onA);
            EXPECT_EQ(copyB, onB);
        }
        if (c.extend >= 0) {
            EXPECT_EQ(distance->isExtend(), c.extend == 1);
        }
        DoubleLinearRingDistance::destroy(distance);
        // destroy takes the pointer by reference and sets it to null.
        EXPECT_EQ(distance, nullptr);
    }
    DoubleLinearRingDistance missing;
    Point p, q;
    std::uint64_t i = 0, j = 0;
    EXPECT_FALSE(missing.process(p, q, i, j));
    EXPECT_FALSE(missing.isExtend());
}

} // namespace
} // namespace PolygonRepairTests
