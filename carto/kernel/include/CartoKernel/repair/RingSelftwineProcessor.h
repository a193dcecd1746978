#pragma once

// Repair of one self-intersecting ring ("selftwine"): the ring is put into a
// planar topology of its own, the faces of the first nesting level become
// polygons, faces that are small beside the largest are dropped and small
// holes are removed from the faces kept.
//
// Calling order: reset, setSourceRing, isSelftwine (or setIsRingSelftwine
// with true), dealRingSelftwine, getResultPolygons. The tolerances live in
// the working topology; they, the hole rate and the hole area epsilon
// survive reset.
//
// A face (or hole) counts as small when its area divided by the largest
// face's area (the exterior's, for a hole) is at most the hole rate; a small
// one is kept all the same when the hole area epsilon is above 0 and its
// area exceeds it. The largest face is always kept, and with both
// thresholds at 0 or less nothing is dropped, so a ring that has faces
// never comes back empty.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class NetPolygon;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class RingSelftwineProcessor {
public:
    static constexpr double kDefaultHoleRate = 0.05;

    RingSelftwineProcessor();
    ~RingSelftwineProcessor();
    // Owns a ring, a topology and result polygons: not copied.
    RingSelftwineProcessor(const RingSelftwineProcessor&) = delete;
    RingSelftwineProcessor& operator=(const RingSelftwineProcessor&) = delete;

    static RingSelftwineProcessor* create();
    static void destroy(RingSelftwineProcessor*& processor);

    // Stores a clone of a closed line string or ring; a null or open one is
    // ignored. A ring stored before is released.
    void setSourceRing(const Geometries::LineString* ring);

    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setHoleRate(double value) { m_holeRate = value; }
    double getHoleRate() const { return m_holeRate; }
    void setHoleAreaEpsilon(double value) { m_holeAreaEpsilon = value; }
    double getHoleAreaEpsilon() const { return m_holeAreaEpsilon; }

    // Forces (or clears) the self-intersection flag, so that a ring that
    // does not cross itself can be rebuilt too.
    void setIsRingSelftwine(bool value) { m_selftwine = value; }
    // False without a ring. A true answer is kept until reset; a false one
    // is tested again on the next call.
    bool isSelftwine();
    // Rebuilds the ring into result polygons; nothing while the flag is
    // false.
    void dealRingSelftwine();
    // The result polygons, still owned here: a caller that keeps them moves
    // the pointers out and clears the list.
    Geometries::GeoVectorT<Geometries::Polygon*>& getResultPolygons() { return m_results; }

    // Forgets the ring, the faces and the results; keeps the settings.
    void reset();

private:
    void buildTopoPolygon();
    void dealWithHolePolygon(Geometries::Polygon* polygon) const;
    bool isSmall(double area, double reference) const;
    void releaseResults();

    std::unique_ptr<Geometries::LineString, void (*)(const Geometries::Geometry*)> m_sourceRing;
    std::unique_ptr<Algorithm::Topology> m_topology;
    bool m_selftwine;
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> m_validNetPolygons;
    Geometries::GeoVectorT<Geometries::Polygon*> m_results;
    double m_holeRate;
    double m_holeAreaEpsilon;
};

} // namespace CartoKernel
} // namespace Vel
