/*
 * Orients or measures a line by triangulating it together with nearby references and seeing which
 * of them share a triangle with it. delaunayFeature fetches the references, then hands a two-part
 * line to orderedDoubleLine or a single line to heightDifference, depending on the mode. Both tell
 * the inputs apart by the numbers on the triangle nodes, which follow the order of the
 * addSourceGeometry calls; changing that order breaks the index arithmetic after it. The run's
 * triangulator is reused from feature to feature, so it is reset before a build.
 */
#include "PointRun.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <StoreCore/Feature.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

std::set<int> lineOrientNumbers(const TriTopoPolygon* triangle)
{
    std::set<int> numbers;
    for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
        numbers.insert(static_cast<int>(triangle->getNode(k)->getAttribute() + 0.1));
    return numbers;
}

// Null covers a missing feature, a missing geometry and a geometry that is not a point.
const Point* lineOrientPointOf(const Feature* feature)
{
    const Geometry* g = feature != nullptr ? feature->GetGeometry() : nullptr;
    return g != nullptr && g->getGeometryType() == Geometries::GeometryType_Point ? static_cast<const Point*>(g)
                                                                                   : nullptr;
}

// The mean height of the listed references; NaN for none.
double lineOrientMean(const std::vector<std::size_t>& members, const StoreCoreVectorT<Feature*>& references, int field)
{
    if (members.empty())
        return std::nan("");
    double sum = 0;
    for (std::size_t m : members)
        sum += lineOrientHeightOf(*references[m], field);
    return sum / static_cast<double>(members.size());
}

// The segment of the line under the point nearest to p; false when the
// nearest point lies on no segment within the tolerance.
bool lineOrientSegmentUnder(const LineString* line, const Point& p, double tolerance, Point& nearest, int& segment)
{
    if (!CartoKernel::LineStringDistance::cacNearestPoint(p, line, nearest, false))
        return false;
    // The nearest point is computed and may miss the line by rounding; the tolerance lets the hit
    // test still find its segment. The check on segment + 1 makes sure the segment has an end
    // vertex for callers to read.
    segment = -1;
    return GeometryAlgorithm::hitOutline(line, nearest, tolerance, nullptr, &segment, nullptr, false, false, true,
                                         GeometryAlgorithm::GeoALG_ZERO)
        && segment >= 0 && static_cast<std::uint64_t>(segment) + 1 < line->getPointsCount();
}

} // namespace

Feature* DataLineOrientedRefPoint::delaunayFeature(PointRun& run, const Feature& feature)
{
    const Geometry* geometry = feature.GetGeometry();
    StoreCoreVectorT<Feature*> references = referencesAround(run, geometry);
    Geometries::GeoVectorT<const LineString*> parts;
    Algorithm::GeometryUtil::getLineString(geometry, parts);
    Feature* copy = nullptr;
    if ((m_modeStyle & kOrderDoubleLines) != 0) {
        // A null result means the parts keep their order and the copy gets a clone. With a single
        // reference both parts would get the same height, so more than one is required.
        Geometry* ordered = references.size() > 1 && parts.size() == 2
                                ? orderedDoubleLine(run, parts[0], parts[1], references)
                                : nullptr;
        copy = lineOrientCopy(run, feature, ordered != nullptr ? ordered : geometry->clone());
    } else if ((m_modeStyle & kSingleLineDifference) != 0) {
        copy = lineOrientCopy(run, feature, geometry->clone());
        if (run.outputField >= 0) {
            // A closed line, several parts or no references give 0 in the field.
            const bool measurable = !references.empty() && parts.size() == 1 && !parts[0]->isClosed();
            lineOrientSetValue(run, *copy, measurable ? heightDifference(run, parts[0], references) : 0.0);
        }
    }
    lineOrientRelease(references);
    return copy;
}

Geometry* DataLineOrientedRefPoint::orderedDoubleLine(PointRun& run, const LineString* a, const LineString* b,
                                                      const StoreCoreVectorT<Feature*>& references)
{
    CartoKernel::TriangleGenerate& tri = *run.triangulator;
    tri.reset();
    // The parts take the numbers 0 and 1, and references[k] takes k + 2.
    tri.addSourceGeometry(a, CartoKernel::TriangleGenerate::kNoAttribute);
    tri.addSourceGeometry(b, CartoKernel::TriangleGenerate::kNoAttribute);
    for (const Feature* reference : references)
        tri.addSourceGeometry(reference->GetGeometry(), CartoKernel::TriangleGenerate::kNoAttribute);
    tri.buildDelaunayTopo(false, true, false, 2, false, true);
    const Algorithm::DelaunayTopology* topology = tri.getDelaunayTopology();
    if (topology == nullptr)
        return nullptr;

    // The triangles at an end the two parts share would make a reference
    // point a neighbour of both.
    std::vector<Point> shared;
    // The find keeps a point from being listed twice, as would happen when one part is closed.
    for (const Point& p : {a->getStart(), a->getEnd()})
        for (const Point& q : {b->getStart(), b->getEnd()})
            if (p == q && std::find(shared.begin(), shared.end(), p) == shared.end())
                shared.push_back(p);
    std::unordered_set<const TriTopoPolygon*> excluded;
    for (const Point& p : shared)
        for (const TriTopoPolygon* triangle : topology->getTriTopoPolygons(p.getEnvelope()))
            excluded.insert(triangle);

    std::set<std::size_t> nearA;
    std::set<std::size_t> nearB;
    for (unsigned long long k = 0; k < topology->getTriTopoPolygonSize(); ++k) {
        const TriTopoPolygon* triangle = topology->getTriTopoPolygon(k);
        if (excluded.count(triangle) != 0)
            continue;
        const std::set<int> numbers = lineOrientNumbers(triangle);
        // What counts is exactly two numbers, the lower a part and the higher a reference: {1, 4}
        // adds reference 2 to nearB. Two references such as {3, 4}, the two parts {0, 1} and
        // triangles touching three inputs are passed over.
        if (numbers.size() != 2)
            continue;
        const int low = *numbers.begin();
        const int high = *numbers.rbegin();
        if (low > 1 || high < 2)
            continue;
        const std::size_t reference = static_cast<std::size_t>(high - 2);
        if (reference < references.size())
            (low == 0 ? nearA : nearB).insert(reference);
    }
    if (nearA.empty() || nearB.empty())
        return nullptr;
    const double ha = partHeight(run, a, std::vector<std::size_t>(nearA.begin(), nearA.end()), references);
    const double hb = partHeight(run, b, std::vector<std::size_t>(nearB.begin(), nearB.end()), references);
    // With m_outputOrder false the lower part comes first, so ha 120 and hb 80 swap. A NaN height
    // compares false and leaves the order as it is.
    const bool swap = m_outputOrder ? hb > ha : ha > hb;
    if (!swap)
        return nullptr;
    Geometries::GeoVectorT<LineString*> members;
    members.push_back(static_cast<LineString*>(b->clone()));
    members.push_back(static_cast<LineString*>(a->clone()));
    return Geometries::GeometryFactory::createMultiLineString(members, true);
}

// Two neighbours are not averaged: the one whose nearest point on the part lies closer to the
// halfway mark gives the height, so a reference beside an end is passed over. Any other number of
// neighbours gives the mean.
double DataLineOrientedRefPoint::partHeight(PointRun& run, const LineString* part,
                                            const std::vector<std::size_t>& neighbours,
                                            const StoreCoreVectorT<Feature*>& references)
{
    if (neighbours.size() != 2)
        return lineOrientMean(neighbours, references, run.heightField);
    const double length = part->getLength();
    // -1 marks a reference that could not be placed on the part; real scores are absolute values
    // and so never negative.
    double scores[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        const Point* reference = lineOrientPointOf(references[neighbours[static_cast<std::size_t>(k)]]);
        Point nearest;
        int segment = -1;
        if (reference == nullptr || !(length > 0)
            || !lineOrientSegmentUnder(part, *reference, run.pointTolerance, nearest, segment))
            continue;
        double along = 0;
        for (int v = 0; v < segment; ++v)
            along += Point::Distance(part->getPoint(static_cast<std::uint64_t>(v)),
                                     part->getPoint(static_cast<std::uint64_t>(v) + 1), true);
        along += Point::Distance(part->getPoint(static_cast<std::uint64_t>(segment)), nearest, true);
        // Offset from the halfway mark as a share of the length. On a length of 100, a point at 90
        // scores 0.4 and one at 45 scores 0.05, so the second is taken. Equal scores keep the
        // first.
        scores[k] = std::fabs(along / length - 0.5);
    }
    if (scores[0] < 0 || scores[1] < 0)
        return lineOrientMean(neighbours, references, run.heightField);
    const std::size_t chosen = scores[1] < scores[0] ? neighbours[1] : neighbours[0];
    return lineOrientHeightOf(*references[chosen], run.heightField);
}

// A result of 0 also stands for no topology, fewer than two neighbours, or usable references on
// just one side.
double DataLineOrientedRefPoint::heightDifference(PointRun& run, const LineString* line,
                                                  const StoreCoreVectorT<Feature*>& references)
{
    CartoKernel::TriangleGenerate& tri = *run.triangulator;
    tri.reset();
    // Here the line is number 0 and references[k] is k + 1, one less than in orderedDoubleLine.
    tri.addSourceGeometry(line, CartoKernel::TriangleGenerate::kNoAttribute);
    for (const Feature* reference : references)
        tri.addSourceGeometry(reference->GetGeometry(), CartoKernel::TriangleGenerate::kNoAttribute);
    tri.buildDelaunayTopo(false, true, false, 2, false, true);
    const Algorithm::DelaunayTopology* topology = tri.getDelaunayTopology();
    if (topology == nullptr)
        return 0;
    std::set<std::size_t> neighbours;
    for (unsigned long long k = 0; k < topology->getTriTopoPolygonSize(); ++k) {
        const std::set<int> numbers = lineOrientNumbers(topology->getTriTopoPolygon(k));
        // Unlike in orderedDoubleLine, a triangle with one line corner and two references counts
        // for both: {0, 2, 5} adds references 1 and 4.
        if (numbers.size() < 2 || numbers.count(0) == 0)
            continue;
        for (int t : numbers)
            if (t >= 1 && static_cast<std::size_t>(t - 1) < references.size())
                neighbours.insert(static_cast<std::size_t>(t - 1));
    }
    if (neighbours.size() < 2)
        return 0;
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
    for (std::size_t n : neighbours) {
        const Point* reference = lineOrientPointOf(references[n]);
        Point nearest;
        int segment = -1;
        // A NaN height is dropped here, before it can spoil the mean of its side.
        if (reference == nullptr || std::isnan(lineOrientHeightOf(*references[n], run.heightField))
            || !lineOrientSegmentUnder(line, *reference, run.pointTolerance, nearest, segment))
            continue;
        const int side = GeometryAlgorithm::cacLeftRightOn(line->getPoint(static_cast<std::uint64_t>(segment)),
                                                           line->getPoint(static_cast<std::uint64_t>(segment) + 1),
                                                           *reference, GeometryAlgorithm::GeoALG_ZERO);
        // Any other value puts the reference on neither side, and it is left out.
        if (side == 1)
            left.push_back(n);
        else if (side == 2)
            right.push_back(n);
    }
    if (left.empty() || right.empty())
        return 0;
    // Left heights of 10 and 14 average 12; with 20 on the right the result is 8. The absolute
    // value drops which side is higher.
    return std::fabs(lineOrientMean(right, references, run.heightField) - lineOrientMean(left, references, run.heightField));
}

} // namespace RefineOps
} // namespace Vel
