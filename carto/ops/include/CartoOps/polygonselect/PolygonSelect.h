#pragma once

// Polygons and lines copied from a layer when their size passes limits:
// area and perimeter for polygons, length for lines. Region polygons carry
// limits of their own for the features in a chosen spatial relation to
// them; every other feature is judged with the default limits. A feature is
// written once, when it passes under at least one of its regions (or the
// defaults); a multipolygon or multi-line writes each passing member as a
// feature of its own. Geographic layers are measured on the sphere.
//
// The stores are borrowed. The first insert the destination refuses stops
// the run: false, with the reason in StoreCore::LastError.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <set>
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

// Regions with their limit areas and limit lengths, entry i of the three
// lists belonging to region i. The record owns its region geometries; a
// copy owns copies of them.
class DifrentRegionPair {
public:
    DifrentRegionPair() = default;
    DifrentRegionPair(const DifrentRegionPair& other);
    DifrentRegionPair& operator=(const DifrentRegionPair& other);
    ~DifrentRegionPair();

    // Appends a region; the geometry is taken over (null is kept as an
    // entry that every user skips).
    void add(Geometries::Geometry* region, double limitArea, double limitLength);
    std::size_t size() const { return m_regions.size(); }
    const Geometries::Geometry* getRegion(std::size_t i) const { return m_regions[i]; }
    double getLimitArea(std::size_t i) const { return m_limitAreas[i]; }
    double getLimitLength(std::size_t i) const { return m_limitLengths[i]; }
    void clear();

private:
    std::vector<double> m_limitAreas;
    std::vector<double> m_limitLengths;
    std::vector<Geometries::Geometry*> m_regions;
};

class PolygonSelect {
public:
    PolygonSelect() = default;
    PolygonSelect(const PolygonSelect& other);
    PolygonSelect& operator=(const PolygonSelect& other);
    ~PolygonSelect() = default;

    static PolygonSelect* create();
    static void destroy(PolygonSelect*& select);

    // A null store leaves the previous one.
    void setSourceDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    // Appends to the FIDs to judge.
    void setSourceSelection(const StoreCore::StoreCoreVectorT<int>& fids);
    void setSpatialOperations(StoreCore::SpatialOperations operation) { m_spatialOperation = operation; }
    void setDefaultLimitArea(double value) { m_defaultLimitArea = value; }
    void setDefaultLimitLength(double value) { m_defaultLimitLength = value; }
    // 0 <, 1 =, 2 >, 3 <=, 4 and negative >= (both measures of a polygon);
    // other values pass nothing.
    void setMethod(int method) { m_method = method; }
    void setDistinguishMeasureStyle(bool value) { m_distinguishMeasureStyle = value; }
    // 1 closed lines only, 2 open lines only, 3 (and 0) every line.
    void setDistinguishLineClosed(unsigned char value) { m_distinguishLineClosed = value; }

    // Appends clones of the record's non-null regions with their limits.
    void addDifrentRegionPair(const DifrentRegionPair* regions);
    // One region for every feature of the layer with a geometry, its limits
    // read from the two fields (UTF-8 names); a negative or missing value
    // counts as 0. Nothing when neither field exists.
    void cacDifrentRegionPair(StoreCore::DataStore* regionLayer, const char* areaField, const char* lengthField);

    // Judges the source selection (polygons with isPolygon, lines without).
    // False without a selection or a store, or when the destination refuses
    // a feature.
    bool selectPolygon(bool isPolygon);
    // Copies the listed source features unchanged into the target.
    bool exportDataStore(StoreCore::DataStore* target, const StoreCore::StoreCoreVectorT<int>& fids);

private:
    // Each judges one feature and writes what passes: whether anything was
    // written. A refused insert sets m_refused.
    bool selPoly(StoreCore::DataStore* target, const Geometries::Geometry* geometry, const StoreCore::Feature* feature,
        double limitArea, double limitLength, bool geographic, int method);
    bool selLine(StoreCore::DataStore* target, const Geometries::Geometry* geometry, const StoreCore::Feature* feature,
        double limitLength, bool geographic, int method);
    bool judgeListed(const StoreCore::StoreCoreVectorT<int>& fids, bool isPolygon, double limitArea,
        double limitLength, bool geographic, std::set<int>& written);
    bool insertCopy(StoreCore::DataStore* target, StoreCore::Feature& copy);

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    StoreCore::StoreCoreVectorT<int> m_sourceSelection;
    StoreCore::SpatialOperations m_spatialOperation = StoreCore::SpatialOperations_Intersects;
    double m_defaultLimitArea = 0.0;
    double m_defaultLimitLength = 0.0;
    int m_method = -1;
    bool m_distinguishMeasureStyle = true;
    unsigned char m_distinguishLineClosed = 3;
    std::unique_ptr<DifrentRegionPair> m_regions;
    bool m_refused = false;
};

} // namespace CartoKernel
} // namespace Vel
