/*
 * Draws a straight line of fixed length from each point of the source layers, in the direction
 * held by an angle field, and inserts it into an output layer with the point's attributes. Layers,
 * field and length must be set before process(), which looks up the field in each source and
 * passes the source with its output to drawLayer(). There the angle text becomes counterclockwise
 * radians from +x. Features without a usable angle are skipped, while a failed insert ends that
 * layer.
 */
#include <CartoOps/symbol/DataDirectionLine.h>

#include "../field/FieldRunOutcome.h"

#include "../common/SchemaText.h"
#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <sstream>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kDirectionSubject = "direction lines";
constexpr double kDirectionPi = 3.14159265358979323846;

} // namespace

DataDirectionLine* DataDirectionLine::create()
{
    return new DataDirectionLine();
}

void DataDirectionLine::destroy(DataDirectionLine*& op)
{
    delete op;
    op = nullptr;
}

void DataDirectionLine::addSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataDirectionLine::addOutputDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

// Only the layer lists are emptied; angle field, length and mode stay for the next run.
void DataDirectionLine::reset()
{
    m_sources.clear();
    m_outputs.clear();
}

void DataDirectionLine::setAngleField(const char* name)
{
    m_field = name != nullptr ? name : "";
}

bool DataDirectionLine::process()
{
    if (m_sources.empty() || m_outputs.empty() || m_field.empty() || !(m_length > 0))
        return StoreCore::LastError::fail(kDirectionSubject, "no source or output layer, angle field or line length");
    if ((m_mode & 0x02) != 0) {
        // An azimuth, clockwise from +y, is the clockwise angle from +x a
        // quarter turn less.
        m_addAngle = m_degrees ? 270.0 : 1.5 * kDirectionPi;
        // drawLayer() mirrors the angle because of this flag: azimuth 0 becomes 270 and then 360 -
        // 270 = 90, north; azimuth 90 becomes 360 and then 0, east.
        m_clockwise = true;
    }
    bool anyField = false;
    FieldRunOutcome outcome;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore* source = m_sources[i];
        if (source == nullptr || source->GetFeatureSchema() == nullptr)
            continue;
        const std::string name = toSchemaText(m_field, source->GetFeatureSchema()->GetStringEncoding());
        const int key = name.empty() ? -1 : source->GetFeatureSchema()->GetFieldIndex(name.c_str());
        if (key < 0)
            continue;
        anyField = true;
        // Sources beyond the number of outputs share the last one: with three sources and two
        // outputs, the third source writes to the second output.
        StoreCore::DataStore* output = m_outputs[i < m_outputs.size() ? i : m_outputs.size() - 1];
        if (output != nullptr)
            outcome.note(drawLayer(source, output, key));
    }
    if (!anyField)
        return StoreCore::LastError::fail(kDirectionSubject, "no source layer has the field " + m_field);
    return outcome.finish();
}

bool DataDirectionLine::drawLayer(StoreCore::DataStore* source, StoreCore::DataStore* output, int key)
{
    const double turn = 2 * kDirectionPi;
    BulkInsert insert(output);
    StoreTools::DataStoreRead reader;
    reader.setDataStore(source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    while (reader.getNextBlock(fids, features)) {
        for (size_t f = 0; f < features.size(); ++f) {
            const StoreCore::Feature& feature = *features[f];
            const StoreCore::AttributeMap& values = feature.Attributemap();
            if (feature.GetGeometry() == nullptr || !values.find(key))
                continue;
            char* raw = StoreTools::DataStoreStream::getVariantString(values.at(key));
            // The stream keeps its own copy of the text, so raw can be freed before the number is
            // read. Text that does not start with a number skips the feature instead of drawing it
            // at angle 0.
            std::istringstream stream(raw != nullptr ? raw : "");
            StoreTools::DataStoreStream::freeString(raw);
            double angle = 0;
            if (!(stream >> angle))
                continue;
            // The offset is in the field's own unit, so it has to be added before the conversion
            // to radians.
            if (m_addAngle != 0)
                angle += m_addAngle;
            if (m_degrees)
                angle *= kDirectionPi / 180.0;
            // At most one turn is added or taken off: without an added angle, 370 degrees becomes
            // 10, while 800 becomes 440 and is skipped by the range check below.
            if (angle > turn)
                angle -= turn;
            else if (angle < 0)
                angle += turn;
            if (angle < 0 || angle > turn)
                continue;
            if (m_clockwise)
                angle = turn - angle;
            const double dx = m_length * std::cos(angle);
            const double dy = m_length * std::sin(angle);
            Geometries::GeoVectorT<const Geometries::Point*> points;
            Algorithm::GeometryUtil::getPoint(feature.GetGeometry(), points, false);
            // A geometry with several points yields one line for each, all with the same
            // attributes.
            for (size_t p = 0; p < points.size(); ++p) {
                Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
                line->appendPoint(points[p]->X(), points[p]->Y());
                line->appendPoint(points[p]->X() + dx, points[p]->Y() + dy);
                StoreCore::Feature* copy = feature.CloneWithoutGeometry();
                copy->SetFID(-1);
                copy->SetGeometry(line, true);
                const bool done = insert.insert(*copy);
                // Destroyed before the result is checked, so the copy is released on the failing
                // path too.
                StoreCore::Feature::DestroyFeature(copy);
                if (!done)
                    return false;
            }
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
