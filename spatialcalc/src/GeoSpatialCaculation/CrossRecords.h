#pragma once

// The searches for where a segment meets the rings of a polygon, kept with
// the ring and the ring segment of each point. The intersection points, the
// inside pieces and the inner point rest on them.

#include <SpatialCalc/GeoSpatialCaculation.h>


#include <vector>

namespace Vel {
namespace SpatialCalc {

struct CrossPointRecord {
    Geometries::Point point;
    // -1 the exterior ring (or a plain vertex list), else the hole.
    int ringIndex;
    // The ring segment from vertex segIndex to segIndex + 1.
    int segIndex;
};

typedef std::vector<CrossPointRecord> CrossPointRecords;

// Where AB meets the edges of the list, in edge order. Without duplicates a
// point exactly equal to one already recorded is left out.
void SegRingCrossRecords(const Geometries::Point& a, const Geometries::Point& b,
                         const GeoSpatialCaculation::PointVector& ring, CrossPointRecords& out, int ringIndex,
                         bool keepDuplicates);

// The rings in order, exterior first; holes whose box misses the segment's
// are skipped. Duplicates are suppressed within one ring only.
void SegPolygonCrossRecords(const Geometries::Point& a, const Geometries::Point& b,
                            const Geometries::Polygon* polygon, CrossPointRecords& out, bool keepDuplicates);
// The same without the box tests, for a segment known to start on the
// exterior ring: the boxes would let every ring through that the segment
// can meet, so the records are the same.
void SegPolygonCrossRecordsFromExterior(const Geometries::Point& a, const Geometries::Point& b,
                                        const Geometries::Polygon* polygon, CrossPointRecords& out,
                                        bool keepDuplicates);

} // namespace SpatialCalc
} // namespace Vel
