/*
 * Lengthens lines so that they reach the direction line through a reference point near either end,
 * then writes every non-null feature that has a geometry to the result layer. Source and reference
 * layers are paired by index and must be equal in number, so the order of the add calls matters.
 * For each source feature, process hands its line parts to stretch, which asks referenceNear for
 * the point and angle at each end and adds a vertex where the two lines meet. An end without a
 * usable reference point stays as it is.
 */
#include <RefineOps/LineOrient/DataLineStretchRefPoint.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kStretchStep = "line stretching to reference points";
constexpr double kStretchPi = 3.14159265358979323846;
// Of the meeting point's place on the direction line.
constexpr double kStretchMeetTolerance = 0.001;

} // namespace

// create may yield null here, so addSourceDataStore and process both test m_sources before they
// use it.
DataLineStretchRefPoint::DataLineStretchRefPoint() : m_sources(OverlayOps::DataSpatialCheck::create())
{
}

DataLineStretchRefPoint::~DataLineStretchRefPoint() = default;

DataLineStretchRefPoint* DataLineStretchRefPoint::create()
{
    return new DataLineStretchRefPoint();
}

void DataLineStretchRefPoint::destroy(DataLineStretchRefPoint*& op)
{
    delete op;
    op = nullptr;
}

void DataLineStretchRefPoint::addSourceDataStore(DataStore* store)
{
    // A null layer is dropped, not kept as a gap, so the layers added after it move up one place
    // in the pairing with the reference layers.
    if (store != nullptr && m_sources != nullptr)
        m_sources->addOriginDataStore(store);
}

void DataLineStretchRefPoint::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultLayers.push_back(store);
}

void DataLineStretchRefPoint::addRestrictPointDataStore(DataStore* store)
{
    if (store != nullptr)
        m_referenceLayers.push_back(store);
}

// Turns a field value into radians for cos and sin. With degrees and clockwise set and addAngle 0,
// a value of 90 becomes 1.5708 and then 6.2832 - 1.5708 = 4.7124.
double DataLineStretchRefPoint::directionAngle(double value, bool degrees, bool clockwise, double addAngle)
{
    const double turn = degrees ? 360.0 : 2 * kStretchPi;
    // One turn at most is taken off or added, in the field's own unit, so this must come before
    // the conversion: -30 degrees becomes 330. A value equal to a full turn is left alone.
    if (value > turn)
        value -= turn;
    else if (value < 0)
        value += turn;
    if (degrees)
        value *= kStretchPi / 180.0;
    if (clockwise)
        value = 2 * kStretchPi - value;
    // Subtracted after the conversion and the change of sense, so addAngle is in radians even when
    // the field holds degrees.
    if (addAngle != 0)
        value -= addAngle;
    return value;
}

bool DataLineStretchRefPoint::process()
{
    LastError::clear();
    if (m_sources == nullptr)
        return LastError::fail(kStretchStep, "no memory for the source list");
    if (m_referenceLayers.empty())
        return LastError::fail(kStretchStep, "no reference point layer was given");
    // Checked before anything is written, because the loop indexes both lists with the same i.
    const std::size_t count = static_cast<std::size_t>(m_sources->getOriginDataStoreCount());
    if (count != m_referenceLayers.size())
        return LastError::fail(kStretchStep, std::to_string(m_referenceLayers.size()) + " reference layers for "
                                                 + std::to_string(count) + " source layers");
    // Only the geography is set: the search circles keep the buffer
    // maker's default shape.
    CartoKernel::GeometryUtilBufferNormalize buffer;
    // The first reference layer decides for all pairs, since one buffer maker serves the whole
    // run.
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_referenceLayers[0]));

    DataOperatorFrame frame;
    for (std::size_t i = 0; i < count; ++i) {
        DataStore* source = m_sources->getOriginDataStore(i);
        DataStore* reference = m_referenceLayers[i];
        DataStore* result = pairedLayer(LayerPairing::clamped, i, count, m_resultLayers);
        if (source == nullptr || reference == nullptr || result == nullptr)
            continue;
        // Looked up per reference layer, as the field may sit at another index in each. A negative
        // index means the field is absent; the features are then still copied, but not stretched.
        const int angleIndex = findFieldIndex(reference, m_angleField.c_str());
        frame.beginWrite(result);
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(source);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features)) {
            for (Feature* feature : features) {
                Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
                if (geometry == nullptr)
                    continue;
                // stretch changes the parts in place and geometry is what gets written, so the
                // stretching has to be finished before writeFeatureCopy.
                if (angleIndex >= 0) {
                    Geometries::GeoVectorT<LineString*> parts;
                    Algorithm::GeometryUtil::getLineString(geometry, parts);
                    for (LineString* part : parts)
                        stretch(part, reference, angleIndex, buffer);
                }
                if (!writeFeatureCopy(result, *feature, geometry, kStretchStep)) {
                    LastError::addContext(kStretchStep, "source layer " + operatorLayerName(source));
                    return false;
                }
            }
        }
    }
    return true;
}

void DataLineStretchRefPoint::stretch(LineString* part, DataStore* reference, int angleIndex,
                                      CartoKernel::GeometryUtilBufferNormalize& buffer) const
{
    // Two points are the least that give an end segment, and getPoint(1) and the count minus 2
    // below depend on it.
    if (part == nullptr || part->getPointsCount() < 2)
        return;
    // Both ends are judged on the part as it came: the end's segment must
    // not be the one the start's new vertex made.
    const Point start = part->getPoint(0);
    const Point end = part->getPoint(part->getPointsCount() - 1);
    const Point afterStart = part->getPoint(1);
    const Point beforeEnd = part->getPoint(part->getPointsCount() - 2);
    // Pass 0 treats the start and pass 1 the end. They are independent: if one finds no point or
    // no meeting, the other is still tried.
    for (int k = 0; k < 2; ++k) {
        const Point& tip = k == 0 ? start : end;
        Point at;
        double angle = 0;
        if (!referenceNear(tip, reference, angleIndex, buffer, at, angle))
            continue;
        // A second point on the direction line, m_biasDistance away from the reference point along
        // the angle. With the point at (10, -1), an angle of 90 degrees and a distance of 2, it is
        // (10, 1).
        const Point towards(at.getX() + m_biasDistance * std::cos(angle), at.getY() + m_biasDistance * std::sin(angle));
        Point meeting;
        // Intersects the line of the end segment with the direction line. A part from (0, 0) to
        // (8, 0) and a direction line from (10, -1) to (10, 1) cross at (10, 0), which becomes the
        // new last vertex; the old tip (8, 0) remains as a vertex.
        if (!Algorithm::GeometryAlgorithm::cacPointOnTwoLine(k == 0 ? afterStart : beforeEnd, tip, at, towards,
                                                             meeting, kStretchMeetTolerance))
            continue;
        if (k == 0)
            part->insert(part->begin(), meeting);
        else
            part->appendPoint(meeting);
    }
}

// Succeeds only if exactly one reference feature is found and it is a single point. at and angle
// are set only on success, so the caller must not read them after false.
bool DataLineStretchRefPoint::referenceNear(const Point& end, DataStore* reference, int angleIndex,
                                            CartoKernel::GeometryUtilBufferNormalize& buffer, Point& at,
                                            double& angle) const
{
    OperatorGeometryPtr area;
    // With a positive distance the search area is a buffer around the end; otherwise it is the end
    // itself, and a reference point has to lie on it.
    if (m_parallelDistance > 0) {
        OperatorGeometryPtr bare(Geometries::GeometryFactory::createPoint(end.getX(), end.getY()));
        if (bare != nullptr)
            area.reset(buffer.getBuffer(bare.get(), m_parallelDistance));
    } else {
        area.reset(Geometries::GeometryFactory::createPoint(end.getX(), end.getY()));
    }
    if (area == nullptr)
        return false;
    StoreCore::StoreCoreVectorT<int> found =
        StoreTools::DataStoreFilter::spatialFilterQuery(reference, area.get(), StoreCore::SpatialOperations_Intersects,
                                                        false);
    // Several candidates are refused just like none, because nothing here could choose between
    // their angles.
    if (found.size() != 1)
        return false;
    // The fetched feature is owned here and released through DestroyFeature on every return, so at
    // is copied out of its geometry.
    std::unique_ptr<Feature, void (*)(Feature*)> point(reference->GetFeature(found[0]), Feature::DestroyFeature);
    const Geometry* geometry = point != nullptr ? point->GetGeometry() : nullptr;
    if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_Point)
        return false;
    at = *static_cast<const Point*>(geometry);
    double value = 0;
    // A feature without the attribute counts as angle 0 and still stretches the line.
    if (point->Attributemap().find(angleIndex)) {
        const StoreCore::Variant& field = point->Attributemap().at(angleIndex);
        if (field.type() == StoreCore::DataType_String) {
            const char* text = field.toString();
            // strtod reads the leading number, so "45.5 deg" gives 45.5 and text that does not
            // begin with a number gives 0.
            value = text != nullptr ? std::strtod(text, nullptr) : 0;
        } else {
            value = field.toDouble();
        }
    }
    angle = directionAngle(value, m_angleDegree, m_clockwise, m_addAngle);
    return true;
}

} // namespace RefineOps
} // namespace Vel
