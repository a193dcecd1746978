/*
 * Gives features of the origin layers the class that weighs most among the reference features near
 * them, and writes the classified copies to the output layers. A run of process first maps
 * reference layer and fid to a class text, then walks the origin features part by part. A part,
 * widened when the buffer distance is above 0, goes to spatialFilterQuery, which answers matching
 * fids with a measure for each. The measures are summed per class, and the class with the largest
 * sum is written into the flag field of a copy. Origin and output layers pair up by position, so
 * the order of adding them matters.
 */
#include <OverlayOps/relate/DataQualitative.h>

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace Vel {
namespace OverlayOps {

using CartoKernel::GeometryUtilBufferNormalize;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataStoreFilter;

namespace {

constexpr const char* kQualitativeSubject = "qualitative classification";

// Deleter for m_bufferNormalize: the builder comes from its own create and so has to go back
// through its own destroy.
void qualitativeDestroyNormalizer(GeometryUtilBufferNormalize* p) { GeometryUtilBufferNormalize::destroy(p); }

// A null store or one without a name gives just "layer ", so the failure paths can build their
// text without a check of their own.
std::string qualitativeLayer(DataStore* store)
{
    return "layer " + std::string(store != nullptr && store->GetLayerName() != nullptr ? store->GetLayerName() : "");
}

// The ids of a "," joined text; pieces that are no number are passed over.
std::vector<int> qualitativeIds(const char* text)
{
    std::vector<int> ids;
    if (text == nullptr)
        return ids;
    // strtol must stop exactly at the end of a piece that held a number: "12,x7,15" gives 12 and
    // 15, since "x7" converts nothing. Leading blanks are accepted, so " 7" is 7, but "7 " is
    // dropped because the blank after the digit is left over.
    for (const std::string& piece : splitString(text, ",")) {
        char* end = nullptr;
        const long value = std::strtol(piece.c_str(), &end, 10);
        if (end != piece.c_str() && *end == '\0')
            ids.push_back(static_cast<int>(value));
    }
    return ids;
}

} // namespace

DataQualitative::DataQualitative()
    : m_bufferDistance(0.0)
    , m_fuzzyTolerance(1e-9)
    , m_intersectionEpsilon(1e-11)
    , m_redundancyVertexTolerance(1e-9)
    , m_bufferNormalize(GeometryUtilBufferNormalize::create(), qualitativeDestroyNormalizer)
    , m_associationType(SpatialAssociationType_Intersects)
    , m_areaRatio(0.0)
    , m_lengthRatio(0.0)
{
}

DataQualitative::~DataQualitative() = default;

// Runs the default constructor first so that the copy owns a buffer builder of its own, then takes
// over the settings by assignment.
DataQualitative::DataQualitative(const DataQualitative& other) : DataQualitative() { *this = other; }

// Leaves m_bufferNormalize out: it belongs to one object, and process hands it the tolerances at
// the start of a run anyway. The layer lists hold plain pointers, so both objects then work on the
// same layers. A new setting has to be added here by hand, or copies lose it.
DataQualitative& DataQualitative::operator=(const DataQualitative& other)
{
    if (this == &other)
        return *this;
    m_originDataStores = other.m_originDataStores;
    m_refDataStores = other.m_refDataStores;
    m_outputDataStores = other.m_outputDataStores;
    m_filterSelections = other.m_filterSelections;
    m_refFilterSelections = other.m_refFilterSelections;
    m_bufferDistance = other.m_bufferDistance;
    m_refClassifyFields = other.m_refClassifyFields;
    m_outFlagField = other.m_outFlagField;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    m_associationType = other.m_associationType;
    m_areaRatio = other.m_areaRatio;
    m_lengthRatio = other.m_lengthRatio;
    return *this;
}

DataQualitative* DataQualitative::create() { return new (std::nothrow) DataQualitative(); }

// Takes the pointer by reference so that the caller's variable is null afterwards; a second call
// with it then does nothing.
void DataQualitative::destroy(DataQualitative*& op)
{
    delete op;
    op = nullptr;
}

// A null layer is dropped without keeping a place for it, so layers added later move up one
// position, which can change the output they pair with in process.
void DataQualitative::addDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originDataStores.push_back(store);
}

void DataQualitative::addRefDataStore(DataStore* store)
{
    if (store != nullptr)
        m_refDataStores.push_back(store);
}

void DataQualitative::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputDataStores.push_back(store);
}

void DataQualitative::addRefClassifyField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_refClassifyFields.push_back(name);
}

// Empties the lists only. The distance, ratios, tolerances, association type and flag field name
// stay as they were for the next run.
void DataQualitative::reset()
{
    m_originDataStores.clear();
    m_refDataStores.clear();
    m_outputDataStores.clear();
    m_filterSelections.clear();
    m_refFilterSelections.clear();
    m_refClassifyFields.clear();
}

// Fills measures so that measures[k] belongs to the k-th fid returned. The Area and Length cases
// leave measuring to the overlay helpers; the others search first and then take the size of the
// whole reference feature, not of the shared piece: a polygon of area 100 that is only clipped at
// a corner still adds 100 under Intersects. An unknown association type gives an empty list.
DataQualitative::FidList DataQualitative::spatialFilterQuery(
    DataStore* store, const Geometry* geometry, StoreCoreVectorT<double>& measures)
{
    FidList fids;
    switch (m_associationType) {
    case SpatialAssociationType_Contains:
        fids = DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Contains, true);
        break;
    case SpatialAssociationType_Intersects:
        fids = DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects, true);
        break;
    case SpatialAssociationType_Point:
        fids = DataOverlayStatics::spatialIntersectPointFilter(store, geometry);
        break;
    case SpatialAssociationType_Area:
        return DataOverlayStatics::spatialIntersectAreaFilter3(store, geometry, measures, m_areaRatio, false, false);
    case SpatialAssociationType_Length:
        return DataOverlayStatics::spatialIntersectLengthFilter3(
            store, geometry, measures, m_lengthRatio, false, false);
    default:
        return fids;
    }
    // Leaving here with fids but no measures makes the two lists differ in length, which process
    // takes as the sign to pass over this layer.
    if (fids.empty() || store->GetFeatureSchema() == nullptr)
        return fids;
    // Own sizes, by the layer's class; another class gives no measures.
    const int type = store->GetFeatureSchema()->GetGeomType();
    const bool points = type == 1 || type == 5;
    const bool lines = type == 2 || type == 6;
    const bool areas = type == 4 || type == 7;
    if (!points && !lines && !areas)
        return fids;
    StoreCoreVectorT<Feature*> read;
    store->GetFeature(fids, read);
    // The fid list is built anew from the features actually read, so a null entry or a different
    // order in read cannot shift a measure to the wrong fid.
    FidList fetched;
    for (Feature* feature : read) {
        if (feature == nullptr)
            continue;
        fetched.push_back(feature->FID());
        const Geometry* own = feature->GetGeometry();
        // A point weighs 1, so point layers vote by head count. A line or area feature without
        // geometry weighs 0: its class still enters the totals but adds nothing to them.
        measures.push_back(points ? 1.0
                : own == nullptr  ? 0.0
                : lines           ? Algorithm::GeometryAlgorithm::cacGeometryLength(own)
                                  : Algorithm::GeometryAlgorithm::cacGeometryArea(own));
        Feature::DestroyFeature(feature);
    }
    return fetched;
}

bool DataQualitative::process()
{
    if (m_originDataStores.empty() || m_outputDataStores.empty())
        return LastError::fail(kQualitativeSubject, "no origin or no output layer given");
    const size_t outputs = m_outputDataStores.size();
    // Without reference layers there is nothing to classify by: the origins are copied and the
    // call still answers false, so a caller seeing this failure finds the outputs already filled.
    // Surplus origins share the last output: with three origins and two outputs, origins 1 and 2
    // both go to output 1.
    if (m_refDataStores.empty()) {
        for (size_t i = 0; i < m_originDataStores.size(); ++i)
            if (!StoreTools::DataStoreSetup::convertDataStore(
                    m_originDataStores[i], m_outputDataStores[std::min(i, outputs - 1)], 2048))
                return false;
        return LastError::fail(kQualitativeSubject, "no reference layer given; the origin layers were copied whole");
    }
    if (m_filterSelections.refused())
        return LastError::fail(kQualitativeSubject, m_filterSelections.refusal());
    if (m_refFilterSelections.refused())
        return LastError::fail(kQualitativeSubject, m_refFilterSelections.refusal());
    // Tested even when the buffer distance is 0, because the tolerances are passed to the builder
    // in either case.
    if (m_bufferNormalize == nullptr)
        return LastError::fail(kQualitativeSubject, "no memory for the buffer builder");
    m_bufferNormalize->setFuzzyTolerance(m_fuzzyTolerance);
    m_bufferNormalize->setIntersectionEpsilon(m_intersectionEpsilon);
    m_bufferNormalize->setRedundancyVertexTolerance(m_redundancyVertexTolerance);

    // Class map: (reference layer, fid) -> class text in UTF-8 (the classes
    // of several layers in several code pages compare as one).
    std::map<std::pair<size_t, int>, std::string> classes;
    // These pointers borrow from the strings in m_refClassifyFields, so that list must not change
    // while they are in use.
    StoreCoreVectorT<const char*> fieldNames;
    for (const std::string& name : m_refClassifyFields)
        fieldNames.push_back(name.c_str());
    for (size_t j = 0; j < m_refDataStores.size(); ++j) {
        DataStore* ref = m_refDataStores[j];
        // With no classify field the class map stays empty; parts then find no voters, and the run
        // ends true without writing a copy.
        if (ref == nullptr || ref->GetFeatureSchema() == nullptr || fieldNames.empty())
            continue;
        const StoreCore::Encoding encoding = ref->GetFeatureSchema()->GetStringEncoding();
        // A null selection lets the whole layer vote; one that exists admits only its own fids, so
        // an empty one admits none.
        const FidList* selection = m_refFilterSelections.find(ref);
        const std::set<int> selected = selection != nullptr ? std::set<int>(selection->begin(), selection->end())
                                                            : std::set<int>();
        StoreCoreVectorT<int> counts;
        StoreCoreVectorT<char*> fidTexts;
        StoreCoreVectorT<char*> texts = DataStoreFilter::classifyField(ref, fieldNames, counts, fidTexts);
        // texts[c] is a class and fidTexts[c] the joined ids of its features: "A" with "3,8"
        // enters both fid 3 and fid 8 of layer j as "A". The layer index is part of the key
        // because fids of different layers may coincide.
        for (size_t c = 0; c < texts.size(); ++c) {
            const std::string text = stringToUTF8(texts[c] != nullptr ? texts[c] : "", encoding);
            if (c < fidTexts.size())
                for (int fid : qualitativeIds(fidTexts[c]))
                    if (selection == nullptr || selected.count(fid) != 0)
                        classes[{j, fid}] = text;
        }
        for (char* text : texts)
            DataStoreFilter::freeString(text);
        for (char* text : fidTexts)
            DataStoreFilter::freeString(text);
    }

    for (size_t i = 0; i < m_originDataStores.size(); ++i) {
        DataStore* origin = m_originDataStores[i];
        const size_t slot = std::min(i, outputs - 1);
        // Held by reference so that a pointer changed while the flag field is added lands back in
        // the list, where later origins sharing this slot pick it up.
        DataStore*& output = m_outputDataStores[slot];
        if (origin == nullptr || output == nullptr || output->GetFeatureSchema() == nullptr)
            return LastError::fail(kQualitativeSubject, "an origin or output layer without schema");
        int flagIndex = -1;
        StoreCore::DataType flagType = StoreCore::DataType_String;
        std::string localFlag;
        if (!m_outFlagField.empty()) {
            localFlag = stringFromUTF8(m_outFlagField.c_str(), output->GetFeatureSchema()->GetStringEncoding());
            if (localFlag.empty())
                return LastError::fail(qualitativeLayer(output),
                    "the flag field " + m_outFlagField + " has no form in the layer's code page");
            // An existing field is used with its own type, and the class text is converted to that
            // type on writing. Only a missing field is created, as a string field, and its index
            // is then looked up again in the schema as it stands after the insertion.
            flagIndex = output->GetFeatureSchema()->GetFieldIndex(localFlag.c_str());
            if (flagIndex >= 0) {
                const StoreCore::Field* field = output->GetFeatureSchema()->GetField(static_cast<uint64_t>(flagIndex));
                flagType = field != nullptr ? field->Datatype() : StoreCore::DataType_String;
            } else {
                StoreCore::Field field(localFlag.c_str(), localFlag.c_str(), StoreCore::DataType_String, 64, 0, "");
                if (!StoreTools::DataStoreSchemaModify::dataInsertField(output, &field))
                    return false;
                if (output == nullptr || output->GetFeatureSchema() == nullptr)
                    return LastError::fail(kQualitativeSubject, "the output layer was lost adding the flag field");
                flagIndex = output->GetFeatureSchema()->GetFieldIndex(localFlag.c_str());
                if (flagIndex < 0)
                    return LastError::fail(qualitativeLayer(output), "the flag field " + m_outFlagField + " was not added");
            }
        }
        const StoreCore::Encoding outEncoding = output->GetFeatureSchema()->GetStringEncoding();
        DataStore* out = output;
        // Spatial index updates are off during the inserts and on again below. Nothing between the
        // two leaves process, so a failed write passes the switch back on as well.
        out->SetUpdateSpatialIndex(false);
        // The callback can only answer true or false, so the reason for a failed write travels in
        // this text and is set as the last error once reading has ended.
        std::string writeFailure;
        const bool read = readBlocks(origin, m_filterSelections.find(origin), [&](int, Feature& feature) {
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(
                static_cast<const Geometry*>(feature.GetGeometry()), parts);
            for (const Geometry* part : parts) {
                // Owns the buffer for one part and frees it on leaving the iteration, including
                // through the continue statements below.
                std::unique_ptr<Geometry, void (*)(Geometry*)> buffered(
                    nullptr, [](Geometry* g) { GeometryFactory::destoryGeometry(g); });
                const Geometry* query = part;
                if (m_bufferDistance > 0) {
                    buffered.reset(m_bufferNormalize->getBuffer(part, m_bufferDistance));
                    // A part whose buffer cannot be built is passed over without failing the run.
                    if (buffered == nullptr)
                        continue;
                    query = buffered.get();
                }
                // Per class, the summed measures of its voters.
                std::map<std::string, double> totals;
                for (size_t j = 0; j < m_refDataStores.size(); ++j) {
                    StoreCoreVectorT<double> measures;
                    const FidList fids = spatialFilterQuery(m_refDataStores[j], query, measures);
                    if (fids.size() != measures.size())
                        continue;
                    // Fids missing from the class map, such as those outside the reference
                    // selection, do not vote. If fid 3 of class A measures 40 and two features of
                    // class B measure 25 and 20, the totals are A 40 and B 45, and B wins.
                    for (size_t k = 0; k < fids.size(); ++k) {
                        const auto found = classes.find({j, fids[k]});
                        if (found != classes.end())
                            totals[found->second] += measures[k];
                    }
                }
                // No voter means no copy, so the output receives only features that found a class.
                if (totals.empty())
                    continue;
                // The largest total; on a tie the first text in byte order
                // (the map's order), since only a larger total replaces.
                auto winner = totals.begin();
                for (auto it = totals.begin(); it != totals.end(); ++it)
                    if (it->second > winner->second)
                        winner = it;
                std::unique_ptr<Feature, void (*)(Feature*)> copy(feature.Clone(), Feature::DestroyFeature);
                if (copy == nullptr) {
                    writeFailure = "no memory for a copy";
                    return false;
                }
                // flagIndex counts in the output layer's schema, so the copy must carry that
                // schema before the attribute is changed. The fid is reset to -1 because the
                // origin's id has no meaning in the output.
                copy->SetFeatureSchema(out->GetFeatureSchema());
                copy->SetFID(-1);
                if (flagIndex >= 0) {
                    // The class was kept as UTF-8 for comparing and has to return to the output
                    // layer's code page before it is stored.
                    const std::string local = stringFromUTF8(winner->first.c_str(), outEncoding);
                    copy->ChangeAttribute(flagIndex, StoreTools::DataStoreStream::getVariantValue(flagType, local.c_str()));
                }
                if (out->InsertFeature(copy.get()) < 0) {
                    writeFailure = LastError::has() ? LastError::text()
                                                    : qualitativeLayer(out) + ": a classified copy was refused";
                    return false;
                }
            }
            return true;
        });
        out->SetUpdateSpatialIndex(true);
        out->ResetReading();
        if (!writeFailure.empty()) {
            LastError::set(writeFailure);
            return false;
        }
        // Copies already written for this origin and earlier ones stay in the outputs; nothing is
        // rolled back.
        if (!read)
            return false;
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
