#include <CartoOps/polygoncut/PolygonCutWithLineBuffer.h>

#include "OwnedGeometries.h"
#include "../support/FeatureBlocks.h"
#include "../polygonselect/SelectionRules.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using GeosBridge::GeometryAlgo;

namespace {

constexpr const char* kCutOperation = "polygon cut with line buffers";
constexpr const char* kTrimOperation = "line trim at polygons";
constexpr double kCutDefaultRate = 5.0;
constexpr double kCutSmallestWidth = 1e-8;
// Line pieces that end inside a polygon, and those that touch such an end.
constexpr const char* kCutEndInsidePattern = "*T*TF*T**";
constexpr const char* kCutEndOnOutlinePattern = "*T*TT*TF*";
constexpr const char* kCutMemberAtEndPattern = "*FFTTF***";
constexpr const char* kCutMemberFromEndPattern = "*F*FTTT**";

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> CutGeometryPtr;

// The polygons of the geometry, collections searched through.
void cutCollectPolygons(const Geometry* geometry, std::vector<const Geometries::Polygon*>& out)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        out.push_back(static_cast<const Geometries::Polygon*>(geometry));
        break;
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            cutCollectPolygons(members->getGeometry(i), out);
        break;
    }
    default:
        break;
    }
}

// Whether the point lies closer than the tolerance to a ring of the
// geometry's polygons.
bool cutNearOutline(const Geometry* geometry, const Geometries::Point& point, double tolerance)
{
    std::vector<const Geometries::Polygon*> polygons;
    cutCollectPolygons(geometry, polygons);
    for (const Geometries::Polygon* polygon : polygons) {
        Geometries::Point nearest;
        if (LineStringDistance::cacNearestPoint(point, polygon, nearest, false)
            && std::hypot(nearest.getX() - point.getX(), nearest.getY() - point.getY()) < tolerance)
            return true;
    }
    return false;
}

// The line strings of a geometry gathered into one: a copy of a single
// one, a multi-line string of copies for more, null for none.
Geometry* cutGatherLines(const std::vector<const Geometry*>& geometries)
{
    std::vector<const LineString*> lines;
    for (const Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        if (geometry->getGeometryType() == Geometries::GeometryType_LineString
            || geometry->getGeometryType() == Geometries::GeometryType_LinearRing)
            lines.push_back(static_cast<const LineString*>(geometry));
        else if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
            const auto* members = static_cast<const Geometries::MultiLineString*>(geometry);
            for (std::uint64_t i = 0; i < members->getCount(); ++i)
                lines.push_back(members->getLineString(i));
        }
    }
    if (lines.empty())
        return nullptr;
    if (lines.size() == 1)
        return lines[0]->clone();
    Geometries::MultiLineString* gathered = GeometryFactory::createMultiLineString();
    for (const LineString* line : lines)
        gathered->addLineString(*line);
    return gathered;
}

// The pieces of a remainder to write: the largest first, then the others
// whose share of the largest area is above the ratio, by descending area.
void cutMajorParts(const Geometry* remainder, double ratio, OwnedGeometries& out)
{
    std::vector<const Geometries::Polygon*> polygons;
    cutCollectPolygons(remainder, polygons);
    if (polygons.size() < 2) {
        for (const Geometries::Polygon* polygon : polygons)
            out.items.push_back(polygon->clone());
        return;
    }
    std::vector<std::pair<double, const Geometries::Polygon*>> byArea;
    for (const Geometries::Polygon* polygon : polygons)
        byArea.emplace_back(polygon->getAera(), polygon);
    std::stable_sort(byArea.begin(), byArea.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    const double largest = byArea.front().first;
    out.items.push_back(byArea.front().second->clone());
    for (std::size_t i = 1; i < byArea.size(); ++i)
        if (largest > 0.0 && byArea[i].first / largest > ratio)
            out.items.push_back(byArea[i].second->clone());
}

// Attribute reading of a store off while the object lives; the flags are
// restored from a schema clone.
class CutAttributesIgnored {
public:
    explicit CutAttributesIgnored(StoreCore::DataStore* store)
        : m_schema(store->GetFeatureSchema()), m_flags(m_schema != nullptr ? m_schema->Clone() : nullptr)
    {
        if (m_schema != nullptr)
            m_schema->SetAttributeIgnored(true);
    }
    ~CutAttributesIgnored()
    {
        if (m_schema != nullptr && m_flags != nullptr)
            m_schema->RestoreFieldIgnoreFlagWithClone(m_flags);
        if (m_flags != nullptr)
            StoreCore::FeatureSchema::DestroyFeatureSchema(m_flags);
    }
    CutAttributesIgnored(const CutAttributesIgnored&) = delete;
    CutAttributesIgnored& operator=(const CutAttributesIgnored&) = delete;

private:
    StoreCore::FeatureSchema* m_schema;
    StoreCore::FeatureSchema* m_flags;
};

} // namespace

struct PolygonCutWithLineBuffer::RunSettings {
    double partRatio = 1.0 / kCutDefaultRate;
    double width = kCutSmallestWidth;
    double searchWidth = kCutSmallestWidth;
    double boundaryTolerance = kCutSmallestWidth;
    bool perStoreWidths = false;
};

// The copied lines of one road store near a polygon, and their width.
struct PolygonCutWithLineBuffer::LineGroup {
    std::vector<Geometry*> lines;
    double width = 0.0;
};

PolygonCutWithLineBuffer* PolygonCutWithLineBuffer::create()
{
    return new (std::nothrow) PolygonCutWithLineBuffer();
}

void PolygonCutWithLineBuffer::destroy(PolygonCutWithLineBuffer*& cut)
{
    delete cut;
    cut = nullptr;
}

void PolygonCutWithLineBuffer::reset()
{
    m_roads.clear();
    m_roadWidths.clear();
    m_destinations.clear();
}

void PolygonCutWithLineBuffer::addRoadDataStore(StoreCore::DataStore* store)
{
    m_roads.push_back(store);
}

void PolygonCutWithLineBuffer::addRoadDataStore(StoreCore::DataStore* store, double width)
{
    m_roads.push_back(store);
    m_roadWidths.push_back(width);
}

void PolygonCutWithLineBuffer::setDstDataStore(StoreCore::DataStore* store)
{
    m_destination = store;
    m_destinations.clear();
    m_destinations.push_back(store);
}

void PolygonCutWithLineBuffer::setDstDataStore(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores)
{
    m_destinations = stores;
}

bool PolygonCutWithLineBuffer::beginCut()
{
    switch (m_crossType) {
    case PolyLineCrossPolygonType::CutWithCrossLineBuffer:
        return cutWithCrossLineBuffer();
    case PolyLineCrossPolygonType::CutWithLineNodeInsidePolygon:
        return cutWithLineNodeInsidePolygon();
    }
    return StoreCore::LastError::fail(kCutOperation, "unknown cross type " + std::to_string(static_cast<int>(m_crossType)));
}

bool PolygonCutWithLineBuffer::perStoreWidths() const
{
    return !m_roadWidths.empty() && m_roadWidths.size() == m_roads.size();
}

bool PolygonCutWithLineBuffer::cutWithCrossLineBuffer()
{
    if (m_roads.size() == 0 || m_building == nullptr || m_destination == nullptr)
        return StoreCore::LastError::fail(kCutOperation, "needs road, building and destination layers");
    RunSettings run;
    run.partRatio = 1.0 / (m_areaReduceRate > 0.0 ? m_areaReduceRate : kCutDefaultRate);
    run.width = m_bufferWidth > 0.0 ? m_bufferWidth : kCutSmallestWidth;
    run.perStoreWidths = perStoreWidths();
    run.searchWidth = run.perStoreWidths ? *std::max_element(m_roadWidths.begin(), m_roadWidths.end()) : run.width;

    StoreCore::StoreCoreVectorT<int> fids;
    if (!listAllFeaturesIfEmpty(m_building, fids))
        return StoreCore::LastError::fail(
            std::string(kCutOperation) + " building layer " + selectionLayerName(m_building), "holds no feature");
    BulkInsert writer(m_destination);
    GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_building));
    buffer.setQuadrantSegments(16);
    buffer.setEndCapStyle(2);
    buffer.setJoinStyle(1);
    if (m_fuzzyTolerance > 0.0)
        buffer.setFuzzyTolerance(m_fuzzyTolerance);
    if (m_intersectionEpsilon > 0.0)
        buffer.setIntersectionEpsilon(m_intersectionEpsilon);
    if (m_redundancyVertexTolerance > 0.0)
        buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    run.boundaryTolerance = buffer.getFuzzyTolerance();
    return visitFeatureBlocks(m_building, fids, [&](StoreCore::Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return true;
        if (!cutPolygon(feature, buffer, run))
            return false;
        return true;
    }) || StoreCore::LastError::fail(kCutOperation, "stopped");
}

bool PolygonCutWithLineBuffer::cutPolygon(
    StoreCore::Feature& feature, GeometryUtilBufferNormalize& buffer, const RunSettings& run)
{
    auto insert = [&](StoreCore::Feature& written) {
        written.SetFID(-1);
        if (m_destination->InsertFeature(&written) >= 0)
            return true;
        return StoreCore::LastError::fail(
            std::string(kCutOperation) + " destination layer " + selectionLayerName(m_destination),
            "refused a piece of feature " + std::to_string(feature.FID()));
    };
    const Geometry* polygon = feature.GetGeometry();
    CutGeometryPtr searchBuffer(m_bufferPolygonForSearch ? buffer.getBuffer(polygon, run.searchWidth) : nullptr);
    const Geometry* search = m_bufferPolygonForSearch ? searchBuffer.get() : polygon;
    if (search == nullptr)
        return insert(feature);

    OwnedGeometries owned;
    std::vector<LineGroup> groups;
    std::vector<const Geometry*> all;
    for (std::size_t k = 0; k < m_roads.size(); ++k) {
        StoreCore::DataStore* road = m_roads[k];
        if (road == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> near =
            StoreTools::DataStoreFilter::spatialFilterQuery(road, search, StoreCore::SpatialOperations_Intersects, false);
        if (near.size() == 0)
            continue;
        LineGroup group;
        group.width = run.perStoreWidths ? m_roadWidths[k] : run.width;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        {
            CutAttributesIgnored ignored(road);
            road->GetFeature(near, features);
        }
        for (StoreCore::Feature* line : features) {
            if (line != nullptr && line->GetGeometry() != nullptr) {
                Geometries::GeoVectorT<const LineString*> parts;
                Algorithm::GeometryUtil::getLineString(static_cast<const Geometry*>(line->GetGeometry()), parts);
                for (const LineString* part : parts) {
                    owned.items.push_back(part->clone());
                    group.lines.push_back(owned.items.back());
                    all.push_back(owned.items.back());
                }
            }
            StoreCore::Feature::DestroyFeature(line);
        }
        if (!group.lines.empty())
            groups.push_back(std::move(group));
    }
    if (all.empty())
        return insert(feature);

    // The cutting geometries, each with its buffer width.
    std::vector<std::pair<const Geometry*, double>> cutters;
    OwnedGeometries pieces;
    CutGeometryPtr cuttingLine;
    if (!m_onlyCutWithCrossLine) {
        for (const LineGroup& group : groups)
            for (const Geometry* line : group.lines)
                cutters.emplace_back(line, group.width);
    } else {
        std::vector<double> pieceWidths;
        for (const LineGroup& group : groups) {
            for (const Geometry* line : group.lines) {
                CutGeometryPtr inside(GeometryAlgo::intersection(line, search));
                Geometries::GeoVectorT<const LineString*> parts;
                if (inside != nullptr && (inside->getGeometryType() == Geometries::GeometryType_LineString
                                             || inside->getGeometryType() == Geometries::GeometryType_MultiLineString))
                    Algorithm::GeometryUtil::getLineString(static_cast<const Geometry*>(inside.get()), parts);
                for (const LineString* part : parts)
                    pieces.items.push_back(part->clone());
                pieceWidths.resize(pieces.items.size(), group.width);
            }
        }
        if (pieces.items.empty())
            return insert(feature);
        std::vector<bool> passes(pieces.items.size(), true);
        if (m_lineTerminalPointBothCross) {
            for (std::size_t i = 0; i < pieces.items.size(); ++i) {
                const auto* piece = static_cast<const LineString*>(pieces.items[i]);
                if (piece->getPointsCount() == 0) {
                    passes[i] = false;
                    continue;
                }
                const bool startNearSearch = cutNearOutline(search, piece->getStart(), run.boundaryTolerance);
                const bool endNearSearch = cutNearOutline(search, piece->getEnd(), run.boundaryTolerance);
                passes[i] = (startNearSearch && endNearSearch)
                    || (!startNearSearch && !endNearSearch
                        && cutNearOutline(polygon, piece->getStart(), run.boundaryTolerance)
                        && cutNearOutline(polygon, piece->getEnd(), run.boundaryTolerance));
            }
        }
        if (std::find(passes.begin(), passes.end(), true) == passes.end())
            return insert(feature);
        if (run.perStoreWidths) {
            for (std::size_t i = 0; i < pieces.items.size(); ++i)
                if (passes[i])
                    cutters.emplace_back(pieces.items[i], pieceWidths[i]);
        } else {
            std::vector<const Geometry*> rejected;
            for (std::size_t i = 0; i < pieces.items.size(); ++i)
                if (!passes[i])
                    rejected.push_back(pieces.items[i]);
            CutGeometryPtr gathered(cutGatherLines(all));
            if (rejected.empty()) {
                cuttingLine = std::move(gathered);
            } else {
                CutGeometryPtr gatheredRejected(cutGatherLines(rejected));
                CutGeometryPtr rejectedBuffer(buffer.getBuffer(gatheredRejected.get(), run.boundaryTolerance));
                cuttingLine.reset(rejectedBuffer != nullptr ? GeometryAlgo::difference(gathered.get(), rejectedBuffer.get())
                                                            : gathered.release());
            }
            if (cuttingLine != nullptr)
                cutters.emplace_back(cuttingLine.get(), run.width);
        }
    }

    OwnedGeometries buffers;
    for (const auto& cutter : cutters)
        if (Geometry* made = buffer.getBuffer(cutter.first, cutter.second))
            buffers.items.push_back(made);
    CutGeometryPtr united(PolygonMerge::mergePolygons(buffers.items));
    if (united == nullptr)
        return true;
    CutGeometryPtr remainder(GeometryAlgo::difference(polygon, united.get()));
    if (remainder == nullptr)
        return true;
    OwnedGeometries kept;
    cutMajorParts(remainder.get(), run.partRatio, kept);
    for (std::size_t i = 0; i < kept.items.size(); ++i) {
        feature.SetGeometry(kept.items[i], true);
        kept.items[i] = nullptr;
        polygon = nullptr;
        if (!insert(feature))
            return false;
    }
    return true;
}

bool PolygonCutWithLineBuffer::cutWithLineNodeInsidePolygon()
{
    if (m_roads.size() == 0 || m_building == nullptr || m_destinations.size() == 0
        || m_destinations.size() != m_roads.size())
        return StoreCore::LastError::fail(
            kTrimOperation, "needs road and building layers and one destination layer per road layer");
    CutAttributesIgnored ignored(m_building);
    for (std::size_t i = 0; i < m_roads.size(); ++i) {
        StoreCore::DataStore* road = m_roads[i];
        StoreCore::DataStore* destination = m_destinations[i];
        if (road == nullptr || destination == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> fids;
        if (!listAllFeaturesIfEmpty(road, fids))
            continue;
        BulkInsert writer(destination);
        const bool ok = visitFeatureBlocks(road, fids, [&](StoreCore::Feature& line) {
            return line.GetGeometry() == nullptr || trimLine(line, destination);
        });
        if (!ok)
            return false;
    }
    return true;
}

bool PolygonCutWithLineBuffer::trimLine(StoreCore::Feature& feature, StoreCore::DataStore* destination)
{
    auto insert = [&]() {
        if (destination->InsertFeature(&feature) >= 0)
            return true;
        return StoreCore::LastError::fail(
            std::string(kTrimOperation) + " destination layer " + selectionLayerName(destination),
            "refused feature " + std::to_string(feature.FID()));
    };
    const Geometry* line = feature.GetGeometry();
    StoreCore::StoreCoreVectorT<int> endInside =
        StoreTools::DataStoreFilter::spatialFilterQuery(m_building, line, kCutEndInsidePattern, false);
    StoreCore::StoreCoreVectorT<int> endOnOutline =
        StoreTools::DataStoreFilter::spatialFilterQuery(m_building, line, kCutEndOnOutlinePattern, false);
    StoreCore::StoreCoreVectorT<int> candidates;
    StoreTools::DataStoreFilter::aggregateOperate(endInside, endOnOutline, candidates, StoreTools::AggregateType_Union);
    if (candidates.size() == 0)
        return insert();
    OwnedGeometries polygons;
    {
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        m_building->GetFeature(candidates, features);
        for (StoreCore::Feature* polygon : features) {
            if (polygon != nullptr && polygon->GetGeometry() != nullptr)
                polygons.items.push_back(polygon->GetGeometry()->clone());
            StoreCore::Feature::DestroyFeature(polygon);
        }
    }
    if (polygons.items.empty())
        return insert();
    CutGeometryPtr merged(PolygonMerge::mergePolygons(polygons.items));
    polygons.clear();
    CutGeometryPtr inside(GeometryAlgo::intersection(line, merged.get()));
    CutGeometryPtr result;
    if (inside != nullptr && inside->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* members = static_cast<const Geometries::MultiLineString*>(inside.get());
        std::vector<const Geometry*> keptMembers;
        for (std::uint64_t m = 0; m < members->getCount(); ++m) {
            const LineString* member = members->getLineString(m);
            if (GeometryAlgo::relatePattern(member, line, kCutMemberAtEndPattern) == 1
                || GeometryAlgo::relatePattern(member, line, kCutMemberFromEndPattern) == 1)
                continue;
            keptMembers.push_back(member);
        }
        CutGeometryPtr innerPieces(cutGatherLines(keptMembers));
        CutGeometryPtr outside(GeometryAlgo::difference(line, merged.get()));
        result.reset(GeometryAlgo::Union(innerPieces.get(), outside.get()));
    } else {
        result.reset(GeometryAlgo::difference(line, merged.get()));
    }
    if (result == nullptr)
        return true;
    feature.SetGeometry(result.release(), true);
    return insert();
}

} // namespace CartoKernel
} // namespace Vel
