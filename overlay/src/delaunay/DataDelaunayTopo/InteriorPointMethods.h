#pragma once

// The three ways DataDelaunayTopo finds one point inside a polygon, private
// to the library: the regular-shape shortcut they share, the general
// extractor, and the two rules read off the polygon's triangle tree.

#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
}

namespace OverlayOps {
namespace InteriorPointMethods {

enum Method { Method_Extractor = 1, Method_BranchNodes = 2, Method_InnerNodes = 3 };

// One side of a tree node: 1 the parent side, 2 the left subtree, 3 the
// right subtree, with the triangle area it holds.
struct BranchArea {
    int branch;
    double area;
};

// Sorts the branches by area, smallest first (equal areas keep the branch
// order), and answers how far they are from balance: l / s for two, for
// three (s <= m <= l) W = l / m when D = m / s exceeds 2, else the mean of
// W and D. The heaviest branch is the last entry afterwards.
double balanceRatio(std::vector<BranchArea>& areas);

// The point of the method for the polygon; false when it finds none.
// geographic: the coordinates are longitudes and latitudes (the shape test
// measures on the sphere then).
bool polygonPoint(const Geometries::Polygon* polygon, bool geographic, Method method, Geometries::Point& point);

} // namespace InteriorPointMethods
} // namespace OverlayOps
} // namespace Vel
