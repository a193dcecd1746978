/*
 * Turns an edit record into a change of the line, or into the angle that the change would leave.
 * Updating a LineString and testing it both turn the line first when the record's forward is 0,
 * because the record's indices count along that direction, and turn it back afterwards. Both paths
 * pick their case from the same single bit of editKind, so a new kind of edit needs a case in the
 * apply switch and in the angle switch.
 */
#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"
#include "StepLine.h"

#include <Geometries/LineString.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Geometries::LineString;
using Geometries::Point;
using namespace RectLine;

namespace {

// The angle taken where an edit computes none, or a neighbour is missing.
constexpr double kRectNoAngle = 3.14;

// The one edit a record names: the lowest bit of editKind that is set.
unsigned char rectEditBit(unsigned char editKind)
{
    // Shifting 0x80 gives 0x100, which the cast cuts to 0 and so ends the loop. An editKind of
    // 0x0C yields 0x04.
    for (unsigned char bit = 0x01; bit != 0; bit = static_cast<unsigned char>(bit << 1))
        if (editKind & bit)
            return bit;
    return 0;
}

bool rectValidIndex(const LineString* line, int i) { return i >= 0 && i < static_cast<int>(line->getPointsCount()); }

void rectMoveThenErase(LineString* line, const RectPolygonSimplify::SimplifyPointInfo& info)
{
    // Taken before any point moves, since the steps below rely on how the ring was stored at the
    // start.
    const bool closed = isClosedLine(line);
    const int n = static_cast<int>(line->getPointsCount());
    if (!rectValidIndex(line, info.index1) || !rectValidIndex(line, info.index2)
        || !rectValidIndex(line, info.index3))
        return;
    line->getPoint(info.index3) = info.newPoint;
    // A ring stores its first point again at the end, so both copies must move together or the
    // ring opens.
    if (closed && info.index3 == 0)
        line->getPoint(n - 1) = info.newPoint;
    if (closed && info.index3 == n - 1)
        line->getPoint(0) = info.newPoint;
    const bool touchesStart = closed && (info.index1 == 0 || info.index2 == 0);
    // The closing copy goes before its original is erased. With A B C D E A, indices 0, 1, 2 and
    // new point X, the line becomes A B X D E, then X D E, and finally X D E X.
    if (touchesStart)
        line->erase(line->begin() + (line->getPointsCount() - 1));
    // The higher index is erased first so that the lower one still names the same vertex.
    const int high = std::max(info.index1, info.index2);
    const int low = std::min(info.index1, info.index2);
    if (high < static_cast<int>(line->getPointsCount()))
        line->erase(line->begin() + high);
    if (low != high && low < static_cast<int>(line->getPointsCount()))
        line->erase(line->begin() + low);
    if (touchesStart && !line->isEmpty())
        line->appendPoint(Point(line->getStart()));
}

void rectApplyEdit(LineString*& line, const RectPolygonSimplify::SimplifyPointInfo& info)
{
    const bool closed = isClosedLine(line);
    switch (rectEditBit(info.editKind)) {
    case 0x01:
    case 0x04:
    case 0x10:
    case 0x20:
    case 0x80:
        replaceVertexRange(info.index0, info.index3, info.newPoint, line);
        break;
    case 0x02:
        rectMoveThenErase(line, info);
        break;
    // The surviving corner for this kind is already the vertex after index3, so the range reaches
    // one further and no point is inserted.
    case 0x08:
        replaceVertexRange(info.index1, nextVertexIndex(line, closed, info.index3), noPoint(), line);
        break;
    // Mirror case: the surviving corner is the vertex before index0.
    case 0x40:
        replaceVertexRange(prevVertexIndex(line, closed, info.index0), info.index2, noPoint(), line);
        break;
    default:
        break;
    }
}

double rectAngleAt(const LineView& line, const Point& at, int a, int b)
{
    const int n = line.count();
    // A neighbour index of -1 from an open end lands here and gives the near-straight default.
    if (a < 0 || a >= n || b < 0 || b >= n)
        return kRectNoAngle;
    return vertexAngle(at, line.at(a), line.at(b));
}

double rectEditAngle(const LineView& line, const RectPolygonSimplify::SimplifyPointInfo& info)
{
    const bool closed = line.closed();
    const int n = line.count();
    const Point& p = info.newPoint;
    switch (rectEditBit(info.editKind)) {
    case 0x01:
    case 0x10:
        return rectAngleAt(line, p, info.index0, info.index3);
    case 0x02:
        return rectAngleAt(line, p, info.index1, nextVertexIndex(n, closed, info.index3));
    case 0x04:
        return rectAngleAt(line, p, info.index1, info.index3);
    case 0x08: {
        const int after = nextVertexIndex(n, closed, info.index3);
        // The corner is the vertex after index3 itself, so its far neighbour is two steps on.
        const int twoAfter = after < 0 ? -1 : nextVertexIndex(n, closed, after);
        return rectAngleAt(line, p, info.index1, twoAfter);
    }
    case 0x20: {
        // Both ends serve as corners and are read directly, while rectAngleAt checks just the
        // neighbours.
        if (info.index0 < 0 || info.index0 >= n || info.index3 < 0 || info.index3 >= n)
            return kRectNoAngle;
        const double at3 = rectAngleAt(line, line.at(info.index3), info.index0,
            nextVertexIndex(n, closed, info.index3));
        const double at0 = rectAngleAt(line, line.at(info.index0), info.index3,
            nextVertexIndex(n, closed, info.index0));
        return std::min(at3, at0);
    }
    default:
        return kRectNoAngle;
    }
}

} // namespace

void RectPolygonSimplify::updateLineString(LineString* line, SimplifyPointInfo& info) const
{
    if (line == nullptr)
        return;
    const bool reversed = info.forward == 0;
    if (reversed)
        line->reverse();
    // A range edit never empties a line here; the pointer stays the caller's.
    LineString* edited = line;
    rectApplyEdit(edited, info);
    if (reversed)
        line->reverse();
}

unsigned char RectPolygonSimplify::isAcuteLineString(LineString* line, SimplifyPointInfo& info, double limit) const
{
    if (line == nullptr || (info.moveEnd & 0x1) != 0)
        return 1;
    const bool reversed = info.forward == 0;
    if (reversed)
        line->reverse();
    // The view reads the line's own points, so the angle must be taken before the line is turned
    // back.
    const double angle
        = rectEditAngle(LineView(static_cast<const LineString*>(line)->getPoints(), isClosedLine(line)), info);
    if (reversed)
        line->reverse();
    // An angle equal to the limit is not acute. Without a measured angle, 3.14 against a limit of
    // 0.5 gives 1.
    return limit > angle ? 2 : 1;
}

unsigned char RectLine::editAcuteState(const LineView& line, const RectPolygonSimplify::SimplifyPointInfo& info,
    double limit)
{
    // forward is not read here, so the view must already run in the record's direction.
    if ((info.moveEnd & 0x1) != 0)
        return 1;
    return limit > rectEditAngle(line, info) ? 2 : 1;
}

} // namespace CartoKernel
} // namespace Vel
