// The land-use processor's split balancing: the split lands (the
// only-merged ones) shared out among their neighbours so that every
// first-level class keeps its area within its ratio range, then cut with
// those shares in a local topology and the parts handed to the neighbours.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <CartoKernel/network/CriticMethodWeight.h>
#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

// Hands a topology back through its own destroy function, so that each early return in the
// functions below releases it.
struct BalanceTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, BalanceTopologyRelease> BalanceTopologyPtr;

// Topology entities carry int ids, so a land id is cut to its low 32 bits. An id read back from a
// face must be compared with the result of this function, not with the land id itself.
int balanceFeatureId(std::uint64_t land)
{
    return static_cast<int>(static_cast<std::uint32_t>(land));
}

// Upper bound on the adjusting loop. The count starts at 0 and is tested after the call, so
// mergeSplitAdjust runs at most 10001 times.
constexpr int kBalanceAdjustLimit = 10000;

// The faces of the cut by the receiver they belong to (a receiver carried
// by several faces gets all of them), with the area each receiver gets and
// the total. A face whose arcs name no receiver belongs to the receiver
// whose geometry holds a point inside it. Faces the cut left to the split
// land itself (slivers at its free ends) join a receiver they share an arc
// with; false when one reaches none.
bool balanceFaceParts(Topology& topology, std::uint64_t land, const LandUseGeometry::LandGeometryMap& holders,
                      const std::map<std::uint64_t, double>& receivers,
                      std::map<std::uint64_t, std::vector<const Geometries::Polygon*>>& parts,
                      std::map<std::uint64_t, double>& owned, double& after)
{
    // In face order, so that the run does not depend on where faces live.
    std::vector<std::pair<const NetPolygon*, std::uint64_t>> faceOwner;
    std::vector<const NetPolygon*> left;
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i) {
        const NetPolygon* polygon = topology.getNetPolygon(i);
        int fid = -1, layer = -1;
        const bool named = Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, fid, layer);
        const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs = polygon->getTopoArcs();
        // A face of one unshared arc and no islands is passed over. Its area is missing from the
        // total, so splitLand's area comparison notices when it mattered.
        if (arcs.size() == 1 && arcs[0]->getCommonFIDs().empty() && polygon->getIslandPolygonSize() == 0)
            continue;
        // The outline is dereferenced further down, so a face without one has to be dropped here.
        if (polygon->getPolygonWithIsland() == nullptr)
            continue;
        bool known = false;
        // Layer 0 holds the receivers and layer 1 the split land, as splitLand adds them. A layer
        // 0 face whose id matches no receiver falls through to the search by geometry.
        if (named && layer == 0)
            for (const auto& receiver : receivers)
                if (balanceFeatureId(receiver.first) == fid) {
                    faceOwner.emplace_back(polygon, receiver.first);
                    known = true;
                    break;
                }
        if (known)
            continue;
        // The holders include the split land as well as the receivers, so the search may also
        // answer with the land itself; such a face waits in the left list. A face found in no
        // holder is counted nowhere.
        std::uint64_t holder = land;
        if (named && layer == 1) {
            left.push_back(polygon);
        } else if (LandUseGeometry::findFaceLand(polygon, holders, holder)) {
            if (holder == land)
                left.push_back(polygon);
            else
                faceOwner.emplace_back(polygon, holder);
        }
    }
    // Sweeps repeat because a face may reach a receiver only through another left face: if B
    // touches only A and A touches a receiver, B can join once A has. A sweep that joins nothing
    // ends the loop.
    for (bool changed = !left.empty(); changed;) {
        changed = false;
        for (auto face = left.begin(); face != left.end();) {
            bool joined = false;
            // The first owned face sharing an arc decides the receiver, so the order of the owner
            // list settles ties.
            for (std::size_t k = 0; k < faceOwner.size(); ++k)
                if (Algorithm::TopologyUtil::hasCommonArc(*face, faceOwner[k].first)) {
                    faceOwner.emplace_back(*face, faceOwner[k].second);
                    joined = true;
                    break;
                }
            if (joined) {
                face = left.erase(face);
                changed = true;
            } else {
                ++face;
            }
        }
    }
    // Returning before the results are filled leaves parts, owned and after untouched on failure.
    if (!left.empty())
        return false;
    after = 0;
    for (const auto& face : faceOwner) {
        const Geometries::Polygon* outline = face.first->getPolygonWithIsland();
        // Only pointers to the outlines are stored. The caller must clone or unite them while the
        // topology is still alive.
        parts[face.second].push_back(outline);
        owned[face.second] += outline->getAera();
        after += outline->getAera();
    }
    return true;
}

} // namespace

// Works in three steps that must keep their order: first shares for every live split land, then
// the adjustment of those shares, then the cuts that read them. True means that there were split
// lands and other lands to balance, not that a cut succeeded.
bool LandUseProcessor::mergeSplitWholeBalance()
{
    // The split lands still live: one merged away earlier stands in its
    // host's area and is not cut again.
    LandSet split;
    for (LandId land : m_onlyMergedIDs)
        if (m_mergedIDsMap.count(land) != 0)
            split.insert(land);
    if (split.empty())
        return false;
    LandSet others;
    for (const auto& live : m_mergedIDsMap)
        if (split.count(live.first) == 0)
            others.insert(live.first);
    if (others.empty())
        return false;

    ClassAreaMap splitAreas, otherAreas;
    cacSmallArea(split, splitAreas);
    cacSmallArea(others, otherAreas);
    double splitTotal = 0;
    for (const auto& entry : splitAreas)
        splitTotal += entry.second;
    // Class totals as if the split lands still counted under their own class: 90 in other lands
    // and 10 in split lands give 100.
    ClassAreaMap wholeAreas = otherAreas;
    for (const auto& entry : splitAreas)
        wholeAreas[entry.first] += entry.second;

    LandSet proportional, weighted;
    for (LandId land : split) {
        std::vector<double> shares;
        const char code = cacLocalSplitArea(land, shares);
        const auto neighbours = m_fidNeighborMap.find(land);
        std::vector<LandId> order;
        // shares[i] belongs to order[i], so the neighbour order is stored next to the shares.
        // Shares that do not match the neighbours in number are cleared, and splitLand then
        // refuses the land.
        if (neighbours != m_fidNeighborMap.end() && shares.size() == neighbours->second.size())
            order.assign(neighbours->second.begin(), neighbours->second.end());
        else
            shares.clear();
        // A land that already has shares keeps them and is not put up for cutting again in this
        // call.
        if (!m_splitAreaMap.emplace(land, shares).second)
            continue;
        m_splitNeighbourMap[land] = order;
        // Codes 0 and 1 enter neither set: without shares, or with a single receiver, there is
        // nothing to cut.
        if (code == 2)
            proportional.insert(land);
        else if (code == 3)
            weighted.insert(land);
        // The same shares seen from the receiving side: for each neighbour, the split lands it
        // takes from and how much.
        for (std::size_t i = 0; i < order.size(); ++i)
            m_splitDeltaAreaMap[order[i]].emplace_back(land, shares[i]);
    }

    adjustSplitShares(splitTotal, weighted, splitAreas, wholeAreas);


    LandSet cut = weighted;
    cut.insert(proportional.begin(), proportional.end());
    for (LandId land : cut) {
        note("splitLand curFID:" + std::to_string(land));
        // The result is not needed here: a land that could not be cut stays live with its geometry
        // unchanged.
        splitLand(land);
    }
    return true;
}

// Calls mergeSplitAdjust until it reports no more to do or the limit is reached, and returns the
// number of calls made. If the third call is the last, the noted count is 2 and the result is 3.
std::uint64_t LandUseProcessor::adjustSplitShares(double splitTotal, const LandSet& weighted,
                                                 const ClassAreaMap& splitAreas, const ClassAreaMap& wholeAreas)
{
    // Declared outside the loop so that it lasts across all rounds of one adjustment.
    LandSet exhausted;
    int counter = 0;
    for (;;) {
        // Set before the call, so the member already holds the number of the round while
        // mergeSplitAdjust runs.
        m_splitAdjustCalls = static_cast<std::uint64_t>(counter) + 1;
        const bool more = mergeSplitAdjust(splitTotal, weighted, splitAreas, wholeAreas, exhausted);
        if (counter == kBalanceAdjustLimit || !more)
            break;
        ++counter;
    }
    // Of the loop's progress only its last count and ratio table are kept.
    note("whileCount:" + std::to_string(counter));
    for (const std::string& line : m_ratioTable)
        note(line);
    note("mergeSplitAdjust final!");
    return m_splitAdjustCalls;
}

// Adds the measured area of each land to its first-level class without clearing what the map
// already holds. Lands with no code or no first-level class are left out, so the totals may be
// smaller than the whole area.
void LandUseProcessor::cacSmallArea(const LandSet& lands, ClassAreaMap& areas)
{
    for (LandId land : lands) {
        const std::string& code = m_featureAttributeMap.at(land);
        if (code.empty())
            continue;
        const std::string firstLevel = firstLevelClass(code);
        if (firstLevel.empty())
            continue;
        areas[firstLevel] += Algorithm::GeometryAlgorithm::cacGeometryArea(m_featureGeoMap.at(land));
    }
}

// Fills one share per neighbour, in the order of the neighbour set, and returns how they were
// found: 0 for no shares, 1 for a single receiver, 2 for shares in proportion to area, 3 for
// shares weighted by area and common border.
char LandUseProcessor::cacLocalSplitArea(LandId land, std::vector<double>& shares)
{
    const auto geometry = m_featureGeoMap.find(land);
    const auto entry = m_fidNeighborMap.find(land);
    if (geometry == m_featureGeoMap.end() || entry == m_fidNeighborMap.end() || entry->second.empty())
        return 0;
    const LandSet& neighbours = entry->second;
    CandidateList candidates;
    cacSmallLandNeighborArea(neighbours, candidates, land, false);
    // Split lands take no share of each other: one cut earlier is no longer
    // live, and one left uncut would not stay as it was.
    LandSet targets;
    for (const auto& candidate : candidates)
        if (m_onlyMergedIDs.count(candidate.first) == 0)
            targets.insert(candidate.first);
    if (targets.empty())
        return 0;
    const double area = m_featureAreaMap.at(land);
    if (neighbours.size() == 1) {
        shares.push_back(area);
        return 1;
    }
    // The zeros keep the shares in step with the neighbours: for neighbours 3, 5, 8 with only 5 a
    // target and an area of 40, the shares are 0, 40, 0.
    if (targets.size() == 1) {
        for (LandId neighbour : neighbours)
            shares.push_back(targets.count(neighbour) != 0 ? area : 0.0);
        return 1;
    }
    // One value per neighbour: the target's area, 0 for a neighbour that is
    // no target or whose code compresses to nothing.
    std::vector<double> values;
    CodeSet codes;
    LandSet weighedTargets;
    for (LandId neighbour : neighbours) {
        std::string code = m_featureAttributeMap.at(neighbour);
        getCompressedAttribute(code);
        // A zero is stored instead of skipping the neighbour, because the position in the list is
        // what ties a value to its neighbour.
        if (code.empty() || targets.count(neighbour) == 0) {
            values.push_back(0);
            continue;
        }
        values.push_back(m_featureAreaMap.at(neighbour));
        codes.insert(code);
        weighedTargets.insert(neighbour);
    }
    if (codes.empty())
        return 0;
    // When all weighed targets compress to one code, area alone decides. Values 30, 0, 10 and a
    // land of 8 give shares 6, 0, 2.
    if (codes.size() == 1) {
        double sum = 0;
        for (double value : values)
            sum += value;
        // Guards the division below; written this way it also turns away a sum that is not a
        // number.
        if (!(sum > 0))
            return 0;
        for (double value : values)
            shares.push_back(value / sum * area);
        return 2;
    }
    std::vector<double> lengths;
    cacCommonEdgeLength(land, weighedTargets, lengths);
    // Both criteria need one score per neighbour, so the areas stand in when no lengths could be
    // measured.
    if (lengths.empty())
        lengths = values;
    CartoKernel::CriticMethodWeight critic;
    CartoKernel::CriticMethodWeight::Scores areaScores, lengthScores;
    for (double value : values)
        areaScores.push_back(value);
    for (double length : lengths)
        lengthScores.push_back(length);
    // The CRITIC method weighs each criterion by how much its scores vary and how little it agrees
    // with the other one. The resulting importance of each neighbour scales the land's area into
    // its share.
    critic.addSourceScores(areaScores, true);
    critic.addSourceScores(lengthScores, true);
    critic.setProcessMode(2);
    critic.process();
    for (std::size_t i = 0; i < values.size(); ++i)
        shares.push_back(area * critic.cacImportance(i, 3));
    return 3;
}

// Appends the length of border the land shares with each neighbour, in the order of the neighbour
// set and with 0 for a neighbour that is no target. Either every neighbour gets an entry or
// nothing is appended.
void LandUseProcessor::cacCommonEdgeLength(LandId land, const LandSet& targets, std::vector<double>& lengths)
{
    const auto geometry = m_featureGeoMap.find(land);
    const auto entry = m_fidNeighborMap.find(land);
    if (geometry == m_featureGeoMap.end() || entry == m_fidNeighborMap.end() || entry->second.empty())
        return;
    const LandSet& neighbours = entry->second;
    const std::size_t start = lengths.size();
    // A sole neighbour is credited with the full length of the land's geometry, without building a
    // topology.
    if (neighbours.size() == 1) {
        lengths.push_back(Algorithm::GeometryAlgorithm::cacGeometryLength(geometry->second));
        return;
    }
    if (targets.size() == 1) {
        const double length = Algorithm::GeometryAlgorithm::cacGeometryLength(geometry->second);
        for (LandId neighbour : neighbours)
            lengths.push_back(targets.count(neighbour) != 0 ? length : 0.0);
        return;
    }
    BalanceTopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    for (LandId neighbour : neighbours) {
        const Geometry* other = m_featureGeoMap.at(neighbour);
        if (other == nullptr)
            continue;
        if (targets.count(neighbour) == 0) {
            lengths.push_back(0);
            continue;
        }
        // One topology serves all pairs. It is emptied before each, so that arcs of the previous
        // neighbour are not measured again.
        topology->clear(false);
        topology->addGeometry(geometry->second, 0, -1, 0, -1);
        topology->addGeometry(other, 1, -1, 0, -1);
        topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
        double shared = 0;
        // With just the land and one neighbour loaded, an arc that names a common feature is
        // border between the two.
        for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (!arc->getCommonFIDs().empty())
                shared += arc->getLineString()->getLength();
        lengths.push_back(shared);
    }
    // A neighbour without a geometry left no entry, which would shift all later lengths by one
    // place. Two lengths for three neighbours are therefore dropped altogether.
    if (lengths.size() - start != neighbours.size())
        lengths.resize(start);
}

// Cuts the land by its stored shares and hands the parts to the receivers. The member maps are
// written only after the cut has been checked and every new geometry made, so a false result
// leaves the land and its neighbours as they were.
bool LandUseProcessor::splitLand(LandId land)
{
    const auto geometry = m_featureGeoMap.find(land);
    const auto entry = m_fidNeighborMap.find(land);
    const auto shareEntry = m_splitAreaMap.find(land);
    const auto order = m_splitNeighbourMap.find(land);
    if (geometry == m_featureGeoMap.end() || entry == m_fidNeighborMap.end() || shareEntry == m_splitAreaMap.end() ||
        order == m_splitNeighbourMap.end() || entry->second.empty() || shareEntry->second.empty())
        return false;
    const std::vector<double>& shares = shareEntry->second;
    const std::vector<LandId>& neighbours = order->second;
    std::size_t positive = 0;
    for (double share : shares)
        if (share > 0)
            ++positive;
    // A cut needs at least two takers. This is counted anew because the shares may have been
    // adjusted since they were first worked out.
    if (positive <= 1)
        return false;

    BalanceTopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    std::map<LandId, double> receivers;
    // Grows into the area of the land plus that of all receivers, the figure the faces must add up
    // to after the cut.
    double before = m_featureAreaMap.at(land);
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        // Neighbours without a share stay out of the topology, so the cut has no face of theirs to
        // alter.
        if (shares[i] == 0)
            continue;
        topology->addGeometry(m_featureGeoMap.at(neighbours[i]), balanceFeatureId(neighbours[i]), 0, 0, -1);
        receivers.emplace(neighbours[i], shares[i]);
        before += m_featureAreaMap.at(neighbours[i]);
    }
    // The layer number is what later tells the faces apart: 0 for receivers, 1 for the land. The
    // calls to findLandNetPolygon and balanceFaceParts depend on the same numbers.
    topology->addGeometry(geometry->second, balanceFeatureId(land), 1, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
    NetPolygon* face = LandUseGeometry::findLandNetPolygon(*topology, geometry->second, 1, balanceFeatureId(land));
    if (face == nullptr)
        return false;

    CartoKernel::PolygonSplitAggregate split;
    split.setFuzzyTolerance(m_fuzzyTolerance);
    split.setIntersectionEpsilon(m_intersectionEpsilon);
    split.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // The cut is made in this same topology, whose faces are read afterwards; the smart pointer
    // keeps ownership.
    split.setTopology(topology.get());
    split.setUpdateBoundaryEntityProperty(true);
    split.setUpdateInsertPreparedArc(false);
    split.setRemoveSourceTopoPolygonArc(true);
    split.addSplitLayerID(1);
    split.setSourcePolygon(face);
    // The same layer and id under which the land was added, so that pieces left to it can be
    // recognised as its own.
    split.setSplitEntityInfo(1, balanceFeatureId(land));
    split.setWeightSplitArc(true);
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        if (!(shares[i] > 0))
            continue;
        NetPolygon* theirs = LandUseGeometry::findLandNetPolygon(*topology, m_featureGeoMap.at(neighbours[i]), 0,
                                                                 balanceFeatureId(neighbours[i]));
        // The weight is the share as an area, not a fraction. A receiver whose face is not found
        // gets no weight but still has to pass the area checks below.
        if (theirs != nullptr)
            split.addNeighborPolygonWeight(theirs, shares[i]);
    }
    split.splitAggregate(true);
    split.setSourcePolygon(nullptr);

    std::map<LandId, std::vector<const Geometries::Polygon*>> parts;
    std::map<LandId, double> owned;
    double after = 0;
    // Geometries for placing faces whose arcs name nobody. The land is among them so that its own
    // leftovers are not taken for a receiver's.
    LandUseGeometry::LandGeometryMap holders;
    holders.emplace(land, geometry->second);
    for (const auto& receiver : receivers)
        holders.emplace(receiver.first, m_featureGeoMap.at(receiver.first));
    if (!balanceFaceParts(*topology, land, holders, receivers, parts, owned, after))
        return false;
    // The cut must keep the area of the land and its receivers (up to the
    // topology's snapping), and every receiver must keep at least its own
    // area: a face of one receiver carried by another would make the two
    // overlap. Otherwise nothing is changed.
    if (parts.empty() || std::fabs(after - before) > 1e-6 * before)
        return false;
    // A receiver that got no face reads as 0 here and is refused unless its own area is within the
    // tolerance. With a total of 1000 the tolerance is 0.001.
    for (const auto& receiver : receivers)
        if (owned[receiver.first] < m_featureAreaMap.at(receiver.first) - 1e-6 * before)
            return false;

    // New geometries are gathered here first, since a failure halfway through must not leave some
    // receivers enlarged and others not.
    std::map<LandId, Geometry*> made;
    for (const auto& receiverParts : parts) {
        Geometry* result = nullptr;
        if (receiverParts.second.size() == 1) {
            // Cloned because the outline is only borrowed from the face, while the result must
            // outlive the topology.
            result = receiverParts.second.front()->clone();
        } else {
            std::unique_ptr<Geometries::MultiPolygon, Geometries::GeometryDestroyer> all(
                GeometryFactory::createMultiPolygon());
            for (const Geometries::Polygon* part : receiverParts.second)
                all->addPolygon(*part);
            // The union dissolves the borders between a receiver's old area and the pieces it
            // gained. The collecting multipolygon is released at the end of the block.
            result = GeosBridge::GeometryAlgo::unaryUnion(all.get());
        }
        if (result == nullptr) {
            // Geometries made for earlier receivers have no other owner yet, so they are destroyed
            // before giving up.
            for (auto& done : made)
                GeometryFactory::destoryGeometry(done.second);
            return false;
        }
        made.emplace(receiverParts.first, result);
    }
    // From here nothing is refused any more. Each receiver gets its measured area and new
    // geometry, and forgets the land as a neighbour.
    for (const auto& result : made) {
        updateAreaInfo(result.first, Algorithm::GeometryAlgorithm::cacGeometryArea(result.second));
        replaceGeometry(result.first, result.second);
        m_fidNeighborMap.at(result.first).erase(land);
    }
    // Being in this map is what makes a land live, so erasing the entry takes the cut land out of
    // later passes. Its group is not added to any receiver, since no single one holds its area.
    m_mergedIDsMap.erase(land);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
