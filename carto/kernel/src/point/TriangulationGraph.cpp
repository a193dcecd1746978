#include "TriangulationGraph.h"

#include "PointPlace.h"

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>

#include <Geometries/PointZ.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

namespace Vel {
namespace CartoKernel {
namespace PointClusterDetail {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Geometries::Point;
using PointPlace::Place;
using PointPlace::PlaceHash;
using PointPlace::placeOf;

Graph::Graph(const Geometries::GeoVectorT<Point>& input, const std::vector<double>& attributes)
{
    points.assign(input.begin(), input.end());
    spokeOffset.assign(points.size() + 1, 0);
    Geometries::GeoVectorT<Geometries::PointZ> attributed;
    attributed.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        attributed.push_back(Geometries::PointZ(input[i].getX(), input[i].getY(), attributes[i]));
    Algorithm::Delaunay delaunay;
    delaunay.setFlatLists(true);
    delaunay.addPoints(attributed);
    delaunay.buildDelaunayTriangulation(Algorithm::Delaunay::DelaunayType_Points);
    const Algorithm::Delaunay::DelaunayTriangulation& record = *delaunay.getDelaunayTriangulation();

    // Record position of each node -> input position: the run keeps the
    // first point at each place, in input order.
    const std::size_t recordCount = record.pointZs.size();
    std::vector<std::uint32_t> inputOf(recordCount);
    if (recordCount == input.size()) {
        for (std::size_t k = 0; k < recordCount; ++k)
            inputOf[k] = static_cast<std::uint32_t>(k);
    } else {
        std::unordered_map<Place, std::size_t, PlaceHash> first;
        std::size_t survivor = 0;
        for (std::size_t i = 0; i < input.size() && survivor < recordCount; ++i) {
            const Place key = placeOf(input[i]);
            if (first.emplace(key, i).second)
                inputOf[survivor++] = static_cast<std::uint32_t>(i);
        }
        if (survivor < recordCount)
            return;
    }

    // Arc k of a triangle runs from corner k to corner k + 1 and lies
    // opposite corner k + 2; the first triangle that meets it creates it,
    // and a later one finds it through the neighbour across it.
    const std::size_t triangles = std::min<std::size_t>(
        record.flatTriangles.size() / 3, record.triangleCount > 0 ? static_cast<std::size_t>(record.triangleCount) : 0);
    const std::size_t withNeighbours = std::min<std::size_t>(record.flatNeighbors.size() / 3, triangles);
    std::vector<std::uint32_t> arcOf(3 * triangles, ~0u);
    arcStart.reserve(3 * triangles / 2 + 3);
    arcEnd.reserve(3 * triangles / 2 + 3);
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t* corners = record.flatTriangles.data() + 3 * t;
        if (corners[0] >= recordCount || corners[1] >= recordCount || corners[2] >= recordCount)
            continue;
        for (std::size_t e = 0; e < 3; ++e) {
            const unsigned long long across = t < withNeighbours
                                                  ? Algorithm::Delaunay::widen(record.flatNeighbors[3 * t + (e + 2) % 3])
                                                  : Algorithm::Delaunay::NO_NEIGHBOR;
            std::uint32_t arc = ~0u;
            if (across < t) {
                for (std::size_t f = 0; f < 3; ++f)
                    if (record.flatNeighbors[3 * across + (f + 2) % 3] == t)
                        arc = arcOf[3 * across + f];
            }
            if (arc == ~0u) {
                arc = static_cast<std::uint32_t>(arcStart.size());
                arcStart.push_back(inputOf[corners[e]]);
                arcEnd.push_back(inputOf[corners[(e + 1) % 3]]);
            }
            arcOf[3 * t + e] = arc;
        }
    }
    arcLength.reserve(arcStart.size());
    for (std::size_t a = 0; a < arcStart.size(); ++a)
        arcLength.push_back(Point::Distance(points[arcStart[a]], points[arcEnd[a]], true));

    // Spokes in the order the arcs were made.
    spokeOffset.assign(points.size() + 1, 0);
    for (std::size_t a = 0; a < arcStart.size(); ++a) {
        ++spokeOffset[arcStart[a] + 1];
        ++spokeOffset[arcEnd[a] + 1];
    }
    for (std::size_t n = 0; n < points.size(); ++n)
        spokeOffset[n + 1] += spokeOffset[n];
    spokeArc.resize(spokeOffset.back());
    std::vector<std::uint32_t> fill(spokeOffset.begin(), spokeOffset.end() - 1);
    for (std::size_t a = 0; a < arcStart.size(); ++a) {
        spokeArc[fill[arcStart[a]]++] = static_cast<std::uint32_t>(a);
        spokeArc[fill[arcEnd[a]]++] = static_cast<std::uint32_t>(a);
    }
}

void restoreCoincidentNodes(DelaunayTopology& topology, const Geometries::GeoVectorT<Point>& points,
                            const std::vector<double>& attributes)
{
    DelaunayTopology::TriTopoNodeList& nodes = topology.getTriTopoNodes();
    if (nodes.size() < points.size()) {
        // The survivors of the merge are the first points at each place, in
        // input order.
        std::unordered_map<Place, std::size_t, PlaceHash> first;
        DelaunayTopology::TriTopoNodeList full;
        full.reserve(points.size());
        std::size_t survivor = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Adding 0.0 makes -0.0 and 0.0 one place, as the merge does.
            const Place key = placeOf(points[i]);
            if (first.emplace(key, i).second && survivor < nodes.size()) {
                full.push_back(nodes[survivor++]);
                continue;
            }
            TriTopoNode* copy = new TriTopoNode(points[i]);
            copy->setAttribute(attributes[i]);
            full.push_back(copy);
        }
        // Nodes beyond the survivors (none for a plain triangulation) stay
        // at the end so that the topology still releases them.
        for (; survivor < nodes.size(); ++survivor)
            full.push_back(nodes[survivor]);
        nodes = full;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->setID(static_cast<int>(i));
}

} // namespace PointClusterDetail
} // namespace CartoKernel
} // namespace Vel
