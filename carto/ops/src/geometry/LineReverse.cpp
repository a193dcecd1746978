#include <CartoOps/geometry/LineReverse.h>

#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoOps/layer/LayerExtract.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kLineReverseSubject = "line reverse";

using LineReverseGeometryPtr = std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)>;

void lineReverseDestroyGeometry(Geometries::Geometry* geometry)
{
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

} // namespace

LineReverse* LineReverse::create()
{
    return new LineReverse();
}

void LineReverse::destroy(LineReverse*& op)
{
    delete op;
    op = nullptr;
}

void LineReverse::addRefLine(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_refLines.push_back(store);
}

void LineReverse::setOutputMainLine(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_outputMainLine = store;
}

bool LineReverse::reverseLine()
{
    if (m_mainLine == nullptr || m_outputMainLine == nullptr || m_mainLine->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kLineReverseSubject, "no main line layer, no output layer or no schema");
    bool written = true;
    {
        BulkInsert insert(m_outputMainLine);
        // A caller may have read part of the layer already: every line is
        // oriented, not only those after its reading position.
        m_mainLine->ResetReading();
        while (written) {
            StoreCore::Feature* feature = m_mainLine->GetNextFeature();
            if (feature == nullptr)
                break;
            if (feature->GetGeometry() != nullptr) {
                Geometries::GeoVectorT<const Geometries::LineString*> lines;
                Algorithm::GeometryUtil::getLineString(
                    static_cast<const Geometries::Geometry*>(feature->GetGeometry()), lines);
                for (size_t i = 0; i < lines.size() && written; ++i)
                    written = reverseLine(lines[i], feature);
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    m_mainLine->ResetReading();
    return written;
}

bool LineReverse::reverseLine(const Geometries::LineString* line, const StoreCore::Feature* feature)
{
    if (line == nullptr || feature == nullptr)
        return true;
    bool reverse = m_refLines.empty();
    if (!reverse && line->getPointsCount() >= 2) {
        const Geometries::Point& first = line->getPoint(0);
        const Geometries::Envelope square = SpatialCalc::GeoSpatialCaculation::MakeEnvelope(first, m_maxDistance);
        LineReverseGeometryPtr nearest(nullptr, lineReverseDestroyGeometry);
        double nearestDistance = 0.0;
        for (StoreCore::DataStore* reference : m_refLines) {
            const LayerExtract::FidList fids =
                LayerExtract::filterQuery(reference, square, nullptr, StoreCore::SpatialOperations_Intersects);
            visitFeatureBlocks(reference, fids, [&](StoreCore::Feature& candidate) {
                const Geometries::Geometry* geometry = candidate.GetGeometry();
                if (geometry == nullptr)
                    return true;
                const double distance = SpatialCalc::GeoSpatialCaculation::PtDistToGeometry(first, geometry, true);
                if (nearest == nullptr || distance < nearestDistance) {
                    nearest.reset(geometry->clone());
                    nearestDistance = distance;
                }
                return true;
            });
        }
        if (nearest != nullptr && nearestDistance <= m_maxDistance) {
            Geometries::Point onReference = first;
            SpatialCalc::GeoSpatialCaculation::PtDistToGeometryP(first, nearest.get(), onReference, true);
            const int side = SpatialCalc::GeoSpatialCaculation::PointInLine(onReference, first, line->getPoint(1));
            reverse = (side == -1 && m_isLeftReverse) || (side == 1 && !m_isLeftReverse);
        }
    }
    Geometries::LineString* written = static_cast<Geometries::LineString*>(line->clone());
    if (reverse)
        written->reverse();
    StoreCore::Feature copy(-1, "", m_outputMainLine->GetFeatureSchema());
    copy.FillWithFeature(feature, false, false);
    copy.SetFID(-1);
    copy.SetGeometry(written, true);
    const int fid = m_outputMainLine->InsertFeature(&copy);
    if (fid < 0)
        return StoreCore::LastError::fail(kLineReverseSubject, "the output layer refused a line");
    return true;
}

} // namespace CartoKernel
} // namespace Vel
