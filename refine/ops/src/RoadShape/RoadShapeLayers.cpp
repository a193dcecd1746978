/*
 * Keeps the line and output layers of a road-shape operator, has the frame build one topology from
 * the lines, and writes the processed roads back. A layer id is the position of a line layer in
 * m_lines, and restrict layers are named by these ids throughout. Callers add layers, call
 * build(), run their kernel on the topology and then pass the kernel's topology to exportRoads().
 * Restrict layers take part in the build but are not exported.
 */
#include <RefineOps/RoadShape/RoadShapeLayers.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <utility>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;

// The frame, m_lines and m_marked grow together, so index i means the same layer in each list. A
// null store is skipped before any of them changes; adding to only one list would shift all later
// ids.
void RoadShapeLayers::addLineLayer(DataStore* store, bool restrict)
{
    if (store == nullptr)
        return;
    m_frame.addSourceLayer(store);
    m_lines.push_back(store);
    m_marked.push_back(restrict);
}

std::set<int> RoadShapeLayers::markedRestrictIDs() const
{
    std::set<int> ids;
    for (std::size_t i = 0; i < m_marked.size(); ++i)
        if (m_marked[i])
            ids.insert(static_cast<int>(i));
    return ids;
}

// Turns stores into layer ids by position. A store added twice yields both of its ids, and a store
// that is not a line layer yields none.
std::set<int> RoadShapeLayers::layerIDsOf(const std::set<DataStore*>& stores) const
{
    std::set<int> ids;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (stores.count(m_lines[i]) != 0)
            ids.insert(static_cast<int>(i));
    return ids;
}

// Empties the reader's stores and topology along with the lists. Clearing only the lists would
// leave the reader with layers whose ids no longer match m_lines.
void RoadShapeLayers::clear()
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck()) {
        check->clearDataStores();
        check->clearTopology(false);
    }
    m_lines.clear();
    m_marked.clear();
    m_outputs.clear();
}

bool RoadShapeLayers::build()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    // The three tolerances are handed over at each build, so changes made since the last one
    // count. The returned source only serves to choose the error text below; success is judged by
    // whether a topology exists.
    const TopologyOperatorFrame::RoadBuildSource source =
        m_frame.roadBuild({m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance});
    if (check->getTopology() != nullptr)
        return true;
    return LastError::fail("topology build", source == TopologyOperatorFrame::RoadBuildSource::none
                                                 ? std::string("no line layer was given")
                                                 : std::string("no topology could be built"));
}

// Tells whether an export would have anything to do: there must be an output and at least one line
// layer outside the restrict set. Callers ask this first because exportRoads() answers true when
// it finds nothing to export.
bool RoadShapeLayers::hasRoadsToWrite(const std::set<int>& restrictIds) const
{
    if (m_lines.empty() || m_outputs.empty())
        return false;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (restrictIds.count(static_cast<int>(i)) == 0)
            return true;
    return false;
}

bool RoadShapeLayers::exportRoads(Algorithm::Topology* topology, const std::set<int>& restrictIds,
                                  bool restructEntity, const std::vector<std::string>* flagFields)
{
    // Only the ordinary layers are named for export: without export ids the
    // builder would write every layer, and pair the layers with the outputs
    // by its own rule, restrict roads included.
    Algorithm::AlgorithmVectorT<int> exportIds;
    std::vector<std::pair<int, int>> inOut;
    std::size_t ordinary = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (restrictIds.count(static_cast<int>(i)) != 0)
            continue;
        // Ordinary layers beyond the last output are not exported, so the output index stays in
        // range.
        if (ordinary < m_outputs.size()) {
            exportIds.push_back(static_cast<int>(i));
            inOut.emplace_back(static_cast<int>(i), static_cast<int>(ordinary));
        }
        ++ordinary;
    }
    if (exportIds.empty())
        return true;
    if (topology == nullptr)
        return LastError::fail("road layers", "the kernel holds no topology");
    if (m_outputs.size() > m_lines.size())
        return LastError::fail("road layers", std::to_string(m_outputs.size()) + " output layers for "
                                                  + std::to_string(m_lines.size()) + " line layers");
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    // An empty export string means that no topology store is wanted. When one is named, it is
    // written before the roads, and a failure there stops the export with no road written.
    if (check != nullptr && *check->getExportTopoConnectionString() != '\0' && !check->exportTopology(true, false))
        return LastError::fail("topology store", LastError::has() ? LastError::text()
                                                                   : std::string("the topology cannot be written"));
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_lines);
    builder.setResultLayers(m_outputs);
    builder.setTopology(topology);
    builder.setExportLayerIDs(exportIds);
    for (const auto& pair : inOut)
        builder.addTopoInOutLayerID(pair.first, pair.second);
    if (flagFields != nullptr) {
        for (const std::string& name : *flagFields)
            builder.addFlagField(name.c_str());
        // Arcs with attribute 0 carry no class and get no flag text.
        for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
            Algorithm::TopoArc* arc = topology->getTopoArc(i);
            if (arc == nullptr || arc->getAttribute() == 0)
                continue;
            // The builder gives flag field k the k-th comma-separated piece of
            // an arc's text: the class once for every field.
            const std::string value = std::to_string(arc->getAttribute());
            // For attribute 3 and two flag fields the text becomes "3,3"; with one field it stays
            // "3".
            std::string text = value;
            for (std::size_t field = 1; field < flagFields->size(); ++field)
                text += "," + value;
            builder.addFlagArc(arc);
            builder.addFlagArcContent(arc, text.c_str());
        }
    }
    builder.setIdentityWithNameID(false);
    // Restructuring is switched off whenever flag fields are given, whatever the caller asked for.
    builder.setRestuctEntity(flagFields == nullptr && restructEntity);
    builder.setArcEntityStyle(1);
    const bool written = builder.restructGeometry();
    // The builder's list replaces the outputs even when the write failed, so m_outputs matches
    // what the builder holds after either result.
    m_outputs = builder.getResultLayers();
    if (!written)
        return LastError::fail("road layers", LastError::has() ? LastError::text()
                                                                : std::string("the roads cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
