/*
 * Carries a topology from source layers to written result layers with two owned helpers. The check
 * holds the origin layers and the topology, while the builder collects the overlay geometry and
 * writes the results. Control runs from buildTopology to exportResultData, and a reset is needed
 * before another topology can be built. The built flag, the flag for layers already given and the
 * count of sources given tell each step what earlier ones have done, so the builder does not
 * receive the same layers twice.
 */
#include <CartoOps/topology/TopologyEditFrame.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/topoops/TopologyOperatorFrame.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using OverlayOps::TopologyPartBuilder;
using StoreCore::DataStore;
using StoreCore::LastError;

// The check comes from DataSpatialCheck::create, so it goes back through the matching destroy
// instead of a plain delete.
void TopologyEditFrame::CheckDeleter::operator()(DataSpatialCheck* check) const
{
    DataSpatialCheck::destroy(check);
}

void TopologyEditFrame::BuilderDeleter::operator()(TopologyPartBuilder* builder) const
{
    TopologyPartBuilder::destroy(builder);
}

TopologyEditFrame::TopologyEditFrame()
    : m_check(DataSpatialCheck::create())
    , m_builder(TopologyPartBuilder::create())
{
}

TopologyEditFrame::~TopologyEditFrame()
{
    // The destructor body runs before the members are destroyed, so both helpers are still alive
    // when reset calls them.
    reset();
}

// Keeps one entry per store by appending to the list already there, repeated ids included: {1, 2}
// followed by {2, 3} gives {1, 2, 2, 3}. A null store or an empty list adds no entry.
void TopologyEditFrame::addSelection(Selections& selections, DataStore* store, const FidList& fids)
{
    if (store == nullptr || fids.empty())
        return;
    auto entry = std::find_if(selections.begin(), selections.end(),
                              [store](const std::pair<DataStore*, FidList>& selection) { return selection.first == store; });
    if (entry == selections.end())
        selections.emplace_back(store, fids);
    else
        entry->second.insert(entry->second.end(), fids.begin(), fids.end());
}

TopologyEditFrame::FidList TopologyEditFrame::selectWhere(DataStore* store, const char* where)
{
    if (store == nullptr)
        return FidList();
    return store->CriteriaQuery(where != nullptr ? where : "", nullptr, StoreCore::SpatialOperations_Intersects);
}

// The pointer leads into the caller's selections and holds only while that entry stays in place.
// Null means the store has no entry, which differs from an entry with an empty list.
const TopologyEditFrame::FidList* TopologyEditFrame::selectionOf(const Selections& selections, const DataStore* store)
{
    for (const auto& selection : selections)
        if (selection.first == store)
            return &selection.second;
    return nullptr;
}

Topology* TopologyEditFrame::getTopology() const
{
    // An emptied topology object outlives a reset: only a build since then
    // counts.
    return m_built && m_check != nullptr ? m_check->getTopology() : nullptr;
}

// Narrows the origin stores to the features the overlays call for, then joins the appended layers
// to the check. Both helpers are used without a null test, because buildTopology has made it
// already.
void TopologyEditFrame::filterByOverlays(const BuildSettings& settings)
{
    DataSpatialCheck& check = *m_check;
    TopologyPartBuilder& builder = *m_builder;
    builder.setSourceLayers(check.getOriginDataStores());
    builder.setResultLayers(m_results);
    m_partLayersGiven = true;
    // Taken before the appended layers join: with two sources and one appended layer this stays 2
    // while the check ends with 3. The export starts from this index when it gives the builder the
    // rest.
    m_partSourceCount = check.getOriginDataStoreCount();
    for (const OverlayLayer& overlay : settings.overlays) {
        if (overlay.store == nullptr)
            continue;
        if (overlay.whole) {
            // The builder reads from the layer's reading position.
            overlay.store->ResetReading();
            builder.addOverlayDataStore(overlay.store);
            // The builder's reading moves the position, so the layer is rewound for whoever reads
            // it next.
            overlay.store->ResetReading();
        } else {
            builder.addOverlayDataStore(overlay.store, overlay.fids);
        }
    }
    if (settings.outlineOverlay) {
        builder.setOutlineOverlayGeometry(true);
        builder.setBufferWidth(check.getFuzzyTolerance());
    }
    // The builder takes the check's tolerances, and takes them before queryOverlays so that the
    // query already works with them.
    builder.setFuzzyTolerance(check.getFuzzyTolerance());
    builder.setIntersectionEpsilon(check.getIntersectionEpsilon());
    builder.setRedundancyVertexTolerance(check.getRedundancyVertexTolerance());
    builder.queryOverlays();
    // Every origin store gets its list, an empty one included: without
    // overlay geometry the sources contribute nothing and are copied whole.
    TopologyPartBuilder::IdLists& overlays = builder.getOverlays();
    // Lists and stores are paired by position, and the double bound keeps the index inside both.
    for (std::size_t i = 0; i < overlays.size() && i < check.getOriginDataStoreCount(); ++i)
        check.addOriginDataStoreFilter(check.getOriginDataStore(i), overlays[i]);
    for (DataStore* store : settings.appendedLayers) {
        if (store == nullptr)
            continue;
        check.addOriginDataStore(store);
        if (!settings.filterAppendedByOverlay)
            continue;
        const TopologyPartBuilder::IdList fids = StoreTools::DataStoreFilter::spatialFilterQuery(
            store, builder.getOverlayGeometry(), StoreCore::SpatialOperations_Intersects, false);
        check.addOriginDataStoreFilter(store, fids);
        // The features read are written from the topology; the builder
        // copies only the others.
        const std::size_t index = check.getOriginDataStoreCount() - 1;
        // The list has to stand at the store's own index in the check. With two sources and an
        // unfiltered appended layer before this one, the index is 3, and the resize to 4 leaves an
        // empty list at 2 for the unfiltered layer.
        if (overlays.size() <= index)
            overlays.resize(index + 1);
        overlays[index] = fids;
    }
}

// Prefers a stored topology when a connection is set, and builds from the layers when there is
// none or the import fails. It returns nothing, so a caller learns the outcome from getTopology or
// from the export.
void TopologyEditFrame::buildTopology(const BuildSettings& settings)
{
    if (m_built || m_check == nullptr || m_builder == nullptr)
        return;
    DataSpatialCheck& check = *m_check;
    bool imported = false;
    if (!m_connection.empty())
        imported = OverlayOps::TopologyOperatorFrame::importTopologyInto(check, m_connection, true, m_diagnostics);
    // Runs after an import too, since it also gives the builder the layers and overlays that the
    // export relies on. For a build it has to come first, so that the filters are in place when
    // the features are read.
    if (m_isProcess)
        filterByOverlays(settings);
    if (!imported) {
        // The arcs keep the ids of every feature they came from, whatever
        // the setters asked: the part builder finds the features by them.
        check.setMemeoryLinkFIDs(true);
        check.setLinkArcStyle(7);
        if (!check.buildTopology(nullptr, false))
            LastError::addContext("topology build");
        // Switched off only now, so the build itself still ran with the check's own setting. The
        // topology is told separately, because it already exists.
        if (settings.splitCheckOffAfterBuild) {
            check.setSplitArcCheckDuplicate(false);
            if (Topology* topology = check.getTopology())
                topology->setSplitArcCheckDuplicate(false);
        }
    }
    // Judged by the topology being there, not by the return value of the build, so that imported
    // and built topologies count alike.
    m_built = check.getTopology() != nullptr;
    m_imported = imported;
    // The export tests m_isResultTopology the other way round, so the flag decides whether the
    // source or the result stage is dumped.
    if (!m_isResultTopology && m_outputTopoStyle != 0) {
        dumpTopology(getTopology(), settings.sourceDumpName, settings.sourceDumpName);
        m_diagnostics += "Source TopologyExport Over!\n";
    }
}

void TopologyEditFrame::givePartLayers()
{
    if (m_partLayersGiven)
        return;
    m_builder->setSourceLayers(m_check->getOriginDataStores());
    m_builder->setResultLayers(m_results);
    m_partLayersGiven = true;
    m_partSourceCount = m_check->getOriginDataStoreCount();
}

bool TopologyEditFrame::exportResultData(const ExportSettings& settings)
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("topology export", "no topology has been built");
    if (m_isResultTopology && m_outputTopoStyle != 0) {
        dumpTopology(topology, "aabb11", "topo16");
        m_diagnostics += "Result TopologyExport Over!\n";
    }
    const std::size_t origins = m_check->getOriginDataStoreCount();
    // Result layers are matched to origin stores by number: three results for two origins are
    // refused, while two results for three origins pass.
    if (origins < m_results.size())
        return LastError::fail("topology export", std::to_string(m_results.size()) + " result layers for "
                                                      + std::to_string(origins) + " source layers");
    // Without the overlay filter the part builder was given no layers and
    // would write nothing while answering for it.
    givePartLayers();
    TopologyPartBuilder& builder = *m_builder;
    if (settings.allOriginsToBuilder) {
        // Beyond the result layers given, an appended layer would be copied
        // whole into the last result layer.
        const std::size_t wanted = std::min<std::size_t>(origins, m_results.size());
        for (std::size_t i = m_partSourceCount; i < wanted; ++i)
            builder.addSourceLayer(m_check->getOriginDataStore(i));
        // With two sources given, four origins and three result layers, wanted is 3 and only
        // origin 2 is added. Keeping the larger number stops a second export from adding the same
        // layer again, and stops the count from falling when there are fewer result layers.
        m_partSourceCount = std::max(m_partSourceCount, wanted);
    }
    builder.setTopology(topology);
    builder.setUnCertaintyLayerIDRule(settings.unCertaintyLayerIDRule);
    builder.setUnCertaintyAreaRatio(m_unCertaintyAreaRatio);
    builder.setUnCertaintyNetPolygons(topology->getNetPolygons());
    builder.setOutputFilterUnCertainty(m_outputFilterUnCertainty);
    builder.setOnlyArcBuilder(m_isOnlyArcBuilder);
    if (settings.passCoorTransformResolution)
        builder.setCoorTransformResolution(m_coorTransformResolution);
    builder.setRestructEntity(true);
    if (!builder.ouputResult())
        return LastError::fail("topology export", LastError::has() ? LastError::text()
                                                                   : std::string("the result layers were not written"));
    return true;
}

// Style 1 with folder "out" and name "a" gives "out/a.sqlite;a"; any other style but 0 gives
// "out/a.shp". An empty folder gets no separator, so the path stays relative.
bool TopologyEditFrame::dumpTopology(const Topology* topology, const std::string& sqliteName,
                                     const std::string& shapefileName) const
{
    if (topology == nullptr || m_outputTopoStyle == 0)
        return false;
    std::string path = m_debugFolder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += m_outputTopoStyle == 1 ? sqliteName + ".sqlite;" + sqliteName : shapefileName + ".shp";
    // A dump is a look at the work, not part of it: a reason it leaves
    // would be taken for the operator's.
    const bool hadReason = LastError::has();
    const std::string reason = LastError::text();
    const bool written = OverlayOps::TopologyStoreCore::topologyExport(topology, path.c_str(), true, false, nullptr);
    // Puts back the state found before the dump, whether a reason or none; the return value is
    // what tells the caller that the dump failed.
    if (hadReason)
        LastError::set(reason);
    else
        LastError::clear();
    return written;
}

// Returns the frame to the state before a build, so that buildTopology works again. The
// connection, the dump settings and the gathered diagnostics stay as they are; the argument is
// passed on to the check alone.
void TopologyEditFrame::reset(bool resetCheckSettings)
{
    m_results.clear();
    if (m_check != nullptr)
        m_check->reset(resetCheckSettings);
    if (m_builder != nullptr)
        m_builder->reset();
    m_built = false;
    m_imported = false;
    m_partLayersGiven = false;
    m_partSourceCount = 0;
}

} // namespace CartoKernel
} // namespace Vel
