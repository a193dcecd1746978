#pragma once

// The nearest point on a list of lines, as LineStringDistance::
// cacNearestPoint finds it over the list (not strict; the earlier line on
// ties), with the list kept as the repair edits it: a line is taken out
// and appended again after its end moved.
//
// Without an index every line is asked. With one (buildIndex), a segment
// index over the lines narrows the lines asked to those that can hold the
// nearest point; they are asked in list order, so the answers are the same.
// Entries of a line that was taken out or re-indexed stay in the tree and
// are skipped by their id range.

#include <CartoKernel/index/LineSegmentRTree.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

class NearestLineSearch {
public:
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;

    // Searches the caller's list, which the object edits through remove and
    // append.
    explicit NearestLineSearch(LineList& lines);
    ~NearestLineSearch();
    NearestLineSearch(const NearestLineSearch&) = delete;
    NearestLineSearch& operator=(const NearestLineSearch&) = delete;

    // Indexes the segments of the lines listed now.
    void buildIndex();

    // Takes the first occurrence of the line out of the list.
    void remove(Geometries::LineString* line);
    // Appends the line to the list (re-indexing its current vertices).
    void append(Geometries::LineString* line);

    // The nearest point to the point on the listed lines and its line;
    // false when no line gives one (outputs untouched).
    bool nearest(const Geometries::Point& point, Geometries::Point& nearestPoint,
                 Geometries::LineString*& nearestLine);

private:
    struct Entry {
        std::uint64_t order = 0;       // position key: later appends sort last
        std::uint64_t occurrences = 0; // how often the line is listed
        LineSegmentRTree::ItemId first = 0;
        LineSegmentRTree::ItemId last = 0; // items [first, last) are current
    };
    struct IndexRelease {
        void operator()(LineSegmentRTree* index) const;
    };

    void indexLine(Geometries::LineString* line);
    bool nearestIndexed(const Geometries::Point& point, Geometries::Point& nearestPoint,
                        Geometries::LineString*& nearestLine);
    bool currentItem(LineSegmentRTree::ItemId id, Geometries::LineString*& line, std::uint64_t& vertex) const;

    LineList& m_lines;
    std::unique_ptr<LineSegmentRTree, IndexRelease> m_index;
    std::unordered_map<const Geometries::LineString*, Entry> m_entries;
    std::uint64_t m_nextOrder = 0;
    LineSegmentRTree::ItemId m_nextItem = 0;
    std::uint64_t m_segments = 0;
    double m_segmentLengthSum = 0;
    Geometries::Envelope m_extent;
};

} // namespace CartoKernel
} // namespace Vel
