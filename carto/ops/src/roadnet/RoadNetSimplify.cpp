/*
 * Thins a road network by turning the road stores into one topology, letting a RoadNetSimplifier
 * remove arcs from it, and writing the remaining arcs to result layers. Stores, districts, name
 * fields and records are collected first. buildRoadTopology feeds them to a DataSpatialCheck and
 * lends its topology to the selector; the deal calls and exportResultRoadData come after that.
 * Records read from district features wait here until a topology exists, then partitionRecords
 * ties them to feature ids and passes their ownership to the selector. Stores are borrowed, while
 * kept districts and waiting records are owned.
 */
#include <CartoOps/roadnet/RoadNetSimplify.h>

#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"
#include "../support/StoreHelpers.h"

#include <CartoKernel/arcedit/PartitionTopology.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <CartoKernel/network/RoadNetSimplifier.h>
#include <CartoKernel/network/RoadNetSimplifyPara.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/FileStem.h>
#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/geometry/DataGeometryProcess.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <new>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kRoadNetSubject = "road network selection";
// Self intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
constexpr std::uint64_t kRoadNetProcessType = 63;
// The same mask in the narrower type used when the topology of the removed arcs is cleaned before
// its export.
constexpr std::uint16_t kRoadNetCleanSteps = 63;
// The dangle style bit that asks for one name id of a road name over all
// layers.
constexpr std::uint64_t kRoadNetNameAcrossLayers = 4;
// Without any record the selector's default dangle style.
constexpr std::uint64_t kRoadNetDefaultDangleStyle = 1;

// Zero reads as false and every other number as true, so "-1" switches a step on. The value is
// written even when the text is not a number, so callers must test the result before using it.
bool roadNetReadFlag(const std::string& text, bool& value)
{
    long number = 0;
    const bool read = readWholeLong(text, number);
    value = number != 0;
    return read;
}

// The record of a district text of exactly six numbers; null otherwise.
RoadNetSimplifyPara* roadNetRecordOf(const std::string& text)
{
    // Three flags come first, then their tolerances in the same order. "1,0,1,20,0,150" gives
    // dangle on with 20, isolation off with 0 and back bone on with 150.
    const std::vector<std::string> parts = OverlayOps::splitString(text, ",");
    if (parts.size() != 6)
        return nullptr;
    bool dangle = false;
    bool isolation = false;
    bool backBone = false;
    double dangleTolerance = 0.0;
    double isolationTolerance = 0.0;
    double backBoneTolerance = 0.0;
    if (!roadNetReadFlag(parts[0], dangle) || !roadNetReadFlag(parts[1], isolation)
        || !roadNetReadFlag(parts[2], backBone) || !readWholeDouble(parts[3], dangleTolerance)
        || !readWholeDouble(parts[4], isolationTolerance) || !readWholeDouble(parts[5], backBoneTolerance))
        return nullptr;
    // Created only after all six parts were read, so the early returns above have no record to
    // release.
    RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
    record->setDangle(dangle);
    record->setDangleTolerance(dangleTolerance);
    record->setIsolation(isolation);
    record->setIsolationTolerance(isolationTolerance);
    record->setBackBone(backBone);
    record->setBackBoneTolerance(backBoneTolerance);
    return record;
}

// The envelopes of the single parts of the geometry, in order.
void roadNetSingleEnvelopes(const Geometry* geometry, std::vector<Geometries::Envelope>& out)
{
    // Also covers features without a geometry and null members of a collection: they add no
    // envelope.
    if (geometry == nullptr)
        return;
    if (const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry)) {
        // The recursion flattens nested collections, so a collection holding a point and a
        // collection of two points yields three envelopes rather than one that spans them all.
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            roadNetSingleEnvelopes(collection->getGeometry(i), out);
        return;
    }
    out.push_back(geometry->getEnvelope());
}

} // namespace

// The type is completed in this file, so the delete in PointIndexRelease must stay below this
// definition; deleting an incomplete type would not run the index's destructor.
struct RoadNetSimplify::PointIndexHolder {
    TopoArcDelete::PointIndex index;
};

// The release functors let the smart pointers of this class free each object the way its type asks
// for: check, record and topology go back through their own destroy functions, the selector and
// the point index through plain delete.
void RoadNetSimplify::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

void RoadNetSimplify::SimplifierRelease::operator()(RoadNetSimplifier* simplifier) const
{
    delete simplifier;
}

void RoadNetSimplify::RecordRelease::operator()(RoadNetSimplifyPara* record) const
{
    RoadNetSimplifyPara::destroy(record);
}

void RoadNetSimplify::TopologyRelease::operator()(Topology* topology) const
{
    Topology::destroyTopology(topology);
}

void RoadNetSimplify::PointIndexRelease::operator()(PointIndexHolder* index) const
{
    delete index;
}

RoadNetSimplify::RoadNetSimplify()
    : m_check(OverlayOps::DataSpatialCheck::create()), m_simplifier(new RoadNetSimplifier())
{
}

RoadNetSimplify::~RoadNetSimplify()
{
    // The selector points into the builder's topology: it goes first.
    m_simplifier.reset();
    // Both lists hold raw geometry pointers that nothing else frees. The stores are borrowed and
    // are left alone.
    releaseDistricts(m_districts);
    releaseDistricts(m_recordDistricts);
}

RoadNetSimplify* RoadNetSimplify::create()
{
    // Gives null instead of throwing when there is no memory for the object, so callers have to
    // test the result.
    return new (std::nothrow) RoadNetSimplify();
}

void RoadNetSimplify::destroy(RoadNetSimplify*& op)
{
    delete op;
    // The caller's pointer is cleared as well, which makes a second destroy on the same variable a
    // delete of null and so harmless.
    op = nullptr;
}

void RoadNetSimplify::releaseDistricts(Geometries::GeoVectorT<Geometry*>& districts)
{
    for (Geometry*& district : districts)
        Geometries::GeometryFactory::destoryGeometry(district);
    // Without this the list would keep pointers to destroyed geometries, and a later release would
    // free them twice.
    districts.clear();
}

void RoadNetSimplify::reset()
{
    // The selector is cleared before the check and the cloned topology, since it may still point
    // into either of them. Tolerances, lengths and output switches held as members of this object
    // are not touched and carry over to the next run.
    m_simplifier->clear();
    m_check->reset(false);
    m_ownTopology.reset();
    m_simplifyLayerIds.clear();
    m_restrictLayerIds.clear();
    m_roadStores.clear();
    m_tesselationStores.clear();
    m_poiStores.clear();
    m_nameFields.clear();
    m_poiFilters.clear();
    m_removedStores.clear();
    releaseDistricts(m_districts);
    releaseDistricts(m_recordDistricts);
    m_districtRecords.clear();
    m_defaultRecord.reset();
}

void RoadNetSimplify::addRoadDataStore(DataStore* store)
{
    // Unlike the other add methods this one keeps a null store. The position in the list serves as
    // layer id, so dropping an entry would shift the ids of all stores behind it.
    m_roadStores.push_back(store);
}

void RoadNetSimplify::addTesselationDataStore(DataStore* store)
{
    if (store != nullptr)
        m_tesselationStores.push_back(store);
}

void RoadNetSimplify::addPOIDataStore(DataStore* store)
{
    if (store != nullptr)
        m_poiStores.push_back(store);
}

void RoadNetSimplify::addPOIDataStoreFilter(DataStore* store, const FidList& fids)
{
    // An empty list must not create an entry: readPOIs reads a store whole only when it finds no
    // entry for it.
    if (store == nullptr || fids.empty())
        return;
    // Repeated calls for one store extend its list; duplicate ids are kept.
    FidList& entry = m_poiFilters[store];
    for (int fid : fids)
        entry.push_back(fid);
}

void RoadNetSimplify::addRemovedDataStore(DataStore* store)
{
    if (store != nullptr)
        m_removedStores.push_back(store);
}

void RoadNetSimplify::setSimplifyLayerIDs(const AlgorithmVectorT<int>& layerIds)
{
    // Appends despite the name: calls with {0, 1} and then {2} leave {0, 1, 2}. Only reset empties
    // the list. setRestrictLayerIDs works the same way.
    for (int id : layerIds)
        m_simplifyLayerIds.push_back(id);
}

void RoadNetSimplify::setRestrictLayerIDs(const AlgorithmVectorT<int>& layerIds)
{
    for (int id : layerIds)
        m_restrictLayerIds.push_back(id);
}

void RoadNetSimplify::addNameFields(const char* name)
{
    if (name != nullptr && name[0] != '\0')
        m_nameFields.emplace_back(name);
}

void RoadNetSimplify::addRoadNetFilter(Geometry* geometry, bool take)
{
    // With take the geometry belongs to this object from here on and the caller must not free it;
    // without take a clone is kept and the caller's geometry stays its own.
    if (geometry != nullptr)
        m_districts.push_back(take ? geometry : geometry->clone());
}

void RoadNetSimplify::addRoadNetFilter(const Geometries::Envelope& envelope)
{
    // The first corner is repeated to close the ring. An envelope from (0, 0) to (10, 5) gives (0,
    // 0), (10, 0), (10, 5), (0, 5), (0, 0).
    Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing();
    ring->appendPoint(Geometries::Point(envelope.getMinX(), envelope.getMinY()));
    ring->appendPoint(Geometries::Point(envelope.getMaxX(), envelope.getMinY()));
    ring->appendPoint(Geometries::Point(envelope.getMaxX(), envelope.getMaxY()));
    ring->appendPoint(Geometries::Point(envelope.getMinX(), envelope.getMaxY()));
    ring->appendPoint(Geometries::Point(envelope.getMinX(), envelope.getMinY()));
    m_districts.push_back(Geometries::GeometryFactory::createPolygon(ring, true));
}

void RoadNetSimplify::addRoadNetFilter(DataStore* store, const FidList& fids)
{
    if (store == nullptr || fids.empty())
        return;
    // The block lists outlive the reader that fills them.
    StoreCore::StoreCoreVectorT<int> ids;
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.setFilterSelection(fids);
    reader.resetReading(false);
    // The geometries are cloned because the features come from the reader's blocks, while the
    // districts must last until reset or destruction.
    while (reader.getNextBlock(ids, features))
        for (Feature* feature : features)
            if (feature != nullptr && feature->GetGeometry() != nullptr)
                m_districts.push_back(feature->GetGeometry()->clone());
}

void RoadNetSimplify::setRemovePsudoNode(bool value)
{
    m_simplifier->setRemovePsudoNode(value);
}

void RoadNetSimplify::setImportTopoConnectionString(const char* text)
{
    m_check->setImportTopoConnectionString(text);
}

void RoadNetSimplify::setExportTopoConnectionString(const char* text)
{
    m_check->setExportTopoConnectionString(text);
}

void RoadNetSimplify::setTopology(Topology* topology, bool useDirectly)
{
    // Used directly, the caller's topology is the one being thinned and has to outlive its use by
    // the selector. Otherwise a clone owned here is thinned and the caller's stays as it was.
    if (useDirectly || topology == nullptr) {
        m_simplifier->setTopology(topology);
        return;
    }
    m_ownTopology.reset(topology->clone());
    m_simplifier->setTopology(m_ownTopology.get());
}

Topology* RoadNetSimplify::getTopology() const
{
    return m_simplifier->getTopology();
}

void RoadNetSimplify::addRoadNetSimplifyPara(RoadNetSimplifyPara* record, bool take)
{
    // With take the record passes to the selector. Records added here skip the district partition
    // and keep whatever restriction they already carry.
    m_simplifier->addPointGroupSimplifyPara(record, take);
}

std::uint64_t RoadNetSimplify::getRoadNetSimplifyParaCount() const
{
    return m_simplifier->getPointGroupSimplifyParaCount();
}

RoadNetSimplifyPara* RoadNetSimplify::getRoadNetSimplifyPara(std::uint64_t index)
{
    return m_simplifier->getPointGroupSimplifyPara(index);
}

const RoadNetSimplifyPara* RoadNetSimplify::getRoadNetSimplifyPara(std::uint64_t index) const
{
    // Dereferencing the smart pointer gives a non-const selector even in a const method; the const
    // reference is what picks the const overload.
    const RoadNetSimplifier& simplifier = *m_simplifier;
    return simplifier.getPointGroupSimplifyPara(index);
}

void RoadNetSimplify::dealRoadNetSelection()
{
    // This and the four deal methods below act on the topology and records the selector holds at
    // that moment, so buildRoadTopology or setTopology, and the records, have to come first.
    m_simplifier->dealRoadNetSelection();
}

void RoadNetSimplify::dealIsolation()
{
    m_simplifier->dealIsolation();
}

void RoadNetSimplify::dealDangle()
{
    m_simplifier->dealDangle();
}

void RoadNetSimplify::dealIsland()
{
    m_simplifier->dealIsland();
}

void RoadNetSimplify::dealBackBone()
{
    m_simplifier->dealBackBone();
}

std::uint64_t RoadNetSimplify::firstDangleStyle() const
{
    // Records already with the selector win over district records still waiting, and those over
    // the waiting default. Before a build the waiting ones are often all there is.
    if (m_simplifier->getPointGroupSimplifyParaCount() > 0)
        return getRoadNetSimplifyPara(0)->getDangleStyle();
    if (!m_districtRecords.empty())
        return m_districtRecords.front()->getDangleStyle();
    if (m_defaultRecord)
        return m_defaultRecord->getDangleStyle();
    // No record yet: the dangle style a record starts with.
    return kRoadNetDefaultDangleStyle;
}

void RoadNetSimplify::buildRoadTopology()
{
    // A topology from setTopology or an earlier build stops everything below, including the
    // reading of the POI stores. To build anew, call reset first.
    if (m_simplifier->getTopology() != nullptr)
        return;
    OverlayOps::DataSpatialCheck& check = *m_check;
    for (const std::string& name : m_nameFields)
        check.addNameFields(name.c_str());
    check.setFuzzyTolerance(m_fuzzyTolerance);
    check.setIntersectionEpsilon(m_intersectTolerance);
    check.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    check.setTesselationMode(true);
    for (DataStore* store : m_tesselationStores)
        check.addTesselationDataStore(store);
    bool distinguishTold = false;
    // The style is tested as a bit mask: 5 (4 + 1) contains the bit, the default 1 does not. This
    // has to be settled before the topology is built, because records may be added only later.
    if (!m_nameFields.empty() && (firstDangleStyle() & kRoadNetNameAcrossLayers) != 0) {
        check.setDistinguishLayerIDOfNameID(false);
        distinguishTold = true;
    }
    // A positive stroke length asks for the same layer-independent name ids, with or without name
    // fields. distinguishTold merely spares the second identical call.
    if (m_strokeLength > 0.0) {
        m_simplifier->setStrokeLength(m_strokeLength);
        if (!distinguishTold)
            check.setDistinguishLayerIDOfNameID(false);
    }
    GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(m_fuzzyTolerance);
    buffer.setIntersectionEpsilon(m_intersectTolerance);
    buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    if (m_districts.empty()) {
        for (DataStore* store : m_roadStores)
            check.addOriginDataStore(store);
    } else {
        Geometries::GeoVectorT<Geometry*> buffered;
        // With a buffer of exactly zero the districts serve as they are. Any other value, negative
        // ones included, produces new geometries that are released after the loop.
        const bool exactlyZero = m_districtBuffer == 0.0;
        if (!exactlyZero)
            for (Geometry* district : m_districts)
                buffered.push_back(buffer.getBuffer(district, m_districtBuffer));
        // A reference to one of the two lists, so releasing buffered below never touches
        // m_districts.
        const Geometries::GeoVectorT<Geometry*>& area = exactlyZero ? m_districts : buffered;
        for (std::size_t i = 0; i < m_roadStores.size(); ++i) {
            DataStore* store = m_roadStores[i];
            // Only layers named in m_restrictLayerIds are searched against the districts; for the
            // others the list stays empty. The test uses the store's position i, not an id taken
            // from the store.
            FidList fids;
            if (store != nullptr
                && std::find(m_restrictLayerIds.begin(), m_restrictLayerIds.end(), static_cast<int>(i))
                       != m_restrictLayerIds.end())
                fids = OverlayOps::DataStoreExtract::bufferDataStore(store, area, 0.0,
                                                                     StoreCore::SpatialOperations_Intersects, false);
            check.addOriginDataStore(store);
            check.addOriginDataStoreFilter(store, fids);
        }
        releaseDistricts(buffered);
    }
    check.setTopoProcessType(kRoadNetProcessType);
    check.setLinkArcStyle(m_linkArcStyle);
    check.setMemeoryLinkFIDs(m_memoryLinkFIDs);
    check.setMainIDNormalize(m_mainIDNormalize);
    const std::string import = check.getImportTopoConnectionString();
    // The order of the tests matters: the import runs only if a source was set, and its topology
    // counts only if it holds at least one arc. In every other case the topology is built from the
    // stores added above.
    if (import.empty() || !check.importTopology() || check.getTopology() == nullptr
        || check.getTopology()->getTopoArcsSize() == 0)
        check.buildTopology(static_cast<const Geometry*>(nullptr), false);
    if (!m_nameFields.empty())
        for (std::size_t i = 0; i < m_roadStores.size(); ++i)
            check.setContentNameID(static_cast<int>(i), "", -1);
    // The selector borrows the check's topology, so from here on it thins the very object that
    // exportResultRoadData may save through the check.
    m_simplifier->setTopology(check.getTopology());
    readPOIs();
    // Removed arcs are recorded only if a layer was given to receive them.
    if (m_recordRemovedArcs && !m_removedStores.empty())
        m_simplifier->setRecordRemovedArcs(true);
    // District records made before the build are partitioned now.
    if (!m_districtRecords.empty() || m_defaultRecord)
        partitionRecords();
}

void RoadNetSimplify::readPOIs()
{
    if (m_poiStores.empty())
        return;
    if (!m_poiIndex)
        m_poiIndex.reset(new PointIndexHolder());
    for (DataStore* store : m_poiStores) {
        StoreCore::StoreCoreVectorT<int> ids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(store);
        // No entry means the whole store is read; an entry limits the reading to its ids.
        const auto filter = m_poiFilters.find(store);
        if (filter != m_poiFilters.end())
            reader.setFilterSelection(filter->second);
        reader.resetReading(false);
        while (reader.getNextBlock(ids, features)) {
            for (Feature* feature : features) {
                if (feature == nullptr)
                    continue;
                std::vector<Geometries::Envelope> parts;
                roadNetSingleEnvelopes(feature->GetGeometry(), parts);
                // Each single part gets its own rectangle, grown by m_poiBuffer. The running count
                // goes on across parts, features and stores, so no two rectangles of one run share
                // an id.
                for (Geometries::Envelope& envelope : parts) {
                    envelope.expandBy(m_poiBuffer);
                    const double low[2] = {envelope.getMinX(), envelope.getMinY()};
                    const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
                    m_poiIndex->index.insertRect(low, high, m_poiCount++);
                }
            }
        }
    }
    // The selector gets a pointer to the index inside the holder, so the holder must stay alive as
    // long as the selector uses it.
    m_simplifier->setPOIRTree(&m_poiIndex->index);
    if (m_poiRelateArcLength > 0.0)
        m_simplifier->setPOIRelateArcLength(m_poiRelateArcLength);
}

void RoadNetSimplify::cacRoadNetSimplifyParas(DataStore* districtStore,
                                              const StoreCore::StoreCoreVectorT<const char*>& fields,
                                              RoadNetSimplifyPara* defaultRecord, bool take)
{
    // Holds a real index, -1 when the district features are not to be read, or -2 when the schema
    // has none of the listed fields. With fields {"A", "B"} and only B in the schema it becomes
    // -1: no district is read, but the default record still waits for partitioning.
    int fieldIndex = -1;
    if (districtStore != nullptr && districtStore->GetFeatureSchema() != nullptr) {
        const StoreCore::FeatureSchema& schema = *districtStore->GetFeatureSchema();
        int first = -1;
        bool any = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string name = fields[i] != nullptr ? toSchemaText(fields[i], schema.GetStringEncoding()) : "";
            const int index = name.empty() ? -1 : schema.GetFieldIndex(name.c_str());
            if (i == 0)
                first = index;
            any = any || index >= 0;
        }
        // Only the first listed field gives the parameter texts.
        fieldIndex = any ? first : -1;
        if (!any)
            fieldIndex = -2;
    }
    // Without usable districts the default record goes straight to the selector and is not
    // partitioned.
    if (fieldIndex == -2 || districtStore == nullptr || fields.empty()) {
        m_simplifier->addPointGroupSimplifyPara(defaultRecord, take);
        return;
    }
    if (fieldIndex >= 0) {
        // A filter left on the store would hide districts. It is not restored afterwards.
        districtStore->SetAttributeFilter(nullptr);
        districtStore->ResetReading();
        while (Feature* feature = districtStore->GetNextFeature()) {
            const StoreCore::AttributeMap& values = feature->Attributemap();
            if (feature->GetGeometry() != nullptr && values.find(fieldIndex)) {
                // A feature whose text is not six numbers is passed over. Record and district are
                // added together, so equal positions in the two lists belong together;
                // partitionRecords relies on that.
                if (RoadNetSimplifyPara* record = roadNetRecordOf(variantToText(values.at(fieldIndex)))) {
                    m_districtRecords.emplace_back(record);
                    m_recordDistricts.push_back(feature->GetGeometry()->clone());
                }
            }
            Feature::DestroyFeature(feature);
        }
        districtStore->ResetReading();
    }
    // A later call replaces a default record that is still waiting.
    if (defaultRecord != nullptr)
        m_defaultRecord.reset(take ? defaultRecord : defaultRecord->clone());
    // Before the build there is nothing to partition yet: the records wait.
    if (m_simplifier->getTopology() != nullptr)
        partitionRecords();
}

void RoadNetSimplify::cacRoadNetSimplifyParas(const char* districtPath,
                                              const StoreCore::StoreCoreVectorT<const char*>& fields,
                                              RoadNetSimplifyPara* defaultRecord, bool take)
{
    // Returning here, or after a failed open below, leaves defaultRecord with the caller even when
    // take is set.
    if (districtPath == nullptr || districtPath[0] == '\0')
        return;
    DataStore* store = OverlayOps::DataStoreImport::importDataStore(
        districtPath, OverlayOps::getFileStem(districtPath).c_str(), StoreCore::DatastoreType_SHP,
        StoreCore::Encoding_ASCII, false);
    if (store == nullptr) {
        LastError::fail(kRoadNetSubject, std::string("the district layer \"") + districtPath + "\" cannot be opened");
        return;
    }
    // The store can be released right afterwards, since the call keeps only parsed records and
    // cloned geometries.
    cacRoadNetSimplifyParas(store, fields, defaultRecord, take);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

void RoadNetSimplify::partitionRecords()
{
    PartitionTopology partition;
    partition.setTopology(m_simplifier->getTopology());
    AlgorithmVectorT<int> layers = m_simplifyLayerIds;
    partition.setRestrictLayerIDs(layers);
    partition.setDistrictGeometries(m_recordDistricts);
    // The records travel as untyped pointers and come back from the partition the same way, which
    // is why they are matched by address further down.
    AlgorithmVectorT<void*> parameters;
    for (const RecordPtr& record : m_districtRecords)
        parameters.push_back(record.get());
    partition.setPartitionParameters(parameters);
    partition.setDefaultParameter(m_defaultRecord.get());
    if (!m_districtRecords.empty())
        partition.dealPartitionParameters();
    const AlgorithmVectorT<int>& restrictIds = partition.getRestrictLayerIDs();
    const std::size_t count = restrictIds.size();
    AlgorithmVectorT<void*>& parts = partition.getPartitionParameters();
    AlgorithmVectorT<AlgorithmVectorT<int>>& fids = partition.getPartitionFIDs();
    const bool haveLists = !fids.empty();
    bool defaultGiven = false;
    // Ids are stored flat, one list per parameter and layer. With two layers, the list of
    // parameter 1 for layer 0 is fids[1 * 2 + 0], that is fids[2].
    for (std::size_t j = 0; haveLists && j < parts.size(); ++j) {
        auto* record = static_cast<RoadNetSimplifyPara*>(parts[j]);
        if (record == nullptr)
            continue;
        // Old restrictions of the default record are dropped before it receives the ids that the
        // partition assigned to it.
        if (record == m_defaultRecord.get())
            record->clear();
        for (std::size_t k = 0; k < count && j * count + k < fids.size(); ++k)
            record->addRestrictCluster(restrictIds[k], fids[j * count + k]);
        if (record == m_defaultRecord.get()) {
            m_simplifier->addPointGroupSimplifyPara(m_defaultRecord.release(), true);
            defaultGiven = true;
            continue;
        }
        // Release hands the record over and leaves a null owner behind. A record listed again in
        // parts still collects its clusters but is not added a second time.
        for (RecordPtr& owned : m_districtRecords)
            if (owned.get() == record)
                m_simplifier->addPointGroupSimplifyPara(owned.release(), true);
    }
    if (!haveLists) {
        // No partition came of it: every district record goes unrestricted.
        for (RecordPtr& owned : m_districtRecords)
            if (owned)
                m_simplifier->addPointGroupSimplifyPara(owned.release(), true);
    }
    if (!defaultGiven && m_defaultRecord) {
        // The districts took every arc: the default record still reaches
        // the selector, restricted to none of them.
        m_defaultRecord->clear();
        if (haveLists) {
            AlgorithmVectorT<int> none;
            for (std::size_t k = 0; k < count; ++k)
                m_defaultRecord->addRestrictCluster(restrictIds[k], none);
        }
        m_simplifier->addPointGroupSimplifyPara(m_defaultRecord.release(), true);
    }
    // Records the selector took over are null here by now. A district record that the partition
    // did not return is destroyed at this point.
    m_districtRecords.clear();
    m_defaultRecord.reset();
    releaseDistricts(m_recordDistricts);
}

bool RoadNetSimplify::exportArcs(Topology* topology, StoreList& results, const Geometry* clip)
{
    OverlayOps::TopologyArcBuilder builder;
    for (DataStore* store : m_roadStores)
        builder.addSourceLayer(store);
    builder.setResultLayers(results);
    // Layers outside the simplify list are written only when m_outputAll is set.
    if (!m_outputAll)
        builder.setExportLayerIDs(m_simplifyLayerIds);
    builder.setTopology(topology);
    builder.setClipGeometry(const_cast<Geometry*>(clip));
    builder.setRestuctEntity(m_restructEntity);
    // Pairs simplify layers with result layers by position: ids {2, 5} with two results send layer
    // 2 to the first and layer 5 to the second. With unequal sizes no pairing is given.
    if (!m_simplifyLayerIds.empty() && m_simplifyLayerIds.size() == results.size())
        for (std::size_t k = 0; k < m_simplifyLayerIds.size(); ++k)
            builder.addTopoInOutLayerID(m_simplifyLayerIds[k], static_cast<int>(k));
    const bool written = builder.restructGeometry();
    // The caller's list is replaced by the builder's, even if writing failed.
    results = builder.getResultLayers();
    builder.setClipGeometry(nullptr);
    // A reason already left in LastError says more than the general text, so it is kept.
    if (!written)
        return LastError::fail(kRoadNetSubject, LastError::has() ? LastError::text()
                                                                 : std::string("the result layers were not written"));
    return true;
}

bool RoadNetSimplify::exportResultRoadData(StoreList& results)
{
    // Saves the topology as it stands now, after any thinning done since the build. A topology
    // supplied through setTopology is not the check's own and is not saved here.
    if (std::string(m_check->getExportTopoConnectionString()).size() > 0 && m_check->getTopology() != nullptr)
        m_check->exportTopology(true, false);
    Topology* topology = m_simplifier->getTopology();
    if (topology == nullptr)
        return LastError::fail(kRoadNetSubject, "no road topology has been built");
    // Stays null, meaning no clipping, unless clipping is on, the buffer is positive and there are
    // districts. The merged area is the unbuffered districts.
    Geometry* clip = nullptr;
    if (m_clipDistrict && m_districtBuffer > 0.0 && !m_districts.empty())
        clip = OverlayOps::DataGeometryProcess::mergePolygons(m_districts);
    const bool written = exportArcs(topology, results, clip);
    if (written && m_recordRemovedArcs && !m_removedStores.empty()) {
        std::unique_ptr<Topology, TopologyRelease> removed(Topology::createTopology());
        // The removed arcs are cleaned under the same tolerances as the network they came from.
        removed->setFuzzyTolerance(topology->getFuzzyTolerance());
        removed->setIntersectionEpsilon(topology->getIntersectionEpsilon());
        removed->setRedundancyVertexTolerance(topology->getRedundancyVertexTolerance());
        AlgorithmVectorT<TopoArc*>& arcs = m_simplifier->getRemovedArcs();
        // Each slot is emptied as its arc moves to the new topology, so that the selector no
        // longer refers to arcs which that topology now holds. A second export therefore finds no
        // removed arcs from this run.
        for (TopoArc*& arc : arcs) {
            TopoArc* taken = arc;
            arc = nullptr;
            removed->addTopoArc(taken, true, -1, -1);
        }
        arcs.clear();
        removed->dealNodeArcTopology(kRoadNetCleanSteps);
        // A refused removed-arc layer is kept in LastError; the result
        // export's verdict stands.
        exportArcs(removed.get(), m_removedStores, clip);
    }
    // Released only now because both exports clip with it.
    Geometries::GeometryFactory::destoryGeometry(clip);
    return written;
}

} // namespace CartoKernel
} // namespace Vel
