#pragma once

// The services of the buffer-overlay operator's merge steps: dropping small
// holes from merged buffers, drawing a short link between the sources of two
// overlapping buffers, and grouping the buffers that are to be merged into
// connected sets. Internal to OverlayOps.
//
// Buffers are named by their position in the operator's buffer list (a
// stable key: groups, their numbers and the order of every map follow it,
// never memory addresses). The operator passes:
// - the source map: buffer position -> the source geometry it was built
//   from (borrowed; a buffer without an entry has no source);
// - the neighbour list of a buffer: the positions of the buffers that
//   overlap it, in the operator's order;
// - the link map, which it owns: every link is stored under (a, b) and under
//   (b, a) as one line object; releaseLinks releases each line once;
// - the adjacency map: buffer position -> the positions it is to be merged
//   with (in the operator's use each set holds its key).

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace CartoKernel {
class LineStringDistance;
class LinearRingDistance;
} // namespace CartoKernel

namespace OverlayOps {

class BufferOverlayServices {
public:
    using BufferKey = std::size_t;
    using SourceMap = std::map<BufferKey, const Geometries::Geometry*>;
    using LinkMap = std::map<std::pair<BufferKey, BufferKey>, Geometries::LineString*>;
    using AdjacencyMap = std::map<BufferKey, std::set<BufferKey>>;
    using Groups = std::vector<std::set<BufferKey>>;

    // The mode of the link extension: both ends, outward, by a distance,
    // with new end vertices.
    static constexpr unsigned char kLinkExtension = 107;

    // Removes the holes whose unsigned area is below the threshold from a
    // polygon, the members of a multipolygon and, recursively, the members
    // of a collection. Other kinds and null are left alone; a threshold of 0
    // or less removes nothing.
    static void removeSmallHoles(Geometries::Geometry* geometry, double threshold);
    // removeSmallHoles on every non-null member; nothing for a threshold of
    // exactly 0.
    static void removeSmallRings(Geometries::GeoVectorT<Geometries::Geometry*>& geometries, double threshold);

    // For the buffer and each neighbour (other than itself) that has a source
    // and no link yet, the nearest points of the two sources: a link between
    // them, lengthened at both ends by extension, is stored under both
    // orders of the pair. No link for sources that touch or whose nearest
    // points are equal within the tolerance (compared with the squared
    // distance, as Point::Equal2 does), for a polygon source with a point
    // neighbour (the point's own call links them) and for kinds without a
    // rule. lineDistance and ringDistance are the caller's working objects
    // (ringDistance with its buffer distance set); lines are added to
    // lineDistance and must outlive its use. False, doing nothing, when the
    // buffer has no source.
    static bool connectNeighbourSources(BufferKey buffer, const std::vector<BufferKey>& neighbours,
                                        const SourceMap& sources, CartoKernel::LineStringDistance& lineDistance,
                                        CartoKernel::LinearRingDistance& ringDistance, LinkMap& links,
                                        double extension, double tolerance);

    // The buffers connected through the adjacency, directly or through
    // others, as groups; entries are taken in key order, a group keeps the
    // smallest number of the groups it absorbs, and the groups come out in
    // order of their numbers.
    static void groupConnectedGeometries(const AdjacencyMap& adjacency, Groups& groups);

    // Releases every link once and empties the map.
    static void releaseLinks(LinkMap& links);

    BufferOverlayServices() = delete;
};

} // namespace OverlayOps
} // namespace Vel
