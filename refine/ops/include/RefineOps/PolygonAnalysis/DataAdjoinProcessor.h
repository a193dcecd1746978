#pragma once

// The gaps between the polygons of the in layer that lie inside a common
// outline of the out layer closed by the adjoin kernel, outline part by
// outline part, into one result layer:
// - an outline part that meets one in-feature is written as itself with
//   the outline's values (nothing when only skeleton lines are wanted);
// - with two or more, each adjoined polygon is written once, with the
//   values of the in-feature that shares the most area with it (the lower
//   id on ties) among those whose interior points it holds; an in-feature
//   whose points lie in no adjoined polygon keeps its own geometry;
// - only skeleton lines wanted: the gap skeleton lines, with the outline's
//   values.
// Every write takes FID -1 and its values by field name.
//
// Constructed directly; the operator owns nothing. exportResult answers
// nothing: a refused write stops the run with the reason in
// StoreCore::LastError.

#include <cstdint>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataAdjoinProcessor {
public:
    DataAdjoinProcessor() = default;
    DataAdjoinProcessor(const DataAdjoinProcessor&) = delete;
    DataAdjoinProcessor& operator=(const DataAdjoinProcessor&) = delete;

    void setOutSrsLayer(StoreCore::DataStore* store) { m_outSrs = store; }
    void setInSrsLayer(StoreCore::DataStore* store) { m_inSrs = store; }
    void setResultLayer(StoreCore::DataStore* store) { m_result = store; }

    void setDensityScale(double value) { m_densityScale = value; }
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    void setCrossLength(double value) { m_crossLength = value; }
    void setTShapeLength(double value) { m_tShapeLength = value; }
    void setEndTShapeScale(double value) { m_endTShapeScale = value; }
    void setTipAngle(double value) { m_tipAngle = value; }
    void setLinkDoubleTShapeScale(double value) { m_linkDoubleTShapeScale = value; }
    void setLinkTCrossShapeScale(double value) { m_linkTCrossShapeScale = value; }
    void setSmallCrossLength(double value) { m_smallCrossLength = value; }
    void setLShapeToIShapeScale(double value) { m_lShapeToIShapeScale = value; }
    void setLShapeToIShapeLength(double value) { m_lShapeToIShapeLength = value; }
    void setAreaRatioThreshold(double value) { m_areaRatioThreshold = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setAddSrsGeoCommonEdge(bool value) { m_addSrsGeoCommonEdge = value; }
    void setIsOnlyOutputSkeletonLine(bool value) { m_onlySkeletonLines = value; }
    void setUseCoorTransform(bool value) { m_useCoorTransform = value; }
    void setCoorTransformResolution(std::uint64_t value) { m_coorTransformResolution = value; }

    // Nothing to reset: every run starts from the settings.
    void reset() {}
    // LastError is cleared first and holds the reason afterwards when a
    // write was refused.
    void exportResult();

private:
    StoreCore::DataStore* m_outSrs = nullptr;
    StoreCore::DataStore* m_inSrs = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    double m_densityScale = 0.0;
    double m_densityThreshold = 0.0;
    double m_collinearAngleEpsilon = 0.0;
    double m_redundancyVertexEpsilon = 0.0;
    double m_crossLength = 0.0;
    double m_tShapeLength = 0.0;
    double m_endTShapeScale = 0.0;
    double m_tipAngle = 0.0;
    double m_linkDoubleTShapeScale = 0.4;
    double m_linkTCrossShapeScale = 0.4;
    double m_smallCrossLength = 0.1;
    double m_lShapeToIShapeScale = 2.0;
    double m_lShapeToIShapeLength = 20.0;
    double m_areaRatioThreshold = 0.001;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0.0;
    bool m_addSrsGeoCommonEdge = false;
    bool m_onlySkeletonLines = false;
    bool m_useCoorTransform = false;
    std::uint64_t m_coorTransformResolution = 4096;
};

} // namespace RefineOps
} // namespace Vel
