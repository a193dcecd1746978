// Preparation, the neighbour graph from the gap triangles of one
// triangulation of all buildings, the measures between two buildings and
// the pruning of the graph.

#include <RefineKernel/PolygonAnalysis/BuildingPatternRecognize.h>

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>
#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>

#include "../AdjoinTriangleGroups.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineSegment;
using Geometries::Point;
using Geometries::Polygon;
using Geometries::Vector;

namespace {

const double kPatternPi = 3.14159265358979323846;
// Bridges leaning more than 10 degrees off their base are no gap of two
// facing buildings.
const double kPatternBridgeFilterAngle = kPatternPi / 18;
// Slivers below 7.5 degrees link buildings that only glance at each other.
// The small slack keeps a triangle of exactly 7.5 degrees, whose computed
// angle may fall a rounding step below.
const double kPatternMinGapAngle = kPatternPi / 24;
const double kPatternAngleSlack = 1e-12;
// A box whose short side is at most 0.8 of its long side (squared 0.64) has
// one main direction.
const double kPatternSquareShare = 0.64;
// Attributes carried by triangle corners are whole positions; anything else
// is a corner the triangulation added.
const double kPatternAttributeSlack = 1e-6;

// Gives the box at the index, or null when the index is out of range or the box has no usable
// ring. A closed rectangle ring lists its first corner again at the end, hence the minimum of 5
// points; after this check corner() may be asked for k from 0 to 4.
const Polygon* boxAt(const std::vector<Polygon*>& boxes, std::uint64_t index)
{
    if (index >= boxes.size() || boxes[index] == nullptr || boxes[index]->getExteriorRing() == nullptr ||
        boxes[index]->getExteriorRing()->getPointsCount() < 5)
        return nullptr;
    return boxes[index];
}

// Checks nothing itself: callers pass only a box that boxAt() returned as non-null.
const Point& corner(const Polygon* box, std::uint64_t k)
{
    return box->getExteriorRing()->getPoint(k);
}

Vector difference(const Point& to, const Point& from)
{
    return Vector(to.getX() - from.getX(), to.getY() - from.getY());
}

// The share of side a that b covers and the share of b that a covers, the
// smaller of the two; a side of length 0 covers nothing.
double facingShare(const LineSegment& a, const LineSegment& b)
{
    const double lengthA = a.getLength();
    const double lengthB = b.getLength();
    if (!(lengthA > 0) || !(lengthB > 0))
        return 0;
    double overAB = -1;
    double overBA = -1;
    cacSegmentsOverlap(a, b, overAB);
    cacSegmentsOverlap(b, a, overBA);
    // Sides of 10 and 20 that overlap by 8 both ways give 0.8 and 0.4, so the result is 0.4: a
    // short side beside a long one cannot score high.
    return std::min(overAB / lengthA, overBA / lengthB);
}

// The position a triangle corner stands for; false for a corner that
// carries none.
bool cornerPosition(const Algorithm::TriTopoNode* node, std::size_t count, std::uint64_t& position)
{
    if (node == nullptr)
        return false;
    const double attribute = node->getAttribute();
    // Attributes of -0.5 or less and NaN fail the first test, which also keeps the cast to
    // unsigned defined. 3.0000004 rounds to 3 and is off by 4e-7, so it passes; 2.5 rounds to 3,
    // is off by 0.5 and is refused.
    if (!(attribute > -0.5) || std::fabs(attribute - std::floor(attribute + 0.5)) > kPatternAttributeSlack)
        return false;
    position = static_cast<std::uint64_t>(attribute + 0.5);
    // The position has been written even when it is out of range, so callers must go by the
    // returned flag.
    return position < count;
}

} // namespace

// Deleter for the held generator, which is ended through its class's own destroy().
void BuildingPatternRecognize::GeneratorRelease::operator()(CartoKernel::TriangleGenerate* generator) const
{
    CartoKernel::TriangleGenerate::destroy(generator);
}

void BuildingPatternRecognize::RecogniserRelease::operator()(PolygonAdjoinRecognize* recogniser) const
{
    PolygonAdjoinRecognize::destroy(recogniser);
}

BuildingPatternRecognize::BuildingPatternRecognize()
    : m_adjoinRecognize(PolygonAdjoinRecognize::create()),
      m_triangleGenerate(CartoKernel::TriangleGenerate::create())
{
}

BuildingPatternRecognize::~BuildingPatternRecognize()
{
    // Polygons and boxes are held by raw pointer, so they have to be freed here before the vectors
    // themselves go.
    reset();
}

BuildingPatternRecognize* BuildingPatternRecognize::create()
{
    return new BuildingPatternRecognize();
}

void BuildingPatternRecognize::destroy(BuildingPatternRecognize*& object)
{
    delete object;
    object = nullptr;
}

// Frees the polygons and boxes and empties all results, so that a new set can start at position 0.
// The two helper objects are kept and only reset, and thresholds such as m_areaRatio or
// m_visualDistance stay as they were set.
void BuildingPatternRecognize::reset()
{
    for (Polygon*& polygon : m_srsPolygons)
        GeometryFactory::destoryGeometry(polygon);
    for (Polygon*& box : m_minBoxes)
        GeometryFactory::destoryGeometry(box);
    m_srsPolygons.clear();
    m_minBoxes.clear();
    m_areas.clear();
    m_polygonInfos.clear();
    m_neighborInfos.clear();
    m_srsCollinearLines.clear();
    m_lineGroups.clear();
    m_grids.clear();
    m_collinearLines.clear();
    m_neighborDistances.clear();
    if (m_adjoinRecognize)
        m_adjoinRecognize->reset();
    if (m_triangleGenerate)
        m_triangleGenerate->reset();
}

// Returns the position of the polygon, which serves as its index in the areas, boxes, neighbour
// lists and triangle attributes. With adopt the object itself is kept and later destroyed by
// reset(); otherwise a clone is stored and the caller keeps its own. Null is not stored and yields
// 0, which is also the position of the first polygon.
std::uint64_t BuildingPatternRecognize::addSrsPolygon(Polygon* polygon, bool adopt)
{
    if (polygon == nullptr)
        return 0;
    m_srsPolygons.push_back(adopt ? polygon : polygon->clone());
    return m_srsPolygons.size() - 1;
}

void BuildingPatternRecognize::addPolygonInfo(std::uint64_t index, int first, int second)
{
    // emplace leaves an existing entry alone, so the first pair given for an index wins.
    m_polygonInfos.emplace(index, std::make_pair(first, second));
}

// For an unknown index both outputs keep the values the caller had in them.
bool BuildingPatternRecognize::getPolygonInfo(std::uint64_t index, int& first, int& second) const
{
    const auto found = m_polygonInfos.find(index);
    if (found == m_polygonInfos.end())
        return false;
    first = found->second.first;
    second = found->second.second;
    return true;
}

// Runs the steps in their fixed order: the pruned graph and the distances measured while pruning
// are the input of the line extraction, which comes before merging and branch cutting. False means
// only that there was nothing to prepare.
bool BuildingPatternRecognize::process()
{
    if (!preProcess())
        return false;
    m_neighborDistances.clear();
    pruneNeighborInfos(m_neighborDistances);
    extractCollinearLines(m_neighborDistances);
    mergegroup();
    cutBranch();
    return true;
}

// Computes boxes and areas for all polygons, then the triangulation, then the neighbour lists read
// from it. Boxes and areas are appended, so their positions match m_srsPolygons only if both lists
// were empty before, as after reset(). The results of the last two steps are not passed on:
// without a topology the lists are simply empty.
bool BuildingPatternRecognize::preProcess()
{
    if (m_srsPolygons.empty())
        return false;
    for (const Polygon* polygon : m_srsPolygons) {
        const Geometries::Box box = Algorithm::MinBox(polygon);
        m_minBoxes.push_back(box.toPolygon());
    }
    for (const Polygon* polygon : m_srsPolygons)
        m_areas.push_back(GeometryAlgorithm::cacGeometryArea(polygon));
    m_adjoinRecognize->setMaxBufferWidth(m_maxBufferWidth);
    m_adjoinRecognize->setBridgeFilterAngle(kPatternBridgeFilterAngle);
    buildTriangleTopology();
    cacPolygonNeighborInfo();
    return true;
}

bool BuildingPatternRecognize::buildTriangleTopology()
{
    // A triangulation that already has polygons is reused as it is; polygons added after it was
    // built are not in it until reset() has cleared the generator.
    if (m_triangleGenerate && m_triangleGenerate->getDelaunayTopology() != nullptr &&
        !m_triangleGenerate->getDelaunayTopology()->getTriTopoPolygons().empty())
        return true;
    if (!m_triangleGenerate)
        m_triangleGenerate.reset(CartoKernel::TriangleGenerate::create());
    CartoKernel::TriangleGenerate& generator = *m_triangleGenerate;
    AdjoinTriangleGroups::prepareGenerator(generator, m_densityThreshold, m_maxBufferWidth);
    // Each polygon's position travels as the attribute of its corners, and cornerPosition() turns
    // it back into an index.
    for (std::size_t i = 0; i < m_srsPolygons.size(); ++i)
        generator.addSourceGeometry(m_srsPolygons[i], static_cast<double>(i));
    CartoKernel::TriangleOrder order;
    return AdjoinTriangleGroups::buildGenerator(generator, order);
}

// Links two buildings when a gap triangle has corners on both. The result tells whether there were
// gap triangles, not whether a link came out of them.
bool BuildingPatternRecognize::cacPolygonNeighborInfo()
{
    const std::size_t count = m_srsPolygons.size();
    const std::size_t first = m_neighborInfos.size();
    // The lists are made before the topology is checked, so each polygon has one, if only an empty
    // one, when this returns early.
    m_neighborInfos.resize(first + count);
    const Algorithm::DelaunayTopology* topology = m_triangleGenerate ? m_triangleGenerate->getDelaunayTopology() : nullptr;
    if (topology == nullptr)
        return false;
    const Algorithm::DelaunayTopology::TriTopoPolygonList gaps = topology->getFlagedTriTopoPolygons(true);
    std::vector<std::set<std::uint64_t>> sets(count);
    for (Algorithm::TriTopoPolygon* triangle : gaps) {
        if (triangle == nullptr || triangle->getNodesSize() < 3)
            continue;
        triangle->cacNodeAttributeSize();
        if (triangle->getNodeAttributeSize() != 2)
            continue;
        if (AdjoinTriangleGroups::cacTriangleMinAngle(triangle) < kPatternMinGapAngle - kPatternAngleSlack)
            continue;
        std::uint64_t positions[3];
        bool whole[3];
        // Where whole[k] is false, positions[k] may be unset or out of range, so it must not be
        // used as an index.
        for (unsigned k = 0; k < 3; ++k)
            whole[k] = cornerPosition(triangle->getNode(k), count, positions[k]);
        for (unsigned k = 0; k < 3; ++k) {
            if (!whole[k])
                continue;
            // Each ordered pair of corners is entered, so links always exist in both directions;
            // removeLink() and the pruning build on that. Corners 4, 4, 7 put 4 and 7 into the set
            // of 4, and 4 into the set of 7.
            for (unsigned other = 0; other < 3; ++other)
                if (other != k && whole[other])
                    sets[positions[k]].insert(positions[other]);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Two corners on the same building have entered it as its own neighbour. Coming from a
        // set, the lists are sorted and free of duplicates.
        sets[i].erase(i);
        m_neighborInfos[first + i].assign(sets[i].begin(), sets[i].end());
    }
    return !gaps.empty();
}

// Smaller area over larger one: 50 and 200 give 0.25. An unknown index or a larger area that is
// not positive gives 0, which fails any positive threshold.
double BuildingPatternRecognize::cacAreaRatio(std::uint64_t i, std::uint64_t j) const
{
    if (i >= m_areas.size() || j >= m_areas.size())
        return 0;
    const double larger = std::max(m_areas[i], m_areas[j]);
    if (!(larger > 0))
        return 0;
    return std::min(m_areas[i], m_areas[j]) / larger;
}

// Two adjacent sides stand for the whole box, since the opposite ones repeat their length and
// direction. A missing box gives 0.
double BuildingPatternRecognize::cacFacingRatio(std::uint64_t i, std::uint64_t j) const
{
    const Polygon* a = boxAt(m_minBoxes, i);
    const Polygon* b = boxAt(m_minBoxes, j);
    if (a == nullptr || b == nullptr)
        return 0;
    const LineSegment a1(corner(a, 0), corner(a, 1));
    const LineSegment a2(corner(a, 1), corner(a, 2));
    const LineSegment b1(corner(b, 0), corner(b, 1));
    const LineSegment b2(corner(b, 1), corner(b, 2));
    // All four pairings are tried because corner 0 may begin a long side in one box and a short
    // one in the other.
    return std::max(std::max(facingShare(a1, b1), facingShare(a2, b2)),
                    std::max(facingShare(a1, b2), facingShare(a2, b1)));
}

// Width between two buildings as the recogniser measures it; -1 for an unknown index or a failed
// run, which the pruning takes as a reason to drop the link. Not const, as the shared recogniser
// is reset and loaded with the new pair.
double BuildingPatternRecognize::cacVisualDistance(std::uint64_t i, std::uint64_t j)
{
    if (i >= m_srsPolygons.size() || j >= m_srsPolygons.size())
        return -1;
    m_adjoinRecognize->reset();
    m_adjoinRecognize->setSrsPolygons(m_srsPolygons[i], m_srsPolygons[j], false);
    if (!m_adjoinRecognize->process())
        return -1;
    return m_adjoinRecognize->getWidth();
}

// Smallest angle between a main direction of one box and one of the other, from 0 to a right
// angle, or -1 if a box is missing.
double BuildingPatternRecognize::cacLOrientDiff(std::uint64_t i, std::uint64_t j) const
{
    const Polygon* boxes[2] = {boxAt(m_minBoxes, i), boxAt(m_minBoxes, j)};
    if (boxes[0] == nullptr || boxes[1] == nullptr)
        return -1;
    std::vector<Vector> directions[2];
    for (int b = 0; b < 2; ++b) {
        const Vector first = difference(corner(boxes[b], 1), corner(boxes[b], 0));
        const Vector second = difference(corner(boxes[b], 2), corner(boxes[b], 1));
        const double s1 = Vector::Dot(first, first);
        const double s2 = Vector::Dot(second, second);
        // Squared lengths avoid the roots. Sides 10 and 5 give 100 / 25 = 4, inverted to 0.25, so
        // only the long side counts; sides 10 and 9 give about 0.81, so both directions do. A
        // second side of length 0 gives 0 and thus a single direction.
        double ratio = s2 > 0 ? s1 / s2 : 0;
        if (ratio > 1)
            ratio = 1 / ratio;
        if (ratio <= kPatternSquareShare) {
            directions[b].push_back(s1 > s2 ? first : second);
        } else {
            directions[b].push_back(first);
            directions[b].push_back(second);
        }
    }
    double best = -1;
    for (const Vector& u : directions[0])
        for (const Vector& v : directions[1]) {
            // A side has no sense of direction, so 170 degrees between two vectors is really 10.
            double angle = Vector::Angle(u, v);
            if (angle > kPatternPi / 2)
                angle = kPatternPi - angle;
            if (best < 0 || angle < best)
                best = angle;
        }
    return best;
}

bool BuildingPatternRecognize::boxCenter(std::uint64_t index, Point& center) const
{
    const Polygon* box = boxAt(m_minBoxes, index);
    if (box == nullptr)
        return false;
    double x = 0;
    double y = 0;
    // Only the first four points count; the fifth repeats the first and would pull the mean
    // towards it.
    for (std::uint64_t k = 0; k < 4; ++k) {
        x += corner(box, k).getX();
        y += corner(box, k).getY();
    }
    center = Point(x / 4, y / 4);
    return true;
}

// Measures how much the chain of box centres bends along the path. Members without a box are
// skipped, so their neighbours are joined directly; fewer than three centres have no bend and give
// -1.
double BuildingPatternRecognize::cacGOrientDiff(const IndexPath& path) const
{
    std::vector<Point> centers;
    for (std::uint64_t index : path) {
        Point center;
        if (boxCenter(index, center))
            centers.push_back(center);
    }
    if (centers.size() < 3)
        return -1;
    std::vector<Vector> steps;
    for (std::size_t k = 1; k < centers.size(); ++k)
        steps.push_back(difference(centers[k], centers[k - 1]));
    double sum = 0;
    for (std::size_t k = 1; k < steps.size(); ++k)
        sum += Vector::Angle(steps[k - 1], steps[k]);
    // The divisor is the number of steps. Centres (0,0), (10,0), (20,0), (20,10) make three steps
    // with turns of 0 and 90 degrees, which gives 30.
    return sum / static_cast<double>(steps.size());
}

// How far the path a, m, b departs from a straight line at m: 0 when m lies between the two in
// line, pi when the path doubles back. A missing box also gives pi, the worst value.
double BuildingPatternRecognize::angleDeviation(std::uint64_t a, std::uint64_t m, std::uint64_t b) const
{
    Point pa;
    Point pm;
    Point pb;
    if (!boxCenter(a, pa) || !boxCenter(m, pm) || !boxCenter(b, pb))
        return kPatternPi;
    return kPatternPi - GeometryAlgorithm::cacAngle(pm, pa, pb, GeometryAlgorithm::GeoALG_ZERO);
}

bool BuildingPatternRecognize::isStraight(std::uint64_t a, std::uint64_t m, std::uint64_t b) const
{
    return angleDeviation(a, m, b) < m_lOrientDiff;
}

// Takes the link out of both lists, so that the graph stays symmetric. Both indices must lie
// within m_neighborInfos. The lists shrink in place, which matters to loops running over them.
void BuildingPatternRecognize::removeLink(std::uint64_t i, std::uint64_t j)
{
    IndexPath& own = m_neighborInfos[i];
    own.erase(std::remove(own.begin(), own.end(), j), own.end());
    IndexPath& other = m_neighborInfos[j];
    const auto found = std::find(other.begin(), other.end(), i);
    if (found != other.end())
        other.erase(found);
}

// Drops links in order of cost: areas in a first pass, then facing, and the measured distance only
// for pairs that passed both. Entries already in the map are taken as valid, which is why
// process() clears it beforehand.
void BuildingPatternRecognize::pruneNeighborInfos(NeighborDistanceMap& distances)
{
    const std::size_t count = m_neighborInfos.size();
    // Counting down lets removeLink() erase entry k without moving the ones still to come. The
    // size is checked again in case a removal took out more than one entry.
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::size_t k = m_neighborInfos[i].size(); k-- > 0;) {
            if (k >= m_neighborInfos[i].size())
                continue;
            const std::uint64_t d = m_neighborInfos[i][k];
            // A ratio equal to the threshold keeps the link; the facing test below works the same
            // way.
            if (m_areaRatio > cacAreaRatio(i, d))
                removeLink(i, d);
        }
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::size_t k = m_neighborInfos[i].size(); k-- > 0;) {
            if (k >= m_neighborInfos[i].size())
                continue;
            const std::uint64_t c = m_neighborInfos[i][k];
            if (m_facingRatio > cacFacingRatio(i, c)) {
                removeLink(i, c);
                continue;
            }
            // The recogniser is deterministic: a pair kept from its other
            // side has the width a new measurement would give.
            const auto key = std::make_pair(std::min(i, c), std::max(i, c));
            const auto stored = distances.find(key);
            const double d = stored != distances.end() ? stored->second : cacVisualDistance(i, c);
            if (d > m_visualDistance || d < 0) {
                removeLink(i, c);
                continue;
            }
            // Stored under (smaller, larger), so the visit from the other building finds it and
            // skips the measurement. Only links that are kept get an entry.
            distances.emplace(key, d);
        }
}

} // namespace RefineKernel
} // namespace Vel
