// Snapping on real data: the Czech parcels, which share their boundaries
// exactly, snap at shared vertices to the very coordinates both parcels
// hold; the roads of Liechtenstein snap at their crossings to within 1e-9
// of GEOS's intersection point, and their repeated vertices never yield a
// NaN crossing.

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS_C)

#include "AreaTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/MultiPolygon.h>

#include <geos_c.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

using namespace AreaCheck;
using Vel::Geometries::Geometry;
using Vel::Geometries::LineString;

#if defined(__SANITIZE_ADDRESS__)
// Sets the number of parcel vertices tested, the target number of crossing snaps and the divisor
// of both sampling strides, so changing it alters the coverage of both tests. The parcel test also
// demands at least this many usable vertices.
const std::size_t kCaptureRealCases = 40;
#else
const std::size_t kCaptureRealCases = 200;
#endif

// A y-up view of s map units per pixel centred on a map point.
class CaptureRealView : public TransformClientImpl {
public:
    // The scale s must not be zero, because the map-to-client transform and both reverse pixel
    // sizes divide by it.
    CaptureRealView(double s, double x, double y) : m_s(s), m_x(x), m_y(y) {}
    // Moves the view without touching its scale. The tests hand the area the address of one view
    // and then recentre that same view for each case.
    void centre(double x, double y)
    {
        m_x = x;
        m_y = y;
    }
    // The centre lands on pixel (200, 150) and y is flipped. At 0.01 units a pixel, a point 0.05
    // east and 0.05 north of the centre lands on (205, 145).
    void transMapToClient(double x, double y, double& cx, double& cy) const override
    {
        cx = (x - m_x) / m_s + areaWidth / 2.0;
        cy = areaHeight / 2.0 - (y - m_y) / m_s;
    }
    // Exact algebraic inverse of transMapToClient, so both must change together: at 0.01 units a
    // pixel, client (205, 145) gives the centre plus 0.05 on each axis.
    void transClientToMap(double cx, double cy, double& x, double& y) const override
    {
        x = (cx - areaWidth / 2.0) * m_s + m_x;
        y = (areaHeight / 2.0 - cy) * m_s + m_y;
    }
    // Pixel size is in map units per pixel and the reverse size in pixels per map unit. They must
    // agree with the scale used by the transforms, or a pixel reach would no longer match the
    // distances on the map.
    double getPixelWidth() const override { return m_s; }
    double getPixelHeight() const override { return m_s; }
    double getReversePixelWidth() const override { return 1.0 / m_s; }
    double getReversePixelHeight() const override { return 1.0 / m_s; }

private:
    double m_s;
    double m_x;
    double m_y;
};

// Cells of a coarse grid, for the neighbourhood checks of the fixtures.
using CaptureRealCell = std::pair<long long, long long>;
// Floors instead of casting directly, so that cells keep one width across zero. With size 0.2, x =
// -0.1 goes to cell -1, whereas truncation would put it in cell 0 together with 0.1.
CaptureRealCell captureRealCell(double x, double y, double size)
{
    return {static_cast<long long>(std::floor(x / size)), static_cast<long long>(std::floor(y / size))};
}

class CaptureRealDataTest : public AreaFixture {};

// Loads all readable parcels into the layer, picks vertices held by at least two of them and far
// from any other vertex, then snaps to an even sample of these.
TEST_F(CaptureRealDataTest, SharedParcelVerticesSnapToTheirExactCoordinates)
{
    Vel::KernelTest::ShapeLayerReader parcels(Vel::KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(parcels.isOpen());
    // Vertex -> the parcels holding it.
    std::map<std::pair<double, double>, std::set<int>> holders;
    for (int i = 0; i < parcels.count(); ++i) {
        Vel::KernelTest::OwnedGeometry g = parcels.polygon(i);
        if (!g)
            continue;
        // The vertices are read through these ring pointers before g gives up its geometry to the
        // drawn polygon below.
        Vel::Geometries::GeoVectorT<const LineString*> rings;
        Geometry_Algorithm::geometry2LineStringAryConst(g.get(), rings);
        // Keys are the raw doubles, so only coordinates that compare equal meet in one entry. The
        // set holds parcel numbers, so a vertex repeated within a parcel, such as the closing
        // point of a ring, still counts as one holder.
        for (const LineString* ring : rings)
            for (const Point& p : ring->getPoints())
                holders[{p.getX(), p.getY()}].insert(i);
        DrawObject* polygon = DrawObjectFactory::createDrawPolygon();
        polygon->setGeometry(g.release(), true);
        layer()->add(polygon, true, true);
    }
    ASSERT_GT(layer()->getCount(), 600u);
    // 1 cm a pixel: the 5-pixel reach is 5 cm; keep vertices with no other
    // vertex within 20 cm, so the one in reach is the shared one.
    const double s = 0.01, clear = 0.2;
    // The cell size equals the clearance, so a vertex closer than 20 cm must lie in the same cell
    // or one of its eight neighbours. Every vertex goes in, shared or not, because an unshared one
    // nearby could catch the snap as well.
    std::map<CaptureRealCell, std::vector<std::pair<double, double>>> grid;
    for (const auto& entry : holders)
        grid[captureRealCell(entry.first.first, entry.first.second, clear)].push_back(entry.first);
    std::vector<std::pair<double, double>> shared;
    for (const auto& entry : holders) {
        if (entry.second.size() < 2)
            continue;
        const auto cell = captureRealCell(entry.first.first, entry.first.second, clear);
        bool alone = true;
        for (long long dx = -1; dx <= 1 && alone; ++dx)
            for (long long dy = -1; dy <= 1 && alone; ++dy) {
                // Uses find because the subscript operator would add an empty cell for each
                // neighbour looked up.
                auto found = grid.find({cell.first + dx, cell.second + dy});
                if (found == grid.end())
                    continue;
                for (const auto& other : found->second)
                    if (other != entry.first
                        && std::hypot(other.first - entry.first.first, other.second - entry.first.second) < clear)
                        alone = false;
            }
        if (alone)
            shared.push_back(entry.first);
    }
    // Also keeps the stride below at 1 or more. With 650 shared vertices and 200 cases the stride
    // is 3 and the last index used is 597.
    ASSERT_GE(shared.size(), kCaptureRealCases);

    CaptureRealView zoom(s, 0, 0);
    area->setTransformClientImpl(&zoom);
    CaptureTool* capture = area->getCaptureTool();
    // With every kind enabled, the vertex has to win over the edges and other candidates that meet
    // at the same place.
    capture->setCaptureTypeAll();
    const std::size_t stride = shared.size() / kCaptureRealCases;
    std::size_t checked = 0;
    for (std::size_t k = 0; k < kCaptureRealCases; ++k) {
        const auto& v = shared[k * stride];
        // Puts the cursor at the view centre, pixel (200, 150), with the vertex 1.3 pixels to its
        // left and 2.1 above. That is about 2.5 pixels away, inside the 5-pixel reach, yet far
        // enough that returning the cursor itself would fail.
        zoom.centre(v.first + 0.013, v.second - 0.021);
        double cx = 0, cy = 0;
        zoom.transMapToClient(v.first + 0.013, v.second - 0.021, cx, cy);
        capture->setCaptureAttri(area, Location(cx, cy), nullptr, -1, 0, 0);
        ASSERT_TRUE(capture->getIsCaptured()) << k;
        EXPECT_EQ(CaptureType_Node, capture->getCaptureTypeCur()) << k;
        const Location at = capture->getCapturePoint(nullptr, false);
        // Compared without a tolerance: the snap has to hand back the stored vertex, since a value
        // carried through pixel coordinates could differ in its last bits.
        EXPECT_EQ(v.first, at.x) << k;
        EXPECT_EQ(v.second, at.y) << k;
        ++checked;
    }
    EXPECT_EQ(kCaptureRealCases, checked);
}

// One non-degenerate piece of a road. The index is the position of its first vertex in the line
// and serves to recognise neighbouring pieces; the points are copies, so they stay usable after
// the geometry is released.
struct CaptureRealSegment {
    int road;
    int index;
    Point a;
    Point b;
};

// True only if each segment has its ends strictly on opposite sides of the other. For (0,0)-(10,0)
// and (5,-5)-(5,5) both sign products are -1. If the second starts at (5,0), one sign is 0 and the
// pair is rejected, as are collinear pairs.
bool captureRealProperCross(const CaptureRealSegment& p, const CaptureRealSegment& q)
{
    auto side = [](const Point& a, const Point& b, const Point& c) {
        const double d = (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
        return d > 0 ? 1 : (d < 0 ? -1 : 0);
    };
    const int s1 = side(p.a, p.b, q.a), s2 = side(p.a, p.b, q.b);
    const int s3 = side(q.a, q.b, p.a), s4 = side(q.a, q.b, p.b);
    return s1 * s2 < 0 && s3 * s4 < 0;
}

// Finds isolated crossings with its own grid search and GEOS, then compares the capture tool's
// answers with them, and finally probes repeated vertices and a sample of ordinary ones.
TEST_F(CaptureRealDataTest, RoadCrossingsSnapWhereGeosPutsThemAndNeverAtANaN)
{
    Vel::KernelTest::ShapeLayerReader roads(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
    ASSERT_TRUE(roads.isOpen());
    std::vector<CaptureRealSegment> segments;
    std::vector<Point> repeated;
    int road = 0;
    for (Vel::KernelTest::OwnedGeometry& g : roads.lines()) {
        const auto* line = dynamic_cast<const LineString*>(g.get());
        if (!line || line->getPointsCount() < 2)
            continue;
        for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            // A zero-length piece has no direction and is left out of the crossing search, but its
            // point is kept for the NaN check at the end. The drawn object still receives the line
            // with its repeated vertices.
            if (line->getPoint(i) == line->getPoint(i + 1))
                repeated.push_back(line->getPoint(i));
            else
                segments.push_back({road, static_cast<int>(i), line->getPoint(i), line->getPoint(i + 1)});
        }
        DrawObject* object = DrawObjectFactory::createDrawLine();
        object->setGeometry(g.release(), true);
        layer()->add(object, true, true);
        ++road;
    }
    ASSERT_GT(road, 1000);

    // Proper crossings with no third segment and no vertex within 10 cm.
    const double cellSize = 25.0;
    std::map<CaptureRealCell, std::vector<std::size_t>> grid;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const CaptureRealSegment& seg = segments[i];
        // A segment is entered in every cell its bounding box covers, so two crossing segments are
        // sure to share the cell of their crossing point.
        const auto lo = captureRealCell(std::min(seg.a.getX(), seg.b.getX()), std::min(seg.a.getY(), seg.b.getY()), cellSize);
        const auto hi = captureRealCell(std::max(seg.a.getX(), seg.b.getX()), std::max(seg.a.getY(), seg.b.getY()), cellSize);
        // Skips a segment whose box covers more than 4096 cells: 64 by 64 cells, 1600 units
        // square, still passes, 65 by 65 does not. A skipped segment takes part in neither the
        // crossing search nor the neighbour check.
        if ((hi.first - lo.first + 1) * (hi.second - lo.second + 1) > 4096)
            continue;
        for (long long x = lo.first; x <= hi.first; ++x)
            for (long long y = lo.second; y <= hi.second; ++y)
                grid[{x, y}].push_back(i);
    }
    GEOSContextHandle_t h = GEOS_init_r();
    // The line string takes ownership of the coordinate sequence, so the caller destroys only the
    // geometry.
    auto geosLine = [h](const CaptureRealSegment& s) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, seq, 0, s.a.getX(), s.a.getY());
        GEOSCoordSeq_setXY_r(h, seq, 1, s.b.getX(), s.b.getY());
        return GEOSGeom_createLineString_r(h, seq);
    };
    struct Crossing {
        double x;
        double y;
    };
    std::vector<Crossing> crossings;
    std::size_t proper = 0;
    // Two segments can share several cells, and this set lets each pair be examined once. Cells
    // are filled in ascending segment order, so a pair comes up in one order only.
    std::set<std::pair<std::size_t, std::size_t>> seen;
    for (const auto& cell : grid) {
        const std::vector<std::size_t>& here = cell.second;
        for (std::size_t i = 0; i < here.size(); ++i)
            for (std::size_t j = i + 1; j < here.size(); ++j) {
                const CaptureRealSegment& p = segments[here[i]];
                const CaptureRealSegment& q = segments[here[j]];
                // Neighbouring pieces of a road share a vertex and are dropped first. Pieces on
                // either side of a repeated vertex differ by 2 in index and pass that test, but
                // their common end gives a zero side and the cross test rejects them.
                if ((p.road == q.road && std::abs(p.index - q.index) < 2) || !seen.insert({here[i], here[j]}).second || !captureRealProperCross(p, q))
                    continue;
                GEOSGeometry* gp = geosLine(p);
                GEOSGeometry* gq = geosLine(q);
                GEOSGeometry* meet = GEOSIntersection_r(h, gp, gq);
                double x = 0, y = 0;
                const bool point = meet && GEOSGeomTypeId_r(h, meet) == GEOS_POINT && GEOSGeomGetX_r(h, meet, &x) == 1
                                   && GEOSGeomGetY_r(h, meet, &y) == 1;
                GEOSGeom_destroy_r(h, meet);
                GEOSGeom_destroy_r(h, gp);
                GEOSGeom_destroy_r(h, gq);
                if (!point)
                    continue;
                // Only these two segments near the crossing, far from any
                // vertex.
                const auto c = captureRealCell(x, y, cellSize);
                // Collects the segments that pass within 0.1 of the crossing, as a set because one
                // segment may sit in several of the nine cells. The two crossing segments are
                // among them, so a size of 2 means there is no third.
                std::set<std::size_t> near;
                for (long long dx = -1; dx <= 1; ++dx)
                    for (long long dy = -1; dy <= 1; ++dy) {
                        auto found = grid.find({c.first + dx, c.second + dy});
                        if (found == grid.end())
                            continue;
                        for (std::size_t k : found->second)
                            if (Geometry_Algorithm::cacPtDistToLine(segments[k].a, segments[k].b, Point(x, y), true, true) < 0.1)
                                near.insert(k);
                    }
                // Only the ends of the two crossing segments need measuring here, since a nearby
                // end of another searched segment would already have put that segment into the
                // set.
                const double ends = std::min({Geometry_Algorithm::cacPtDist(p.a, Point(x, y), true),
                                              Geometry_Algorithm::cacPtDist(p.b, Point(x, y), true),
                                              Geometry_Algorithm::cacPtDist(q.a, Point(x, y), true),
                                              Geometry_Algorithm::cacPtDist(q.b, Point(x, y), true)});
                // Counted before the isolation filter, so this total covers crowded crossings too.
                ++proper;
                if (near.size() == 2 && ends > 0.1)
                    crossings.push_back({x, y});
            }
    }
    GEOS_finish_r(h);
    // The layer is noded at its junctions: its few proper crossings are
    // bridges and passes, each approached from four sides.
    EXPECT_EQ(58u, proper);
    ASSERT_GE(crossings.size(), 30u);

    CaptureRealView zoom(0.01, 0, 0);
    area->setTransformClientImpl(&zoom);
    CaptureTool* capture = area->getCaptureTool();
    // With only this kind enabled, a nearby edge or vertex cannot answer in place of the crossing.
    capture->setCaptureType(CaptureType_Intersect);
    // Cursor offsets in map units. At 0.01 a pixel each is 2 pixels along one axis and 1 along the
    // other, about 2.2 pixels from the crossing and so within reach.
    const double sides[4][2] = {{-0.02, 0.01}, {0.02, 0.01}, {0.01, -0.02}, {-0.01, -0.02}};
    std::size_t snaps = 0;
    for (std::size_t k = 0; k < crossings.size() && snaps < kCaptureRealCases; ++k) {
        const Crossing& c = crossings[k];
        for (const auto& side : sides) {
            zoom.centre(c.x + side[0], c.y + side[1]);
            double cx = 0, cy = 0;
            zoom.transMapToClient(c.x + side[0], c.y + side[1], cx, cy);
            capture->setCaptureAttri(area, Location(cx, cy), nullptr, -1, 0, 0);
            ASSERT_TRUE(capture->getIsCaptured()) << k;
            const Location at = capture->getCapturePoint(nullptr, false);
            // A crossing is computed, not stored, and two ways of computing it may round
            // differently, hence a tolerance here where the parcel test asks for equality.
            EXPECT_NEAR(c.x, at.x, 1e-9) << k;
            EXPECT_NEAR(c.y, at.y, 1e-9) << k;
            ++snaps;
        }
    }
    // The loop ends at the case count or when the crossings run out: 30 crossings give 120 snaps,
    // which is then the smaller bound.
    EXPECT_GE(snaps, std::min<std::size_t>(kCaptureRealCases, 4 * crossings.size()));

    // Over junctions and repeated vertices every kind may answer, but
    // never with a NaN.
    capture->setCaptureTypeAll();
    // Adds the first vertices of evenly spaced segments to the repeated points. There must be at
    // least kCaptureRealCases segments, because a step of zero would never end the loop.
    for (std::size_t k = 0; k < segments.size(); k += segments.size() / kCaptureRealCases)
        repeated.push_back(segments[k].a);
    for (std::size_t k = 0; k < repeated.size(); ++k) {
        zoom.centre(repeated[k].getX(), repeated[k].getY());
        double cx = 0, cy = 0;
        // The cursor is one pixel right of the probed point, at client (201, 150). Whether
        // anything is captured is left open; only a non-finite answer fails.
        zoom.transMapToClient(repeated[k].getX() + 0.01, repeated[k].getY(), cx, cy);
        capture->setCaptureAttri(area, Location(cx, cy), nullptr, -1, 0, 0);
        const Location at = capture->getCapturePoint(nullptr, false);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << k;
    }
}

} // namespace

#endif
