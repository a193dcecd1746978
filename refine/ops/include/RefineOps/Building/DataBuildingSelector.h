#pragma once

// Building points standing in rows thinned along the centre lines of the
// polygons that hold them: the points inside a polygon are ordered along
// their nearest skeleton line, each row is cut where the symbol angle
// changes, and a regular sample of every row is written, with all its
// attributes, into the output layer paired with its source layer.
//
// Life cycle: create, the layer adders, the settings, select, destroy. The
// operator owns no store. A building reached from several polygons is
// written once.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}
namespace RefineOps {

class DataBuildingSelector {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    DataBuildingSelector() = default;
    // The selections and lists are the operator's own; nothing calls for a copy.
    DataBuildingSelector(const DataBuildingSelector&) = delete;
    DataBuildingSelector& operator=(const DataBuildingSelector&) = delete;

    static DataBuildingSelector* create();
    static void destroy(DataBuildingSelector*& selector);

    // ---- Layers (a null store is ignored) ----------------------------------
    void addSourceLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);
    // Paired by position with the polygon layers.
    void addSkeletonLayer(StoreCore::DataStore* store);
    // Paired by position with the source layers.
    void addOutputLayer(StoreCore::DataStore* store);
    // Limits a source layer to these FIDs; later calls for a layer append.
    void addFilterSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    // The FIDs the where text selects; a text that selects nothing limits
    // the layer to nothing.
    void addFilterSelections(StoreCore::DataStore* store, const char* where);

    // ---- Settings ----------------------------------------------------------
    void setAngleField(const char* name) { m_angleField = name != nullptr ? name : ""; }
    void setAngleIn180(bool value) { m_angleIn180 = value; }
    void setSkeletonSplit(bool value) { m_skeletonSplit = value; }
    // 0 contained, 1 intersecting, 2 by points, 3 and 4 by shares; others none.
    void setSkeletonInPolygon(unsigned char mode) { m_skeletonInPolygon = mode; }
    // Degrees.
    void setClusterAngleEpsilon(double value) { m_clusterAngleEpsilon = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    void setSampleCount(std::size_t count) { m_sampleCount = count; }

    // Empties the four layer lists; selections and settings stay.
    void reset();

    // Selects and writes. False without source, output, polygon or skeleton
    // layers, with unpaired lists, with a sample count of 0, or when the
    // output cannot be written.
    bool select();

    // ---- The row rules, on their own ---------------------------------------
    // The indices kept from a row of n buildings with sample count k (> 0).
    static std::vector<std::size_t> sampleIndices(std::size_t n, std::size_t k);
    // The rows (first index, count) an ordered group of angles falls into.
    static std::vector<std::pair<std::size_t, std::size_t>> finalGroups(const std::vector<double>& angles,
                                                                        double epsilon, std::size_t k);
    // An angle text in degrees: 0 when it reads as no number; folded into
    // [0, 180] when asked.
    static double readAngle(const char* text, bool in180);

private:
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* skeletons,
                                                         const Geometries::Geometry* polygon) const;

    StoreList m_sources;
    StoreList m_polygons;
    StoreList m_skeletons;
    StoreList m_outputs;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_filters;
    std::string m_angleField;
    double m_clusterAngleEpsilon = 0;
    std::size_t m_sampleCount = 2;
    bool m_skeletonSplit = false;
    bool m_angleIn180 = true;
    unsigned char m_skeletonInPolygon = 0;
    double m_areaRatio = 0.5;
    double m_lengthRatio = 0.5;
};

} // namespace RefineOps
} // namespace Vel
