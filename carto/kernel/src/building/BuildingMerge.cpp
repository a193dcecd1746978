#include <CartoKernel/building/BuildingMerge.h>

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Algorithm/geom/GeoConvexHull.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

const double kPi = 3.14159265358979323846;
const int kThreePointAngleMethod = 7;
const double kPreFuzzyTolerance = 1e-9;
const double kPreIntersectionEpsilon = 1e-10;

typedef Geometries::GeoVectorT<Point> PointList;

// Apex, foot of the apex on the base line and the far base corner; false
// for fewer than three points or a base index outside 0..2.
bool rightTriangle(const PointList& corners, int baseIndex1, int baseIndex2, Point& apex, Point& foot, Point& far)
{
    if (corners.size() < 3 || static_cast<unsigned>(baseIndex1) > 2u || static_cast<unsigned>(baseIndex2) > 2u)
        return false;
    int apexIndex = 0;
    while (apexIndex == baseIndex1 || apexIndex == baseIndex2)
        ++apexIndex;
    if (apexIndex > 2)
        return false;
    apex = corners[static_cast<std::size_t>(apexIndex)];
    const Point& b1 = corners[static_cast<std::size_t>(baseIndex1)];
    const Point& b2 = corners[static_cast<std::size_t>(baseIndex2)];
    GeometryAlgorithm::cacPrjPoint2Line(b1, b2, apex, foot, GeometryAlgorithm::GeoALG_ZERO);
    far = GeometryAlgorithm::cacPtDist(b2, foot, false) > GeometryAlgorithm::cacPtDist(b1, foot, false) ? b2 : b1;
    return true;
}

int cornerIndex(const TriTopoPolygon* triangle, const TriTopoNode* node)
{
    for (unsigned long long k = 0; k < 3; ++k)
        if (triangle->getNode(k) == node)
            return static_cast<int>(k);
    return -1;
}

struct Candidate {
    TriTopoPolygon* triangle;
    int base1;
    int base2;
    bool bridge;
};

} // namespace

BuildingMerge* BuildingMerge::create() { return new BuildingMerge(); }

void BuildingMerge::destroy(BuildingMerge*& merge)
{
    delete merge;
    merge = nullptr;
}

BuildingMerge::BuildingMerge()
    : m_delaunayTopology(DelaunayTopology::create()), m_mergedPolygon(nullptr), m_angleThreshold(-1.0)
{
}

BuildingMerge::~BuildingMerge()
{
    reset();
    DelaunayTopology::destroy(m_delaunayTopology);
}

void BuildingMerge::reset()
{
    if (m_delaunayTopology != nullptr)
        m_delaunayTopology->clear(true);
    if (m_mergedPolygon != nullptr)
        GeometryFactory::destoryGeometry(m_mergedPolygon);
    m_mergedPolygon = nullptr;
    for (std::size_t k = 0; k < m_sourceGeometries.size(); ++k)
        GeometryFactory::destoryGeometry(m_sourceGeometries[k]);
    m_sourceGeometries.clear();
}

void BuildingMerge::addGeometry(const Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    Geometry* copy = nullptr;
    if (m_angleThreshold >= 0.0)
        copy = LineStringSimplifier::simplifyGeometryGeneral(geometry, m_angleThreshold, kThreePointAngleMethod, true,
                                                             false, false, kPreFuzzyTolerance,
                                                             kPreIntersectionEpsilon);
    else
        copy = geometry->clone();
    if (copy == nullptr)
        return;
    m_sourceGeometries.push_back(copy);
    m_delaunayTopology->addGeometry(copy, static_cast<double>(m_sourceGeometries.size()), true, false);
}

bool BuildingMerge::isBoundaryTriangle(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr)
        return false;
    for (unsigned long long k = 0; k < 3; ++k) {
        const TriTopoArc* arc = triangle->getArc(k);
        if (arc != nullptr && (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr))
            return true;
    }
    return false;
}

LinearRing* BuildingMerge::getTriangleRing(const PointList& points)
{
    if (points.size() < 3)
        return nullptr;
    PointList ring;
    ring.push_back(points[0]);
    ring.push_back(points[1]);
    ring.push_back(points[2]);
    ring.push_back(points[0]);
    return GeometryFactory::createLinearRing(ring);
}

void BuildingMerge::getTriangleRect(const PointList& corners, int baseIndex1, int baseIndex2, double& longSide,
                                    double& shortSide)
{
    Point apex, foot, far;
    if (!rightTriangle(corners, baseIndex1, baseIndex2, apex, foot, far))
        return;
    const double h = GeometryAlgorithm::cacPtDist(apex, foot, true);
    const double w = GeometryAlgorithm::cacPtDist(far, foot, true);
    longSide = w > h ? w : h;
    shortSide = w > h ? h : w;
}

LinearRing* BuildingMerge::rectlizeTriangle(PointList& corners, int baseIndex1, int baseIndex2)
{
    Point apex, foot, far;
    if (!rightTriangle(corners, baseIndex1, baseIndex2, apex, foot, far))
        return nullptr;
    corners.clear();
    corners.push_back(apex);
    corners.push_back(foot);
    corners.push_back(far);
    return getTriangleRing(corners);
}

void BuildingMerge::cacOutlineGeometry(double alphaScale, double shapeScale)
{
    DelaunayTopology& topology = *m_delaunayTopology;
    topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    for (std::size_t k = 0; k < m_sourceGeometries.size(); ++k)
        topology.setTriangleFlagInGeometry(m_sourceGeometries[k], false, false);

    const DelaunayTopology::TriTopoPolygonList& triangles = topology.getTriTopoPolygons();
    PointList corners;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const TriTopoPolygon* triangle = triangles[t];
        if (!isBoundaryTriangle(triangle))
            continue;
        for (unsigned long long k = 0; k < 3; ++k)
            if (triangle->getNode(k) != nullptr)
                corners.push_back(triangle->getNode(k)->getPoint());
    }
    Geometries::Polygon* hull = Algorithm::GeoConvexHull::PointsConvexHull(corners);
    if (hull == nullptr)
        return;

    std::vector<Candidate> candidates;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        TriTopoPolygon* triangle = triangles[t];
        if (!triangle->getFlag() || !isBoundaryTriangle(triangle) || triangle->getNodesSize() < 3)
            continue;
        double value[3];
        for (unsigned long long k = 0; k < 3; ++k)
            value[k] = triangle->getNode(k)->getAttribute();
        std::set<double> distinct(value, value + 3);
        if (distinct.size() == 2) {
            const double low = *distinct.begin();
            const double high = *distinct.rbegin();
            int lowCount = 0;
            for (int k = 0; k < 3; ++k)
                lowCount += value[k] == low ? 1 : 0;
            const double shared = lowCount == 2 ? low : high;
            Candidate c = {triangle, -1, -1, true};
            for (int k = 0; k < 3; ++k) {
                if (value[k] != shared)
                    continue;
                if (c.base1 < 0)
                    c.base1 = k;
                else
                    c.base2 = k;
            }
            candidates.push_back(c);
        } else if (distinct.size() == 1) {
            if (triangle->getArcsSize() == 0)
                continue;
            for (unsigned long long k = 0; k < triangle->getArcsSize(); ++k) {
                const TriTopoArc* arc = triangle->getArc(k);
                if (arc == nullptr || arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
                    continue;
                if (arc->getLeftPolygon()->getFlag() == arc->getRightPolygon()->getFlag())
                    continue;
                Candidate c = {triangle, cornerIndex(triangle, arc->getStartNode()),
                               cornerIndex(triangle, arc->getEndNode()), false};
                candidates.push_back(c);
                break;
            }
        }
    }

    Geometries::GeoVectorT<Geometries::Polygon*> cuts;
    const double half = m_angleThreshold * 0.5;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const Candidate& candidate = candidates[c];
        PointList points;
        for (unsigned long long k = 0; k < 3; ++k)
            points.push_back(candidate.triangle->getNode(k)->getPoint());
        double longSide = 0.0;
        double shortSide = 0.0;
        getTriangleRect(points, candidate.base1, candidate.base2, longSide, shortSide);
        // An infinite or undefined quotient (zero short side) fails.
        if (!(shapeScale >= longSide * alphaScale / shortSide))
            continue;
        const double maxAngle = candidate.triangle->getMaxAngle();
        if (candidate.bridge && half > std::fabs(maxAngle - kPi / 2.0))
            continue;
        if (!candidate.bridge && maxAngle < kPi / 2.0 - half)
            continue;
        LinearRing* ring = rectlizeTriangle(points, candidate.base1, candidate.base2);
        if (ring != nullptr)
            cuts.push_back(GeometryFactory::createPolygon(ring, true));
    }

    Geometry* united = nullptr;
    if (cuts.size() == 1) {
        united = cuts[0]->clone();
    } else if (cuts.size() > 1) {
        // The collection borrows the cut polygons: it takes them over here
        // and is emptied without releasing them before it goes.
        Geometries::MultiPolygon* together = GeometryFactory::createMultiPolygon(cuts, true);
        united = GeosBridge::GeometryAlgo::unaryUnion(together);
        together->clear(false);
        GeometryFactory::destoryGeometry(together);
    }
    for (std::size_t k = 0; k < cuts.size(); ++k)
        GeometryFactory::destoryGeometry(cuts[k]);

    if (m_mergedPolygon != nullptr)
        GeometryFactory::destoryGeometry(m_mergedPolygon);
    m_mergedPolygon = nullptr;
    if (united != nullptr) {
        m_mergedPolygon = GeosBridge::GeometryAlgo::difference(hull, united);
        GeometryFactory::destoryGeometry(hull);
        GeometryFactory::destoryGeometry(united);
    } else {
        m_mergedPolygon = hull;
    }
}

} // namespace CartoKernel
} // namespace Vel
