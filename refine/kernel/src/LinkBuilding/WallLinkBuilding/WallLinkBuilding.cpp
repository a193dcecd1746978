// The registration, results, used end points and dispatch of wall linking.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

// Takes in geometries, runs the pass that m_processMode selects and holds the link lines that come
// out of it. Input goes to m_input, finished lines go to m_results, and callers read them back by
// index. Used wall ends are kept twice, in m_usedEnds and in the spatial index m_usedIndex, and
// the two must change together. The lines in m_results belong to this object and are freed on
// reset and destruction.
WallLinkBuilding::~WallLinkBuilding()
{
    reset();
}

WallLinkBuilding* WallLinkBuilding::create()
{
    return new WallLinkBuilding();
}

void WallLinkBuilding::destroy(WallLinkBuilding*& object)
{
    delete object;
    object = nullptr;
}

void WallLinkBuilding::addGeometry(Geometries::Geometry* geometry, int featureId, int layerId)
{
    m_input.addGeometry(geometry, featureId, layerId);
}

void WallLinkBuilding::addGeometrySpatialInfo(const Geometries::Geometry* geometry,
                                              const LinkInputModel::GeometryList& neighbours)
{
    m_input.addGeometrySpatialInfo(geometry, neighbours);
}

bool WallLinkBuilding::process()
{
    // Bit 0x4 outranks 0x2: a mode of 6 runs process2(), 2 fails with nothing done, and 1 runs
    // process1().
    if ((m_processMode & 0x4) != 0)
        return process2();
    if ((m_processMode & 0x2) != 0)
        return false;
    process1();
    return true;
}

// The line handed out stays owned by this object and dangles after reset(); an index past the end
// leaves the outputs untouched.
bool WallLinkBuilding::getResLinkLine(std::size_t index, Geometries::LineString*& line, int& featureId,
                                      int& layerId) const
{
    if (index >= m_results.size())
        return false;
    line = m_results[index].line;
    featureId = m_results[index].featureId;
    layerId = m_results[index].layerId;
    return true;
}

void WallLinkBuilding::reset()
{
    m_input.clear();
    for (Result& result : m_results)
        Geometries::GeometryFactory::destoryGeometry(result.line);
    m_results.clear();
    m_usedEnds.clear();
    m_usedIndex.removeAll();
    m_largestRouteCount = 0;
}

bool WallLinkBuilding::isUsedEndPoint(const Geometries::Point& point)
{
    if (m_usedEnds.empty())
        return false;
    // The query box has no extent, so m_fuzzyTolerance plays no part in the match.
    const double box[2] = {point.getX(), point.getY()};
    return !m_usedIndex.searchRect(box, box).empty();
}

void WallLinkBuilding::registerUsedEndPoint(const Geometries::Point& point)
{
    const double box[2] = {point.getX(), point.getY()};
    // The id is the point's position in m_usedEnds, so the insert must come before the push_back.
    m_usedIndex.insertRect(box, box, static_cast<unsigned long long>(m_usedEnds.size()));
    m_usedEnds.push_back(point);
}

void WallLinkBuilding::addResult(Geometries::LineString* line, const FeaturePair& pair)
{
    Result result;
    result.line = line;
    result.featureId = pair.first;
    result.layerId = pair.second;
    m_results.push_back(result);
}

void WallLinkBuilding::addLinkLine(const Geometries::Point& from, const Geometries::Point& to,
                                   const LinkGeometryEntry& wall)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(from);
    points.push_back(to);
    Result result;
    result.line = Geometries::GeometryFactory::createLineString(points);
    result.featureId = wall.featureId;
    result.layerId = wall.layerId;
    m_results.push_back(result);
}

} // namespace RefineKernel
} // namespace Vel
