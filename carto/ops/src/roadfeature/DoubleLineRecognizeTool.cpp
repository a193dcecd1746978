/*
 * Runs double line recognition on line layers and writes the outcome to result layers. The tool
 * itself holds the layer lists and switches, the checker m_check builds or imports the topology,
 * and the kernel m_kernel finds the double lines in it. process() drives them in turn: topology,
 * recognition, linking or selecting, optional export, and writing through a TopologyArcBuilder.
 * The three stages share one numbering of layers, with the restriction layers first and the source
 * layers after them. Layers and settings therefore have to be given before process() is called.
 */
#include <CartoOps/roadfeature/DoubleLineRecognizeTool.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <new>
#include <string>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr const char* kDoubleLineRecognize = "double line recognition";
constexpr int kDoubleLineProcessType = 63;
constexpr unsigned char kDoubleLineLinkArcStyle = 7;

} // namespace

// The checker was made by its own create function and goes back through the matching destroy.
void DoubleLineRecognizeTool::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

// Either part can end up null here, as the constructor cannot report a failure. create() tests
// both, and the setters rely on that by using them without a test.
DoubleLineRecognizeTool::DoubleLineRecognizeTool()
    : m_kernel(new (std::nothrow) RefineKernel::DoubleLineRecognize())
    , m_check(OverlayOps::DataSpatialCheck::create())
{
}

// The kernel is reset in the body, before the members are destroyed, while the checker that
// supplied its topology still exists.
DoubleLineRecognizeTool::~DoubleLineRecognizeTool()
{
    if (m_kernel)
        m_kernel->reset();
}

// Hands out a tool only when both the kernel and the checker exist. Otherwise the half-made tool
// is deleted and the caller gets null.
DoubleLineRecognizeTool* DoubleLineRecognizeTool::create()
{
    DoubleLineRecognizeTool* tool = new (std::nothrow) DoubleLineRecognizeTool();
    if (tool != nullptr && (!tool->m_kernel || !tool->m_check)) {
        delete tool;
        return nullptr;
    }
    return tool;
}

void DoubleLineRecognizeTool::destroy(DoubleLineRecognizeTool*& tool)
{
    delete tool;
    tool = nullptr;
}

// The order of the calls matters: it sets the layer numbers of the sources, which follow those of
// the restriction layers. The tool does not own the stores.
void DoubleLineRecognizeTool::addSrcLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sourceStores.push_back(store);
}

// Results are matched by position, restriction layers first and then sources. With one restriction
// and two source layers, result 0 belongs to the restriction layer and results 1 and 2 to the
// sources. A null store is left out and so shows up as a wrong count in process().
void DoubleLineRecognizeTool::addResLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

void DoubleLineRecognizeTool::addRestrictDataStore(DataStore* store)
{
    if (store != nullptr)
        m_restrictStores.push_back(store);
}

// Kept as a set, so adding a layer twice has no effect. It counts only if the same store is also a
// restriction or source layer, since process() looks it up among those.
void DoubleLineRecognizeTool::addFilterDataStore(DataStore* store)
{
    if (store != nullptr)
        m_filterStores.insert(store);
}

// Name fields and connection strings go straight to the checker, so they must be set before
// process() builds the topology.
void DoubleLineRecognizeTool::addNameFields(const char* name)
{
    m_check->addNameFields(name);
}

void DoubleLineRecognizeTool::setImportTopoConnectionString(const char* text)
{
    m_check->setImportTopoConnectionString(text);
}

void DoubleLineRecognizeTool::setExportTopoConnectionString(const char* text)
{
    m_check->setExportTopoConnectionString(text);
}

// This and the following thresholds and switches are kept by the kernel, not by the tool, and must
// be set before process() starts the recognition.
void DoubleLineRecognizeTool::setDistanceEpsilon(double value)
{
    m_kernel->setDistanceEpsilon(value);
}

void DoubleLineRecognizeTool::setParalineMaxDisEpsilon(double value)
{
    m_kernel->setParalineMaxDisEpsilon(value);
}

void DoubleLineRecognizeTool::setConnectEpsilon(double value)
{
    m_kernel->setConnectEpsilon(value);
}

void DoubleLineRecognizeTool::setDangleConnectEpsilon(double value)
{
    m_kernel->setDangleConnectEpsilon(value);
}

void DoubleLineRecognizeTool::setSimplifyEpsilon(double value)
{
    m_kernel->setSimplifyEpsilon(value);
}

void DoubleLineRecognizeTool::setAngleEpsilon(double value)
{
    m_kernel->setAngleEpsilon(value);
}

void DoubleLineRecognizeTool::setSplitAngleEpsilon(double value)
{
    m_kernel->setSplitAngleEpsilon(value);
}

void DoubleLineRecognizeTool::setConnectDistance(double value)
{
    m_kernel->setConnectDistance(value);
}

void DoubleLineRecognizeTool::setSumAngle(double value)
{
    m_kernel->setSumAngle(value);
}

void DoubleLineRecognizeTool::setExtendAngle(double value)
{
    m_kernel->setExtendAngle(value);
}

void DoubleLineRecognizeTool::setExtendLengthRatio(double value)
{
    m_kernel->setExtendLengthRatio(value);
}

void DoubleLineRecognizeTool::setExtentToDelLine(bool value)
{
    m_kernel->setExtentToDelLine(value);
}

void DoubleLineRecognizeTool::setRepairExtendArc(bool value)
{
    m_kernel->setRepairExtendArc(value);
}

void DoubleLineRecognizeTool::setExtendProcessMode(uint64_t value)
{
    m_kernel->setExtendProcessMode(value);
}

// Fills the checker with layers and settings, then imports a stored topology or builds a new one.
// It reports nothing itself: process() asks the checker for the topology afterwards and treats
// null as the failure.
void DoubleLineRecognizeTool::buildTopology()
{
    // A checker that already has a topology is left as it is, which also keeps the layers from
    // being added twice.
    if (m_check->getTopology() != nullptr)
        return;
    // The restriction layers have to go in first. With two of them and three sources they become
    // layers 0 and 1 and the sources 2 to 4, and process() counts on exactly this when it names
    // the restriction layers to the kernel.
    for (DataStore* store : m_restrictStores)
        m_check->addOriginDataStore(store);
    for (DataStore* store : m_sourceStores)
        m_check->addOriginDataStore(store);
    // All settings come before the import and the build, which work with them.
    m_check->setFuzzyTolerance(m_fuzzyTolerance);
    m_check->setIntersectionEpsilon(m_intersectionEpsilon);
    m_check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_check->setTopoProcessType(kDoubleLineProcessType);
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kDoubleLineLinkArcStyle);
    m_check->setDistinguishLayerIDOfNameID(false);
    m_check->setVoidNameIDNegativeOne(true);
    const std::string import = m_check->getImportTopoConnectionString();
    // An import that fails or brings no topology is not an error; the topology is then built from
    // the layers.
    if (!import.empty() && m_check->importTopology() && m_check->getTopology() != nullptr)
        return;
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
}

// The stores are only dropped from the lists, not released.
void DoubleLineRecognizeTool::reset()
{
    m_sourceStores.clear();
    m_resultStores.clear();
    m_restrictStores.clear();
    m_filterStores.clear();
    m_kernel->reset();
}

bool DoubleLineRecognizeTool::process()
{
    if (m_sourceStores.empty())
        return LastError::fail(kDoubleLineRecognize, "no source line layer set");
    // Each restriction and source layer needs its own result layer, because the writer below pairs
    // them by equal index.
    if (m_resultStores.size() != m_restrictStores.size() + m_sourceStores.size())
        return LastError::fail(kDoubleLineRecognize,
                               std::to_string(m_resultStores.size()) + " result layers for "
                                   + std::to_string(m_restrictStores.size()) + " restriction and "
                                   + std::to_string(m_sourceStores.size()) + " source layers");
    // The topology is made on the first call and used again as long as the member holds it.
    if (m_topology == nullptr) {
        buildTopology();
        m_topology = m_check->getTopology();
        // The checker's own message is passed on if there is one, and a general one is used
        // otherwise.
        if (m_topology == nullptr)
            return LastError::fail(kDoubleLineRecognize, LastError::has() ? LastError::text()
                                                                          : std::string("the topology was not built"));
    }
    // These numbers are right only because buildTopology() adds the restriction layers first.
    for (std::size_t i = 0; i < m_restrictStores.size(); ++i)
        m_kernel->addRestrictLayerID(static_cast<int>(i));
    // Filter layers are known by store but the kernel wants numbers, so each is looked up in the
    // checker's list, where the position is the layer number.
    const StoreList& origins = m_check->getOriginDataStores();
    if (!m_filterStores.empty())
        for (std::size_t i = 0; i < origins.size(); ++i)
            if (m_filterStores.count(origins[i]) != 0)
                m_kernel->addFilterLayerID(static_cast<int>(i));

    // The kernel gets the topology after the layer numbers and before recognize(), which needs
    // both.
    m_kernel->setTopology(m_topology);
    if (!m_kernel->recognize())
        return LastError::fail(kDoubleLineRecognize, "the double lines were not recognised");
    // Linking and selecting are alternatives that both build on the recognition. The same switch
    // chooses the arcs to fetch below, so the two choices must stay in step.
    if (!(m_linkArc ? m_kernel->cacLinkArc() : m_kernel->select()))
        return LastError::fail(kDoubleLineRecognize, m_linkArc ? "the double lines were not linked"
                                                               : "the double lines were not selected");
    const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs(
        m_linkArc ? m_kernel->getLinkTopoArcs() : m_kernel->getResTopoArcs());

    // Without an export connection nothing is saved. A failed export ends the run before any
    // result layer is written, and a message already set by the checker is kept.
    if (*m_check->getExportTopoConnectionString() != '\0' && !m_check->exportTopology(true, false)) {
        LastError::setIfNone(kDoubleLineRecognize, "the topology was not saved");
        return false;
    }

    OverlayOps::TopologyArcBuilder writer;
    writer.setSourceLayers(origins);
    writer.setResultLayers(m_resultStores);
    writer.setTopology(m_topology);
    writer.setRestuctEntity(true);
    // Layer i of the topology is written to result layer i, which is why the counts were compared
    // at the start.
    for (std::size_t i = 0; i < origins.size(); ++i)
        writer.addTopoInOutLayerID(static_cast<int>(i), static_cast<int>(i));
    writer.setProcessedArcs(arcs, Geometries::GeoVectorT<Geometries::Geometry*>(), false);
    const bool written = writer.restructGeometry();
    // The list is taken back even when writing failed, so the tool goes on with the stores that
    // the writer ended with.
    m_resultStores = writer.getResultLayers();
    if (!written)
        LastError::setIfNone(kDoubleLineRecognize, "the result layers were not written");
    return written;
}

} // namespace CartoKernel
} // namespace Vel
