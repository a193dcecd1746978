// Self-intersections on 20 m contours of an SRTM tile, and on the same
// contours after a coarse Douglas-Peucker pass (50 m) that makes some of
// them cross themselves: the detection agrees with GEOS isSimple on every
// line, and every removal result is simple.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <SpatialCalc/GeoSpatialEdit.h>

#include <SpatialCalc/GeoSpatialCaculation.h>

#include "line/LineStringSimplifier/RealLines.h"

#include <gtest/gtest.h>

#include <geos_c.h>

#include <string>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

typedef Geometries::GeoVectorT<Geometries::Point> Points;
typedef SpatialCalc::GeoSpatialEdit E;
typedef SpatialCalc::GeoSpatialCaculation G;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs unoptimised: every eighth line.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

// Marks in keep the vertex between first and last that lies farthest from their segment, if it is
// beyond tolerance, then does the same on both sides of it. The two end indices are never marked
// here, so the caller must have set them.
void douglasPeucker(const Points& p, std::size_t first, std::size_t last, double tolerance, std::vector<bool>& keep)
{
    // Starts below any distance: with no vertex between first and last the loop does not run,
    // worst stays -1 and the recursion ends.
    double worst = -1;
    std::size_t at = first;
    for (std::size_t k = first + 1; k < last; ++k) {
        const double d = G::PtDistToSegment(p[k], p[first], p[last], true);
        if (d > worst) {
            worst = d;
            at = k;
        }
    }
    if (worst > tolerance) {
        keep[at] = true;
        douglasPeucker(p, first, at, tolerance, keep);
        douglasPeucker(p, at, last, tolerance, keep);
    }
}

// Needs at least one point, because front() and back() are written at once. Both ends are kept, so
// a closed contour stays closed.
Points simplified(const Points& p, double tolerance)
{
    std::vector<bool> keep(p.size(), false);
    keep.front() = keep.back() = true;
    if (p.size() > 2)
        douglasPeucker(p, 0, p.size() - 1, tolerance, keep);
    Points out;
    for (std::size_t k = 0; k < p.size(); ++k)
        if (keep[k])
            out.push_back(p[k]);
    return out;
}

// Owns one GEOS context for its lifetime. Copying is deleted because two objects would finish the
// same handle.
class GeosSimple {
public:
    GeosSimple() : m_context(GEOS_init_r()) {}
    ~GeosSimple() { GEOS_finish_r(m_context); }
    GeosSimple(const GeosSimple&) = delete;
    GeosSimple& operator=(const GeosSimple&) = delete;

    bool isSimple(const Points& p) const
    {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_context, static_cast<unsigned>(p.size()), 2);
        for (std::size_t i = 0; i < p.size(); ++i)
            GEOSCoordSeq_setXY_r(m_context, sequence, static_cast<unsigned>(i), p[i].getX(), p[i].getY());
        // The line string takes ownership of the sequence, so destroying the geometry below frees
        // both.
        GEOSGeometry* line = GEOSGeom_createLineString_r(m_context, sequence);
        const char simple = GEOSisSimple_r(m_context, line);
        GEOSGeom_destroy_r(m_context, line);
        // GEOS answers 2 when it raises an exception; comparing with 1 makes that count as not
        // simple.
        return simple == 1;
    }

private:
    GEOSContextHandle_t m_context;
};

TEST(SelfIntersectionRealDataTest, ContoursAgreeWithGeosAndRemovalLeavesThemSimple)
{
    RealLines::TempDir folder;
    const std::string contours = RealLines::makeContours(folder.path);
    if (contours.empty())
        GTEST_SKIP() << "SRTM tile or GDAL tools missing";
    const std::vector<Points> lines = RealLines::readParts(contours);
    // Keeps the test from passing on a nearly empty contour file.
    ASSERT_GT(lines.size(), 100u);
    GeosSimple geos;
    std::size_t tested = 0, crossing = 0;
    for (std::size_t k = 0; k < lines.size(); k += kStride) {
        for (const Points& line : {lines[k], simplified(lines[k], 50.0)}) {
            // Fewer than four points give at most two segments, which are neighbours, so there is
            // no pair to test for a crossing.
            if (line.size() < 4)
                continue;
            ++tested;
            const bool crosses = E::ExistSelfIntersect(line);
            // A disagreement ends the whole test here, while a failed removal check below lets the
            // loop go on to further lines.
            ASSERT_EQ(!geos.isSimple(line), crosses) << "line " << k << " of " << line.size() << " points";
            if (!crosses)
                continue;
            ++crossing;
            const Points repaired = E::RemoveSelfIntersect_P(line, 1.0);
            EXPECT_TRUE(geos.isSimple(repaired)) << "line " << k;
            EXPECT_FALSE(E::ExistSelfIntersect(repaired)) << "line " << k;
        }
    }
    // With no crossing line the removal checks above would never have run.
    EXPECT_GT(crossing, 0u) << "the simplified contours should cross themselves somewhere";
    RecordProperty("tested", static_cast<int>(tested));
    RecordProperty("crossing", static_cast<int>(crossing));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel

#endif
