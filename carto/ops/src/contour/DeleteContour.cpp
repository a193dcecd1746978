#include <CartoOps/contour/DeleteContour.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

using StoreCore::Feature;

DeleteContour* DeleteContour::create()
{
    return new DeleteContour();
}

void DeleteContour::destroy(DeleteContour*& contour)
{
    delete contour;
    contour = nullptr;
}

void DeleteContour::setSrcDataStore(StoreCore::DataStore* source)
{
    if (source != nullptr)
        m_source = source;
}

void DeleteContour::setDstDataStore(StoreCore::DataStore* result)
{
    if (result != nullptr)
        m_result = result;
}

bool DeleteContour::deleteContourLine()
{
    if (m_source == nullptr || m_result == nullptr)
        return StoreCore::LastError::fail("contour deletion", "no source or result layer set");
    if (m_source->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("contour deletion", "the source layer has no schema");
    StoreCore::FeatureSchema* schema = m_result->GetFeatureSchema();
    const double minimumSquared = m_nodeDistance * m_nodeDistance;
    bool written = true;
    m_result->SetUpdateSpatialIndex(false);
    m_source->ResetReading();
    for (;;) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(m_source->GetNextFeature(), &Feature::DestroyFeature);
        if (feature == nullptr)
            break;
        if (feature->GetGeometry() == nullptr)
            continue;
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        Algorithm::GeometryUtil::getLineString(feature->GetGeometry(), lines);
        for (Geometries::LineString* line : lines) {
            if (line == nullptr || line->getPointsCount() == 0)
                continue;
            const Geometries::Point& start = line->getPoint(0);
            const Geometries::Point& end = line->getPoint(line->getPointsCount() - 1);
            const double dx = end.getX() - start.getX();
            const double dy = end.getY() - start.getY();
            if (dx * dx + dy * dy < minimumSquared || line->getLength() < m_lineLength)
                continue;
            Feature part(-1, "", schema);
            part.FillWithFeature(feature.get(), false, false);
            part.SetFID(-1);
            part.SetGeometry(line->clone(), true);
            if (m_result->InsertFeature(&part) < 0) {
                const char* name = m_result->GetLayerName();
                StoreCore::LastError::setIfNone(
                    std::string("contour layer ") + (name != nullptr ? name : ""), "refused a kept contour part");
                written = false;
            }
        }
    }
    m_result->SetUpdateSpatialIndex(true);
    m_result->ResetReading();
    m_source->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
