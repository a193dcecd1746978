/*
 * Keeps the parts of subsidiary lines that lie at least a threshold distance from a main line
 * layer and writes them to result layers. The layers are set first; the public lineSelect() then
 * checks them, pairs each subsidiary layer with a result layer and walks its features. Each
 * non-empty line part goes to the three-argument overload, which copies it whole when its query
 * finds no main line, and otherwise samples it and writes the runs of far samples as new lines. A
 * refused insert ends the work, and the lines written before it stay.
 */
#include <CartoOps/roadnet/LineSelectWithDistance.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kLineSelectDistance = "subsidiary line selection";
// The buffer's arcs are chords inside the true distance (by under 0.5 % at
// eight segments a quadrant): the query reaches a little farther so that no
// main line within the threshold is missed; the samples' exact distances
// decide.
constexpr double kLineSelectBufferReach = 1.01;

struct LineSelectDistanceGeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};

struct LineSelectDistanceFeatureRelease {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};

typedef std::unique_ptr<Feature, LineSelectDistanceFeatureRelease> LineSelectDistanceFeaturePtr;

bool lineSelectDistanceInsert(DataStore* output, const Feature* source, LineString* line)
{
    Feature written(-1, "", output->GetFeatureSchema());
    written.FillWithFeature(source, false, false);
    // Id and geometry are set after the fill, so whatever it brought over from the source, the new
    // feature goes in with id -1 and this line as its shape.
    written.SetFID(-1);
    written.SetGeometry(line, true);
    if (output->InsertFeature(&written) >= 0)
        return true;
    const char* name = output->GetLayerName();
    return LastError::fail(std::string("subsidiary result layer ") + (name != nullptr ? name : ""),
                           "refused a subsidiary line");
}

} // namespace

LineSelectWithDistance* LineSelectWithDistance::create()
{
    return new (std::nothrow) LineSelectWithDistance();
}

void LineSelectWithDistance::destroy(LineSelectWithDistance*& op)
{
    delete op;
    op = nullptr;
}

void LineSelectWithDistance::setMainLine(DataStore* store)
{
    if (store != nullptr)
        m_mainLine = store;
}

void LineSelectWithDistance::addSubsidiaryLine(DataStore* store)
{
    if (store != nullptr)
        m_subsidiaryLines.push_back(store);
}

bool LineSelectWithDistance::setOutputSubsidiaryLines(StoreList& stores)
{
    // Cleared first, so an empty list also drops the earlier result layers. Null entries are
    // skipped and later ones move up: {A, null, B} is held as A, B, and B then receives the second
    // subsidiary layer.
    m_outputLines.clear();
    if (stores.empty())
        return false;
    for (DataStore* store : stores)
        if (store != nullptr)
            m_outputLines.push_back(store);
    return true;
}

bool LineSelectWithDistance::lineSelect()
{
    if (m_mainLine == nullptr)
        return LastError::fail(kLineSelectDistance, "no main line layer set");
    if (m_subsidiaryLines.empty() || m_outputLines.empty())
        return LastError::fail(kLineSelectDistance, "no subsidiary or result layer set");
    // One result per subsidiary layer: a missing one would be read past the
    // list's end.
    if (m_outputLines.size() < m_subsidiaryLines.size())
        return LastError::fail(kLineSelectDistance, "fewer result layers than subsidiary layers");
    // The step count is the integer part of 1 / step: a step of 0 has none,
    // one above 1 would sample nothing between the ends.
    if (!(m_pointSelectPercent > 0.0 && m_pointSelectPercent <= 1.0))
        return LastError::fail(kLineSelectDistance, "the sampling step must lie in (0, 1], it is "
                                                        + std::to_string(m_pointSelectPercent));
    for (std::size_t i = 0; i < m_subsidiaryLines.size(); ++i) {
        DataStore* source = m_subsidiaryLines[i];
        if (source->GetFeatureSchema() == nullptr)
            continue;
        DataStore* output = m_outputLines[i];
        // Index updates are off during the inserts. A failed insert leaves the loop instead of
        // returning, so that they are switched on again in that case too.
        output->SetUpdateSpatialIndex(false);
        source->ResetReading();
        bool written = true;
        while (written) {
            LineSelectDistanceFeaturePtr feature(source->GetNextFeature());
            if (!feature)
                break;
            if (feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const LineString*> lines;
            Algorithm::GeometryUtil::getLineString(static_cast<const Geometries::Geometry*>(feature->GetGeometry()),
                                                   lines);
            // A geometry with several line parts gives separate result features. Empty parts are
            // skipped here because the overload reads point 0 without a check.
            for (const LineString* line : lines)
                if (line != nullptr && line->getPointsCount() > 0 && !lineSelect(line, feature.get(), output)) {
                    written = false;
                    break;
                }
        }
        source->ResetReading();
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
        if (!written)
            return false;
    }
    return true;
}

bool LineSelectWithDistance::lineSelect(const LineString* line, const Feature* source, DataStore* output)
{
    // The main lines within the threshold, by the line's buffer: a line with
    // none near is left as it is, not dropped.
    std::unique_ptr<Geometries::Geometry, LineSelectDistanceGeometryRelease> window(
        m_distanceThreshold > 0.0 ? GeosBridge::GeometryAlgo::buffer(line, m_distanceThreshold * kLineSelectBufferReach)
                                  : nullptr);
    // Without a buffer, as for a threshold of 0, the bare line is the query. With a threshold of
    // 10 the buffer reaches 10.1.
    const Geometries::Geometry* query = window ? window.get() : line;
    StoreCore::StoreCoreVectorT<int> fids =
        m_mainLine->CriteriaQuery(nullptr, query, StoreCore::SpatialOperations_Intersects);
    if (fids.empty())
        return lineSelectDistanceInsert(output, source, static_cast<LineString*>(line->clone()));

    StoreCore::StoreCoreVectorT<Feature*> fetched;
    m_mainLine->GetFeature(fids, fetched);
    // Owns the fetched features until the method returns: mainLines holds bare pointers into their
    // geometries, which an earlier release would leave dangling.
    std::vector<LineSelectDistanceFeaturePtr> mains;
    Geometries::GeoVectorT<const LineString*> mainLines;
    for (Feature* main : fetched) {
        mains.emplace_back(main);
        if (main != nullptr && main->GetGeometry() != nullptr)
            Algorithm::GeometryUtil::getLineString(static_cast<const Geometries::Geometry*>(main->GetGeometry()),
                                                   mainLines);
    }

    const double step = m_pointSelectPercent;
    // A step of 0.25 gives 4 and so five samples; 0.3 gives 3, with samples at 0, 0.3, 0.6 and the
    // end, so the last gap is longer.
    const int count = static_cast<int>(1.0 / step);
    std::vector<Point> run;
    // A run ends at a sample too close to a main line; one of a single
    // sample makes no line and is left out.
    auto flush = [&]() {
        bool ok = true;
        if (run.size() >= 2) {
            LineString* written = Geometries::GeometryFactory::createLineString();
            for (const Point& p : run)
                written->appendPoint(p);
            ok = lineSelectDistanceInsert(output, source, written);
        }
        // Cleared even when nothing was written, or a lone sample would join the next run across
        // the gap.
        run.clear();
        return ok;
    };
    double fraction = 0.0;
    for (int i = 0; i <= count; ++i) {
        Point sample;
        // Both ends are taken from the line's own points, so rounding summed up in fraction cannot
        // move them.
        if (i == 0)
            sample = line->getPoint(0);
        else if (i == count)
            sample = line->getPoint(line->getPointsCount() - 1);
        else
            sample = SpatialCalc::GeoSpatialCaculation::PointOnLine(line, fraction);
        fraction += step;
        // Infinity keeps the sample when no main line with points was gathered.
        double nearest = std::numeric_limits<double>::infinity();
        for (const LineString* main : mainLines)
            if (main != nullptr && main->getPointsCount() > 0)
                nearest = std::min(nearest, SpatialCalc::GeoSpatialCaculation::PtDistToLineString(sample, main, true));
        // A sample at exactly the threshold stays. With a threshold of 10, a step of 0.25 and
        // distances 30, 12, 8, 15, 20, the third sample closes the run of the first two, and the
        // last two make a second line.
        if (nearest < m_distanceThreshold) {
            if (!flush())
                return false;
            continue;
        }
        run.push_back(sample);
    }
    // The run that reaches the line's end has no close sample after it to write it out.
    return flush();
}

} // namespace CartoKernel
} // namespace Vel
