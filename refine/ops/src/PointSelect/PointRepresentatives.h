#pragma once

// How the point selectors meet their stores: the candidate ids of a layer
// (every FID, less the features whose value of a field an earlier feature
// holds already), the representative points of those features read with
// the attributes switched off, and the chosen features written back, a
// multi-part feature as the part its point stands for.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace RefineOps {
namespace PointRepresentatives {

// Every FID of the layer.
StoreCore::StoreCoreVectorT<int> allFeatureIds(StoreCore::DataStore* store);
// Keeps of ids those that are the first feature of their value of field;
// nothing happens for an empty field or empty ids. No distinct value at all
// (a missing field) leaves no id.
void removeEqualAttribute(StoreCore::DataStore* store, const std::string& field, StoreCore::StoreCoreVectorT<int>& ids);

// Calls point(fid, x, y) for every representative point of the listed
// features, a multi-point's in part order, reading blockSize ids at a time
// by the layer's GetFeature, or through a block reader when byReader is
// set. The layer's attributes are ignored while it is read and restored
// after.
void readPoints(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& ids, std::size_t blockSize,
                bool byReader, const std::function<void(int, double, double)>& point);

// Calls point(feature, x, y) for every representative point of every
// feature of the layer, read by a block reader from the start, with the
// attributes switched off but for keptField (none when it is -1).
void readLayerPoints(StoreCore::DataStore* store, int keptField,
                     const std::function<void(const StoreCore::Feature&, double, double)>& point);

// A chosen point: the feature it stands for and where it is.
struct ChosenPoint {
    int fid;
    double x;
    double y;
};
// Writes the feature of every chosen point, in the order given, from source
// into output, blockSize at a time: a single-part feature as it is, a
// multi-part one as the first part its point meets (nothing when none
// does). Every written feature gets the output's schema and FID -1, so that
// a feature chosen twice is two new features. The output's spatial-index
// upkeep is off while writing. False, with the reason in LastError, when a
// feature cannot be written.
bool writeChosen(StoreCore::DataStore* source, StoreCore::DataStore* output, const std::vector<ChosenPoint>& chosen,
                 std::size_t blockSize);

// "layer <name>" for the reasons.
std::string layerLabel(const StoreCore::DataStore* store);

} // namespace PointRepresentatives
} // namespace RefineOps
} // namespace Vel
