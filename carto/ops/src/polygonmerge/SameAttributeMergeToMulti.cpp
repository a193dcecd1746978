/*
 * Writes derived features from source layers into output layers in one of three ways chosen by
 * mode bits: merging features that agree on the chosen fields, or storing a shape ratio for whole
 * features or for their single parts. Layers and field names have to be added first, because
 * process works from those lists alone and pairs sources with outputs by position. Merging unions
 * the geometry of a value group and lets one member of the group carry the result into the output.
 * The ratio path writes changed clones of the source features and adds the output field when it is
 * missing.
 */
#include <CartoOps/polygonmerge/SameAttributeMergeToMulti.h>

#include "../support/FeatureBlocks.h"
#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"
#include "PolygonMergeSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

bool sameAttributePolygonal(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

// The union of every single part of the geometries: a clone for one part.
Geometries::Geometry* sameAttributeUnion(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries,
                                         std::size_t& partCount)
{
    // The count of single parts goes back to the caller, which uses it to tell a plain copy from a
    // real union.
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(geometries, parts);
    partCount = parts.size();
    if (parts.empty())
        return nullptr;
    if (parts.size() == 1)
        return parts[0]->clone();
    Geometries::GeoVectorT<Geometries::Geometry*> clones;
    // The parts are still needed by their own features, so the collection is built from clones and
    // destroyed here once the union has been made.
    for (const Geometries::Geometry* part : parts)
        clones.push_back(part->clone());
    std::unique_ptr<Geometries::Geometry, void (*)(const Geometries::Geometry*)> collection(
        Geometries::GeometryFactory::createGeometryCollection(clones, true),
        &Geometries::GeometryFactory::destoryGeometry);
    return GeosBridge::GeometryAlgo::unaryUnion(collection.get());
}

} // namespace

SameAttributeMergeToMulti* SameAttributeMergeToMulti::create()
{
    return new (std::nothrow) SameAttributeMergeToMulti();
}

void SameAttributeMergeToMulti::destroy(SameAttributeMergeToMulti*& merge)
{
    delete merge;
    merge = nullptr;
}

// Null layers are dropped rather than kept as gaps, so a layer added after a null one moves up a
// position, which changes the output it is paired with.
void SameAttributeMergeToMulti::addSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void SameAttributeMergeToMulti::addDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

// The ratio modes use the first name as the field to write, while merging groups by all the names,
// so the order of calls matters only for the ratios.
void SameAttributeMergeToMulti::addField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_fields.emplace_back(name);
}

bool SameAttributeMergeToMulti::process()
{
    if (m_sources.empty() || m_outputs.empty())
        return StoreCore::LastError::fail("equal-value merge", "no source or no output layer given");
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // Surplus sources share the last output: with five sources and three outputs the indexes
        // run 0, 1, 2, 2, 2. A single output takes everything.
        const std::size_t o = m_outputs.size() >= 2 ? std::min(i, m_outputs.size() - 1) : 0;
        StoreCore::DataStore* output = m_outputs[o];
        if (m_sources[i] == nullptr || output == nullptr)
            continue;
        // The bits are tested in order and one branch at most runs per source, so merging wins
        // when several bits are set.
        if (m_processMode & kMergeEqualValues)
            mergeEqualValues(m_sources[i], output);
        else if (m_processMode & kLargestPartRatio)
            writeRatios(m_sources[i], output, false);
        else if (m_processMode & kPerimeterAreaRatio)
            writeRatios(m_sources[i], output, true);
        // writeRatios takes the pointer by reference and passes it on when it adds a field, so the
        // pointer is stored back for later sources that share this output.
        m_outputs[o] = output;
    }
    return true;
}

bool SameAttributeMergeToMulti::mergeEqualValues(StoreCore::DataStore* source, StoreCore::DataStore* output)
{
    if (m_fields.empty() || source->GetFeatureSchema() == nullptr)
        return false;
    const bool polygonal = sameAttributePolygonal(source->GetFeatureSchema()->GetGeomType());
    // These are bare pointers into the strings of m_fields, so that list must not change until the
    // classification has returned.
    StoreCore::StoreCoreVectorT<const char*> names;
    for (const std::string& name : m_fields)
        names.push_back(name.c_str());
    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    // Each entry of fidTexts lists the FIDs of one value group. The class texts are not needed for
    // merging, but both lists hold strings that have to be given back through freeString at the
    // end.
    StoreCore::StoreCoreVectorT<char*> classes = StoreTools::DataStoreFilter::classifyField(source, names, counts, fidTexts);
    bool written = true;
    {
        // The inner block ends the life of the bulk insert before the texts are freed and the
        // result is returned.
        BulkInsert insert(output);
        for (char* text : fidTexts) {
            StoreCore::StoreCoreVectorT<int> ids;
            for (int id : polygonMergeParseIds(text))
                ids.push_back(id);
            if (ids.size() == 0)
                continue;
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
            source->GetFeature(ids, features);
            Geometries::GeoVectorT<const Geometries::Geometry*> geometries;
            StoreCore::Feature* first = nullptr;
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr)
                    continue;
                // The first feature that could be read supplies the attributes of the merged one,
                // even if it has no geometry itself.
                if (first == nullptr)
                    first = feature;
                if (feature->GetGeometry() != nullptr)
                    geometries.push_back(feature->GetGeometry());
            }
            std::size_t partCount = 0;
            // The geometries still belong to the features here. The union is a new object or a
            // clone, so it stays valid when the carrier's geometry is replaced below.
            Geometries::Geometry* result = geometries.empty() ? nullptr : sameAttributeUnion(geometries, partCount);
            if (result != nullptr) {
                // A group of one part is copied as it stands.
                if (polygonal && partCount > 1)
                    polygonMergeRemoveHoles(result, m_holeArea, true);
                first->SetGeometry(result, true);
                first->SetFeatureSchema(output->GetFeatureSchema());
                // The carrier came from the source layer, so its FID is cleared to keep that
                // number from being taken into the output.
                first->SetFID(-1);
                // The insert stands before the && so that one refused feature does not stop the
                // remaining groups from being written.
                written = insert.insert(*first) && written;
            }
            // Every feature of the group is destroyed here, the carrier included, whether or not a
            // result was written.
            for (StoreCore::Feature* feature : features)
                StoreCore::Feature::DestroyFeature(feature);
        }
    }
    for (char* text : classes)
        StoreTools::DataStoreFilter::freeString(text);
    for (char* text : fidTexts)
        StoreTools::DataStoreFilter::freeString(text);
    return written;
}

// With perPart unset a feature gives one copy holding the share of its largest part; with it set,
// each single part becomes a feature of its own holding its perimeter to area ratio. Needs a
// polygon layer and at least one field name.
bool SameAttributeMergeToMulti::writeRatios(StoreCore::DataStore* source, StoreCore::DataStore*& output, bool perPart)
{
    if (m_fields.empty() || source->GetFeatureSchema() == nullptr
        || !sameAttributePolygonal(source->GetFeatureSchema()->GetGeomType()))
        return false;
    int field = polygonMergeFieldIndex(output, m_fields[0]);
    const bool existed = field >= 0;
    if (!existed) {
        // The name is converted to the text encoding of the output schema before the field is
        // created from it.
        const std::string name = toSchemaText(m_fields[0], output->GetFeatureSchema()->GetStringEncoding());
        StoreCore::Field* definition =
            StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_Double, 16, 0);
        StoreTools::DataStoreSchemaModify::dataInsertField(output, definition);
        StoreCore::Field::DestroyField(definition);
        // The index is looked up again because the field has only now been added; if it still
        // cannot be found there is nowhere to store the ratio.
        field = polygonMergeFieldIndex(output, m_fields[0]);
        if (field < 0)
            return false;
    }
    // A field that was already there may have another type than Double, so the ratio is turned
    // into text and then into a value of the field's actual type.
    const StoreCore::DataType type = output->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(field))->Datatype();
    auto valueOf = [type](double ratio) {
        return StoreTools::DataStoreStream::getVariantValue(type, formatDouble(ratio).c_str());
    };
    BulkInsert insert(output);
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    bool written = true;
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometries::Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), parts);
            auto write = [&](double ratio, const Geometries::Geometry* part) {
                // Each write works on a fresh clone, because in part mode the same source feature
                // is written several times with different geometries.
                std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
                    feature->Clone(), &StoreCore::Feature::DestroyFeature);
                copy->SetFeatureSchema(output->GetFeatureSchema());
                // Without a part the clone keeps the whole geometry it was copied with.
                if (part != nullptr)
                    copy->SetGeometry(part->clone(), true);
                if (existed)
                    copy->ChangeAttribute(field, valueOf(ratio));
                else
                    copy->AddAttribute(field, valueOf(ratio));
                copy->SetFID(-1);
                written = insert.insert(*copy) && written;
            };
            if (!perPart) {
                // A feature with fewer than two parts is its own largest part, hence 1. Parts of
                // 30 and 10 in a whole of 40 give 0.75, and a whole without area gives 0 instead
                // of a division by zero.
                double ratio = 1;
                if (parts.size() >= 2) {
                    double largest = 0;
                    for (const Geometries::Geometry* part : parts)
                        largest = std::max(largest, polygonMergeArea(part));
                    const double whole = polygonMergeArea(feature->GetGeometry());
                    ratio = whole > 0 ? largest / whole : 0;
                }
                write(ratio, nullptr);
                continue;
            }
            for (const Geometries::Geometry* part : parts) {
                const double area = polygonMergeArea(part);
                const double perimeter = Algorithm::GeometryAlgorithm::cacGeometryLength(part);
                // The ratio is scaled so that a square gives 1: a 10 by 10 square has 40 / (4 *
                // 10) = 1, and a 20 by 5 rectangle of the same area has 50 / 40 = 1.25. Longer or
                // more ragged shapes score higher. A part without area gets 0.
                write(area > 0 ? perimeter / (4 * std::sqrt(area)) : 0, part);
            }
        }
    }
    return written;
}

} // namespace CartoKernel
} // namespace Vel
