#include <RefineOps/PolygonAnalysis/DataAdjoinProcessor.h>

#include "PolygonAnalysisShared.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <RefineKernel/PolygonAnalysis/AdjoinProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The in-features met by one outline part, by id, with the interior point
// of each of their polygons.
struct AdjoinInFeatures {
    std::map<int, Feature*> features;
    std::vector<std::pair<int, Geometry*>> points;

    AdjoinInFeatures() = default;
    AdjoinInFeatures(const AdjoinInFeatures&) = delete;
    AdjoinInFeatures& operator=(const AdjoinInFeatures&) = delete;
    ~AdjoinInFeatures()
    {
        for (auto& entry : features)
            Feature::DestroyFeature(entry.second);
        for (auto& point : points)
            GeometryFactory::destoryGeometry(point.second);
    }
};

double adjoinSharedArea(const Geometry* a, const Geometry* b)
{
    Geometry* common = GeometryAlgo::intersection(a, b);
    const double area = PolygonAnalysisShared::polygonalArea(common);
    GeometryFactory::destoryGeometry(common);
    return area;
}

// Each adjoined polygon once, with the values of the in-feature whose
// interior point it holds and that shares the most area with it (lower id
// on ties); the in-features no adjoined polygon holds keep their own
// geometry.
bool adjoinWriteResults(const RefineKernel::AdjoinProcessor::GeometryList& results, const AdjoinInFeatures& in,
                        DataStore* target)
{
    Geometries::GeoVectorT<const Geometry*> polygons;
    for (const Geometry* result : results)
        Algorithm::GeometryUtil::getPureGeometry(result, Geometries::GeometryType_Polygon, polygons);
    std::set<int> placed;
    for (const Geometry* polygon : polygons) {
        GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(polygon);
        std::set<int> holders;
        for (const auto& point : in.points)
            if (prepared != nullptr ? GeometryPreparedAlgo::preparedcontains(prepared, point.second)
                                    : GeometryAlgo::contains(polygon, point.second))
                holders.insert(point.first);
        GeometryPreparedAlgo::destroy(prepared);
        if (holders.empty())
            continue;
        int best = -1;
        double bestArea = -1.0;
        for (int id : holders) {
            const double area = adjoinSharedArea(polygon, in.features.at(id)->GetGeometry());
            if (area > bestArea) {
                best = id;
                bestArea = area;
            }
        }
        placed.insert(holders.begin(), holders.end());
        if (!PolygonAnalysisShared::writeCopy(*in.features.at(best), polygon, target, "adjoined polygon"))
            return false;
    }
    for (const auto& entry : in.features)
        if (entry.second->GetGeometry() != nullptr && placed.count(entry.first) == 0
            && !PolygonAnalysisShared::writeCopy(*entry.second, nullptr, target, "in-feature"))
            return false;
    return true;
}

} // namespace

void DataAdjoinProcessor::exportResult()
{
    LastError::clear();
    if (m_result == nullptr || m_inSrs == nullptr || m_outSrs == nullptr)
        return;
    RefineKernel::AdjoinProcessor kernel;
    kernel.setDensityScale(m_densityScale);
    kernel.setDensityThreshold(m_densityThreshold);
    kernel.setCollinearAngleEpsilon(m_collinearAngleEpsilon);
    kernel.setRedundancyVertexEpsilon(m_redundancyVertexEpsilon);
    kernel.setCrossLength(m_crossLength);
    kernel.setTShapeLength(m_tShapeLength);
    kernel.setEndTShapeScale(m_endTShapeScale);
    kernel.setTipAngle(m_tipAngle);
    kernel.setLinkDoubleTShapeScale(m_linkDoubleTShapeScale);
    kernel.setLinkTCrossShapeScale(m_linkTCrossShapeScale);
    kernel.setSmallCrossLength(m_smallCrossLength);
    kernel.setLShapeToIShapeScale(m_lShapeToIShapeScale);
    kernel.setLShapeToIShapeLength(m_lShapeToIShapeLength);
    kernel.setAreaRatioThreshold(m_areaRatioThreshold);
    kernel.setAddSrsGeoCommonEdge(m_addSrsGeoCommonEdge);
    kernel.setFuzzyTolerance(m_fuzzyTolerance);
    kernel.setIntersectionEpsilon(m_intersectionEpsilon);
    kernel.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    kernel.setIsOnlyOutputSkeletonLine(m_onlySkeletonLines);
    kernel.setUseCoorTransform(m_useCoorTransform);
    kernel.setCoorTransformResolution(m_coorTransformResolution);

    DataOperatorFrame writes;
    writes.beginWrite(m_result);
    m_outSrs->ResetReading();
    while (Feature* outline = m_outSrs->GetNextFeature()) {
        bool ok = true;
        for (const Geometries::Polygon* part : PolygonAnalysisShared::polygonsOf(outline->GetGeometry())) {
            StoreCoreVectorT<int> fids =
                StoreTools::DataStoreFilter::spatialFilterQuery(m_inSrs, part, StoreCore::SpatialOperations_Intersects, false);
            if (fids.empty())
                continue;
            if (fids.size() == 1) {
                if (!m_onlySkeletonLines)
                    ok = PolygonAnalysisShared::writeCopy(*outline, part, m_result, "outline part");
            } else {
                kernel.setOutLinePolygon(part);
                AdjoinInFeatures in;
                StoreCoreVectorT<Feature*> features;
                m_inSrs->GetFeature(fids, features);
                for (Feature* feature : features) {
                    if (feature->GetGeometry() == nullptr || in.features.count(feature->FID()) != 0) {
                        Feature::DestroyFeature(feature);
                        continue;
                    }
                    in.features[feature->FID()] = feature;
                    kernel.addSrsGeometry(feature->GetGeometry());
                }
                kernel.dealSimpleAdjoinProcess();
                if (m_onlySkeletonLines) {
                    Geometries::GeoVectorT<const Geometries::LineString*> lines;
                    Algorithm::GeometryUtil::getLineString(kernel.getGapSkeleton(), lines);
                    for (const Geometries::LineString* line : lines)
                        ok = ok && PolygonAnalysisShared::writeCopy(*outline, line, m_result, "gap skeleton line");
                } else if (kernel.getResGeometries().empty()) {
                    ok = PolygonAnalysisShared::writeCopy(*outline, part, m_result, "outline part");
                } else {
                    for (const auto& entry : in.features)
                        for (const Geometries::Polygon* polygon : PolygonAnalysisShared::polygonsOf(entry.second->GetGeometry())) {
                            Geometry* point = GeometryAlgo::getInteriorPoint(polygon);
                            if (point != nullptr && point->getGeometryType() == Geometries::GeometryType_Point)
                                in.points.emplace_back(entry.first, point);
                            else
                                GeometryFactory::destoryGeometry(point);
                        }
                    ok = adjoinWriteResults(kernel.getResGeometries(), in, m_result);
                }
                kernel.reset();
            }
            if (!ok)
                break;
        }
        Feature::DestroyFeature(outline);
        if (!ok) {
            LastError::addContext("adjoining");
            return;
        }
    }
}

} // namespace RefineOps
} // namespace Vel
