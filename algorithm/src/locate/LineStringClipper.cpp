/*
 * Cuts lines to a rectangle. Segments are trimmed one at a time by clipSegment, and clipLineString
 * strings the surviving parts together, starting a new piece wherever the line leaves or
 * re-enters. No piece gives nullptr, one piece comes back as a plain line, and several are
 * gathered in a multi-line. clipLineStrings does this for many lines and flattens the results into
 * one multi-line. Results are clones or newly built objects, not the input itself.
 */
#include <Algorithm/locate/LineStringClipper.h>

#include <algorithm>
#include <vector>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// Boxes that share just an edge or a corner count as meeting, in keeping with clipSegment, which
// keeps touching segments.
bool envelopesMeet(const Envelope& a, const Envelope& b)
{
    return a.getMinX() <= b.getMaxX() && b.getMinX() <= a.getMaxX() && a.getMinY() <= b.getMaxY()
        && b.getMinY() <= a.getMaxY();
}

// The part of a segment inside the rectangle. A cut flag means that end was moved to the outline,
// so the line continues outside there and the piece must break.
struct ClippedSegment
{
    Point start;
    Point end;
    bool startCut;
    bool endCut;
};

// Liang-Barsky against the four sides left, right, bottom, top. The
// comparisons are strict, so a segment that only touches the rectangle is
// kept (possibly as a piece of zero length).
bool clipSegment(const Point& p0, const Point& p1, const Envelope& e, ClippedSegment& out)
{
    const double dx = p1.getX() - p0.getX();
    const double dy = p1.getY() - p0.getY();
    // With t running from 0 at p0 to 1 at p1, a point is within side i while t * p[i] <= q[i].
    // Negative p means the segment heads inward across that side, positive p outward.
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { p0.getX() - e.getMinX(), e.getMaxX() - p0.getX(), p0.getY() - e.getMinY(),
        e.getMaxY() - p0.getY() };
    double t0 = 0.0;
    double t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, so it never crosses it: the segment is out if it starts beyond
        // the side, otherwise the side sets no limit. This also avoids dividing by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        // For (-2,1) to (6,1) and a rectangle over x 0 to 4, y 0 to 2, dx is 8. The left side
        // gives -2 / -8 = 0.25 for t0, the right side 6 / 8 = 0.75 for t1, and the kept part is
        // (0,1) to (4,1).
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    out.startCut = t0 > 0.0;
    out.endCut = t1 < 1.0;
    // An uncut end takes the original point without recomputing it, so neighbouring segments still
    // share exactly the same vertex.
    out.start = out.startCut ? Point(p0.getX() + t0 * dx, p0.getY() + t0 * dy) : p0;
    out.end = out.endCut ? Point(p0.getX() + t1 * dx, p0.getY() + t1 * dy) : p1;
    return true;
}

// Moves the members of a multi-line result into target and frees its
// container; a single line goes in as it is.
void moveInto(Geometry* result, MultiLineString* target)
{
    if (result->getGeometryType() != Geometries::GeometryType_MultiLineString) {
        target->addLineString(static_cast<LineString*>(result), true);
        return;
    }
    MultiLineString* pieces = static_cast<MultiLineString*>(result);
    for (std::uint64_t i = 0; i < pieces->getCount(); ++i)
        target->addLineString(pieces->getLineString(i), true);
    // The members now belong to target, so the container is emptied without deleting them before
    // it is destroyed.
    pieces->clear(false);
    GeometryFactory::destoryGeometry(pieces);
}

}  // namespace

Geometry* LineStringClipper::clipLineString(const LineString* line, const Envelope& envelope)
{
    if (!line || line->getPointsCount() < 2)
        return nullptr;
    const Envelope bounds = line->getEnvelope();
    if (!envelopesMeet(bounds, envelope))
        return nullptr;
    if (envelope.contain(bounds))
        return line->clone();

    std::vector<LineString*> pieces;
    LineString* piece = GeometryFactory::createLineString();
    // Closes the current piece: with two or more points it is stored and a new one begun,
    // otherwise the same object is emptied and used again. Calling it twice in a row is harmless.
    auto finish = [&]() {
        if (piece->getPointsCount() >= 2) {
            pieces.push_back(piece);
            piece = GeometryFactory::createLineString();
        } else {
            piece->clear(true);
        }
    };
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
        ClippedSegment kept;
        if (!clipSegment(line->getPoint(i), line->getPoint(i + 1), envelope, kept)) {
            finish();
            continue;
        }
        if (kept.startCut)
            finish();
        // A piece under way already ends at this segment's start, so the start is added only to a
        // new piece. In the square 0 to 4, the line (1,1), (6,1), (6,3), (1,3) gives two pieces:
        // (1,1) to (4,1) and (4,3) to (1,3).
        if (piece->isEmpty())
            piece->appendPoint(kept.start);
        piece->appendPoint(kept.end);
        if (kept.endCut)
            finish();
    }
    // A line that ends inside leaves its last piece open, so it is stored here. Otherwise the
    // spare object is destroyed, as nothing else refers to it.
    if (piece->getPointsCount() >= 2)
        pieces.push_back(piece);
    else
        GeometryFactory::destoryGeometry(piece);

    if (pieces.empty())
        return nullptr;
    if (pieces.size() == 1)
        return pieces[0];
    MultiLineString* multi = GeometryFactory::createMultiLineString();
    for (LineString* p : pieces)
        multi->addLineString(p, true);
    return multi;
}

Geometry* LineStringClipper::clipLineStrings(const GeoVectorT<LineString*>& lines, const Envelope& envelope)
{
    std::vector<Geometry*> results;
    for (const LineString* line : lines) {
        // Null lines and lines outside the rectangle both come back as nullptr and are skipped.
        if (Geometry* clipped = clipLineString(line, envelope))
            results.push_back(clipped);
    }
    if (results.empty())
        return nullptr;
    // The single result may itself be a multi-line, if one line fell into several pieces.
    if (results.size() == 1)
        return results[0];
    MultiLineString* multi = GeometryFactory::createMultiLineString();
    // Adding results one by one through moveInto keeps the multi-line flat: a line in two pieces
    // and a line in one make three members.
    for (Geometry* result : results)
        moveInto(result, multi);
    return multi;
}

Geometry* LineStringClipper::clipLineStrings(const MultiLineString* lines, const Envelope& envelope)
{
    if (!lines)
        return nullptr;
    const Envelope bounds = lines->getEnvelope();
    if (!envelopesMeet(bounds, envelope))
        return nullptr;
    if (envelope.contain(bounds))
        return lines->clone();
    // The vector borrows the members, which are only read; the const_cast merely fits its element
    // type.
    GeoVectorT<LineString*> members;
    for (std::uint64_t i = 0; i < lines->getCount(); ++i)
        members.push_back(const_cast<LineString*>(static_cast<const LineString*>(lines->getGeometry(i))));
    return clipLineStrings(members, envelope);
}

}  // namespace Algorithm
}  // namespace Vel
