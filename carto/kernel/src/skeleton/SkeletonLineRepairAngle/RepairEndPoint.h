#pragma once

// repairEndPoint over a nearest-line search, so that process can run it
// through the segment index it keeps for the whole run.

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge

namespace CartoKernel {

class NearestLineSearch;

bool repairLineEnd(double tolerance, GeosBridge::PreparedGeometry* polygon, NearestLineSearch& lines,
                   Geometries::LineString*& nearLine, Geometries::LineString* work, Geometries::LineString* line,
                   double endAngle, double junctionAngle, bool extend);

} // namespace CartoKernel
} // namespace Vel
