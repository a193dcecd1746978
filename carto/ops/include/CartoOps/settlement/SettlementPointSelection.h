#pragma once

// Mission 229: settlement point layers thinned so that the footprints of
// the kept points (length along x, width along y, from fields or the
// defaults) keep the minimum distance from each other, district by district
// over the polygons of an outer layer and once over the points outside
// every district. Area values rank the points of a layer; constrained
// layers keep all their points. Kept features are copied into the result
// layer of their source, each at most once.
//
// Stores are the caller's; select fails with the reason in
// StoreCore::LastError.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class SettlementPointSelect;

class SettlementPointSelection {
public:
    SettlementPointSelection();
    ~SettlementPointSelection();
    // Owns its kernel: not copied.
    SettlementPointSelection(const SettlementPointSelection&) = delete;
    SettlementPointSelection& operator=(const SettlementPointSelection&) = delete;

    // Deletes this object (made with new).
    void dispose();
    // Forgets the layers and field names; defaults and distances stay.
    void reset();
    void setOutPolygonLayer(StoreCore::DataStore* layer) { m_outPolygonLayer = layer; }
    // Null names are empty (no such field); a null layer is ignored.
    void addSrsSettlementPointLayer(StoreCore::DataStore* layer, const char* lengthField, const char* widthField,
                                    const char* areaField, bool constrained);
    void addResSettlementPointLayer(StoreCore::DataStore* layer) { m_results.push_back(layer); }
    // Negative values are ignored.
    void setContourBufferDis(double value);
    void setMinPointDis(double value);
    // Values of 0 or less are ignored.
    void setDefaultWidth(double value);
    void setDefaultLength(double value);

    // False, nothing written, without source or result layers or with
    // mismatched counts, and when a query or an insert fails.
    bool select();

private:
    struct FieldIndexes;
    struct DistrictPoints;

    bool checkLayers() const;
    void fieldIndexes(FieldIndexes& indexes) const;
    bool selectPoints(DistrictPoints& points, const FieldIndexes& indexes);
    bool selectWithNoOuterPolygon();

    StoreCore::DataStore* m_outPolygonLayer = nullptr;
    double m_defaultWidth = 0.0;
    double m_defaultLength = 0.0;
    std::vector<std::pair<StoreCore::DataStore*, bool> > m_sources;
    std::vector<StoreCore::DataStore*> m_results;
    std::unique_ptr<SettlementPointSelect> m_kernel;
    std::vector<std::string> m_widthFields;
    std::vector<std::string> m_lengthFields;
    std::vector<std::string> m_areaFields;
    // The FIDs already written, one set for each source layer.
    std::vector<std::set<int> > m_written;
};

} // namespace CartoKernel
} // namespace Vel
