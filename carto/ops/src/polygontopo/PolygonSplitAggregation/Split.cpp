// The split of the selected faces: the kernel run face by face (or
// collected and inserted at once), the flags of the processed parts, the
// repairs after the run, and the link arcs of split parts.

#include <CartoOps/polygontopo/PolygonSplitAggregation/PolygonSplitAggregation.h>

#include "../../support/FieldNames.h"
#include "../SelectedFaces.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <CartoKernel/split/PolygonSplitAggregate.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <map>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

// Says where the flags for one selection go and in what form. A null store means no flags are
// written; a key of -1 means the features are copied without a flag value.
struct PolygonSplitAggregation::FlagTarget {
    DataStore* store = nullptr;
    // The registered entry the store came from (its pointer is written back
    // after a field insertion).
    std::size_t entry = 0;
    // Position of the flag field in the store's schema.
    int key = -1;
    // The type the field really has, which may differ from Int32 if the field was there before.
    StoreCore::DataType type = StoreCore::DataType_Int32;
};

namespace {

// Flag values of a processed part.
constexpr int kSplitFlagNeither = 0;
// Link arcs were made for the face.
constexpr int kSplitFlagLinked = 1;
// Also the value outside the polyline mode, where the kernel is not asked whether a split was
// needed.
constexpr int kSplitFlagSplit = 2;
// The kernel's node-count condition "equal" used for single links.
constexpr unsigned char kSplitNodeCountEqual = 4;

bool splitRefused(DataStore* store, const std::string& what)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    LastError::setIfNone(std::string("layer ") + (name != nullptr ? name : ""), what);
    return false;
}

// Junction nodes of the face: more than two arcs, or two of which exactly
// one is closed.
std::vector<TopoNode*> splitJunctionNodes(NetPolygon& face)
{
    std::vector<TopoNode*> nodes;
    // Neighbouring arcs share their end nodes, so each node is judged at its first sight only.
    std::set<const TopoNode*> seen;
    for (TopoArc* arc : face.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || !seen.insert(node).second)
                continue;
            const auto& spokes = node->getArcSpokes();
            // A closed arc starts and ends at the same node.
            std::size_t closed = 0;
            for (const TopoArc* spoke : spokes)
                if (spoke != nullptr && spoke->getStartNode() == spoke->getEndNode())
                    ++closed;
            // Three arcs meeting make a junction, and so does a ring with one open arc attached. A
            // node where two open arcs simply continue each other does not.
            if (spokes.size() > 2 || (spokes.size() == 2 && closed == 1))
                nodes.push_back(node);
        }
    }
    return nodes;
}

// Interior points of the faces before the split: of those that carry a
// feature not selected for the split (owners), and of the gaps that carry
// none (where a feature not read into the topology lies). After the split a
// face holding neither is made of parts of selected features only, and no
// unselected feature would take it.
struct SplitFacePoints {
    // Index i here and in ownerKeys belongs to the same face.
    std::vector<Geometries::Point> owners;
    // (layer id, feature id) of each owner point.
    std::vector<std::pair<int, int>> ownerKeys;
    std::vector<Geometries::Point> gaps;
};

// Must run before the split, while the faces still show which feature holds which ground. The
// points outlast the splitting, and splitMergeOrphanParts finds the new faces by them.
SplitFacePoints splitFacePoints(Topology& topology, const std::set<std::pair<int, int>>& selected,
                                const std::set<const NetPolygon*>& selectedFaces)
{
    SplitFacePoints points;
    for (NetPolygon* face : topology.getNetPolygons()) {
        // A selected feature's face may name a neighbour as its entity (one
        // that every one of its arcs also carries).
        if (face == nullptr || selectedFaces.count(face) != 0)
            continue;
        int featureId = -1;
        int layerId = -1;
        // Without an entity the face is a gap. With one that is selected it is left out of both
        // lists, so that its parts count as free to be merged.
        const bool carries = Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(face, featureId, layerId);
        if (carries && selected.count({layerId, featureId}) != 0)
            continue;
        const Geometries::Polygon* shape = face->getPolygonWithIsland();
        // A face without area has no interior to take a point from.
        if (shape == nullptr || shape->getAera() == 0.0)
            continue;
        // The point returned is a new geometry: its value is copied into a list and the geometry
        // is destroyed at the end of this pass, whatever its type.
        Geometries::Geometry* point = GeosBridge::GeometryAlgo::getInteriorPoint(shape);
        if (point != nullptr && point->getGeometryType() == Geometries::GeometryType_Point) {
            (carries ? points.owners : points.gaps).push_back(*static_cast<Geometries::Point*>(point));
            if (carries)
                points.ownerKeys.emplace_back(layerId, featureId);
        }
        if (point != nullptr)
            Geometries::GeometryFactory::destoryGeometry(point);
    }
    return points;
}

// The faces holding one of the points, each with the first point it holds.
// The faces are walked directly: the topology's face index is not brought up
// to date by every edit of the split.
std::map<const NetPolygon*, std::size_t> splitFacesHolding(Topology& topology,
                                                           const std::vector<Geometries::Point>& points)
{
    // Maps each face to an index into points. A face that holds points 3 and 5 is listed with 3,
    // because emplace leaves an existing entry alone.
    std::map<const NetPolygon*, std::size_t> holding;
    // A point is given to the first face that contains it and not tested again.
    std::vector<bool> placed(points.size(), false);
    for (NetPolygon* face : topology.getNetPolygons()) {
        const Geometries::Polygon* shape = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (shape == nullptr)
            continue;
        // The box test comes first because it is cheap and spares most points the full containment
        // test.
        const Geometries::Envelope& box = shape->getEnvelope();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Geometries::Point& point = points[i];
            if (placed[i] || point.getX() < box.getMinX() || point.getX() > box.getMaxX()
                || point.getY() < box.getMinY() || point.getY() > box.getMaxY() || !shape->containPoint(point))
                continue;
            placed[i] = true;
            holding.emplace(face, i);
        }
    }
    return holding;
}

// Adds a feature to those an arc carries, unless it is already the arc's own or in its list. Layer
// and id are appended together, which keeps the list in pairs.
void splitCarryEntity(TopoArc& arc, int layerId, int featureId)
{
    if (arc.getLayerID() == layerId && arc.getID() == featureId)
        return;
    auto& common = arc.getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        if (common[k] == layerId && common[k + 1] == featureId)
            return;
    common.push_back(layerId);
    common.push_back(featureId);
}

// Faces that hold no unselected feature (parts of selected features between
// split arcs, or selected features among selected neighbours only) join the
// face of an unselected feature across their longest arc with it. Only when
// no such face borders any of them do they join each other (across their
// longest arc), so that a group of them reaches such a face in a later
// round as one face. Gaps neither join nor take faces.
void splitMergeOrphanParts(Topology& topology, const SplitFacePoints& points)
{
    // One round merges at most one step outward, so a group of parts may need several. The bound
    // only stops a topology that keeps changing; normally the return below ends the loop when no
    // arc is left to remove.
    for (int round = 0; round < 256; ++round) {
        // Both maps are keyed by face pointers, which the arc removals of the last round may have
        // replaced, so they are worked out again in every round.
        const std::map<const NetPolygon*, std::size_t> owned = splitFacesHolding(topology, points.owners);
        const std::map<const NetPolygon*, std::size_t> gaps = splitFacesHolding(topology, points.gaps);
        // The second pass, where parts join each other, is reached only if the first found no arc
        // to remove.
        for (const bool intoOwner : {true, false}) {
            Algorithm::AlgorithmVectorT<TopoArc*> removals;
            std::set<const TopoArc*> chosen;
            for (NetPolygon* face : topology.getNetPolygons()) {
                if (face == nullptr || owned.count(face) != 0 || gaps.count(face) != 0)
                    continue;
                TopoArc* best = nullptr;
                double bestLength = -1.0;
                for (TopoArc* arc : face->getTopoArcs()) {
                    // An arc needs two different faces for its removal to merge anything; one with
                    // the same face on both sides is passed over.
                    if (arc == nullptr || arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr
                        || arc->getLeftPolygon() == arc->getRightPolygon() || arc->getLineString() == nullptr)
                        continue;
                    const NetPolygon* other =
                        arc->getLeftPolygon() == face ? arc->getRightPolygon() : arc->getLeftPolygon();
                    // The first pass accepts only neighbours with an owner, the second only those
                    // without. Gaps are refused in both.
                    if (gaps.count(other) != 0 || (owned.count(other) != 0) != intoOwner)
                        continue;
                    const double length = arc->getLineString()->getLength();
                    // The comparison is strict, so of two arcs of equal length the first stays.
                    // The start value of -1 lets an arc of length 0 be chosen.
                    if (length > bestLength) {
                        best = arc;
                        bestLength = length;
                    }
                }
                if (best == nullptr)
                    continue;
                if (intoOwner) {
                    const NetPolygon* owner =
                        best->getLeftPolygon() == face ? best->getRightPolygon() : best->getLeftPolygon();
                    // The map gives the index of the owner point, and ownerKeys holds the feature
                    // at that index. The lookup cannot fail, as this pass chose only arcs to owned
                    // faces.
                    const std::pair<int, int>& key = points.ownerKeys[owned.at(owner)];
                    // The face's other arcs come to bound the owner's face:
                    // they carry its feature, so that the owner takes the
                    // merged face.
                    for (TopoArc* arc : face->getTopoArcs())
                        if (arc != nullptr && arc != best)
                            splitCarryEntity(*arc, key.first, key.second);
                }
                // Two parts that border each other may both pick the arc between them; the set
                // makes sure it is removed once.
                if (chosen.insert(best).second)
                    removals.push_back(best);
            }
            if (removals.empty()) {
                // Nothing borders an owner, so go on to the second pass. If that finds nothing
                // either, the work is done.
                if (intoOwner)
                    continue;
                return;
            }
            Algorithm::TopoUpdateInfo removed = topology.updateRemoveArc(removals, false);
            topology.updateArcPostProcess(removed);
            // Leaves only the loop over the passes. The next round starts with the owners again,
            // because the merge may have brought a part next to one.
            break;
        }
    }
}

} // namespace

// Triangulates the face, takes its skeleton lines and returns each as a clone of one of the face's
// arcs. The topology is not changed here: splitAggregate inserts the arcs once all selections are
// done. An empty list means that no link could be made.
PolygonSplitAggregation::ArcList PolygonSplitAggregation::makeLinkArcs(NetPolygon& face) const
{
    ArcList links;
    Topology* topology = getTopology();
    if (topology == nullptr || face.getTopoArcs().empty())
        return links;
    const std::vector<TopoNode*> junctions = splitJunctionNodes(face);
    // Links are made only for faces with one junction or none.
    if (junctions.size() >= 2)
        return links;
    // Serves as the pattern for the links, whose clones start out with its data. An arc that ends
    // at the junction is preferred; otherwise the first arc is used.
    TopoArc* templateArc = face.getTopoArcs()[0];
    if (junctions.size() == 1) {
        for (TopoArc* arc : face.getTopoArcs())
            if (arc != nullptr && (arc->getStartNode() == junctions[0] || arc->getEndNode() == junctions[0])) {
                templateArc = arc;
                break;
            }
    }
    // The face keeps and frees its own outline: it is only borrowed here.
    const Geometries::Polygon* outline = face.getPolygonWithIsland();
    if (outline == nullptr)
        return links;
    TriangleGenerate triangles;
    // M_PI / 36 is 5 degrees in radians.
    triangles.setCollinearAngleEpsilon(M_PI / 36.0);
    triangles.addSourceGeometry(outline, -1);
    triangles.buildDelaunayTopo(false, true, false, 2, false, true);
    RefineKernel::SkeletonLinesOptimize optimize;
    // Declared outside the branch because the optimizer is given its address and still needs it
    // when it runs below.
    Geometries::Point restrict;
    if (junctions.size() == 1) {
        restrict = junctions[0]->getPoint();
        optimize.setRestrictPoint(&restrict);
    }
    optimize.setCrossLength(m_crossLength);
    optimize.setTShapeLength(m_tShapeLength);
    optimize.setSmallCrossLength(m_smallCrossLength);
    optimize.setDangleLengthMinus(false);
    // The tolerances come from the topology, so the links are worked out with the same values as
    // the arcs they will join.
    optimize.setFuzzyTolerance(topology->getFuzzyTolerance());
    optimize.setIntersectionEpsilon(topology->getIntersectionEpsilon());
    optimize.setRedundancyVertexTolerance(topology->getRedundancyVertexTolerance());
    optimize.setDelaunayTopology(triangles.getDelaunayTopology());
    optimize.setDelaunayTriangleInPolygon(true);
    // The optimizer works on the triangulation through pointers. Declared first, the triangulation
    // is also destroyed last.
    optimize.setTriangleGenerate(&triangles);
    optimize.setOptimizeOriginalPolygon(true);
    optimize.dealOptimizeSkeletonLines();
    const Geometries::Geometry* result = optimize.getResultSkeletonLines();
    if (result == nullptr)
        return links;
    // A single line and a multi-line are brought into one list; a result of another type gives no
    // links.
    std::vector<const Geometries::LineString*> lines;
    if (const auto* line = dynamic_cast<const Geometries::LineString*>(result))
        lines.push_back(line);
    else if (const auto* multi = dynamic_cast<const Geometries::MultiLineString*>(result))
        for (std::size_t i = 0; i < multi->getCount(); ++i)
            lines.push_back(multi->getLineString(i));
    for (const Geometries::LineString* line : lines) {
        // Fewer than two points do not make a line.
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        TopoArc* link = templateArc->clone();
        link->setLineString(const_cast<Geometries::LineString*>(line), false);
        links.push_back(link);
    }
    return links;
}

// Finds the flag store for a source, makes sure the flag field exists and holds back the store's
// index. Without polyline mode or registered stores the target stays empty, which writeFlag treats
// as nothing to do.
bool PolygonSplitAggregation::prepareFlagStore(DataStore* source, FlagTarget& target)
{
    target = FlagTarget();
    if (!m_polylineSplit || m_flagStores.empty())
        return true;
    // A source without an entry of its own falls back to the first registered one. With entries
    // for A and B, source C writes its flags to the store of A.
    target.entry = 0;
    for (std::size_t i = 0; i < m_flagStores.size(); ++i)
        if (m_flagStores[i].first == source) {
            target.entry = i;
            break;
        }
    // A reference to the registered pointer, so that a replacement made while the field is added
    // stays in the registration.
    DataStore*& store = m_flagStores[target.entry].second;
    if (!m_splitFlagField.empty()) {
        if (!addFieldUnlessPresent(store, m_splitFlagField.c_str(), StoreCore::DataType_Int32, 10))
            return false;
        // Looked up after the insertion, so the position is right whether the field is new or was
        // there before.
        target.key = findFieldByName(store, m_splitFlagField.c_str());
        if (target.key < 0)
            return splitRefused(store, "the split flag field \"" + m_splitFlagField + "\" is missing");
        const StoreCore::Field* field = store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(target.key));
        if (field != nullptr)
            target.type = field->Datatype();
    }
    target.store = store;
    // Done after the last step that can fail, so a false return leaves the index on.
    // splitSelection switches it on again.
    store->SetUpdateSpatialIndex(false);
    return true;
}

// Copies the source feature into the flag store under that store's schema, with the value in the
// flag field. Without a field the copy is inserted as it is.
bool PolygonSplitAggregation::writeFlag(const FlagTarget& target, const Feature& source, int value)
{
    if (target.store == nullptr)
        return true;
    std::unique_ptr<Feature, void (*)(Feature*)> flag(source.Clone(), &Feature::DestroyFeature);
    flag->SetFeatureSchema(target.store->GetFeatureSchema());
    flag->SetFID(-1);
    if (target.key >= 0) {
        // The number passes through text to reach the field's own type: 2 becomes "2" and is then
        // read as that type.
        const StoreCore::Variant variant =
            StoreTools::DataStoreStream::getVariantValue(target.type, std::to_string(value).c_str());
        // The clone may already have an attribute at this position, which is then changed rather
        // than added a second time.
        if (flag->Attributemap().find(target.key))
            flag->ChangeAttribute(target.key, variant);
        else
            flag->AddAttribute(target.key, variant);
    }
    if (target.store->InsertFeature(flag.get()) < 0)
        return splitRefused(target.store, "the flag of feature " + std::to_string(source.FID()) + " was refused");
    return true;
}

// Runs the kernel over the faces of one selection, writes the true split lines and the flags as it
// goes, and gathers link arcs for later. The handled and linkArcs lists are shared by all
// selections of a run. Returns false once a store has refused a feature.
bool PolygonSplitAggregation::splitSelection(PolygonSplitAggregate& kernel, std::size_t selection, int layerId,
                                             std::vector<const NetPolygon*>& handled, ArcList& linkArcs)
{
    DataStore* store = m_selections[selection].first;
    // The general setting opens the way and the store's own entry may close it. On in general with
    // false for this store gives off; off in general gives off, and the entries are not read.
    bool singleLink = m_splitOnlySingleArcLink;
    if (singleLink)
        for (const auto& entry : m_singleLinkStores)
            if (entry.first == store) {
                singleLink = entry.second;
                break;
            }
    if (m_polylineSplit && singleLink) {
        // Holds for this selection only; the configured values are put back at the end.
        kernel.setSplitNodeCount(1);
        kernel.setSplitNodeCountCondition(kSplitNodeCountEqual);
    }
    FlagTarget flag;
    if (!prepareFlagStore(store, flag))
        return false;
    bool written = true;
    const TopologyEditFrame::FidList& fids = m_selections[selection].second;
    Topology& topology = *getTopology();
    // Keeps a feature with several faces in a row from being logged once for each face.
    int lastLogged = -1;
    visitSelectedFaces(topology, store, fids, layerId, [&](const SelectedFace& selected) {
        if (!m_batchInsert && selected.feature->FID() != lastLogged) {
            char line[64];
            std::snprintf(line, sizeof line, "(LayerID, FeatureID):(%d,%d)\n", layerId, selected.feature->FID());
            m_frame.addDiagnostic(line);
            lastLogged = selected.feature->FID();
        }
        if (m_batchInsert) {
            // In the batch mode nothing is inserted yet, so a face shared by two selected features
            // would come up unchanged a second time and be prepared twice.
            if (std::find(handled.begin(), handled.end(), selected.face) != handled.end())
                return true;
            handled.push_back(selected.face);
        }
        // One kernel serves all faces, so it is reset before it gets the next face and feature.
        kernel.reset();
        kernel.setSourcePolygon(selected.face);
        kernel.setSplitEntityInfo(layerId, selected.feature->FID());
        // The batch mode only prepares the split here; postSplitAggregate finishes it after the
        // last selection.
        const bool split = m_batchInsert ? kernel.preSplitAggregate(m_removeBoundaryArc)
                                         : kernel.splitAggregate(m_removeBoundaryArc);
        if (split)
            ++m_splitCount;
        if (m_perPolygonTrueSplit && m_splitResult != nullptr && !kernel.getTrueSplitSkeletonIndex().empty()) {
            for (std::uint64_t index : kernel.getTrueSplitSkeletonIndex()) {
                const auto& lines = kernel.getSkeletonLines();
                // The kernel gives indexes into its skeleton lines; one out of range or without a
                // line is passed over.
                if (index >= lines.size() || lines[index] == nullptr)
                    continue;
                // The line inherits the attributes of the feature being split, under the schema of
                // the result store.
                std::unique_ptr<Feature, void (*)(Feature*)> line(selected.feature->Clone(), &Feature::DestroyFeature);
                line->SetFID(-1);
                line->SetFeatureSchema(m_splitResult->GetFeatureSchema());
                line->SetGeometry(lines[index]->clone(), true);
                if (m_splitResult->InsertFeature(line.get()) < 0) {
                    written = splitRefused(m_splitResult, "a true split line was refused");
                    return false;
                }
            }
        }
        // Starts as split and is lowered in the polyline mode. The link case comes last and
        // overrides the rest: a face that needs no split but yields two links gets 1, and one that
        // yields none gets 0.
        int value = kSplitFlagSplit;
        if (m_polylineSplit) {
            if (!kernel.getNeedSplit())
                value = kSplitFlagNeither;
            if (singleLink && kernel.isSplitInNodeCountCondition()) {
                const ArcList links = makeLinkArcs(*selected.face);
                // Only collected here, so the topology does not gain link arcs while its faces are
                // still being visited.
                linkArcs.insert(linkArcs.end(), links.begin(), links.end());
                value = links.empty() ? kSplitFlagNeither : kSplitFlagLinked;
            }
        }
        if (!writeFlag(flag, *selected.feature, value)) {
            // The false returned by the visitor ends the visit; written carries the failure out to
            // the caller.
            written = false;
            return false;
        }
        return true;
    });
    // Also reached after a refusal, so the index is not left switched off.
    if (flag.store != nullptr) {
        flag.store->SetUpdateSpatialIndex(true);
        flag.store->ResetReading();
    }
    // The next selection may belong to a store without single links and must find the configured
    // condition again.
    kernel.setSplitNodeCount(m_splitNodeCount);
    kernel.setSplitNodeCountCondition(m_splitNodeCountCondition);
    return written;
}

// Each repair asks the kernel for arcs to remove and arcs to insert and applies them in that
// order, each update followed by its post-processing. The final step on the entity information
// runs even if both repairs are off.
void PolygonSplitAggregation::repairAfterSplit(PolygonSplitAggregate& kernel, bool sourceArcsKept)
{
    Topology& topology = *getTopology();
    ArcList kept;
    if (m_repairBoundary && kernel.repairBoundarySplitLine()) {
        Algorithm::TopoUpdateInfo removed = topology.updateRemoveArc(kernel.getRemoveArcs(), false);
        topology.updateArcPostProcess(removed);
        Algorithm::TopoUpdateInfo inserted = topology.updateInsertArc(kernel.getInsertArcs(), true, 0.2);
        topology.updateArcPostProcess(inserted);
        // Empties the kernel's arc lists, so the second repair does not apply the first one's arcs
        // again.
        kernel.clearArcs();
    }
    if (m_repairShortEdgeLength > 0.0 && kernel.repairShortEdgeSplitLine(m_repairShortEdgeLength)) {
        Algorithm::TopoUpdateInfo removed = topology.updateRemoveArc(kernel.getRemoveArcs(), false);
        topology.updateArcPostProcess(removed);
        Algorithm::TopoUpdateInfo inserted = topology.updateInsertArc(kernel.getInsertArcs(), true, 0.2);
        // Notes the arcs the short-edge repair really added, before the post-processing, for the
        // last call to take into account.
        if (inserted.addedArcs != nullptr)
            kept.insert(kept.end(), inserted.addedArcs->begin(), inserted.addedArcs->end());
        topology.updateArcPostProcess(inserted);
        kernel.clearArcs();
    }
    kernel.removeSplitPolyArcsEntityInfo(kept, sourceArcsKept);
}

// Works out the layers without a selection, sets up the kernel, splits selection by selection,
// then repairs, writes true split arcs, inserts links and merges leftover parts. These later steps
// build on each other, so their order matters. A refused write ends the splitting but not the
// steps that finish the topology.
void PolygonSplitAggregation::splitAggregate()
{
    m_splitCount = 0;
    m_unselectedLayers.clear();
    OverlayOps::DataSpatialCheck& check = *getDataSpatialCheck();
    const std::vector<int> layerIds = selectionLayerIds(check, m_selections);
    std::set<int> selectedLayers;
    for (std::size_t s = 0; s < m_selections.size(); ++s)
        selectedLayers.insert(layerIds[s]);
    // Filled before the early return, so the list is right even if nothing can be processed. With
    // three stores and a selection in store 1 it becomes {0, 2}.
    for (std::size_t i = 0; i < check.getOriginDataStoreCount(); ++i)
        if (selectedLayers.count(static_cast<int>(i)) == 0)
            m_unselectedLayers.push_back(static_cast<int>(i));
    if (!m_frame.canProcess())
        return;
    Topology& topology = *getTopology();
    if (m_splitResult != nullptr)
        m_splitResult->SetUpdateSpatialIndex(false);
    // The short-edge repair needs the old borders of the faces it mends.
    m_runRemovesSourceArcs = m_removeSourceTopoPolygonArc && !(!m_polylineSplit && m_repairShortEdgeLength > 0.0);
    // Lines can be written face by face only if no repair will change them afterwards. Otherwise
    // the arcs are read from the kernel after the repairs.
    m_perPolygonTrueSplit = m_distinguishTrueSplitArc && m_splitResult != nullptr && !m_repairBoundary
                            && !(m_repairShortEdgeLength > 0.0);

    PolygonSplitAggregate kernel;
    kernel.setTopology(&topology);
    kernel.setSourcePolygonTinyTriangleAreaScale(m_tinyTriangleAreaScale);
    kernel.setUpdateBoundaryEntityProperty(true);
    kernel.setTrimSameArcTriangle(m_trimSameArcTriangle);
    kernel.setUpdateInsertPreparedArc(m_updateInsertPreparedArc);
    kernel.setPolylineSplitPolygon(m_polylineSplit);
    kernel.setRemoveSourceTopoPolygonArc(m_runRemovesSourceArcs);
    kernel.setDistinguishTrueSplitArc(m_distinguishTrueSplitArc);
    kernel.setInsertArcAttribute(kSplitArcAttribute);
    kernel.setRepairSmallAngle(m_polylineSplit);
    kernel.setOptimizeSplitArc(m_optimizeSplitArc);
    kernel.setWeightSplitArc(m_weightSplitArc);
    kernel.setSplitNodeCount(m_splitNodeCount);
    kernel.setSplitNodeCountCondition(m_splitNodeCountCondition);
    // Taken from a set, so a layer with several selections is given once, in ascending order.
    std::vector<int> sorted(selectedLayers.begin(), selectedLayers.end());
    for (int layerId : sorted)
        kernel.addSplitLayerID(layerId);

    // Only the area-sharing run hands its parts to neighbours; the polyline
    // split writes the processed arcs and flags.
    const bool mergeOrphans = m_runRemovesSourceArcs && !m_polylineSplit;
    SplitFacePoints facePoints;
    // The points have to be gathered before the first face is split.
    if (mergeOrphans) {
        std::set<std::pair<int, int>> selected;
        for (std::size_t s = 0; s < m_selections.size(); ++s)
            for (int fid : m_selections[s].second)
                selected.emplace(layerIds[s], fid);
        // Known by pointer, because a selected feature's face may be listed under a neighbour's
        // name.
        std::set<const NetPolygon*> selectedFaces;
        for (std::size_t s = 0; s < m_selections.size(); ++s)
            visitSelectedFaces(topology, m_selections[s].first, m_selections[s].second, layerIds[s],
                               [&selectedFaces](const SelectedFace& visited) {
                                   selectedFaces.insert(visited.face);
                                   return true;
                               });
        facePoints = splitFacePoints(topology, selected, selectedFaces);
    }

    std::vector<const NetPolygon*> handled;
    ArcList linkArcs;
    bool written = true;
    // A refused write in one selection keeps the next ones from starting.
    for (std::size_t s = 0; s < m_selections.size() && written; ++s)
        written = splitSelection(kernel, s, layerIds[s], handled, linkArcs);
    // Completes what preSplitAggregate prepared for the single faces; the repairs need the
    // finished arcs.
    if (m_batchInsert)
        kernel.postSplitAggregate();
    repairAfterSplit(kernel, !m_runRemovesSourceArcs);
    // The other way of writing the true splits, for runs that did not write them face by face.
    // Coming after the repairs, it sees the arcs in their repaired form.
    if (written && m_distinguishTrueSplitArc && m_splitResult != nullptr && !m_perPolygonTrueSplit) {
        ArcList trueSplits;
        if (kernel.cacTrueSplitArcs(trueSplits)) {
            for (TopoArc* arc : trueSplits) {
                Feature line(-1, "", m_splitResult->GetFeatureSchema());
                line.SetGeometry(arc->getLineString()->clone(), true);
                if (m_splitResult->InsertFeature(&line) < 0) {
                    written = splitRefused(m_splitResult, "a true split arc was refused");
                    break;
                }
            }
        }
    }
    if (!linkArcs.empty()) {
        // Marked before the insertion, because the export recognises split arcs by this attribute.
        for (TopoArc* arc : linkArcs)
            arc->setAttribute(kSplitArcAttribute);
        Algorithm::TopoUpdateInfo inserted = topology.updateInsertArc(linkArcs, false, 0.2);
        topology.updateArcPostProcess(inserted);
    }
    // Without an owner there is no feature a part could go to, so the parts stay as they are.
    if (mergeOrphans && !facePoints.owners.empty())
        splitMergeOrphanParts(topology, facePoints);
    // Undoes the switch made at the start; the early return lies before that switch, so every path
    // leaves the index on.
    if (m_splitResult != nullptr) {
        m_splitResult->SetUpdateSpatialIndex(true);
        m_splitResult->ResetReading();
    }
}

} // namespace CartoKernel
} // namespace Vel
