#include <CartoKernel/index/LineSegmentRTree.h>

#include "LineItemIndexForward.h"
#include "LineItemIndexRecord.h"

#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace CartoKernel {

namespace {
constexpr double kIntersectionEpsilon = 1e-10;
} // namespace

VEL_LINE_ITEM_INDEX_MEMBERS(LineSegmentRTree, Segment)

// Each candidate's segment comes back from its rectangle and tag; one whose
// rectangle does not give its points exactly is rebuilt from its line,
// read through a const line: a search must not mark the line as edited.
bool LineSegmentRTree::search(const Geometries::LineSegment& segment, ItemList& out)
{
    const LineItemIndexRecord& index = *m_index;
    return m_index->search(segment.getEnvelope(), out, [&](ItemId id, const Algorithm::RTreeRect& rect, unsigned tag) {
        if (tag & LineItemIndexRecord::ReadLine) {
            const auto& entry = index.entry(id);
            const Geometries::LineString& line = *entry.second;
            const Geometries::LineSegment candidate(line.getPoint(entry.first), line.getPoint(entry.first + 1));
            return Geometries::LineSegment::Intersection(segment, candidate, kIntersectionEpsilon).first;
        }
        double ends[4];
        LineItemIndexRecord::segmentEnds(rect, tag, ends);
        const Geometries::LineSegment candidate(ends[0], ends[1], ends[2], ends[3]);
        return Geometries::LineSegment::Intersection(segment, candidate, kIntersectionEpsilon).first;
    });
}

} // namespace CartoKernel
} // namespace Vel
