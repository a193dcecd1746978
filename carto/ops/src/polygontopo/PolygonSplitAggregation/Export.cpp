// The write-back: the faces of selected features left without a property
// into their own store, and the changed part of the topology into the
// result layers through the part builder.

#include <CartoOps/polygontopo/PolygonSplitAggregation/PolygonSplitAggregation.h>

#include "../SelectedFaces.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// An arc names one feature by its own layer and id, and further ones in a flat list of pairs: {2,
// 17, 3, 5} means (2, 17) and (3, 5). One hit is enough. The bound k + 1 keeps a list of odd
// length from being read past its end.
bool splitExportCarries(const TopoArc& arc, const std::set<std::pair<int, int>>& selected)
{
    if (selected.count({arc.getLayerID(), arc.getID()}) != 0)
        return true;
    const auto& common = arc.getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        if (selected.count({common[k], common[k + 1]}) != 0)
            return true;
    return false;
}

// Looks for the attribute the split gives its arcs, on the arcs of the face's own list; arcs of
// its islands are not looked at.
bool splitExportHasSplitArc(NetPolygon& face)
{
    for (const TopoArc* arc : face.getTopoArcs())
        if (arc != nullptr && arc->getAttribute() == PolygonSplitAggregation::kSplitArcAttribute)
            return true;
    return false;
}

} // namespace

// Walks the arcs rather than the faces: an arc that belongs to a selected feature and is not a
// shared border between two faces points to the face to write. Without a target store or a
// topology there is nothing to do.
void PolygonSplitAggregation::cacBoundaryNoPropertyNetPolygon()
{
    Topology* topology = getTopology();
    if (m_noProperty == nullptr || topology == nullptr)
        return;
    // Keyed by layer index and feature id together, since two layers may use the same ids.
    std::set<std::pair<int, int>> selected;
    const std::vector<int> layerIds = selectionLayerIds(*getDataSpatialCheck(), m_selections);
    for (std::size_t s = 0; s < m_selections.size(); ++s)
        for (int fid : m_selections[s].second)
            selected.emplace(layerIds[s], fid);
    std::vector<NetPolygon*> chosen;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // An arc with a face on each side and further features in its list is a border shared
        // between features, so it says nothing about a face without property.
        if (arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr && !arc->getCommonFIDs().empty())
            continue;
        // The left face is taken if there is one, otherwise the right. The search through the
        // chosen list keeps a face reached over several arcs from being written twice.
        NetPolygon* face = arc->getLeftPolygon() != nullptr ? arc->getLeftPolygon() : arc->getRightPolygon();
        if (face == nullptr || std::find(chosen.begin(), chosen.end(), face) != chosen.end())
            continue;
        if (splitExportCarries(*arc, selected))
            chosen.push_back(face);
    }
    m_noProperty->SetUpdateSpatialIndex(false);
    for (NetPolygon* face : chosen) {
        Geometries::Polygon* polygon = face->getPolygonWithIsland();
        if (polygon == nullptr)
            continue;
        Feature feature(-1, "", m_noProperty->GetFeatureSchema());
        // No source feature stands behind such a face, so its attributes are the schema's
        // defaults.
        feature.FillDefault();
        feature.SetGeometry(polygon, true);
        if (m_noProperty->InsertFeature(&feature) < 0) {
            const char* name = m_noProperty->GetLayerName();
            LastError::setIfNone(std::string("layer ") + (name != nullptr ? name : ""),
                                 "a face without property was refused");
            // Leaves the loop instead of the method, so that the spatial index is switched back on
            // below. The refusal is passed on through the last error only.
            break;
        }
    }
    m_noProperty->SetUpdateSpatialIndex(true);
    m_noProperty->ResetReading();
}

// Hands the topology, or only its changed part, to the part builder together with the faces whose
// owner has to be worked out. It reads m_runRemovesSourceArcs and m_unselectedLayers, which
// splitAggregate sets, so the split has to run first.
bool PolygonSplitAggregation::exportResultData()
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("polygon split aggregation", "no topology has been built");
    if (m_frame.getIsResultTopology() && m_frame.getOutputTopoStyle() != 0) {
        m_frame.dumpTopology(topology, "split_result", "split_result");
        m_frame.addDiagnostic("Result TopologyExport Over!\n");
    }
    const std::size_t origins = getDataSpatialCheck()->getOriginDataStoreCount();
    // Fewer result layers than source layers are accepted. Three result layers for two source
    // layers are refused, as the third would have no source.
    if (m_frame.getResultLayers().size() > origins)
        return LastError::fail("polygon split aggregation", std::to_string(m_frame.getResultLayers().size())
                                                                + " result layers for " + std::to_string(origins)
                                                                + " source layers");
    cacBoundaryNoPropertyNetPolygon();
    m_frame.givePartLayers();
    OverlayOps::TopologyPartBuilder& builder = *getPartBuilder();
    // A polyline split that took the source arcs away exports just the split arcs, and names the
    // layers without a selection as export layers. In the other cases the whole topology is given.
    const bool processedOnly = m_polylineSplit && m_runRemovesSourceArcs;
    if (processedOnly) {
        ArcList split;
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getAttribute() == kSplitArcAttribute)
                split.push_back(arc);
        builder.setProcessedArcs(split, OverlayOps::TopologyPartBuilder::GeometryList(), false);
        builder.setExportLayerIDs(m_unselectedLayers);
    } else {
        builder.setTopology(topology);
    }
    builder.setOutputUnOverlay(!processedOnly);
    Algorithm::AlgorithmVectorT<NetPolygon*> uncertain;
    // If the source arcs were removed, each face may have changed hands and goes in. Otherwise
    // only the faces touched by a split arc do.
    for (NetPolygon* face : topology->getNetPolygons())
        if (face != nullptr && (m_runRemovesSourceArcs || splitExportHasSplitArc(*face)))
            uncertain.push_back(face);
    if (!m_runRemovesSourceArcs) {
        // Replaces the value set above: with the source arcs kept, the part that was not overlaid
        // is left out of the output.
        builder.setOutputUnOverlay(false);
        if (m_frame.getIsOnlyArcBuilder()) {
            ArcList arcs;
            // Two neighbouring faces share an arc, so the set lets each arc through once.
            std::set<const TopoArc*> seen;
            for (NetPolygon* face : uncertain) {
                for (TopoArc* arc : face->getTopoArcs())
                    if (arc != nullptr && seen.insert(arc).second)
                        arcs.push_back(arc);
                // The borders of holes hang on the island polygons and are gathered from there as
                // well.
                for (Algorithm::IslandPolygon* island : face->getIslandPolygons())
                    if (island != nullptr)
                        for (TopoArc* arc : island->getTopoArcs())
                            if (arc != nullptr && seen.insert(arc).second)
                                arcs.push_back(arc);
            }
            builder.setProcessedArcs(arcs, OverlayOps::TopologyPartBuilder::GeometryList(), false);
        }
    }
    builder.setUnCertaintyLayerIDRule(m_unCertaintyLayerIDRule);
    builder.setUnCertaintyAreaRatio(m_frame.getUnCertaintyAreaRatio());
    builder.setUnCertaintyNetPolygons(uncertain);
    for (const auto& selection : m_selections)
        builder.addSourceLayerFilter(selection.first, selection.second);
    builder.setOutputFilterUnCertainty(m_frame.getOutputFilterUnCertainty());
    builder.setOnlyArcBuilder(m_frame.getIsOnlyArcBuilder());
    builder.setRestructEntity(m_restructEntity);
    // A reason already recorded deeper down is passed on; the general text is used only if there
    // is none.
    if (!builder.ouputResult())
        return LastError::fail("polygon split aggregation", LastError::has()
                                                                ? LastError::text()
                                                                : std::string("the result layers were not written"));
    return true;
}

} // namespace CartoKernel
} // namespace Vel
