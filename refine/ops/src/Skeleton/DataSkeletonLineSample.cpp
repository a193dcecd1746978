/*
 * Turns line features into evenly spread points or, when m_horizontal is set, into evenly spread
 * pieces, and writes them as copies of the source feature. extract() pairs source layers with
 * outputs, settles the angle field and passes lines of two or more vertices to sampleLine().
 * pointDistances() and pieceRanges() work purely with distances along a line, which
 * samplePointAt() and sampleSubLine() then turn into geometry. The layers are held as plain
 * pointers that reset() drops without deleting. Layers and settings must be in place before
 * extract(), which stops at the first failure.
 */
#include <RefineOps/Skeleton/DataSkeletonLineSample.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// A little under one more step still counts as one: a usable length of
// 3.8 spacings holds 4 steps.
constexpr double kSampleCountSlack = 0.2;
// A computed point can lie slightly off the line it came from, so angleAt() searches with a
// tolerance. It is smaller here because a degree spans far more ground than a usual projected
// unit.
constexpr double kSampleHitGeographic = 1e-6;
constexpr double kSampleHitProjected = 0.001;
constexpr double kSamplePi = 3.14159265358979323846;

// The position is passed on as a fraction of the line, so length must be above 0. sampleLine()
// tests this for points, and pieceRanges() returns more than one range only for a line that has a
// length.
Point samplePointAt(const LineString& line, double distance, double length)
{
    return GeometryAlgorithm::cacPointOnLineString(&line, distance / length, GeometryAlgorithm::GeoALG_ZERO);
}

// The line's vertices strictly between the two distances, between the two
// end points given.
LineString* sampleSubLine(const LineString& line, const Point& first, double from, const Point& last, double to)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(first);
    double along = 0;
    for (std::size_t v = 1; v < line.getPointsCount(); ++v) {
        // The running length is compared with distances derived from line.getLength(), so both
        // have to measure the line in the same way.
        along += Point::Distance(line.getPoint(v - 1), line.getPoint(v), true);
        // With vertices at 0, 10, 20 and 30 and a range from 5 to 20, only the vertex at 10 is
        // added. The one at 20 is left out because the last point already stands there. The line's
        // final vertex is excluded by index as well, so rounding in the sum cannot add it twice.
        if (along > from && along < to && v + 1 < line.getPointsCount())
            points.push_back(line.getPoint(v));
    }
    points.push_back(last);
    return GeometryFactory::createLineString(std::move(points));
}

} // namespace

DataSkeletonLineSample* DataSkeletonLineSample::create()
{
    return new (std::nothrow) DataSkeletonLineSample();
}

void DataSkeletonLineSample::destroy(DataSkeletonLineSample*& op)
{
    delete op;
    op = nullptr;
}

void DataSkeletonLineSample::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataSkeletonLineSample::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataSkeletonLineSample::reset()
{
    m_sources.clear();
    m_outputs.clear();
}

// Spreads the points so that the first lies blank from the start and the last blank from the end,
// stretching or shrinking the spacing to fit. Length 10, blank 1 and spacing 3 leave 8 usable: 8 /
// 3 + 0.2 is 2.87, so 2 steps of 4 give points at 1, 5 and 9. The spacing must be above 0, which
// extract() checks.
std::vector<double> DataSkeletonLineSample::pointDistances(double length, double blank, double spacing)
{
    const double usable = length - 2 * blank;
    // Too short for a single step, which includes blanks that use up the whole line, gives one
    // point in the middle. After this test the quotient below is at least 1, so count is never 0
    // as a divisor.
    if (spacing > usable)
        return {length / 2};
    const auto count = static_cast<std::size_t>(std::floor(usable / spacing + kSampleCountSlack));
    const double step = usable / static_cast<double>(count);
    std::vector<double> distances;
    // Counted steps, so that rounding never adds a point before the last.
    for (std::size_t j = 0; j < count; ++j)
        distances.push_back(blank + static_cast<double>(j) * step);
    distances.push_back(blank != 0 ? length - blank : length);
    // One step without blanks would put points just on the two line ends, so the middle is used
    // instead. For length 10 and spacing 8 the result is 5, not 0 and 10.
    if (blank == 0 && distances.size() == 2)
        return {length / 2};
    return distances;
}

// Splits the length into n equal pieces with n - 1 gaps of the exact width asked for, so that only
// the piece length gives way. Length 100, piece 20 and gap 5 give 105 / 25 + 0.2 = 4.4, so 4
// pieces of (100 - 15) / 4 = 21.25, the second running from 26.25 to 47.5. The sum of piece and
// gap must be above 0.
std::vector<std::pair<double, double>> DataSkeletonLineSample::pieceRanges(double length, double piece, double gap)
{
    // The gap is added to the length because n pieces are followed by only n - 1 gaps. The lower
    // bound of 0 keeps a negative quotient from being cast to an unsigned type.
    const auto count = static_cast<std::size_t>(std::max(0.0, std::floor((gap + length) / (gap + piece) + kSampleCountSlack)));
    const double each = count > 1 ? (length - static_cast<double>(count - 1) * gap) / static_cast<double>(count) : 0;
    // Gaps that would leave no length for the pieces keep the line whole.
    if (count <= 1 || !(each > 0))
        return {{0.0, length}};
    std::vector<std::pair<double, double>> ranges;
    for (std::size_t k = 0; k < count; ++k) {
        const double from = static_cast<double>(k) * (each + gap);
        // The last range ends at length itself, so rounding in the products cannot leave it short
        // of the line's end or past it.
        ranges.emplace_back(from, k + 1 == count ? length : from + each);
    }
    return ranges;
}

// Finds or creates the field that takes the angle and returns false only when extract() has to
// stop. In piece mode or without a field name it succeeds at once and leaves the field at its
// defaults.
bool DataSkeletonLineSample::prepareAngleField(std::size_t output, AngleField& field)
{
    field = AngleField();
    if (m_horizontal || m_angleField.empty())
        return true;
    DataStore*& store = m_outputs[output];
    const int found = findFieldIndex(store, m_angleField.c_str());
    if (found >= 0) {
        // An existing field keeps its type, and sampleLine() converts the angle to that type when
        // it writes.
        field.key = found;
        field.type = store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(found))->Datatype();
        return true;
    }
    // Only adding a field to an input layer is refused. A layer that is both input and output
    // passes if it already has the field, because the search above returns first.
    if (std::find(m_sources.begin(), m_sources.end(), store) != m_sources.end())
        return LastError::fail("angle field", "the field \"" + m_angleField + "\" would be added to an input layer");
    field.key = ensureOutputField(store, m_angleField.c_str(), StoreCore::DataType_String, &m_outputs);
    return field.key >= 0;
}

// Gives the direction of the segment under the point in degrees, or 0 when no segment is found.
// The check on segment + 1 keeps both vertex reads below within the line.
double DataSkeletonLineSample::angleAt(const LineString& line, const Point& point, bool geographic) const
{
    int segment = -1;
    if (!GeometryAlgorithm::hitOutline(&line, point, geographic ? kSampleHitGeographic : kSampleHitProjected, nullptr,
                                       &segment, nullptr, false, false, true, GeometryAlgorithm::GeoALG_ZERO)
        || segment < 0 || static_cast<std::size_t>(segment) + 1 >= line.getPointsCount())
        return 0;
    const std::size_t at = static_cast<std::size_t>(segment);
    const double degrees = GeometryAlgorithm::cacOrientationAngle(line.getPoint(at + 1), line.getPoint(at),
                                                                  GeometryAlgorithm::GeoALG_ZERO)
        * 180.0 / kSamplePi;
    // The flag reverses the sense in which the angle is counted, so 30 becomes 330.
    return m_angleDirection ? 360.0 - degrees : degrees;
}

// Builds the copies for one line first and inserts them together at the end. The field matters
// only in point mode, where a negative key means that no angle is written.
bool DataSkeletonLineSample::sampleLine(const Feature& feature, const LineString& line, DataStore* output,
                                        const AngleField& field, bool geographic)
{
    const double length = line.getLength();
    StoreCoreVectorT<Feature*> written;
    if (!m_horizontal) {
        for (double distance : pointDistances(length, m_blankLength, m_pointSampleLength)) {
            // A line whose vertices all coincide has no length to divide by, so its first vertex
            // serves as the point.
            const Point point = length > 0 ? samplePointAt(line, distance, length) : line.getPoint(0);
            Feature* copy = outputCopyOf(feature, output);
            copy->SetGeometry(GeometryFactory::createPoint(point), true);
            if (field.key >= 0)
                copy->ChangeAttribute(field.key, StoreTools::DataStoreStream::getVariantValue(
                                                     field.type, angleAt(line, point, geographic)));
            written.push_back(copy);
        }
    } else {
        const auto ranges = pieceRanges(length, m_lineSampleLength, m_lineBlankLength);
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            Feature* copy = outputCopyOf(feature, output);
            if (ranges.size() == 1) {
                copy->SetGeometry(line.clone(), true);
            } else {
                // The outer ends use the line's own vertices instead of computed points, so the
                // first and last pieces meet the original ends exactly.
                const Point first = k == 0 ? line.getPoint(0) : samplePointAt(line, ranges[k].first, length);
                const Point last = k + 1 == ranges.size() ? line.getPoint(line.getPointsCount() - 1)
                                                          : samplePointAt(line, ranges[k].second, length);
                copy->SetGeometry(sampleSubLine(line, first, ranges[k].first, last, ranges[k].second), true);
            }
            written.push_back(copy);
        }
    }
    return insertAndRelease(output, written);
}

bool DataSkeletonLineSample::extract()
{
    LastError::clear();
    // Written as a negated comparison so that NaN is refused too. The spacing is a divisor in
    // pointDistances(), and the sum tested next is one in pieceRanges().
    if (!m_horizontal && !(m_pointSampleLength > 0))
        return LastError::fail("skeleton sampling", "the point spacing must be above 0");
    if (m_horizontal && !(m_lineSampleLength + m_lineBlankLength > 0))
        return LastError::fail("skeleton sampling", "the piece length plus the gap must be above 0");
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        const int at = pairedResultIndex(LayerPairing::clamped, i, m_sources.size(), m_outputs.size());
        if (source == nullptr || at < 0 || m_outputs[static_cast<std::size_t>(at)] == nullptr)
            continue;
        const bool geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(source);
        AngleField field;
        if (!prepareAngleField(static_cast<std::size_t>(at), field)) {
            LastError::addContext("source layer " + std::to_string(i));
            return false;
        }
        // Read from the list only after prepareAngleField(), which hands the whole list to
        // ensureOutputField(), so a changed entry is picked up here.
        DataStore* output = m_outputs[static_cast<std::size_t>(at)];
        DataOperatorFrame writes;
        writes.beginWrite(output);
        bool ok = true;
        source->ResetReading();
        while (ok) {
            std::unique_ptr<Feature, void (*)(Feature*)> feature(source->GetNextFeature(), Feature::DestroyFeature);
            if (feature == nullptr)
                break;
            if (feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const LineString*> lines;
            Algorithm::GeometryUtil::getLineString(feature->GetGeometry(), lines);
            // One feature can hold several lines, and each is sampled separately from its own
            // start. After a failure the remaining lines are passed over and the outer loop ends.
            for (const LineString* line : lines)
                if (ok && line != nullptr && line->getPointsCount() >= 2)
                    ok = sampleLine(*feature, *line, output, field, geographic);
        }
        // Placed before the error check so that the source is rewound after a failure too.
        source->ResetReading();
        if (!ok) {
            LastError::addContext("source layer " + std::to_string(i));
            return false;
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
