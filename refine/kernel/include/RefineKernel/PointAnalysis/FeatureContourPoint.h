#pragma once

// The local high and low points of a relief given by contour vertices.
//
// The caller adds points with their heights (and, optionally, IDs); near
// duplicates are dropped as they come. process triangulates the points and
// keeps each vertex that is not lower than any vertex of its second
// triangle ring (a high point; a ring level with it counts) or lower than
// every one (a low point). Candidates close together in x and y at similar
// heights are merged into one representative. Results are appended: reset
// empties them with the input for the next run.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
class Delaunay;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

class FeatureContourPoint {
public:
    typedef Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> IndexTree;
    // A candidate's vertex index mapped to the candidates near it.
    typedef std::map<unsigned long long, std::set<unsigned long long> > NearMap;

    FeatureContourPoint();
    // Copies own a triangulator and a duplicate index of their own.
    FeatureContourPoint(const FeatureContourPoint& other);
    FeatureContourPoint& operator=(const FeatureContourPoint& other);
    ~FeatureContourPoint();

    static FeatureContourPoint* create();
    static void destroy(FeatureContourPoint*& object);

    void setRedundancyVertexEpsilon(double epsilon) { m_redundancyVertexEpsilon = epsilon; }
    void setExtremalDeltaHeight(double deltaHeight) { m_extremalDeltaHeight = deltaHeight; }
    // 0 or less switches merging off.
    void setExtremalDeltaDis(double deltaDistance) { m_extremalDeltaDis = deltaDistance; }

    // Lists of different lengths add nothing. The first of two points whose
    // epsilon-widened boxes meet is kept.
    void addPoints(const Geometries::GeoVectorT<Geometries::Point>& points,
                   const Geometries::GeoVectorT<double>& heights);
    void addPoints(const Geometries::GeoVectorT<Geometries::Point>& points,
                   const Geometries::GeoVectorT<double>& heights,
                   const Geometries::GeoVectorT<unsigned long long>& ids);

    // Empties the input, the duplicate index and the results; the
    // parameters stay.
    void reset();

    // False without points or heights (nothing changes); otherwise appends
    // the feature points of the input to the results.
    bool process();

    void getFeaturePoints(Geometries::GeoVectorT<Geometries::Point>& points,
                          Geometries::GeoVectorT<double>& heights) const;
    // The IDs are empty when the points came without IDs.
    void getFeaturePoints(Geometries::GeoVectorT<Geometries::Point>& points, Geometries::GeoVectorT<double>& heights,
                          Geometries::GeoVectorT<unsigned long long>& ids) const;

private:
    void addPoint(const Geometries::Point& point, double height, const unsigned long long* id);
    void copyFrom(const FeatureContourPoint& other);
    std::vector<unsigned long long> findCandidates() const;
    NearMap buildNearMap(const std::vector<unsigned long long>& candidates) const;
    std::vector<unsigned long long> pickRepresentatives(const std::vector<unsigned long long>& candidates,
                                                        const std::vector<std::vector<unsigned long long> >& groups);

    Geometries::GeoVectorT<Geometries::Point> m_points;
    Geometries::GeoVectorT<double> m_heights;
    Geometries::GeoVectorT<unsigned long long> m_ids;
    IndexTree* m_duplicateIndex;
    Geometries::GeoVectorT<Geometries::Point> m_featurePoints;
    Geometries::GeoVectorT<double> m_featureHeights;
    Geometries::GeoVectorT<unsigned long long> m_featureIds;
    Algorithm::Delaunay* m_triangulator;
    double m_redundancyVertexEpsilon;
    double m_extremalDeltaHeight;
    double m_extremalDeltaDis;
};

// The groups of near candidates: the connected components of the near
// relation (a key joined with every member of its set), each in ascending
// order, the groups in ascending order of their smallest member. The out
// list is replaced.
void groupNearExtrema(const FeatureContourPoint::NearMap& nearMap,
                      std::vector<std::vector<unsigned long long> >& groups);

// The sum of the triangles' areas; null entries count nothing.
double sumTriangleAreas(const Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*>& triangles);

} // namespace RefineKernel
} // namespace Vel
