#pragma once

// Features selected by their neighbourhood within a buffer distance.
// Without restriction layers the isolated features are copied: those whose
// buffer meets no other feature of any source layer. With restriction
// layers the source features whose buffer meets a restriction feature are
// copied, optionally only when the height of that restriction feature
// differs from the source feature's in the chosen way.
//
// Source store i writes to output store i, the last output store taking
// the rest. The stores are borrowed. The first insert an output refuses
// stops the run: false, with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class GeometryUtilBufferNormalize;

class IsolatePolygonSelect {
public:
    IsolatePolygonSelect() = default;
    IsolatePolygonSelect(const IsolatePolygonSelect&) = default;
    IsolatePolygonSelect& operator=(const IsolatePolygonSelect&) = default;
    ~IsolatePolygonSelect() = default;

    static IsolatePolygonSelect* create();
    static void destroy(IsolatePolygonSelect*& select);

    // Null stores are ignored.
    void addSrsDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void setBufferWidth(double value) { m_bufferWidth = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setCompareNum(double value) { m_compareNum = value; }
    // The height difference d against compare num: 0 <, 1 =, 2 >, 3 <=,
    // 4 >=; others never count.
    void setCompareMode(unsigned char mode) { m_compareMode = mode; }
    // UTF-8 name; null means empty (no height comparison).
    void setHeightField(const char* name) { m_heightField = name != nullptr ? name : ""; }
    // Forgets the three store lists.
    void reset();

    bool process();
    bool processRestrict();

private:
    void setUpBuffer(GeometryUtilBufferNormalize& buffer) const;
    StoreCore::DataStore* outputFor(std::size_t position) const;
    bool writeTo(StoreCore::DataStore* output, const StoreCore::Feature& feature);
    bool touchesRestriction(const Geometries::Geometry* search, const StoreCore::Feature& feature,
        int heightIndex, const std::vector<int>& restrictionHeightIndexes);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_restrictions;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    double m_bufferWidth = 1e-8;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    double m_compareNum = 0.0;
    unsigned char m_compareMode = 0;
    std::string m_heightField;
};

} // namespace CartoKernel
} // namespace Vel
