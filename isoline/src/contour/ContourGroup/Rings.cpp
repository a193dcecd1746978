#include <IsolineKernel/contour/ContourGroup.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace IsolineKernel {

Geometries::LinearRing* ContourGroup::getContourRing(int lineID)
{
    auto cached = m_contourRings.find(lineID);
    if (cached != m_contourRings.end())
        return cached->second.get();
    const ContourLine* record = getContour(lineID);
    if (record == nullptr || record->getLineString() == nullptr)
        return nullptr;
    // The records hold line strings; the ring routines need a ring of the
    // same points.
    const Geometries::LineString& line = *record->getLineString();
    Geometries::GeoVectorT<Geometries::Point> points;
    for (std::uint64_t i = 0; i < line.getPointsCount(); ++i)
        points.push_back(line.getPoint(i));
    Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing(points);
    m_contourRings[lineID].reset(ring);
    return ring;
}

} // namespace IsolineKernel
} // namespace Vel
