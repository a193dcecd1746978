#pragma once

// Neighbouring polygons and their distances, found through a constrained
// triangulation of their outlines. Two sources are neighbours when a
// triangle of the space between them has nodes on both and on no third.
// Each pair is measured three ways: mode 0 the mean height of its
// non-obtuse triangles (the width of the gap), mode 1 the smallest vertex
// distance, mode 2 the distance of the vertex centroids. The static
// triangle measures serve the triangle filter as well.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace Algorithm {
class DelaunayTopology;
class TriTopoNode;
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

class GeometryDistance {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> PairList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;

    // Type bit of a pair triangle found obtuse while classifying.
    static constexpr unsigned char kObtuseTypeBit = 0x1;
    // Densifying never makes more than this many times the sources' own
    // vertices; a finer step is coarsened to stay within it.
    static constexpr double kDensityVertexCapFactor = 50;

    struct NeighbourPair {
        std::set<double> attributes;
        std::vector<Algorithm::TriTopoPolygon*> triangles;
    };

    GeometryDistance();
    ~GeometryDistance();
    GeometryDistance(const GeometryDistance&) = delete;
    GeometryDistance& operator=(const GeometryDistance&) = delete;

    void setDensityScale(double scale) { m_densityScale = scale; }
    void setDensityLength(double length) { m_densityLength = length; }
    void setCollinearAngleEpsilon(double epsilon) { m_collinearAngleEpsilon = epsilon; }

    // Appends a copy (simplified when the collinear epsilon is 0 or more);
    // null is ignored.
    void addSourcePolygon(const Geometries::Geometry* polygon);
    void classifyTriTopoPolygon();
    void calcGeoDistances(int mode);
    void getNeighborPairs(PairList& pairs);
    // Appends the mode's distances to the list (not cleared).
    void getNeighborPairsWithDistance(PairList& pairs, Algorithm::AlgorithmVectorT<double>& distances, int mode);
    double getDistance(std::uint64_t a, std::uint64_t b, int mode);
    double getDistance(const Geometries::Geometry* a, const Geometries::Geometry* b, int mode);
    void reset();

    // The step the last classification densified with (0: none).
    double getDensityStep() const { return m_densityStep; }
    const Geometries::GeoVectorT<Geometries::Geometry*>& getSourcePolygons() const { return m_sourcePolygons; }
    const Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology.get(); }
    const std::vector<NeighbourPair>& getNeighbourPairRecords() const { return m_neighbourPairs; }

    static double getMinDistance(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static double getGeoCenterDistance(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool isObtuseTriangle(const Algorithm::TriTopoPolygon* triangle);
    static bool isObtuseTriangle(const Algorithm::TriTopoPolygon* triangle, double margin);
    static Algorithm::TriTopoNode* getObtuseNode(const Algorithm::TriTopoPolygon* triangle);
    static double getTriangleHeight(const Algorithm::TriTopoPolygon* triangle);
    // True when no triangle counted (the mean then stays 0).
    static bool calcMeanHeight(const TriangleList& triangles, double& mean);
    static bool calcMeanHeight(const std::vector<Algorithm::TriTopoPolygon*>& triangles, double& mean);
    // The densifying step for a base length and scale, coarsened so that
    // the sources get at most the vertex cap.
    static double densityStep(const Geometries::GeoVectorT<Geometries::Geometry*>& sources, double scale,
                              double length);

private:
    struct TopologyDeleter {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };
    typedef std::pair<double, double> PairKey;

    void densifySources();
    void buildDelaunayTopology();
    void calcGeoDelauTopoDistances();
    void calcGeoMinDistances();
    void calcGeoCenterDistances();
    double meanHeightDistance(std::size_t record) const;
    double getMeanDelaunayLength(std::uint64_t a, std::uint64_t b);
    long findRecord(std::uint64_t a, std::uint64_t b) const;
    long findSource(const Geometries::Geometry* geometry) const;

    double m_densityScale = 0.5;
    double m_densityLength = 0;
    double m_collinearAngleEpsilon = -1;
    double m_densityStep = 0;
    Geometries::GeoVectorT<Geometries::Geometry*> m_sourcePolygons;
    std::unique_ptr<Algorithm::DelaunayTopology, TopologyDeleter> m_delaunayTopology;
    std::vector<NeighbourPair> m_neighbourPairs;
    std::map<PairKey, std::size_t> m_pairIndex;
    std::vector<double> m_delaunayDistances;
    std::vector<double> m_centerDistances;
    std::vector<double> m_minDistances;
};

} // namespace CartoKernel
} // namespace Vel
