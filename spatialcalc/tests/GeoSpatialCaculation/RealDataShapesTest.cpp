// Inner points, convex hulls, polygon-against-polygon tests and the geometry
// relation dispatch over the Liechtenstein building and land-use polygons,
// checked against GEOS.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
typedef SpatialCalc::GeoSpatialCaculation G;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer slows every call, so a tenth of the pairs is compared. The relations test
// requires exactly this many pairs.
constexpr std::size_t kPairs = 10000;
#else
constexpr std::size_t kPairs = 100000;
#endif

// The GEOS forms of one layer's polygons, released with the layer.
class GeosLayer {
public:
    // The context must exist before the body runs, because polygon() builds with it. Entry i here
    // is the GEOS form of entry i of the given list.
    explicit GeosLayer(const std::vector<std::pair<int, KernelTest::OwnedPolygon> >& polygons)
        : m_context(GEOS_init_r())
    {
        for (const auto& entry : polygons)
            m_polygons.push_back(polygon(entry.second.get()));
    }
    ~GeosLayer()
    {
        // Geometries go first: they are destroyed through the context, which must still be alive.
        for (GEOSGeometry* g : m_polygons)
            GEOSGeom_destroy_r(m_context, g);
        GEOS_finish_r(m_context);
    }
    // A copy would hold the same raw handles and destroy them a second time.
    GeosLayer(const GeosLayer&) = delete;
    GeosLayer& operator=(const GeosLayer&) = delete;

    GEOSContextHandle_t context() const { return m_context; }
    // Only lent: the layer destroys it, so callers must not.
    const GEOSGeometry* operator[](std::size_t i) const { return m_polygons[i]; }

    // The caller owns the result. The constructor stores it for the destructor, while the hull
    // check destroys its own.
    GEOSGeometry* polygon(const Polygon* polygon) const
    {
        std::vector<GEOSGeometry*> holes;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            holes.push_back(ring(polygon->getInteriorRing(i)));
        // GEOS takes over the shell and the hole geometries but not the array, so the vector may
        // end with this function.
        return GEOSGeom_createPolygon_r(m_context, ring(polygon->getExteriorRing()), holes.data(),
                                        static_cast<unsigned>(holes.size()));
    }

private:
    GEOSGeometry* ring(const LinearRing* ring) const
    {
        GEOSCoordSequence* sequence =
            GEOSCoordSeq_create_r(m_context, static_cast<unsigned>(ring->getPointsCount()), 2);
        for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(m_context, sequence, static_cast<unsigned>(i), ring->getPoint(i).getX(),
                                 ring->getPoint(i).getY());
        // The ring takes ownership of the sequence, so it is not destroyed here.
        return GEOSGeom_createLinearRing_r(m_context, sequence);
    }

    GEOSContextHandle_t m_context;
    std::vector<GEOSGeometry*> m_polygons;
};

std::vector<std::pair<int, KernelTest::OwnedPolygon> > readLayer(const char* name)
{
    // A layer that cannot be opened comes back as an empty list; the tests then fail on their own
    // size checks.
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), name);
    if (!reader.isOpen())
        return {};
    return reader.polygons();
}

bool haveData()
{
    return std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/buildings.shp");
}

TEST(RealDataShapesTest, InnerPointsAreStrictlyInsideAndHullsEqualGeos)
{
    if (!haveData())
        GTEST_SKIP() << "no shared data";
    for (const char* name : {"buildings", "landuse"}) {
        const auto polygons = readLayer(name);
        ASSERT_FALSE(polygons.empty()) << name;
        GeosLayer geos(polygons);
        GEOSContextHandle_t context = geos.context();
        // Mismatches are counted instead of asserted in the loop, so one run reports the total per
        // layer and the GEOS objects of each round are still destroyed.
        int notInside = 0;
        int hullsDiffer = 0;
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const Polygon* polygon = polygons[i].second.get();
            const Point inner = G::PolygonInnerPoint(polygon);
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(context, inner.getX(), inner.getY());
            // GEOS does not count a boundary point as contained, so this demands a strictly inner
            // point. The call returns 1 for true, 0 for false and 2 for an exception, hence the
            // comparison with 1.
            if (GEOSContains_r(context, geos[i], point) != 1)
                ++notInside;
            GEOSGeom_destroy_r(context, point);

            G::PointVector vertices;
            for (const Point& p : polygon->getExteriorRing()->getPoints())
                vertices.push_back(p);
            // Hole vertices go in as well. They lie within the exterior of a valid polygon, so
            // they must not change the hull.
            for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
                for (const Point& p : polygon->getInteriorRing(h)->getPoints())
                    vertices.push_back(p);
            KernelTest::OwnedPolygon hull(G::PointsConvexHull(vertices));
            GEOSGeometry* expected = GEOSConvexHull_r(context, geos[i]);
            GEOSGeometry* ours = hull ? geos.polygon(hull.get()) : nullptr;
            // GEOSEquals compares the shapes as point sets, so start vertex and direction of the
            // two hulls may differ. A null hull counts as a mismatch.
            if (ours == nullptr || GEOSEquals_r(context, ours, expected) != 1)
                ++hullsDiffer;
            if (ours != nullptr)
                GEOSGeom_destroy_r(context, ours);
            GEOSGeom_destroy_r(context, expected);
        }
        EXPECT_EQ(0, notInside) << name << " of " << polygons.size();
        EXPECT_EQ(0, hullsDiffer) << name << " of " << polygons.size();
    }
}

// Pairs of polygons whose envelopes, widened by their size and 20 m, meet:
// neighbours, some touching, some overlapping, some apart.
std::vector<std::pair<std::size_t, std::size_t> > neighbourPairs(
    const std::vector<std::pair<int, KernelTest::OwnedPolygon> >& polygons, std::size_t limit)
{
    std::vector<Geometries::Envelope> boxes;
    for (const auto& entry : polygons) {
        Geometries::Envelope box = entry.second->getEnvelope();
        // A box of 10 by 6 is expanded by 10 + 20 = 30. The box is a local copy; the polygon keeps
        // its own envelope.
        box.expandBy(std::max(box.getWidth(), box.getHeight()) + 20);
        boxes.push_back(box);
    }
    // Sorting indices instead of the boxes keeps boxes[i] in step with polygons[i], and the pairs
    // returned are indices into the input.
    std::vector<std::size_t> order(polygons.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t l, std::size_t r) { return boxes[l].getMinX() < boxes[r].getMinX(); });
    std::vector<std::pair<std::size_t, std::size_t> > pairs;
    for (std::size_t a = 0; a < order.size() && pairs.size() < limit; ++a)
        for (std::size_t b = a + 1; b < order.size() && pairs.size() < limit; ++b) {
            // Boxes are visited by rising minimum x, so once one starts right of this box all
            // later ones do too. Without the sort this break would lose pairs.
            if (boxes[order[b]].getMinX() > boxes[order[a]].getMaxX())
                break;
            if (boxes[order[a]].intersect(boxes[order[b]])) {
                pairs.emplace_back(order[a], order[b]);
                // Both orders are stored because containment is not symmetric. The limit is tested
                // again since the first of the two may have filled the list: with limit 3, the
                // second meeting adds one pair only.
                if (pairs.size() < limit)
                    pairs.emplace_back(order[b], order[a]);
            }
        }
    return pairs;
}

TEST(RealDataShapesTest, PolygonRelationsAgreeWithGeos)
{
    if (!haveData())
        GTEST_SKIP() << "no shared data";
    auto polygons = readLayer("buildings");
    auto landuse = readLayer("landuse");
    // Moving the entries leaves one list with buildings first, so neighbours may come from either
    // layer.
    for (auto& entry : landuse)
        polygons.push_back(std::move(entry));
    // Built after the merge, so that one index picks the same shape in both lists.
    GeosLayer geos(polygons);
    GEOSContextHandle_t context = geos.context();
    const auto pairs = neighbourPairs(polygons, kPairs);
    // Fewer pairs would mean that the data did not load or has too few neighbours.
    ASSERT_EQ(kPairs, pairs.size());
    int compared = 0;
    int intersectDiffer = 0;
    int withinDiffer = 0;
    int dispatchDiffer = 0;
    for (const auto& pair : pairs) {
        const Polygon* a = polygons[pair.first].second.get();
        const Polygon* b = polygons[pair.second].second.get();
        const GEOSGeometry* ga = geos[pair.first];
        const GEOSGeometry* gb = geos[pair.second];
        // Boundary cases aside: shapes that only touch, or whose outlines
        // meet, are decided by tolerances that GEOS does not share.
        GEOSGeometry* outlineA = GEOSBoundary_r(context, ga);
        GEOSGeometry* outlineB = GEOSBoundary_r(context, gb);
        // Once the outlines are apart, the two polygons are either disjoint or one lies wholly
        // clear of the other's boundary, which leaves no room for tolerance.
        const bool outlinesMeet = GEOSIntersects_r(context, outlineA, outlineB) == 1;
        GEOSGeom_destroy_r(context, outlineA);
        GEOSGeom_destroy_r(context, outlineB);
        // Comes after both outlines are destroyed, so that skipped pairs do not leak them.
        if (outlinesMeet)
            continue;
        ++compared;
        if (G::IsPolygonIntersectPolygon(a, b) != (GEOSIntersects_r(context, ga, gb) == 1))
            ++intersectDiffer;
        // The first argument is the inner polygon, as in GEOSWithin. Both orders of a pair are
        // normally in the list, so each polygon gets its turn as the outer one.
        if (G::IsPolygonInPolygon(a, b) != (GEOSWithin_r(context, ga, gb) == 1))
            ++withinDiffer;
        // The geometry dispatch answers as the shape tests do.
        if (G::IsIntersect(a, b) != (GEOSIntersects_r(context, ga, gb) == 1))
            ++dispatchDiffer;
        // Here the container comes first, so the arguments are swapped. Each pair can add up to
        // two to this counter.
        if (G::IsContainb(b, a) != (GEOSContains_r(context, gb, ga) == 1))
            ++dispatchDiffer;
    }
    // Guards against an empty success: if nearly all pairs were skipped above, the zero counts
    // below would prove nothing. With 100000 pairs more than 50000 must remain.
    EXPECT_GT(compared, static_cast<int>(kPairs / 2));
    EXPECT_EQ(0, intersectDiffer) << compared;
    EXPECT_EQ(0, withinDiffer) << compared;
    EXPECT_EQ(0, dispatchDiffer) << compared;
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel

#endif
