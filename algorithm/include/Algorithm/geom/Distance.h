#pragma once

// Point-to-point and point-to-line distances.

namespace Vel {
namespace Geometries {
class Line;
class Point;
}  // namespace Geometries

namespace Algorithm {

class Distance
{
public:
    // sqrt(dx^2 + dy^2).
    static double Point2PointDistance(const Geometries::Point* p1, const Geometries::Point* p2);
    static double Point2PointDistance(const Geometries::Point& p1, const Geometries::Point& p2);
    // |a x + b y + c| / sqrt(a^2 + b^2); the line must not have a = b = 0.
    static double Point2LineDistance(const Geometries::Point* p, const Geometries::Line* line);
    static double Point2LineDistance(const Geometries::Point& p, const Geometries::Line& line);
};

}  // namespace Algorithm
}  // namespace Vel
