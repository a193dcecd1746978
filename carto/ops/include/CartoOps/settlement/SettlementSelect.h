#pragma once

// Mission 186: settlement polygons thinned by the square-root law. Every
// polygon (a multipolygon as one candidate) is weighed by the features of
// the weighted layers within the buffer distance, its area and a district
// value, combined with the principal eigenvector of a 3 x 3 criteria
// matrix; the heaviest candidates over all source layers are copied into
// the result layer of their source.
//
// Stores are the caller's. process fails with the reason in
// StoreCore::LastError; the kept counts go to StoreCore::Notes.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class SettlementSelect {
public:
    SettlementSelect() = default;
    // Store pointers are copied, not the stores.
    SettlementSelect(const SettlementSelect&) = default;
    SettlementSelect& operator=(const SettlementSelect&) = default;

    static SettlementSelect* create();
    // Null is fine; clears the pointer.
    static void destroy(SettlementSelect*& op);

    void reset();
    // Null is ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    // Null is appended too: its source then writes nothing.
    void addResultLayer(StoreCore::DataStore* store);
    // Null is ignored; the type is kept with the layer only.
    void addLayer(StoreCore::DataStore* layer, double weight, int type);
    void setDistrict(std::string name) { m_districtField = std::move(name); }
    // Nine values, row by row; any other count sets nothing.
    void setEigen(const double* values, int count);
    // Appends the principal eigenvector of the matrix (count 9) to the
    // criteria weights, its sign turned so that its components sum to zero
    // or more.
    void getMaxEigenVectors(const double* values, int count);
    const std::vector<double>& getCriteriaWeights() const { return m_criteria; }
    // Adds the features of the source layers to the target count and scales
    // it by sqrt(currentScale / targetScale); both are denominators.
    void setScale(double currentScale, double targetScale);
    int getTargetCount() const { return m_targetCount; }

    // Appends (FID, weight) for every polygon and multipolygon of the layer,
    // read from its current position; the reading is reset at the end.
    // False when a buffer or a count fails.
    bool getWeightValue(std::vector<std::pair<int, double> >& weights, StoreCore::DataStore* layer);
    // Copies the features of the keys from source into result in the
    // source's order. False for a null layer or a refused insert.
    bool insertFeaturnToDatastore(std::map<int, double>& kept, StoreCore::DataStore* source,
                                  StoreCore::DataStore*& result);
    // Weighs, picks and writes. False, with nothing written, without three
    // criteria weights or with fewer result layers than source layers.
    bool process();

private:
    struct WeightedLayer {
        StoreCore::DataStore* layer;
        int type;
        double weight;
    };

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    double m_bufferDistance = 50.0;
    std::vector<WeightedLayer> m_weighted;
    std::vector<double> m_criteria;
    int m_targetCount = 0;
    std::string m_districtField;
};

} // namespace CartoKernel
} // namespace Vel
