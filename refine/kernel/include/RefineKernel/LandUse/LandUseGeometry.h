#pragma once

// Geometry routines shared by the land-use processor's spatial set-up, its
// merge passes and its split balancing: the touching-neighbour filter, the
// vertex indexes, the removal of tiny parts, the collection of lines and
// polygons, and the net polygon of a land in a local topology. The
// land-use merge operator of RefineOps builds its neighbour graph with the
// same envelope and vertex indexes.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiPolygon;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class NetPolygon;
class TopoArc;
class TopoPolygon;
class Topology;
} // namespace Algorithm
namespace RefineKernel {
namespace LandUseGeometry {

typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
typedef std::map<std::uint64_t, Geometries::Geometry*> LandGeometryMap;
// One box per land (data: land ID) or one degenerate box per vertex (data:
// its position in the vertex list).
typedef Algorithm::RTree<std::uint64_t> LandIndex;

// Keeps, in candidate order, the geometry itself and the candidates that
// share a boundary line with it or meet its interior (DE-9IM); lands that
// meet only in points drop out, as do candidates whose matrix fails.
void filterTouchingNeighbours(const Geometries::Geometry* geometry, GeometryList& candidates);

void buildLandEnvelopeIndex(const LandGeometryMap& lands, LandIndex& index);
// The lands (other than the one whose geometry is given) that share at
// least two vertices with it; nothing when the envelope meets fewer than
// two lands.
void findVertexNeighbours(const LandGeometryMap& lands, LandIndex& index, const Geometries::Geometry* geometry,
                          std::set<std::uint64_t>& out);
// The vertices without the closing vertex of closed lines; they belong to
// the geometry.
std::vector<Geometries::Point*> collectGeometryPoints(Geometries::Geometry* geometry);
void buildPointIndex(const std::vector<Geometries::Point*>& points, LandIndex& index);
// True as soon as the second point found in the index is met.
bool hasTwoIndexedPoints(const std::vector<Geometries::Point*>& points, LandIndex& index);
// True as soon as count vertices of the geometry are found in the index;
// false for a count of 0.
bool hasIndexedPoints(Geometries::Geometry* geometry, LandIndex& index, std::uint64_t count);

// A closed line is tiny when its area is below areaThreshold, an open one
// when its length is below lengthThreshold. False for null.
bool isTinyPart(const Geometries::LineString* line, double lengthThreshold, double areaThreshold);
// A tiny exterior destroys the polygon (null, false); otherwise the tiny
// holes go and the result is true.
bool removeTinyRings(Geometries::Polygon*& polygon, double lengthThreshold, double areaThreshold);
// Removes the tiny parts in place; a collection left with one member is
// replaced by it, one left with none is destroyed (null, false).
bool removeTinyParts(Geometries::Geometry*& geometry, double lengthThreshold, double areaThreshold);

// Copies of the line strings (the caller owns them); a geometry of another
// kind adds nothing and, when diagnostics is given, the line "it is not line".
void collectLineStrings(const Geometries::Geometry* geometry, Geometries::GeoVectorT<Geometries::LineString*>& out,
                        std::vector<std::string>* diagnostics = nullptr);
void collectAllLineStrings(const GeometryList& geometries, Geometries::GeoVectorT<Geometries::LineString*>& out,
                           std::vector<std::string>* diagnostics = nullptr);
// Adds the polygon, or the member polygons of a multipolygon, to the target
// without copies (take-over flag); the caller settles who owns them after.
void addPolygonParts(Geometries::Geometry* source, Geometries::MultiPolygon& target);

bool sharesTopoArc(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                   const Algorithm::TopoPolygon* polygon);
// The first land of the map (in ID order) whose geometry holds a point
// inside the face; false when none does or the face has no polygon.
bool findFaceLand(const Algorithm::NetPolygon* face, const LandGeometryMap& lands, std::uint64_t& land);
// The net polygon holding a point inside the geometry, when it belongs to
// the feature (layer ID, entity ID); null otherwise.
Algorithm::NetPolygon* findLandNetPolygon(Algorithm::Topology& topology, const Geometries::Geometry* geometry,
                                          int layerId, int entityId);

// After a pass of merges, each survivor with the set merged into it (the
// survivor itself may stand in it and is taken out): every neighbour of a
// merged member points at the survivor instead, a member's own set keeps
// only the neighbours not merged in this pass plus the survivor, and the
// survivor's set becomes its old set and its members' sets without the
// merged members and itself. A land without an entry counts as one without
// neighbours and gets one; nothing throws.
template <class Id>
void repointNeighbours(std::map<Id, std::set<Id>>& neighbours, std::map<Id, std::set<Id>>& merges)
{
    std::set<Id> absorbed;
    for (auto& merge : merges) {
        merge.second.erase(merge.first);
        absorbed.insert(merge.second.begin(), merge.second.end());
    }
    for (const auto& merge : merges) {
        const Id survivor = merge.first;
        for (Id member : merge.second) {
            std::set<Id>& own = neighbours[member];
            for (Id neighbour : own) {
                if (neighbour == survivor)
                    continue;
                std::set<Id>& theirs = neighbours[neighbour];
                theirs.erase(member);
                theirs.insert(survivor);
            }
            std::set<Id> rest;
            for (Id neighbour : own)
                if (absorbed.count(neighbour) == 0)
                    rest.insert(rest.end(), neighbour);
            rest.insert(survivor);
            own.swap(rest);
        }
        std::set<Id> joined = neighbours[survivor];
        for (Id member : merge.second) {
            const std::set<Id>& theirs = neighbours[member];
            joined.insert(theirs.begin(), theirs.end());
        }
        // Filtered by lookup: walking every absorbed member of the pass for
        // each survivor would cost survivors x absorbed members.
        std::set<Id> kept;
        for (Id neighbour : joined)
            if (neighbour != survivor && absorbed.count(neighbour) == 0)
                kept.insert(kept.end(), neighbour);
        neighbours[survivor].swap(kept);
    }
}

} // namespace LandUseGeometry
} // namespace RefineKernel
} // namespace Vel
