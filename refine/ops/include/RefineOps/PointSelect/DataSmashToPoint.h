#pragma once

// The store side of a point-based selection: the features of several
// source layers reduced to weighted representative points (one a part),
// and the features of a chosen subset of those points written back into
// the output layers paired with the source layers, a multi-part feature as
// the part its point stands for. Any selection algorithm over weighted
// points can drive it.
//
// Life cycle: the adders and the field, entityToPoint (again appends), read
// getSmashPoints and choose, setSelectedResult, pointToEntity. Layers are
// shared, never owned. Both directions answer false, with the reason in
// StoreCore::LastError, when the lists do not pair up or there is no
// source layer; pointToEntity also when nothing is selected, when an index
// names no smashed point (before anything is written) or when a feature
// cannot be written.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

struct SmashPoint {
    double x;
    double y;
    // The prior of the point's layer.
    double weight;
    std::int32_t featureId;
    // The position of the point's source layer.
    std::uint16_t layerIndex;
};

class DataSmashToPoint {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataSmashToPoint* create();
    static void destroy(DataSmashToPoint*& smash);

    // Null layers are ignored.
    void addSourceLayer(StoreCore::DataStore* store, double prior);
    void addOutputLayer(StoreCore::DataStore* store);
    // Null stores "".
    void setRemoveEqualAtrributeField(const char* field);

    // Appends the representative points of every source layer.
    bool entityToPoint();
    // In creation order: a point's position is its index.
    const std::vector<SmashPoint>& getSmashPoints() const { return m_smashPoints; }
    // Replaces the selection by these indices, in this order.
    void setSelectedResult(const Algorithm::AlgorithmVectorT<std::size_t>& selected);
    // Writes the feature (or part) of every selected point, layer by layer;
    // an index selected twice writes twice.
    bool pointToEntity();

    // Empties the layer lists and the points; the selection and the field
    // stay.
    void reset();

private:
    bool checkLists() const;
    void processRemoveEqualAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& ids) const;

    StoreList m_sourceLayers;
    std::vector<double> m_priors;
    StoreList m_outputLayers;
    std::string m_removeEqualField;
    std::vector<SmashPoint> m_smashPoints;
    std::vector<std::size_t> m_selectedResult;
};

} // namespace RefineOps
} // namespace Vel
