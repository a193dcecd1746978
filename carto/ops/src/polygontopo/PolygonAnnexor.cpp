/*
 * Merges each selected face of a topology into one of its neighbours by removing the arcs the two
 * share. Stores and selections have to be added before buildTopology(), since the build settings
 * are made from the selections; annex() and then exportResultData() work on the built topology.
 * annex() first sorts features into classes by field value, then goes through the selected faces,
 * and annexNetPolygon() scores the neighbours of each by the priority type. The topology belongs
 * to m_frame, while the tolerances go straight to the object behind getDataSpatialCheck().
 */
#include <CartoOps/polygontopo/PolygonAnnexor.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"
#include "../support/StoreHelpers.h"
#include "SelectedFaces.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <CartoKernel/aggregate/PolygonAnnex.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <climits>
#include <new>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopologyEntityBuild;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Layer id first, feature id second. Pairs compare in that order, so (0, 9) comes before (1, 2).
typedef std::pair<int, int> AnnexorEntity;

// A face's own (layer id, feature id); without one it sorts after every
// entity, so that a tie never falls to it while an entity competes.
AnnexorEntity annexorEntityOf(const NetPolygon* face, bool& found)
{
    int featureId = -1;
    int layerId = -1;
    // The search fills the feature id before the layer id, the reverse of the pair. Both are int,
    // so a swap would compile unnoticed.
    found = TopologyEntityBuild::searchNetPolygonEntityInfo(face, featureId, layerId);
    if (!found)
        return AnnexorEntity(INT_MAX, INT_MAX);
    return AnnexorEntity(layerId, featureId);
}

double annexorArcsLength(const PolygonAnnex::ArcList& arcs)
{
    double length = 0.0;
    // An arc without a line adds nothing to the length.
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            length += arc->getLineString()->getLength();
    return length;
}

} // namespace

// One neighbour competing for a face. neighbour is its index in the neighbour list and in the
// parallel list of shared arcs, the highest score wins, and entity settles ties.
struct PolygonAnnexor::Candidate {
    std::size_t neighbour = 0;
    double score = 0.0;
    AnnexorEntity entity;
};

PolygonAnnexor::PolygonAnnexor()
{
    m_frame.setIsOnlyArcBuilder(false);
    m_frame.setOutputFilterUnCertainty(true);
    m_frame.setUnCertaintyAreaRatio(0.5);
}

PolygonAnnexor::~PolygonAnnexor()
{
    reset();
}

PolygonAnnexor* PolygonAnnexor::create()
{
    // Gives null instead of throwing when memory runs out, so the result needs a check.
    return new (std::nothrow) PolygonAnnexor();
}

void PolygonAnnexor::destroy(PolygonAnnexor*& op)
{
    delete op;
    // Clears the caller's own pointer, so a second destroy() deletes null, which does nothing.
    op = nullptr;
}

void PolygonAnnexor::addOriginDataStore(DataStore* store)
{
    getDataSpatialCheck()->addOriginDataStore(store);
}

void PolygonAnnexor::addSplitSelections(DataStore* store, const FidList& fids)
{
    TopologyEditFrame::addSelection(m_selections, store, fids);
}

void PolygonAnnexor::addSplitSelections(DataStore* store, const char* where)
{
    TopologyEditFrame::addSelection(m_selections, store, TopologyEditFrame::selectWhere(store, where));
}

void PolygonAnnexor::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

void PolygonAnnexor::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void PolygonAnnexor::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void PolygonAnnexor::setPrecision(int precision)
{
    getDataSpatialCheck()->setPrecision(precision);
}

void PolygonAnnexor::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

double PolygonAnnexor::getFuzzyTolerance() const
{
    return getDataSpatialCheck()->getFuzzyTolerance();
}

double PolygonAnnexor::getIntersectionEpsilon() const
{
    return getDataSpatialCheck()->getIntersectionEpsilon();
}

double PolygonAnnexor::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}

void PolygonAnnexor::addPriorityFieldValue(const char* value, double priority)
{
    // A null value is stored as the empty text. cacFeatureFieldValues() uses the same text for
    // features without the attribute, so this sets the priority of those features.
    m_priorities.emplace(value != nullptr ? value : "", priority);
}

void PolygonAnnexor::buildTopology()
{
    m_frame.buildTopology(selectionBuildSettings(m_selections, "annex_source"));
}

// Numbers the distinct texts of the priority field and notes the number for each feature. Texts A,
// B, A get classes 0, 1, 0, and m_classValues leads back from 0 to A and from 1 to B. The maps are
// emptied first, so when the field value priority is off or incomplete they stay empty and
// priorityOfEntity() answers -2.
void PolygonAnnexor::cacFeatureFieldValues()
{
    m_valueClasses.clear();
    m_classValues.clear();
    m_entityClasses.clear();
    OverlayOps::DataSpatialCheck& check = *getDataSpatialCheck();
    if ((m_priorityType & kPriorityFieldValue) == 0 || m_priorityField.empty() || m_priorities.empty()
        || check.getOriginDataStoreCount() == 0)
        return;
    const int key = findFieldByName(check.getOriginDataStore(0), m_priorityField.c_str());
    if (key < 0)
        return;
    for (std::size_t i = 0; i < check.getOriginDataStoreCount(); ++i) {
        DataStore* store = check.getOriginDataStore(i);
        FidList fids;
        if (store == nullptr || !listAllFeaturesIfEmpty(store, fids))
            continue;
        visitFeatureBlocks(store, fids, [&](StoreCore::Feature& feature) {
            if (feature.GetGeometry() == nullptr)
                return true;
            const std::string text =
                feature.Attributemap().find(key) ? variantToText(feature.Attributemap().at(key)) : std::string();
            // The size is taken before the insertion, so a new text gets the next free number,
            // while a known text keeps the one it has.
            const auto known = m_valueClasses.emplace(text, static_cast<int>(m_valueClasses.size()));
            // The layer part is the store's position in the check object. priorityOfEntity()
            // searches with the layer ids of the topology, so both must number the layers alike.
            m_entityClasses[AnnexorEntity(static_cast<int>(i), feature.FID())] = known.first->second;
            return true;
        });
    }
    for (const auto& entry : m_valueClasses)
        m_classValues[entry.second] = entry.first;
}

void PolygonAnnexor::annex()
{
    m_annexedCount = 0;
    // The count is already 0 here, so a run that cannot start does not report the result of an
    // earlier one.
    if (!m_frame.canProcess())
        return;
    Topology& topology = *m_frame.getTopology();
    // Has to run before the faces are visited, because the field value priority reads the maps it
    // fills.
    cacFeatureFieldValues();
    const std::vector<int> layerIds = selectionLayerIds(*getDataSpatialCheck(), m_selections);
    for (std::size_t s = 0; s < m_selections.size(); ++s) {
        // layerIds runs parallel to m_selections; entry s of one belongs to entry s of the other.
        visitSelectedFaces(topology, m_selections[s].first, m_selections[s].second, layerIds[s],
                           [&](const SelectedFace& selected) {
                               if (annexNetPolygon(selected.face, topology))
                                   ++m_annexedCount;
                               // Goes on with the next face even when this one found no neighbour
                               // to join; such a face is just not counted.
                               return true;
                           });
    }
}

// Follows entity to class to text to priority. A feature whose text is listed with 5 gives 5, one
// whose text is not listed gives -1, and one that was never classed gives -2.
double PolygonAnnexor::priorityOfEntity(int layerId, int featureId) const
{
    const auto entity = m_entityClasses.find(AnnexorEntity(layerId, featureId));
    if (entity == m_entityClasses.end())
        return -2.0;
    const auto value = m_classValues.find(entity->second);
    if (value == m_classValues.end())
        return -2.0;
    const auto priority = m_priorities.find(value->second);
    return priority != m_priorities.end() ? priority->second : -1.0;
}

// Lets the neighbours of the lowest layer compete by area. With layers 2, 0, 0 only the last two
// become candidates, and the larger of them scores higher.
void PolygonAnnexor::candidatesByLayerOrder(const std::vector<NetPolygon*>& neighbours,
                                            std::vector<Candidate>& candidates) const
{
    std::vector<Candidate> owned;
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        bool found = false;
        const AnnexorEntity entity = annexorEntityOf(neighbours[i], found);
        if (found && entity.second >= 0)
            owned.push_back({i, 0.0, entity});
    }
    // Without a neighbour that has an entity there is no layer to rank by; the empty result makes
    // annexNetPolygon() leave the face alone.
    if (owned.empty())
        return;
    const auto byLayer = [](const Candidate& a, const Candidate& b) { return a.entity.first < b.entity.first; };
    const int lowest = std::min_element(owned.begin(), owned.end(), byLayer)->entity.first;
    const bool oneLayer = std::all_of(owned.begin(), owned.end(),
                                      [lowest](const Candidate& c) { return c.entity.first == lowest; });
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        bool found = false;
        const AnnexorEntity entity = annexorEntityOf(neighbours[i], found);
        // When all entities lie in one layer the filter is off, and neighbours without an entity
        // compete by area too.
        if (!oneLayer && (!found || entity.first != lowest))
            continue;
        const double area = neighbours[i]->getAera();
        if (area != 0.0)
            candidates.push_back({i, area, entity});
    }
}

void PolygonAnnexor::candidatesByFieldValue(const std::vector<NetPolygon*>& neighbours,
                                            std::vector<Candidate>& candidates) const
{
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        int featureId = -1;
        int layerId = -1;
        if (!TopologyEntityBuild::searchNetPolygonEntityInfo(neighbours[i], featureId, layerId))
            continue;
        const AnnexorEntity own(layerId, featureId);
        std::vector<AnnexorEntity> entities(1, own);
        int otherFeature = -1;
        int otherLayer = -1;
        // A neighbour can carry a second entity. The ids found first go in, and the other pair
        // comes out.
        if (TopologyEntityBuild::searchNetPolygonEntityInfo1(neighbours[i], featureId, layerId, otherFeature,
                                                             otherLayer))
            entities.emplace_back(otherLayer, otherFeature);
        for (const AnnexorEntity& entity : entities) {
            const double priority = priorityOfEntity(entity.first, entity.second);
            // -2: the entity has no class; an unlisted class scores -1.
            if (priority >= -1.0)
                candidates.push_back({i, priority, own});
        }
    }
}

// Joins the face to one neighbour. Each return of false comes before the topology is changed.
bool PolygonAnnexor::annexNetPolygon(NetPolygon* face, Topology& topology)
{
    if (face == nullptr)
        return false;
    PolygonAnnex::NetPolygonList found;
    Algorithm::AlgorithmVectorT<PolygonAnnex::ArcList> arcLists;
    PolygonAnnex::getNetPolygonSharedArcs(face, found, arcLists);
    std::vector<NetPolygon*> neighbours(found.begin(), found.end());
    // arcLists[i] holds the arcs shared with neighbours[i]; lists of different length could not be
    // paired.
    if (neighbours.empty() || arcLists.size() != neighbours.size())
        return false;
    std::vector<PolygonAnnex::ArcList> shared;
    for (const PolygonAnnex::ArcList& list : arcLists) {
        // An arc listed twice would count twice in the shared length, 20 instead of 10, and be
        // handed over twice for removal. The order of first appearance is kept.
        PolygonAnnex::ArcList unique;
        for (TopoArc* arc : list)
            if (std::find(unique.begin(), unique.end(), arc) == unique.end())
                unique.push_back(arc);
        shared.push_back(unique);
    }
    // A single neighbour is taken without scoring, whatever the priority type and even with an
    // area of 0.
    std::size_t chosen = 0;
    if (neighbours.size() > 1) {
        std::vector<Candidate> candidates;
        // The bits are tested in a fixed order and only the first one set counts: layer order,
        // area, shared length, field value. With both area and field value set, the field is
        // ignored.
        if ((m_priorityType & kPriorityLayerOrder) != 0) {
            candidatesByLayerOrder(neighbours, candidates);
        } else if ((m_priorityType & kPriorityArea) != 0) {
            for (std::size_t i = 0; i < neighbours.size(); ++i) {
                bool known = false;
                const double area = neighbours[i]->getAera();
                if (area != 0.0)
                    candidates.push_back({i, area, annexorEntityOf(neighbours[i], known)});
            }
        } else if ((m_priorityType & kPrioritySharedLength) != 0) {
            for (std::size_t i = 0; i < neighbours.size(); ++i) {
                bool known = false;
                // Unlike the area case, a score of 0 still competes here.
                candidates.push_back({i, annexorArcsLength(shared[i]), annexorEntityOf(neighbours[i], known)});
            }
        } else if ((m_priorityType & kPriorityFieldValue) != 0) {
            candidatesByFieldValue(neighbours, candidates);
        }
        // Also the way out when none of the four priority bits is set.
        if (candidates.empty())
            return false;
        // Equal scores go to the smaller (layer id, feature id): the same
        // neighbour on every run, whatever the arc order.
        const auto best = std::min_element(candidates.begin(), candidates.end(),
                                           [](const Candidate& a, const Candidate& b) {
                                               // The comparison is reversed, so min_element() finds
                                               // the highest score. Scores 5, 8, 8 with entities
                                               // (0, 7), (1, 2), (0, 9) choose the third.
                                               if (a.score != b.score)
                                                   return a.score > b.score;
                                               if (a.entity != b.entity)
                                                   return a.entity < b.entity;
                                               return a.neighbour < b.neighbour;
                                           });
        chosen = best->neighbour;
    }
    // Runs while the face and its shared arcs are still in place; the next call takes those arcs
    // out, and the last one needs the info that removal returns.
    PolygonAnnex::replaceNoSharedEntityInfo(neighbours[chosen], face, shared[chosen]);
    Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(shared[chosen], false);
    topology.updateArcPostProcess(info);
    return true;
}

bool PolygonAnnexor::exportResultData()
{
    if (m_frame.getTopology() == nullptr)
        return LastError::fail("polygon annexing", "no topology has been built");
    OverlayOps::TopologyPartBuilder* builder = getPartBuilder();
    // The builder must know the selected features of each source layer before the frame exports.
    for (const auto& selection : m_selections)
        builder->addSourceLayerFilter(selection.first, selection.second);
    TopologyEditFrame::ExportSettings settings;
    settings.unCertaintyLayerIDRule = m_unCertaintyLayerIDRule;
    return m_frame.exportResultData(settings);
}

// Drops the selections and the classes derived from them. The priority type, field and values are
// not touched here and apply to the next run.
void PolygonAnnexor::reset()
{
    m_frame.reset(false);
    m_selections.clear();
    m_valueClasses.clear();
    m_classValues.clear();
    m_entityClasses.clear();
    m_annexedCount = 0;
}

} // namespace CartoKernel
} // namespace Vel
