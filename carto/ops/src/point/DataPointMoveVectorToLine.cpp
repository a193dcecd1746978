/*
 * Copies point features into result layers and records, in up to two fields, the shift that would
 * bring a point onto the nearest line. The add methods fill lists paired by index, so the point
 * layer at position i writes to the result layer at position i, while the line layers serve all
 * pairs. Field names have to be set before process, which checks the lists and hands one pair at a
 * time to processLayer. The shift is stored as an attribute; the copied geometry stays where it
 * was.
 */
#include <CartoOps/point/DataPointMoveVectorToLine.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoOps/layer/LayerExtract.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kMoveVectorSubject = "point move vector";
constexpr int kMoveFieldWidth = 64;

// A Double value, or a text that is one decimal number (white space around
// it allowed); anything else is no coordinate.
bool moveVectorCoordinate(const StoreCore::Feature& feature, int key, double& value)
{
    const StoreCore::AttributeMap& values = feature.Attributemap();
    if (key < 0 || !values.find(key))
        return false;
    const StoreCore::Variant& held = values.at(key);
    // An integer value is refused like any other type: a coordinate must be held as a double or as
    // text.
    if (held.type() == StoreCore::DataType_Double) {
        value = held.toDouble();
        return true;
    }
    if (held.type() != StoreCore::DataType_String || held.toString() == nullptr)
        return false;
    const char* text = held.toString();
    char* end = nullptr;
    // strtod skips leading white space and stops at the first character outside the number. For "
    // 12.5 " it stops at the trailing space, the loop below walks on to the terminator and the
    // text is accepted; for "12.5m" it stops at the m and the text is refused.
    value = std::strtod(text, &end);
    if (end == text)
        return false;
    // The cast matters because isspace is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    while (*end != 0 && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == 0;
}

// A multi-point is represented by its first member. A null geometry fails both casts and so ends
// in false, as does an empty multi-point.
bool moveVectorGeometryPosition(const Geometries::Geometry* geometry, Geometries::Point& position)
{
    if (const auto* point = dynamic_cast<const Geometries::Point*>(geometry)) {
        position = *point;
        return true;
    }
    if (const auto* points = dynamic_cast<const Geometries::MultiPoint*>(geometry)) {
        if (points->getCount() == 0)
            return false;
        position = points->getPoint(0);
        return true;
    }
    return false;
}

// The move field's key in the result, added when missing; -1 for an empty
// name.
bool moveVectorField(StoreCore::DataStore*& result, const std::string& name, int& key, StoreCore::DataType& type)
{
    key = -1;
    if (name.empty())
        return true;
    // The store goes in by reference because adding a field may replace it; the caller must use
    // the updated pointer afterwards.
    if (!addFieldUnlessPresent(result, name.c_str(), StoreCore::DataType_Double, kMoveFieldWidth))
        return false;
    key = findFieldByName(result, name.c_str());
    if (key < 0)
        return StoreCore::LastError::fail(kMoveVectorSubject, "the move field " + name + " was not added");
    // A field that was already there keeps its own type, so the type is read back instead of
    // assuming Double, and the values are converted to it later.
    type = result->GetFeatureSchema()->GetField(static_cast<uint64_t>(key))->Datatype();
    return true;
}

} // namespace

DataPointMoveVectorToLine* DataPointMoveVectorToLine::create()
{
    return new DataPointMoveVectorToLine();
}

void DataPointMoveVectorToLine::destroy(DataPointMoveVectorToLine*& op)
{
    delete op;
    op = nullptr;
}

// A null store is dropped instead of being kept as a gap, here and in the two methods below. A
// null given on one side of a pair alone leaves the list sizes unequal, which process refuses.
void DataPointMoveVectorToLine::addPointDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_points.push_back(store);
}

void DataPointMoveVectorToLine::addLineDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_lines.push_back(store);
}

void DataPointMoveVectorToLine::addResPointDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataPointMoveVectorToLine::setXMoveField(const char* name)
{
    m_xMoveField = name != nullptr ? name : "";
}

void DataPointMoveVectorToLine::setYMoveField(const char* name)
{
    m_yMoveField = name != nullptr ? name : "";
}

void DataPointMoveVectorToLine::setXLocationField(const char* name)
{
    m_xLocationField = name != nullptr ? name : "";
}

void DataPointMoveVectorToLine::setYLocationField(const char* name)
{
    m_yLocationField = name != nullptr ? name : "";
}

// Empties the layer lists but keeps the field names and the distance limit, so the same settings
// can serve another run. The stores themselves are not deleted.
void DataPointMoveVectorToLine::reset()
{
    m_points.clear();
    m_lines.clear();
    m_results.clear();
}

// Stops at the first pair that fails; results of earlier pairs stay written. The list entry itself
// is passed on by reference, so a result store replaced during field insertion is also replaced in
// m_results.
bool DataPointMoveVectorToLine::process()
{
    if (m_points.size() == 0 || m_lines.size() == 0)
        return StoreCore::LastError::fail(kMoveVectorSubject, "no point or no line layer");
    if (m_results.size() != m_points.size())
        return StoreCore::LastError::fail(kMoveVectorSubject, "the result layers are not as many as the point layers");
    for (size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i] == nullptr || m_results[i] == nullptr || m_results[i]->GetFeatureSchema() == nullptr)
            return StoreCore::LastError::fail(kMoveVectorSubject, "a point or result layer is missing");
        if (!processLayer(m_points[i], m_results[i]))
            return false;
    }
    return true;
}

bool DataPointMoveVectorToLine::processLayer(StoreCore::DataStore* points, StoreCore::DataStore*& result)
{
    // A key of -1 means that this component is not wanted and is skipped when the shift is
    // written.
    int xMove = -1;
    int yMove = -1;
    StoreCore::DataType xType = StoreCore::DataType_Double;
    StoreCore::DataType yType = StoreCore::DataType_Double;
    if (!moveVectorField(result, m_xMoveField, xMove, xType) || !moveVectorField(result, m_yMoveField, yMove, yType))
        return false;
    // Both location fields must be found for positions to come from attributes; if one is missing
    // or unnamed, positions come from the geometry.
    const int xLocation = m_xLocationField.empty() ? -1 : findFieldByName(points, m_xLocationField.c_str());
    const int yLocation = m_yLocationField.empty() ? -1 : findFieldByName(points, m_yLocationField.c_str());
    const bool fromFields = xLocation >= 0 && yLocation >= 0;
    // Read after the move fields are in place, because their insertion may have replaced the store
    // and its schema.
    StoreCore::FeatureSchema* resultSchema = result->GetFeatureSchema();

    StoreTools::DataStoreRead reader;
    reader.setDataStore(points);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    BulkInsert insert(result);
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr)
                continue;
            // The result's keys may differ from the source's: values go
            // over by field name.
            std::unique_ptr<StoreCore::Feature> copy(new StoreCore::Feature(-1, "", resultSchema));
            copy->FillWithFeature(feature, false, false);
            // The copy gets a clone, since the source feature keeps its own geometry.
            if (feature->GetGeometry() != nullptr)
                copy->SetGeometry(feature->GetGeometry()->clone(), true);
            Geometries::Point position;
            bool placed = false;
            if (fromFields) {
                double x = 0.0;
                double y = 0.0;
                // An unreadable coordinate leaves the feature unplaced. There is no fallback to
                // its geometry: it is copied without a shift.
                placed = moveVectorCoordinate(*feature, xLocation, x) && moveVectorCoordinate(*feature, yLocation, y);
                position = Geometries::Point(x, y);
            } else {
                placed = moveVectorGeometryPosition(feature->GetGeometry(), position);
            }
            if (placed) {
                const Geometries::Envelope box = SpatialCalc::GeoSpatialCaculation::MakeEnvelope(position, m_moveDisEpsilon);
                Geometries::Point nearest;
                // Negative means that no line has been measured yet; a real distance is zero or
                // more.
                double nearestDistance = -1.0;
                for (StoreCore::DataStore* lines : m_lines) {
                    if (lines == nullptr)
                        continue;
                    const LayerExtract::FidList candidates =
                        LayerExtract::filterQuery(lines, box, nullptr, StoreCore::SpatialOperations_Intersects);
                    visitFeatureBlocks(lines, candidates, [&](StoreCore::Feature& candidate) {
                        Geometries::GeoVectorT<const Geometries::Geometry*> pure;
                        Algorithm::GeometryUtil::getPureGeometry(
                            static_cast<const Geometries::Geometry*>(candidate.GetGeometry()),
                            Geometries::GeometryType_LineString, pure);
                        for (const Geometries::Geometry* member : pure) {
                            const auto* line = dynamic_cast<const Geometries::LineString*>(member);
                            Geometries::Point on;
                            if (line == nullptr || !LineStringDistance::cacNearestPoint(position, line, on, false))
                                continue;
                            const double distance = Geometries::Point::Distance(position, on, true);
                            // The strict comparison keeps the first line met when two are equally
                            // near, across all line layers.
                            if (nearestDistance < 0.0 || distance < nearestDistance) {
                                nearestDistance = distance;
                                nearest = on;
                            }
                        }
                        return true;
                    });
                }
                // The envelope is a rectangle and merely preselects, so the true distance is
                // tested here. With a limit of 10, a nearest point 9 off in x and 9 off in y is
                // about 12.7 away and gives no shift.
                if (nearestDistance >= 0.0 && nearestDistance <= m_moveDisEpsilon) {
                    // The shift runs from the point to the line: from (10, 5) to a nearest point
                    // (12, 4) it is 2 in x and -1 in y.
                    if (xMove >= 0)
                        copy->ChangeAttribute(xMove, StoreTools::DataStoreStream::getVariantValue(
                                                         xType, nearest.getX() - position.getX()));
                    if (yMove >= 0)
                        copy->ChangeAttribute(yMove, StoreTools::DataStoreStream::getVariantValue(
                                                         yType, nearest.getY() - position.getY()));
                }
            }
            // Features without a shift are inserted too, so the result also holds the points that
            // no line is near enough to.
            if (!insert.insert(*copy))
                return false;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
