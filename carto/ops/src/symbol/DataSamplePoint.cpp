/*
 * Places sample points along the lines of line layers and writes them as point features,
 * optionally with the line's direction in an angle field. process() without arguments pairs each
 * line layer with a result layer and calls the two-layer process(), which reads the features,
 * filtered by a stored selection if the layer has one, and may shift each line sideways with
 * offsetLine(). Positions then come from one of three modes: fixed distance, fixed count or bends.
 * In the first two, sampleDirection() measures the direction on the unshifted line.
 */
#include <CartoOps/symbol/DataSamplePoint.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

const char* const kSampleOperation = "sample points";
const double kSamplePi = 3.14159265358979323846;
// A sample lies on its base line up to rounding: its direction piece is
// found within this distance however small the offset.
const double kSampleHitFloor = 1e-6;

// Hands geometries to GeometryFactory instead of delete, so that early returns and continue
// release them too.
struct SampleGeometryRelease {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, SampleGeometryRelease> SampleGeometry;
typedef std::unique_ptr<LineString, SampleGeometryRelease> SampleLine;

// hasAngle tells a direction of 0 degrees from no direction at all; without it the angle attribute
// is not written.
struct SamplePoint {
    Point at;
    bool hasAngle;
    double degrees;
};

} // namespace

void DataSamplePoint::destroy(DataSamplePoint*& op)
{
    delete op;
    op = nullptr;
}

void DataSamplePoint::setAngleField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_angleField = name;
}

void DataSamplePoint::addLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_lines.push_back(store);
}

void DataSamplePoint::addResultLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// An empty list adds no entry, so on its own it leaves the layer unfiltered in process(); repeated
// calls append to the same list.
void DataSamplePoint::addDataStoreSelection(DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    if (store == nullptr || fids.empty())
        return;
    std::vector<int>& list = m_selections[store];
    list.insert(list.end(), fids.begin(), fids.end());
}

void DataSamplePoint::addDataStoreSelection(DataStore* store, const char* where)
{
    if (store == nullptr || where == nullptr || *where == '\0')
        return;
    const StoreCore::StoreCoreVectorT<int> fids = store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects);
    // A condition that matches nothing selects nothing, never the whole layer.
    std::vector<int>& list = m_selections[store];
    // The lookup above has already created the entry, so process() sets a filter even if nothing
    // is appended here.
    list.insert(list.end(), fids.begin(), fids.end());
    if (fids.empty()) {
        const char* layer = store->GetLayerName();
        StoreCore::Notes::add(std::string(kSampleOperation) + ": the condition \"" + where + "\" selects no feature of "
                              + (layer != nullptr ? layer : "") + "; nothing of it is sampled");
    }
}

// Only the layer lists are emptied; selections, angle field and sampling settings are kept.
void DataSamplePoint::reset()
{
    m_lines.clear();
    m_results.clear();
}

bool DataSamplePoint::process()
{
    if (m_lines.empty() || m_results.empty())
        return StoreCore::LastError::fail(kSampleOperation, "no line or result layer set");
    bool any = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        // Line layers without a result layer of their own go to the first one: with three line
        // layers and two results, the third writes to result 0.
        DataStore*& result = i < m_results.size() ? m_results[i] : m_results[0];
        // The call stands left of ||, so each pair runs even after an earlier success; one
        // successful pair makes the whole run true.
        any = process(m_lines[i], result) || any;
    }
    return any;
}

// Shifts a line sideways by a, to the right of its direction when a is positive: end points move
// square to their segment, inner ones along the bisector of their two segments. The result is a
// new line that the caller releases; null answers a null line or one with fewer than two points.
LineString* DataSamplePoint::offsetLine(const LineString* line, double a) const
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    const std::size_t n = line->getPointsCount();
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    Geometries::GeoVectorT<Point> points;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = line->getPoint(i);
        if (i == 0 || i + 1 == n) {
            const Point& from = line->getPoint(i == 0 ? 0 : n - 2);
            const Point& to = line->getPoint(i == 0 ? 1 : n - 1);
            const double theta = GeometryAlgorithm::cacOrientationAngle(from, to, zero);
            points.push_back(Point(p.getX() + a * std::sin(theta), p.getY() - a * std::cos(theta)));
            continue;
        }
        const double alpha = GeometryAlgorithm::cacOrientationAngle(line->getPoint(i - 1), p, zero);
        const double beta = GeometryAlgorithm::cacOrientationAngle(p, line->getPoint(i + 1), zero);
        // d is the angle between the two segments at the vertex. Going east then north, alpha 0
        // and beta pi/2 give d = pi/2 and bisector 3 pi/4; reach is -1.414 a, so the vertex moves
        // by (a, -a) and lies at distance a from both shifted segments' originals.
        double d = alpha - beta + kSamplePi;
        if (d < -0.000001)
            d += 2 * kSamplePi;
        else if (d >= 2 * kSamplePi)
            d -= 2 * kSamplePi;
        double bisector = beta + d / 2;
        if (bisector > 2 * kSamplePi)
            bisector -= 2 * kSamplePi;
        // A vertex that turns back on itself would move without bound.
        if (std::fabs(d) <= 0.17 || std::fabs(d - 2 * kSamplePi) < 0.17) {
            // sin(d / 2) nears 0 here. The limit of 0.17 radians, nearly 10 degrees, keeps reach
            // below about 12 times a; sharper vertices stay where they are.
            points.push_back(p);
            continue;
        }
        const double reach = -a / std::sin(d / 2);
        points.push_back(Point(p.getX() + reach * std::cos(bisector), p.getY() + reach * std::sin(bisector)));
    }
    SampleLine offset(Geometries::GeometryFactory::createLineString(points));
    // Shifting can make a line cross itself at tight bends. The repaired points are taken over
    // only if the repair returned a line; otherwise the shifted line is used as it is.
    if (GeometryAlgorithm::isLineStringSelfIntersect(offset.get(), m_fuzzyTolerance, m_intersectionEpsilon, 4, zero)) {
        SampleLine repaired(
            GeometryAlgorithm::removeLineSelfIntersection(offset.get(), m_fuzzyTolerance, m_intersectionEpsilon));
        if (repaired != nullptr)
            offset->getPoints() = repaired->getPoints();
    }
    LineStringSimplifier::simplifyThreePointAngle2(offset.get(), kSamplePi * 5 / 180, false);
    return offset.release();
}

namespace {

// The direction of the base line at a sample: the clip piece of the line
// around the sample nearest to it, from its start to its end.
bool sampleDirection(const LineString* base, const Point& at, double halfSide, double tolerance, double& radians)
{
    // The caller passes half the symbol width, so the direction follows the whole stretch under
    // the symbol and not just the one segment at the sample.
    Geometries::Envelope box(at.getX() - halfSide, at.getY() - halfSide, at.getX() + halfSide, at.getY() + halfSide);
    SampleGeometry square(box.toPolygon());
    SampleGeometry clip(GeosBridge::GeometryAlgo::intersection(base, square.get()));
    if (clip == nullptr)
        return false;
    Geometries::GeoVectorT<const LineString*> pieces;
    Algorithm::GeometryUtil::getLineString(static_cast<const Geometry*>(clip.get()), pieces);
    const LineString* nearest = nullptr;
    double best = 0.0;
    // A line that passes through the square more than once gives several pieces; the one closest
    // to the sample wins, and on a tie the earlier one.
    for (const LineString* piece : pieces) {
        Point hit;
        int segment = -1;
        double distance = 0.0;
        if (piece == nullptr || piece->getPointsCount() < 2
            || !GeometryAlgorithm::hitOutline(piece, at, tolerance, &hit, &segment, &distance, false, false, true,
                                              GeometryAlgorithm::GeoALG_ZERO))
            continue;
        const double away = Point::Distance(at, hit, true);
        if (nearest == nullptr || away < best) {
            nearest = piece;
            best = away;
        }
    }
    if (nearest == nullptr)
        return false;
    radians = GeometryAlgorithm::cacOrientationAngle(nearest->getStart(), nearest->getEnd(),
                                                     GeometryAlgorithm::GeoALG_ZERO);
    return true;
}

} // namespace

bool DataSamplePoint::process(DataStore* lines, DataStore*& result)
{
    if (lines == nullptr || result == nullptr || result->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kSampleOperation, "a line or result layer is missing");
    const Geometries::GeometryType type = result->GetFeatureSchema()->GetGeomType();
    if (type != Geometries::GeometryType_Point && type != Geometries::GeometryType_MultiPoint)
        return StoreCore::LastError::fail(kSampleOperation, "the result layer does not hold points");
    // The mode bits are ranked: distance wins over count, count over bends. With none of them set
    // no sample arises, and the call still returns true.
    const bool byDistance = (m_sampleMode & kModeDistance) != 0;
    const bool byCount = !byDistance && (m_sampleMode & kModeCount) != 0;
    const bool atBends = !byDistance && !byCount && (m_sampleMode & kModeBends) != 0;
    // A step of 0 would keep f at e in the distance loop below, which would then not end.
    if (byDistance && !(m_sampleDistance > 0.0))
        return StoreCore::LastError::fail(kSampleOperation, "sampling by distance needs a sample distance above 0");

    int angleField = -1;
    StoreCore::DataType angleType = StoreCore::DataType_String;
    if (m_calculateDirection && !m_angleField.empty()) {
        // Only a missing field is created, as text; an existing one keeps its type, which is read
        // back here because it decides how the angle is stored.
        if (!addFieldUnlessPresent(result, m_angleField.c_str(), StoreCore::DataType_String, 32))
            return false;
        angleField = findFieldByName(result, m_angleField.c_str());
        if (angleField >= 0 && result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(angleField)) != nullptr)
            angleType = result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(angleField))->Datatype();
    }
    const bool angles = angleField >= 0;
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    const double hitTolerance = std::max(std::fabs(m_offsetDistance) * 1.4142135623, kSampleHitFloor);

    BulkInsert sink(result);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(lines);
    const auto selection = m_selections.find(lines);
    if (selection != m_selections.end()) {
        StoreCore::StoreCoreVectorT<int> chosen;
        for (int fid : selection->second)
            chosen.push_back(fid);
        reader.setFilterSelection(chosen);
    }
    reader.resetReading(false);
    std::vector<SamplePoint> samples;
    while (reader.getNextBlock(fids, features)) {
        for (Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const LineString*> bases;
            Algorithm::GeometryUtil::getLineString(static_cast<const Geometry*>(feature->GetGeometry()), bases);
            for (const LineString* base : bases) {
                if (base == nullptr)
                    continue;
                // Null stands for two cases: no offset is wanted and the base line itself is
                // sampled, or the line could not be shifted and is skipped.
                SampleLine offset(m_offsetDistance != 0.0 ? offsetLine(base, m_offsetDistance) : nullptr);
                if (m_offsetDistance != 0.0 && offset == nullptr)
                    continue;
                LineString* sampled = offset != nullptr ? offset.get() : const_cast<LineString*>(base);
                samples.clear();
                if (atBends) {
                    Geometries::GeoVectorT<Point> points;
                    Geometries::GeoVectorT<double> directions;
                    // The directions come from the sampled line itself here, not from
                    // sampleDirection(); a point beyond the end of the direction list gets no
                    // angle.
                    SkeletonLineRepairAngle::cacFlattenMiddlePoints(sampled, points, directions, m_sampleDistance,
                                                                   m_bendRatio);
                    for (std::size_t k = 0; k < points.size(); ++k)
                        samples.push_back(SamplePoint{points[k], k < directions.size(),
                                                      k < directions.size() ? directions[k] * 180 / kSamplePi : 0.0});
                } else if (byDistance || byCount) {
                    const double length = sampled->getLength();
                    // Lines too short for the symbol get no sample. The last test also drops
                    // closed lines, whose ends are 0 apart, if the symbol width is above 0. Bends
                    // mode does not have these limits.
                    if (sampled->getPointsCount() < 2 || length < 1.5 * m_symbolWidth
                        || Point::Distance(sampled->getStart(), sampled->getEnd(), true) < m_symbolWidth)
                        continue;
                    std::vector<double> fractions;
                    // A line without room for a second sample between its end margins gets one in
                    // the middle, in count mode too: with margin 5 and distance 20, this holds up
                    // to length 30.
                    if (length <= 2 * m_distanceEpsilon + m_sampleDistance) {
                        fractions.push_back(0.5);
                    } else if (byDistance) {
                        const double e = m_distanceEpsilon / length;
                        const double s = m_sampleDistance / length;
                        for (std::size_t k = 0;; ++k) {
                            // Margin 5, distance 20 and length 100 give e = 0.05 and s = 0.2,
                            // hence samples at 5, 25, 45, 65 and 85; the next, at 105, passes the
                            // limit of 95. Computing f from k avoids the rounding that a running
                            // sum would pile up.
                            const double f = e + static_cast<double>(k) * s;
                            if (!(f <= 1.0 - e))
                                break;
                            fractions.push_back(f);
                        }
                    } else {
                        // Dividing by the count plus 1 leaves the line's ends free: three symbols
                        // sit at 0.25, 0.5 and 0.75.
                        for (int k = 1; k <= m_sampleSymbolCount; ++k)
                            fractions.push_back(static_cast<double>(k) / (m_sampleSymbolCount + 1));
                    }
                    for (double f : fractions) {
                        // The point lies on the shifted line, but its direction is measured on the
                        // base line at the same fraction, so kinks caused by the shift do not
                        // affect it.
                        SamplePoint sample{GeometryAlgorithm::cacPointOnLineString(sampled, f, zero), false, 0.0};
                        double radians = 0.0;
                        if (angles
                            && sampleDirection(base, GeometryAlgorithm::cacPointOnLineString(base, f, zero),
                                               m_symbolWidth / 2, hitTolerance, radians)) {
                            sample.hasAngle = true;
                            sample.degrees = radians * 180 / kSamplePi;
                        }
                        samples.push_back(sample);
                    }
                }
                for (const SamplePoint& sample : samples) {
                    // Each sample is built on the result schema alone; the line's own attributes
                    // are not copied.
                    Feature written(-1, "", result->GetFeatureSchema());
                    written.SetGeometry(Geometries::GeometryFactory::createPoint(sample.at), true);
                    // With m_clockwise set, 30 degrees is written as 330 and 0 as 360.
                    if (angles && sample.hasAngle)
                        written.ChangeAttribute(angleField, StoreTools::DataStoreStream::getVariantValue(
                                                                angleType, m_clockwise ? 360.0 - sample.degrees
                                                                                       : sample.degrees));
                    if (!sink.insert(written))
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
