#pragma once

// Line simplification that keeps the lines' relation to reference
// geometries. By mode, a line stays inside a polygon (kInPolygon), off the
// polygons of the reference (kOffPolygon), on its side of the reference
// lines (kLines) or keeps the reference points on their sides (kPoints);
// kAll keeps every relation whose bit is set with it. A line is simplified
// with LineStringSimplifier's method; where the result breaks the relation,
// the input vertices of the offending stretches are kept (protected
// segments) and only the stretches between them are simplified again, at the
// tolerance and then at half of it. A simplification that crosses itself is
// never accepted. A line that passes neither comes back unchanged (a copy).
//
// The object owns the lines it is given, both reference geometries and its
// results; reset() releases them all. It is not copied. Where many lines are
// simplified one after the other against reference lines taken from one
// set (the lines of a layer, each against its neighbours), a
// ReferenceLineSet indexes the set once and each run picks its reference
// lines from it by index.

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class PolygonSetOperator;
} // namespace Algorithm

namespace CartoKernel {
namespace RefSimplify {
class ReferenceSegments;
class StripMemo;
} // namespace RefSimplify

class LineSimplifyRefPolygon {
public:
    static constexpr unsigned char kInPolygon = 0x01;
    static constexpr unsigned char kOffPolygon = 0x02;
    static constexpr unsigned char kLines = 0x04;
    static constexpr unsigned char kPoints = 0x08;
    static constexpr unsigned char kAll = 0x10;

    // Vertex index range first..last of an input line kept unchanged.
    typedef std::pair<int, int> Segment;
    typedef std::vector<Segment> SegmentList;

    // Reference lines shared by many runs: their segments are indexed once.
    // The lines are kept by pointer; they must outlive the set unchanged.
    class ReferenceLineSet {
    public:
        explicit ReferenceLineSet(const std::vector<const Geometries::LineString*>& lines);
        ~ReferenceLineSet();
        ReferenceLineSet(const ReferenceLineSet&) = delete;
        ReferenceLineSet& operator=(const ReferenceLineSet&) = delete;

        std::size_t size() const { return m_lines.size(); }
        // For every line of the set, the others that come within the
        // distance of it, as reference lines to choose: those with a
        // segment box that meets a segment box of the line grown by the
        // distance (touching counts), ascending.
        std::vector<std::vector<std::size_t>> nearLines(double distance) const;

    private:
        friend class LineSimplifyRefPolygon;
        Geometries::GeoVectorT<Geometries::LineString*> m_lines;
        std::vector<Geometries::Envelope> m_boxes;
        std::unique_ptr<RefSimplify::ReferenceSegments> m_segments;
    };

    LineSimplifyRefPolygon();
    ~LineSimplifyRefPolygon();
    LineSimplifyRefPolygon(const LineSimplifyRefPolygon&) = delete;
    LineSimplifyRefPolygon& operator=(const LineSimplifyRefPolygon&) = delete;

    static LineSimplifyRefPolygon* create();
    static void destroy(LineSimplifyRefPolygon*& object);

    // Releases the lines, the results, the reference geometries and their
    // prepared forms; empties the infos and the per-line settings. The
    // settings stay.
    void reset();

    // Takes the geometry over (null is ignored). An info (first, second) is
    // kept when first is not -1; either every line carries one or none does.
    void addOriginalLine(Geometries::Geometry* line, int first, int second);
    // Take the geometry over; a previous one is not released.
    void setOriginalInPolygon(Geometries::Geometry* polygon) { m_inPolygon = polygon; }
    void setOriginalPolygon(Geometries::Geometry* reference) { m_reference = reference; }
    // The reference lines of the next process(): lines `lines` of the set,
    // in this order. The results are those of setOriginalPolygon with a
    // multi-line of copies of these lines; a reference geometry given there
    // is not used meanwhile. A null set drops the choice. The set is not
    // taken over and must outlive process(); reset() forgets the choice.
    // False, with the reason naming the index in getLastError() and the
    // previous choice kept, when an index is not below set->size().
    bool setReferenceLines(const ReferenceLineSet* set, const std::vector<std::size_t>& lines);
    // Method and tolerance of one added line; the first value given wins.
    void addSimplifyType(Geometries::Geometry* line, unsigned char type);
    void addSimplifyEpsilon(Geometries::Geometry* line, double epsilon);

    void setSimplifyMode(unsigned char mode) { m_mode = mode; }
    unsigned char getSimplifyMode() const { return m_mode; }
    void setSimplifyType(unsigned char type) { m_type = type; }
    void setSimplifyEpsilon(double epsilon) { m_epsilon = epsilon; }
    void setFuzzyTolerance(double tolerance) { m_fuzzyTolerance = tolerance; }
    void setIntersectionEpsilon(double epsilon) { m_intersectionEpsilon = epsilon; }
    void setRedundancyVertexTolerance(double tolerance) { m_redundancyVertexTolerance = tolerance; }

    // Simplifies every added line. False without lines, when the infos do
    // not match the lines one to one, or when no line has a line part.
    // Results (one per input line that gave any, with that line's info, or
    // (-1, -1) without infos) are appended; run reset() before a new batch.
    bool process();

    Geometries::GeoVectorT<Geometries::Geometry*>& getResultLine() { return m_results; }
    // False, leaving the outputs untouched, for an index beyond the results.
    bool getResultLineInfo(std::uint64_t index, int& first, int& second) const;
    // Why the last call of setReferenceLines was refused; empty after one
    // that succeeded and after reset(). The library does not print, so the
    // caller decides where the reason goes.
    const std::string& getLastError() const { return m_lastError; }

private:
    struct References;

    Geometries::LineString* simplifyLine(const Geometries::LineString* line, double tolerance) const;
    Geometries::LineString* simplifyLine2(const Geometries::LineString* line, double tolerance,
                                          const SegmentList& segments) const;
    Geometries::LineString* simplifyStretch(const Geometries::LineString* line, int first, int last,
                                            double tolerance) const;
    bool crossesItself(Geometries::LineString* line) const;
    bool referenceMeets(const Geometries::LineString* line) const;
    // knownNotCrossingItself skips the self-intersection test of the shrunk
    // line when crossesItself has just answered false.
    bool isContainShrinkLine(Geometries::LineString* line, bool knownNotCrossingItself = false) const;
    bool accepted(Geometries::LineString* line) const;
    bool simplifyLineOnce2(const Geometries::LineString* line, Geometries::LineString*& simplified,
                           const SegmentList& segments, double tolerance) const;
    Geometries::LineString* retry(const Geometries::LineString* line, Geometries::LineString* simplified,
                                  SegmentList& segments) const;

    Geometries::LineString* processLineInPolygon(const Geometries::LineString* line);
    Geometries::LineString* processLineLine(const Geometries::LineString* line, const References& references);
    Geometries::LineString* processLinePoint(const Geometries::LineString* line, const References& references);
    Geometries::LineString* processLineRefAllGeometry(const Geometries::LineString* line,
                                                      const References& references);

    Geometries::Geometry* offendingInPolygon(const Geometries::LineString* simplified) const;
    // kGeosList: the list `geosList` names needs GEOS's own crossings, in
    // its order.
    enum { kNoOffsets, kOffsetsChosen, kUnsureOffsets, kGeosList };
    // The crossings of a candidate with one reference line: found by the
    // segment index (computed ones flagged), or by GEOS in its order.
    struct Crossings {
        std::vector<Geometries::Point> points;
        std::vector<char> computed;
        bool ordered = false;
    };
    // What one crossing decides: the reference line nearest to it and the
    // offset its side gives, or that no offsets can be chosen, or that the
    // choice may hang on rounding. It depends on the crossing alone, so it
    // is kept while its list stays.
    struct CrossingChoice {
        enum State : char { kUnknown, kChosen, kNone, kUnsure };
        State state = kUnknown;
        std::size_t line = 0;
        double offset = 0;
    };
    CrossingChoice chooseForCrossing(const RefSimplify::ReferenceSegments& lineSegments, const Geometries::Point& q,
                                     bool check, const std::vector<std::size_t>& meeting,
                                     const References& references) const;
    int chooseOffsets(const RefSimplify::ReferenceSegments& lineSegments, const std::vector<Crossings>& crossings,
                      const std::vector<std::size_t>& meeting, const References& references,
                      std::vector<std::vector<CrossingChoice>>& choices, std::vector<double>& offsets,
                      std::vector<char>& hasOffset, std::size_t& geosList) const;
    // The parts of the simplified line in the strips of the reference lines
    // it crosses. With unionOnly (the caller uses only the union of the
    // ranges the parts protect) it stops once that union is the whole line.
    Geometries::Geometry* cacLineInPolygon(const Geometries::LineString* line,
                                           const Geometries::LineString* simplified, const References& references,
                                           bool unionOnly = false);
    // nearestVertex, over the index of the input line when it is indexed.
    bool vertexNear(const Geometries::LineString* line, const Geometries::Point& point, int& index) const;
    // The index of the input line when `line` is the indexed one, else null.
    const RefSimplify::ReferenceSegments* indexOf(const Geometries::LineString* line) const;
    // Appends the ranges cacNoSimplifySegment protects for one offending
    // part; false when the part cannot be placed on the line.
    bool partRanges(const Geometries::LineString* line, const Geometries::LineString* part, SegmentList& out) const;
    bool cacNoSimplifySegment(const Geometries::LineString* line, Geometries::Geometry* offending,
                              SegmentList& segments) const;
    bool cacPointSwitchSegment(const Geometries::LineString* line, const Geometries::LineString* simplified,
                               const References& references, std::vector<char>& handled,
                               SegmentList& segments) const;
    Geometries::LineString* collectSegments(const Geometries::LineString* line, Geometries::LineString* simplified,
                                            unsigned char bit, const References& references, SegmentList& segments);

    bool prepare(bool inPolygon, bool reference);
    // The reference geometry: the one given, or the chosen shared lines
    // (copied into one multi-line when first asked for).
    Geometries::Geometry* reference() const;

    Geometries::GeoVectorT<Geometries::Geometry*> m_lines;
    std::vector<std::pair<int, int>> m_lineInfos;
    // Looked up by pointer only, never walked.
    std::map<const Geometries::Geometry*, unsigned char> m_types;
    std::map<const Geometries::Geometry*, double> m_epsilons;
    std::vector<std::pair<unsigned char, double>> m_lineTypeEpsilons;
    Geometries::Geometry* m_inPolygon;
    Geometries::Geometry* m_reference;
    // Shared reference lines chosen for the next process(), and their
    // multi-line, made only when GEOS needs the reference as a whole.
    const ReferenceLineSet* m_referenceSet;
    std::vector<std::size_t> m_referenceSetLines;
    mutable Geometries::Geometry* m_referenceSetGeometry;
    GeosBridge::PreparedGeometry* m_preparedInPolygon;
    // Made on first use when the reference segment index cannot answer.
    mutable GeosBridge::PreparedGeometry* m_preparedReference;
    // The segments of the reference lines, while process() runs.
    std::unique_ptr<RefSimplify::ReferenceSegments> m_referenceSegments;
    // Whether the reference holds lines only, so that the index answers
    // for all of it.
    bool m_referenceLinesOnly;
    // The segments of the input line being simplified (the only line of
    // m_indexedLine), while process() runs.
    Geometries::GeoVectorT<Geometries::LineString*> m_indexedLine;
    std::unique_ptr<RefSimplify::ReferenceSegments> m_lineSegments;
    Geometries::GeoVectorT<Geometries::Geometry*> m_results;
    std::vector<std::pair<int, int>> m_resultInfos;
    unsigned char m_mode;
    unsigned char m_type;
    double m_epsilon;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    Algorithm::PolygonSetOperator* m_setOperator;
    // The strips of recent reference stretches; kept over reset(), as they
    // depend on the stretches' vertices alone.
    std::unique_ptr<RefSimplify::StripMemo> m_strips;
    std::string m_lastError;
};

} // namespace CartoKernel
} // namespace Vel
