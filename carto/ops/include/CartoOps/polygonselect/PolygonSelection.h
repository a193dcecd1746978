#pragma once

// Polygons and lines of a layer selected by size and shape, their holes
// tested against limits of their own and removed or written as features;
// optionally only parts related to chosen features of restriction layers.
// In mark mode (a field name set) every source feature is written, the
// selected ones with the field value.
//
// The static shape measures (narrowness, elongation, skeleton length over
// width) and the static polygon filter serve other operators too.
//
// The stores are borrowed. A refused insert or field stops the run: false,
// with the reason in StoreCore::LastError.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class PolygonSelection {
public:
    PolygonSelection() = default;
    PolygonSelection(const PolygonSelection&) = default;
    PolygonSelection& operator=(const PolygonSelection&) = default;
    ~PolygonSelection() = default;

    static PolygonSelection* create();
    static void destroy(PolygonSelection*& selection);

    // q = P / 4 with P every ring's length and A the net area: q² / A, 1 for
    // a square; 0 for null or an area of exactly 0.
    static double PolygonNarrow(const Geometries::Polygon* polygon);
    // The length of the main skeleton line over the width (measured when
    // width <= 0); 0 without a skeleton line or for a width of 0.
    static double PolygonNarrow2(const Geometries::Polygon* polygon, double width);
    // The aspect ratio of the rectangle of the same perimeter and area; a
    // shape more compact than a square counts as a square (1).
    static double PolygonNarrow3(const Geometries::Polygon* polygon);
    // That rectangle's long side over the minimum box's long side.
    static double PolygonExtend(const Geometries::Polygon* polygon);
    // Area, narrowness, width and perimeter criteria, each taking part when
    // its limit is above 0, combined as any (isUnion) or all.
    static bool filterPolygon(const Geometries::Polygon* polygon, int method, bool isUnion, double limitArea,
        double limitNarrow, double limitWidth, double limitLength);

    void setSrcDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    StoreCore::DataStore* getDstDataStore() const { return m_destination; }
    void addFilterSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addFilterSelections(StoreCore::DataStore* store, const char* where);
    void setFilterMethod(int method) { m_filterMethod = method; }
    void setFilterComplementary(bool value) { m_filterComplementary = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }

    void setPolygonNarrowLength(double value) { m_polygonNarrowLength = value; }
    double getPolygonNarrowLength() const { return m_polygonNarrowLength; }
    void setPolygonAverageWidth(double value) { m_polygonAverageWidth = value; }
    double getPolygonAverageWidth() const { return m_polygonAverageWidth; }
    void setPolygonArea(double value) { m_polygonArea = value; }
    double getPolygonArea() const { return m_polygonArea; }
    void setPolygonLength(double value) { m_polygonLength = value; }
    double getPolygonLength() const { return m_polygonLength; }
    void setPolygonLengthRate(double value) { m_polygonLengthRate = value; }
    double getPolygonLengthRate() const { return m_polygonLengthRate; }
    void setPolygonPointSize(int value) { m_polygonPointSize = value; }
    int getPolygonPointSize() const { return m_polygonPointSize; }
    void setPolygonIslandSize(int value) { m_polygonIslandSize = value; }
    int getPolygonIslandSize() const { return m_polygonIslandSize; }
    void setIslandNarrowLength(double value) { m_islandNarrowLength = value; }
    double getIslandNarrowLength() const { return m_islandNarrowLength; }
    void setIslandAverageWidth(double value) { m_islandAverageWidth = value; }
    double getIslandAverageWidth() const { return m_islandAverageWidth; }
    void setIslandArea(double value) { m_islandArea = value; }
    double getIslandArea() const { return m_islandArea; }
    void setIslandLength(double value) { m_islandLength = value; }
    double getIslandLength() const { return m_islandLength; }
    void setIslandPointSize(int value) { m_islandPointSize = value; }
    int getIslandPointSize() const { return m_islandPointSize; }
    void setIsUnionPolygon(bool value) { m_isUnionPolygon = value; }
    bool getIsUnionPolygon() const { return m_isUnionPolygon; }
    void setIsUnionIsland(bool value) { m_isUnionIsland = value; }
    bool getIsUnionIsland() const { return m_isUnionIsland; }
    void setFilterPolygonFilterIsland(bool value) { m_filterPolygonFilterIsland = value; }
    bool getFilterPolygonFilterIsland() const { return m_filterPolygonFilterIsland; }
    void setFilterOnlyIsland(bool value) { m_filterOnlyIsland = value; }
    bool getFilterOnlyIsland() const { return m_filterOnlyIsland; }
    void setNarrowLengthReverse(bool value) { m_narrowLengthReverse = value; }
    bool getNarrowLengthReverse() const { return m_narrowLengthReverse; }
    void setPolygonMethod(int value) { m_polygonMethod = value; }
    int getPolygonMethod() const { return m_polygonMethod; }
    void setIslandMethod(int value) { m_islandMethod = value; }
    int getIslandMethod() const { return m_islandMethod; }
    // Null means empty.
    void setFieldName(const char* name) { m_fieldName = name != nullptr ? name : ""; }
    void setFieldValue(const char* value) { m_fieldValue = value != nullptr ? value : ""; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setRefWidthScale(double value) { m_refWidthScale = value; }
    void setValidEpsilon(double value) { m_validEpsilon = value; }
    void setDensityScale(double value) { m_densityScale = value; }
    void setAllTriangleStatistics(bool value) { m_allTriangleStatistics = value; }

    // Reads every source feature and writes the selection (or every feature
    // with the mark). False without both stores or the source's schema, or
    // when the destination refuses a field or a feature.
    bool select();

private:
    using PartList = std::vector<Geometries::Geometry*>;

    bool beginFilter(StoreCore::Feature* feature, bool write);
    bool filterPolygon(PartList& parts, std::size_t index, const Geometries::Polygon* polygon, bool reverse);
    bool filterIsland(const Geometries::Polygon* island, bool reverse);
    bool filterLineString(PartList& parts, std::size_t index, const Geometries::LineString* line);
    bool isInFilter(const Geometries::Geometry* geometry);
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(
        StoreCore::DataStore* store, const Geometries::Geometry* geometry, int filterMethod);
    bool narrowByWidth(const Geometries::Polygon* polygon, double refWidth) const;
    bool writeFeature(StoreCore::Feature& feature);

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    std::map<StoreCore::DataStore*, std::set<int>> m_filterSelections;
    int m_filterMethod = 0;
    bool m_filterComplementary = false;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
    double m_polygonNarrowLength = 0.0;
    double m_polygonAverageWidth = 0.0;
    double m_polygonArea = 0.0;
    double m_polygonLength = 0.0;
    double m_polygonLengthRate = 0.0;
    int m_polygonPointSize = 0;
    int m_polygonIslandSize = 0;
    double m_islandNarrowLength = 0.0;
    double m_islandAverageWidth = 0.0;
    double m_islandArea = 0.0;
    double m_islandLength = 0.0;
    int m_islandPointSize = 0;
    bool m_isUnionPolygon = true;
    bool m_isUnionIsland = true;
    bool m_filterPolygonFilterIsland = true;
    bool m_filterOnlyIsland = false;
    bool m_narrowLengthReverse = true;
    int m_polygonMethod = -1;
    int m_islandMethod = -1;
    std::string m_fieldName;
    std::string m_fieldValue;
    double m_collinearAngleEpsilon = 0.0;
    double m_refWidthScale = 1.1;
    double m_validEpsilon = 0.33;
    double m_densityScale = 1.0;
    bool m_allTriangleStatistics = false;
    // Set by a refused insert during a run: the run stops there.
    bool m_refused = false;
};

} // namespace CartoKernel
} // namespace Vel
