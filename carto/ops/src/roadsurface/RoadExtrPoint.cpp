/*
 * Buffers a road line into a corridor, cuts the corridor along the road itself, and takes from a
 * resulting piece the points with the highest and the lowest value of a chosen field. process()
 * reloads the point records through getPointVec() and then fills m_chosen with value, feature id
 * and position. exportResultData() uses only the ids and reads the features again from the point
 * layer, so it has to run after process() with the same point layer still set. Choices are made
 * per piece, so a point inside the corridors of two roads can be chosen for both.
 */
#include <CartoOps/roadsurface/RoadExtrPoint.h>

#include "../support/FeatureBlocks.h"

#include "../support/FieldNames.h"

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <CartoKernel/split/PolylineSplitPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Join type square, open butt ends: the corridor stops where the road does,
// so the split by the road leaves its two sides.
constexpr int kRoadExtrJoinSquare = 0;
constexpr int kRoadExtrEndOpenButt = 2;

// The pointers are borrowed: the polygons still belong to the geometry passed in and must be used
// while it lives. Null or any other geometry type adds nothing.
void roadExtrPiecesOf(const Geometry* geometry, std::vector<const Geometries::Polygon*>& pieces)
{
    if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
        pieces.push_back(polygon);
    } else if (const auto* polygons = dynamic_cast<const Geometries::MultiPolygon*>(geometry)) {
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            pieces.push_back(polygons->getPolygon(i));
    }
}

} // namespace

RoadExtrPoint* RoadExtrPoint::create()
{
    return new RoadExtrPoint();
}

void RoadExtrPoint::destroy(RoadExtrPoint*& op)
{
    if (op != nullptr)
        op->dispose();
    op = nullptr;
}

RoadExtrPoint* RoadExtrPoint::clone() const
{
    return new RoadExtrPoint();
}

void RoadExtrPoint::dispose()
{
    delete this;
}

void RoadExtrPoint::getPointVec()
{
    m_points.clear();
    if (m_pointLayer == nullptr)
        return;
    // A field name that is not found leaves m_points empty, which makes process() stop before it
    // reads the line layer.
    const int key = findFieldByName(m_pointLayer, m_valueField.c_str());
    if (key < 0)
        return;
    m_pointLayer->ResetReading();
    while (Feature* feature = m_pointLayer->GetNextFeature()) {
        const Geometry* geometry = feature->GetGeometry();
        if (const auto* point = dynamic_cast<const Geometries::Point*>(geometry)) {
            // A point without a value takes part as 0.0. Among 5, 2 and a missing value the
            // missing one is the lowest; among 5, -3 and a missing one it is neither extreme.
            const double value = feature->Attributemap().find(key) ? feature->Attributemap().at(key).toDouble() : 0.0;
            // The coordinates go into a new point because the feature and its geometry are
            // destroyed just below; the id is the link back to the layer.
            m_points.push_back({value, feature->FID(), Geometries::Point(point->getX(), point->getY())});
        }
        Feature::DestroyFeature(feature);
    }
    m_pointLayer->ResetReading();
}

void RoadExtrPoint::process()
{
    // Cleared before the early return, so a run without lines or points leaves no choices from an
    // earlier run.
    m_chosen.clear();
    getPointVec();
    if (m_lineLayer == nullptr || m_points.empty())
        return;
    m_lineLayer->ResetReading();
    while (Feature* feature = m_lineLayer->GetNextFeature()) {
        Geometry* road = feature->GetGeometry();
        // A feature without geometry gets a null corridor and still reaches DestroyFeature() at
        // the end of the loop.
        Geometry* corridor = road != nullptr
            ? Algorithm::PolygonSetOperator::offsetGeometry(road, m_distance, kRoadExtrJoinSquare,
                                                            kRoadExtrEndOpenButt, false)
            : nullptr;
        if (corridor != nullptr) {
            // A fresh splitter per road: its topology keeps the faces of the
            // first build.
            PolylineSplitPolygon split;
            split.setFuzzyTolerance(m_fuzzyTolerance);
            split.setIntersectionEpsilon(m_intersectionEpsilon);
            split.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
            split.addSourceGeometry(corridor, true, -1, -1);
            split.addSplitGeometry(road, false);
            split.buildTopology();
            split.split();
            std::vector<const Geometries::Polygon*> pieces;
            for (Geometry* result : split.getResultGeos())
                roadExtrPiecesOf(result, pieces);
            for (const Geometries::Polygon* piece : pieces) {
                const Geometries::LinearRing* ring = piece->getExteriorRing();
                if (ring == nullptr)
                    continue;
                std::vector<PointRecord> inside;
                for (const PointRecord& record : m_points)
                    if (ring->containPoint(record.point))
                        inside.push_back(record);
                if (inside.empty())
                    continue;
                // Equal values keep the layer's reading order.
                std::stable_sort(inside.begin(), inside.end(),
                                 [](const PointRecord& a, const PointRecord& b) { return a.value > b.value; });
                // The order is descending, so the front is the highest and the back the lowest.
                // With a=7, b=7, c=3, d=3 in reading order, a and d are chosen: the first read of
                // the highest and the last read of the lowest.
                m_chosen.push_back(inside.front());
                m_chosen.push_back(inside.back());
            }
        }
        Feature::DestroyFeature(feature);
    }
    m_lineLayer->ResetReading();
}

bool RoadExtrPoint::exportResultData()
{
    if (m_pointLayer == nullptr)
        return LastError::fail("extreme points export", "no point layer");
    if (m_resultLayer == nullptr)
        return LastError::fail("extreme points export", "no result layer");
    BulkInsert writing(m_resultLayer);
    for (const PointRecord& record : m_chosen) {
        Feature* feature = m_pointLayer->GetFeature(record.fid);
        if (feature == nullptr)
            return LastError::fail("extreme points export",
                                   "point " + std::to_string(record.fid) + " cannot be read again");
        // The id belongs to the point layer and is dropped, so that it is not carried into the
        // result layer, where the same point may be written more than once.
        feature->SetFID(-1);
        const bool inserted = writing.insert(*feature);
        // Destroyed before the outcome is tested, so the failing path releases it too.
        Feature::DestroyFeature(feature);
        if (!inserted) {
            LastError::addContext("extreme points export");
            return false;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
