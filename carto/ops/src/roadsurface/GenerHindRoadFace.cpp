/*
 * Generates a road face at each centre-line crossing that lies inside a source polygon and inserts
 * it into the destination. Source and centre-line stores go into one topology, and nodes with four
 * spokes clear of source boundaries are looked up in the source by position. The polygon
 * containing the node is cloned as a template, takes the generated face as its geometry and is
 * inserted. The order in which the stores enter the topology fixes the layer id that marks a
 * boundary.
 */
#include <CartoOps/roadsurface/GenerHindRoadFace.h>

#include "../support/FeatureBlocks.h"

#include <ArcCalc/TopoHelper.h>
#include <CartoOps/roadnet/LineSelectNormal.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Must stay equal to the position of m_source in the store list that exportHindRoadFace builds.
constexpr int kHindFaceSourceLayer = 0;

struct HindFaceTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Whether the arc, or a feature it shares, lies on a source boundary.
bool hindFaceOnSource(const TopoArc& arc)
{
    if (arc.getLayerID() == kHindFaceSourceLayer)
        return true;
    const Algorithm::AlgorithmVectorT<int>& pairs = arc.getCommonFIDs();
    // The list is flat, layer then feature, hence the step of two: for 1, 12, 0, 5 the values 1
    // and 0 are tested, and the 0 gives true.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == kHindFaceSourceLayer)
            return true;
    return false;
}

// A junction with three spokes fails, and so does a node where even one spoke runs along a source
// polygon.
bool hindFaceIsCrossing(const TopoNode& node)
{
    if (node.getArcSpokeSize() != 4)
        return false;
    for (const TopoArc* arc : node.getArcSpokes())
        if (arc == nullptr || hindFaceOnSource(*arc))
            return false;
    return true;
}

} // namespace

GenerHindRoadFace* GenerHindRoadFace::create()
{
    return new GenerHindRoadFace();
}

void GenerHindRoadFace::destroy(GenerHindRoadFace*& op)
{
    delete op;
    op = nullptr;
}

bool GenerHindRoadFace::exportHindRoadFace()
{
    // Missing inputs, like a topology that cannot be built, count as nothing to do and return
    // true; false means that an insert failed.
    if (m_source == nullptr || m_centreLines == nullptr || m_destination == nullptr
        || m_centreLines->GetFeatureSchema() == nullptr)
        return true;
    LineSelectNormal::StoreList stores;
    stores.push_back(m_source);
    stores.push_back(m_centreLines);
    std::unique_ptr<Topology, HindFaceTopologyRelease> topology(
        LineSelectNormal::buildTopology(stores, 0.0001, 1e-8, 0.0, true, 3, false, false, 63));
    if (!topology)
        return true;
    BulkInsert output(m_destination);
    for (TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr || !hindFaceIsCrossing(*node))
            continue;
        Geometries::Point point(node->getPoint().getX(), node->getPoint().getY());
        StoreCore::StoreCoreVectorT<int> ids =
            m_source->CriteriaQuery(nullptr, &point, StoreCore::SpatialOperations_Intersects);
        if (ids.empty())
            continue;
        std::unique_ptr<Feature, void (*)(Feature*)> chosen(nullptr, [](Feature* f) { Feature::DestroyFeature(f); });
        visitFeatureBlocks(m_source, ids, [&](Feature& feature) {
            if (feature.GetGeometry() == nullptr || !GeosBridge::GeometryAlgo::contains(feature.GetGeometry(), &point))
                return true;
            chosen.reset(feature.Clone());
            return false;
        });
        if (!chosen)
            continue;
        Geometries::Polygon* face =
            ArcCalc::TopoHelper::GenerHindRoadFace(topology.get(), node, m_roadWidth, m_proportion, 0);
        if (face == nullptr)
            continue;
        // The new face must not be written under the id of the polygon it was cloned from.
        chosen->SetFID(-1);
        chosen->SetGeometry(face, true);
        if (!output.insert(*chosen)) {
            LastError::addContext("road faces at crossings");
            return false;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
