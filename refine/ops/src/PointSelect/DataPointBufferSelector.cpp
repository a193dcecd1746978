/*
 * Picks source points around the points of restrict layers and writes the picks to the output
 * layers. The source layers are first collected as plain coordinates and values; then, for a
 * restrict point, the source points in the square around it become candidates with two sort keys,
 * and a pick is made among them. The mode bits decide whether values or distance lead the keys and
 * which way they sort. Nothing is written until all restrict layers have been read.
 */
#include <RefineOps/PointSelect/DataPointBufferSelector.h>

#include "PointPickLayers.h"
#include "PointRepresentatives.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr std::size_t kBufferSelectHighFirst = 1;
constexpr std::size_t kBufferSelectNearValue = 2;
constexpr std::size_t kBufferSelectFarValue = 4;

} // namespace

// Builds the sort keys of one candidate, where d is the squared distance. Without layer values the
// distance leads alone; otherwise a value leads and the distance comes second. With mode 2, a
// value of 7, a restrict value of 10 and d = 25 the keys are {3, 25}; with mode 1 they are {7,
// 25}.
BufferSelectKeys bufferSelectKeys(std::size_t priorMode, bool layerHasValues, double value, bool restrictHasValue,
                                  double restrictValue, double d)
{
    if (!layerHasValues)
        return {d, 0.0};
    if ((priorMode & (kBufferSelectNearValue | kBufferSelectFarValue)) != 0 && restrictHasValue)
        return {std::fabs(restrictValue - value), d};
    return {value, d};
}

// The near mode alone stays ascending, since its smallest difference is the best. Without values
// the first key is a distance, so the order is ascending whatever the mode says.
bool bufferSelectDescending(std::size_t priorMode, bool anyWithValues)
{
    return anyWithValues && (priorMode & (kBufferSelectHighFirst | kBufferSelectFarValue)) != 0;
}

DataPointBufferSelector* DataPointBufferSelector::create()
{
    return new DataPointBufferSelector();
}

void DataPointBufferSelector::destroy(DataPointBufferSelector*& object)
{
    delete object;
    object = nullptr;
}

void DataPointBufferSelector::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

void DataPointBufferSelector::addRestrictLayer(DataStore* store)
{
    if (store != nullptr)
        m_restrictLayers.push_back(store);
}

void DataPointBufferSelector::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputLayers.push_back(store);
}

void DataPointBufferSelector::setPriorName(const char* name)
{
    m_priorName = name != nullptr ? name : "";
}

void DataPointBufferSelector::setRestrictPriorName(const char* name)
{
    m_restrictPriorName = name != nullptr ? name : "";
}

// Clears the layer lists alone; the field names stay set for the next run.
void DataPointBufferSelector::reset()
{
    m_sourceLayers.clear();
    m_restrictLayers.clear();
    m_outputLayers.clear();
}

bool DataPointBufferSelector::select()
{
    if (m_restrictLayers.empty() || m_sourceLayers.empty() || m_outputLayers.empty())
        return LastError::fail("point buffer selection", "no restrict, source or output layer was given");
    PointPickLayers layers;
    layers.collect(m_sourceLayers, m_priorName.c_str());
    std::vector<int> found;
    std::vector<PointPickCandidate> candidates;
    for (DataStore* restrict : m_restrictLayers) {
        // The restrict layers fall back on the source layers' field name when they have none of
        // their own.
        const std::string& name = m_restrictPriorName.empty() ? m_priorName : m_restrictPriorName;
        const int field = findFieldIndex(restrict, name.c_str());
        PointRepresentatives::readLayerPoints(restrict, field, [&](const StoreCore::Feature& feature, double x,
                                                                   double y) {
            double c = -1.0;
            // A failed read may have touched c, so it is set again. The near and far keys are then
            // measured from -1: a source value of 7 gives 8.
            if (field < 0 || !fieldNumber(feature, field, c, true))
                c = -1.0;
            candidates.clear();
            bool anyWithValues = false;
            for (std::size_t k = 0; k < layers.layers().size(); ++k) {
                const PointPickLayers::Layer& layer = layers.layers()[k];
                layers.pointsInSquare(k, x, y, m_bufferWidth, found);
                for (const int i : found) {
                    const double dx = layer.xs[i] - x;
                    const double dy = layer.ys[i] - y;
                    const BufferSelectKeys keys =
                        bufferSelectKeys(m_priorMode, layer.hasValues, layer.hasValues ? layer.values[i] : 0.0,
                                         field >= 0, c, dx * dx + dy * dy);
                    // The pair of layer and point number leads back to the collected point, so
                    // both must index the same collection that writePicks() uses below.
                    candidates.push_back({k, static_cast<std::size_t>(i), keys.key1, keys.key2});
                    anyWithValues = anyWithValues || layer.hasValues;
                }
            }
            layers.pickFirst(candidates, bufferSelectDescending(m_priorMode, anyWithValues));
        });
    }
    if (!layers.writePicks(m_sourceLayers, m_outputLayers)) {
        LastError::addContext("point buffer selection", "writing the picked features");
        return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
