// Splitting long narrow polygons: constant strips stay whole, narrowings
// cut, parameter normalisation, select methods, hole cleaning, and pieces
// that keep the source's holes.

#include <RefineKernel/PolygonAnalysis/LinearPolygonSplit.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/locate/CGAlgorithms.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::GeoVectorT;
using Geometries::Point;
using Geometries::Polygon;

typedef std::vector<std::pair<double, double> > LpsOutline;

Geometries::LinearRing* lpsRing(const LpsOutline& outline)
{
    GeoVectorT<Point> points;
    for (const auto& p : outline)
        points.push_back(Point(p.first, p.second));
    points.push_back(Point(outline[0].first, outline[0].second));
    return Geometries::GeometryFactory::createLinearRing(points);
}

// The outline walked counter-clockwise with a vertex every `step` along
// each side along x; the sides across stay single edges, so that the
// strip's ends and steps triangulate without forks.
LpsOutline lpsDensified(const LpsOutline& corners, double step, bool acrossToo = false)
{
    LpsOutline out;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % corners.size()];
        const double length = std::hypot(b.first - a.first, b.second - a.second);
        const int parts = a.second != b.second && !acrossToo ? 1 : std::max(1, static_cast<int>(std::round(length / step)));
        for (int k = 0; k < parts; ++k) {
            const double t = static_cast<double>(k) / parts;
            out.push_back({a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)});
        }
    }
    return out;
}

Algorithm::OwnedGeometry<Polygon> lpsPolygon(const LpsOutline& outline, const std::vector<LpsOutline>& holes = {})
{
    Algorithm::OwnedGeometry<Polygon> polygon(Geometries::GeometryFactory::createPolygon(lpsRing(outline), true));
    for (const LpsOutline& hole : holes)
        polygon->addInteriorRing(lpsRing(hole), true);
    return polygon;
}

// The corners of a strip along x, 10 wide, narrowed to 2 over
// [from, from + 20) for each narrowing start.
LpsOutline lpsStripCorners(double length, const std::vector<double>& narrowings)
{
    LpsOutline corners;
    corners.push_back({0.0, 0.0});
    corners.push_back({length, 0.0});
    corners.push_back({length, 10.0});
    for (std::size_t i = narrowings.size(); i > 0; --i) {
        const double x = narrowings[i - 1];
        corners.push_back({x + 20.0, 10.0});
        corners.push_back({x + 20.0, 2.0});
        corners.push_back({x, 2.0});
        corners.push_back({x, 10.0});
    }
    corners.push_back({0.0, 10.0});
    return corners;
}

// That strip with a vertex every 2 along x on both long sides, the two
// sides' vertices facing each other: its cells are rectangles, split either
// way.
LpsOutline lpsStrip(double length, const std::vector<double>& narrowings)
{
    return lpsDensified(lpsStripCorners(length, narrowings), 2.0);
}

// The outline with a vertex every 2 along x on its bottom (y = 0) sides and
// on its other sides along x a vertex 1 from the side's start and every 2
// after, so that every triangle has the same shape along a stretch of
// constant width.
LpsOutline lpsStaggered(const LpsOutline& corners)
{
    LpsOutline out;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % corners.size()];
        out.push_back(a);
        if (a.second != b.second)
            continue;
        const double direction = b.first > a.first ? 1.0 : -1.0;
        const double first = a.second == 0.0 ? 2.0 : 1.0;
        for (double x = a.first + first * direction; direction * (b.first - x) > 1e-9; x += 2.0 * direction)
            out.push_back({x, a.second});
    }
    return out;
}

// The x where a piece ends, other than 0 and the strip's length.
std::vector<double> lpsCutPositions(const GeoVectorT<Geometries::Geometry*>& pieces, double length)
{
    std::vector<double> cuts;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Geometries::Envelope box = pieces[i]->getEnvelope();
        for (double x : {box.getMinX(), box.getMaxX()})
            if (x > 1e-9 && x < length - 1e-9)
                cuts.push_back(x);
    }
    return cuts;
}

double lpsArea(const GeoVectorT<Geometries::Geometry*>& pieces)
{
    double area = 0.0;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        area += static_cast<const Polygon*>(pieces[i])->getAera();
    return area;
}

struct LpsSettings {
    int method = 1;
    std::uint64_t order = 3;
    std::uint64_t step = 1;
    double scale = 0.9;
};

std::size_t lpsPieceCount(const Polygon& source, const LpsSettings& settings, double* area = nullptr)
{
    LinearPolygonSplit splitter;
    splitter.setSelectMethod(static_cast<LinearPolygonSplitMethod>(settings.method));
    splitter.setNeiborhoodOrder(settings.order);
    splitter.setSearchStep(settings.step);
    splitter.setTriScale(settings.scale);
    splitter.addGeometry(&source);
    splitter.dealLinearPolygonSplit();
    if (area)
        *area = lpsArea(splitter.getResGeometries());
    return splitter.getResGeometries().size();
}

TEST(LinearPolygonSplitTest, StripsAreCutOnlyWhereTheyNarrow)
{
    struct Case {
        const char* name;
        LpsOutline outline;
        double length;
        std::vector<double> narrowings;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"constant width", lpsStrip(200.0, {}), 200.0, {}, false},
        {"constant width, staggered", lpsStaggered(lpsStripCorners(200.0, {})), 200.0, {}, false},
        {"two narrowings far apart", lpsStaggered(lpsStripCorners(300.0, {80.0, 200.0})), 300.0, {80.0, 200.0}, true},
        {"one narrowing", lpsStaggered(lpsStripCorners(300.0, {140.0})), 300.0, {140.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = lpsPolygon(c.outline);
        LinearPolygonSplit splitter;
        splitter.addGeometry(source.get());
        splitter.dealLinearPolygonSplit();
        const GeoVectorT<Geometries::Geometry*>& pieces = splitter.getResGeometries();
        EXPECT_EQ(pieces.size() > 1, c.cut) << pieces.size() << " pieces";
        EXPECT_NEAR(lpsArea(pieces), source->getAera(), 1e-6 * source->getAera());
        // Each cut within two triangles (a triangle spans 2 along x) of a
        // narrowing [x, x + 20).
        for (double cut : lpsCutPositions(pieces, c.length)) {
            bool nearNarrowing = false;
            for (double x : c.narrowings)
                nearNarrowing = nearNarrowing || (cut >= x - 4.0 && cut <= x + 24.0);
            EXPECT_TRUE(nearNarrowing) << "cut at x = " << cut;
        }
    }
}

TEST(LinearPolygonSplitTest, AWidthChangeIsCutAtTheChangeAndOnlyThere)
{
    // The strip narrows once, from 10 to 2 at x = 100, and stays narrow.
    // Through a square step the walk forks at the step's corner, and the
    // heights across that fork (10 on one side, 2 on the other) cut it
    // there. Through a sloped step the walk does not fork: the narrowing
    // gives the first candidates of the narrow path, the first only sets
    // the reference and the next ones lie too close to it.
    struct Case {
        const char* name;
        double slope;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"square step", 0.0, true},
        {"sloped step", 4.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source =
            lpsPolygon(lpsStaggered({{0, 0}, {200, 0}, {200, 2}, {100 + c.slope, 2}, {100, 10}, {0, 10}}));
        LinearPolygonSplit splitter;
        splitter.addGeometry(source.get());
        splitter.dealLinearPolygonSplit();
        const GeoVectorT<Geometries::Geometry*>& pieces = splitter.getResGeometries();
        EXPECT_EQ(pieces.size(), c.cut ? 2u : 1u);
        EXPECT_NEAR(lpsArea(pieces), source->getAera(), 1e-6 * source->getAera());
        for (double cut : lpsCutPositions(pieces, 200.0))
            EXPECT_TRUE(cut >= 96.0 && cut <= 104.0) << "cut at x = " << cut;
    }
}

TEST(LinearPolygonSplitTest, AWideStretchAfterANarrowingIsMeasuredAgainstAnUnchangedWidth)
{
    // The walk enters the last wide stretch [220, 300) of the aligned strip
    // from the narrowing: the path's first windows straddle the narrowing's
    // end and their ratio is far from 1. Measured against that ratio every
    // later window of the constant stretch would differ, and the stretch
    // would be cut every five triangles.
    const auto source = lpsPolygon(lpsStrip(300.0, {80.0, 200.0}));
    LinearPolygonSplit splitter;
    splitter.addGeometry(source.get());
    splitter.dealLinearPolygonSplit();
    for (double cut : lpsCutPositions(splitter.getResGeometries(), 300.0))
        EXPECT_FALSE(cut > 230.0) << "cut at x = " << cut;
}

TEST(LinearPolygonSplitTest, ParametersAreNormalisedBeforeAnyWork)
{
    const auto source = lpsPolygon(lpsStrip(300.0, {80.0, 200.0}));
    LpsSettings plain;
    const std::size_t reference = lpsPieceCount(*source, plain);
    struct Case {
        const char* name;
        LpsSettings settings;
        LpsSettings same;
    };
    LpsSettings bigStep;
    bigStep.step = 5;
    LpsSettings zeroStep;
    zeroStep.step = 0;
    LpsSettings negativeScale;
    negativeScale.scale = -1.0;
    LpsSettings scale08;
    scale08.scale = 0.8;
    const std::vector<Case> cases = {
        {"step above the order is 1", bigStep, plain},
        {"step 0 is 1", zeroStep, plain},
        {"negative scale is 0.8", negativeScale, scale08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lpsPieceCount(*source, c.settings), lpsPieceCount(*source, c.same));
    }
    EXPECT_GT(reference, 1u);
}

TEST(LinearPolygonSplitTest, OtherSelectMethodsReturnTheSourcesUnchanged)
{
    const auto source = lpsPolygon(lpsStrip(300.0, {80.0, 200.0}));
    for (int method : {0, 2}) {
        SCOPED_TRACE(method);
        LpsSettings settings;
        settings.method = method;
        double area = 0.0;
        EXPECT_EQ(lpsPieceCount(*source, settings, &area), 1u);
        EXPECT_EQ(area, source->getAera());
    }
}

TEST(LinearPolygonSplitTest, SmallHolesAreRemovedOnInputAndEveryHoleOnRequest)
{
    const LpsOutline outer = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const LpsOutline tiny = {{10, 10}, {10, 12}, {12, 12}, {12, 10}};  // 4 < 0.001 * 10000 = 10
    const LpsOutline big = {{50, 50}, {50, 60}, {60, 60}, {60, 50}};   // 100
    const auto source = lpsPolygon(outer, {tiny, big});
    for (bool deleteAll : {false, true}) {
        SCOPED_TRACE(deleteAll);
        LinearPolygonSplit splitter;
        splitter.setDeleteAllHoles(deleteAll);
        splitter.setSelectMethod(static_cast<LinearPolygonSplitMethod>(2));
        splitter.addGeometry(source.get());
        splitter.addGeometry(nullptr);
        splitter.dealLinearPolygonSplit();
        ASSERT_EQ(splitter.getResGeometries().size(), 1u);
        const Polygon* result = static_cast<const Polygon*>(splitter.getResGeometries()[0]);
        EXPECT_EQ(result->getInteriorRingsCount(), deleteAll ? 0u : 1u);
        EXPECT_NEAR(result->getAera(), deleteAll ? 10000.0 : 9900.0, 1e-9);
    }
}

TEST(LinearPolygonSplitTest, PiecesKeepTheHoleAndResultsAccumulate)
{
    // A hole well inside the wide middle part of a narrowed strip.
    const LpsOutline hole = {{140, 4}, {140, 6}, {160, 6}, {160, 4}};
    auto source = lpsPolygon(lpsStrip(300.0, {80.0, 200.0}), {hole});
    LinearPolygonSplit splitter;
    splitter.addGeometry(source.get());
    splitter.dealLinearPolygonSplit();
    const GeoVectorT<Geometries::Geometry*>& pieces = splitter.getResGeometries();
    const std::size_t first = pieces.size();
    ASSERT_GT(first, 1u);
    EXPECT_NEAR(lpsArea(pieces), source->getAera(), 1e-6 * source->getAera());
    // The hole comes back as no piece, and no piece covers it.
    const Point inHole(150.0, 5.0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Polygon* piece = static_cast<const Polygon*>(pieces[i]);
        bool covers = Algorithm::CGAlgorithms::isPointInRing(inHole, piece->getExteriorRing());
        for (std::uint64_t h = 0; covers && h < piece->getInteriorRingsCount(); ++h)
            covers = !Algorithm::CGAlgorithms::isPointInRing(inHole, piece->getInteriorRing(h));
        EXPECT_FALSE(covers) << "piece " << i;
    }

    splitter.reset();
    splitter.dealLinearPolygonSplit();
    EXPECT_EQ(pieces.size(), 2 * first);
}

// A strip along x, 10 wide and 2 * half long, with a side arm 10 wide and
// armLength long going up from its middle; the sides along x have a vertex
// every `step`, the arm's sides too when armDensified.
LpsOutline lpsTee(double armLength, bool armDensified, double half = 100.0, double step = 2.0)
{
    const LpsOutline base = lpsDensified({{0, 0}, {2 * half, 0}, {2 * half, 10}, {half + 5, 10}}, step);
    const LpsOutline arm = lpsDensified(
        {{half + 5, 10}, {half + 5, 10 + armLength}, {half - 5, 10 + armLength}, {half - 5, 10}}, step, armDensified);
    const LpsOutline rest = lpsDensified({{half - 5, 10}, {0, 10}}, step);
    LpsOutline out = base;
    out.insert(out.end(), arm.begin(), arm.end());
    out.insert(out.end(), rest.begin(), rest.end() - 1);
    return out;
}

TEST(LinearPolygonSplitTest, ForksAreCutOnlyWithBothLaterWindows)
{
    struct Case {
        const char* name;
        double armLength;
        bool armDensified;
        double half;
        double step;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"long arm", 60.0, true, 100.0, 2.0, true},
        // The arm's long sides are single edges: its triangles fan from
        // the junction to its end, 60 high against the base's 10, and the
        // arm comes off along the junction.
        {"arm of one fan", 60.0, false, 100.0, 2.0, true},
        // A fork with short arms all round: the heights across it fill the
        // first two windows but not the third, and a missing window must
        // not count as a jump.
        {"short fork, fewer than n + 3s heights", 4.0, true, 10.0, 4.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = lpsPolygon(lpsTee(c.armLength, c.armDensified, c.half, c.step));
        LinearPolygonSplit splitter;
        splitter.addGeometry(source.get());
        splitter.dealLinearPolygonSplit();
        const GeoVectorT<Geometries::Geometry*>& pieces = splitter.getResGeometries();
        EXPECT_NEAR(lpsArea(pieces), source->getAera(), 1e-6 * source->getAera());
        // A cut across the junction ends a piece of the base strip there,
        // or starts a piece of the arm there.
        int junctionCuts = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Geometries::Envelope box = pieces[i]->getEnvelope();
            const bool endsAtJunction = box.getMaxY() <= 10.0 + 1e-9 &&
                                        ((box.getMaxX() >= c.half - 6.0 && box.getMaxX() <= c.half + 6.0) ||
                                         (box.getMinX() >= c.half - 6.0 && box.getMinX() <= c.half + 6.0));
            const bool armFromJunction = box.getMinY() >= 10.0 - 1e-9 && box.getMinY() <= 16.0 &&
                                         box.getMinX() >= c.half - 5.0 - 1e-9 && box.getMaxX() <= c.half + 5.0 + 1e-9;
            if (endsAtJunction || armFromJunction)
                ++junctionCuts;
        }
        EXPECT_EQ(junctionCuts > 0, c.cut);
        if (!c.cut) {
            EXPECT_EQ(pieces.size(), 1u);
        }
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
