// Road layers to a topology and a network graph for the selection kernels,
// target areas from a tool layer, and the destination layers rebuilt.

#include <RoadGraphOps/Select/RoadSelectorCore.h>

#include <RoadGraphOps/Select/RoadSelectKernel.h>

#include <Geometries/Geometry.h>
#include <IO/StringConvert.h>
#include <Network/TopologyToNetGraph.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <sstream>

namespace Vel {
namespace RoadGraphOps {

using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The field's name in the layer's code page; empty when it has none there.
std::string selectorFieldName(const StoreCore::FeatureSchema* schema, const std::string& utf8)
{
    if (schema->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return utf8;
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8.c_str());
    // A failed conversion gives an empty name, which readTargets treats like a field the layer
    // does not have.
    const std::string name = local != nullptr ? local : "";
    IO::StringConvert::freeString(local);
    return name;
}

// A rate read as text by a standard stream; false for a text that is no
// number.
bool selectorRate(const StoreCore::Variant& value, double& rate)
{
    char* text = StoreTools::DataStoreStream::getVariantString(value);
    if (text == nullptr)
        return false;
    // The stream copies the text, so the buffer can be released before the number is read.
    std::istringstream in(text);
    StoreTools::DataStoreStream::freeString(text);
    return static_cast<bool>(in >> rate);
}

} // namespace

// Takes over the kernel, which must not be null and must have been made with new, as the
// destructor disposes of it. Settings go on to the kernel or to m_check. prepareNetwork then turns
// the source layers into a topology and a graph for the kernel, and rebuild writes the kernel's
// topology to the destination layers.
RoadSelectorCore::RoadSelectorCore(RoadSelectKernel* kernel)
    : m_kernel(kernel), m_converter(Network::TopologyToNetGraph::create()),
      m_check(OverlayOps::DataSpatialCheck::create())
{
}

RoadSelectorCore::~RoadSelectorCore()
{
    // The kernel, the converter and m_check are all needed for this, so it comes before any of
    // them is destroyed.
    resetNetwork();
    Network::TopologyToNetGraph::destroy(m_converter);
    m_kernel->dispose();
    OverlayOps::DataSpatialCheck::destroy(m_check);
}

void RoadSelectorCore::addSourceLayer(DataStore* layer)
{
    if (layer == nullptr)
        return;
    // The layer is kept twice: m_check builds the topology from it, and the list here serves the
    // later rebuild.
    m_sourceLayers.push_back(layer);
    m_check->addOriginDataStore(layer);
}

// Adds to the layers already present; a second call does not replace the first.
void RoadSelectorCore::setSourceLayers(const StoreList& layers)
{
    for (DataStore* layer : layers)
        addSourceLayer(layer);
}

void RoadSelectorCore::addDstLayer(DataStore* layer)
{
    if (layer != nullptr)
        m_dstLayers.push_back(layer);
}

// Appends like setSourceLayers. Null entries are left out, so later layers move up, and rebuild
// matches its results by these positions.
void RoadSelectorCore::setResultLayers(const StoreList& layers)
{
    for (DataStore* layer : layers)
        addDstLayer(layer);
}

// Replaces the earlier filter. An empty list means that readTargets reads the whole tool layer.
void RoadSelectorCore::setToolFilter(const Algorithm::AlgorithmVectorT<int>& fids)
{
    m_toolFilter.clear();
    for (int fid : fids)
        m_toolFilter.push_back(fid);
}

void RoadSelectorCore::addSelectLayerID(int layerId)
{
    m_selectLayerIDs.push_back(layerId);
    m_kernel->addSelectLayerID(layerId);
}

void RoadSelectorCore::addSelectLayerIDAndRate(int layerId, double rate) { m_kernel->addSelectLayerIDAndRate(layerId, rate); }
void RoadSelectorCore::setSeleteRate(double rate) { m_kernel->setSeleteRate(rate); }
void RoadSelectorCore::setSimLen(double length) { m_kernel->setSimLen(length); }
void RoadSelectorCore::addLayerSimLen(int layerId, double length) { m_kernel->addLayerSimLen(layerId, length); }
void RoadSelectorCore::setIsSelectEachLayer(bool value) { m_kernel->setIsSelectEachLayer(value); }
void RoadSelectorCore::setIsRepair(bool value) { m_kernel->setIsRepair(value); }
void RoadSelectorCore::setIsBoundary(bool value) { m_kernel->setIsBoundary(value); }
void RoadSelectorCore::setIsSimplifyInRepair(bool value) { m_kernel->setIsSimplifyInRepair(value); }

void RoadSelectorCore::setIsOnlyClassify(bool value)
{
    // Kept on both sides, as the core and the kernel each hold their own flag.
    m_isOnlyClassify = value;
    m_kernel->setIsOnlyClassify(value);
}

void RoadSelectorCore::setTopoFields(const char* name)
{
    if (name != nullptr)
        m_check->addNameFields(name);
}

void RoadSelectorCore::setFuzzyTolerance(double value) { m_check->setFuzzyTolerance(value); }
void RoadSelectorCore::setIntersectionEpsilon(double value) { m_check->setIntersectionEpsilon(value); }
void RoadSelectorCore::setRedundancyVertexTolerance(double value) { m_check->setRedundancyVertexTolerance(value); }
// The step through unsigned stops the sign from spreading into the upper half: -1 becomes
// 4294967295 and not 2^64 - 1.
void RoadSelectorCore::setTopoProcessType(int value) { m_check->setTopoProcessType(static_cast<std::uint64_t>(static_cast<unsigned>(value))); }
void RoadSelectorCore::setLinkArcStyle(unsigned char style) { m_check->setLinkArcStyle(style); }
void RoadSelectorCore::setMemeoryLinkFIDs(bool value) { m_check->setMemeoryLinkFIDs(value); }

// Target areas are optional, so a missing tool layer, schema or field ends the method quietly and
// prepareNetwork goes on.
void RoadSelectorCore::readTargets()
{
    if (m_toolLayer == nullptr || m_toolField.empty() || m_toolLayer->GetFeatureSchema() == nullptr)
        return;
    const std::string name = selectorFieldName(m_toolLayer->GetFeatureSchema(), m_toolField);
    const int field = name.empty() ? -1 : m_toolLayer->GetFeatureSchema()->GetFieldIndex(name.c_str());
    if (field < 0)
        return;
    // The block lists outlive the reader, which releases what they hold.
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_toolLayer);
    if (!m_toolFilter.empty())
        reader.setFilterSelection(m_toolFilter);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features))
        for (const StoreCore::Feature* feature : features) {
            // A feature without geometry or without a value in the field is passed over, as are
            // those with an unusable rate below.
            if (feature == nullptr || feature->GetGeometry() == nullptr || !feature->Attributemap().find(field))
                continue;
            double rate = 0;
            // Accepts 0 and excludes 1. Written as a negated range, the test also rejects NaN, for
            // which both comparisons are false.
            if (!selectorRate(feature->Attributemap().at(field), rate) || !(rate >= 0 && rate < 1))
                continue;
            // The reader releases its features, so the kernel gets a clone of its own. Area and
            // rate are added one after the other, past all the checks, which keeps both lists
            // equally long.
            m_kernel->addTargetGeo(feature->GetGeometry()->clone());
            m_kernel->addTargetGeoSeleteRate(rate);
        }
}

// Returns false if there is no source layer, topology or graph. After a failed build the kernel
// holds null pointers, and exportReady then reports that there is no topology.
bool RoadSelectorCore::prepareNetwork()
{
    if (m_sourceLayers.empty())
        return false;
    readTargets();
    // A graph or topology of an earlier run must not be read past its end.
    m_kernel->setNetGraph(nullptr);
    m_kernel->setTopology(nullptr);
    m_check->setDistinguishLayerIDOfNameID(false);
    m_check->buildTopology(nullptr, false);
    if (m_check->getTopology() == nullptr)
        return false;
    // The converter works on the topology that m_check has just built, so its settings and input
    // must be in place before buildNetGraph.
    m_converter->setTopology(m_check->getTopology());
    m_converter->setDualGraph(m_dualGraph);
    m_converter->setUseNameID(m_useNameID);
    m_converter->buildNetGraph();
    if (m_converter->getNetGraph() == nullptr || m_converter->getTopology() == nullptr)
        return false;
    // The kernel borrows both objects; resetNetwork takes them away again before the converter is
    // reset.
    m_kernel->setNetGraph(m_converter->getNetGraph());
    m_kernel->setTopology(m_converter->getTopology());
    return true;
}

// Checks in the order of the work, so the message names the earliest thing that is missing. The
// subject tells which operation was refused.
bool RoadSelectorCore::exportReady(const char* subject) const
{
    if (m_sourceLayers.empty())
        return LastError::fail(subject, "no source layer");
    if (m_dstLayers.empty())
        return LastError::fail(subject, "no destination layer");
    if (m_kernel->getTopology() == nullptr)
        return LastError::fail(subject, "no topology: the selection did not run");
    return true;
}

bool RoadSelectorCore::rebuild(OverlayOps::TopologyArcBuilder& builder)
{
    builder.setSourceLayers(m_sourceLayers);
    builder.setResultLayers(m_dstLayers);
    builder.setTopology(m_kernel->getTopology());
    builder.setRestuctEntity(m_isRestuctEntity);
    const bool written = builder.restructGeometry();
    const StoreList& results = builder.getResultLayers();
    // The builder may hand back other layer pointers than it was given. They are taken over by
    // position up to the shorter list, even when writing failed, so that m_dstLayers matches what
    // the builder holds.
    for (std::size_t i = 0; i < results.size() && i < m_dstLayers.size(); ++i)
        m_dstLayers[i] = results[i];
    return written;
}

void RoadSelectorCore::resetNetwork()
{
    // The kernel lets go first, because the graph and the topology belong to the converter and
    // m_check, which are reset next.
    m_kernel->setNetGraph(nullptr);
    m_kernel->setTopology(nullptr);
    m_converter->reset();
    m_check->reset(false);
}

} // namespace RoadGraphOps
} // namespace Vel
