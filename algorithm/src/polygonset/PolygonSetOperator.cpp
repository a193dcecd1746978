/*
 * Converts geometries to scaled integer paths, keeps them as groups in a subject and a clip list,
 * and runs Clipper over those lists for boolean operations and offsets. The add calls end in
 * commit, which may first unite an area group with itself. runClipper and offsetRuns read the
 * stored groups without changing them, so a filled operator can run repeatedly. PolygonTreeBuilder
 * then divides the coordinates by m_scale and splits rings that touch themselves, while
 * PolygonZLookup supplies the source indexes when lists are asked for. Precision and normalising
 * must be set before adding; the fill rule is read at run time.
 */
#include <Algorithm/polygonset/PolygonSetOperator.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "polygonset/ClipperLease.h"
#include "polygonset/PolygonOffsetter.h"
#include "polygonset/PolygonPathConverter.h"
#include "polygonset/PolygonPathStore.h"
#include "polygonset/PolygonTreeBuilder.h"
#include "polygonset/PolygonZLookup.h"

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::MultiLineString;
using Geometries::MultiPolygon;
using Geometries::Polygon;
using ZSource = PolygonPathConverter::ZSource;

namespace {

const int DefaultPrecision = 9;
// In Clipper's terms a mitred corner may reach at most this many offset distances from its vertex.
// A corner of angle t reaches 1 / sin(t / 2) distances, so with 2.0 corners sharper than 60
// degrees are cut off instead.
const double MiterLimit = 2.0;
// Round joins and ends get the vertex density of the GEOS bridge's buffers,
// 30 segments a quadrant: an arc tolerance (the largest gap between arc and
// chord) of r * (1 - cos(pi / 120)) for radius r. A fixed tolerance in
// integer units would put about 444,000 vertices on the circle of radius 10
// at the default scale.
const double SegmentsPerQuadrant = 30.0;

// Takes the offset distance in scaled units and keeps its size without the sign, since a negative
// distance shrinks and still needs a positive tolerance. The result grows with the radius, so the
// number of segments on an arc does not depend on the distance or the scale.
double arcToleranceFor(double scaledDelta)
{
    const double pi = 3.141592653589793238;
    // With 30 segments a quadrant each spans 3 degrees, and the gap to the chord depends on half
    // of that: pi / 120, or 1.5 degrees. A scaled distance of 1,000,000 gives a tolerance of about
    // 343 units.
    return std::fabs(scaledDelta) * (1.0 - std::cos(pi / (4.0 * SegmentsPerQuadrant)));
}

// A value that matches no case runs as a union, so a wrong number is not reported as an error.
ClipperLib::ClipType clipType(int operateType)
{
    switch (operateType) {
    case PolygonSetOperator::Intersection:
        return ClipperLib::ctIntersection;
    case PolygonSetOperator::Difference:
        return ClipperLib::ctDifference;
    case PolygonSetOperator::Xor:
        return ClipperLib::ctXor;
    default:
        return ClipperLib::ctUnion;
    }
}

// Values without a case of their own mean even-odd. The callers give the one result to Clipper for
// both subject and clip paths.
ClipperLib::PolyFillType fillType(int type)
{
    switch (type) {
    case PolygonSetOperator::NonZero:
        return ClipperLib::pftNonZero;
    case PolygonSetOperator::Positive:
        return ClipperLib::pftPositive;
    case PolygonSetOperator::Negative:
        return ClipperLib::pftNegative;
    default:
        return ClipperLib::pftEvenOdd;
    }
}

// The library's numbering differs from ours (square 0, round 1, miter 2).
ClipperLib::JoinType joinType(int type)
{
    switch (type) {
    case PolygonSetOperator::Square:
        return ClipperLib::jtSquare;
    case PolygonSetOperator::Round:
        return ClipperLib::jtRound;
    default:
        return ClipperLib::jtMiter;
    }
}

// Values without a case of their own mean a closed polygon, which offsets a path as the border of
// a filled area and not as a line.
ClipperLib::EndType endType(int type)
{
    switch (type) {
    case PolygonSetOperator::ClosedLine:
        return ClipperLib::etClosedLine;
    case PolygonSetOperator::OpenButt:
        return ClipperLib::etOpenButt;
    case PolygonSetOperator::OpenSquare:
        return ClipperLib::etOpenSquare;
    case PolygonSetOperator::OpenRound:
        return ClipperLib::etOpenRound;
    default:
        return ClipperLib::etClosedPolygon;
    }
}

// A list takes precedence over the index. The callers that have a list pass -1 as the index, which
// is then never read.
ZSource zSource(const GeoVectorT<int>* list, int index)
{
    return list ? ZSource(*list) : ZSource(index);
}

// Destroys entries from the back until first of them are left, so a failed run can take back its
// own parts and leave what the vector held before.
void freeFrom(PolygonSetOperator::GeometryVector& geometries, std::size_t first)
{
    while (geometries.size() > first) {
        GeometryFactory::destoryGeometry(geometries.back());
        geometries.pop_back();
    }
}

// Unites the paths of an area add call with themselves (non-zero rule,
// strictly simple output). The Z of the new vertices follow the lookup
// rules of a strictly simple run. False when Clipper refuses the paths.
bool normalizeGroup(PolygonPathGroup& group)
{
    // Clipper reports some bad input, such as coordinates out of its range, by throwing. The catch
    // turns that into the same false as a refused run, and commit then leaves its lists as they
    // were.
    try {
        ClipperLease lease;
        ClipperLib::Clipper& clipper = *lease;
        clipper.StrictlySimple(true);
        clipper.AddPaths(group.paths, ClipperLib::ptSubject, true);
        ClipperLib::Paths united;
        if (!clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return false;
        PolygonZLookup lookup(true);
        // The lookup is filled with the group as it was before the union, because the united
        // vertices get their Z from the source vertices.
        lookup.addGroups(PolygonPathGroups(1, group));
        PolygonPathGroup normalized;
        normalized.closed = true;
        for (ClipperLib::Path& path : united) {
            std::vector<int64_t> zs;
            // Must come before the append below, which moves the path away and would leave nothing
            // to resolve.
            lookup.resolve(path, true, zs);
            normalized.append(std::move(path), std::move(zs));
        }
        // The caller's group is replaced only once all paths are resolved, so a failure on the way
        // leaves it unchanged.
        group = std::move(normalized);
        return true;
    } catch (...) {
        return false;
    }
}

// Rings of more vertices are not tested: the pairwise test grows with the
// square of the count, and such rings are normalised as before.
const std::size_t MaxSimpleRingTest = 64;

// Whether a closed path (its first vertex may be repeated at the end) is a
// strictly simple ring of positive area: no vertex repeated, no three
// consecutive vertices on a line, and no two edges meeting other than
// neighbours at their common vertex. Clipper's union gives such a ring back
// with the same vertices in the same turn. Exact: the side tests run on
// 128-bit products.
bool isStrictlySimpleRing(const ClipperLib::Path& path)
{
    std::size_t n = path.size();
    // The closing vertex is dropped because the indexes below wrap around and reach the closing
    // edge anyway. Left in, it would look like an edge of no length and every closed ring would be
    // rejected.
    if (n > 1 && path[0] == path[n - 1])
        --n;
    if (n < 3 || n > MaxSimpleRingTest)
        return false;
    using Wide = __int128;
    // Sign of the cross product: 1 when c lies left of the line from a to b, -1 when right, 0 when
    // on it. For a (0,0), b (4,0), c (0,3) it is 4 * 3 - 0 * 0 = 12, so 1. The operands are
    // widened before subtracting, so neither the difference nor the product is taken in 64 bits.
    const auto side = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c) {
        const Wide v = (Wide(b.X) - a.X) * (Wide(c.Y) - a.Y) - (Wide(b.Y) - a.Y) * (Wide(c.X) - a.X);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    // Tests only the bounding box of the edge, so it means "on the edge" only for a point that
    // side has already put on the line through a and b.
    const auto within = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& p) {
        return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y
            && p.Y <= std::max(a.Y, b.Y);
    };
    const auto at = [&path, n](std::size_t i) -> const ClipperLib::IntPoint& { return path[i % n]; };
    // Catches neighbouring duplicates and straight runs, and also spikes, where an edge folds back
    // over the one before. The pair test below skips neighbouring edges and relies on this.
    for (std::size_t i = 0; i < n; ++i) {
        if (at(i) == at(i + 1) || side(at(i), at(i + 1), at(i + 2)) == 0)
            return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Edge i + 1 shares a vertex with edge i, so the partners start at i + 2. In a triangle
        // the single remaining pair is the first and last edge, which is skipped too.
        for (std::size_t j = i + 2; j < n; ++j) {
            // The last edge and the first are neighbours.
            if (i == 0 && j == n - 1)
                continue;
            const ClipperLib::IntPoint& a = at(i);
            const ClipperLib::IntPoint& b = at(i + 1);
            const ClipperLib::IntPoint& c = at(j);
            const ClipperLib::IntPoint& d = at(j + 1);
            // Edges whose boxes are apart neither cross nor touch: both
            // tests below need a point of one edge in the other's box.
            if (std::max(a.X, b.X) < std::min(c.X, d.X) || std::max(c.X, d.X) < std::min(a.X, b.X)
                || std::max(a.Y, b.Y) < std::min(c.Y, d.Y) || std::max(c.Y, d.Y) < std::min(a.Y, b.Y))
                continue;
            const int c1 = side(a, b, c);
            const int c2 = side(a, b, d);
            const int c3 = side(c, d, a);
            const int c4 = side(c, d, b);
            // A proper crossing has the ends of each edge on opposite sides of the other. Edges
            // (0,0)-(4,4) and (0,4)-(4,0) give c1 = 1, c2 = -1, c3 = -1, c4 = 1, and both products
            // are negative.
            if (c1 * c2 < 0 && c3 * c4 < 0)
                return false;
            // An end of one edge lying on the other counts as a touch. This covers a vertex
            // repeated elsewhere on the ring, a vertex resting on a far edge, and edges that
            // overlap along one line.
            if ((c1 == 0 && within(a, b, c)) || (c2 == 0 && within(a, b, d)) || (c3 == 0 && within(c, d, a))
                || (c4 == 0 && within(c, d, b)))
                return false;
        }
    }
    // A ring turning the other way has negative area and is refused here, because the union would
    // hand it back reversed.
    return ClipperLib::Area(path) > 0;
}

// A group of one strictly simple ring, which normalising may pass over
// when asked to keep such rings as they are.
bool isSingleSimpleRing(const PolygonPathGroup& group)
{
    // A polygon with a hole has two paths and so does not qualify, however simple its rings are.
    return group.paths.size() == 1 && isStrictlySimpleRing(group.paths[0]);
}

}  // namespace

// ---- Object life and settings ---------------------------------------------

PolygonSetOperator* PolygonSetOperator::create()
{
    return new PolygonSetOperator();
}

// Counterpart of create. A null pointer is accepted, as delete ignores it, and the caller's
// pointer is set to null so that a second call does nothing.
void PolygonSetOperator::destroy(PolygonSetOperator*& op)
{
    delete op;
    op = nullptr;
}

PolygonSetOperator::PolygonSetOperator()
    : m_store(std::make_unique<PolygonPathStore>())
    , m_fillType(NonZero)
    , m_normalize(false)
    , m_precision(DefaultPrecision)
    , m_scale(GeometryUtil::getPrecisionScale(DefaultPrecision))
{
}

// Defaulted here, where PolygonPathStore is a complete type, because the unique_ptr member needs
// that type in full to delete the store.
PolygonSetOperator::~PolygonSetOperator() = default;

// Read when an operation runs, so it also applies to groups already added. It has no part in
// normalising, which uses the non-zero rule whatever is set here.
void PolygonSetOperator::setPolyFillType(int type)
{
    m_fillType = type;
}

// Takes effect in the add calls. Groups already in the lists are not normalised afterwards.
void PolygonSetOperator::setNormalize(bool normalize)
{
    m_normalize = normalize;
}

// Matters only while normalising is on, and only for polygons: addPolygonList asks for it, whereas
// addRing has its ring united in any case.
void PolygonSetOperator::setKeepSimpleRings(bool keep)
{
    m_keepSimpleRings = keep;
}

// Stored paths are not rescaled, yet results are divided by the scale in force at the run. The
// precision therefore has to be set before the first add, and left alone until the lists are
// cleared.
void PolygonSetOperator::setPrecision(int precision)
{
    m_precision = precision;
    // A negative precision is stored but leaves the scale at its earlier value.
    if (precision >= 0)
        m_scale = GeometryUtil::getPrecisionScale(precision);
}

// ---- Adding ---------------------------------------------------------------

bool PolygonSetOperator::commit(int type, PolygonPathGroup& group, bool areas)
{
    // The areas flag says whether the group may be united, not whether it holds areas:
    // addPolygonList also passes false for polygons that need no union. When the union fails
    // nothing is stored.
    if (areas && m_normalize && !normalizeGroup(group))
        return false;
    // Every type other than Subject goes to the clip list.
    PolygonPathGroups& list = type == Subject ? m_store->m_subject : m_store->m_clip;
    // Room for a few add calls at once rather than growing one by one.
    if (list.capacity() == 0)
        list.reserve(4);
    // The group is moved out, so the caller must not use it after a successful commit.
    list.push_back(std::move(group));
    return true;
}

bool PolygonSetOperator::addLine(const LineString* line, int type, const IndexVector* list, int index)
{
    if (!line)
        return false;
    PolygonPathGroup group;
    // The flag travels with the group: runClipper hands it to Clipper for subjects, and refuses to
    // run while the clip list holds an open group with paths.
    group.closed = false;
    if (!PolygonPathConverter(m_scale).appendLine(*line, zSource(list, index), group))
        return false;
    return commit(type, group, false);
}

// All members go into one group, so a later offset group by group treats them together. Null
// members are skipped; one refused member refuses the call, as nothing is stored before commit. A
// multi-line string without members still stores an empty group and reports true.
bool PolygonSetOperator::addLines(const MultiLineString* lines, int type, const IndexVector* list, int index)
{
    if (!lines)
        return false;
    PolygonPathGroup group;
    group.closed = false;
    const PolygonPathConverter converter(m_scale);
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        const Geometry* member = lines->getGeometry(i);
        if (member && !converter.appendLine(*static_cast<const LineString*>(member), zSource(list, index), group))
            return false;
    }
    return commit(type, group, false);
}

// Adds the ring as a filled area. This differs from addAny, which sends a linear ring to addLine
// as an open path.
bool PolygonSetOperator::addRing(const LinearRing* ring, int type, const IndexVector* list, int index)
{
    if (!ring)
        return false;
    PolygonPathGroup group;
    if (!PolygonPathConverter(m_scale).appendRing(*ring, false, zSource(list, index), group))
        return false;
    return commit(type, group, true);
}

bool PolygonSetOperator::addPolygonList(const Polygon* const* polygons, std::size_t count, int type,
    const IndexVector* list, int index)
{
    // With normalising on, all polygons of the call become one united group; with it off, each
    // becomes a group of its own. Three polygons thus give one group or three, which decides how
    // many runs an offset without unionAll makes.
    const PolygonPathConverter converter(m_scale);
    if (count == 1) {
        // One polygon (most calls): its own group is the united one, with
        // no list of groups around it.
        PolygonPathGroup group;
        if (!polygons[0] || !converter.appendPolygon(*polygons[0], zSource(list, index), group) || group.paths.empty())
            return false;
        if (!m_normalize)
            return commit(type, group, false);
        // A ring that the union would return unchanged is stored as converted, which spares a
        // Clipper run.
        const bool keep = m_keepSimpleRings && isSingleSimpleRing(group);
        return commit(type, group, !keep);
    }
    // Every member is converted before anything is added, so a member out
    // of range refuses the whole call.
    PolygonPathGroups groups;
    for (std::size_t i = 0; i < count; ++i) {
        if (!polygons[i])
            continue;
        PolygonPathGroup group;
        if (!converter.appendPolygon(*polygons[i], zSource(list, index), group))
            return false;
        if (!group.paths.empty())
            groups.push_back(std::move(group));
    }
    // Also the way out for a count of 0, as from an empty multi polygon, and for members that are
    // all null or without paths.
    if (groups.empty())
        return false;
    if (m_normalize) {
        // Null and empty members have been dropped by now, so a longer list can still come down to
        // one simple ring and take the same short cut as a single polygon.
        if (m_keepSimpleRings && groups.size() == 1 && isSingleSimpleRing(groups[0]))
            return commit(type, groups[0], false);
        PolygonPathGroup united;
        // zs[i] belongs to paths[i], so the two are moved together to keep each path with its Z
        // values.
        for (PolygonPathGroup& group : groups) {
            for (std::size_t i = 0; i < group.paths.size(); ++i)
                united.append(std::move(group.paths[i]), std::move(group.zs[i]));
        }
        return commit(type, united, true);
    }
    // The result can be ignored: commit fails only through normalising, which the false rules out.
    for (PolygonPathGroup& group : groups)
        commit(type, group, false);
    return true;
}

bool PolygonSetOperator::addAny(const Geometry* geometry, int type, const IndexVector* list, int index)
{
    // Reached with null for empty members of a collection, which are then passed over.
    if (!geometry)
        return false;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        // A linear ring added here counts as a line, not as an area. addExteriorRing is the call
        // that fills it.
        return addLine(static_cast<const LineString*>(geometry), type, list, index);
    case Geometries::GeometryType_Polygon: {
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        return addPolygonList(&polygon, 1, type, list, index);
    }
    case Geometries::GeometryType_MultiLineString:
        return addLines(static_cast<const MultiLineString*>(geometry), type, list, index);
    case Geometries::GeometryType_MultiPolygon: {
        const MultiPolygon* polygons = static_cast<const MultiPolygon*>(geometry);
        std::vector<const Polygon*> members;
        // A null member is kept as null in the list, and addPolygonList skips it or, if it is the
        // sole member, returns false.
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            members.push_back(static_cast<const Polygon*>(polygons->getGeometry(i)));
        return addPolygonList(members.data(), members.size(), type, list, index);
    }
    case Geometries::GeometryType_GeometryCollection: {
        // Line and area members are added; the collection itself is not a
        // kind the operator takes, so the call reports false.
        const Geometries::GeometryCollection* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        // Nested collections are followed to any depth, and a member that fails does not stop the
        // ones after it.
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            addAny(collection->getGeometry(i), type, list, index);
        return false;
    }
    default:
        return false;
    }
}

bool PolygonSetOperator::addGeometry(const Geometry* geometry, int type, int index)
{
    return addAny(geometry, type, nullptr, index);
}

bool PolygonSetOperator::addGeometry(const Geometry* geometry, int type, const IndexVector& indexes)
{
    return addAny(geometry, type, &indexes, -1);
}

bool PolygonSetOperator::addLineString(const LineString* line, int type, int index)
{
    return addLine(line, type, nullptr, index);
}

bool PolygonSetOperator::addLineString(const LineString* line, int type, const IndexVector& indexes)
{
    return addLine(line, type, &indexes, -1);
}

bool PolygonSetOperator::addMultiLineString(const MultiLineString* lines, int type, int index)
{
    return addLines(lines, type, nullptr, index);
}

bool PolygonSetOperator::addMultiLineString(const MultiLineString* lines, int type, const IndexVector& indexes)
{
    return addLines(lines, type, &indexes, -1);
}

bool PolygonSetOperator::addExteriorRing(const LinearRing* ring, int type, int index)
{
    return addRing(ring, type, nullptr, index);
}

bool PolygonSetOperator::addExteriorRing(const LinearRing* ring, int type, const IndexVector& indexes)
{
    return addRing(ring, type, &indexes, -1);
}

bool PolygonSetOperator::addPolygon(const Polygon* polygon, int type, int index)
{
    return polygon && addPolygonList(&polygon, 1, type, nullptr, index);
}

bool PolygonSetOperator::addPolygon(const Polygon* polygon, int type, const IndexVector& indexes)
{
    return polygon && addPolygonList(&polygon, 1, type, &indexes, -1);
}

bool PolygonSetOperator::addMultiPolygon(const MultiPolygon* polygons, int type, int index)
{
    return polygons && addAny(polygons, type, nullptr, index);
}

bool PolygonSetOperator::addMultiPolygon(const MultiPolygon* polygons, int type, const IndexVector& indexes)
{
    return polygons && addAny(polygons, type, &indexes, -1);
}

// The polygons stay the caller's. The temporary vector only turns the pointers into pointers to
// const for addPolygonList.
bool PolygonSetOperator::addPolygons(const GeoVectorT<Polygon*>& polygons, int type, int index)
{
    if (polygons.empty())
        return false;
    std::vector<const Polygon*> members(polygons.begin(), polygons.end());
    return addPolygonList(members.data(), members.size(), type, nullptr, index);
}

// An envelope is always stored as a clip group and is never united with itself, even with
// normalising on.
bool PolygonSetOperator::addClipEnvelope(const Geometries::Envelope& envelope, int index)
{
    PolygonPathGroup group;
    if (!PolygonPathConverter(m_scale).appendEnvelope(envelope, index, group))
        return false;
    return commit(Clip, group, false);
}

// Every geometry gets index 0. Entries that are null or refused are skipped, and true means that
// at least one add call reported success, not that all did.
bool PolygonSetOperator::addGeometryVector(const GeometryVector& geometries, int type)
{
    bool added = false;
    for (const Geometry* geometry : geometries) {
        if (geometry && addAny(geometry, type, nullptr, 0))
            added = true;
    }
    return added;
}

bool PolygonSetOperator::addGeometryVector(const GeometryVector& geometries, const IndexVector& indexes, int type)
{
    // Index i belongs to geometry i, so lists of different length are refused before anything is
    // added.
    if (geometries.empty() || geometries.size() != indexes.size())
        return false;
    bool added = false;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        if (geometries[i] && addAny(geometries[i], type, nullptr, indexes[i]))
            added = true;
    }
    return added;
}

// Here each geometry has a whole list of indexes, paired by position, where the overload above
// gives it a single one.
bool PolygonSetOperator::addGeometryVector(const GeometryVector& geometries, const IndexLists& indexes, int type)
{
    if (geometries.empty() || geometries.size() != indexes.size())
        return false;
    bool added = false;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        if (geometries[i] && addAny(geometries[i], type, &indexes[i], -1))
            added = true;
    }
    return added;
}

// ---- Lists ----------------------------------------------------------------

void PolygonSetOperator::clear()
{
    m_store->m_subject.clear();
    m_store->m_clip.clear();
}

void PolygonSetOperator::clearPolygon(int type)
{
    // Every type other than Clip clears the subject list.
    if (type == Clip)
        m_store->m_clip.clear();
    else
        m_store->m_subject.clear();
}

namespace {

// Appends the group to the end of the other list and ignores a position past the end. The groups
// behind it move down by one, so emptying a list means moving position 0 repeatedly, not counting
// upwards. The two lists must be different objects.
void moveGroup(PolygonPathGroups& from, PolygonPathGroups& to, std::size_t position)
{
    if (position >= from.size())
        return;
    to.push_back(std::move(from[position]));
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace

void PolygonSetOperator::moveSubjectToClip(std::size_t position)
{
    moveGroup(m_store->m_subject, m_store->m_clip, position);
}

void PolygonSetOperator::moveClipToSubject(std::size_t position)
{
    moveGroup(m_store->m_clip, m_store->m_subject, position);
}

// Turns a difference around for the next run without adding anything again. Open subject groups
// land in the clip list, where they make runClipper return false.
void PolygonSetOperator::swapSubjectAndClip()
{
    m_store->m_subject.swap(m_store->m_clip);
}

// Counts groups, not geometries or paths: one multi polygon may count once or several times,
// depending on normalising.
void PolygonSetOperator::getSubjectAndClipSize(std::size_t& subjectSize, std::size_t& clipSize) const
{
    subjectSize = m_store->m_subject.size();
    clipSize = m_store->m_clip.size();
}

// ---- Running --------------------------------------------------------------

bool PolygonSetOperator::runClipper(int operateType, GeometryVector& out, IndexLists* lists, char& kind)
{
    // Works as a bit mask over the subject groups: 1 for areas, 2 for lines, 3 for both. Clip
    // groups are not counted, so it stays 0 without subjects.
    kind = 0;
    // Clipper clips by areas only and throws on an open clip path.
    for (const PolygonPathGroup& group : m_store->m_clip) {
        // An open group without paths, as an empty multi-line string leaves behind, gives Clipper
        // nothing to refuse and does not stop the run.
        if (!group.closed && !group.paths.empty())
            return false;
    }
    const std::size_t first = out.size();
    const std::size_t firstList = lists ? lists->size() : 0;
    try {
        ClipperLease lease;
        ClipperLib::Clipper& clipper = *lease;
        for (const PolygonPathGroup& group : m_store->m_subject) {
            clipper.AddPaths(group.paths, ClipperLib::ptSubject, group.closed);
            kind |= group.closed ? 1 : 2;
        }
        for (const PolygonPathGroup& group : m_store->m_clip)
            clipper.AddPaths(group.paths, ClipperLib::ptClip, true);
        // Clipper returns open paths only through a tree; its variant that fills a plain path list
        // throws when open subjects are present.
        ClipperLib::PolyTree tree;
        const ClipperLib::PolyFillType fill = fillType(m_fillType);
        if (!clipper.Execute(clipType(operateType), tree, fill, fill))
            return false;
        PolygonZLookup lookup;
        // Filling the lookup costs a pass over all stored vertices, so it is done only when index
        // lists are wanted. Otherwise the builder gets null and skips the Z values.
        if (lists) {
            lookup.addGroups(m_store->m_subject);
            lookup.addGroups(m_store->m_clip);
        }
        PolygonTreeBuilder(m_scale, lists ? &lookup : nullptr).build(tree.Childs, out, lists);
        return true;
    } catch (...) {
        // Takes back what this run appended to both vectors, so that they stay in step and no part
        // is leaked.
        freeFrom(out, first);
        while (lists && lists->size() > firstList)
            lists->pop_back();
        return false;
    }
}

// Null stands for empty lists, a failed run and an empty result alike. A geometry that is returned
// belongs to the caller.
Geometry* PolygonSetOperator::execute(int operateType)
{
    if (m_store->m_subject.empty() && m_store->m_clip.empty())
        return nullptr;
    GeometryVector parts;
    char kind = 0;
    if (!runClipper(operateType, parts, nullptr, kind))
        return nullptr;
    // Has to come before the assembly: it may replace a polygon by several pieces or by null, and
    // the assembly skips nulls and counts what is left.
    PolygonTreeBuilder::clean(parts, 0, nullptr, m_scale);
    return geometryPointerVector2Geometry(parts, kind);
}

bool PolygonSetOperator::execute(int operateType, GeometryVector& results, IndexLists& indexLists)
{
    if (m_store->m_subject.empty() && m_store->m_clip.empty())
        return false;
    // The run works on local vectors, so that part i and list i match from 0 whatever the caller's
    // vectors already hold. The results are then appended to those.
    GeometryVector parts;
    IndexLists lists;
    char kind = 0;
    if (!runClipper(operateType, parts, &lists, kind))
        return false;
    PolygonTreeBuilder::clean(parts, 0, &lists, m_scale);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        results.push_back(parts[i]);
        indexLists.push_back(lists[i]);
    }
    return !results.empty();
}

void PolygonSetOperator::offsetRuns(double delta, int join, int end, bool unionAll, GeometryVector& out,
    IndexLists* lists)
{
    // The distance comes in the units of the geometries and is brought to those of the stored
    // integer paths.
    const double scaledDelta = delta * m_scale;
    const ClipperLib::JoinType jt = joinType(join);
    const ClipperLib::EndType et = endType(end);
    PolygonOffsetter offsetter(MiterLimit, arcToleranceFor(scaledDelta), lists != nullptr);

    // The result tree and its top nodes serve every run of the call: an
    // offset group by group makes one run per group.
    ClipperLib::PolyTree tree;
    std::vector<ClipperLib::PolyNode*> topNodes;
    // One offset run over the paths now in the offsetter. A run that fails or leaves nothing adds
    // no geometry, and the following groups still get their turn, so out can hold fewer entries
    // than there are groups.
    auto run = [&]() {
        // Local to the run, so an exception frees the parts of this group alone and the results of
        // earlier groups stay.
        GeometryVector parts;
        IndexLists partLists;
        try {
            if (!offsetter.execute(scaledDelta, tree, topNodes))
                return;
            PolygonZLookup lookup;
            if (lists) {
                // Indexes are looked up on the outlines the offsetter made, not on the stored
                // paths. outlineZ()[i] holds the values of outline i, and the lengths are summed
                // first so that the lookup is sized once.
                const ClipperLib::Paths& outlines = offsetter.outlines();
                std::size_t total = 0;
                for (const ClipperLib::Path& outline : outlines)
                    total += outline.size();
                lookup.reserve(total);
                for (std::size_t i = 0; i < outlines.size(); ++i)
                    lookup.addPath(outlines[i], offsetter.outlineZ()[i], true);
            }
            PolygonTreeBuilder(m_scale, lists ? &lookup : nullptr).build(topNodes, parts, lists ? &partLists : nullptr);
            PolygonTreeBuilder::clean(parts, 0, lists ? &partLists : nullptr, m_scale);
        } catch (...) {
            freeFrom(parts, 0);
            return;
        }
        // With lists, parts stay separate because each has its own index list. Where clean splits
        // a polygon it also appends a copy of its list, so both vectors have the same length here.
        if (lists) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                out.push_back(parts[i]);
                lists->push_back(partLists[i]);
            }
            return;
        }
        // The assembly takes the parts over.
        if (Geometry* geometry = geometryPointerVector2Geometry(parts, 1))
            out.push_back(geometry);
    };
    // The end type applies to each path as given; whether the group was added as lines or areas is
    // not consulted.
    auto addGroup = [&](const PolygonPathGroup& group) {
        for (std::size_t i = 0; i < group.paths.size(); ++i)
            offsetter.addPath(group.paths[i], &group.zs[i], jt, et);
    };

    // All groups go through a single run, so results that overlap merge into one. Clip groups are
    // offset just like subject groups.
    if (unionAll) {
        for (const PolygonPathGroup& group : m_store->m_subject)
            addGroup(group);
        for (const PolygonPathGroup& group : m_store->m_clip)
            addGroup(group);
        run();
        return;
    }
    // One geometry (or part list) for each group, the most common case.
    out.reserve(out.size() + m_store->m_subject.size() + m_store->m_clip.size());
    for (const PolygonPathGroups* list : { &m_store->m_subject, &m_store->m_clip }) {
        for (const PolygonPathGroup& group : *list) {
            // Without this the paths of earlier groups would still be in the offsetter and come
            // out again with each later group.
            offsetter.clear();
            addGroup(group);
            run();
        }
    }
}

PolygonSetOperator::GeometryVector PolygonSetOperator::offsetGeometry(double delta, int join, int end,
    bool unionAll)
{
    GeometryVector out;
    if (m_store->m_subject.empty() && m_store->m_clip.empty())
        return out;
    offsetRuns(delta, join, end, unionAll, out, nullptr);
    return out;
}

PolygonSetOperator::GeometryVector PolygonSetOperator::offset(IndexLists& indexLists, double delta, int join,
    int end, bool unionAll)
{
    // The lists are emptied before the early return, so an operator without groups also leaves
    // none behind.
    indexLists.clear();
    GeometryVector out;
    if (m_store->m_subject.empty() && m_store->m_clip.empty())
        return out;
    offsetRuns(delta, join, end, unionAll, out, &indexLists);
    return out;
}

// ---- Static helpers -------------------------------------------------------

Geometry* PolygonSetOperator::offsetGeometry(const Geometry* geometry, double delta, int join, int end,
    bool unionAll)
{
    if (!geometry)
        return nullptr;
    PolygonSetOperator op;
    // The result is not checked because a collection reports false even when its members were
    // added. If nothing was stored, the offset below returns an empty vector and the call gives
    // null.
    op.addGeometry(geometry, Subject, 0);
    return geometryPointerVector2Geometry(op.offsetGeometry(delta, join, end, unionAll), 1);
}

namespace {

// Copies of the lines of a line, ring or multi-line string.
void copyLines(const Geometry* geometry, GeoVectorT<LineString*>& lines)
{
    // The lines found still belong to the geometry; the clones pushed to the output belong to the
    // caller.
    GeoVectorT<const LineString*> found;
    GeometryUtil::getLineString(geometry, found);
    for (const LineString* line : found)
        lines.push_back(line->clone());
}

// The polygons collected are borrowed from the input, which must outlive their use, whereas the
// lines are clones that the caller has to pass on or free.
void collectAreas(const Geometry* geometry, bool inCollection, std::vector<const Polygon*>& polygons,
    GeoVectorT<LineString*>& lines)
{
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        polygons.push_back(static_cast<const Polygon*>(geometry));
        break;
    case Geometries::GeometryType_MultiPolygon: {
        const MultiPolygon* multi = static_cast<const MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            if (multi->getGeometry(i))
                polygons.push_back(static_cast<const Polygon*>(multi->getGeometry(i)));
        }
        break;
    }
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString:
        // Lines count only as members of a collection; normalizePolygon has already returned a
        // plain line before it gets here.
        if (inCollection)
            copyLines(geometry, lines);
        break;
    case Geometries::GeometryType_GeometryCollection:
        // Goes one level down: a collection inside a collection adds nothing.
        if (!inCollection) {
            const Geometries::GeometryCollection* collection
                = static_cast<const Geometries::GeometryCollection*>(geometry);
            for (std::uint64_t i = 0; i < collection->getCount(); ++i)
                collectAreas(collection->getGeometry(i), true, polygons, lines);
        }
        break;
    default:
        break;
    }
}

Geometry* uniteAreas(const std::vector<const Polygon*>& polygons, int fill, double scale)
{
    if (polygons.empty())
        return nullptr;
    const PolygonPathConverter converter(scale);
    PolygonPathGroup group;
    for (const Polygon* polygon : polygons) {
        // The index is a filler, since no lookup is made for this union. One polygon that cannot
        // be converted gives up the areas of the whole call.
        if (!converter.appendPolygon(*polygon, ZSource(0), group))
            return nullptr;
    }
    PolygonSetOperator::GeometryVector parts;
    try {
        ClipperLease lease;
        ClipperLib::Clipper& clipper = *lease;
        // Splits rings at vertices they touch twice, which is what PolygonTreeBuilder::clean needs
        // from this function for the polygons it sends here.
        clipper.StrictlySimple(true);
        clipper.AddPaths(group.paths, ClipperLib::ptSubject, true);
        ClipperLib::PolyTree tree;
        const ClipperLib::PolyFillType fillRule = fillType(fill);
        if (!clipper.Execute(ClipperLib::ctUnion, tree, fillRule, fillRule))
            return nullptr;
        // The parts must not go through PolygonTreeBuilder::clean, because clean calls
        // normalizePolygon and the two could then call each other without end.
        PolygonTreeBuilder(scale, nullptr).build(tree.Childs, parts, nullptr);
    } catch (...) {
        freeFrom(parts, 0);
        return nullptr;
    }
    return PolygonSetOperator::geometryPointerVector2Geometry(parts, 1);
}

}  // namespace

Geometry* PolygonSetOperator::normalizePolygon(const Geometry* geometry, int fill, double scale)
{
    if (!geometry)
        return nullptr;
    const GeometryType type = geometry->getGeometryType();
    // Lines have nothing to unite and come back as a copy, before the scale is looked at.
    if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing
        || type == Geometries::GeometryType_MultiLineString)
        return geometry->clone();
    // Written as a negation so that NaN, for which every comparison is false, is refused together
    // with zero and negative scales.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return nullptr;

    std::vector<const Polygon*> polygons;
    GeoVectorT<LineString*> lines;
    collectAreas(geometry, false, polygons, lines);
    Geometry* areas = uniteAreas(polygons, fill, scale);
    if (lines.empty())
        return areas;
    // Without areas the line clones are handed over directly: a single one as it is, several as a
    // multi-line string that takes them over.
    if (!areas) {
        if (lines.size() == 1)
            return lines[0];
        return GeometryFactory::createMultiLineString(lines, true);
    }
    Geometries::GeometryCollection* result = GeometryFactory::createGeometryCollection();
    for (LineString* line : lines)
        result->addGeometry(line, true);
    // The polygons are put into the collection one by one to keep it flat. splitReplacement keeps
    // only lines, rings and polygons as members and would destroy a nested multi polygon.
    if (areas->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        MultiPolygon* multi = static_cast<MultiPolygon*>(areas);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            result->addGeometry(multi->getGeometry(i), true);
        // Lets go of the polygons without destroying them, as the collection owns them now; only
        // the empty shell is then freed.
        multi->clear(false);
        GeometryFactory::destoryGeometry(multi);
    } else {
        result->addGeometry(areas, true);
    }
    return result;
}

// Takes the parts over, so the caller must neither use nor free the entries afterwards. Null
// entries, which clean can leave, are skipped.
Geometry* PolygonSetOperator::geometryPointerVector2Geometry(const GeometryVector& geometries, char kind)
{
    // Most runs give one part: it is returned without a list of the parts.
    Geometry* single = nullptr;
    std::size_t count = 0;
    for (Geometry* geometry : geometries) {
        if (geometry) {
            single = geometry;
            ++count;
        }
    }
    // With one part the kind plays no role, and with none the result is null.
    if (count <= 1)
        return single;
    std::vector<Geometry*> elements;
    elements.reserve(count);
    for (Geometry* geometry : geometries) {
        if (geometry)
            elements.push_back(geometry);
    }

    if (kind == 1) {
        MultiPolygon* multi = GeometryFactory::createMultiPolygon();
        for (Geometry* element : elements) {
            if (element->getGeometryType() == Geometries::GeometryType_Polygon)
                multi->addPolygon(static_cast<Polygon*>(element), true);
            else
                GeometryFactory::destoryGeometry(element);
        }
        return multi;
    }
    if (kind == 2) {
        MultiLineString* multi = GeometryFactory::createMultiLineString();
        for (Geometry* element : elements) {
            const GeometryType type = element->getGeometryType();
            if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
                multi->addLineString(static_cast<LineString*>(element), true);
                continue;
            }
            // A run over lines can also give a polygon, when a clipped line ends where it starts.
            // What is added then is copies of the lines found in it, so the element itself has to
            // be destroyed.
            GeoVectorT<LineString*> copies;
            copyLines(element, copies);
            for (LineString* line : copies)
                multi->addLineString(line, true);
            GeometryFactory::destoryGeometry(element);
        }
        return multi;
    }
    // Reached for kind 3, where areas and lines were mixed, and for kind 0, where there was no
    // subject group.
    Geometries::GeometryCollection* collection = GeometryFactory::createGeometryCollection();
    for (Geometry* element : elements)
        collection->addGeometry(element, true);
    return collection;
}

}  // namespace Algorithm
}  // namespace Vel
