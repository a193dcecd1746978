// The land-use processor's split merge: a land dissolved into its
// neighbours, cut along its skeleton in a local topology of the land and its
// neighbours, each piece handed to the neighbour it borders.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <CartoKernel/split/PolygonSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

struct SplitTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Land IDs travel through a topology as their low 32 bits.
int splitFeatureId(std::uint64_t land)
{
    return static_cast<int>(static_cast<std::uint32_t>(land));
}

// The union of the polygons of the faces and of the geometry (null for
// none); the faces and the geometry keep theirs.
Geometry* splitUnion(const std::vector<NetPolygon*>& faces, Geometry* geometry)
{
    std::unique_ptr<Geometries::MultiPolygon, Geometries::GeometryDestroyer> all(
        GeometryFactory::createMultiPolygon());
    for (NetPolygon* face : faces)
        LandUseGeometry::addPolygonParts(face->getPolygonWithIsland(), *all);
    LandUseGeometry::addPolygonParts(geometry, *all);
    Geometry* united = all->getCount() != 0 ? GeosBridge::GeometryAlgo::unaryUnion(all.get()) : nullptr;
    all->clear(false);
    return united;
}

// The owner of a face of the local topology, judged by a point inside it:
// the land itself (a piece: isPiece), one of the neighbours, or none (the
// land's own ID: outside all of them).
std::uint64_t splitFaceOwner(const NetPolygon* polygon, std::uint64_t land, Geometry* own,
                             const std::map<std::uint64_t, Geometry*>& neighbours, bool& isPiece)
{
    LandUseGeometry::LandGeometryMap lands(neighbours.begin(), neighbours.end());
    lands[land] = own;
    std::uint64_t owner = land;
    isPiece = LandUseGeometry::findFaceLand(polygon, lands, owner) && owner == land;
    return owner;
}

} // namespace

void LandUseProcessor::mergeSplitLand(LandId land)
{
    if (isOnlyMergedFeature(land))
        return;
    if (m_mergedIDsMap.count(land) == 0) {
        note("---mergeSplitLand id is not in _MergedIDsMap" + std::to_string(land) + ".");
        return;
    }
    const LandSet neighbours = m_fidNeighborMap.at(land);
    if (neighbours.empty())
        return;
    std::map<LandId, Geometry*> mergeable;
    std::map<LandId, Geometry*> all;
    for (LandId neighbour : neighbours) {
        Geometry* geometry = m_featureGeoMap.at(neighbour);
        all.emplace(neighbour, geometry);
        if (m_unMergeAttributes.empty() || m_unMergeAttributes.count(m_featureAttributeMap.at(neighbour)) == 0)
            mergeable.emplace(neighbour, geometry);
    }
    // Only neighbours of unmerged classes: all of them take a share.
    if (mergeable.empty())
        mergeable = all;

    std::map<LandId, Geometry*> result;
    Geometry* remainder = nullptr;
    const SplitOutcome outcome = buildLocalTopo(land, mergeable, result, remainder);
    if (outcome == SplitOutcome::Nothing)
        return;
    for (const auto& entry : result) {
        updateAreaInfo(entry.first, Algorithm::GeometryAlgorithm::cacGeometryArea(entry.second));
        replaceGeometry(entry.first, entry.second);
        all[entry.first] = entry.second;
    }
    if (outcome == SplitOutcome::Part) {
        // What reached no neighbour stays with the land, which stays live.
        updateAreaInfo(land, Algorithm::GeometryAlgorithm::cacGeometryArea(remainder));
        replaceGeometry(land, remainder);
    }
    linkByCommonVertices(all);
    if (outcome == SplitOutcome::All) {
        for (LandId neighbour : neighbours)
            m_fidNeighborMap.at(neighbour).erase(land);
        m_mergedIDsMap.erase(land);
    }
}

void LandUseProcessor::linkByCommonVertices(const std::map<LandId, Geometry*>& lands)
{
    std::map<LandId, std::vector<Geometries::Point*>> points;
    for (const auto& entry : lands)
        points.emplace(entry.first, LandUseGeometry::collectGeometryPoints(entry.second));
    for (const auto& own : points) {
        LandUseGeometry::LandIndex index;
        LandUseGeometry::buildPointIndex(own.second, index);
        LandSet& neighbours = m_fidNeighborMap.at(own.first);
        for (const auto& other : points)
            if (other.first != own.first && LandUseGeometry::hasTwoIndexedPoints(other.second, index))
                neighbours.insert(other.first);
    }
}

LandUseProcessor::SplitOutcome LandUseProcessor::buildLocalTopo(LandId land,
                                                                const std::map<LandId, Geometry*>& neighbours,
                                                                std::map<LandId, Geometry*>& result,
                                                                Geometry*& remainder)
{
    remainder = nullptr;
    if (neighbours.empty())
        return SplitOutcome::Nothing;
    Geometry* own = m_featureGeoMap.at(land);
    if (neighbours.size() == 1) {
        GeometryList pair;
        pair.push_back(neighbours.begin()->second);
        pair.push_back(own);
        Geometry* united = mergeGeometry(pair, 0);
        if (united == nullptr)
            return SplitOutcome::Nothing;
        result.emplace(neighbours.begin()->first, united);
        return SplitOutcome::All;
    }

    std::unique_ptr<Topology, SplitTopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    for (const auto& entry : neighbours)
        topology->addGeometry(entry.second, splitFeatureId(entry.first), -1, 0, -1);
    topology->addGeometry(own, splitFeatureId(land), -1, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);

    NetPolygon* face = LandUseGeometry::findLandNetPolygon(*topology, own, -1, splitFeatureId(land));
    const std::size_t boundaryArcs = face != nullptr ? face->getTopoArcs().size() : 0;
    if (boundaryArcs == 0)
        return SplitOutcome::Nothing;

    if (boundaryArcs == 1) {
        // The land is bounded by one closed arc: it goes whole to the land
        // on the arc's other side.
        const TopoArc* arc = face->getTopoArcs()[0];
        if (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr) {
            note("possible error222!");
            return SplitOutcome::Nothing;
        }
        const NetPolygon* other = arc->getLeftPolygon() == face ? arc->getRightPolygon() : arc->getLeftPolygon();
        bool isPiece = false;
        const LandId host = splitFaceOwner(other, land, own, neighbours, isPiece);
        if (host == land) {
            note("possible error11111!");
            return SplitOutcome::Nothing;
        }
        GeometryList pair;
        pair.push_back(neighbours.at(host));
        pair.push_back(own);
        Geometry* united = mergeGeometry(pair, 0);
        if (united == nullptr)
            return SplitOutcome::Nothing;
        result.emplace(host, united);
        return SplitOutcome::All;
    }

    return cutAlongSkeleton(*topology, face, land, neighbours, result, remainder);
}

LandUseProcessor::SplitOutcome LandUseProcessor::cutAlongSkeleton(Topology& topology, NetPolygon* face, LandId land,
                                                                  const std::map<LandId, Geometry*>& neighbours,
                                                                  std::map<LandId, Geometry*>& result,
                                                                  Geometry*& remainder)
{
    Geometry* own = m_featureGeoMap.at(land);
    // The skeleton of the land's face cut into the topology; the lines are
    // copied before the insertion changes the faces.
    {
        CartoKernel::PolygonSplit split;
        split.setFuzzyTolerance(m_fuzzyTolerance);
        split.setIntersectionEpsilon(m_intersectionEpsilon);
        split.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
        split.setSourcePolygon(face);
        split.calcSkeletonLines();
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        LandUseGeometry::collectAllLineStrings(split.getSkeletonLines(), lines, &m_diagnostics);
        split.setSourcePolygon(nullptr);
        Algorithm::AlgorithmVectorT<TopoArc*> arcs;
        for (Geometries::LineString* line : lines)
            arcs.push_back(TopoArc::createArc(line, true));
        if (!arcs.empty())
            topology.updateAddArc(arcs, true, 0.2);
    }

    // The faces after the cut: the pieces of the land (in face order) and
    // the faces of the neighbours.
    std::vector<NetPolygon*> pieces;
    std::map<const NetPolygon*, LandId> faceOwner;
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i) {
        NetPolygon* polygon = topology.getNetPolygon(i);
        bool isPiece = false;
        const LandId owner = splitFaceOwner(polygon, land, own, neighbours, isPiece);
        if (isPiece)
            pieces.push_back(polygon);
        else if (owner != land)
            faceOwner.emplace(polygon, owner);
    }
    std::map<const NetPolygon*, LandId> receiver;
    const std::set<const NetPolygon*> pieceSet(pieces.begin(), pieces.end());
    // The land's boundary arcs as the topology holds them after the cut: a
    // piece on one side, a neighbour's face on the other. A piece goes to
    // the neighbour of its first such arc.
    for (const TopoArc* arc : topology.getTopoArcs()) {
        const NetPolygon* left = arc->getLeftPolygon();
        const NetPolygon* right = arc->getRightPolygon();
        for (int side = 0; side < 2; ++side) {
            const NetPolygon* piece = side == 0 ? left : right;
            const NetPolygon* other = side == 0 ? right : left;
            if (piece == nullptr || other == nullptr || pieceSet.count(piece) == 0)
                continue;
            const auto owner = faceOwner.find(other);
            if (owner != faceOwner.end())
                receiver.emplace(piece, owner->second);
        }
    }
    // Pieces bordering no neighbour join the receiver of an assigned piece
    // they share an arc with, as long as that reaches further pieces.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<const NetPolygon*, LandId> reached;
        for (NetPolygon* piece : pieces) {
            if (receiver.count(piece) != 0)
                continue;
            for (NetPolygon* assigned : pieces) {
                const auto to = receiver.find(assigned);
                if (to != receiver.end() && Algorithm::TopologyUtil::hasCommonArc(piece, assigned)) {
                    reached.emplace(piece, to->second);
                    break;
                }
            }
        }
        for (const auto& entry : reached)
            changed = receiver.emplace(entry.first, entry.second).second || changed;
    }

    std::map<LandId, std::vector<NetPolygon*>> handed;
    std::vector<NetPolygon*> kept;
    for (NetPolygon* piece : pieces) {
        const auto to = receiver.find(piece);
        if (to != receiver.end())
            handed[to->second].push_back(piece);
        else
            kept.push_back(piece);
    }
    for (const auto& entry : handed) {
        Geometry* united = splitUnion(entry.second, neighbours.at(entry.first));
        if (united != nullptr)
            result.emplace(entry.first, united);
        else
            kept.insert(kept.end(), entry.second.begin(), entry.second.end());
    }
    if (result.empty())
        return SplitOutcome::Nothing;
    if (kept.empty())
        return SplitOutcome::All;
    remainder = splitUnion(kept, nullptr);
    if (remainder == nullptr) {
        for (auto& entry : result)
            GeometryFactory::destoryGeometry(entry.second);
        result.clear();
        return SplitOutcome::Nothing;
    }
    return SplitOutcome::Part;
}

} // namespace RefineKernel
} // namespace Vel
