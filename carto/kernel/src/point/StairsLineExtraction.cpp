#include <CartoKernel/point/StairsLineExtraction.h>

#include "LineSampling.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdint>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr double kDefaultBufferLength = 0.1;
// The hit tolerance that places a crossing on the outline.
constexpr double kHitTolerance = 0.01;
constexpr double kZero = 1e-9;
// Sides of cacLeftRightOn.
constexpr int kLeft = 1;
constexpr int kRight = 2;

struct GeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, GeometryRelease> OwnedGeometry;

const LineString* asLine(const Geometry* geometry)
{
    if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_LineString)
        return nullptr;
    const LineString* line = static_cast<const LineString*>(geometry);
    return line->getPointsCount() > 0 ? line : nullptr;
}

// The distance of a point along the outline from its vertex 0; 0 when the
// point is not on the outline.
double positionOnOutline(const LineString* outline, const Point& point)
{
    Point hit;
    int segment = -1;
    if (!GeometryAlgorithm::hitOutline(outline, point, kHitTolerance, &hit, &segment, nullptr, false, true, true,
                                       kZero) ||
        segment < 0)
        return 0.0;
    double position = 0.0;
    for (int i = 0; i < segment; ++i)
        position += Point::Distance(outline->getPoint(i), outline->getPoint(i + 1), true);
    return position + Point::Distance(outline->getPoint(segment), point, true);
}

// The perpendicular distance of p from the line through a and b.
double distanceToLine(const Point& a, const Point& b, const Point& p)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return Point::Distance(a, p, true);
    return std::fabs(dx * (p.getY() - a.getY()) - dy * (p.getX() - a.getX())) / length;
}

} // namespace

StairsLineExtraction::StairsLineExtraction()
    : m_stairsPolygon(nullptr), m_selectPercentage(0.0), m_bufferLength(kDefaultBufferLength)
{
}

void StairsLineExtraction::reset()
{
    m_stairsPolygon = nullptr;
    m_stairsLines.clear();
}

void StairsLineExtraction::getSelectResult(Algorithm::AlgorithmVectorT<unsigned long long>& out) const
{
    for (std::size_t index : m_selectResult)
        out.push_back(index);
}

bool StairsLineExtraction::selectStairsLines()
{
    if (m_stairsPolygon == nullptr || m_stairsLines.empty())
        return false;
    const double p = m_selectPercentage;
    if (p == 0.0)
        return true;
    if (!(p > 0.0) || p > 1.0)
        return false;
    if (p == 1.0) {
        for (std::size_t i = 0; i < m_stairsLines.size(); ++i)
            m_selectResult.push_back(i);
        return true;
    }

    if (!collectCrossings(m_stairsPolygon)) {
        m_crossings.clear();
        const OwnedGeometry shrunk(GeosBridge::GeometryAlgo::buffer(m_stairsPolygon, -m_bufferLength));
        const Polygon* second = m_stairsPolygon;
        if (shrunk && shrunk->getGeometryType() == Geometries::GeometryType_Polygon)
            second = static_cast<const Polygon*>(shrunk.get());
        if (!collectCrossings(second))
            m_crossings.clear();
    }
    if (m_crossings.empty())
        return false;

    std::stable_sort(m_crossings.begin(), m_crossings.end(),
                     [](const Crossing& a, const Crossing& b) { return a.second < b.second; });
    const std::size_t c = m_crossings.size();
    // A turn: two neighbouring crossings along the outline of one line,
    // where the outline passes from one side of the stairs to the other.
    std::vector<std::size_t> turns;
    for (std::size_t step = 1; step <= c; ++step) {
        const std::size_t k = step % c;
        if (m_crossings[(k + c - 1) % c].first == m_crossings[k].first)
            turns.push_back(k);
    }
    if (turns.empty())
        return false;
    if (turns.size() <= 2)
        selectOneFlight(turns.front());
    else
        selectFlights(turns);
    return true;
}

// Collects two crossings (line index, position along the outline) for each
// line that crosses the outline exactly twice. False when a line meets the
// outline in anything but points.
bool StairsLineExtraction::collectCrossings(const Polygon* polygon)
{
    const LineString* outline = polygon->getExteriorRing();
    if (outline == nullptr)
        return false;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    bool ok = true;
    for (std::size_t i = 0; i < m_stairsLines.size() && ok; ++i) {
        const LineString* line = asLine(m_stairsLines[i]);
        if (line == nullptr || prepared == nullptr ||
            !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, line))
            continue;
        const OwnedGeometry crossing(GeosBridge::GeometryAlgo::intersection(line, outline));
        if (!crossing || crossing->getGeometryType() != Geometries::GeometryType_MultiPoint) {
            ok = false;
            break;
        }
        const Geometries::MultiPoint* points = static_cast<const Geometries::MultiPoint*>(crossing.get());
        if (points->getCount() != 2)
            continue;
        for (std::uint64_t k = 0; k < 2; ++k)
            m_crossings.emplace_back(i, positionOnOutline(outline, points->getPoint(k)));
    }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return ok;
}

// One flight: the lines along one side from the first turn, with every
// other line placed before or after them by its start point.
void StairsLineExtraction::selectOneFlight(std::size_t turn)
{
    const std::size_t c = m_crossings.size();
    std::vector<std::size_t> run;
    std::set<std::size_t> inRun;
    for (std::size_t k = 0; k < c / 2; ++k) {
        const std::size_t line = m_crossings[(turn + k) % c].first;
        run.push_back(line);
        inRun.insert(line);
    }
    const LineString* first = asLine(m_stairsLines[run.front()]);
    const LineString* last = asLine(m_stairsLines[run.back()]);
    std::vector<std::pair<double, std::size_t> > before;
    std::vector<std::pair<double, std::size_t> > after;
    for (std::size_t i = 0; i < m_stairsLines.size(); ++i) {
        const LineString* line = asLine(m_stairsLines[i]);
        if (inRun.count(i) != 0 || line == nullptr)
            continue;
        const Point& s = line->getPoint(0);
        if (run.front() == run.back()) {
            const Point& a = first->getPoint(0);
            const Point& b = first->getPoint(first->getPointsCount() - 1);
            const int side = GeometryAlgorithm::cacLeftRightOn(a, b, s, kZero);
            const double d = distanceToLine(a, b, s);
            if (side == kLeft)
                before.emplace_back(d, i);
            else if (side == kRight)
                after.emplace_back(d, i);
            continue;
        }
        if (first->getPointsCount() < 2 || last->getPointsCount() < 2)
            continue;
        const double dF = distanceToLine(first->getPoint(0), first->getPoint(1), s);
        const double dL = distanceToLine(last->getPoint(0), last->getPoint(1), s);
        if (dF < dL)
            before.emplace_back(dF, i);
        else if (dF > dL)
            after.emplace_back(dL, i);
    }
    std::stable_sort(before.begin(), before.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first < b.first;
                     });
    std::stable_sort(after.begin(), after.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first < b.first;
                     });
    std::vector<std::size_t> ordered;
    // Inserted one by one at the front: the farthest comes first.
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        ordered.push_back(it->second);
    ordered.insert(ordered.end(), run.begin(), run.end());
    for (const auto& entry : after)
        ordered.push_back(entry.second);
    thin(ordered);
}

// Several flights: from each turn the lines whose crossings pair up
// outwards on both sides of it, each run thinned on its own.
void StairsLineExtraction::selectFlights(const std::vector<std::size_t>& turns)
{
    const std::size_t c = m_crossings.size();
    for (std::size_t turn : turns) {
        std::vector<std::size_t> run;
        std::size_t i = turn;
        std::size_t j = (turn + c - 1) % c;
        // A run pairs distinct crossings: at most c / 2 lines.
        for (std::size_t step = 0; step < c / 2 && m_crossings[i].first == m_crossings[j].first; ++step) {
            run.push_back(m_crossings[i].first);
            i = (i + 1) % c;
            j = (j + c - 1) % c;
        }
        thin(run);
    }
}

// Keeps an even share of the ordered lines and appends them in ascending
// line index.
void StairsLineExtraction::thin(const std::vector<std::size_t>& ordered)
{
    std::set<std::size_t> chosen;
    LineSampling::evenShare(ordered, m_selectPercentage, chosen);
    m_selectResult.insert(m_selectResult.end(), chosen.begin(), chosen.end());
}

} // namespace CartoKernel
} // namespace Vel
