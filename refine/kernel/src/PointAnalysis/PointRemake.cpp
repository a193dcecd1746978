// Points snapped onto the nearest arc of a topology.

#include <RefineKernel/PointAnalysis/PointRemake.h>

#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <cstdint>

namespace Vel {
namespace RefineKernel {

using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;

namespace {

const char kNearestPointMode = 1;
const char kNearestVertexMode = 2;

} // namespace

PointRemake* PointRemake::create()
{
    return new PointRemake();
}

void PointRemake::destroy(PointRemake*& object)
{
    if (object != nullptr) {
        object->m_outPoints.clear();
        object->m_resPoints.clear();
    }
    delete object;
    object = nullptr;
}

PointRemake::PointRemake()
    : m_topology(nullptr), m_bufferDis(0.0), m_processMode(kNearestPointMode), m_changeTopo(false)
{
}

// The buffer distance and the process mode survive a reset; only the topology, the points and the
// results are dropped.
void PointRemake::reset()
{
    m_topology = nullptr;
    m_outPoints.clear();
    m_resPoints.clear();
    m_found.clear();
}

// Results and found flags run parallel to the input points, one entry each in the same order. A
// point without an arc in reach keeps its own position with flag 0.
void PointRemake::process()
{
    m_resPoints.clear();
    m_found.clear();
    if (m_topology == nullptr || m_outPoints.empty() || !(m_bufferDis > 0.0))
        return;
    for (const Point& point : m_outPoints) {
        Point target;
        const bool found = processOneOutLine(point, target) >= 0.0;
        m_resPoints.push_back(found ? target : point);
        m_found.push_back(found ? 1 : 0);
    }
}

// Returns the distance to the chosen position, or -1 when no arc qualifies, in which case target
// is not written. An unknown process mode skips every arc and so also ends in -1.
double PointRemake::processOneOutLine(const Point& point, Point& target) const
{
    Geometries::Envelope window(point.getX(), point.getY(), point.getX(), point.getY());
    window.expandBy(m_bufferDis);
    std::vector<Algorithm::TopoArc*> arcs;
    m_topology->searchTopoArcs(window, arcs);
    if (arcs.empty())
        return -1.0;

    // The square window is only a coarse filter: with a buffer distance of 2 its corners lie about
    // 2.83 away. The disc then rejects arcs that merely cross those corners.
    Geometries::Geometry* disc = GeosBridge::GeometryAlgo::buffer(&point, m_bufferDis);
    GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(disc);
    Geometries::GeometryFactory::destoryGeometry(disc);
    if (prepared == nullptr)
        return -1.0;

    // A negative value means nothing found yet. The loop has no early return, so the prepared
    // geometry is released after it in every case.
    double best = -1.0;
    for (const Algorithm::TopoArc* arc : arcs) {
        const Geometries::LineString* line = arc->getLineString();
        if (line == nullptr || !GeometryPreparedAlgo::preparedintersects(prepared, line))
            continue;
        double distance = -1.0;
        Point candidate;
        if (m_processMode == kNearestPointMode) {
            std::uint64_t segment = 0;
            bool interior = false;
            if (!cacNearestPointOnLine(point, line, segment, distance, candidate, interior, m_bufferDis))
                continue;
        } else if (m_processMode == kNearestVertexMode) {
            const std::pair<double, std::uint64_t> vertex = cacVertexDistances(point, line);
            if (vertex.first < 0.0)
                continue;
            distance = vertex.first;
            candidate = line->getPoint(vertex.second);
        } else {
            continue;
        }
        // The comparison is strict, so of several arcs at the same distance the first one returned
        // by the search wins.
        if (best < 0.0 || distance < best) {
            best = distance;
            target = candidate;
        }
    }
    GeometryPreparedAlgo::destroy(prepared);
    return best;
}

// Looks a result up by the coordinates of the original point, so for duplicates the first entry
// answers. It returns false, leaving result untouched, for an unknown point, for one that was not
// snapped, and before process has filled the results.
bool PointRemake::getResPoints(const Point& point, Point& result) const
{
    for (std::size_t i = 0; i < m_outPoints.size() && i < m_resPoints.size(); ++i)
        if (m_outPoints[i] == point) {
            if (m_found[i] == 0)
                return false;
            result = m_resPoints[i];
            return true;
        }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
