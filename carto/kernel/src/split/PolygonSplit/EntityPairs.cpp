// PolygonSplit: which source features (layer id, feature id) every skeleton
// line, boundary line and piece belongs to, computed once between two
// resets and handed out as flat lists next to the geometries.

#include <CartoKernel/split/PolygonSplit.h>

#include "BoundaryArcs.h"
#include "EntityPairs.h"

#include <CartoKernel/arcedit/TopoArcSemanticShift.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopoPolygon;
using Algorithm::Topology;
using Algorithm::TopologyEntityBuild;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using SplitArcs::boundaryArcs;
using SplitArcs::isNetPolygon;

namespace {

// The classes of the arcs of the skeleton topology once the source
// polygon's boundary has been added to it.
enum ArcClass { kPureSkeleton, kOwnBoundary, kEntityBoundary, kMixed };

// Step bits of the cleaning run after the boundary is added: self
// intersections, arc intersections, redundant vertices, node fitting and
// duplicate arcs, without building faces.
const std::uint16_t kCleaningSteps = 0x1F;

// The arc's own pair with those of its common and linked feature lists.
PolygonSplit::EntitySet entitySet(const TopoArc* arc)
{
    // The arc's info is the very set (pairs in the same order): taken as
    // it comes rather than copied pair by pair.
    static_assert(std::is_same<PolygonSplit::EntitySet, TopologyEntityBuild::EntityInfo>::value,
                  "an arc's entity info is an entity set");
    return TopologyEntityBuild::getTopoArcInfo(arc);
}

// The arc's entity set, or the empty (unknown) set when its id is -1.
PolygonSplit::EntitySet knownEntitySet(const TopoArc* arc)
{
    return arc->getID() == -1 ? PolygonSplit::EntitySet() : entitySet(arc);
}

// Rewrites a flat pair list as its pairs sorted, without duplicates.
void normalizePairs(AlgorithmVectorT<int>& pairs)
{
    std::set<std::pair<int, int> > set;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        set.insert(std::make_pair(pairs[i], pairs[i + 1]));
    pairs.clear();
    for (const auto& pair : set) {
        pairs.push_back(pair.first);
        pairs.push_back(pair.second);
    }
}

void appendPair(AlgorithmVectorT<int>& pairs, int layerId, int id)
{
    pairs.push_back(layerId);
    pairs.push_back(id);
}

// The name id of an arc, or the first real one of its shared names.
int effectiveNameId(const TopoArc* arc)
{
    if (arc->getNameID() != -1)
        return arc->getNameID();
    const AlgorithmVectorT<int>& names = arc->getSharedNameIDs();
    for (std::size_t i = 0; i + 1 < names.size(); i += 2)
        if (names[i + 1] != -1)
            return names[i + 1];
    return -1;
}

ArcClass classify(const TopoArc* arc)
{
    const AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    if (common.empty())
        return effectiveNameId(arc) == -1 ? kPureSkeleton : kOwnBoundary;
    if (arc->getLayerID() == -1)
        return kMixed;
    for (std::size_t i = 0; i < common.size(); i += 2)
        if (common[i] == -1)
            return kMixed;
    return kEntityBoundary;
}

bool isBoundaryClass(ArcClass c) { return c == kEntityBoundary || c == kOwnBoundary; }

// The class of each arc, by address, in one flat table of twice as many
// slots as arcs or more (open addressing): the step enters tens of
// thousands of arcs, and a node per arc would be allocated and freed for
// every one. An arc not entered is pure skeleton.
class ArcClassTable {
public:
    explicit ArcClassTable(std::size_t arcs)
    {
        std::size_t slots = 16;
        while (slots < 2 * arcs)
            slots <<= 1;
        m_slots.assign(slots, std::make_pair(static_cast<const TopoArc*>(nullptr), kPureSkeleton));
        m_mask = slots - 1;
    }
    void set(const TopoArc* arc, ArcClass c)
    {
        std::size_t i = first(arc);
        while (m_slots[i].first != nullptr && m_slots[i].first != arc)
            i = (i + 1) & m_mask;
        m_slots[i] = std::make_pair(arc, c);
    }
    ArcClass get(const TopoArc* arc) const
    {
        for (std::size_t i = first(arc); m_slots[i].first != nullptr; i = (i + 1) & m_mask)
            if (m_slots[i].first == arc)
                return m_slots[i].second;
        return kPureSkeleton;
    }

private:
    std::size_t first(const TopoArc* arc) const
    {
        const std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(arc));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 32) & m_mask;
    }

    std::vector<std::pair<const TopoArc*, ArcClass> > m_slots;
    std::size_t m_mask;
};

// The arcs of a piece, ring first, then its islands.
AlgorithmVectorT<TopoArc*> pieceArcs(const NetPolygon* piece) { return boundaryArcs(piece); }

void destroyGeometries(PolygonSplit::GeometryList& list)
{
    for (Geometry* geometry : list)
        GeometryFactory::destoryGeometry(geometry);
    list.clear();
}

void appendEntityLists(const PolygonSplit::GeometryList& geometries, const std::vector<PolygonSplit::EntitySet>& sets,
                       PolygonSplit::EntityLists& ids)
{
    const std::size_t count = std::min(geometries.size(), sets.size());
    // Each list is written in its place: the lists are made once, not
    // copied in.
    const std::size_t base = ids.size();
    ids.resize(base + count);
    for (std::size_t i = 0; i < count; ++i) {
        AlgorithmVectorT<int>& flat = ids[base + i];
        flat.reserve(sets[i].empty() ? 2 : 2 * sets[i].size());
        for (const PolygonSplit::EntityPair& pair : sets[i]) {
            flat.push_back(pair.first);
            flat.push_back(pair.second);
        }
        if (flat.empty()) {
            flat.push_back(-1);
            flat.push_back(-1);
        }
    }
}

// The two end points of an arc, whichever way it runs, for looking arcs up
// by them: equal exactly when the points are (a negative zero is a zero).
struct EndPoints {
    double x0, y0, x1, y1;
    EndPoints(const Geometries::Point& a, const Geometries::Point& b)
    {
        const double ax = a.getX() + 0.0, ay = a.getY() + 0.0, bx = b.getX() + 0.0, by = b.getY() + 0.0;
        const bool aFirst = ax < bx || (ax == bx && ay <= by);
        x0 = aFirst ? ax : bx;
        y0 = aFirst ? ay : by;
        x1 = aFirst ? bx : ax;
        y1 = aFirst ? by : ay;
    }
    bool operator==(const EndPoints& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

struct EndPointsHash {
    std::size_t operator()(const EndPoints& e) const
    {
        const std::hash<double> h;
        std::size_t seed = h(e.x0);
        for (double v : {e.y0, e.x1, e.y1})
            seed ^= h(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

double lineLength(const Geometry* line)
{
    return Algorithm::GeometryAlgorithm::cacGeometryLength(static_cast<const LineString*>(line));
}

} // namespace

namespace SplitEntity {

std::size_t resolveLineEntities(const std::vector<TopoArc*>& lines, std::vector<PolygonSplit::EntitySet>& sets)
{
    std::vector<std::size_t> unmatched;
    for (std::size_t i = 0; i < lines.size() && i < sets.size(); ++i)
        if (sets[i].empty())
            unmatched.push_back(i);
    std::size_t passes = 0;
    // Every pass but the last resolves at least one line, which bounds them.
    while (!unmatched.empty()) {
        ++passes;
        std::vector<std::size_t> still;
        for (std::size_t position : unmatched) {
            TopoArc* arc = lines[position];
            bool took = false;
            for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                if (node == nullptr)
                    continue;
                for (const TopoArc* other : node->getArcSpokes()) {
                    if (other == nullptr || other == arc || other->getID() == -1)
                        continue;
                    arc->setProperty(other, true, true);
                    normalizePairs(arc->getCommonFIDs());
                    normalizePairs(arc->getLinkFIDs());
                    took = true;
                }
            }
            if (took && arc->getID() != -1)
                sets[position] = entitySet(arc);
            if (sets[position].empty())
                still.push_back(position);
        }
        const bool progress = still.size() < unmatched.size();
        unmatched.swap(still);
        if (!progress)
            break;
    }
    return passes;
}

} // namespace SplitEntity

const PolygonSplit::GeometryList& PolygonSplit::getSkeletonLines(EntityLists& ids)
{
    if (m_lineMatchIDs.empty()) {
        if (m_polylineSplitPolygon)
            cacLineMatchIDsVector2();
        else
            cacLineMatchIDsVector();
    }
    if (m_lineMatchIDs.empty()) {
        destroyGeometries(m_skeletonLines);
        return m_skeletonLines;
    }
    appendEntityLists(m_skeletonLines, m_lineMatchIDs, ids);
    return m_skeletonLines;
}

const PolygonSplit::GeometryList& PolygonSplit::getSplitedPolygons(EntityLists& ids)
{
    if (m_polygonMatchIDs.empty())
        cacPolygonMatchIDsVector2();
    if (!m_polygonMatchIDs.empty())
        appendEntityLists(m_splitedPolygons, m_polygonMatchIDs, ids);
    return m_splitedPolygons;
}

const PolygonSplit::GeometryList& PolygonSplit::getCommonBoudaryLines(EntityLists& ids)
{
    appendEntityLists(m_commonLineGeos, m_commonLineMatchIDs, ids);
    return m_commonLineGeos;
}

bool PolygonSplit::cacLineMatchIDsVector()
{
    if (m_skeletonTopology == nullptr || m_skeletonTopology->getTopoArcsSize() == 0 || m_sourcePolygon == nullptr)
        return false;
    if (!m_needSplit) {
        if (m_polylineSplitPolygon)
            return false;
        const Geometries::Polygon* shape = m_sourcePolygon->getPolygonWithIsland();
        m_needSplit = shape != nullptr && shape->getInteriorRingsCount() > 0;
        if (!m_needSplit)
            return false;
    }

    // A. The source boundary joins the skeleton: numbered arcs first (their
    // name id is their number), then the arcs shared with other features.
    const AlgorithmVectorT<TopoArc*> sources = boundaryArcs(m_sourcePolygon);
    std::vector<const TopoArc*> numbered;
    std::vector<const TopoArc*> shared;
    for (const TopoArc* arc : sources) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const bool bothSides = arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr;
        if (bothSides && !arc->getCommonFIDs().empty())
            shared.push_back(arc);
        else
            numbered.push_back(arc);
    }
    auto addCopy = [this](const TopoArc* source, int nameId, bool setName) {
        AlgorithmVectorT<TopoArc*> made;
        m_skeletonTopology->addGeometry(made, source->getLineString(), -1, -1, 0, -1);
        for (TopoArc* arc : made) {
            if (arc == nullptr)
                continue;
            arc->setProperty(source, true, true);
            if (setName)
                arc->setNameID(nameId);
        }
    };
    // The copies are about as many as the skeleton's arcs: they enter the
    // arc index by one packing, which the cleaning run makes anyway.
    m_skeletonTopology->beginArcBatch();
    for (std::size_t i = 0; i < numbered.size(); ++i)
        addCopy(numbered[i], static_cast<int>(i), true);
    for (const TopoArc* arc : shared)
        addCopy(arc, -1, false);
    m_skeletonTopology->endArcBatch();
    if (m_checkNodeOnSourcePolygon)
        m_skeletonTopology->dealNodeArcTopology(kCleaningSteps);
    m_skeletonTopology->buildTopoPolygon();

    // B. Classes, fixed before the pieces hand properties around.
    // Looked up only, never walked: by address (serials are unique).
    std::map<TopoArc*, const TopoArc*, Algorithm::TopoSerialLess> mapped;
    std::vector<TopoArc*> pure;
    std::vector<TopoArc*> mixed;
    std::vector<TopoArc*> own;
    // Creation order: the one fixed order of the lines, their sets and the
    // true-split positions.
    std::vector<std::pair<std::uint64_t, TopoArc*> > bySerial;
    bySerial.reserve(m_skeletonTopology->getTopoArcs().size());
    for (TopoArc* arc : m_skeletonTopology->getTopoArcs())
        if (arc != nullptr)
            bySerial.push_back(std::make_pair(arc->getSerial(), arc));
    const std::vector<TopoArc*> arcs = SplitArcs::inCreationOrder(bySerial);
    ArcClassTable classes(arcs.size());
    for (TopoArc* arc : arcs) {
        const ArcClass c = classify(arc);
        classes.set(arc, c);
        if (c == kPureSkeleton)
            pure.push_back(arc);
        else if (c == kMixed)
            mixed.push_back(arc);
        else if (c == kOwnBoundary)
            own.push_back(arc);
        if (c == kOwnBoundary || c == kMixed) {
            const int name = effectiveNameId(arc);
            // The arcs come in creation order: the end is the hint.
            if (name >= 0 && static_cast<std::size_t>(name) < numbered.size())
                mapped.emplace_hint(mapped.end(), arc, nullptr)->second = numbered[static_cast<std::size_t>(name)];
        }
    }
    auto classOf = [&classes](const TopoArc* arc) { return classes.get(arc); };

    // C. Each piece hands the properties of one of its boundary arcs to
    // its skeleton and mixed arcs.
    for (std::size_t i = 0; i < m_skeletonTopology->getNetPolygonsSize(); ++i) {
        const NetPolygon* piece = m_skeletonTopology->getNetPolygon(i);
        if (piece == nullptr)
            continue;
        const TopoArc* donor = nullptr;
        for (const TopoArc* arc : piece->getTopoArcs())
            if (arc != nullptr && isBoundaryClass(classOf(arc)))
                donor = arc;
        if (donor == nullptr)
            for (const Algorithm::IslandPolygon* island : piece->getIslandPolygons()) {
                if (island == nullptr)
                    continue;
                for (const TopoArc* arc : island->getTopoArcs())
                    if (arc != nullptr && isBoundaryClass(classOf(arc))) {
                        donor = arc;
                        break;
                    }
                if (donor != nullptr)
                    break;
            }
        if (donor == nullptr)
            continue;
        // Boundary arcs never change here, so the donor stays as it is.
        for (TopoArc* arc : pieceArcs(piece)) {
            if (arc == nullptr || arc == donor || isBoundaryClass(classOf(arc)))
                continue;
            arc->setProperty(donor, true, true);
            appendPair(arc->getCommonFIDs(), donor->getLayerID(), donor->getID());
        }
    }

    // D. Boundary entities carried into the pieces they bound.
    std::set<const TopoArc*> updated;
    if (m_updateBoundaryEntityProperty) {
        std::set<TopoArc*> gathered;
        for (const auto& entry : mapped) {
            TopoArc* arc = entry.first;
            const TopoArc* source = entry.second;
            const NetPolygon* left = arc->getLeftPolygon();
            const NetPolygon* right = arc->getRightPolygon();
            const NetPolygon* piece = nullptr;
            if (left != nullptr && right != nullptr)
                piece = TopologyEntityBuild::findNetPolygonEntityInfo(left, arc->getID(), arc->getLayerID()) ? left
                                                                                                              : right;
            else
                piece = left != nullptr ? left : right;
            if (piece != nullptr) {
                for (TopoArc* other : pieceArcs(piece)) {
                    if (other == nullptr || other == arc)
                        continue;
                    updated.insert(other);
                    other->getCommonFIDs().insert(other->getCommonFIDs().end(), source->getCommonFIDs().begin(),
                                                  source->getCommonFIDs().end());
                    appendPair(other->getCommonFIDs(), source->getLayerID(), source->getID());
                    gathered.insert(other);
                }
            } else {
                const TopoPolygon* outside = source->getLeftPolygon() != nullptr
                    ? static_cast<const TopoPolygon*>(source->getLeftPolygon())
                    : static_cast<const TopoPolygon*>(source->getRightPolygon());
                if (outside == nullptr)
                    continue;
                AlgorithmVectorT<int> featureIds;
                AlgorithmVectorT<int> layerIds;
                TopologyEntityBuild::searchPossibleTopoPolygonEntityInfo(outside, featureIds, layerIds);
                if (featureIds.empty())
                    continue;
                arc->setID(featureIds[0]);
                arc->setLayerID(layerIds[0]);
                arc->getCommonFIDs().clear();
                for (std::size_t k = 1; k < featureIds.size(); ++k)
                    appendPair(arc->getCommonFIDs(), layerIds[k], featureIds[k]);
            }
        }
        for (TopoArc* arc : gathered)
            normalizePairs(arc->getCommonFIDs());
    }

    // E. Nodes of the boundary, for the true-split test.
    std::set<const TopoNode*> boundaryNodes;
    if (m_distinguishTrueSplitArc)
        for (const TopoArc* arc : arcs)
            if (isBoundaryClass(classOf(arc))) {
                boundaryNodes.insert(arc->getStartNode());
                boundaryNodes.insert(arc->getEndNode());
            }

    // F. The new skeleton lines and the true splits among them.
    GeometryList lines;
    for (std::size_t i = 0; i < pure.size(); ++i) {
        lines.push_back(pure[i]->getLineString()->clone());
        if (m_distinguishTrueSplitArc && boundaryNodes.count(pure[i]->getStartNode()) == 0 &&
            boundaryNodes.count(pure[i]->getEndNode()) == 0)
            m_trueSplitSkeletonIndex.push_back(i);
    }
    if (m_trueSplitSkeletonIndex.empty()) {
        m_trueSplitSkeletonEnable = false;
        if (pure.size() == 1) {
            m_trueSplitSkeletonIndex.push_back(0);
        } else if (pure.size() == 3) {
            std::size_t shortest = 0;
            for (std::size_t i = 1; i < 3; ++i)
                if (lineLength(lines[i]) < lineLength(lines[shortest]))
                    shortest = i;
            for (std::size_t i = 0; i < 3; ++i)
                if (i != shortest)
                    m_trueSplitSkeletonIndex.push_back(i);
        }
    }

    // G. Line sets; lines without an entity take those of their neighbours
    // at their end nodes, pass after pass.
    m_lineMatchIDs.clear();
    for (TopoArc* arc : pure)
        m_lineMatchIDs.push_back(knownEntitySet(arc));
    SplitEntity::resolveLineEntities(pure, m_lineMatchIDs);

    // H. Boundary lines: mixed arcs, then own boundary arcs.
    for (const TopoArc* arc : mixed) {
        m_commonLineGeos.push_back(arc->getLineString()->clone());
        m_commonLineMatchIDs.push_back(knownEntitySet(arc));
    }
    if (m_boudarySkeletonSplit)
        m_originBoudaryStartIndex = m_commonLineGeos.size();
    for (const TopoArc* arc : own) {
        m_commonLineGeos.push_back(arc->getLineString()->clone());
        m_commonLineMatchIDs.push_back(knownEntitySet(arc));
    }

    // I. The new skeleton lines replace the old ones.
    destroyGeometries(m_skeletonLines);
    m_skeletonLines = lines;

    // J. The source feature drops out of lines that border it among more
    // than one other feature.
    if (isNetPolygon(m_sourcePolygon)) {
        int featureId = -1;
        int layerId = -1;
        if (!TopologyEntityBuild::searchNetPolygonEntityInfo(static_cast<const NetPolygon*>(m_sourcePolygon),
                                                             featureId, layerId)) {
            featureId = -1;
            layerId = -1;
        }
        const EntityPair own(layerId, featureId);
        for (std::size_t i = 0; i < pure.size(); ++i)
            if (updated.count(pure[i]) == 0 && m_lineMatchIDs[i].size() > 2)
                m_lineMatchIDs[i].erase(own);
    }

    // K. The boundary lines follow the skeleton lines unless kept apart.
    if (!m_boudarySkeletonSplit) {
        m_originBoudaryStartIndex += m_skeletonLines.size();
        for (Geometry* line : m_commonLineGeos)
            m_skeletonLines.push_back(line);
        m_commonLineGeos.clear();
        m_lineMatchIDs.insert(m_lineMatchIDs.end(), m_commonLineMatchIDs.begin(), m_commonLineMatchIDs.end());
        m_commonLineMatchIDs.clear();
    }
    return m_needSplit;
}

bool PolygonSplit::cacLineMatchIDsVector2()
{
    if (m_skeletonTopology == nullptr || m_skeletonTopology->getTopoArcsSize() == 0 || m_sourcePolygon == nullptr)
        return false;
    if (!m_needSplit) {
        m_lineMatchIDs.clear();
        for (std::size_t i = 0; i < m_skeletonLines.size(); ++i) {
            EntitySet set;
            set.insert(EntityPair(m_splitEntityLayerID, m_splitEntityFeatureID));
            m_lineMatchIDs.push_back(set);
        }
        return false;
    }

    // 1. The outside arcs: spokes of the split nodes that are not arcs of
    // the source polygon.
    const AlgorithmVectorT<TopoArc*> sourceList = boundaryArcs(m_sourcePolygon);
    const std::set<const TopoArc*> sources(sourceList.begin(), sourceList.end());
    Algorithm::TopoSerialSet<TopoArc> outside;
    for (const TopoNode* node : m_splitNodes)
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && sources.count(spoke) == 0)
                outside.insert(spoke);

    // 2. The skeleton arcs lose every entity.
    for (TopoArc* arc : m_skeletonTopology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        arc->setLayerID(-1);
        arc->getCommonFIDs().clear();
        arc->getLinkFIDs().clear();
        arc->getSharedNameIDs().clear();
    }

    // 3. The outside arcs join them.
    for (const TopoArc* arc : outside) {
        TopoArc* copy = arc->clone();
        copy->setStartNode(nullptr);
        copy->setEndNode(nullptr);
        copy->setLeftPolygon(nullptr);
        copy->setRightPolygon(nullptr);
        m_skeletonTopology->addTopoArc(copy, true, -1, -1);
    }
    if (m_checkNodeOnSourcePolygon)
        m_skeletonTopology->dealNodeArcTopology(kCleaningSteps);

    // 4. Nodes that touch no attributed arc.
    std::set<const TopoNode*> unattributed;
    if (m_distinguishTrueSplitArc)
        for (const TopoArc* arc : m_skeletonTopology->getTopoArcs()) {
            if (arc == nullptr || arc->getLayerID() >= 0)
                continue;
            bool attributed = false;
            const AlgorithmVectorT<int>& common = arc->getCommonFIDs();
            for (std::size_t i = 0; i < common.size(); i += 2)
                if (common[i] >= 0)
                    attributed = true;
            if (!attributed) {
                unattributed.insert(arc->getStartNode());
                unattributed.insert(arc->getEndNode());
            }
        }

    // 5. The skeleton arcs take the entities of the features around them.
    TopoArcSemanticShift shift;
    shift.setTopology(m_skeletonTopology);
    shift.setDefaultInfo(-1, -1);
    shift.setSplitLayerID(-1);
    shift.setComplementary(true);
    shift.setMainSkeletonOptimize(0);
    shift.setFlowShiftStyle(0);
    shift.process();

    // 6. The dealt arcs are the new skeleton lines.
    destroyGeometries(m_skeletonLines);
    m_lineMatchIDs.clear();
    const AlgorithmVectorT<TopoArc*>& dealt = shift.getDealArcs();
    for (std::size_t d = 0; d < dealt.size(); ++d) {
        const TopoArc* arc = dealt[d];
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const std::size_t position = m_skeletonLines.size();
        m_skeletonLines.push_back(arc->getLineString()->clone());
        m_lineMatchIDs.push_back(entitySet(arc));
        if (m_distinguishTrueSplitArc && unattributed.count(arc->getStartNode()) == 0 &&
            unattributed.count(arc->getEndNode()) == 0)
            m_trueSplitSkeletonIndex.push_back(position);
    }
    return m_needSplit;
}

bool PolygonSplit::cacPolygonMatchIDsVector2()
{
    if (m_sourcePolygon == nullptr || m_splitedPolygons.empty())
        return false;
    const AlgorithmVectorT<TopoArc*>& ring = m_sourcePolygon->getTopoArcs();
    m_polygonMatchIDs.clear();
    if (m_splitedPolygons.size() == 1) {
        const TopoArc* first = ring.empty() ? nullptr : ring[0];
        m_polygonMatchIDs.push_back(first != nullptr ? knownEntitySet(first) : EntitySet());
        return true;
    }
    if (m_splitTopology == nullptr)
        return false;
    // A piece's lone arc is matched to the source ring arc with the same
    // end points, vertex count and vertex next to an end. Candidates are
    // looked up by their end points; only when two ring arcs both match
    // does the envelope index decide, which lists them in the order the
    // match has always been taken in.
    // The ring arcs of equal end points are chained in ring order through
    // one list of links, and the first of each chain stands in one flat
    // open-addressed table of twice as many slots as ring arcs or more,
    // whose slot compares the end points of the arc it holds: neither the
    // end points nor their arcs take an allocation or a copy each.
    const std::size_t kNoArc = ~std::size_t(0);
    std::size_t slotCount = 16;
    while (slotCount < 2 * ring.size())
        slotCount <<= 1;
    const std::size_t slotMask = slotCount - 1;
    std::vector<std::size_t> chainStart(slotCount, kNoArc);
    const EndPointsHash endsHash;
    auto endsOf = [](const TopoArc* arc) { return EndPoints(arc->getStartPoint(), arc->getEndPoint()); };
    // The slot of the chain of the end points, or the empty slot where it
    // would start.
    auto slotOf = [&](const EndPoints& ends) -> std::size_t& {
        std::size_t i = endsHash(ends) & slotMask;
        while (chainStart[i] != kNoArc && !(endsOf(ring[chainStart[i]]) == ends))
            i = (i + 1) & slotMask;
        return chainStart[i];
    };
    // Each arc goes in front of its chain, the ring taken from its end, so
    // that every chain runs in ring order.
    std::vector<std::size_t> nextSameEnds(ring.size(), kNoArc);
    for (std::size_t r = ring.size(); r-- > 0;) {
        const TopoArc* arc = ring[r];
        if (arc == nullptr || arc->getPointsCount() < 2)
            continue;
        std::size_t& start = slotOf(endsOf(arc));
        nextSameEnds[r] = start;
        start = r;
    }
    typedef Algorithm::RTree<const TopoArc*, double, 2, double, 8, 4> ArcTree;
    std::unique_ptr<ArcTree> index;
    auto byEnvelope = [&](const TopoArc* arc, const std::function<bool(const TopoArc*)>& same) -> const TopoArc* {
        if (index == nullptr) {
            index.reset(new ArcTree());
            for (const TopoArc* source : ring) {
                if (source == nullptr || source->getPointsCount() < 2)
                    continue;
                const Geometries::Envelope box = source->getEnvelope();
                const double lo[2] = {box.getMinX(), box.getMinY()};
                const double hi[2] = {box.getMaxX(), box.getMaxY()};
                index->insertRect(lo, hi, source);
            }
        }
        const Geometries::Envelope box = arc->getEnvelope();
        const double lo[2] = {box.getMinX(), box.getMinY()};
        const double hi[2] = {box.getMaxX(), box.getMaxY()};
        for (const TopoArc* source : index->searchRect(lo, hi))
            if (same(source))
                return source;
        return nullptr;
    };
    auto sameArc = [](const TopoArc* arc, const TopoArc* source) {
        const std::size_t count = arc->getPointsCount();
        if (count != source->getPointsCount() || count < 2)
            return false;
        const bool forward = arc->getStartPoint() == source->getStartPoint() && arc->getEndPoint() == source->getEndPoint();
        const bool backward = arc->getStartPoint() == source->getEndPoint() && arc->getEndPoint() == source->getStartPoint();
        if (!forward && !backward)
            return false;
        if (count == 2)
            return true;
        return arc->getPoint(1) == source->getPoint(1) || arc->getPoint(1) == source->getPoint(count - 2);
    };
    for (std::size_t i = 0; i < m_splitTopology->getNetPolygonsSize() && i < m_splitedPolygons.size(); ++i) {
        const NetPolygon* piece = m_splitTopology->getNetPolygon(i);
        const TopoArc* match = nullptr;
        if (piece != nullptr)
            for (const TopoArc* arc : piece->getTopoArcs()) {
                if (arc == nullptr)
                    continue;
                const bool alone = (arc->getLeftPolygon() == piece && arc->getRightPolygon() == nullptr) ||
                    (arc->getRightPolygon() == piece && arc->getLeftPolygon() == nullptr);
                if (!alone || arc->getPointsCount() < 2)
                    continue;
                const std::size_t start = slotOf(endsOf(arc));
                if (start == kNoArc)
                    continue;
                const TopoArc* first = nullptr;
                bool several = false;
                for (std::size_t r = start; r != kNoArc; r = nextSameEnds[r])
                    if (sameArc(arc, ring[r])) {
                        const TopoArc* source = ring[r];
                        several = first != nullptr;
                        first = first != nullptr ? first : source;
                        if (several)
                            break;
                    }
                match = several ? byEnvelope(arc, [&](const TopoArc* source) { return sameArc(arc, source); })
                                : first;
                if (match != nullptr)
                    break;
            }
        m_polygonMatchIDs.push_back(match != nullptr ? knownEntitySet(match) : EntitySet());
    }
    if (m_polygonMatchIDs.size() >= 2) {
        EntitySet common = m_polygonMatchIDs[0];
        for (std::size_t i = 1; i < m_polygonMatchIDs.size() && !common.empty(); ++i) {
            EntitySet next;
            std::set_intersection(common.begin(), common.end(), m_polygonMatchIDs[i].begin(),
                                  m_polygonMatchIDs[i].end(), std::inserter(next, next.begin()));
            common.swap(next);
        }
        for (EntitySet& set : m_polygonMatchIDs)
            for (const EntityPair& pair : common)
                set.erase(pair);
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
