/*
 * Runs the road network kernel over a topology and writes out what it finds as road arcs, as a
 * topology store or as strokes. process and processTopology share runKernel, which builds the
 * topology when there is none; processTopology also writes the store straight away. The export
 * methods read from the kernel, not from the reader, so they belong after a successful run and
 * before reset. Failures are reported through LastError, which the public runs and exports clear
 * at their start.
 */
#include <RefineOps/RoadNetwork/RoadNetworkProcessory.h>

#include "RoadArcExport.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <IO/StringConvert.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeoVectorT;
using OverlayOps::DataSpatialCheck;
using OverlayOps::TopologyStoreCore;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The reason a topology store write failed.
bool topologyStoreFailed()
{
    // The store's own text is preferred, then a reason already recorded in LastError, then a
    // general sentence, so the caller is never left without one.
    const char* reason = TopologyStoreCore::lastError();
    return LastError::fail("topology store", reason != nullptr && *reason != '\0'
                                                 ? std::string(reason)
                                                 : LastError::has() ? LastError::text()
                                                                    : std::string("the topology cannot be written"));
}

// The stroke geometries the kernel appended, released on every way out
// (the written features hold copies).
struct StrokeGeometries {
    // Owns the geometries it points to. Pass the list by reference and do not copy the struct,
    // since a copy would release the same geometries a second time.
    GeoVectorT<Geometry*> list;
    ~StrokeGeometries()
    {
        for (Geometry*& geometry : list)
            Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};

} // namespace

// Lets a unique_ptr give the store back through the library's destroy instead of a plain delete.
void RoadNetworkProcessory::StoreDeleter::operator()(TopologyStoreCore* store) const
{
    TopologyStoreCore::destroy(store);
}

RoadNetworkProcessory::RoadNetworkProcessory()
    : m_topologyStore(TopologyStoreCore::create()), m_kernel(RefineKernel::RoadNetworkProcessor::create())
{
}

RoadNetworkProcessory::~RoadNetworkProcessory() = default;

// Both the kernel and the topology store must exist, because reset and the runs use them without
// testing. If either is missing, the half-made object is deleted and the answer is null.
RoadNetworkProcessory* RoadNetworkProcessory::create()
{
    auto* op = new (std::nothrow) RoadNetworkProcessory();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_topologyStore == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void RoadNetworkProcessory::destroy(RoadNetworkProcessory*& op)
{
    delete op;
    op = nullptr;
}

// Empties the layers, the link modes and the results of the last run. Settings such as
// m_dstFieldName, m_strokeLayer and the tolerances keep their values for the next run.
void RoadNetworkProcessory::reset()
{
    m_frame.emptyReader();
    m_kernel->reset();
    m_topologyStore->reset();
    m_sources.clear();
    m_results.clear();
    m_linkModes.clear();
}

void RoadNetworkProcessory::addLineSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    m_frame.addSourceLayer(store);
    m_sources.push_back(store);
}

// Worked out anew on each call from the current m_sources and m_linkModes, so nothing has to be
// kept in step when a layer is added.
std::map<int, unsigned char> RoadNetworkProcessory::getLayerLinkModesByIndex() const
{
    return linkModesByIndex(m_sources, m_linkModes);
}

void RoadNetworkProcessory::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// These setters write to the reader only and have no effect without one. The tolerances take
// another way: they are members that buildTopology hands to roadBuild.
#define VEL_NETWORK_READER_SETTER(name, type)                                                                  \
    void RoadNetworkProcessory::name(type value)                                                               \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_NETWORK_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_NETWORK_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_NETWORK_READER_SETTER(setTopoProcessType, int)
VEL_NETWORK_READER_SETTER(addNameFields, const char*)
VEL_NETWORK_READER_SETTER(addSubNameField, const char*)
VEL_NETWORK_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_NETWORK_READER_SETTER(setExportTopoConnectionString, const char*)
#undef VEL_NETWORK_READER_SETTER

bool RoadNetworkProcessory::buildTopology()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    // The answer tells where the topology came from. Having no source is an error, and the
    // attributes are sorted only after a build from layers, before runKernel asks for the highest
    // attribute id.
    const TopologyOperatorFrame::RoadBuildSource source =
        m_frame.roadBuild({m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance});
    if (source == TopologyOperatorFrame::RoadBuildSource::none)
        return LastError::fail("topology build", "no source layer was given");
    if (source == TopologyOperatorFrame::RoadBuildSource::layers && m_sortAttributeWithName)
        check->sortAttributeWithName();
    return check->getTopology() != nullptr;
}

// An existing topology is used as it is. With withLayerSettings the kernel also gets the link mode
// of each layer and the highest attribute id, which process wants and processTopology leaves out.
// All of this has to reach the kernel before its process call.
bool RoadNetworkProcessory::runKernel(bool withLayerSettings)
{
    LastError::clear();
    if (m_frame.getTopology() == nullptr && m_frame.getDataSpatialCheck() != nullptr)
        buildTopology();
    Algorithm::Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("road network", LastError::has() ? LastError::text()
                                                                 : std::string("no topology has been built"));
    if (withLayerSettings) {
        for (const auto& mode : getLayerLinkModesByIndex())
            m_kernel->addLayerLinkMode(mode.first, mode.second);
        m_kernel->setMaxAttributeID(m_frame.getDataSpatialCheck()->getMaxAttributeID());
    }
    m_kernel->setLineTopology(topology);
    // The kernel's message is used when it has one; otherwise a general sentence stands in for it.
    if (!m_kernel->process(true))
        return LastError::fail("road network", m_kernel->getErrorMessage().empty()
                                                   ? std::string("the network cannot be processed")
                                                   : m_kernel->getErrorMessage());
    return true;
}

bool RoadNetworkProcessory::process()
{
    return runKernel(true);
}

bool RoadNetworkProcessory::processTopology()
{
    if (!runKernel(false))
        return false;
    m_topologyStore->setTopology(m_kernel->getTopology());
    // The last writes happen when the object lets its stores go: the store
    // is complete when the call answers.
    const bool written = m_topologyStore->exportTopology();
    // reset stands first in the condition so that it runs even when the export failed. With the
    // two tests swapped, a failed export would skip it and the store would keep its connections.
    if (!m_topologyStore->reset() || !written)
        return topologyStoreFailed();
    return true;
}

bool RoadNetworkProcessory::exportResultData()
{
    LastError::clear();
    return writeRoadArcs(m_frame.getDataSpatialCheck(), m_kernel->getTopology(), m_sources, m_results,
                         m_dstFieldName, m_restructEntity);
}

// Writes through a store of its own, so m_topologyStore and its settings are not touched. The
// unique_ptr destroys it on each way out.
bool RoadNetworkProcessory::exportResultTopoData()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("topology store", "no source layer was given");
    if (m_outTopoConnection.empty() || m_outTopoLayerName.empty())
        return LastError::fail("topology store", "no connection string and layer name were given");
    if (m_kernel->getTopology() == nullptr)
        return LastError::fail("topology store", "the kernel holds no topology");
    std::unique_ptr<TopologyStoreCore, StoreDeleter> store(TopologyStoreCore::create());
    if (store == nullptr)
        return LastError::fail("topology store", "cannot be made");
    store->setTopology(m_kernel->getTopology());
    store->setConnectionString(m_outTopoConnection.c_str());
    store->setLayerName(m_outTopoLayerName.c_str());
    const bool written = store->exportTopology();
    // As in processTopology, the stores are let go before success is reported, and a failure at
    // that point counts as a failed write.
    if (!store->reset() || !written)
        return topologyStoreFailed();
    return true;
}

// Checks the layer, its connection and the right to update in that order, since each test needs
// the one before it. Each failure leaves its own reason.
bool RoadNetworkProcessory::strokeLayerWritable() const
{
    if (m_strokeLayer == nullptr)
        return LastError::fail("stroke layer", "no stroke layer was given");
    StoreCore::Connection* connection = m_strokeLayer->GetConnection();
    if (connection == nullptr)
        return LastError::fail("stroke layer", "the layer has no connection");
    if (!connection->GetAccessUpdate())
        return LastError::fail("stroke layer", "the layer is not open for update");
    return true;
}

// Writes the three stroke classes one after the other and stops at the first failure. Strokes
// inserted before that stay in the layer. The field that the first class may have to add is found
// by name for the next two.
bool RoadNetworkProcessory::exportResultStroke()
{
    LastError::clear();
    if (!strokeLayerWritable())
        return false;
    StrokeGeometries first, second, third;
    m_kernel->getStrokeResult1(first.list);
    if (!exportResultStroke(first.list, m_dstFieldName.c_str(), 1))
        return false;
    m_kernel->getStrokeResult2(second.list);
    if (!exportResultStroke(second.list, m_dstFieldName.c_str(), 2))
        return false;
    m_kernel->getStrokeResult3(third.list);
    return exportResultStroke(third.list, m_dstFieldName.c_str(), 3);
}

// An empty or null field name is allowed: the strokes are then written without their class. The
// layer is checked here as well, so the method can also be called on its own.
bool RoadNetworkProcessory::exportResultStroke(GeoVectorT<Geometry*>& strokes, const char* field,
                                               std::size_t strokeClass)
{
    if (!strokeLayerWritable())
        return false;
    // Stays -1 when no field is wanted, and the loop below then sets no class attribute.
    int fieldIndex = -1;
    if (field != nullptr && *field != '\0') {
        // The schema names its fields in the data code page unless it holds
        // UTF-8.
        std::string name = field;
        if (m_strokeLayer->GetFeatureSchema()->GetStringEncoding() != StoreCore::Encoding_UTF8) {
            char* local = IO::StringConvert::convertUTF8_To_Ascii(field);
            if (local == nullptr)
                return LastError::fail("stroke layer", std::string("the field name \"") + field
                                                           + "\" has no form in the layer's code page");
            // The text is copied before the converted buffer is freed, because name is still
            // needed for the lookup and the messages.
            name = local;
            IO::StringConvert::freeString(local);
        }
        fieldIndex = m_strokeLayer->GetFeatureSchema()->GetFieldIndex(name.c_str());
        if (fieldIndex < 0) {
            StoreCore::Field* made =
                StoreCore::Field::CreateField(name.c_str(), nullptr, StoreCore::DataType_String, 1024, 0);
            const bool inserted = made != nullptr && StoreTools::DataStoreSchemaModify::dataInsertField(m_strokeLayer, made);
            // The new field is released here whether or not it was inserted, so no way out below
            // has to think of it.
            StoreCore::Field::DestroyField(made);
            if (!inserted)
                return LastError::fail("stroke layer", LastError::has() ? LastError::text()
                                                                         : "the field \"" + name + "\" cannot be added");
            // The index is asked for again because the schema has changed. The earlier answer was
            // negative and would have left the class unset.
            fieldIndex = m_strokeLayer->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (fieldIndex < 0)
                return LastError::fail("stroke layer", "the field \"" + name + "\" cannot be added");
        }
    }
    // Any class other than 1 or 2 is written as "3".
    const char* classText = strokeClass == 1 ? "1" : strokeClass == 2 ? "2" : "3";
    bool ok = true;
    {
        // One feature serves all strokes. Its inner scope ends it before the layer's reading is
        // reset below.
        StoreCore::Feature feature(-1, "", m_strokeLayer->GetFeatureSchema());
        feature.FillDefault();
        for (Geometry* stroke : strokes) {
            if (stroke == nullptr)
                continue;
            if (fieldIndex >= 0)
                feature.ChangeAttribute(fieldIndex, StoreTools::DataStoreStream::getVariantValue(
                                                        StoreCore::DataType_String, classText));
            // The stroke still belongs to the caller's list, which releases it after this method
            // has returned.
            feature.SetGeometry(stroke, false);
            // The same feature is inserted again and again, so the id is set back each time and a
            // new stroke cannot carry the id of the one before.
            feature.SetFID(-1);
            if (m_strokeLayer->InsertFeature(&feature) < 0) {
                ok = LastError::fail("stroke layer", LastError::has() ? LastError::text()
                                                                       : std::string("a stroke cannot be written"));
                break;
            }
        }
    }
    // Reached after a failed insert too, which is why the loop records ok and breaks instead of
    // returning: the strokes already written still need the index, and later readers start from
    // the beginning.
    m_strokeLayer->SetUpdateSpatialIndex(true);
    m_strokeLayer->ResetReading();
    return ok;
}

} // namespace RefineOps
} // namespace Vel
