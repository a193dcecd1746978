/*
 * Grows or shrinks integer paths by building raw outlines corner by corner and letting a Clipper
 * union clean them. Paths are deduplicated as they are added; a run then checks the range, settles
 * orientations, builds the outlines and unites them. The outline walk passes through shared
 * members: the current source, its normals, the sine of the corner and the rotation of one arc
 * step must be set before the corner builders run. Each outline vertex and its Z are written
 * together, so both lists keep matching positions while Z is tracked.
 */
#include "polygonset/PolygonOffsetter.h"

#include "polygonset/ClipperLease.h"

#include <algorithm>
#include <cmath>

namespace Vel {
namespace Algorithm {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;

namespace {

// The constants and the rounding of Clipper's offsetter: the outlines must
// come out integer for integer as ClipperOffset's.
const double Pi = 3.141592653589793238;
const double TwoPi = Pi * 2;
const double DefaultArcTolerance = 0.25;

inline bool nearZero(double value)
{
    // The tolerance is absolute, so only a delta that is zero for practical purposes takes the
    // path that copies the polygons.
    return value > -1.0e-20 && value < 1.0e-20;
}

inline cInt roundHalfAway(double value)
{
    // The cast drops the fraction, so half is added away from zero first: 2.5 becomes 3 and -2.5
    // becomes -3.
    return value < 0 ? static_cast<cInt>(value - 0.5) : static_cast<cInt>(value + 0.5);
}

}  // namespace

PolygonOffsetter::PolygonOffsetter(double miterLimit, double arcTolerance, bool trackZ)
    : m_miterLimit(miterLimit), m_arcTolerance(arcTolerance), m_trackZ(trackZ)
{
}

void PolygonOffsetter::clear()
{
    // Only the inputs go; the outlines of the last run stay readable. The lowest-vertex record
    // indexes into the sources and must be reset with them.
    m_sources.clear();
    m_lowestPath = -1;
    m_lowestVertex = 0;
}

void PolygonOffsetter::addPath(const Path& path, const std::vector<int64_t>* z, ClipperLib::JoinType joinType,
    ClipperLib::EndType endType)
{
    int highI = static_cast<int>(path.size()) - 1;
    if (highI < 0)
        return;
    // A given z needs an entry for every vertex of the path, as it is read by path index without a
    // check.
    auto zAt = [z](int i) -> int64_t { return z ? (*z)[static_cast<std::size_t>(i)] : -1; };
    const bool trackZ = m_trackZ;

    Source source;
    source.joinType = joinType;
    source.endType = endType;
    // Repeated vertices go (the first of a run stays, with its Z), and so
    // does the closing vertex of a closed path; k marks the lowest vertex
    // (greatest y, then least x).
    if (endType == ClipperLib::etClosedLine || endType == ClipperLib::etClosedPolygon) {
        // For A B C A highI drops from 3 to 2. The test highI > 0 keeps one vertex even when all
        // are equal.
        while (highI > 0 && path[0] == path[static_cast<std::size_t>(highI)])
            --highI;
    }
    source.contour.reserve(static_cast<std::size_t>(highI) + 1);
    source.contour.push_back(path[0]);
    if (trackZ) {
        source.z.reserve(static_cast<std::size_t>(highI) + 1);
        source.z.push_back(zAt(0));
    }
    // Both j and k count kept vertices, not path positions: in A A B the vertex B has i = 2 but j
    // = 1.
    int j = 0;
    int k = 0;
    for (int i = 1; i <= highI; ++i) {
        const IntPoint& p = path[static_cast<std::size_t>(i)];
        if (source.contour[static_cast<std::size_t>(j)] == p)
            continue;
        ++j;
        source.contour.push_back(p);
        if (trackZ)
            source.z.push_back(zAt(i));
        const IntPoint& lowest = source.contour[static_cast<std::size_t>(k)];
        if (p.Y > lowest.Y || (p.Y == lowest.Y && p.X < lowest.X))
            k = j;
    }
    // Leaving before the source is stored means the lowest-vertex record can never point at a
    // dropped polygon. Open paths and closed lines stay, even with a single vertex.
    if (endType == ClipperLib::etClosedPolygon && j < 2)
        return;
    m_sources.push_back(std::move(source));

    if (endType != ClipperLib::etClosedPolygon)
        return;
    const Source& added = m_sources.back();
    // An index is recorded rather than a pointer, since m_sources may move its elements when it
    // grows.
    const int index = static_cast<int>(m_sources.size()) - 1;
    if (m_lowestPath < 0) {
        m_lowestPath = index;
        m_lowestVertex = k;
        return;
    }
    const IntPoint& current = m_sources[static_cast<std::size_t>(m_lowestPath)]
                                  .contour[static_cast<std::size_t>(m_lowestVertex)];
    const IntPoint& candidate = added.contour[static_cast<std::size_t>(k)];
    // Both comparisons are strict, so on a tie the polygon added first keeps the record.
    if (candidate.Y > current.Y || (candidate.Y == current.Y && candidate.X < current.X)) {
        m_lowestPath = index;
        m_lowestVertex = k;
    }
}

void PolygonOffsetter::fixOrientations()
{
    // The closed polygon holding the lowest vertex must run
    // counter-clockwise; when it does not, every closed polygon is turned.
    // Closed lines always end up clockwise.
    auto reverse = [](Source& s) {
        std::reverse(s.contour.begin(), s.contour.end());
        // Turned together with the contour so that each vertex keeps its Z; without tracking the
        // list is empty and nothing happens.
        std::reverse(s.z.begin(), s.z.end());
    };
    // One polygon decides for all, which keeps holes opposite to their exteriors. Judging each
    // ring by itself would turn the holes too and make them grow with the exterior.
    const bool turnPolygons = m_lowestPath >= 0
        && !ClipperLib::Orientation(m_sources[static_cast<std::size_t>(m_lowestPath)].contour);
    for (Source& s : m_sources) {
        if (turnPolygons) {
            if (s.endType == ClipperLib::etClosedPolygon
                || (s.endType == ClipperLib::etClosedLine && ClipperLib::Orientation(s.contour)))
                reverse(s);
        } else if (s.endType == ClipperLib::etClosedLine && !ClipperLib::Orientation(s.contour)) {
            reverse(s);
        }
    }
}

bool PolygonOffsetter::fitsRange(double delta) const
{
    // A miter corner lies at most miter limit (2) times delta from its
    // vertex, a square corner sqrt(2) times; the union's frame adds 10.
    if (!std::isfinite(delta))
        return false;
    double extent = 0.0;
    for (const Source& s : m_sources) {
        for (const IntPoint& p : s.contour)
            extent = std::max(extent, std::max(std::fabs(static_cast<double>(p.X)), std::fabs(static_cast<double>(p.Y))));
    }
    // With a miter limit of 2 and a delta of 1000 the reach is 2064. The 64 leaves room for the
    // frame and for rounding.
    const double reach = std::max(m_miterLimit, 2.0) * std::fabs(delta) + 64.0;
    return extent + reach < static_cast<double>(ClipperLib::hiRange);
}

bool PolygonOffsetter::execute(double delta, ClipperLib::PolyTree& tree, std::vector<ClipperLib::PolyNode*>& topNodes)
{
    // Emptied before the range check, so a refused delta leaves no result of an earlier run
    // behind.
    tree.Clear();
    topNodes.clear();
    if (!fitsRange(delta))
        return false;
    // Has to come before the outlines are built: the side a normal points to follows from the
    // direction of travel.
    fixOrientations();
    doOffset(delta);

    ClipperLease lease;
    ClipperLib::Clipper& clipper = *lease;
    clipper.AddPaths(m_destPolys, ClipperLib::ptSubject, true);
    if (delta > 0) {
        // The positive rule keeps regions with a winding number above zero, so the backward loops
        // left by concave corners drop out.
        clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftPositive, ClipperLib::pftPositive);
        // The pointers refer to nodes owned by tree and are valid only until it is cleared or
        // destroyed.
        topNodes = tree.Childs;
        return true;
    }
    // A shrink: the outlines inside a frame, united under the negative
    // rule with the output reversed; the frame's children are the result.
    const ClipperLib::IntRect r = clipper.GetBounds();
    // In Clipper's bounds bottom is the greatest y and top the least. The corners run clockwise,
    // so the frame winds -1. Inside a counter-clockwise outline the sum is 0, which the negative
    // rule leaves unfilled, and the shrunken polygon appears as a hole of the frame. Where an
    // outline has turned inside out the sum is -2, which is filled and so vanishes into the frame.
    Path outer(4);
    outer[0] = IntPoint(r.left - 10, r.bottom + 10);
    outer[1] = IntPoint(r.right + 10, r.bottom + 10);
    outer[2] = IntPoint(r.right + 10, r.top - 10);
    outer[3] = IntPoint(r.left - 10, r.top - 10);
    clipper.AddPath(outer, ClipperLib::ptSubject, true);
    clipper.ReverseSolution(true);
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNegative, ClipperLib::pftNegative);
    // When everything has shrunk away the frame has no children and topNodes stays empty, which
    // still counts as success.
    if (tree.ChildCount() == 1 && tree.Childs[0]->ChildCount() > 0)
        topNodes = tree.Childs[0]->Childs;
    return true;
}

void PolygonOffsetter::doOffset(double delta)
{
    m_destPolys.clear();
    m_destZ.clear();
    m_delta = delta;

    // Without an offset the polygons are their own outlines. Lines and points enclose nothing and
    // are left out.
    if (nearZero(delta)) {
        for (const Source& s : m_sources) {
            if (s.endType == ClipperLib::etClosedPolygon) {
                m_destPolys.push_back(s.contour);
                if (m_trackZ)
                    m_destZ.push_back(s.z);
            }
        }
        return;
    }

    // A miter tip lies sqrt(2 / r) times delta from its vertex, where r is 1 plus the cosine
    // between the normals. Staying within limit L therefore means r >= 2 / L²: 0.125 for a limit
    // of 4, and 0.5 for 2, the smallest limit applied.
    m_miterLim = m_miterLimit > 2 ? 2 / (m_miterLimit * m_miterLimit) : 0.5;
    double y;
    if (m_arcTolerance <= 0.0)
        y = DefaultArcTolerance;
    else if (m_arcTolerance > std::fabs(delta) * DefaultArcTolerance)
        y = std::fabs(delta) * DefaultArcTolerance;
    else
        y = m_arcTolerance;
    // A chord spanning twice acos(1 - y / |delta|) strays from the circle by y, which gives the
    // steps of a full turn. A delta of 100 with y = 0.25 gives about 44.4.
    double steps = Pi / std::acos(1 - y / std::fabs(delta));
    // The cap keeps the arc between two steps at 2 units or longer, since finer steps would be
    // lost in the integer grid.
    if (steps > std::fabs(delta) * Pi)
        steps = std::fabs(delta) * Pi;
    m_sin = std::sin(TwoPi / steps);
    m_cos = std::cos(TwoPi / steps);
    m_stepsPerRad = steps / TwoPi;
    // In a shrink the rounded corners are those turning clockwise, so the step has to rotate the
    // other way.
    if (delta < 0.0)
        m_sin = -m_sin;

    m_destPolys.reserve(m_sources.size() * 2);
    if (m_trackZ)
        m_destZ.reserve(m_sources.size() * 2);
    for (const Source& s : m_sources) {
        const int len = static_cast<int>(s.contour.size());
        // Only a closed polygon has an inside to shrink, so for a negative delta everything else
        // yields no outline.
        if (len == 0 || (delta <= 0 && (len < 3 || s.endType != ClipperLib::etClosedPolygon)))
            continue;
        // zOf and the corner builders read the source through m_src, so it is set before either
        // branch below.
        m_src = &s;
        m_destPoly.clear();
        m_destPolyZ.clear();
        if (len == 1) {
            const IntPoint& p = s.contour[0];
            if (s.joinType == ClipperLib::jtRound) {
                double x = 1.0;
                double yy = 0.0;
                // steps is usually fractional, and the loop runs its whole part: 44.4 gives 44
                // vertices around the point.
                for (cInt j = 1; j <= steps; ++j) {
                    push(static_cast<double>(p.X) + x * delta, static_cast<double>(p.Y) + yy * delta, zOf(0));
                    const double x2 = x;
                    x = x * m_cos - m_sin * yy;
                    yy = x2 * m_sin + yy * m_cos;
                }
            } else {
                double x = -1.0;
                double yy = -1.0;
                // The signs run (-1, -1), (1, -1), (1, 1), (-1, 1), a counter-clockwise square
                // with sides of twice delta.
                for (int j = 0; j < 4; ++j) {
                    push(static_cast<double>(p.X) + x * delta, static_cast<double>(p.Y) + yy * delta, zOf(0));
                    if (x < 0)
                        x = 1;
                    else if (yy < 0)
                        yy = 1;
                    else
                        x = -1;
                }
            }
            m_destPolys.push_back(m_destPoly);
            if (m_trackZ)
                m_destZ.push_back(m_destPolyZ);
            continue;
        }
        offsetSource(s);
    }
}

namespace {

struct UnitNormal
{
    double x;
    double y;
};

// The unit normal to the right of travel: the edge (0, 0) to (10, 0) gives (0, -1). On a
// counter-clockwise ring that is outward, so a positive delta grows it. Coinciding points give a
// zero normal instead of a division by zero.
UnitNormal unitNormal(const IntPoint& pt1, const IntPoint& pt2)
{
    if (pt2.X == pt1.X && pt2.Y == pt1.Y)
        return UnitNormal { 0, 0 };
    double dx = static_cast<double>(pt2.X - pt1.X);
    double dy = static_cast<double>(pt2.Y - pt1.Y);
    const double f = 1 * 1.0 / std::sqrt(dx * dx + dy * dy);
    dx *= f;
    dy *= f;
    return UnitNormal { dy, -dx };
}

}  // namespace

// Normal j belongs to the edge leaving vertex j. Closed polygons are walked once, closed lines
// once on each side into two outlines, and open paths around both sides into one. Needs at least
// two vertices; doOffset handles a single one itself.
void PolygonOffsetter::offsetSource(const Source& s)
{
    const int len = static_cast<int>(s.contour.size());
    m_normals.clear();
    m_normals.reserve(static_cast<std::size_t>(len));
    for (int j = 0; j < len - 1; ++j) {
        const UnitNormal n = unitNormal(s.contour[static_cast<std::size_t>(j)], s.contour[static_cast<std::size_t>(j) + 1]);
        m_normals.push_back(Normal { n.x, n.y, zOf(j) });
    }
    if (s.endType == ClipperLib::etClosedLine || s.endType == ClipperLib::etClosedPolygon) {
        const UnitNormal n = unitNormal(s.contour[static_cast<std::size_t>(len) - 1], s.contour[0]);
        m_normals.push_back(Normal { n.x, n.y, zOf(len - 1) });
    } else {
        // No edge leaves the last vertex of an open path, so it borrows the normal of the edge
        // that arrives there.
        m_normals.push_back(m_normals[static_cast<std::size_t>(len) - 2]);
    }
    // Room for a miter or square corner at every vertex; concave corners
    // and round joins may still grow the outline.
    m_destPoly.reserve(static_cast<std::size_t>(len) * 2);
    auto nrm = [this](int i) -> Normal& { return m_normals[static_cast<std::size_t>(i)]; };
    auto flush = [this]() {
        // Copied rather than moved, so the working buffers can be cleared and used again for the
        // next outline.
        m_destPolys.push_back(m_destPoly);
        if (m_trackZ)
            m_destZ.push_back(m_destPolyZ);
        m_destPoly.clear();
        m_destPolyZ.clear();
    };

    if (s.endType == ClipperLib::etClosedPolygon) {
        // The edge arriving at vertex 0 is the closing one, which starts at the last vertex.
        int k = len - 1;
        for (int j = 0; j < len; ++j)
            offsetPoint(j, k, s.joinType);
        flush();
        return;
    }
    if (s.endType == ClipperLib::etClosedLine) {
        int k = len - 1;
        for (int j = 0; j < len; ++j)
            offsetPoint(j, k, s.joinType);
        flush();
        // The way back: every normal turned, each now carrying the Z of
        // the vertex its edge starts from on the return.
        const Normal last = nrm(len - 1);
        // Runs downwards because each entry reads its lower neighbour, which must still hold the
        // outward normal. The last normal is saved beforehand since the first step overwrites it.
        for (int j = len - 1; j > 0; --j)
            nrm(j) = Normal { -nrm(j - 1).x, -nrm(j - 1).y, zOf(j) };
        nrm(0) = Normal { -last.x, -last.y, zOf(0) };
        k = 0;
        for (int j = len - 1; j >= 0; --j)
            offsetPoint(j, k, s.joinType);
        flush();
        return;
    }

    // Open path: one side, the far end cap, the other side, the near cap.
    int k = 0;
    for (int j = 1; j < len - 1; ++j)
        offsetPoint(j, k, s.joinType);
    if (s.endType == ClipperLib::etOpenButt) {
        const int j = len - 1;
        const IntPoint& p = s.contour[static_cast<std::size_t>(j)];
        push(static_cast<double>(p.X) + nrm(j).x * m_delta, static_cast<double>(p.Y) + nrm(j).y * m_delta, nrm(j).z);
        push(static_cast<double>(p.X) - nrm(j).x * m_delta, static_cast<double>(p.Y) - nrm(j).y * m_delta, nrm(j).z);
    } else {
        const int j = len - 1;
        k = len - 2;
        // A sine of 0 with opposite normals makes the builders see a half turn. For a path ending
        // at (10, 0) along the x axis and a delta of 5, the square end gets the corners (15, -5)
        // and (15, 5).
        m_sinA = 0;
        nrm(j) = Normal { -nrm(j).x, -nrm(j).y, nrm(j).z };
        if (s.endType == ClipperLib::etOpenSquare)
            doSquare(j, k);
        else
            doRound(j, k);
    }

    for (int j = len - 1; j > 0; --j)
        nrm(j) = Normal { -nrm(j - 1).x, -nrm(j - 1).y, zOf(j) };
    // nrm(1) is already turned here, so turning it again gives its opposite, the half turn the
    // near cap is built from.
    nrm(0) = Normal { -nrm(1).x, -nrm(1).y, nrm(1).z };

    k = len - 1;
    // With two vertices neither side loop runs, and the outline consists of the two caps.
    for (int j = k - 1; j > 0; --j)
        offsetPoint(j, k, s.joinType);

    if (s.endType == ClipperLib::etOpenButt) {
        const IntPoint& p = s.contour[0];
        push(static_cast<double>(p.X) - nrm(0).x * m_delta, static_cast<double>(p.Y) - nrm(0).y * m_delta, nrm(0).z);
        push(static_cast<double>(p.X) + nrm(0).x * m_delta, static_cast<double>(p.Y) + nrm(0).y * m_delta, nrm(0).z);
    } else {
        // Set again because the corners on the way back have overwritten it.
        m_sinA = 0;
        if (s.endType == ClipperLib::etOpenSquare)
            doSquare(0, 1);
        else
            doRound(0, 1);
    }
    flush();
}

// Builds the outline at vertex j between the arriving edge k and the leaving edge j, then moves k
// on to j for the next call. The sine is positive for a left turn; its sign times that of delta
// tells whether the corner opens towards the offset side.
void PolygonOffsetter::offsetPoint(int j, int& k, ClipperLib::JoinType joinType)
{
    const Normal& nj = m_normals[static_cast<std::size_t>(j)];
    const Normal& nk = m_normals[static_cast<std::size_t>(k)];
    const IntPoint& p = m_src->contour[static_cast<std::size_t>(j)];
    m_sinA = (nk.x * nj.y - nj.x * nk.y);
    if (std::fabs(m_sinA * m_delta) < 1.0) {
        // A small sine also occurs where the path doubles back on itself; only a positive cosine
        // means it goes on ahead.
        const double cosA = (nk.x * nj.x + nj.y * nk.y);
        if (cosA > 0) {
            // Nearly straight on: one vertex.
            push(static_cast<double>(p.X) + nk.x * m_delta, static_cast<double>(p.Y) + nk.y * m_delta, nk.z);
            // k is not moved on here, so the next vertex is compared with the same earlier edge
            // and a run of slight bends adds up until it counts as a corner.
            return;
        }
    } else if (m_sinA > 1.0) {
        // Rounding can carry the product of two unit normals slightly past 1, so it is clamped.
        m_sinA = 1.0;
    } else if (m_sinA < -1.0) {
        m_sinA = -1.0;
    }

    if (m_sinA * m_delta < 0) {
        // Concave corner: through the vertex itself.
        push(static_cast<double>(p.X) + nk.x * m_delta, static_cast<double>(p.Y) + nk.y * m_delta, nk.z);
        // The detour through the vertex makes a loop on the wrong side of the outline, which the
        // union's fill rule removes.
        pushExact(p, zOf(j));
        push(static_cast<double>(p.X) + nj.x * m_delta, static_cast<double>(p.Y) + nj.y * m_delta, nj.z);
    } else {
        switch (joinType) {
        case ClipperLib::jtMiter: {
            const double r = 1 + (nj.x * nk.x + nj.y * nk.y);
            // A right angle has r = 1 and gets its miter at the default 0.5. A turn of 150 degrees
            // has r of about 0.13 and is cut square.
            if (r >= m_miterLim)
                doMiter(j, k, r);
            else
                doSquare(j, k);
            break;
        }
        case ClipperLib::jtSquare:
            doSquare(j, k);
            break;
        case ClipperLib::jtRound:
            doRound(j, k);
            break;
        }
    }
    k = j;
}

// Extends both offset edges by delta times the tangent of a quarter of the turn, so that the cut
// between them lies delta from the vertex. For a right-angle corner at (10, 0), normals (0, -1)
// and (1, 0) and a delta of 10, the tangent is 0.414 and the vertices are (14, -10) and (20, -4).
void PolygonOffsetter::doSquare(int j, int k)
{
    const Normal& nj = m_normals[static_cast<std::size_t>(j)];
    const Normal& nk = m_normals[static_cast<std::size_t>(k)];
    const IntPoint& p = m_src->contour[static_cast<std::size_t>(j)];
    const double dx = std::tan(std::atan2(m_sinA, nk.x * nj.x + nk.y * nj.y) / 4);
    push(static_cast<double>(p.X) + m_delta * (nk.x - nk.y * dx), static_cast<double>(p.Y) + m_delta * (nk.y + nk.x * dx),
        nk.z);
    push(static_cast<double>(p.X) + m_delta * (nj.x + nj.y * dx), static_cast<double>(p.Y) + m_delta * (nj.y - nj.x * dx),
        nj.z);
}

// The point where the two offset edges meet: the corner used for doSquare gives r = 1 and (20,
// -10). The caller's limit check keeps r above zero, so the division holds.
void PolygonOffsetter::doMiter(int j, int k, double r)
{
    const Normal& nj = m_normals[static_cast<std::size_t>(j)];
    const Normal& nk = m_normals[static_cast<std::size_t>(k)];
    const IntPoint& p = m_src->contour[static_cast<std::size_t>(j)];
    const double q = m_delta / r;
    push(static_cast<double>(p.X) + (nk.x + nj.x) * q, static_cast<double>(p.Y) + (nk.y + nj.y) * q, nj.z);
}

void PolygonOffsetter::doRound(int j, int k)
{
    const Normal& nj = m_normals[static_cast<std::size_t>(j)];
    const Normal& nk = m_normals[static_cast<std::size_t>(k)];
    const IntPoint& p = m_src->contour[static_cast<std::size_t>(j)];
    const int64_t z = zOf(j);
    const double a = std::atan2(m_sinA, (nk.x * nj.x + nk.y * nj.y));
    // A delta of 100 with a tolerance of 0.25 has about 7.07 steps per radian, so a right angle
    // takes 11 steps and 12 vertices. At least one step is made, which puts the first normal's
    // point in the outline.
    const int steps = std::max(static_cast<int>(roundHalfAway(m_stepsPerRad * std::fabs(a))), 1);
    double x = nk.x;
    double y = nk.y;
    for (int i = 0; i < steps; ++i) {
        push(static_cast<double>(p.X) + x * m_delta, static_cast<double>(p.Y) + y * m_delta, z);
        // Both rows of the rotation need the old x, which the next line overwrites.
        const double x2 = x;
        x = x * m_cos - m_sin * y;
        y = x2 * m_sin + y * m_cos;
    }
    // Placed from the leaving normal itself, so rounding in the repeated rotation cannot shift
    // where the next edge starts.
    push(static_cast<double>(p.X) + nj.x * m_delta, static_cast<double>(p.Y) + nj.y * m_delta, z);
}

void PolygonOffsetter::push(double x, double y, int64_t z)
{
    m_destPoly.push_back(IntPoint(roundHalfAway(x), roundHalfAway(y)));
    if (m_trackZ)
        m_destPolyZ.push_back(z);
}

// Takes the source vertex without a trip through double, which could not hold coordinates beyond
// 2^53 exactly.
void PolygonOffsetter::pushExact(const IntPoint& p, int64_t z)
{
    m_destPoly.push_back(p);
    if (m_trackZ)
        m_destPolyZ.push_back(z);
}

}  // namespace Algorithm
}  // namespace Vel
