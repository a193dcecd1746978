/*
 * Works out a direction in radians for the points of a layer from the lines near them and writes
 * it into a field of that same layer. In mode 0 the direction runs along the nearest line; in mode
 * 1 it runs across that line, towards the lower of the two nearest lines by elevation. calcAngle
 * gathers the angles in m_angles under the feature id, and exportResult writes them out, so the
 * calculation has to come first. Both need the point layer, and resetAll drops the layers together
 * with the angles.
 */
#include <CartoOps/point/DirectedPointAngle.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"
#include "../support/ValueNumbers.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoOps/layer/LayerExtract.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kDirectedAngleSubject = "directed point angle";
constexpr int kDirectedAngleTries = 9;
constexpr int kDirectedAngleFieldWidth = 32;
constexpr double kDirectedAnglePi = 3.14159265358979323846;
constexpr double kDirectedAngleTwoPi = 2.0 * kDirectedAnglePi;

using Algo = Algorithm::GeometryAlgorithm;

// Brings an angle into the range from 0 to 2 pi by one turn at most, so the input must not lie
// further out than one turn on either side. For example -pi/2 becomes 3 pi/2 and 5 pi/2 becomes
// pi/2.
double directedAngleTurn(double angle)
{
    if (angle < 0.0)
        return angle + kDirectedAngleTwoPi;
    if (angle >= kDirectedAngleTwoPi)
        return angle - kDirectedAngleTwoPi;
    return angle;
}

// Distance of two directions on the circle, in [0, pi].
double directedAngleApart(double a, double b)
{
    // Directions 0.1 and 6.2 differ by 6.1, which is more than pi, so the shorter way round is
    // taken: 2 pi - 6.1, about 0.18.
    const double d = std::fmod(std::fabs(a - b), kDirectedAngleTwoPi);
    return d > kDirectedAnglePi ? kDirectedAngleTwoPi - d : d;
}

// The comparison is exact: a snapped point counts as standing on a vertex only if it carries that
// vertex's very coordinates.
bool directedAngleSame(const Geometries::Point& a, const Geometries::Point& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY();
}

// The line's direction (or, across, its left normal's) at the snapped point
// s on segment or vertex i; -1 when it cannot be told.
double directedAngleAt(const Geometries::LineString* line, const Geometries::Point& s, int i, bool across)
{
    // A closed line repeats its first vertex at the end, so it has one distinct vertex fewer than
    // points, and indexes wrap round. With 5 points n is 4, vertex(-1) is vertex 3 and vertex(4)
    // is vertex 0. On an open line the index is used as it is and must be in range.
    const int count = static_cast<int>(line->getPointsCount());
    const bool closed = count > 2 && directedAngleSame(line->getPoint(0), line->getPoint(count - 1));
    const int n = closed ? count - 1 : count;
    auto vertex = [&](int k) -> const Geometries::Point& {
        return line->getPoint(static_cast<std::uint64_t>(closed ? ((k % n) + n) % n : k));
    };
    // A point snapped to the end of its segment stands at the next vertex.
    if (i + 1 < count && directedAngleSame(line->getPoint(static_cast<std::uint64_t>(i + 1)), s))
        ++i;
    const double zero = Algo::GeoALG_ZERO;
    const double normal = across ? kDirectedAnglePi / 2.0 : 0.0;
    // The end of an open line has a single neighbour, so there is no angle to halve. The first or
    // last segment gives the direction, taken in the order of the vertices at both ends.
    if (!closed && directedAngleSame(vertex(i), s) && (i == 0 || i == count - 1)) {
        const double direction = i == 0 ? Algo::cacOrientationAngle(vertex(0), vertex(1), zero)
                                        : Algo::cacOrientationAngle(vertex(count - 2), vertex(count - 1), zero);
        return directedAngleTurn(direction + normal);
    }
    // At a vertex the two neighbours span the angle; inside a segment its own start and end do,
    // which makes the angle a straight one.
    const Geometries::Point& prev = directedAngleSame(vertex(i), s) ? vertex(i - 1) : vertex(i);
    const Geometries::Point& next = vertex(i + 1);
    // Half the angle at s is the turn from the next vertex to the bisector, which serves as the
    // normal. The direction along the line is a quarter turn from that. On a straight stretch the
    // half angle is pi/2, so across turns by pi/2 and along by 0.
    double e = Algo::cacAngle(s, prev, next, zero) / 2.0;
    if (!across)
        e = kDirectedAnglePi / 2.0 - e;
    const double toNext = Algo::cacOrientationAngle(s, next, zero);
    const int side = Algo::cacLeftRightOn(prev, next, s, zero);
    if (side == 0)
        return -1.0;
    if (side == 1)
        return directedAngleTurn(across ? toNext - e : toNext + e);
    // For the corner (0,0), (1,0), (1,1) toNext is pi/2 and e is pi/4. Along gives pi/4, the mean
    // of the segment directions 0 and pi/2; across gives 3 pi/4, its left normal.
    return directedAngleTurn(across ? toNext + e : toNext - e);
}

// One line found near a point. The line pointer is borrowed from its feature, which must outlive
// the hit; index names a vertex or a segment, depending on which search found it.
struct DirectedAngleHit {
    const Geometries::LineString* line;
    Geometries::Point snapped;
    int index;
    double distance;
    double elevation;
};

// Vertices are tried first, and the outline only when no vertex lies within r. A vertex 4 away
// therefore wins over a spot on a segment 1 away when r is 5. The elevation is left to the caller.
bool directedAngleHit(const Geometries::LineString* line, const Geometries::Point& p, double r, DirectedAngleHit& hit)
{
    hit.line = line;
    if (Algo::hitNode(line, p, r, &hit.snapped, &hit.index, &hit.distance, false, false, true))
        return true;
    return Algo::hitOutline(line, p, r, &hit.snapped, &hit.index, &hit.distance, false, false, true, Algo::GeoALG_ZERO);
}

} // namespace

DirectedPointAngle* DirectedPointAngle::create()
{
    return new DirectedPointAngle();
}

void DirectedPointAngle::destroy(DirectedPointAngle*& op)
{
    delete op;
    op = nullptr;
}

// Null brings back the default name, while an empty string is stored as given.
void DirectedPointAngle::setEleFieldName(const char* name)
{
    m_eleFieldName = name != nullptr ? name : "ELEV";
}

void DirectedPointAngle::setResFieldName(const char* name)
{
    m_resFieldName = name != nullptr ? name : "VEL_ANG";
}

// The elevation field name survives the reset. The result field name is emptied, and exportResult
// puts its default back.
void DirectedPointAngle::resetAll()
{
    m_pointLayer = nullptr;
    m_lineLayer = nullptr;
    m_tolerance = 0.0;
    m_angles.clear();
    m_resFieldName.clear();
}

// A mode other than 0 or 1, or a missing layer, returns without touching m_angles. Entries of an
// earlier run stay unless the same feature id is calculated again.
void DirectedPointAngle::calcAngle(int mode)
{
    if ((mode != 0 && mode != 1) || m_pointLayer == nullptr || m_lineLayer == nullptr)
        return;
    const int elevationKey = mode == 1 ? findFieldByName(m_lineLayer, m_eleFieldName.c_str()) : -1;
    m_pointLayer->ResetReading();
    while (StoreCore::Feature* feature = m_pointLayer->GetNextFeature()) {
        Geometries::GeoVectorT<const Geometries::Point*> points;
        if (feature->GetGeometry() != nullptr)
            Algorithm::GeometryUtil::getPoint(
                static_cast<const Geometries::Geometry*>(feature->GetGeometry()), points, false);
        // A feature without points gets no entry, so exportResult later leaves its field as it is.
        if (points.size() == 0) {
            StoreCore::Feature::DestroyFeature(feature);
            continue;
        }
        // A point for which no direction is worked out keeps the angle 0.
        std::vector<double> angles(points.size(), 0.0);
        for (size_t pi = 0; pi < points.size(); ++pi) {
            const Geometries::Point& p = *points[pi];
            for (int k = 1; k <= kDirectedAngleTries; ++k) {
                // In mode 1 the radius grows with the try: a tolerance of 2 gives 2, 4 and so on
                // up to 18, until two lines are hit. Mode 0 leaves the loop in its first pass.
                const double r = mode == 1 ? k * m_tolerance : m_tolerance;
                Geometries::Envelope box = p.getEnvelope();
                box.expandBy(r);
                const LayerExtract::FidList fids =
                    LayerExtract::filterQuery(m_lineLayer, box, nullptr, StoreCore::SpatialOperations_Intersects);
                if (fids.size() == 0)
                    break;
                if (mode == 1 && fids.size() < 2)
                    continue;
                // The features stay alive while their hits are compared.
                std::vector<std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>> held;
                std::vector<DirectedAngleHit> hits;
                StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
                StoreCore::StoreCoreVectorT<int> ids = fids;
                m_lineLayer->GetFeature(ids, features);
                for (StoreCore::Feature* line : features) {
                    if (line == nullptr)
                        continue;
                    // Ownership passes to held at once, so the later continue for an unreadable
                    // elevation leaks nothing.
                    held.emplace_back(line, [](StoreCore::Feature* f) { StoreCore::Feature::DestroyFeature(f); });
                    double elevation = 0.0;
                    // A line without a readable elevation cannot tell up from
                    // down.
                    if (mode == 1 && !leadingNumberOfField(*line, elevationKey, elevation))
                        continue;
                    Geometries::GeoVectorT<const Geometries::LineString*> strings;
                    if (line->GetGeometry() != nullptr)
                        Algorithm::GeometryUtil::getLineString(
                            static_cast<const Geometries::Geometry*>(line->GetGeometry()), strings);
                    for (const Geometries::LineString* string : strings) {
                        DirectedAngleHit hit{};
                        // Two points are the least that directedAngleAt can work with, since it
                        // reads a neighbouring vertex.
                        if (string->getPointsCount() >= 2 && directedAngleHit(string, p, r, hit)) {
                            hit.elevation = elevation;
                            hits.push_back(hit);
                        }
                    }
                }
                if (hits.empty())
                    break;
                if (mode == 1 && hits.size() < 2)
                    continue;
                // The stable sort keeps the fetched order among lines at equal distance.
                std::stable_sort(hits.begin(), hits.end(),
                    [](const DirectedAngleHit& a, const DirectedAngleHit& b) { return a.distance < b.distance; });
                const DirectedAngleHit& first = hits[0];
                if (mode == 0) {
                    angles[pi] = directedAngleAt(first.line, first.snapped, first.index, false);
                    break;
                }
                const DirectedAngleHit& second = hits[1];
                // o and t are the two opposite directions across the nearest line. If o is -1, the
                // direction could not be told, t means nothing, and -1 is stored.
                const double o = directedAngleAt(first.line, first.snapped, first.index, true);
                const double t = directedAngleTurn(o + kDirectedAnglePi);
                // a points from the higher line to the lower one and stays 0 when the elevations
                // are equal. Whichever of o and t is closer to it wins, t on a tie. With o at
                // pi/2, t at 3 pi/2 and a at 1.2, the gaps are about 0.37 and 2.77, so o is taken.
                double a = 0.0;
                if (first.elevation > second.elevation)
                    a = Algo::cacOrientationAngle(first.snapped, second.snapped, Algo::GeoALG_ZERO);
                else if (second.elevation > first.elevation)
                    a = Algo::cacOrientationAngle(second.snapped, first.snapped, Algo::GeoALG_ZERO);
                angles[pi] = o < 0.0 ? o : (directedAngleApart(t, a) > directedAngleApart(o, a) ? o : t);
                break;
            }
        }
        m_angles[feature->FID()] = angles;
        StoreCore::Feature::DestroyFeature(feature);
    }
    m_pointLayer->ResetReading();
}

bool DirectedPointAngle::exportResult()
{
    if (m_pointLayer == nullptr)
        return StoreCore::LastError::fail(kDirectedAngleSubject, "no point layer");
    if (m_resFieldName.empty())
        m_resFieldName = "VEL_ANG";
    if (!addFieldUnlessPresent(m_pointLayer, m_resFieldName.c_str(), StoreCore::DataType_Double,
            kDirectedAngleFieldWidth))
        return false;
    // Looked up after the insertion, because adding the field may change the layer that
    // m_pointLayer points to.
    const int key = findFieldByName(m_pointLayer, m_resFieldName.c_str());
    if (key < 0)
        return StoreCore::LastError::fail(kDirectedAngleSubject, "the field " + m_resFieldName + " was not added");
    bool updated = true;
    {
        // The inner block ends the bulk insert and the reader before the function returns.
        BulkInsert index(m_pointLayer);
        StoreTools::DataStoreRead reader;
        reader.setDataStore(m_pointLayer);
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        while (updated && reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr)
                    continue;
                // Features that were not calculated keep whatever value the field holds.
                const auto entry = m_angles.find(feature->FID());
                if (entry == m_angles.end() || entry->second.empty())
                    continue;
                // The field has room for one number, so a multi-point feature exports the angle of
                // its first point.
                feature->ChangeAttribute(key, StoreCore::Variant(entry->second.front()));
                if (!m_pointLayer->UpdateFeature(feature)) {
                    // updated turns false here: the break leaves the block of features and the
                    // outer condition stops the reading.
                    updated = StoreCore::LastError::fail(kDirectedAngleSubject,
                        "the point layer refused the update of feature " + std::to_string(feature->FID()));
                    break;
                }
            }
        }
    }
    return updated;
}

} // namespace CartoKernel
} // namespace Vel
