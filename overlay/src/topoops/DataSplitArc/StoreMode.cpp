// The store mode of the arc splitter: every line feature cut on its own at
// its sharp bends and at the split points near it, each piece written as a
// copy of its source feature.

#include <OverlayOps/topoops/DataSplitArc.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/topoops/DataPointSplitArc.h>

#include "SplitArcShared.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Reads the schema without a null test, so callers check GetFeatureSchema() first.
bool splitStoreIsPoints(const DataStore* store)
{
    const int type = store->GetFeatureSchema()->GetGeomType();
    return type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
}

// Serves the error messages only. A null store and a null or empty layer name both come out as "a
// layer", so the text stays readable.
std::string splitStoreName(const DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string("layer \"") + name + "\"" : std::string("a layer");
}

// Switches the result store's index upkeep back on and resets its reading
// on every way out of a layer.
struct SplitStoreWriting {
    DataStore* store;
    // The target must not be null, since it is used at once.
    explicit SplitStoreWriting(DataStore* target) : store(target) { store->SetUpdateSpatialIndex(false); }
    ~SplitStoreWriting()
    {
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
    }
    // A copy would run the destructor a second time and switch the index upkeep back on while the
    // layer is still being written.
    SplitStoreWriting(const SplitStoreWriting&) = delete;
    SplitStoreWriting& operator=(const SplitStoreWriting&) = delete;
};

} // namespace

// What one store-mode run holds: the scratch line the bend split borrows
// and the point layers.
struct DataSplitArc::StoreRun {
    // Made once per run and refilled for each line, which saves creating a line object per
    // feature.
    SplitArcOwned<LineString> scratch{Geometries::GeometryFactory::createLineString()};
    std::vector<DataStore*> pointStores;
    // One split store without a schema turns point splitting off for the whole run, even when
    // other split stores hold points.
    bool splitStoreWithoutSchema = false;
};

// Sorts out the point layers first, because every line layer is then cut against all of them. It
// stops at the first layer that fails, and pieces written before that stay in the result stores.
bool DataSplitArc::splitLineString()
{
    const StoreList& origins = m_frame.getOriginDataStores();
    if (origins.empty())
        return LastError::fail("split lines", "no line layer is set");
    if (m_resultStores.empty())
        return LastError::fail("split lines", "no result store is set");
    // Drops an error left from earlier work, so that the setIfNone() call further down reports on
    // this run.
    LastError::clear();
    StoreRun run;
    for (DataStore* store : m_splitStores) {
        if (store == nullptr)
            continue;
        if (store->GetFeatureSchema() == nullptr)
            run.splitStoreWithoutSchema = true;
        else if (splitStoreIsPoints(store))
            run.pointStores.push_back(store);
    }

    const std::size_t results = m_resultStores.size();
    bool written = true;
    auto splitInto = [&](DataStore* store, std::size_t target) {
        // The result list is not empty here, so results - 1 cannot wrap. With two result stores
        // and three line layers the targets are 0, 1 and 1, and split layers after them also go to
        // store 1.
        if (!splitLineString(store, m_resultStores[std::min(target, results - 1)], run))
            written = false;
    };
    for (std::size_t i = 0; i < origins.size() && written; ++i)
        splitInto(origins[i], i);
    // Split layers of points give nothing here; split layers of lines are
    // cut like the origin layers.
    for (std::size_t j = 0; j < m_splitStores.size() && written; ++j)
        splitInto(m_splitStores[j], origins.size() + j);
    return written;
}

// Writes one layer into one result store. A line without any cut is still written, as one whole
// piece, so the result holds the uncut lines too.
bool DataSplitArc::splitLineString(DataStore* store, DataStore* result, StoreRun& run)
{
    // A layer with nothing to cut counts as success, so that it does not end the run. The test
    // must come before the writing guard, which uses the result store.
    if (store == nullptr || result == nullptr || store->GetFeatureSchema() == nullptr || splitStoreIsPoints(store))
        return true;
    SplitStoreWriting writing(result);
    // The reader keeps the block list it fills: the lists outlive it.
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.resetReading(true);
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<Geometries::Geometry*> singles;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
            // Parts of a multi-part feature are cut and written one by one: a feature of two
            // lines, each cut once, gives four features. Parts that are not lines or rings are
            // left out.
            for (Geometries::Geometry* single : singles) {
                const auto kind = single != nullptr ? single->getGeometryType() : Geometries::GeometryType_Unknow;
                if (kind != Geometries::GeometryType_LineString && kind != Geometries::GeometryType_LinearRing)
                    continue;
                const LineString* line = static_cast<const LineString*>(single);
                // These raw pointers belong to this loop until each one is handed to its feature
                // copy, so every early return has to release the rest.
                std::vector<LineString*> pieces;
                // Bends come first, then each bend piece is tried against the points. A piece the
                // points cut is replaced by its parts and released, and one they leave whole moves
                // over unchanged.
                if (splitLineString(line, run, pieces)) {
                    std::vector<LineString*> cut;
                    for (LineString* piece : pieces) {
                        std::vector<LineString*> parts;
                        if (pointBreakLineString(piece, run, parts)) {
                            cut.insert(cut.end(), parts.begin(), parts.end());
                            Geometries::GeometryFactory::destoryGeometry(piece);
                        } else {
                            cut.push_back(piece);
                        }
                    }
                    pieces.swap(cut);
                } else if (!pointBreakLineString(line, run, pieces)) {
                    // The line belongs to the source feature, so the uncut case needs a clone that
                    // the new feature can own.
                    pieces.push_back(static_cast<LineString*>(line->clone()));
                }
                std::size_t next = 0;
                for (; next < pieces.size(); ++next) {
                    // The deleter releases the copy at the end of each round, whether or not the
                    // insert worked.
                    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
                        feature->Clone(), StoreCore::Feature::DestroyFeature);
                    if (copy == nullptr) {
                        // Nothing has taken pieces[next] yet, so the release starts with that
                        // piece itself.
                        for (std::size_t k = next; k < pieces.size(); ++k)
                            Geometries::GeometryFactory::destoryGeometry(pieces[k]);
                        return LastError::fail("split lines", "feature " + std::to_string(feature->FID()) + " of "
                                                                  + splitStoreName(store) + " could not be copied");
                    }
                    // Several pieces come from one feature, so the copy must not carry the source
                    // id into the result store.
                    copy->SetFID(-1);
                    copy->SetGeometry(pieces[next], true);
                    if (result->InsertFeature(copy.get()) < 0) {
                        // Starts one further on than the release above, because pieces[next]
                        // already belongs to the copy and goes with it.
                        for (std::size_t k = next + 1; k < pieces.size(); ++k)
                            Geometries::GeometryFactory::destoryGeometry(pieces[k]);
                        LastError::setIfNone("split lines", "a piece of feature " + std::to_string(feature->FID())
                                                                + " of " + splitStoreName(store)
                                                                + " could not be written to "
                                                                + splitStoreName(result));
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

// Cuts at sharp bends and returns false, with no pieces, when the line stays whole. Below three
// points there is no inner vertex to bend at, and a break length of zero or less turns the step
// off.
bool DataSplitArc::splitLineString(const LineString* line, StoreRun& run, std::vector<LineString*>& pieces) const
{
    if (!(m_breakLengthEpsilon > 0) || line == nullptr || line->getPointsCount() < 3)
        return false;
    LineString* scratch = run.scratch.get();
    // The scratch must hold the same vertices in the same order as the line, since the indices
    // found on it are used to cut the line itself.
    scratch->clear(true);
    scratch->appendPoints(line->getPoints());
    CartoKernel::SkeletonLineRepairAngle::IndexList indices;
    CartoKernel::SkeletonLineRepairAngle::cacOptimizeBreakIndex(scratch, m_breakLengthEpsilon, m_breakAngleEpsilon,
                                                                indices);
    if (indices.size() <= 2)
        return false;
    std::vector<std::size_t> cuts(indices.begin(), indices.end());
    pieces = DataPointSplitArc::cutAtVertices(line, cuts);
    return !pieces.empty();
}

// Cuts the line where nearby points project onto it. False means no cut was made, and the caller
// keeps or clones the line itself.
bool DataSplitArc::pointBreakLineString(const LineString* line, StoreRun& run,
                                        std::vector<LineString*>& pieces) const
{
    if (m_splitStores.empty() || run.splitStoreWithoutSchema || run.pointStores.empty() || line == nullptr
        || line->getPointsCount() < 2)
        return false;
    const double tolerance = getDataSpatialCheck()->getFuzzyTolerance();
    // The plain tolerance serves the distance tests below, while the widened one is only for
    // finding the segment under a foot.
    const double hitTolerance = splitArcHitTolerance(tolerance);
    const Point& first = line->getPoint(0);
    const Point& last = line->getPoint(line->getPointsCount() - 1);
    // The points within the buffer distance of the line: those in its box
    // widened by the distance, then measured. The exact distance answers
    // what a buffer polygon of the line would only approximate, and saves
    // building and repairing one polygon per line.
    const bool buffered = m_bufferDistance > 0;
    SplitArcOwned<Geometries::Geometry> box;
    if (buffered) {
        Geometries::Envelope envelope = line->getEnvelope();
        // The box only preselects. For a line from (0,0) to (10,0) and a distance of 2 it reaches
        // (12,2), yet a point there is about 2.83 from the line and falls to the distance test
        // below.
        envelope.expandBy(m_bufferDistance);
        box.reset(envelope.toPolygon());
    }
    // Borrows either the box or the line, so the box has to live until the last query is done.
    const Geometries::Geometry* area = buffered ? box.get() : line;

    std::vector<Point> candidates;
    for (DataStore* store : run.pointStores) {
        StoreCore::StoreCoreVectorT<int> fids =
            DataStoreExtract::spatialFilterQuery(store, area, StoreCore::SpatialOperations_Intersects, false);
        if (fids.empty())
            continue;
        // Ascending ids, whatever order the query gives: of two points within
        // the tolerance of each other the lower id cuts.
        std::sort(fids.begin(), fids.end());
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        store->GetFeature(fids, features);
        for (StoreCore::Feature* feature : features) {
            Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            Geometries::GeoVectorT<Geometries::Geometry*> singles;
            if (geometry != nullptr)
                Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
            for (Geometries::Geometry* single : singles) {
                const Point* point = dynamic_cast<const Point*>(single);
                if (point == nullptr)
                    continue;
                const Point at(point->getX(), point->getY());
                Point foot;
                if (!CartoKernel::LineStringDistance::cacNearestPoint(at, line, foot, false))
                    continue;
                if (buffered && splitArcDistance(at, foot) > m_bufferDistance)
                    continue;
                // A cut this close to an end would split off a piece no longer than the tolerance.
                // The test is inclusive, so even with tolerance zero a foot exactly on an end is
                // dropped.
                if (splitArcDistance(foot, first) <= tolerance || splitArcDistance(foot, last) <= tolerance)
                    continue;
                // A point already on the line within the tolerance skips the restrict layers,
                // since there is no real gap between it and its foot to be blocked.
                if (!m_restrictStores.empty() && splitArcDistance(at, foot) > tolerance
                    && DataPointSplitArc::isVetoed(m_restrictStores, at, foot))
                    continue;
                // Keeps the foot by value rather than the data point, so the cut lies on the line
                // and outlasts the features released below.
                candidates.push_back(foot);
            }
        }
        for (StoreCore::Feature* feature : features)
            StoreCore::Feature::DestroyFeature(feature);
    }
    if (candidates.empty())
        return false;
    const double length = line->getLength();

    if (candidates.size() == 1) {
        SplitPoint split;
        // Segment i runs from vertex i to vertex i + 1, so a line of four vertices has segments 0
        // to 2 and an answer of 3 is refused.
        if (!GeometryAlgorithm::hitOutline(line, candidates[0], hitTolerance, &split.foot, &split.segment, nullptr,
                                           false, false, false, GeometryAlgorithm::GeoALG_ZERO)
            || split.segment < 0 || static_cast<std::uint64_t>(split.segment) + 1 >= line->getPointsCount())
            return false;
        if (endRuleDrops(line, split.segment, split.foot, length))
            return false;
        // The cut is at the point found, not at its second location.
        split.foot = candidates[0];
        pieces = cutAtFeet(line, {split});
        return !pieces.empty();
    }

    // Candidates go in as gathered, layer by layer, so the order of the split stores carries
    // through to the cutting.
    pieces = cutOnCopy(line, candidates, true);
    return !pieces.empty();
}

} // namespace OverlayOps
} // namespace Vel
