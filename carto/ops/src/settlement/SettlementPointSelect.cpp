/*
 * Thins settlement points greedily so that kept footprints stay apart. A selection first keeps the
 * constrained points, then walks the others group by group and keeps a point when no kept
 * footprint lies too near. The R-tree of kept footprints carries over from one group to the next,
 * so the order of the groups decides who gets the room. Distances and polygon have to be set, and
 * points added, before select().
 */
#include <CartoOps/settlement/SettlementPointSelect.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;

struct SettlementPointSelect::SelectionIndex {
    Algorithm::RTree<std::size_t, double, 2, double, 8, 4> tree;
    std::vector<std::size_t> hits;
};

SettlementPointSelect::SettlementPointSelect() : m_index(new SelectionIndex()) {}

SettlementPointSelect::~SettlementPointSelect() = default;

void SettlementPointSelect::dispose()
{
    delete this;
}

// The two distances survive, so a caller can run many districts after setting them once. The
// polygon doesn't and must be set again. Results and tree entries add up until this is called, so
// it belongs between two selections.
void SettlementPointSelect::reset()
{
    m_outPolygon = nullptr;
    m_points.clear();
    m_results.clear();
    m_index.reset(new SelectionIndex());
}

void SettlementPointSelect::setContourBufferDis(double value)
{
    if (value >= 0.0)
        m_contourBufferDis = value;
}

void SettlementPointSelect::setMinPointDis(double value)
{
    if (value >= 0.0)
        m_minPointDis = value;
}

void SettlementPointSelect::addSettlementPoint(const Geometries::Point& point, int id, int group, double width,
                                               double length, double priority)
{
    m_points.push_back(SettlementPointRecord{id, group, point, priority, width, length, false});
}

void SettlementPointSelect::addConstrainSettlementPoint(const Geometries::Point& point, int id, int group,
                                                        double width, double length, double priority)
{
    m_points.push_back(SettlementPointRecord{id, group, point, priority, width, length, true});
}

bool SettlementPointSelect::select()
{
    if (m_outPolygon != nullptr)
        return selectWithPolygon();
    selectWithNoPolygon();
    return true;
}

bool SettlementPointSelect::getResultPointInfo(std::size_t i, int& group, int& id) const
{
    if (i >= m_results.size())
        return false;
    group = m_points[m_results[i]].group;
    id = m_points[m_results[i]].id;
    return true;
}

bool SettlementPointSelect::getSettlementPointEnve(std::size_t index, Envelope& envelope) const
{
    if (index >= m_points.size())
        return false;
    const SettlementPointRecord& record = m_points[index];
    envelope = Envelope(record.position, record.position);
    // Length runs along x and width along y, and a negative size counts as zero. A point at (100,
    // 50) with length 10 and width 4 covers 95 to 105 in x and 48 to 52 in y.
    const double halfLength = record.length / 2.0 > 0.0 ? record.length / 2.0 : 0.0;
    const double halfWidth = record.width / 2.0 > 0.0 ? record.width / 2.0 : 0.0;
    envelope.expandBy(halfLength, halfWidth);
    return true;
}

void SettlementPointSelect::keepPoint(std::size_t index)
{
    Envelope footprint;
    getSettlementPointEnve(index, footprint);
    const double low[2] = {footprint.getMinX(), footprint.getMinY()};
    const double high[2] = {footprint.getMaxX(), footprint.getMaxY()};
    // Tree and result list are filled together: a point missing from the tree would not hold back
    // later candidates.
    m_index->tree.insertRect(low, high, index);
    m_results.push_back(index);
}

// Constrained points are kept without a test, even when they overlap each other. They go in before
// the others so that those have to give way.
void SettlementPointSelect::keepConstrainedPoints()
{
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].constrained)
            keepPoint(i);
}

void SettlementPointSelect::filterPoints(const std::set<std::size_t>& group)
{
    std::vector<std::size_t> order;
    for (std::size_t index : group)
        if (index < m_points.size())
            order.push_back(index);
    // Equal priorities in the order added, so runs repeat.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_points[a].priority > m_points[b].priority;
    });
    for (std::size_t index : order) {
        Envelope search;
        getSettlementPointEnve(index, search);
        // The candidate alone grows, as kept footprints are stored at their own size, so the
        // distance counts once. With a distance of 5, a footprint from 95 to 105 searches 90 to
        // 110.
        search.expandBy(m_minPointDis);
        const double low[2] = {search.getMinX(), search.getMinY()};
        const double high[2] = {search.getMaxX(), search.getMaxY()};
        m_index->hits.clear();
        m_index->tree.searchRect(low, high, m_index->hits);
        if (m_index->hits.empty())
            keepPoint(index);
    }
}

void SettlementPointSelect::selectWithNoPolygon()
{
    keepConstrainedPoints();
    std::map<int, std::set<std::size_t> > groups;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (!m_points[i].constrained)
            groups[m_points[i].group].insert(i);
    // Groups go in ascending number, and a point kept in a lower group blocks a neighbour in a
    // higher one whatever its priority.
    for (const auto& group : groups)
        filterPoints(group.second);
}

bool SettlementPointSelect::selectWithPolygon()
{
    if (m_outPolygon == nullptr)
        return true;
    GeosBridge::PreparedGeometry* band = nullptr;
    if (m_contourBufferDis > 0.0) {
        // The band follows the exterior ring alone, so the edge of a hole gives the points beside
        // it no precedence.
        const Geometries::LinearRing* outline = m_outPolygon->getExteriorRing();
        Geometries::Geometry* zone =
            outline != nullptr ? GeosBridge::GeometryAlgo::buffer(outline, m_contourBufferDis) : nullptr;
        band = zone != nullptr ? GeosBridge::GeometryPreparedAlgo::create(zone) : nullptr;
        Geometries::GeometryFactory::destoryGeometry(zone);
        if (band == nullptr)
            return StoreCore::LastError::fail("settlement point selection",
                                              "the band along the district outline could not be made");
    }
    keepConstrainedPoints();
    std::map<int, std::set<std::size_t> > bandGroups;
    std::map<int, std::set<std::size_t> > innerGroups;
    // Points aren't tested against the polygon here: one outside both it and the band is treated
    // as inner, so choosing the district's points is up to the caller.
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i].constrained)
            continue;
        const bool inBand = band != nullptr &&
                            GeosBridge::GeometryPreparedAlgo::preparedintersects(band, &m_points[i].position);
        (inBand ? bandGroups : innerGroups)[m_points[i].group].insert(i);
    }
    // Band points take their room first, so a low-priority point by the outline can displace an
    // inner one of high priority. With a zero buffer distance there is no band and each
    // unconstrained point is inner.
    for (const auto& group : bandGroups)
        filterPoints(group.second);
    for (const auto& group : innerGroups)
        filterPoints(group.second);
    GeosBridge::GeometryPreparedAlgo::destroy(band);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
