#include <CartoOps/point/MovePoint.h>

#include "../support/FeatureBlocks.h"

#include <CartoOps/layer/LayerExtract.h>
#include <Geometries/Geometry.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kMovePointSubject = "move point";
using MovePointCalc = SpatialCalc::GeoSpatialCaculation;

// The distance from p to the line, ring or polygon and its nearest
// position; false for other kinds (points among them).
bool movePointNearest(const Geometries::Point& p, const Geometries::Geometry* geometry, double& distance,
    Geometries::Point& nearest)
{
    if (const auto* ring = dynamic_cast<const Geometries::LinearRing*>(geometry))
        distance = MovePointCalc::PtDistToLinearRingP(p, ring, nearest, true);
    else if (const auto* line = dynamic_cast<const Geometries::LineString*>(geometry))
        distance = MovePointCalc::PtDistToLineStringP(p, line, nearest, true);
    else if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry))
        distance = MovePointCalc::PtDistToPolygonP(p, polygon, nearest, true);
    else if (const auto* lines = dynamic_cast<const Geometries::MultiLineString*>(geometry))
        distance = MovePointCalc::PtDistToMultiLineStringP(p, lines, nearest, true);
    else if (const auto* polygons = dynamic_cast<const Geometries::MultiPolygon*>(geometry))
        distance = MovePointCalc::PtDistToMultiPolygonP(p, polygons, nearest, true);
    else
        return false;
    return true;
}

} // namespace

MovePoint* MovePoint::create()
{
    return new MovePoint();
}

void MovePoint::destroy(MovePoint*& op)
{
    delete op;
    op = nullptr;
}

void MovePoint::setPointDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_point = store;
}

void MovePoint::setRefDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_ref = store;
}

void MovePoint::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_dst = store;
}

bool MovePoint::exportResult()
{
    if (m_point == nullptr || m_ref == nullptr || m_dst == nullptr || m_point->GetFeatureSchema() == nullptr
        || m_ref->GetFeatureSchema() == nullptr || m_dst->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kMovePointSubject, "a point, reference or result layer or schema is missing");
    StoreCore::StoreCoreVectorT<int> fids;
    if (!listAllFeaturesIfEmpty(m_point, fids))
        return true;
    BulkInsert insert(m_dst);
    return visitFeatureBlocks(m_point, fids, [&](StoreCore::Feature& feature) {
        StoreCore::Feature copy(-1, "", m_dst->GetFeatureSchema());
        copy.FillWithFeature(&feature, false, false);
        const Geometries::Geometry* geometry = feature.GetGeometry();
        const auto* point = dynamic_cast<const Geometries::Point*>(geometry);
        if (point == nullptr) {
            if (geometry != nullptr)
                copy.SetGeometry(geometry->clone(), true);
            return insert.insert(copy);
        }
        Geometries::Point p = *point;
        for (int pass = 0; pass < 2; ++pass) {
            const Geometries::Envelope box = MovePointCalc::MakeEnvelope(p, m_distance);
            const LayerExtract::FidList candidates =
                LayerExtract::filterQuery(m_ref, box, nullptr, StoreCore::SpatialOperations_Intersects);
            double best = SpatialCalc::ConstValue::MAXVALUE;
            Geometries::Point nearest = p;
            visitFeatureBlocks(m_ref, candidates, [&](StoreCore::Feature& candidate) {
                double distance = 0.0;
                Geometries::Point on = p;
                if (movePointNearest(p, candidate.GetGeometry(), distance, on) && distance < best) {
                    best = distance;
                    nearest = on;
                }
                return true;
            });
            // On the feature there is no side to push towards: the point
            // stays rather than jumping to an arbitrary direction.
            if (best < m_distance && !(nearest.getX() == p.getX() && nearest.getY() == p.getY()))
                p = MovePointCalc::PointExtend(nearest, p, m_distance - best);
        }
        copy.SetGeometry(p.clone(), true);
        return insert.insert(copy);
    });
}

} // namespace CartoKernel
} // namespace Vel
