// The neighbour search and the linking loop: pieces one interval (or, with
// a whole level missing, two) from a line are ordered along it and joined.

#include <RefineKernel/ContourLink/CrackContourLink.h>

#include "ContourGapFill.h"

#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/PartLineParallel.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/Enumerations.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;
using Geometries::LineString;

namespace {

// A found piece that the line covers less than this share of, both ways,
// does not lie along it.
const double kContourOverlapShare = 0.05;
// The snapping tolerance of the ordering and the gap fill.
const double kContourSnapTolerance = 0.001;

LineString* asLine(Geometry* geometry)
{
    return dynamic_cast<LineString*>(geometry);
}

} // namespace

bool CrackContourLink::searchInterpolateContour(LineString* line, LineList& out, unsigned char mode, bool needTwo)
{
    if (line == nullptr || m_index == nullptr)
        return false;
    Geometry* buffer = bufferOf(line, m_bufferDistance);
    if (buffer == nullptr)
        return false;
    GeometryList candidates;
    m_index->search(buffer, StoreCore::SpatialOperations_Intersects, candidates, false);
    std::size_t count = 0;
    bool found = searchContourInterval(line, candidates, m_contourInterval, needTwo, out, count);
    if ((mode & kLinkPieces) == 0 && !found && count == 0)
        found = searchContourInterval(line, candidates, 2 * m_contourInterval, needTwo, out, count);
    Geometries::GeometryFactory::destoryGeometry(buffer);
    return found;
}

bool CrackContourLink::searchContourInterval(LineString* line, const GeometryList& candidates, double distance,
                                             bool needTwo, LineList& out, std::size_t& count)
{
    double elevation = 0;
    if (!getElevation(line, elevation))
        return false;
    if (searchContourInterval2(line, candidates, elevation + distance, needTwo, out, count))
        return true;
    // The upper side's leftovers do not count for the lower side.
    out.clear();
    std::size_t lowerCount = 0;
    const bool found = searchContourInterval2(line, candidates, elevation - distance, needTwo, out, lowerCount);
    count = std::max(count, lowerCount);
    return found;
}

bool CrackContourLink::searchContourInterval2(LineString* line, const GeometryList& candidates, double target,
                                              bool needTwo, LineList& out, std::size_t& count)
{
    for (Geometry* candidate : candidates) {
        double elevation = 0;
        LineString* other = asLine(candidate);
        // Exact equality: one elevation, one value.
        if (other == nullptr || other == line || !getElevation(other, elevation) || elevation != target)
            continue;
        out.push_back(other);
    }
    count = out.size();
    if (needTwo && out.size() == 1)
        out.clear();
    if (out.empty())
        return false;
    for (std::size_t i = out.size(); i-- > 0;) {
        double ratioLine = 0, ratioPiece = 0;
        CartoKernel::PartLineParallel::cacLineStringHitRatio(line, out[i], ratioLine, ratioPiece, m_fuzzyTolerance);
        if (ratioLine < kContourOverlapShare && ratioPiece < kContourOverlapShare)
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    }
    count = out.size();
    if (needTwo && out.size() == 1)
        out.clear();
    return !out.empty();
}

bool CrackContourLink::interpolate(unsigned char mode)
{
    if (m_contours.empty())
        return false;
    // Every join starts the walk again from the first entry. An entry that
    // made no join gives the same answer again until the index changes
    // within reach of it: such entries are remembered with the box their
    // search reaches and passed over, until a join changes lines in that
    // box. The walk thus makes the joins the full walk makes, in its order.
    std::unordered_map<const Geometry*, Geometries::Envelope> quiet;
    const double reach = 2 * m_bufferDistance;
    std::size_t i = 0;
    while (i < m_contours.size()) {
        LineString* line = asLine(m_contours[i].first);
        if (line == nullptr || quiet.count(line) != 0) {
            ++i;
            continue;
        }
        LineList pieces;
        const bool found = searchInterpolateContour(line, pieces, mode, true);
        const bool anyFailed =
            found && std::any_of(pieces.begin(), pieces.end(),
                                 [this](const LineString* piece) { return m_failedPieces.count(piece) != 0; });
        LineString* joined = found && !anyFailed ? interpolate(line, pieces) : nullptr;
        if (joined == nullptr) {
            if (found && !anyFailed)
                m_failedPieces.insert(pieces.begin(), pieces.end());
            Geometries::Envelope box = line->getEnvelope();
            box.expandBy(reach);
            quiet.emplace(line, box);
            ++i;
            continue;
        }
        Geometries::Envelope changed = line->getEnvelope();
        changed.expandToInclude(joined->getEnvelope());
        for (const LineString* piece : pieces)
            changed.expandToInclude(piece->getEnvelope());
        if (updateInfo(joined, pieces)) {
            for (auto it = quiet.begin(); it != quiet.end();)
                it = it->second.intersect(changed) ? quiet.erase(it) : std::next(it);
            // The work list changed: from the first entry again. Every join
            // takes two or more lines out of the index for one, so this ends.
            i = 0;
            continue;
        }
        keep(joined);
        ++i;
    }
    return true;
}

LineString* CrackContourLink::interpolate(LineString* reference, const LineList& pieces)
{
    if (reference == nullptr || pieces.size() < 2)
        return nullptr;
    LineList ordered;
    std::vector<bool> reversed;
    if (!ContourGapFill::orderPiecesAlongContour(reference, pieces, kContourSnapTolerance, ordered, reversed) ||
        ordered.size() < 2 || reversed.size() != ordered.size())
        return nullptr;
    ContourGapFill::PointList points;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const LineString* piece = ordered[i];
        // All pieces run in the reference's direction; a reversed piece is
        // read backwards and left as it is.
        if (reversed[i])
            points.insert(points.end(), piece->getPoints().rbegin(), piece->getPoints().rend());
        else
            points.insert(points.end(), piece->getPoints().begin(), piece->getPoints().end());
        if (i + 1 == ordered.size())
            break;
        const LineString* next = ordered[i + 1];
        const Geometries::Point a = reversed[i] ? piece->getStart() : piece->getEnd();
        const Geometries::Point b = reversed[i + 1] ? next->getEnd() : next->getStart();
        ContourGapFill::PointList gap;
        ContourGapFill::fillGapAlongContour(reference, a, b, kContourSnapTolerance, m_index, gap);
        ContourGapFill::PointList test;
        test.push_back(a);
        test.insert(test.end(), gap.begin(), gap.end());
        test.push_back(b);
        if (ContourGapFill::pathMeetsIndex(test, m_index))
            return nullptr;
        points.insert(points.end(), gap.begin(), gap.end());
    }
    if (points.empty())
        return nullptr;
    return removeSelfCrossings(Geometries::GeometryFactory::createLineString(points));
}

} // namespace RefineKernel
} // namespace Vel
