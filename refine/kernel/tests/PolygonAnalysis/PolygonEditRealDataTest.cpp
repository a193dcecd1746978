// The Liechtenstein buildings adjusted against the buildings that overlap
// them, and cut by the footways that cross them; judged with GEOS. Built
// only with shapelib.
#if defined(VEL_TEST_HAVE_SHAPELIB)

#include <RefineKernel/PolygonAnalysis/BuildingSplitRefRoad.h>
#include <RefineKernel/PolygonAnalysis/PolygonAdjuster.h>

#include "support/ShapeLayerReader.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a compiler without
// that operator could not parse it in the same condition.
#define VEL_POLYGON_EDIT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own. Should both branches apply, the repeated
// definition is identical and therefore allowed.
#define VEL_POLYGON_EDIT_SANITIZED 1
#endif

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Envelope;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> EditGeometryPtr;

#if defined(VEL_POLYGON_EDIT_SANITIZED)
// The sanitizer build takes every fourth building, and every eighth for
// the corner roads.
const std::size_t kEditSubjectEvery = 4;
// The strides thin out only the buildings under test; the neighbours and footways are still
// searched in full, so each remaining case is the same as in the normal build.
const std::size_t kEditNotchEvery = 8;
#else
const std::size_t kEditSubjectEvery = 1;
const std::size_t kEditNotchEvery = 1;
#endif

// Null counts as no area, so a missing intersection or difference can be measured without a check
// at the call.
double editArea(const Geometry* geometry) { return geometry ? GeometryAlgo::getArea(geometry) : 0.0; }

// Owns and frees the intersection; callers get only its area, and 0 where there is none.
double editOverlap(const Geometry* a, const Geometry* b)
{
    EditGeometryPtr overlap(GeometryAlgo::intersection(a, b));
    return editArea(overlap.get());
}

// Two parallel lists: box i belongs to polygon i. The boxes are kept so that the pair searches
// need not ask the geometry each time.
struct EditBuildings {
    std::vector<KernelTest::OwnedPolygon> polygons;
    std::vector<Envelope> boxes;
};

EditBuildings editLoadBuildings(const std::string& folder)
{
    EditBuildings out;
    KernelTest::ShapeLayerReader layer(folder, "buildings");
    for (auto& entry : layer.polygons()) {
        // The box has to be read before the next line moves the polygon away and leaves the
        // entry's pointer empty.
        out.boxes.push_back(entry.second->getEnvelope());
        out.polygons.push_back(std::move(entry.second));
    }
    return out;
}

TEST(PolygonEditRealDataTest, OverlappingBuildingsAdjusted)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/buildings.shp"))
        GTEST_SKIP() << "no Liechtenstein buildings";
    const EditBuildings buildings = editLoadBuildings(folder);
    std::size_t subjects = 0, huts = 0, dropped = 0;
    for (std::size_t i = 0; i < buildings.polygons.size(); i += kEditSubjectEvery) {
        const Geometry* subject = buildings.polygons[i].get();
        std::vector<const Geometry*> around;
        // The search runs over all buildings, not only the tested ones. The box comparison stands
        // first in the condition, so that GEOS is asked only about pairs whose boxes meet.
        for (std::size_t j = 0; j < buildings.polygons.size(); ++j) {
            if (j != i && Envelope::Intersection(buildings.boxes[i], buildings.boxes[j]) &&
                GeometryAlgo::intersects(subject, buildings.polygons[j].get()))
                around.push_back(buildings.polygons[j].get());
        }
        if (around.empty())
            continue;
        ++subjects;
        // A new adjuster for each subject, so no clip polygon or result of the previous building
        // can reach this one.
        PolygonAdjuster adjuster;
        adjuster.setOffsetEpsilon(0.5);
        adjuster.setShrinkEpsilon(0.5);
        adjuster.setIntersectAreaEpsilon(1.0);
        adjuster.setRemainAreaEpsilon(1.0);
        adjuster.setFuzzyTolerance(1e-6);
        adjuster.setIntersectionEpsilon(1e-9);
        adjuster.setRedundancyVertexTolerance(1e-6);
        // The buildings stay owned by the loaded list and serve again as subjects or neighbours in
        // later rounds, so the adjuster must neither free nor alter them despite the const_cast.
        adjuster.setSubjectPolygon(const_cast<Geometry*>(subject), false);
        for (const Geometry* hut : around)
            adjuster.addClipPolygon(const_cast<Geometry*>(hut), false);
        adjuster.dealProcess();
        const Geometry* result = adjuster.getResultSubjectPolygons();
        // There must be one slot per clip polygon, with a dropped one kept as null. A mismatch
        // ends the test.
        ASSERT_EQ(adjuster.getResultClipPolygons().size(), around.size()) << "building " << i;
        // A null subject is accepted: the adjustment may leave nothing of it. The overlap check
        // below is then left out as well.
        if (result != nullptr) {
            // Compared with 1 rather than taken as true, so that an error code does not pass for a
            // valid geometry.
            EXPECT_EQ(GeometryAlgo::isValid(result), 1) << "building " << i;
        }
        for (const Geometry* slot : adjuster.getResultClipPolygons()) {
            ++huts;
            if (slot == nullptr) {
                ++dropped;
                continue;
            }
            EXPECT_EQ(GeometryAlgo::isValid(slot), 1) << "building " << i;
            if (result != nullptr) {
                // The allowed overlap is the same 1.0 that was set as the intersect area epsilon
                // above; the two numbers have to change together.
                EXPECT_LE(editOverlap(result, slot), 1.0) << "building " << i;
            }
        }
    }
    // Without this the test would also pass if the data held no overlapping buildings and nothing
    // had been checked.
    EXPECT_GT(subjects, 0u);
    // The counts go into the test report only; how many huts are dropped is not judged.
    RecordProperty("subjects", int(subjects));
    RecordProperty("huts", int(huts));
    RecordProperty("dropped", int(dropped));
}

TEST(PolygonEditRealDataTest, BuildingsCutByFootways)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/buildings.shp") || !std::filesystem::exists(folder + "/roads.shp"))
        GTEST_SKIP() << "no Liechtenstein buildings and roads";
    const EditBuildings buildings = editLoadBuildings(folder);
    KernelTest::ShapeLayerReader roads(folder, "roads");
    std::vector<KernelTest::OwnedGeometry> footways;
    for (int r = 0; r < roads.count(); ++r) {
        if (roads.text(r, "highway") != "footway")
            continue;
        // One road record may yield several lines, and each becomes a footway of its own.
        for (auto& line : roads.linesOf(r))
            footways.push_back(std::move(line));
    }
    // Filled in the order of the footways, so index j below means the same line in both lists.
    std::vector<Envelope> footwayBoxes;
    for (const auto& line : footways)
        footwayBoxes.push_back(line->getEnvelope());

    std::size_t crossed = 0, cut = 0;
    for (std::size_t i = 0; i < buildings.polygons.size(); i += kEditSubjectEvery) {
        const Geometries::Polygon* building = buildings.polygons[i].get();
        std::vector<const Geometries::LineString*> lines;
        for (std::size_t j = 0; j < footways.size(); ++j) {
            if (Envelope::Intersection(buildings.boxes[i], footwayBoxes[j]) &&
                GeometryAlgo::intersects(building, footways[j].get()))
                lines.push_back(static_cast<const Geometries::LineString*>(footways[j].get()));
        }
        if (lines.empty())
            continue;
        ++crossed;
        // All footways that meet the building go into one splitter, so the cuts are judged
        // together and not line by line.
        BuildingSplitRefRoad splitter;
        splitter.setCutLengthEpsilon(30.0);
        splitter.setCutLengthRatioEpsilon(1.0);
        splitter.setFuzzyTolerance(1e-6);
        splitter.setIntersectionEpsilon(1e-9);
        splitter.setRedundancyVertexTolerance(1e-6);
        splitter.setPolygon(building);
        for (const Geometries::LineString* line : lines)
            splitter.addLine(line, 2.0);
        const bool wasCut = splitter.dealSplit();
        // A reference to the splitter's own list, so the pieces must be used before the splitter
        // goes out of scope at the end of the round.
        const auto& pieces = splitter.getResPolygons();
        ASSERT_FALSE(pieces.empty());
        if (!wasCut) {
            ASSERT_EQ(pieces.size(), 1u);
            // GEOS equality compares the shapes, so a different starting vertex or an extra vertex
            // on a side does not matter.
            EXPECT_TRUE(GeometryAlgo::equals(pieces[0], building));
            continue;
        }
        ++cut;
        // What a cut removes lies in the buffers of the footways inside the
        // building.
        EditGeometryPtr inside;
        for (const Geometries::LineString* line : lines) {
            // The footway is clipped before it is grown. Otherwise a stretch running just outside
            // a wall would add its buffer to the permitted area, although it never enters the
            // building.
            EditGeometryPtr part(GeometryAlgo::intersection(line, building));
            // The buffer distance 1.0 is half of the 2.0 given to addLine.
            EditGeometryPtr grown(part ? GeometryAlgo::buffer(part.get(), 1.0) : nullptr);
            // In the first round the union so far is null. The new union is made before reset
            // frees the old one, which is still its input.
            inside.reset(GeometryAlgo::Union(inside.get(), grown.get()));
        }
        double area = 0.0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            EXPECT_EQ(GeometryAlgo::isValid(pieces[k]), 1) << "building " << i;
            EditGeometryPtr outside(GeometryAlgo::difference(pieces[k], building));
            EXPECT_LT(editArea(outside.get()), 1e-6) << "building " << i;
            // Each pair is tested once: three pieces give 0-1, 0-2 and 1-2.
            for (std::size_t l = k + 1; l < pieces.size(); ++l)
                EXPECT_LT(editOverlap(pieces[k], pieces[l]), 1e-6) << "building " << i;
            area += editArea(pieces[k]);
        }
        // The difference is the removed area only because the checks above hold the pieces to be
        // inside the building and free of overlap.
        const double removed = editArea(building) - area;
        EXPECT_GT(removed, 0.0) << "building " << i;
        // An upper bound only, since not every crossing need be cut. The margin is relative plus
        // absolute: a buffer area of 50 allows 50.000051.
        EXPECT_LE(removed, editOverlap(building, inside.get()) * (1.0 + 1e-6) + 1e-6) << "building " << i;
    }
    // Only the crossings are required; the number of cuts is merely recorded.
    EXPECT_GT(crossed, 0u);
    RecordProperty("crossed", int(crossed));
    RecordProperty("cut", int(cut));
}

// A straight road through each square re-entrant corner of the buildings:
// along the corner's incoming edge, 0.3 m beside the corner, so that the
// outline steps square to the road within half its width and then runs
// back along it; the footways of the data seldom cross buildings.
TEST(PolygonEditRealDataTest, BuildingsCutAtTheirNotches)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/buildings.shp"))
        GTEST_SKIP() << "no Liechtenstein buildings";
    const EditBuildings buildings = editLoadBuildings(folder);
    // The offset is less than half the width, so the cut strip covers the corner itself. The reach
    // applies to each side, making a road 80 long.
    const double offset = 0.3, reach = 40.0, width = 2.0;
    std::size_t notches = 0, cut = 0;
    for (std::size_t i = 0; i < buildings.polygons.size(); i += kEditNotchEvery) {
        const Geometries::Polygon* building = buildings.polygons[i].get();
        const auto& ring = building->getExteriorRing()->getPoints();
        const std::size_t n = ring.size();
        // The ring repeats its first point, so a triangle has four entries and cannot have a
        // re-entrant corner. Invalid buildings are left out because the result checks demand valid
        // pieces.
        if (n < 5 || GeometryAlgo::isValid(building) != 1)
            continue;
        // A re-entrant corner turns against the ring's orientation.
        const double turn = building->isCounterclockwise() ? 1.0 : -1.0;
        // Stops before the closing point, which would bring up the first corner a second time.
        for (std::size_t k = 0; k + 1 < n; ++k) {
            // The predecessor wraps around past the closing point: with n = 5, corner 0 gets index
            // 3, the last distinct corner, and corner 2 gets index 1.
            const Geometries::Point& a = ring[(k + n - 2) % (n - 1)];
            const Geometries::Point& b = ring[k];
            const Geometries::Point& c = ring[k + 1];
            const double ux = b.getX() - a.getX(), uy = b.getY() - a.getY();
            const double vx = c.getX() - b.getX(), vy = c.getY() - b.getY();
            const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
            // Short edges are left out, which also keeps the divisions below away from zero. The
            // outgoing edge needs at least 1.6, so the road does not run close to its far end.
            if (lu < 1.0 || lv < 2.0 * offset + 1.0)
                continue;
            // The sine of the turning angle, positive for a left turn. After multiplying by the
            // orientation, a square re-entrant corner gives -1; a turn of 85 degrees gives -0.996
            // and is kept, one of 75 gives -0.966 and is skipped.
            const double cross = (ux * vy - uy * vx) / (lu * lv);
            // Re-entrant and within 10 degrees of square.
            if (cross * turn > -std::cos(10.0 * M_PI / 180.0))
                continue;
            const Geometries::Point at(b.getX() + vx / lv * offset, b.getY() + vy / lv * offset);
            Geometries::GeoVectorT<Geometries::Point> points;
            // Example: a (10, 3), b (3, 3), c (3, 10) in a counterclockwise ring put the shifted
            // point at (3, 3.3), and the road runs from (43, 3.3) to (-37, 3.3).
            points.push_back(Geometries::Point(at.getX() - ux / lu * reach, at.getY() - uy / lu * reach));
            points.push_back(Geometries::Point(at.getX() + ux / lu * reach, at.getY() + uy / lu * reach));
            EditGeometryPtr road(Geometries::GeometryFactory::createLineString(points));
            ++notches;
            BuildingSplitRefRoad splitter;
            splitter.setCutLengthEpsilon(30.0);
            splitter.setCutLengthRatioEpsilon(1.0);
            splitter.setFuzzyTolerance(1e-6);
            splitter.setIntersectionEpsilon(1e-9);
            splitter.setRedundancyVertexTolerance(1e-6);
            splitter.setPolygon(building);
            splitter.addLine(static_cast<const Geometries::LineString*>(road.get()), width);
            // An uncut corner still counts as a notch but has no pieces to judge.
            if (!splitter.dealSplit())
                continue;
            ++cut;
            EditGeometryPtr inside(GeometryAlgo::intersection(road.get(), building));
            EditGeometryPtr grown(inside ? GeometryAlgo::buffer(inside.get(), width * 0.5) : nullptr);
            double area = 0.0;
            const auto& pieces = splitter.getResPolygons();
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                EXPECT_EQ(GeometryAlgo::isValid(pieces[p]), 1) << "building " << i << " corner " << k;
                EditGeometryPtr outside(GeometryAlgo::difference(pieces[p], building));
                EXPECT_LT(editArea(outside.get()), 1e-6) << "building " << i << " corner " << k;
                area += editArea(pieces[p]);
            }
            const double removed = editArea(building) - area;
            // What a strip of the full width takes from the building around the road's inner part;
            // both branches below measure the removed area against it.
            const double buffered = editOverlap(building, grown.get());
            EXPECT_GT(removed, 0.0) << "building " << i << " corner " << k;
            // A plain line means that the road has one stretch inside, so removed area and strip
            // must agree in both directions. With several stretches some may stay uncut, and only
            // the upper bound holds.
            if (inside && inside->getGeometryType() == Geometries::GeometryType_LineString) {
                // One piece inside: it is the cut.
                EXPECT_NEAR(removed, buffered, 1e-6 * editArea(building)) << "building " << i << " corner " << k;
                for (const Geometries::Polygon* piece : pieces)
                    EXPECT_LT(editOverlap(piece, grown.get()), 1e-6) << "building " << i << " corner " << k;
            } else {
                EXPECT_LE(removed, buffered * (1.0 + 1e-6) + 1e-6) << "building " << i << " corner " << k;
            }
        }
    }
    // Unlike in the footway test, at least one cut is required here, since the roads were laid to
    // produce them.
    EXPECT_GT(cut, 0u);
    RecordProperty("notches", int(notches));
    RecordProperty("cut", int(cut));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
