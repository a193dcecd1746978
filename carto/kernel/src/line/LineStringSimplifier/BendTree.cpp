// The bend-tree simplification of the line simplifier: the bend tree of the
// line is built, the outermost bends that pass a bend test lose their
// interior vertices, and the tree of the shortened line is built again
// until a pass flattens nothing.

#include <CartoKernel/line/LineStringSimplifier.h>

#include "BendTree.h"

#include <CartoKernel/line/LineSimplifyPara.h>
#include <CartoKernel/line/LineStringBend.h>
#include <CartoKernel/line/LineStringStructure.h>
#include <CartoKernel/line/LineStringStructureNode.h>
#include <CartoKernel/line/LineStringStructureTree.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
typedef Geometries::GeoVectorT<Point> PointList;

namespace {

// Degrees per metre on the equator of the reference sphere.
const double kDegreesPerMetre = 8.983148615910331e-6;
// The epsilon of the clean-up of a line that crosses itself.
const double kCleanUpEpsilon = 1e-10;

double perpendicular(const Point& a, const Point& b, const Point& v)
{
    return GeometryAlgorithm::cacPtDistToLine(a, b, v, true, true, GeometryAlgorithm::GeoALG_ZERO);
}

// The radius is squared and its boundary counts as inside. For the chord (0,0)-(10,0) the midpoint
// is (5,0), so a vertex at (5,3) gives 9 and passes with a squared radius of 9. A span without
// interior vertices passes too.
bool withinOfMidpoint(const PointList& points, std::uint64_t s, std::uint64_t e, double squaredRadius)
{
    const double mx = (points[s].getX() + points[e].getX()) / 2;
    const double my = (points[s].getY() + points[e].getY()) / 2;
    for (std::uint64_t i = s + 1; i < e; ++i) {
        const double dx = points[i].getX() - mx;
        const double dy = points[i].getY() - my;
        if (dx * dx + dy * dy > squaredRadius)
            return false;
    }
    return true;
}

double largestHeight(const PointList& points, std::uint64_t s, std::uint64_t e)
{
    double largest = 0;
    for (std::uint64_t i = s + 1; i < e; ++i)
        largest = std::max(largest, perpendicular(points[s], points[e], points[i]));
    return largest;
}

// The shoelace sum, with the last vertex joined back to s. For (0,0), (4,0), (4,3) the terms are
// 0, 12 and 0, giving an area of 6; the absolute value makes the direction irrelevant.
double ringArea(const PointList& points, std::uint64_t s, std::uint64_t e)
{
    double twice = 0;
    for (std::uint64_t i = s; i <= e; ++i) {
        const Point& a = points[i];
        const Point& b = points[i == e ? s : i + 1];
        twice += a.getX() * b.getY() - b.getX() * a.getY();
    }
    return std::fabs(twice) / 2;
}

} // namespace

bool BendTest::isFlat(const PointList& points, std::uint64_t s, std::uint64_t e) const
{
    // An empty span or an end beyond the list is not flat. markFlatBends relies on this to stay
    // inside its erase flags.
    if (s >= e || e >= points.size())
        return false;
    switch (kind) {
    // Here value is already a squared radius, whereas Height and Base square theirs below.
    case Kind::Tolerance:
    case Kind::Circle:
        return withinOfMidpoint(points, s, e, value);
    case Kind::Height: {
        const double h = largestHeight(points, s, e);
        return h * h < value * value;
    }
    case Kind::Base: {
        const double dx = points[e].getX() - points[s].getX();
        const double dy = points[e].getY() - points[s].getY();
        return dx * dx + dy * dy < value * value;
    }
    case Kind::HeightRatio: {
        const double chord = std::sqrt(GeometryAlgorithm::cacPtDist(points[s], points[e], false));
        // A zero chord makes this infinite or NaN, and neither is below a finite limit, so a bend
        // that closes on itself is kept.
        return largestHeight(points, s, e) / chord < value;
    }
    case Kind::Area:
        return ringArea(points, s, e) < value;
    case Kind::Off:
        return false;
    }
    return false;
}

namespace {

// Marks the bends that pass the test from the root down (a marked bend's
// children are not visited) and collects the interior vertices of the
// marked bends; false when nothing was marked.
bool markFlatBends(LineStringStructureNode* root, const PointList& points, const BendTest& test,
                   std::vector<bool>& erase)
{
    bool marked = false;
    std::vector<LineStringStructureNode*> pending;
    if (root != nullptr)
        pending.push_back(root);
    // An explicit stack replaces recursion, so a deeply nested tree does not deepen the call
    // stack. The visiting order does not matter, since bends are judged on the unchanged points.
    while (!pending.empty()) {
        LineStringStructureNode* node = pending.back();
        pending.pop_back();
        Bend* bend = node->getData();
        if (bend != nullptr && test.isFlat(points, bend->startIndex, bend->endIndex)) {
            bend->isSimplified = true;
            marked = true;
            // The end vertices of a bend stay, so adjoining bends keep their shared corners and
            // the line keeps its first and last vertex.
            for (std::uint64_t i = bend->startIndex + 1; i < bend->endIndex; ++i)
                erase[i] = true;
            continue;
        }
        for (std::uint64_t i = 0; i < node->getChildrenSize(); ++i)
            pending.push_back(node->getChild(i));
    }
    return marked;
}

struct LineDeleter {
    void operator()(LineString* line) const { GeometryFactory::destoryGeometry(line); }
};

} // namespace

LineString* simplifyByBendTree(LineString* owned, const BendTest& test)
{
    // Ownership is taken before anything else, so the early returns below free the line unless it
    // is released to the caller.
    std::unique_ptr<LineString, LineDeleter> line(owned);
    if (!line)
        return nullptr;
    LineStringStructure structure;
    // Every pass that goes on erases at least one vertex, so the passes end.
    for (;;) {
        structure.clear();
        structure.initialize(line.get());
        if (structure.isLineStringSelfIntersection()) {
            LineString* cleaned = GeometryAlgorithm::removeLineSelfIntersection(line.get(), 0, kCleanUpEpsilon);
            if (cleaned == nullptr)
                return nullptr;
            // The structure was built from the line being replaced, so it has to be cleared and
            // built again before its tree is used.
            line.reset(cleaned);
            structure.clear();
            structure.initialize(line.get());
        }
        const PointList& points = structure.getPoints();
        std::vector<bool> erase(points.size(), false);
        LineStringStructureTree* tree = structure.getLineStringStructureTree();
        if (!markFlatBends(tree != nullptr ? tree->getRoot() : nullptr, points, test, erase))
            return line.release();
        PointList kept;
        for (std::uint64_t i = 0; i < points.size(); ++i) {
            if (!erase[i])
                kept.push_back(points[i]);
        }
        // A bend between adjacent vertices, say 3 and 4, can pass the test with nothing in between
        // to erase. Without this exit the loop would then repeat the same pass for ever.
        if (kept.size() == points.size())
            return line.release();
        // A bare segment has no bend left to flatten, so no further tree is built.
        if (kept.size() == 2)
            return GeometryFactory::createLineString(kept);
        // When the clean-up did not remove the crossing, the marks of this pass are dropped and
        // the line goes back as it stood before them.
        if (structure.isLineStringSelfIntersection())
            return line.release();
        line.reset(GeometryFactory::createLineString(kept));
    }
}

// ---- Entries ------------------------------------------------------------------------

LineString* LineStringSimplifier::simplify(const LineString* line, double tolerance)
{
    if (line == nullptr)
        return nullptr;
    if (line->getPointsCount() == 2)
        return line->clone();
    // The tolerance is squared here because BendTest compares squared radii.
    return simplifyByBendTree(line->clone(), BendTest{BendTest::Kind::Tolerance, tolerance * tolerance});
}

LineString* LineStringSimplifier::simplify(const LineString* line, double sourceScale, double targetScale, double sov)
{
    if (line == nullptr)
        return nullptr;
    // Written as a negation so that a NaN scale also ends in a plain copy. Only a move to a larger
    // target value gives a positive tolerance.
    if (!(sourceScale < targetScale))
        return line->clone();
    return simplify(line, getTargetScaleSOV(sourceScale, targetScale, sov));
}

LineString* LineStringSimplifier::simplify(const LineString* line, const LineSimplifyPara& para)
{
    if (line == nullptr)
        return nullptr;
    if (line->getPointsCount() == 2)
        return line->clone();
    BendTest test{BendTest::Kind::Off, 0};
    // The codes are powers of two but are matched as single values: a combination such as 3 falls
    // to the default and returns an unchanged copy.
    switch (para.method) {
    case 1:
        test = BendTest{BendTest::Kind::Circle, para.circleEpsilon};
        break;
    case 2:
        test = BendTest{BendTest::Kind::Height, para.heightEpsilon};
        break;
    case 4:
        test = BendTest{BendTest::Kind::Base, para.baseLengthEpsilon};
        break;
    case 8:
        test = BendTest{BendTest::Kind::HeightRatio, para.heightRatioEpsilon};
        break;
    case 16:
        test = BendTest{BendTest::Kind::Area, para.areaEpsilon};
        break;
    default:
        return line->clone();
    }
    // A field of exactly 0 switches the test off: the line comes back as it
    // is (cleaned when it crosses itself).
    if (test.value == 0)
        test.kind = BendTest::Kind::Off;
    return simplifyByBendTree(line->clone(), test);
}

// A factor to multiply a length in metres by: 1000 m becomes about 0.00898 degrees for geographic
// coordinates and stays 1000 otherwise.
double LineStringSimplifier::cacGeographyScale(bool geographic)
{
    return geographic ? kDegreesPerMetre : 1.0;
}

} // namespace CartoKernel
} // namespace Vel
