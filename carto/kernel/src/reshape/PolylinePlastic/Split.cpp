// PolylinePlastic: splitting lines by lines, breaking lines at points, at a
// length or a ratio, and clipping away the piece under a point.

#include <CartoKernel/reshape/PolylinePlastic.h>

#include "../CuttingTopology.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// One tolerance for every point comparison in the breaking code, so a hit judged to lie on an end
// and a vertex judged to be a repeat follow the same measure.
bool samePoint(const Point& a, const Point& b)
{
    return Point::Equal(a, b, GeometryAlgorithm::GeoALG_ZERO);
}

// On success hit is the point on the line and segment the index of the vertex that starts the hit
// segment; the callers take vertices 0 to segment as lying before the hit.
bool hitLine(const LineString* line, const Point& point, double tolerance, Point& hit, int& segment)
{
    return GeometryAlgorithm::hitOutline(line, point, tolerance, &hit, &segment, nullptr, false, false, true,
                                         GeometryAlgorithm::GeoALG_ZERO);
}

// Appends the point unless it repeats the piece's last vertex.
void appendDistinct(Geometries::GeoVectorT<Point>& piece, const Point& point)
{
    if (piece.empty() || !samePoint(piece.back(), point))
        piece.push_back(point);
}

} // namespace

// The line goes in as layer 0 and the splitter as layer 1, and the pieces are read back by layer.
// What count means depends on the type. If both lines are cut in two, PLST_PiecesOfFirst gives two
// pieces and count 2, PLST_LineAndSplitterPieces gives the uncut line plus two pieces and count 1,
// and PLST_AllPieces gives four pieces and count 2.
void PolylinePlastic::splitLineString(const LineString* line, const LineString* splitter, GeometryList& output,
                                      int& count, PolyLineSplitType type)
{
    output.clear();
    count = 0;
    if (type < PLST_Pieces || type > PLST_AllPieces)
        return;
    // Type 2 begins with a copy of the line: without one there is nothing.
    if (type == PLST_LineAndSplitterPieces && line == nullptr)
        return;
    CuttingTopology cutting;
    cutting.addLine(line, 0, 0);
    cutting.addLine(splitter, 1, 1);
    cutting.cut();
    std::map<int, CuttingTopology::Arcs> layers = cutting.arcsByLayer();
    switch (type) {
    case PLST_Pieces:
    case PLST_PiecesOfFirst:
        // The subscript creates an empty entry when layer 0 has no arcs, so a null line ends with
        // no pieces instead of a failed lookup.
        count = CuttingTopology::appendCopies(layers[0], output);
        return;
    case PLST_LineAndSplitterPieces:
        output.push_back(GeometryFactory::createLineString(line->getPoints()));
        count = 1;
        for (auto& layer : layers)
            if (layer.first != 0)
                CuttingTopology::appendCopies(layer.second, output);
        return;
    case PLST_AllPieces:
        // The map runs in ascending layer order, which puts the pieces of the line ahead of those
        // of the splitter.
        for (auto& layer : layers) {
            const int pieces = CuttingTopology::appendCopies(layer.second, output);
            if (layer.first == 0)
                count = pieces;
        }
        return;
    }
}

// Each input has its own layer: lines take 0 to first - 1 and splitters follow. With two lines and
// three splitters the layers are 0 to 4; PLST_PiecesOfFirst reports two counts, the other two
// accepted types five.
void PolylinePlastic::splitLineString(const GeometryList& lines, const GeometryList& splitters,
                                      GeometryList& output, IntList& counts, PolyLineSplitType type)
{
    output.clear();
    counts.clear();
    if (type != PLST_Pieces && type != PLST_PiecesOfFirst && type != PLST_AllPieces)
        return;
    CuttingTopology cutting;
    const int first = static_cast<int>(lines.size());
    for (int j = 0; j < first; ++j)
        cutting.addLines(lines[j], j, j);
    for (std::size_t k = 0; k < splitters.size(); ++k)
        cutting.addLines(splitters[k], first + static_cast<int>(k), first + static_cast<int>(k));
    cutting.cut();
    Algorithm::Topology& topology = cutting.topology();
    // These steps rework the cut topology, so they have to come before arcsByLayer reads the arcs
    // that become pieces.
    topology.dealRedundancyVertex();
    topology.dealNodeFitting();
    topology.dealPsudoNode();
    topology.dealDuplicateArcs();
    std::map<int, CuttingTopology::Arcs> layers = cutting.arcsByLayer();
    const int members = type == PLST_PiecesOfFirst ? first : first + static_cast<int>(splitters.size());
    for (int m = 0; m < members; ++m) {
        auto found = layers.find(m);
        // An input without arcs still gets a 0, which keeps counts aligned with the inputs by
        // index.
        counts.push_back(found == layers.end() ? 0 : CuttingTopology::appendCopies(found->second, output));
    }
}

// Both pieces contain the hit point. On (0, 0), (10, 0), (20, 0) a hit at (4, 0) in segment 0
// gives (0, 0), (4, 0) and (4, 0), (10, 0), (20, 0). When the hit falls on an inner vertex,
// appendDistinct keeps that vertex from appearing twice in a row.
bool PolylinePlastic::breakLineString(const LineString* line, const Point& point, GeometryList& output,
                                      double tolerance)
{
    output.clear();
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    Point hit;
    int segment = -1;
    if (!hitLine(line, point, tolerance, hit, segment))
        return false;
    // A break at either end divides nothing.
    if (samePoint(hit, line->getStart()) || samePoint(hit, line->getEnd()))
        return false;
    Geometries::GeoVectorT<Point> first, second;
    for (int i = 0; i <= segment; ++i)
        first.push_back(line->getPoint(i));
    appendDistinct(first, hit);
    second.push_back(hit);
    for (std::uint64_t i = segment + 1; i < line->getPointsCount(); ++i)
        appendDistinct(second, line->getPoint(i));
    output.push_back(GeometryFactory::createLineString(std::move(first)));
    output.push_back(GeometryFactory::createLineString(std::move(second)));
    return true;
}

// Points that miss the line or hit one of its ends are skipped, and the result is false only when
// no break remains. count is increased per piece and not reset here, so the caller sets its
// starting value.
bool PolylinePlastic::breakLineString(const LineString* line, const Geometries::GeoVectorT<Point>& points,
                                      GeometryList& output, int& count, double tolerance)
{
    output.clear();
    if (line == nullptr || line->getPointsCount() < 2 || points.empty())
        return false;
    struct Break {
        int segment;
        double along;  // distance from the segment's first vertex
        Point point;
    };
    std::vector<Break> breaks;
    for (const Point& point : points) {
        Point hit;
        int segment = -1;
        if (!hitLine(line, point, tolerance, hit, segment))
            continue;
        if (samePoint(hit, line->getStart()) || samePoint(hit, line->getEnd()))
            continue;
        breaks.push_back(Break{segment, Point::Distance(line->getPoint(segment), hit, true), hit});
    }
    if (breaks.empty())
        return false;
    // Along the line: by segment, then by distance along the segment.
    std::stable_sort(breaks.begin(), breaks.end(), [](const Break& a, const Break& b) {
        return a.segment != b.segment ? a.segment < b.segment : a.along < b.along;
    });
    Geometries::GeoVectorT<Point> piece;
    std::uint64_t next = 0;  // the first vertex not yet taken
    // Ends the current piece at the break and starts the next one there. Breaks at 3 and 7 on a
    // line from (0, 0) to (10, 0) give 0 to 3 and 3 to 7, and the code after the loop adds 7 to
    // 10.
    const auto close = [&](const Point& at) {
        appendDistinct(piece, at);
        // Two equal break points make no piece between them.
        if (piece.size() >= 2) {
            output.push_back(GeometryFactory::createLineString(std::move(piece)));
            ++count;
        }
        // The piece may just have been moved from, so it is replaced by a fresh list before it is
        // used again.
        piece = Geometries::GeoVectorT<Point>();
        piece.push_back(at);
    };
    for (const Break& cut : breaks) {
        // Takes the vertices up to the start of the hit segment. For a second break in the same
        // segment next is already past it, so no vertex is added between the two breaks.
        for (; next <= static_cast<std::uint64_t>(cut.segment); ++next)
            appendDistinct(piece, line->getPoint(next));
        close(cut.point);
    }
    for (; next < line->getPointsCount(); ++next)
        appendDistinct(piece, line->getPoint(next));
    if (piece.size() >= 2) {
        output.push_back(GeometryFactory::createLineString(std::move(piece)));
        ++count;
    }
    return true;
}

bool PolylinePlastic::breakLineString(const LineString* line, const LineString* splitter, GeometryList& output,
                                      IntList& counts)
{
    output.clear();
    if (line == nullptr || splitter == nullptr)
        return false;
    int count = 0;
    splitLineString(line, splitter, output, count, PLST_PiecesOfFirst);
    // An undivided line gives false and no entry in counts, but output still holds its single
    // piece.
    if (count <= 1)
        return false;
    counts.push_back(count);
    return true;
}

// True when at least one line was divided. output also receives the pieces of lines that stayed
// whole, and counts has one entry per line.
bool PolylinePlastic::breakLineString(const GeometryList& lines, const GeometryList& splitters,
                                      GeometryList& output, IntList& counts)
{
    splitLineString(lines, splitters, output, counts, PLST_PiecesOfFirst);
    return std::any_of(counts.begin(), counts.end(), [](int pieces) { return pieces > 1; });
}

// Walks the segments, adding up their lengths until the break falls inside one. For (0, 0), (3,
// 0), (3, 4) and length 5, run is 3 after the first segment and the ratio in the second is (5 - 3)
// / 4 = 0.5, so the break is at (3, 2).
bool PolylinePlastic::breakLineStringByLength(const LineString* line, double length, MultiLineString*& pieces)
{
    // A break at either end divides nothing.
    if (line == nullptr || line->getPointsCount() < 2 || length <= 0 || length >= line->getLength())
        return false;
    const std::uint64_t n = line->getPointsCount();
    double run = 0;
    std::uint64_t i = 1;
    Point at;
    for (; i < n; ++i) {
        const double segment = Point::Distance(line->getPoint(i - 1), line->getPoint(i), true);
        // A zero-length segment holds no break point.
        if (segment <= 0)
            continue;
        // A length that ends exactly on a vertex is caught by the earlier segment with ratio 1;
        // the second piece then starts at that vertex without repeating it.
        if (run + segment >= length) {
            at = GeometryAlgorithm::cacPointOnLine(line->getPoint(i - 1), line->getPoint(i), (length - run) / segment);
            break;
        }
        run += segment;
    }
    // The summed segments can fall just short of getLength() through rounding, and then no break
    // point was set.
    if (i >= n)
        return false;
    Geometries::GeoVectorT<Point> first, second;
    for (std::uint64_t k = 0; k < i; ++k)
        first.push_back(line->getPoint(k));
    appendDistinct(first, at);
    second.push_back(at);
    for (std::uint64_t k = i; k < n; ++k)
        appendDistinct(second, line->getPoint(k));
    // pieces is touched only once the break is certain. A collection passed in is added to, a null
    // one is created for the caller.
    if (pieces == nullptr)
        pieces = GeometryFactory::createMultiLineString();
    pieces->addLineString(GeometryFactory::createLineString(std::move(first)), true);
    pieces->addLineString(GeometryFactory::createLineString(std::move(second)), true);
    return true;
}

bool PolylinePlastic::breakLineStringByPercentage(const LineString* line, double ratio, MultiLineString*& pieces)
{
    // Written as a negated range so that a NaN ratio is refused too.
    if (line == nullptr || !(ratio > 0 && ratio < 1))
        return false;
    return breakLineStringByLength(line, line->getLength() * ratio, pieces);
}

// Cuts the line by the clipper, drops what lies under the point and joins the rest again. A point
// off the line or a clipper that does not divide it gives false, and output is appended to, not
// cleared.
bool PolylinePlastic::clipLineString(const LineString* line, const LineString* clipper, const Point& point,
                                     double tolerance, GeometryList& output)
{
    if (line == nullptr || clipper == nullptr)
        return false;
    Point hit;
    int segment = -1;
    if (!hitLine(line, point, tolerance, hit, segment))
        return false;
    GeometryList pieces;
    int count = 0;
    splitLineString(line, clipper, pieces, count, PLST_PiecesOfFirst);
    if (count == 1) {
        for (Geometry* piece : pieces)
            GeometryFactory::destoryGeometry(piece);
        return false;
    }
    GeometryList kept;
    for (Geometry* piece : pieces) {
        // Every piece within tolerance of the point goes, so a point close to a cut can remove the
        // pieces on both sides of it.
        if (hitLine(static_cast<LineString*>(piece), point, tolerance, hit, segment))
            GeometryFactory::destoryGeometry(piece);
        else
            kept.push_back(piece);
    }
    // Nothing left to join still counts as a successful clip, with nothing added to output.
    if (kept.empty())
        return true;
    MultiLineString* joined = GeometryFactory::createMultiLineString();
    linkLineStringTopo(kept, tolerance, joined);
    for (std::uint64_t i = 0; i < joined->getCount(); ++i)
        output.push_back(joined->getLineString(i));
    joined->clear(false);
    GeometryFactory::destoryGeometry(joined);
    // The kept pieces were only input for the joining, and output holds the members of joined.
    // This order relies on linkLineStringTopo filling joined with line strings of its own.
    for (Geometry* piece : kept)
        GeometryFactory::destoryGeometry(piece);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
