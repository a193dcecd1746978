// Overlaps between a building and its huts removed: the four classes of
// huts, the result slots per clip geometry, and the slot of a clip geometry
// without polygons.

#include <RefineKernel/PolygonAnalysis/PolygonAdjuster.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

// Runs the adjuster on a 10 x 10 building and huts given as WKT, and compares the adjusted
// building and huts with areas worked out by hand. Each test sets the shared tolerances, stores
// the subject and the clip geometries, calls dealProcess() and only then reads the results, one
// slot per clip geometry in the order added. The result pointers are never freed here, whereas
// inputs are either lent with false or released to the adjuster with true. The small helpers
// accept null, since a dropped hut leaves a null slot.
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> AdjusterGeometryPtr;

AdjusterGeometryPtr adjusterWkt(const char* wkt)
{
    // The check is EXPECT and not ASSERT because a fatal gtest assertion can only be used in a
    // function returning void. A text that does not parse is reported and null goes back to the
    // caller.
    AdjusterGeometryPtr geometry(GeometryAlgo::geometryFromWKT(wkt));
    EXPECT_TRUE(geometry) << wkt;
    return geometry;
}

double adjusterArea(const Geometry* geometry) { return geometry ? GeometryAlgo::getArea(geometry) : 0.0; }

// Area shared by two geometries, 0 when either is null or the intersection yields none. The
// intersection is a new geometry, freed on return.
double adjusterOverlap(const Geometry* a, const Geometry* b)
{
    if (a == nullptr || b == nullptr)
        return 0.0;
    AdjusterGeometryPtr overlap(GeometryAlgo::intersection(a, b));
    return adjusterArea(overlap.get());
}

// Null counts as 0 parts and a multipolygon as its members. Anything else is 1, so a hut reads the
// same whether it comes back as a polygon or as a multipolygon of one.
std::size_t adjusterPartCount(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon)
        return static_cast<const Geometries::MultiPolygon*>(geometry)->getCount();
    return 1;
}

const char* const kAdjusterBuilding = "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))";

// Offset 0.5, shrink 0.2, intersect area 1, remain area 0.5.
void adjusterSetUp(PolygonAdjuster& adjuster, bool crossProcess)
{
    // The offset is the width of the band kept free round the building, so a hut reaching out to x
    // = 14 keeps its outside from x = 10.5. The shrink comes off every side of a piece inside the
    // building: 3 x 3 becomes 2.6 x 2.6.
    adjuster.setOffsetEpsilon(0.5);
    adjuster.setShrinkEpsilon(0.2);
    // Separates small overlaps from large ones: 0.2 x 4 = 0.8 leaves the building whole, 2 x 4 = 8
    // is cut out of it.
    adjuster.setIntersectAreaEpsilon(1.0);
    adjuster.setRemainAreaEpsilon(0.5);
    adjuster.setCrossProcess(crossProcess);
    adjuster.setFuzzyTolerance(1e-6);
    adjuster.setIntersectionEpsilon(1e-9);
    adjuster.setRedundancyVertexTolerance(1e-6);
}

// One hut against the standard building. The slot's area and part count are not looked at when
// slotNull is set, so those rows carry 0 there.
struct AdjusterCase {
    const char* name;
    const char* hut;
    bool crossProcess;
    // The expected slot: null, or its area and number of parts.
    bool slotNull;
    double slotArea;
    std::size_t slotParts;
    double subjectArea;
    std::size_t subjectHoles;
};

TEST(PolygonAdjusterTest, EachClassOfHutIsAdjustedAsItsRuleSays)
{
    // The building grown by the shrink of 0.2: 100, four side strips of 10 x 0.2 making 8, and
    // four quarter circles of radius 0.2 making 0.126, in all about 108.126. The outer hut of 20 x
    // 20 is left with about 291.874.
    const double grownBuilding = 100.0 + 4 * 10 * 0.2 + M_PI * 0.04;
    const AdjusterCase cases[] = {
        {"apart", "POLYGON((20 0, 22 0, 22 2, 20 2, 20 0))", false, false, 4.0, 1, 100.0, 0},
        {"small inner hut dropped", "POLYGON((2 2, 2.5 2, 2.5 2.5, 2 2.5, 2 2))", false, true, 0, 0, 100.0, 0},
        {"inner hut cut out and shrunk", "POLYGON((2 2, 5 2, 5 5, 2 5, 2 2))", false, false, 2.6 * 2.6, 1, 91.0, 1},
        {"outer hut holed round the grown building", "POLYGON((-5 -5, 15 -5, 15 15, -5 15, -5 -5))", false, false,
         400.0 - grownBuilding, 1, 100.0, 0},
        // Outside the band 3.5 x 4, the overlap 2 x 4 shrunk to 1.6 x 3.6.
        {"large crossing overlap", "POLYGON((8 2, 14 2, 14 6, 8 6, 8 2))", false, false, 14.0 + 1.6 * 3.6, 2, 92.0,
         0},
        {"small crossing overlap keeps its outside", "POLYGON((9.8 2, 14 2, 14 6, 9.8 6, 9.8 2))", false, false,
         14.0, 1, 100.0, 0},
        {"small crossing overlap within the band", "POLYGON((9.8 2, 10.3 2, 10.3 6, 9.8 6, 9.8 2))", false, true, 0,
         0, 100.0, 0},
        {"small crossing overlap, cross process, one piece outside", "POLYGON((9.8 2, 14 2, 14 6, 9.8 6, 9.8 2))",
         true, false, 14.0, 1, 100.0, 0},
    };
    for (const AdjusterCase& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonAdjuster adjuster;
        adjusterSetUp(adjuster, c.crossProcess);
        AdjusterGeometryPtr building = adjusterWkt(kAdjusterBuilding);
        AdjusterGeometryPtr hut = adjusterWkt(c.hut);
        // Lent, not given: building and hut stay with their smart pointers, which outlast every
        // read of the results below.
        adjuster.setSubjectPolygon(building.get(), false);
        adjuster.addClipPolygon(hut.get(), false);
        adjuster.dealProcess();

        const Geometry* subject = adjuster.getResultSubjectPolygons();
        ASSERT_NE(subject, nullptr);
        // The tolerance of 0.01 covers the rounded corners of the grown building, which a buffer
        // draws as short straight segments and so slightly under the true circle.
        EXPECT_NEAR(adjusterArea(subject), c.subjectArea, 0.01);
        // Must be fatal, since the cast on the next line is valid only for a plain polygon.
        ASSERT_EQ(subject->getGeometryType(), Geometries::GeometryType_Polygon);
        EXPECT_EQ(static_cast<const Geometries::Polygon*>(subject)->getInteriorRingsCount(), c.subjectHoles);
        // A dropped hut still has its slot, holding null, so the size is 1 in every case and index
        // 0 can be read.
        ASSERT_EQ(adjuster.getResultClipPolygons().size(), 1u);
        const Geometry* slot = adjuster.getResultClipPolygons()[0];
        if (c.slotNull) {
            EXPECT_EQ(slot, nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_NEAR(adjusterArea(slot), c.slotArea, 0.01);
        EXPECT_EQ(adjusterPartCount(slot), c.slotParts);
        EXPECT_LT(adjusterOverlap(subject, slot), 1e-6);
        EXPECT_EQ(GeometryAlgo::isValid(slot), 1);
    }
}

// The hole takes the hut's full outline, not the shrunk one. This slanted hut has an area of 8, so
// the building keeps 92 and the union with the untouched hut must give back the full 100.
TEST(PolygonAdjusterTest, InnerHutLeavesAHoleOfItsExactShape)
{
    PolygonAdjuster adjuster;
    adjusterSetUp(adjuster, false);
    AdjusterGeometryPtr building = adjusterWkt(kAdjusterBuilding);
    AdjusterGeometryPtr hut = adjusterWkt("POLYGON((2 2, 5 2, 6 4, 3 5, 2 2))");
    // Ownership moves to the adjuster, which is why a second copy of the building is parsed below
    // for the comparison.
    adjuster.setSubjectPolygon(building.release(), true);
    adjuster.addClipPolygon(hut.get(), false);
    adjuster.dealProcess();
    AdjusterGeometryPtr filled(GeometryAlgo::Union(adjuster.getResultSubjectPolygons(), hut.get()));
    AdjusterGeometryPtr whole = adjusterWkt(kAdjusterBuilding);
    EXPECT_NEAR(adjusterArea(filled.get()), 100.0, 1e-9);
    EXPECT_NEAR(adjusterArea(adjuster.getResultSubjectPolygons()) + adjusterArea(hut.get()), 100.0, 1e-9);
    // The exact test compares vertex by vertex and fails if the union starts its ring elsewhere or
    // keeps an extra point on a side. The topological one then decides.
    EXPECT_TRUE(GeometryAlgo::equalsexact(filled.get(), whole.get(), 1e-9) ||
                GeometryAlgo::equals(filled.get(), whole.get()));
}

// The band would cut the hut in two: with cross process on the hut stays
// whole and the building gives way to it; with it off the hut keeps both
// outside pieces.
TEST(PolygonAdjusterTest, HutThatTheBandCutsInTwo)
{
    // The overlap is 10 x 0.05 = 0.5, under the limit of 1, so this is a small crossing. The band
    // reaches from x = -0.5 to 10.5 and up to y = 10.5, above the strip's top at 10.4, and leaves
    // a piece of about 2.5 x 0.45 at each end.
    const char* strip = "POLYGON((-3 9.95, 13 9.95, 13 10.4, -3 10.4, -3 9.95))";
    for (bool crossProcess : {false, true}) {
        SCOPED_TRACE(crossProcess ? "cross process" : "plain");
        PolygonAdjuster adjuster;
        adjusterSetUp(adjuster, crossProcess);
        AdjusterGeometryPtr building = adjusterWkt(kAdjusterBuilding);
        AdjusterGeometryPtr hut = adjusterWkt(strip);
        adjuster.setSubjectPolygon(building.get(), false);
        adjuster.addClipPolygon(hut.get(), false);
        adjuster.dealProcess();
        const Geometry* subject = adjuster.getResultSubjectPolygons();
        const Geometry* slot = adjuster.getResultClipPolygons()[0];
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(subject, nullptr);
        if (crossProcess) {
            EXPECT_TRUE(GeometryAlgo::equals(slot, hut.get()));
            // Cut back by the hut grown by the offset: below y = 9.45.
            EXPECT_LT(adjusterArea(subject), 94.6);
            // Lower bound of the cut: 10 x 9.45 = 94.5 should remain, so the two limits enclose it
            // closely.
            EXPECT_GT(adjusterArea(subject), 94.0);
            // Grown by 0.49, a little less than the offset of 0.5, so that the common edge and the
            // rounded ends do not count as overlap.
            AdjusterGeometryPtr grown(GeometryAlgo::buffer(hut.get(), 0.49));
            EXPECT_LT(adjusterOverlap(subject, grown.get()), 1e-6);
        } else {
            EXPECT_EQ(adjusterPartCount(slot), 2u);
            // The overlap of 0.5 is too small to be taken from the building, which therefore stays
            // whole.
            EXPECT_NEAR(adjusterArea(subject), 100.0, 1e-9);
            EXPECT_LT(adjusterOverlap(subject, slot), 1e-6);
        }
    }
}

// Slots count clip geometries, not polygons: a multipolygon fills one slot however many of its
// parts survive, and null stands for one that lost them all. Callers can therefore match results
// to inputs by index.
TEST(PolygonAdjusterTest, ResultSlotsFollowTheClipGeometries)
{
    struct SlotCase {
        const char* name;
        std::vector<const char*> clips;
        // Per slot: -1 null, else the number of parts; 0 a non-polygon clone.
        std::vector<int> parts;
    };
    // The 0.5 x 0.5 squares have an area of 0.25 and are dropped. The 3 x 3 huts inside and the 2
    // x 2 ones outside survive.
    const SlotCase cases[] = {
        {"multipolygon with two surviving parts",
         {"MULTIPOLYGON(((2 2, 5 2, 5 5, 2 5, 2 2)), ((20 20, 22 20, 22 22, 20 22, 20 20)))"},
         {2}},
        {"multipolygon with one part dropped",
         {"MULTIPOLYGON(((2 2, 2.5 2, 2.5 2.5, 2 2.5, 2 2)), ((20 20, 22 20, 22 22, 20 22, 20 20)))"},
         {1}},
        {"multipolygon with every part dropped",
         {"MULTIPOLYGON(((2 2, 2.5 2, 2.5 2.5, 2 2.5, 2 2)), ((6 6, 6.5 6, 6.5 6.5, 6 6.5, 6 6)))"},
         {-1}},
        // The line keeps its own slot, so the huts after it keep theirs.
        {"clip line between two huts",
         {"POLYGON((20 0, 22 0, 22 2, 20 2, 20 0))", "LINESTRING(0 0, 30 30)",
          "POLYGON((2 2, 2.5 2, 2.5 2.5, 2 2.5, 2 2))", "POLYGON((2 6, 5 6, 5 9, 2 9, 2 6))"},
         {1, 0, -1, 1}},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonAdjuster adjuster;
        adjusterSetUp(adjuster, false);
        AdjusterGeometryPtr building = adjusterWkt(kAdjusterBuilding);
        adjuster.setSubjectPolygon(building.get(), false);
        // Each clip is released into the adjuster, so the test holds no pointer to it afterwards.
        for (const char* wkt : c.clips)
            adjuster.addClipPolygon(adjusterWkt(wkt).release(), true);
        adjuster.dealProcess();
        const auto& slots = adjuster.getResultClipPolygons();
        // Fatal, because the loop uses the same index for the slots and the expected parts.
        ASSERT_EQ(slots.size(), c.parts.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.parts[i] < 0) {
                EXPECT_EQ(slots[i], nullptr);
            } else if (c.parts[i] == 0) {
                ASSERT_NE(slots[i], nullptr);
                EXPECT_EQ(slots[i]->getGeometryType(), Geometries::GeometryType_LineString);
            } else {
                ASSERT_NE(slots[i], nullptr);
                EXPECT_EQ(adjusterPartCount(slots[i]), std::size_t(c.parts[i]));
            }
        }
    }
}

// With a null subject there is nothing to clip against, so the huts return unchanged and the
// subject result is null. The later steps use the same adjuster to show what a new run keeps and
// what reset() clears.
TEST(PolygonAdjusterTest, WithoutSubjectEveryClipComesBackAsItWas)
{
    PolygonAdjuster adjuster;
    adjusterSetUp(adjuster, false);
    AdjusterGeometryPtr hut = adjusterWkt("POLYGON((2 2, 5 2, 5 5, 2 5, 2 2))");
    AdjusterGeometryPtr many = adjusterWkt("MULTIPOLYGON(((0 0, 1 0, 1 1, 0 0)), ((3 3, 4 3, 4 4, 3 3)))");
    adjuster.addClipPolygon(hut.get(), false);
    adjuster.addClipPolygon(many.get(), false);
    adjuster.setSubjectPolygon(nullptr, false);
    adjuster.dealProcess();
    EXPECT_EQ(adjuster.getResultSubjectPolygons(), nullptr);
    ASSERT_EQ(adjuster.getResultClipPolygons().size(), 2u);
    EXPECT_TRUE(GeometryAlgo::equals(adjuster.getResultClipPolygons()[0], hut.get()));
    EXPECT_TRUE(GeometryAlgo::equals(adjuster.getResultClipPolygons()[1], many.get()));

    // A second run and a new subject replace what the first left.
    AdjusterGeometryPtr building = adjusterWkt(kAdjusterBuilding);
    // The clips are not added again: the ones stored before the first run serve the second.
    // Storing the same lent building twice must do no harm either.
    adjuster.setSubjectPolygon(building.get(), false);
    adjuster.setSubjectPolygon(building.get(), false);
    adjuster.dealProcess();
    ASSERT_NE(adjuster.getResultSubjectPolygons(), nullptr);
    // Only the 3 x 3 hut is cut out, 100 - 9 = 91. Both triangles of the multipolygon lie inside
    // too, but at 0.5 each they are under the limit of 1 and take nothing.
    EXPECT_NEAR(adjusterArea(adjuster.getResultSubjectPolygons()), 91.0, 1e-9);
    adjuster.reset();
    // After a reset the subject is null and the slot list is empty, not a list of nulls.
    EXPECT_EQ(adjuster.getResultSubjectPolygons(), nullptr);
    EXPECT_TRUE(adjuster.getResultClipPolygons().empty());
}

// GEOS cannot intersect a self-crossing hut with the building: the hut stays
// as it was instead of being deleted, and the next hut is still clipped.
TEST(PolygonAdjusterTest, FailedOperationKeepsTheHut)
{
    PolygonAdjuster adjuster;
    adjusterSetUp(adjuster, false);
    AdjusterGeometryPtr building = adjusterWkt(kAdjusterBuilding);
    AdjusterGeometryPtr bowtie = adjusterWkt("POLYGON((8 2, 14 6, 14 2, 8 6, 8 2))");
    AdjusterGeometryPtr hut = adjusterWkt("POLYGON((-4 2, 2 2, 2 6, -4 6, -4 2))");
    // Shows first that GEOS really gives no result for this pair. If it did, the rest would no
    // longer exercise the failure path, so the test stops at the assertion.
    AdjusterGeometryPtr failed(GeometryAlgo::intersection(building.get(), bowtie.get()));
    ASSERT_EQ(failed, nullptr);
    adjuster.setSubjectPolygon(building.get(), false);
    adjuster.addClipPolygon(bowtie.get(), false);
    adjuster.addClipPolygon(hut.get(), false);
    adjuster.dealProcess();
    const auto& slots = adjuster.getResultClipPolygons();
    ASSERT_EQ(slots.size(), 2u);
    ASSERT_NE(slots[0], nullptr);
    // A tolerance of 0 asks for the same vertices in the same order, so even a repaired bowtie
    // would not pass.
    EXPECT_TRUE(GeometryAlgo::equalsexact(slots[0], bowtie.get(), 0.0));
    ASSERT_NE(slots[1], nullptr);
    // Only the second hut is cut out: its overlap is x 0 to 2 by y 2 to 6, so 100 - 8 = 92. The
    // bowtie takes nothing from the building.
    EXPECT_NEAR(adjusterArea(adjuster.getResultSubjectPolygons()), 92.0, 1e-9);
    EXPECT_LT(adjusterOverlap(adjuster.getResultSubjectPolygons(), slots[1]), 1e-6);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
