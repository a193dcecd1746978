// The land-use merge operator's split of one small polygon among its
// neighbours: a topology of the polygon and its neighbours only, the
// polygon cut along its skeleton lines, and each piece given to the
// neighbour across its boundary.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/split/PolygonSplit.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Feature.h>

#include <memory>

namespace Vel {
namespace RefineOps {

namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;

// Lets a unique_ptr give the topology back through Topology's own destroy call instead of delete,
// on every return path of buildLocalTopo.
struct LocalTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
struct LocalSplitRelease {
    void operator()(CartoKernel::PolygonSplit* split) const { CartoKernel::PolygonSplit::destroy(split); }
};

// Flattens a geometry into line strings by recursing through multi-lines and collections. The
// collected lines are clones, so they do not depend on the source geometry's lifetime. A null adds
// nothing and is not counted; a geometry of another type, such as a point or polygon, only raises
// skipped.
void localCollectLines(const Geometries::Geometry* geometry, std::vector<Geometries::LineString*>& lines,
                       std::size_t& skipped)
{
    if (geometry == nullptr)
        return;
    const Geometries::GeometryType type = geometry->getGeometryType();
    if (type == Geometries::GeometryType_LineString) {
        lines.push_back(static_cast<Geometries::LineString*>(geometry->clone()));
        return;
    }
    if (type == Geometries::GeometryType_MultiLineString || type == Geometries::GeometryType_GeometryCollection) {
        const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            localCollectLines(members->getGeometry(i), lines, skipped);
        return;
    }
    ++skipped;
}

// Gives -1 both for a null polygon and for a face with no entity, so callers can treat -1 as
// "belongs to nobody".
int localEntityOf(const NetPolygon* polygon)
{
    int fid = -1;
    int layer = -1;
    if (polygon == nullptr || !Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, fid, layer))
        return -1;
    return fid;
}

// The entity search takes a list of arcs, so the one arc is wrapped in a list of its own.
bool localHoldsKey(TopoArc* arc, int fid)
{
    Algorithm::AlgorithmVectorT<TopoArc*> one;
    one.push_back(arc);
    return Algorithm::TopologyEntityBuild::findArcsEntityInfo(one, fid, -1);
}

} // namespace

// Fills result with a geometry per neighbour FID: the union with its share of the small polygon,
// or else a clone of what the neighbour had. With no neighbours result stays untouched, and the
// small polygon itself gets no entry.
void DataLandUseProcessor::buildLocalTopo(int fid, const std::map<int, Geometries::Geometry*>& neighbours,
                                          std::map<int, Geometries::Geometry*>& result)
{
    if (neighbours.empty())
        return;
    const Geometries::Geometry* small = m_featureByFID.at(fid)->GetGeometry();
    // Has to run after the unions on each path. It fills only the FIDs that have no entry yet, and
    // emplace never overwrites, so a clone placed first would keep a later union out.
    auto keepOthers = [&]() {
        for (const auto& entry : neighbours)
            if (result.count(entry.first) == 0 && entry.second != nullptr)
                result.emplace(entry.first, entry.second->clone());
    };
    // A union that fails leaves the neighbour as it was.
    auto unite = [&](int owner, std::vector<const Geometries::Geometry*> parts) {
        // On failure no entry is made for the owner, which is what lets keepOthers put in the
        // clone afterwards.
        Geometries::Geometry* united = unitePolygons(parts);
        if (united == nullptr) {
            note("the union of the polygon " + std::to_string(fid) + "'s piece into " + std::to_string(owner)
                 + " failed: the neighbour keeps its geometry");
            return;
        }
        result.emplace(owner, united);
    };
    // A single neighbour takes the whole polygon, so there is nothing to divide and no topology is
    // built.
    if (neighbours.size() == 1) {
        unite(neighbours.begin()->first, {neighbours.begin()->second, small});
        keepOthers();
        return;
    }
    std::unique_ptr<Topology, LocalTopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // Each geometry is added under its FID, which is how localEntityOf later leads from a face
    // back to a neighbour or to the small polygon.
    for (const auto& entry : neighbours)
        topology->addGeometry(entry.second, entry.first, -1, 0, -1);
    topology->addGeometry(small, fid, -1, 0, -1);
    topology->dealNodeArcTopology(0x1FF);

    // An island's one arc also holds its container's key, so its face may
    // name the container as its entity: then the face all of whose arcs
    // hold the small polygon's key is taken.
    NetPolygon* own = nullptr;
    NetPolygon* holding = nullptr;
    for (NetPolygon* polygon : topology->getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        // An exact entity match wins even when a face that merely holds the key was met earlier,
        // so the search goes on after the fallback is found.
        if (localEntityOf(polygon) == fid) {
            own = polygon;
            break;
        }
        if (holding == nullptr && Algorithm::TopologyEntityBuild::findNetPolygonEntityInfo(polygon, fid, -1))
            holding = polygon;
    }
    if (own == nullptr)
        own = holding;
    const std::size_t arcCount = own != nullptr ? own->getArcsSize() : 0;
    // Without a face, or with a face that has no arcs, there is no boundary to assign, and each
    // neighbour keeps its geometry.
    if (arcCount == 0) {
        keepOthers();
        return;
    }
    // With one arc the whole boundary lies between the same two faces, so the face across it takes
    // the polygon uncut and no skeleton is needed.
    if (arcCount == 1) {
        TopoArc* arc = own->getTopoArcs()[0];
        // The arc may run either way round, so the other face is whichever side is not own.
        NetPolygon* other = arc->getLeftPolygon() == own ? arc->getRightPolygon() : arc->getLeftPolygon();
        if (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr || other == nullptr) {
            note("possible error222!");
        } else {
            const int container = localEntityOf(other);
            // The face across may have no entity (-1) or one that is not among the neighbours;
            // then only a note is made and keepOthers clones them all.
            const auto held = neighbours.find(container);
            if (held == neighbours.end())
                note("possible error11111!");
            else
                unite(container, {held->second, small});
        }
        keepOthers();
        return;
    }

    std::unique_ptr<CartoKernel::PolygonSplit, LocalSplitRelease> split(CartoKernel::PolygonSplit::create());
    split->setSourcePolygon(own);
    split->calcSkeletonLines();
    std::vector<Geometries::LineString*> lines;
    std::size_t skipped = 0;
    for (Geometries::Geometry* line : split->getSkeletonLines())
        localCollectLines(line, lines, skipped);
    // The lines were cloned out of the split, so it can be released here while they go on to
    // become arcs.
    split.reset();
    if (skipped != 0)
        note("it is not line");
    Algorithm::AlgorithmVectorT<TopoArc*> added;
    for (Geometries::LineString* line : lines)
        added.push_back(TopoArc::createArc(line, true));
    // Taken before the arcs go into the topology, this set tells skeleton arcs from boundary arcs
    // by pointer in the passes below.
    std::set<const TopoArc*> skeleton(added.begin(), added.end());
    if (!added.empty())
        topology->updateAddArc(added, true, 0.2);

    // The arcs that bounded the small polygon, or the pieces that replaced
    // them, still hold its key; the skeleton arcs hold none.
    struct Piece {
        NetPolygon* polygon;
        int owner;
    };
    // Kept in the order the pieces are met, because that order decides which owned piece an
    // ownerless one joins.
    std::vector<Piece> pieces;
    std::map<const NetPolygon*, std::size_t> pieceAt;
    // Only the first record for a polygon counts. If a piece borders neighbour 12 on the first arc
    // met and neighbour 15 on a later one, it stays with 12.
    auto record = [&](NetPolygon* polygon, int owner) {
        if (pieceAt.emplace(polygon, pieces.size()).second)
            pieces.push_back({polygon, owner});
    };
    // Gives -1 for the small polygon's own FID as well as for faces without an entity, so a piece
    // never counts as an owner.
    auto ownerOf = [&](const NetPolygon* polygon) {
        const int entity = localEntityOf(polygon);
        return entity != fid && neighbours.count(entity) != 0 ? entity : -1;
    };
    auto hasSkeletonArc = [&](NetPolygon* polygon) {
        for (TopoArc* arc : polygon->getTopoArcs())
            if (skeleton.count(arc) != 0)
                return true;
        return false;
    };
    // Each arc looked at here comes from the small polygon's boundary, so one side should be a
    // piece and the other what lies outside. If the left face is neighbour 12 and the right has no
    // owner, the right face is recorded as a piece for 12.
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || skeleton.count(arc) != 0 || !localHoldsKey(arc, fid))
            continue;
        NetPolygon* left = arc->getLeftPolygon();
        NetPolygon* right = arc->getRightPolygon();
        if (left == nullptr && right == nullptr)
            continue;
        if (left == nullptr) {
            record(right, -1);
        } else if (right == nullptr) {
            record(left, -1);
        } else if (ownerOf(left) != -1) {
            record(right, ownerOf(left));
        } else if (ownerOf(right) != -1) {
            // When neither side is a neighbour, touching a skeleton arc marks the piece, since
            // those lines were drawn inside the small polygon. It is recorded without an owner.
            record(left, ownerOf(right));
        } else if (hasSkeletonArc(right)) {
            record(right, -1);
        } else if (hasSkeletonArc(left)) {
            record(left, -1);
        } else {
            note("possible error!---entity id of both sides are -1.");
        }
    }
    // A piece with no owner of its own joins the first owned piece it
    // shares an arc with, in the order the pieces were met.
    std::map<int, std::vector<NetPolygon*>> partLists;
    for (const Piece& piece : pieces)
        if (piece.owner != -1)
            partLists[piece.owner].push_back(piece.polygon);
    // Only pieces with an owner of their own can take others in; a piece attached here does not
    // draw in further ones, since its owner field stays -1.
    for (const Piece& piece : pieces) {
        if (piece.owner != -1)
            continue;
        for (const Piece& other : pieces)
            if (other.owner != -1 && other.polygon != piece.polygon
                && Algorithm::TopologyUtil::hasCommonArc(other.polygon, piece.polygon)) {
                partLists[other.owner].push_back(piece.polygon);
                break;
            }
    }
    // The pieces are cloned while the topology still holds its faces; after the reset below the
    // NetPolygon pointers in partLists must not be used.
    std::map<int, std::vector<Geometries::Geometry*>> clones;
    for (const auto& list : partLists)
        for (NetPolygon* polygon : list.second) {
            const Geometries::Polygon* piece = polygon->getPolygonWithIsland();
            if (piece != nullptr)
                clones[list.first].push_back(piece->clone());
        }
    topology.reset();
    for (auto& entry : clones) {
        std::vector<const Geometries::Geometry*> parts(entry.second.begin(), entry.second.end());
        // The neighbour's geometry is borrowed from its feature and goes only into parts, so the
        // loop that destroys the cloned pieces does not touch it.
        parts.push_back(m_featureByFID.at(entry.first)->GetGeometry());
        unite(entry.first, parts);
        for (Geometries::Geometry* piece : entry.second)
            Geometries::GeometryFactory::destoryGeometry(piece);
    }
    keepOthers();
}

} // namespace RefineOps
} // namespace Vel
