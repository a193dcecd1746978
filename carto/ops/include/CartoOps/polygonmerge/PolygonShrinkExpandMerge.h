#pragma once

// Each polygon feature cleaned on its own: buffered inward by a distance,
// outward by the same distance and its pieces united, which removes parts
// narrower than twice the distance and polygons smaller than that. The
// results go to the result stores with the source attributes.
//
// The stores are borrowed.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PolygonShrinkExpandMerge {
public:
    PolygonShrinkExpandMerge() = default;
    PolygonShrinkExpandMerge(const PolygonShrinkExpandMerge&) = default;
    PolygonShrinkExpandMerge& operator=(const PolygonShrinkExpandMerge&) = default;
    virtual ~PolygonShrinkExpandMerge();

    static PolygonShrinkExpandMerge* create();
    static void destroy(PolygonShrinkExpandMerge*& merge);

    // Null stores are ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // Empties both store lists; the settings stay.
    void reset();

    void setOffSetDis(double distance) { m_distance = distance; }
    void setNormalize(bool normalize) { m_normalize = normalize; }
    bool getNormalize() const { return m_normalize; }
    // The polygon clipper's offset settings (join 1 round, 2 mitre; end 0
    // closed polygon; fill 1 non-zero).
    void setJoinType(int type) { m_joinType = type; }
    int getJoinType() const { return m_joinType; }
    void setEndType(int type) { m_endType = type; }
    int getEndType() const { return m_endType; }
    void setPolyFillType(int type) { m_polyFillType = type; }
    int getPolyFillType() const { return m_polyFillType; }
    // A polygon that vanishes is written unchanged.
    void setSmallOutPut(bool small) { m_smallOutput = small; }
    // The pieces of one polygon written as one multipolygon feature.
    void setMultiPart(bool multiPart) { m_multiPart = multiPart; }

    // Source i writes to result i when there are two or more result stores,
    // else to the first. False, before anything is written, with more
    // result stores than sources or with two or more result stores but
    // fewer than sources.
    bool shrinkExpandMerge();

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    double m_distance = 0;
    bool m_normalize = false;
    int m_joinType = 1;
    int m_endType = 0;
    int m_polyFillType = 1;
    bool m_smallOutput = false;
    bool m_multiPart = false;
};

} // namespace CartoKernel
} // namespace Vel
