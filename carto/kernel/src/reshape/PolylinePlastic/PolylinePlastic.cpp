// PolylinePlastic: the dispatcher, the in-place edits, the parallel line,
// shattering and the point sorting. Splitting and breaking are in Split.cpp,
// joining in Link.cpp.

#include <CartoKernel/reshape/PolylinePlastic.h>

#include "ParallelLine.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;

namespace {

// Tests the exact type tag, so a ring, which reports GeometryType_LinearRing, gives null and the
// one-geometry dispatcher returns without touching output. The two-geometry dispatcher goes by
// class instead, through dynamic_cast.
const LineString* asLineString(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_LineString
        ? static_cast<const LineString*>(geometry)
        : nullptr;
}

const MultiLineString* asMultiLine(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiLineString
        ? static_cast<const MultiLineString*>(geometry)
        : nullptr;
}

LineString* reversedCopy(const LineString* line)
{
    LineString* copy = GeometryFactory::createLineString(line->getPoints());
    copy->reverse();
    return copy;
}

} // namespace

// Past the first test exactly one of line and multi is non-null, so each case can branch on line
// alone. Whether output is emptied depends on the type: splitting a single line, swapping,
// compressing and the parallel line replace its content, while smashing and splitting a multi line
// append to it.
void PolylinePlastic::polylinePlastic(const Geometry* geometry, GeometryList& output, PolylinePlasticType type,
                                      double tolerance)
{
    const LineString* line = asLineString(geometry);
    const MultiLineString* multi = asMultiLine(geometry);
    if (line == nullptr && multi == nullptr)
        return;
    switch (type) {
    case PLPT_SplitSelf: {
        int count = 0;
        if (line != nullptr) {
            splitLineString(line, nullptr, output, count, PLST_Pieces);
            return;
        }
        // splitLineString clears the list it fills, so each member gets a list of its own; passing
        // output directly would leave only the last member's pieces.
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            GeometryList pieces;
            splitLineString(multi->getLineString(i), nullptr, pieces, count, PLST_Pieces);
            for (Geometry* piece : pieces)
                output.push_back(piece);
        }
        return;
    }
    // A single line falls into its segments, a multi line only into clones of its members, which
    // keep all their vertices.
    case PLPT_Smash:
        if (line != nullptr)
            smashLineString(line, output);
        else
            smashLineString(multi, output);
        return;
    case PLPT_Swap:
        output.clear();
        if (line != nullptr) {
            output.push_back(reversedCopy(line));
            return;
        }
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            output.push_back(reversedCopy(multi->getLineString(i)));
        return;
    case PLPT_Compress:
    case PLPT_Smooth:
        if (line == nullptr)
            return;
        output.clear();
        {
            // compressLineString edits in place, so it works on a clone and the const input is
            // left alone.
            LineString* copy = line->clone();
            compressLineString(*copy, tolerance);
            output.push_back(copy);
        }
        return;
    case PLPT_Parallel:
        if (line == nullptr)
            return;
        output.clear();
        // tolerance is the signed distance here. buildParallelLine may turn its working points
        // around before offsetting, so the side need not follow the drawn direction: a line from
        // (10, 0) to (0, 0) is worked as (0, 0) to (10, 0), and a tolerance of 2 puts the parallel
        // at y = 2. A null result leaves output empty.
        if (LineString* parallel = parallelLineString(line, tolerance))
            output.push_back(parallel);
        return;
    default:
        return;
    }
}

void PolylinePlastic::polylinePlastic(const Geometry* a, const Geometry* b, GeometryList& output, IntList& counts,
                                      PolylinePlasticType type, double tolerance)
{
    if (a == nullptr || b == nullptr)
        return;
    const LineString* lineA = dynamic_cast<const LineString*>(a);
    const LineString* lineB = dynamic_cast<const LineString*>(b);
    int count = 0;
    switch (type) {
    case PLPT_SplitBoth:
    case PLPT_SplitFirst:
        if (lineA == nullptr || lineB == nullptr)
            return;
        // count covers the pieces of lineA only, and these come first in output. If both lines are
        // cut in two, PLPT_SplitBoth yields four pieces and a count of 2, which marks where the
        // pieces of lineB begin.
        splitLineString(lineA, lineB, output, count, type == PLPT_SplitBoth ? PLST_AllPieces : PLST_PiecesOfFirst);
        counts.push_back(count);
        return;
    case PLPT_LinkTopo: {
        GeometryList pair;
        // GeometryList holds non-const pointers, hence the casts. The list only borrows a and b,
        // which are not destroyed here.
        pair.push_back(const_cast<Geometry*>(a));
        pair.push_back(const_cast<Geometry*>(b));
        MultiLineString* joined = GeometryFactory::createMultiLineString();
        linkLineStringTopo(pair, tolerance, joined);
        counts.push_back(0);
        for (std::uint64_t i = 0; i < joined->getCount(); ++i)
            output.push_back(joined->getLineString(i));
        // output now holds the member pointers, so joined has to let go of them before it is
        // destroyed; in the other order output would point at members of a destroyed collection.
        joined->clear(false);
        GeometryFactory::destoryGeometry(joined);
        return;
    }
    case PLPT_LinkSequence: {
        GeometryList pair;
        pair.push_back(const_cast<Geometry*>(a));
        pair.push_back(const_cast<Geometry*>(b));
        LineString* joined = linkLineStringSequence(pair);
        // The 0 is added even when nothing was joined, so only output shows whether a line came
        // back.
        counts.push_back(0);
        if (joined != nullptr)
            output.push_back(joined);
        return;
    }
    default:
        return;
    }
}

LineString* PolylinePlastic::parallelLineString(const LineString* line, double distance)
{
    return buildParallelLine(line, distance);
}

void PolylinePlastic::compressLineString(LineString& line, double tolerance)
{
    GeometryAlgorithm::simplifyLines(tolerance, &line, false, GeometryAlgorithm::GeoALG_ZERO);
}

// The point becomes the new first or last vertex, whichever end it is nearer to; a tie goes to the
// end. For a line from (0, 0) to (10, 0), the point (-2, 0) is put in front. A one-vertex line has
// equal distances, so it is tested separately and also grows at the front.
void PolylinePlastic::prolongLineString(LineString& line, const Geometries::Point& point)
{
    if (line.getPointsCount() == 1
        || Geometries::Point::Distance(point, line.getStart(), false)
            < Geometries::Point::Distance(point, line.getEnd(), false))
        line.insert(std::uint64_t(0), point);
    else
        line.appendPoint(point);
}

// Removes one whole vertex, the end vertex nearer to the point, and the last one on a tie. The
// line then ends at the neighbouring vertex, not at the point.
void PolylinePlastic::shortenLineString(LineString& line, const Geometries::Point& point)
{
    if (Geometries::Point::Distance(point, line.getStart(), false)
        < Geometries::Point::Distance(point, line.getEnd(), false))
        line.erase(line.getPoints().begin());
    else
        line.erase(line.getPoints().end() - 1);
}

void PolylinePlastic::swapDirectionLineString(LineString& line)
{
    line.reverse();
}

void PolylinePlastic::lineStringSplitPoints(const Geometries::MultiPoint* points, const LineString* line,
                                            GeometryList& output)
{
    if (points == nullptr)
        return;
    Geometries::GeoVectorT<Geometries::Point> list;
    for (std::uint64_t i = 0; i < points->getCount(); ++i)
        list.push_back(points->getPoint(i));
    lineStringSplitPoints(list, line, output);
}

// Only the segment from vertex 0 to vertex 1 decides the side; later bends have no influence.
void PolylinePlastic::lineStringSplitPoints(const Geometries::GeoVectorT<Geometries::Point>& points,
                                            const LineString* line, GeometryList& output)
{
    // The side is judged against the line's first two vertices: without
    // them there is nothing to judge by.
    if (points.empty() || line == nullptr || line->getPointsCount() < 2)
        return;
    output.clear();
    Geometries::MultiPoint* rightOrOn = GeometryFactory::createMultiPoint();
    Geometries::MultiPoint* left = GeometryFactory::createMultiPoint();
    for (const Geometries::Point& point : points) {
        const int side = GeometryAlgorithm::cacLeftRightOn(line->getPoint(0), line->getPoint(1), point,
                                                           GeometryAlgorithm::GeoALG_ZERO);
        (side == 1 ? left : rightOrOn)->addPoint(point);
    }
    // The group on the right or on the line precedes the left one. An empty group is left out, so
    // a single entry in output does not tell by its position which side it is.
    for (Geometries::MultiPoint* group : {rightOrOn, left}) {
        if (group->getCount() > 0)
            output.push_back(group);
        else
            GeometryFactory::destoryGeometry(group);
    }
}

// Neighbouring segments each get their own copy of the shared vertex, so four vertices give three
// two-point lines. A line with fewer than two vertices adds nothing and still returns true.
bool PolylinePlastic::smashLineString(const LineString* line, GeometryList& output)
{
    if (line == nullptr)
        return false;
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
        LineString* segment = GeometryFactory::createLineString();
        segment->appendPoint(line->getPoint(i));
        segment->appendPoint(line->getPoint(i + 1));
        output.push_back(segment);
    }
    return true;
}

bool PolylinePlastic::smashLineString(const MultiLineString* lines, GeometryList& output)
{
    if (lines == nullptr || lines->getCount() == 0)
        return false;
    for (std::uint64_t i = 0; i < lines->getCount(); ++i)
        output.push_back(lines->getLineString(i)->clone());
    return true;
}

} // namespace CartoKernel
} // namespace Vel
