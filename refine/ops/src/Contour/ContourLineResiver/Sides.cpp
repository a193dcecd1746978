/*
 * Works out which side of a closed frame line a contour end lies on, and closes contours along
 * that frame into rings. process checks the settings, rebuilds the frame from the ruler layer and
 * hands over to one of three repair modes. Frame vertices, side buffers and prepared buffers are
 * parallel lists: entry i belongs to the side from vertex i to vertex i+1, wrapping at the end.
 * sideOf turns a point into such an index, and lineProcess2 walks the vertices between two of
 * them.
 */
#include <RefineOps/Contour/ContourLineResiver.h>

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// The side buffers reach this far from the frame, in data units whatever
// the scale.
constexpr double kContourSideBuffer = 1.0;

double contourSideDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

} // namespace

ContourLineResiver* ContourLineResiver::create()
{
    // The nothrow form yields null when memory runs out, so callers have to check the result.
    return new (std::nothrow) ContourLineResiver();
}

void ContourLineResiver::destroy(ContourLineResiver*& op)
{
    delete op;
    op = nullptr;
}

ContourLineResiver::ContourLineResiver() = default;

ContourLineResiver::~ContourLineResiver()
{
    clearSides();
}

// The epsilon goes back to 0, which process refuses, so it has to be set again before another run.
// The frame and its buffers stay as they are until clearSides runs.
void ContourLineResiver::reset()
{
    m_constraint = nullptr;
    m_source = nullptr;
    m_output1 = nullptr;
    m_output2 = nullptr;
    m_distanceEpsilon = 0.0;
    m_heightField.clear();
    m_resHeightField.clear();
}

void ContourLineResiver::clearSides()
{
    // Prepared forms go before the buffers, because each was created from one of the buffers freed
    // below and may still refer to it.
    for (GeosBridge::PreparedGeometry*& prepared : m_prepared)
        GeometryPreparedAlgo::destroy(prepared);
    m_prepared.clear();
    for (Geometries::Geometry* buffer : m_sideBuffers)
        GeometryFactory::destoryGeometry(buffer);
    m_sideBuffers.clear();
    m_frame.clear();
}

bool ContourLineResiver::process()
{
    LastError::clear();
    // The negated comparison also refuses NaN, which a test for <= 0 would let through.
    if (!(m_distanceEpsilon > 0))
        return LastError::fail("contour revision", "the distance epsilon is not above 0");
    if (m_repairMode < 1 || m_repairMode > 3)
        return LastError::fail("contour revision", "repair mode " + std::to_string(m_repairMode) + " is unknown");
    // Without a frame no point is on it: the modes still run.
    setExtentBuffVec();
    // Drops the message left by a failed setExtentBuffVec, so a run without a frame does not end
    // with a stale error.
    LastError::clear();
    bool ok = true;
    if (m_repairMode == 1) {
        // A failed insertion skips the connecting step. Without a source the insertion is passed
        // over and the constraint layer is still connected; without a constraint layer this mode
        // does nothing and succeeds.
        if (m_source != nullptr && m_constraint != nullptr
            && !insertBoundaryLine(m_source, m_constraint, m_output1, static_cast<int>(m_interval)))
            ok = false;
        else if (m_constraint != nullptr)
            ok = connectBoundaryLine(m_constraint, m_output2);
    } else if (m_repairMode == 2) {
        ok = resiveByRings();
    } else if (m_source == nullptr || m_output1 == nullptr || m_output2 == nullptr) {
        ok = LastError::fail("contour revision", "mode 3 needs the source layer and both output layers");
    } else {
        // The closed and frame-to-frame lines are the restrict output.
        ok = searchConnectedLine(m_source, m_output2, m_output1);
    }
    m_writes.endWrites();
    return ok;
}

// Rebuilds the frame and the per-side lists from the ruler's single line. Old state is cleared
// first, so a failure leaves no frame and sideOf answers -1 for every point.
bool ContourLineResiver::setExtentBuffVec()
{
    clearSides();
    if (m_ruler == nullptr)
        return LastError::fail("ruler layer", "none was given");
    if (m_ruler->GetFeatureCount(true) != 1)
        return LastError::fail("ruler layer", "it does not hold exactly one feature");
    m_ruler->ResetReading();
    std::unique_ptr<Feature, void (*)(Feature*)> feature(m_ruler->GetNextFeature(), Feature::DestroyFeature);
    m_ruler->ResetReading();
    if (feature == nullptr || feature->GetGeometry() == nullptr
        || feature->GetGeometry()->getGeometryType() != Geometries::GeometryType_LineString)
        return LastError::fail("ruler layer", "its feature is not a line string");
    const auto* ring = static_cast<const LineString*>(feature->GetGeometry());
    if (ring->getPointsCount() < 3)
        return LastError::fail("ruler layer", "its line has fewer than three vertices");
    const Geometries::Envelope extent = m_ruler->GetExtent(false);
    // The closed line repeats its start: the last vertex is dropped.
    const std::size_t count = static_cast<std::size_t>(ring->getPointsCount()) - 1;
    // The frame starts at the vertex nearest the extent's corner of least x and greatest y,
    // measured as |dx| + |dy|. For (0,0), (10,0), (10,10), (0,10) the sums are 10, 20, 10 and 0,
    // so first is 3 and the frame becomes (0,10), (0,0), (10,0), (10,10).
    std::size_t first = 0;
    double best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Point& p = ring->getPoint(i);
        const double corner = std::fabs(p.getX() - extent.getMinX()) + std::fabs(p.getY() - extent.getMaxY());
        // The earlier vertex wins a tie.
        if (i == 0 || corner < best) {
            best = corner;
            first = i;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        m_frame.push_back(ring->getPoint((first + i) % count));
    m_buffer = makeStandardBuffer(m_source);
    if (m_buffer == nullptr) {
        m_frame.clear();
        return LastError::fail("ruler layer", "no buffer maker");
    }
    for (std::size_t i = 0; i < count; ++i)
        mergeIntoVector(m_frame[i], m_frame[(i + 1) % count], m_sideBuffers);
    // A buffer that could not be made keeps its place as null, so that later indices still match
    // their sides.
    for (Geometries::Geometry* buffer : m_sideBuffers)
        m_prepared.push_back(buffer != nullptr ? GeometryPreparedAlgo::create(buffer) : nullptr);
    return true;
}

void ContourLineResiver::mergeIntoVector(const Point& a, const Point& b,
                                         Geometries::GeoVectorT<Geometries::Geometry*>& buffers)
{
    if (m_buffer == nullptr)
        m_buffer = makeStandardBuffer(m_source);
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    std::unique_ptr<LineString, void (*)(const Geometries::Geometry*)> segment(
        GeometryFactory::createLineString(points), GeometryFactory::destoryGeometry);
    buffers.push_back(m_buffer != nullptr ? m_buffer->getBuffer(segment.get(), kContourSideBuffer) : nullptr);
}

// Gives the index of the first side whose buffer contains the point, or -1. Near a corner two
// buffers overlap and the lower index wins.
int ContourLineResiver::sideOf(const Point& point) const
{
    if (m_prepared.empty())
        return -1;
    std::unique_ptr<Geometries::Point, void (*)(const Geometries::Geometry*)> probe(
        GeometryFactory::createPoint(point), GeometryFactory::destoryGeometry);
    for (std::size_t i = 0; i < m_prepared.size(); ++i)
        if (m_prepared[i] != nullptr && GeometryPreparedAlgo::preparedcontains(m_prepared[i], probe.get()))
            return static_cast<int>(i);
    return -1;
}

// Splits the frame by a line running from start to end and appends the two closed rings to out,
// which the caller then has to free. When either end is off the frame or the line is null, it
// returns false and leaves out untouched.
bool ContourLineResiver::lineProcess2(const Point& start, const Point& end, const LineString* line,
                                      Geometries::GeoVectorT<LineString*>& out)
{
    const int c = sideOf(start);
    const int i = sideOf(end);
    if (c < 0 || i < 0 || line == nullptr)
        return false;
    const std::size_t n = m_frame.size();
    const std::size_t sc = static_cast<std::size_t>(c);
    const std::size_t si = static_cast<std::size_t>(i);
    Geometries::GeoVectorT<Point> first = line->getPoints();
    Geometries::GeoVectorT<Point> second;
    if (c == i) {
        first.push_back(start);
        second = line->getPoints();
        // The line must finish at the end nearer to the side's far vertex, or the ring would cross
        // itself along that side. With the side from (0,10) to (0,0), start (0,3) and end (0,7),
        // the distances are 3 and 7, so the points are reversed and the walk goes on from (0,3) to
        // (0,0).
        const Point& next = m_frame[(si + 1) % n];
        if (contourSideDistance(start, next) < contourSideDistance(end, next))
            std::reverse(second.begin(), second.end());
        // From the side's far vertex all the way round to its own start.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = (si + 1 + k) % n;
            second.push_back(m_frame[at]);
            if (at == sc)
                break;
        }
        const Point head = second.front();
        second.push_back(head);
    } else {
        // Walks forward from the end's side to the start's side. With n = 4, c = 0 and i = 2 it
        // adds vertices 3 and 0, then start closes the ring.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = (si + 1 + k) % n;
            first.push_back(m_frame[at]);
            if (at == sc)
                break;
        }
        first.push_back(start);
        second = line->getPoints();
        // The other ring walks backward and stops before vertex c, which lies beyond start. In the
        // same case it adds vertices 2 and 1. Adding n before subtracting k keeps the unsigned
        // value from wrapping below zero.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = (si + n - k) % n;
            if (at == sc)
                break;
            second.push_back(m_frame[at]);
        }
        second.push_back(start);
    }
    out.push_back(GeometryFactory::createLineString(std::move(first)));
    out.push_back(GeometryFactory::createLineString(std::move(second)));
    return true;
}

} // namespace RefineOps
} // namespace Vel
