// The line simplifier on real lines: Liechtenstein waterways and buildings,
// and contours derived from an SRTM tile. Douglas-Peucker is compared with
// GEOS, method 0 must not make a simple line cross itself, and the outline
// simplifier's call of method 7 must leave no polygon ring below four points.

#ifdef VEL_TEST_HAVE_SHAPELIB_GEOS

#include "RealLines.h"

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringSimplifier;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using RealLines::Points;

// Layers are read once for the whole suite into static vertex lists, and each test turns those
// lists into geometries, simplifies them and reads the vertices back. The results are then judged
// independently of the simplifier: by GEOS, by largestDropped, which measures how far dropped
// vertices lie from the kept line, or by counting ring points. A test whose layer came back empty
// skips itself instead of failing. Geometries of the tested library are held by GeometryPtr, while
// GEOS geometries are raw pointers, released by hand with the context that made them.
struct Deleter {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

// Owns one GEOS context for the life of a test. Copying is deleted because two copies would both
// finish the same handle.
struct Geos {
    Geos() : context(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(context); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    // The caller owns the returned geometry and must destroy it with this context. The sequence is
    // not destroyed here, since GEOS hands its ownership to the new line string.
    GEOSGeometry* line(const Points& points) const
    {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(points.size()), 2);
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
        return GEOSGeom_createLineString_r(context, sequence);
    }
    Points points(const GEOSGeometry* geometry) const
    {
        Points out;
        // The sequence still belongs to the geometry, so it is neither destroyed nor kept. The
        // coordinates are copied out, and the result stays valid after the geometry is gone.
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context, geometry);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(context, sequence, &size);
        for (unsigned i = 0; i < size; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(context, sequence, i, &x, &y);
            out.push_back(Point(x, y));
        }
        return out;
    }
    bool isSimple(const Points& points) const
    {
        GEOSGeometry* geometry = line(points);
        // GEOS answers 1 for simple, 0 for not simple and 2 for an exception. Comparing with 1
        // counts an exception as not simple, so such an input is left out and such a result fails
        // its check.
        const bool simple = GEOSisSimple_r(context, geometry) == 1;
        GEOSGeom_destroy_r(context, geometry);
        return simple;
    }
    GEOSContextHandle_t context;
};

// The largest distance of a dropped vertex from the chord between the kept
// vertices around it: from the chord's infinite line, or from the chord
// segment as GEOS measures it. kept must be a subsequence of points.
double largestDropped(const Points& points, const Points& kept, bool toSegment)
{
    double largest = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // k is the number of kept vertices met so far, so kept[k - 1] and kept[k] bracket every
        // dropped vertex. Both lists must hold the vertices in the same order.
        if (k < kept.size() && points[i] == kept[k]) {
            ++k;
            continue;
        }
        // A vertex dropped before the first or after the last kept one has no chord. The infinite
        // distance makes the caller's bound fail, so the bound also proves that both ends were
        // kept.
        if (k == 0 || k >= kept.size())
            return HUGE_VAL;
        const Point& a = kept[k - 1];
        const Point& b = kept[k];
        const double dx = b.getX() - a.getX(), dy = b.getY() - a.getY();
        const double px = points[i].getX() - a.getX(), py = points[i].getY() - a.getY();
        const double length2 = dx * dx + dy * dy;
        double d;
        // A chord of length zero defines no line, so it takes this branch too, where r stays 0 and
        // the distance is the one to a.
        if (toSegment || length2 == 0) {
            double r = length2 > 0 ? (px * dx + py * dy) / length2 : 0;
            // Clamping r moves the foot of the perpendicular to the nearer chord end. For a chord
            // from (0,0) to (10,0) and a vertex at (13,4), r is 1.3 and becomes 1, giving a
            // distance of 5, while the infinite line is only 4 away.
            r = r < 0 ? 0 : (r > 1 ? 1 : r);
            d = std::hypot(px - r * dx, py - r * dy);
        } else {
            d = std::fabs(py * dx - px * dy) / std::sqrt(length2);
        }
        largest = std::max(largest, d);
    }
    // Kept vertices left unmatched mean that kept is no subsequence of points, which is reported
    // as infinite too.
    return k == kept.size() ? largest : HUGE_VAL;
}

bool same(const Points& a, const Points& b)
{
    // The sizes must agree before the loop, which indexes both lists by the length of a.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

class LineSimplifierRealData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist first, because the layers are copied and the contours written
        // into it. If it could not be made its path is empty, and copyLayer and makeContours
        // return an empty path in turn.
        folder = new RealLines::TempDir;
        const std::string liechtenstein = RealLines::dataDir() + "/liechtenstein";
        waterways = new std::vector<Points>(
            RealLines::readParts(RealLines::copyLayer(liechtenstein, "waterways", folder->path)));
        buildings = new std::vector<Points>(RealLines::readParts(
            RealLines::copyLayer(liechtenstein, "buildings", folder->path), &buildingOf));
        contours = new std::vector<Points>(RealLines::readParts(RealLines::makeContours(folder->path)));
    }
    static void TearDownTestSuite()
    {
        delete waterways;
        delete buildings;
        delete contours;
        // Deleting the folder object removes the copied layers and contours from disk. The vertex
        // lists do not depend on those files, as readParts copies the coordinates and closes the
        // shapefile.
        delete folder;
    }

    static RealLines::TempDir* folder;
    static std::vector<Points>* waterways;
    static std::vector<Points>* buildings;
    // Runs parallel to buildings: entry i is the record number of the shape that ring i came from.
    // The outline test needs it to put rings back together into polygons.
    static std::vector<int> buildingOf;
    static std::vector<Points>* contours;
};

RealLines::TempDir* LineSimplifierRealData::folder = nullptr;
std::vector<Points>* LineSimplifierRealData::waterways = nullptr;
std::vector<Points>* LineSimplifierRealData::buildings = nullptr;
std::vector<int> LineSimplifierRealData::buildingOf;
std::vector<Points>* LineSimplifierRealData::contours = nullptr;

} // namespace

TEST_F(LineSimplifierRealData, DouglasPeuckerAgainstGeos)
{
    if (waterways->empty() || contours->empty())
        GTEST_SKIP() << "real data or GDAL tools missing";
    Geos geos;
    std::size_t lines = 0, differing = 0, beyondChord = 0, vertices = 0;
    for (const std::vector<Points>* layer : {waterways, contours}) {
        for (const Points& points : *layer) {
            // The size test comes first, so an empty list is never indexed. On a closed line the
            // chord between the two ends has no length, and so no line to measure from.
            if (points.size() < 3 || points[0] == points[points.size() - 1])
                continue;
            for (double tolerance : {2.0, 10.0}) {
                GeometryPtr line(GeometryFactory::createLineString(points));
                GeometryPtr ours(
                    LineStringSimplifier::simplifyDouglasPeucker(static_cast<const LineString*>(line.get()), tolerance));
                // This leaves the test on failure, so it stands before the GEOS geometries are
                // created, which nothing would release on an early return.
                ASSERT_NE(ours, nullptr);
                const Points kept = static_cast<const LineString*>(ours.get())->getPoints();
                GEOSGeometry* input = geos.line(points);
                GEOSGeometry* simplified = GEOSSimplify_r(geos.context, input, tolerance);
                const Points theirs = geos.points(simplified);
                GEOSGeom_destroy_r(geos.context, simplified);
                GEOSGeom_destroy_r(geos.context, input);
                // Counts runs, not lines: each line adds one per tolerance, so the later demand
                // for more than 100 needs at least 51 different lines.
                ++lines;
                vertices += points.size();
                // Ours drops only vertices within the tolerance of the line
                // through the kept chord, GEOS only those within it of the
                // chord segment: a vertex beyond the end of its chord may lie
                // near the line and far from the segment, which is where the
                // two differ (beside ties between equally far vertices).
                EXPECT_LT(largestDropped(points, kept, false), tolerance + 1e-6);
                // The small addend absorbs rounding in the recomputed distance.
                EXPECT_LE(largestDropped(points, theirs, true), tolerance + 1e-6);
                if (!same(kept, theirs)) {
                    // The final check multiplies this by five, so fewer than a fifth of the runs
                    // may differ: of 1000 runs, 199 pass and 200 fail.
                    ++differing;
                    if (largestDropped(points, kept, true) > tolerance + 1e-6)
                        ++beyondChord;
                }
            }
        }
    }
    EXPECT_GT(lines, 100u);
    RecordProperty("lines", static_cast<int>(lines));
    RecordProperty("differing", static_cast<int>(differing));
    RecordProperty("vertices", static_cast<int>(vertices));
    RecordProperty("beyondChord", static_cast<int>(beyondChord));
    // Most lines come out the same.
    EXPECT_LT(differing * 5, lines);
}

TEST_F(LineSimplifierRealData, BendTreeAddsNoCrossing)
{
    if (waterways->empty() || contours->empty())
        GTEST_SKIP() << "real data or GDAL tools missing";
    Geos geos;
    // Holds pointers into the static layers, which stay unchanged while the test runs.
    std::vector<const Points*> lines;
    for (const Points& points : *waterways)
        lines.push_back(&points);
    // Contours up to a budget of vertices, to keep the test short (shorter
    // under the sanitizers, where it runs some fifteen times slower).
#if defined(__SANITIZE_ADDRESS__)
    std::size_t budget = 6000;
#else
    std::size_t budget = 60000;
#endif
    for (const Points& points : *contours) {
        // A contour larger than what is left is passed over, not the end of the search: with 10000
        // left, one of 12000 is skipped and a later one of 9000 still fits. This test also keeps
        // the unsigned subtraction below from wrapping.
        if (points.size() > budget)
            continue;
        budget -= points.size();
        lines.push_back(&points);
    }
    std::size_t checked = 0, deleted = 0;
    for (const Points* points : lines) {
        // Only lines that are simple beforehand are simplified, so a crossing found in the result
        // must have been added.
        if (points->size() < 3 || !geos.isSimple(*points))
            continue;
        GeometryPtr line(GeometryFactory::createLineString(*points));
        GeometryPtr result(
            LineStringSimplifier::simplifyGeometryGeneral(line.get(), 10.0, 0, true, false, false, 1e-9, 1e-10));
        const bool closed = (*points)[0] == (*points)[points->size() - 1];
        if (!result) {
            // Only a ring that comes back out-and-back is deleted.
            EXPECT_TRUE(closed) << "open line of " << points->size() << " vertices";
            ++deleted;
            continue;
        }
        // A closed line comes back as a ring, which may start elsewhere.
        ASSERT_TRUE(result->getGeometryType() == Geometries::GeometryType_LineString ||
                    result->getGeometryType() == Geometries::GeometryType_LinearRing);
        const Points& kept = static_cast<const LineString*>(result.get())->getPoints();
        EXPECT_LE(kept.size(), points->size());
        EXPECT_TRUE(geos.isSimple(kept)) << "line of " << points->size() << " vertices";
        EXPECT_TRUE(kept[0] == kept[kept.size() - 1] || !closed);
        // Only an open line has ends that must stay in place.
        if (!closed) {
            EXPECT_TRUE(kept[0] == (*points)[0]);
            EXPECT_TRUE(kept[kept.size() - 1] == (*points)[points->size() - 1]);
        }
        ++checked;
    }
    // Guards against a pass in which hardly any result was examined; deleted rings do not count.
    EXPECT_GT(checked, 50u);
    RecordProperty("deletedRings", static_cast<int>(deleted));
}

TEST_F(LineSimplifierRealData, OutlineAngleCallKeepsRingsWhole)
{
    if (buildings->empty())
        GTEST_SKIP() << "real data missing";
    std::size_t polygons = 0, dropped = 0;
    for (std::size_t i = 0; i < buildings->size();) {
        // One building: its first ring is the exterior, the rest are holes.
        Geometries::Polygon* polygon =
            GeometryFactory::createPolygon(GeometryFactory::createLinearRing((*buildings)[i]), true);
        // Rings of one shape are adjacent, so a building ends where the record number changes.
        // With buildingOf 4, 4, 5 and i at 0, next stops at 2: one exterior ring and one hole.
        std::size_t next = i + 1;
        for (; next < buildings->size() && buildingOf[next] == buildingOf[i]; ++next)
            polygon->addInteriorRing(GeometryFactory::createLinearRing((*buildings)[next]), true);
        GeometryPtr input(polygon);
        i = next;
        ++polygons;
        GeometryPtr result(LineStringSimplifier::simplifyGeometryGeneral(input.get(), 5 * M_PI / 180, 7, true, false,
                                                                          false, 1e-9, 1e-10));
        // A polygon that vanishes altogether is counted, not failed; the ring checks apply to
        // those that remain.
        if (!result) {
            ++dropped;
            continue;
        }
        ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
        const auto* simplified = static_cast<const Geometries::Polygon*>(result.get());
        // Four is the least for a closed ring with area: three corners and the repeated first
        // point.
        EXPECT_GE(simplified->getExteriorRing()->getPointsCount(), 4u);
        EXPECT_TRUE(simplified->getExteriorRing()->isClosed());
        for (std::uint64_t h = 0; h < simplified->getInteriorRingsCount(); ++h)
            EXPECT_GE(simplified->getInteriorRing(h)->getPointsCount(), 4u);
    }
    // Counted before simplification, so dropped polygons are included. The number is tied to the
    // buildings layer and has to change with that data.
    EXPECT_EQ(polygons, 3723u);
    RecordProperty("dropped", static_cast<int>(dropped));
}

#endif
