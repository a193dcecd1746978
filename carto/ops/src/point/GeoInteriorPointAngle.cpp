/*
 * Turns the polygons of a source layer into points in a result layer, each point lying inside its
 * polygon and carrying the angle found with it. outputResult does the whole run and needs both
 * stores set beforehand. A multi-polygon yields up to one point per part, each with the attributes
 * of the source feature. The angle field is added to the result layer when the first point turns
 * up.
 */
#include <CartoOps/point/GeoInteriorPointAngle.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <sstream>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kInteriorAngleSubject = "interior point angle";
constexpr int kAngleFieldWidth = 32;
constexpr double kInteriorAnglePi = 3.14159265358979323846;

} // namespace

GeoInteriorPointAngle* GeoInteriorPointAngle::create()
{
    return new GeoInteriorPointAngle();
}

void GeoInteriorPointAngle::destroy(GeoInteriorPointAngle*& op)
{
    delete op;
    op = nullptr;
}

// Null is ignored, so the store set before remains in use; the same holds for the result store
// below.
void GeoInteriorPointAngle::setSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_src = store;
}

void GeoInteriorPointAngle::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_dst = store;
}

bool GeoInteriorPointAngle::outputResult()
{
    if (m_src == nullptr || m_dst == nullptr || m_src->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kInteriorAngleSubject, "no source layer, no result layer or no schema");
    // The interior-point search gives nothing for ratios out of range: the
    // run would write nothing for any polygon.
    if (!(m_areaRatio >= 0.0 && m_areaRatio <= 1.0))
        return StoreCore::LastError::fail(kInteriorAngleSubject, "the area ratio is not within [0, 1]");
    // Written as a negated range test so that a NaN ratio is refused too, since comparisons with
    // NaN are false. Zero is refused here, unlike for the area ratio.
    if (!(m_convexRatio > 0.0 && m_convexRatio <= 1.0))
        return StoreCore::LastError::fail(kInteriorAngleSubject, "the convex ratio is not within (0, 1]");
    // Stays -1 until the first point is found, which marks the field as not yet looked up.
    int angleKey = -1;
    StoreCore::DataType angleType = StoreCore::DataType_Double;
    bool written = true;
    m_src->ResetReading();
    {
        // On again at the end, a field failure included.
        std::unique_ptr<BulkInsert> insert(new BulkInsert(m_dst));
        while (written) {
            StoreCore::Feature* feature = m_src->GetNextFeature();
            if (feature == nullptr)
                break;
            // These pointers borrow from the feature's geometry and hold until the feature is
            // destroyed at the end of the pass. Other geometry types leave the list empty and
            // write nothing.
            std::vector<const Geometries::Polygon*> polygons;
            const Geometries::Geometry* geometry = feature->GetGeometry();
            if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
                polygons.push_back(polygon);
            } else if (const auto* parts = dynamic_cast<const Geometries::MultiPolygon*>(geometry)) {
                for (std::uint64_t i = 0; i < parts->getCount(); ++i)
                    polygons.push_back(parts->getPolygon(i));
            }
            for (const Geometries::Polygon* polygon : polygons) {
                double angle = 0.0;
                Geometries::Point* point = Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(
                    polygon, angle, m_areaRatio, m_convexRatio);
                // A polygon without an interior point is passed over; the remaining parts of the
                // same feature are still tried.
                if (point == nullptr)
                    continue;
                // The direction is that of an axis: one below 0 names the same
                // axis as the angle a half turn on, in the range 0 to pi.
                if (angle < 0.0)
                    angle += kInteriorAnglePi;
                // Runs for the first point alone. If no polygon gives a point, the result layer
                // never receives the field.
                if (angleKey < 0) {
                    // The field insertion may replace the result layer: the
                    // bulk insert moves to the new one.
                    insert.reset();
                    const bool added = addFieldUnlessPresent(m_dst, m_angleField.c_str(), StoreCore::DataType_Double,
                        kAngleFieldWidth);
                    // Made anew even when the field was refused, so that the way out is the same
                    // in both cases.
                    insert.reset(new BulkInsert(m_dst));
                    angleKey = added ? findFieldByName(m_dst, m_angleField.c_str()) : -1;
                    if (angleKey < 0) {
                        // The point does not belong to a feature yet, so it has to be released by
                        // hand on this path. Further down SetGeometry hands it to the copy.
                        Geometries::GeometryFactory::destoryGeometry(point);
                        StoreCore::LastError::setIfNone(kInteriorAngleSubject,
                            "the angle field " + m_angleField + " could not be added");
                        written = false;
                        break;
                    }
                    // A field that existed before keeps its type, and the angle is converted to
                    // that type.
                    const StoreCore::Field* field =
                        m_dst->GetFeatureSchema()->GetField(static_cast<uint64_t>(angleKey));
                    angleType = field != nullptr ? field->Datatype() : StoreCore::DataType_Double;
                }
                // A stream prints six significant digits by default, so 1.0471975512 is handed on
                // as 1.0472.
                std::ostringstream text;
                text << angle;
                // Built on the schema of the current result store, which the field insertion may
                // have replaced. The attributes are filled in first, and then the point is set as
                // the geometry.
                StoreCore::Feature copy(-1, "", m_dst->GetFeatureSchema());
                copy.FillWithFeature(feature, false, false);
                copy.SetGeometry(point, true);
                copy.ChangeAttribute(angleKey, StoreTools::DataStoreStream::getVariantValue(angleType,
                                                   text.str().c_str()));
                if (!insert->insert(copy)) {
                    // The break leaves the polygon loop alone: the source feature is still
                    // destroyed below, and the outer condition then ends the run.
                    written = false;
                    break;
                }
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    // Rewound on failure as well, so that the next reader of the source layer starts at its
    // beginning.
    m_src->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
