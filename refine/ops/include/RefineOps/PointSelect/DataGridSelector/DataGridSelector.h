#pragma once

// Thins the features of one or more source layers on a regular grid.
// Every feature becomes its representative points (one a part); a grid
// over the layers' common extent decides how many points each cell keeps,
// from the cell's own density, the layers' priorities and the configured
// rates; the points of a cell are picked so that they spread over it;
// constraint layers are kept whole and push the other layers' points away;
// each kept point brings its feature, or the part it stands for, into the
// output paired with its source layer. The minimum-distance mode keeps
// points by their spacing alone, earlier layers winning.
//
// Life cycle: create, the setters and adders, select (again, if wanted:
// it starts from the grid counts and quotas the last run derived), destroy.
// Layers are shared, never owned. select answers false, with the reason in
// StoreCore::LastError, when the lists do not pair up, when neither a grid
// nor a quota can be determined, when a single layer gives no candidate or
// when a feature cannot be written.

#include <RefineOps/PointSelect/DataGridSelector/GridCellPicker.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataGridSelector {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataGridSelector* create();
    static void destroy(DataGridSelector*& selector);

    // The source layers become exactly this one, with prior 1.
    void setSourceLayer(StoreCore::DataStore* store);
    // The output layers become exactly this one.
    void setOutputLayer(StoreCore::DataStore* store);
    // In priority order, highest first; null layers are ignored.
    void addSourceLayer(StoreCore::DataStore* store, double prior);
    void addOutputLayer(StoreCore::DataStore* store);
    // Has an effect only for a layer that is also a source layer.
    void addConstraintLayer(StoreCore::DataStore* store);
    // Ignored for a null layer or a rate of 0 or less.
    void setLayerSelectRate(StoreCore::DataStore* store, double rate);

    void setGridWidthNum(int count) { m_gridWidthNum = count; }
    void setGridHeightNum(int count) { m_gridHeightNum = count; }
    void setGridSelNum(int count) { m_gridSelNum = count; }
    void setGridSelMaxNum(int count) { m_gridSelMaxNum = count; }
    void setWholeSelcetNum(int count) { m_wholeSelectNum = count; }
    void setGridSize(double size) { m_gridSize = size; }
    void setSelRate(double rate) { m_selRate = rate; }
    void setSelMaxRate(double rate) { m_selMaxRate = rate; }
    void setMinDistance(double distance) { m_minDistance = distance; }
    void setHasBlankRate(double rate) { m_blankRate = rate; }
    void setGridPrior(bool gridPrior) { m_gridPrior = gridPrior; }
    void setSortPriorWithFeatureCount(bool sort) { m_sortPriorWithFeatureCount = sort; }
    void setSelectNumLayerAverage(bool average) { m_selectNumLayerAverage = average; }
    void setOnlyMinDistanceValid(bool only) { m_onlyMinDistanceValid = only; }
    // GridQuota::kScaleDenseCells and kScaleSparseCells.
    void setSelNumScaleMode(std::size_t mode) { m_selNumScaleMode = mode; }
    // Null stores "".
    void setRemoveEqualAtrributeField(const char* field);
    // The top-up draws of the cell picking repeat exactly for one seed.
    void setRandomSeed(std::uint32_t seed) { m_picker.setSeed(seed); }

    // Empties the layer lists, the constraint set and the rate map; every
    // scalar setting stays.
    void reset();

    bool select();

    const StoreList& getSourceLayers() const { return m_sourceLayers; }
    const StoreList& getOutputLayers() const { return m_outputLayers; }
    const std::vector<double>& getPriors() const { return m_priors; }
    int getGridWidthNum() const { return m_gridWidthNum; }
    int getGridHeightNum() const { return m_gridHeightNum; }
    int getGridSelNum() const { return m_gridSelNum; }
    int getGridSelMaxNum() const { return m_gridSelMaxNum; }
    // Whether the last select ran the single-layer pass.
    bool isSingleLayer() const { return m_singleLayer; }

private:
    struct Candidate {
        double x;
        double y;
        int fid;
    };

    bool processGridParameter(const Geometries::Envelope& extent);
    void processRemoveEqualAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& ids) const;
    bool singleLayerSelect();
    bool mutltiLayerSelect();
    bool bufferSelect();

    StoreCore::DataStore* m_sourceLayer = nullptr;
    StoreCore::DataStore* m_outputLayer = nullptr;
    StoreList m_sourceLayers;
    std::vector<double> m_priors;
    StoreList m_outputLayers;
    int m_gridWidthNum = 0;
    int m_gridHeightNum = 0;
    int m_gridSelNum = 0;
    int m_gridSelMaxNum = 0;
    int m_wholeSelectNum = 0;
    double m_cellMean = 0.0;
    double m_cellDeviation = 0.0;
    double m_gridSize = 0.0;
    double m_selRate = 0.0;
    double m_selMaxRate = 0.0;
    double m_minDistance = 0.0;
    double m_blankRate = 0.8;
    bool m_singleLayer = true;
    bool m_sortPriorWithFeatureCount = false;
    bool m_gridPrior = true;
    bool m_selectNumLayerAverage = false;
    bool m_onlyMinDistanceValid = false;
    std::size_t m_selNumScaleMode = 0;
    std::string m_removeEqualField;
    StoreCore::StoreCoreVectorT<int> m_candidateIds;
    std::set<StoreCore::DataStore*> m_constraintLayers;
    std::map<StoreCore::DataStore*, double> m_layerSelectRates;
    GridCellPicker m_picker;
};

} // namespace RefineOps
} // namespace Vel
