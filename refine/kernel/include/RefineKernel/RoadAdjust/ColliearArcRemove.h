#ifndef VEL_REFINEKERNEL_COLLIEARARCREMOVE_H
#define VEL_REFINEKERNEL_COLLIEARARCREMOVE_H

// Deletes the arcs of a line topology that duplicate other arcs: an arc
// that lies for at least 80 % of its length inside a narrow buffer (flat
// ends, round joins) of another arc or feature. A feature is a source
// feature (layer ID, feature ID); an arc belongs to its own feature and to
// those of its common and linked feature IDs.
//
// The first phase looks inside each feature, for parts of it that run over
// each other, and repeats until a pass deletes nothing. The second phase
// looks between features: of two features it keeps the one on the lower
// layer, on one layer the longer one, at equal lengths the one whose arc
// came first in the topology, and deletes the other's arcs inside the kept
// one's buffer; after each deletion it looks again from the first arc. A
// short arc that crosses the kept line, and an arc whose deletion would
// leave a long arc dangling far from the kept line, stay. Arcs leave the
// topology by its incremental deletion (no joining at pseudo nodes); the
// caller rebuilds its features from the arcs that stay.
//
// Calling order: create, setBufferDistance (setAngleEpsilon),
// setLineTopology, process; then read the topology, reset, destroy. The
// object owns its arc index and buffer builder, never the topology. Copies
// are not made: a copy would share them.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineString;
class MultiLineString;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class PolygonSetOperator;
class Topology;
class TopoArc;
} // namespace Algorithm
namespace CartoKernel {
class GeometryUtilBufferNormalize;
} // namespace CartoKernel

namespace RefineKernel {

class TopologyArcFilter;

class ColliearArcRemove {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef std::pair<Algorithm::TopoArc*, Algorithm::TopoArc*> ArcPair;
    // (layer ID, feature ID).
    typedef std::pair<int, int> Feature;
    // (kept feature, other feature): the feature pairs of the second phase
    // found to have nothing to delete; a pair matches in either order.
    typedef std::set<std::pair<Feature, Feature> > SkipList;

    ColliearArcRemove();
    ~ColliearArcRemove();
    ColliearArcRemove(const ColliearArcRemove&) = delete;
    ColliearArcRemove& operator=(const ColliearArcRemove&) = delete;

    static ColliearArcRemove* create();
    // Deletes the object and nulls the pointer; null is ignored.
    static void destroy(ColliearArcRemove*& object);

    void setLineTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // The largest angle, in radians, between a short arc and its projection
    // onto the kept line for the arc still to run along that line.
    void setAngleEpsilon(double epsilon) { m_angleEpsilon = epsilon; }
    // Half the buffer's width, in data units.
    void setBufferDistance(double distance) { m_bufferDistance = distance; }

    // Deletes the collinear arcs. False, touching nothing, without a
    // topology or with a buffer distance of 0 or less; true otherwise. The
    // arc index starts afresh from the topology's arcs.
    bool process();
    // Forgets the topology and empties the arc index; the parameters stay.
    void reset();

private:
    struct BetweenFeatureScan;
    struct InsideMemo;

    // The buffer of the line at its working distance (written through
    // distance when given); the caller owns it.
    Geometries::Geometry* calcLineBuffer(const Geometries::LineString* line, double* distance);
    // The buffer distance, or half the length of a line shorter than two
    // buffer distances: a buffer never reaches past half its line.
    double workingDistance(double length) const;
    // A box that holds the arc's buffer.
    Geometries::Envelope bufferReach(const Algorithm::TopoArc* arc) const;
    // The share of the line's length inside the polygon.
    double cacInsideRatio(const Geometries::Geometry* polygon, const Geometries::LineString* line);
    // Whether the arc is short and maps onto one point of the line, or
    // crosses it rather than following it.
    bool isShortArc(const Algorithm::TopoArc* arc, const Geometries::Geometry* line, double distance) const;
    // Takes the arcs out of the arc index and deletes them from the
    // topology; the count the topology's record lists as deleted. Their
    // addresses go into deleted, and madeArcs tells whether the record
    // lists new arcs.
    std::size_t deleteArcs(ArcList& arcs, std::unordered_set<const Algorithm::TopoArc*>* deleted, bool* madeArcs);

    // ---- Inside one feature ----------------------------------------------------

    // One pass over every feature; true when it deleted arcs.
    bool deleteWithinFeatures();
    bool calcPossibleArcPairs(int layerId, int featureId, const ArcList& arcs, std::vector<ArcPair>& adjacent,
                              std::vector<ArcPair>& others);
    // Appends the arcs to delete from the feature; empties both lists.
    void selectDeleteArc(int layerId, int featureId, std::vector<ArcPair>& adjacent, std::vector<ArcPair>& others,
                         ArcList& out) const;
    bool isCollinearArc(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b, const Geometries::Geometry* buffer);

    // ---- Between features ------------------------------------------------------

    void deleteBetweenFeatures();
    // The next pair of collinear arcs of two features from the position
    // (moved to the first arc's), or both left as they were when none is
    // left.
    bool calcPossibleArcPair(BetweenFeatureScan& scan, std::uint64_t& position, Algorithm::TopoArc*& first,
                             Algorithm::TopoArc*& second, const SkipList& skip);
    void examineScanEntry(BetweenFeatureScan& scan, std::size_t index);
    // The first partner of the entry's arc that is left and that the skip
    // list allows, testing further candidates as needed; null when none.
    Algorithm::TopoArc* nextPartner(BetweenFeatureScan& scan, std::size_t index, const SkipList& skip);
    // Whether b meets a's buffer, lies in it for the share and is no short
    // arc across a's line.
    bool runsInsideBuffer(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b,
                          const Geometries::Geometry* buffer, const GeosBridge::PreparedGeometry* prepared,
                          double distance);
    // Appends the other feature's arcs inside the kept feature's buffer
    // that the dangle guard lets go; true when there are any.
    bool selectDeleteArc(const ArcList& keptArcs, const ArcList& otherArcs, ArcList& out, double keptLength);
    // Keeps in arcs only those whose deletion leaves no long arc dangling
    // far from the kept line.
    void removeMakeDangleArc(const Geometries::MultiLineString* kept, ArcList& arcs, double tolerance) const;

    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    double m_angleEpsilon = 0.5235;
    double m_bufferDistance = 0.0;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize> m_bufferBuilder;
    std::unique_ptr<Algorithm::PolygonSetOperator> m_setOperator;
    // The other feature's arcs found inside the kept feature's buffer, by
    // the two arc lists; lives through the second phase only.
    std::unique_ptr<InsideMemo> m_insideMemo;
};

} // namespace RefineKernel
} // namespace Vel

#endif
