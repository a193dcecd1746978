/*
 * Resamples pairs of bank lines and derives new lines from them, such as parallels, rungs between
 * samples and a centre line. process() reads the source in blocks; for each feature visit takes
 * the first two lines of a multi-line string, runs the shared kernel if the style asks for it, and
 * fills up to five in-memory outputs. blockDone then flushes those outputs to their layers. The
 * steps that use sample points depend on the kernel having just run for the same feature, which is
 * why the order inside visit matters.
 */
#include <RefineOps/DoubleLine/DoubleLineProcessor.h>

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>
#include <RefineOps/Frame/DataOperatorFrame.h>

#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <RefineKernel/DoubleLine/DoubleLineReSample.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using CartoKernel::LineStringSimplifier;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using RefineKernel::DoubleLineReSample;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr double kDoubleLinePi = 3.14159265358979323846;
// Handed to the side test in parallelOf(), where a reference point within the tolerance counts as
// lying on the segment and the next reference is tried.
constexpr double kDoubleLineSideTolerance = 1e-6;
// A parallel loses its spikes (vertex angles under 5 degrees).
constexpr double kDoubleLineSpikeAngle = kDoubleLinePi * 5.0 / 180.0;
// cacLeftRightOn: 1 left, 3 on the segment.
constexpr int kDoubleLineLeft = 1;
constexpr int kDoubleLineOnSegment = 3;

// Lets unique_ptr release geometries through the factory's own destroy function instead of plain
// delete.
struct DoubleLineGeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};

// What one block collects for one output layer.
class DoubleLineOutput {
public:
    // The store may be null. The object then accepts calls as usual but keeps nothing, so callers
    // need no check of their own.
    explicit DoubleLineOutput(DataStore* store) : m_store(store) {}
    // Frees the features that were never flushed, for example when reading stops early. This
    // relies on insertAndRelease() leaving no released feature in the list.
    ~DoubleLineOutput()
    {
        for (Feature* feature : m_features)
            Feature::DestroyFeature(feature);
    }
    // Copying is barred because two objects holding the same feature pointers would destroy them
    // twice.
    DoubleLineOutput(const DoubleLineOutput&) = delete;
    DoubleLineOutput& operator=(const DoubleLineOutput&) = delete;

    bool wanted() const { return m_store != nullptr; }
    // Takes the geometry over; nothing without a layer.
    void add(Geometry* geometry)
    {
        // Ownership is taken before the checks, so a geometry that arrives for an absent layer is
        // freed on return. A null geometry is dropped here too, which lets callers pass on a null
        // result of parallelOf().
        std::unique_ptr<Geometry, DoubleLineGeometryDeleter> owned(geometry);
        if (m_store == nullptr || geometry == nullptr)
            return;
        Feature* feature = Feature::CreateFeature(-1, "");
        feature->SetFeatureSchema(m_store->GetFeatureSchema());
        // release() gives up the pointer, so from here on the geometry belongs to the feature and
        // must not be freed separately.
        feature->SetGeometry(owned.release(), true);
        m_features.push_back(feature);
    }
    void addPoints(const Geometries::GeoVectorT<Point>& points)
    {
        // With no layer the points are still created, and add() frees each one at once.
        for (const Point& p : points)
            add(Geometries::GeometryFactory::createPoint(p));
    }
    void addCopies(const Geometries::GeoVectorT<LineString*>& lines)
    {
        // The lines stay with their owner, the kernel in this file, so copies are stored and null
        // entries are passed over.
        for (const LineString* line : lines)
            if (line != nullptr)
                add(line->clone());
    }
    // An output without a layer reports success, so an unused output cannot make a block fail.
    bool flush()
    {
        if (m_store == nullptr)
            return true;
        const bool ok = insertAndRelease(m_store, m_features);
        // Reading is reset after the insert whether or not it succeeded; the result of the insert
        // is kept in ok for that reason.
        m_store->ResetReading();
        return ok;
    }

private:
    DataStore* m_store;
    StoreCore::StoreCoreVectorT<Feature*> m_features;
};

// Returns a new two-point line that the caller owns; here it goes straight into add(). Equal end
// points are not filtered out, so the rung code tests for them itself.
LineString* doubleLineSegment(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    return Geometries::GeometryFactory::createLineString(std::move(points));
}

// Averages x and y separately, so (0, 0) and (4, 2) give (2, 1).
Point doubleLineMidpoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

} // namespace

DoubleLineProcessor* DoubleLineProcessor::create()
{
    return new DoubleLineProcessor();
}

void DoubleLineProcessor::destroy(DoubleLineProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

DoubleLineProcessor::DoubleLineProcessor() : m_kernel(DoubleLineReSample::create()) {}

DoubleLineProcessor::~DoubleLineProcessor()
{
    reset();
}

// The layer setters ignore null and keep the layer set before. A layer can therefore be taken away
// only through reset(), which clears all six together.
void DoubleLineProcessor::setSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}
void DoubleLineProcessor::setSamplePointDataStore(DataStore* store)
{
    if (store != nullptr)
        m_samplePoints = store;
}
void DoubleLineProcessor::setSampleLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sampleLines = store;
}
void DoubleLineProcessor::setSampleLinePointDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sampleLinePoints = store;
}
void DoubleLineProcessor::setPreprocessLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_preprocessLines = store;
}
void DoubleLineProcessor::setProcessLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_processLines = store;
}

void DoubleLineProcessor::setUnitLength(double value) { m_kernel->setUnitLength(value); }
void DoubleLineProcessor::setMinorUnitRatio(double value) { m_kernel->setMinorUnitRatio(value); }
void DoubleLineProcessor::setSamLineLength(double value) { m_kernel->setSamLineLength(value); }
void DoubleLineProcessor::setMinorSamLineLength(double value) { m_kernel->setMinorSamLineLength(value); }
void DoubleLineProcessor::setMinorSamLinePointLength(double value) { m_kernel->setMinorSamLinePointLength(value); }
void DoubleLineProcessor::setShortSamLineLength(double value) { m_kernel->setShortSamLineLength(value); }
void DoubleLineProcessor::setShortUnitLength(double value) { m_kernel->setShortUnitLength(value); }
void DoubleLineProcessor::setPropeocess(bool value) { m_kernel->setPropeocess(value); }
void DoubleLineProcessor::setContainStartEnd(bool value) { m_kernel->setContainStartEnd(value); }
void DoubleLineProcessor::setSamLineAdjustMode(unsigned char value) { m_kernel->setSamLineAdjustMode(value); }

// Forgets the layers without destroying them, as they belong to the caller. The kernel's settings,
// the style bits, the parallel distance and the rung counts stay as they are.
void DoubleLineProcessor::reset()
{
    m_source = nullptr;
    m_samplePoints = nullptr;
    m_sampleLines = nullptr;
    m_sampleLinePoints = nullptr;
    m_preprocessLines = nullptr;
    m_processLines = nullptr;
}

// Builds a line at the given distance from line, on the side of the reference points a and b or on
// the opposite side. The side is judged against the first segment alone, so a and b should lie
// near the start of the line. Returns null for a line of fewer than two points or when the offset
// fails; otherwise the caller owns the result.
LineString* DoubleLineProcessor::parallelOf(const LineString& line, const Point& a, const Point& b, double distance,
                                            bool towards)
{
    if (line.getPointsCount() < 2)
        return nullptr;
    const Point& s0 = line.getPoints()[0];
    const Point& s1 = line.getPoints()[1];
    // The references are tried in turn, first a, then b, then their midpoint, until one lies off
    // the segment. If all three lie on it, side stays 3 and counts as not left: towards then goes
    // right and away goes left.
    int side = GeometryAlgorithm::cacLeftRightOn(s0, s1, a, kDoubleLineSideTolerance);
    if (side == kDoubleLineOnSegment)
        side = GeometryAlgorithm::cacLeftRightOn(s0, s1, b, kDoubleLineSideTolerance);
    if (side == kDoubleLineOnSegment)
        side = GeometryAlgorithm::cacLeftRightOn(s0, s1, doubleLineMidpoint(a, b), kDoubleLineSideTolerance);
    // Away from a reference on the left is the right, and the other way.
    const bool right = towards ? side != kDoubleLineLeft : side == kDoubleLineLeft;

    // The source line is const and belongs to the feature, so the simplification works in place on
    // a copy.
    std::unique_ptr<LineString, DoubleLineGeometryDeleter> work(line.clone());
    LineStringSimplifier::simplifyThreePointAngle2(work.get(), 0.0, true);
    // A positive distance moves to the left. For a line from (0, 0) to (10, 0) with a at (0, 4),
    // side is 1; with towards set, right is false and the line moves by +distance towards a, and
    // without it by -distance.
    std::unique_ptr<LineString, DoubleLineGeometryDeleter> moved(
        offsetLineVertices(*work, right ? -distance : distance));
    if (moved == nullptr)
        return nullptr;
    const OverlayOps::RepairTolerances tolerances = OverlayOps::RepairTolerances::operatorDefaults();
    // Offsetting can make a line cross itself at tight bends, so the crossings are repaired before
    // the spikes are taken out.
    repairSelfIntersection(moved.get(), tolerances.fuzzy, tolerances.intersectionEpsilon);
    // The returned line has to be a separate object, because moved is destroyed when this method
    // ends.
    return LineStringSimplifier::simplifyThreePointAngle(moved.get(), kDoubleLineSpikeAngle, false);
}

// Needs a source and at least one output layer. It returns false if reading or a flush fails;
// features of an unsuitable shape are skipped and do not count as failures.
bool DoubleLineProcessor::process()
{
    if (m_source == nullptr)
        return LastError::fail("double-line resampling", "no source layer");
    if (m_samplePoints == nullptr && m_sampleLines == nullptr && m_sampleLinePoints == nullptr
        && m_preprocessLines == nullptr && m_processLines == nullptr)
        return LastError::fail("double-line resampling", "no output layer");

    // Declared before the outputs, so the outputs are destroyed first, while the frame still
    // exists.
    DataOperatorFrame frame;
    for (DataStore* store : {m_samplePoints, m_sampleLines, m_sampleLinePoints, m_preprocessLines, m_processLines})
        frame.beginWrite(store);
    auto points = std::make_unique<DoubleLineOutput>(m_samplePoints);
    auto lines = std::make_unique<DoubleLineOutput>(m_sampleLines);
    auto linePoints = std::make_unique<DoubleLineOutput>(m_sampleLinePoints);
    auto preprocessed = std::make_unique<DoubleLineOutput>(m_preprocessLines);
    auto derived = std::make_unique<DoubleLineOutput>(m_processLines);

    const auto visit = [&](int, Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        // Only a multi-line string can carry both banks in one feature; other types and features
        // without geometry are skipped.
        if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_MultiLineString)
            return true;
        const auto* banks = static_cast<const Geometries::MultiLineString*>(geometry);
        if (banks->getCount() < 2 || banks->getLineString(0) == nullptr || banks->getLineString(1) == nullptr)
            return true;
        const LineString& down = *banks->getLineString(0);
        const LineString& up = *banks->getLineString(1);
        const bool resampled = (m_processStyle & kResample) != 0;
        if (resampled) {
            // The kernel is reset for each feature so that samples of the previous one do not mix
            // with this one's.
            m_kernel->reset();
            m_kernel->setDownLine(&down);
            m_kernel->setUpLine(&up);
            m_kernel->process();
            // Spares four result lists when there is no layer; addPoints() alone would create each
            // point just to free it.
            if (points->wanted()) {
                points->addPoints(m_kernel->getDownSampleResult());
                points->addPoints(m_kernel->getUpSampleResult());
                points->addPoints(m_kernel->getMinorDownSampleResult());
                points->addPoints(m_kernel->getMinorUpSampleResult());
            }
            if (lines->wanted()) {
                lines->addCopies(m_kernel->getSampleLongLines());
                lines->addCopies(m_kernel->getMinorSampleLines());
                lines->addCopies(m_kernel->getShortSampleLines());
            }
            linePoints->addPoints(m_kernel->getMinorSampleLinePoints());
            // The kernel keeps its own line, so a copy is stored; null means there is nothing to
            // write for this bank.
            if (m_kernel->getDownLine() != nullptr)
                preprocessed->add(m_kernel->getDownLine()->clone());
            if (m_kernel->getUpLine() != nullptr)
                preprocessed->add(m_kernel->getUpLine()->clone());
        }
        // Everything below writes to the derived layer alone, so without that layer the feature is
        // finished.
        if (!derived->wanted())
            return true;
        // Both bits may be set, and each bank chosen in m_parallelUpDown then gets two parallels,
        // one on either side. With both banks chosen that makes up to four lines.
        for (const unsigned char bit : {kParallelAway, kParallelTowards}) {
            if ((m_processStyle & bit) == 0)
                continue;
            const bool towards = bit == kParallelTowards;
            // The first two points of the opposite bank tell parallelOf() where that bank lies, so
            // the bank needs at least two points.
            if ((m_parallelUpDown & kParallelOfDown) != 0 && up.getPointsCount() >= 2)
                derived->add(parallelOf(down, up.getPoints()[0], up.getPoints()[1], m_parallelDistance, towards));
            if ((m_parallelUpDown & kParallelOfUp) != 0 && down.getPointsCount() >= 2)
                derived->add(parallelOf(up, down.getPoints()[0], down.getPoints()[1], m_parallelDistance, towards));
        }
        // Works on the source lines themselves, so this link is also drawn when the style asks for
        // no resampling.
        if ((m_processStyle & kMidpointLink) != 0)
            derived->add(doubleLineSegment(GeometryAlgorithm::cacPointOnLineString(&down, 0.5, 1e-6),
                                           GeometryAlgorithm::cacPointOnLineString(&up, 0.5, 1e-6)));
        // Rungs and the centre line pair this feature's samples; without a
        // resampling of it the kernel would still hold another feature's.
        if (!resampled)
            return true;
        const Geometries::GeoVectorT<Point>& downs = m_kernel->getDownSampleResult();
        const Geometries::GeoVectorT<Point>& ups = m_kernel->getUpSampleResult();
        const std::size_t n = downs.size();
        // The two banks may have different numbers of samples. Only indexes below the smaller
        // count have a partner on the other side.
        const std::size_t paired = std::min(n, ups.size());
        if ((m_processStyle & kRungs) != 0) {
            std::vector<std::size_t> indexes;
            // When the front and back counts cover all samples, each index is taken once.
            // Otherwise the two ranges cannot overlap: with n = 10, front 2 and back 3 the indexes
            // are 0, 1, 9, 8, 7.
            if (n <= m_frontCount + m_backCount) {
                for (std::size_t i = 0; i < n; ++i)
                    indexes.push_back(i);
            } else {
                for (std::size_t i = 0; i < m_frontCount; ++i)
                    indexes.push_back(i);
                for (std::size_t i = 0; i < m_backCount; ++i)
                    indexes.push_back(n - 1 - i);
            }
            for (std::size_t i : indexes)
                if (i < paired && !(downs[i] == ups[i]))
                    derived->add(doubleLineSegment(downs[i], ups[i]));
        }
        if ((m_processStyle & kCentreLine) != 0 && n > 1) {
            Geometries::GeoVectorT<Point> centre;
            for (std::size_t i = 0; i < paired; ++i)
                centre.push_back(doubleLineMidpoint(downs[i], ups[i]));
            // n > 1 speaks for the down samples alone. With a single up sample just one midpoint
            // results, which makes no line.
            if (centre.size() >= 2)
                derived->add(Geometries::GeometryFactory::createLineString(std::move(centre)));
        }
        return true;
    };
    const auto blockDone = [&]() {
        bool ok = true;
        // flush() comes before && ok so that the remaining outputs are still written after one has
        // failed.
        for (DoubleLineOutput* output : {points.get(), lines.get(), linePoints.get(), preprocessed.get(), derived.get()})
            ok = output->flush() && ok;
        return ok;
    };
    const bool ok = OverlayOps::readBlocks(m_source, nullptr, visit, blockDone);
    // Writing ends after the last block has been flushed, and also when reading failed; the result
    // is kept in ok until then.
    frame.endWrites();
    return ok;
}

} // namespace RefineOps
} // namespace Vel
