#pragma once

// Polygons cut along the lines that cross them, the pieces sorted into thin
// and wide layers. A piece on the edge of its polygon (an arc of it borders
// no other piece) that passes the size and shape tests goes to the thin
// layer; every other piece goes to the wide layer, the pieces of one polygon
// joined back together when tests are in use. A polygon no line crosses is
// written whole to the wide layer; without line layers the origin layers
// are copied as they are. Every piece carries its polygon's values.
//
// Tests (filter type flags): any type but 0 runs the area test, which must
// pass; bit 2 adds the area ratio test, bit 4 the narrowness test and bit 8
// the average width test. Without union one of the added tests passing
// suffices; with union every one must. Each test compares measure m with its
// threshold t by the method: 0 m < t, 1 m == t, 2 m > t, 3 m <= t,
// 4 m >= t; any other method fails every test.
//
// The line index holds copies of the lines; they are released by reset and
// on destruction. Each run adds the lines again, so a second run without
// reset finds each line twice (the pieces stay the same).
//
// A polygon whose pieces do not tile it (their areas falling short of its
// own, which the cutting topology gives for some tangles of lines) is
// written whole to the wide layer rather than with ground missing.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}
namespace CartoKernel {
class GeometryRTree;
}
namespace Algorithm {
class Topology;
}

namespace OverlayOps {

class DataPolygonScatterSel {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef int FilterType;

    DataPolygonScatterSel();
    virtual ~DataPolygonScatterSel();
    DataPolygonScatterSel(const DataPolygonScatterSel&) = delete;
    DataPolygonScatterSel& operator=(const DataPolygonScatterSel&) = delete;

    // Null when no memory can be had.
    static DataPolygonScatterSel* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataPolygonScatterSel*& op);

    // Origin, wide and thin layers keep their positions: a null entry is
    // kept and passed over by the run. Null line layers are ignored.
    void addOriginDataStore(StoreCore::DataStore* store) { m_originDataStores.push_back(store); }
    void addLineDataStore(StoreCore::DataStore* store);
    void addWideDataStore(StoreCore::DataStore* store) { m_wideDataStores.push_back(store); }
    void addThinDataStore(StoreCore::DataStore* store) { m_thinDataStores.push_back(store); }
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const FidList& fids) { m_originFilters.add(store, fids); }
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const char* where) { m_originFilters.add(store, where); }
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_lineFilters.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_lineFilters.add(store, where); }

    void setAreaEpsilon(double value) { m_areaEpsilon = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setNarrowLength(double value) { m_narrowLength = value; }
    void setAverageWidth(double value) { m_averageWidth = value; }
    void setIsUnion(bool value) { m_isUnion = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setFilterType(FilterType value) { m_filterType = value; }
    void setMethod(int value) { m_method = value; }

    // Cuts, sorts and writes. False, with the reason in StoreCore::LastError,
    // without origin layers, without wide and thin layers, with wide and
    // thin layers in different numbers, after a refused where text, or when
    // a layer could not be read, copied or written.
    bool processAndExport();

    // Polygons of the last run whose cut pieces did not tile them (the
    // cutting topology lost ground) and that were written whole instead.
    size_t getUntiledPolygonCount() const { return m_untiledPolygons; }

    // Empties the line index (releasing its copies), the layer lists and
    // the filters; the parameters stay.
    void reset();

private:
    bool buildGeometryTree();
    // A new topology of the geometries (ids by position); the caller
    // destroys it.
    Algorithm::Topology* buildGeometryTopology(Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
        double fuzzyTolerance, double intersectionEpsilon, double redundancyVertexTolerance) const;
    bool polygonFilter(const Geometries::Polygon* polygon, double wholeArea) const;
    bool areaEpsilonFilter(const Geometries::Polygon* polygon) const;
    bool areaRatioFilter(const Geometries::Polygon* polygon, double wholeArea) const;
    bool narrowLengthFilter(const Geometries::Polygon* polygon) const;
    bool averageWidthFilter(const Geometries::Polygon* polygon) const;
    bool compare(double measure, double threshold) const;
    void clearLineIndex();

    StoreList m_originDataStores;
    StoreList m_lineDataStores;
    StoreList m_wideDataStores;
    StoreList m_thinDataStores;
    SelectionMap m_originFilters;
    SelectionMap m_lineFilters;
    double m_areaEpsilon;
    double m_areaRatio;
    double m_narrowLength;
    double m_averageWidth;
    bool m_isUnion;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    FilterType m_filterType;
    CartoKernel::GeometryRTree* m_lineIndex;
    // The copies in the line index, owned.
    std::vector<Geometries::Geometry*> m_lineCopies;
    int m_method;
    size_t m_untiledPolygons = 0;
};

} // namespace OverlayOps
} // namespace Vel
