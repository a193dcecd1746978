#include "PointPickLayers.h"

#include "PointRepresentatives.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

namespace {

// The picked features are fetched this many FIDs at a time.
constexpr std::size_t kPickWriteBlock = 10240;

} // namespace

void PointPickLayers::collect(const StoreCoreVectorT<DataStore*>& sources, const char* priorField)
{
    m_layers.clear();
    m_layers.resize(sources.size());
    for (std::size_t k = 0; k < sources.size(); ++k) {
        Layer& layer = m_layers[k];
        layer.tree.reset(new Algorithm::RTree<int>());
        DataStore* store = sources[k];
        if (store == nullptr)
            continue;
        const int field = priorField != nullptr ? findFieldIndex(store, priorField) : -1;
        layer.hasValues = field >= 0;
        PointRepresentatives::readLayerPoints(store, field, [&](const StoreCore::Feature& feature, double x, double y) {
            layer.xs.push_back(x);
            layer.ys.push_back(y);
            layer.fids.push_back(feature.FID());
            if (layer.hasValues) {
                double value = -1.0;
                if (!fieldNumber(feature, field, value, true))
                    value = -1.0;
                layer.values.push_back(value);
            }
        });
        std::vector<Algorithm::RTreeRect> rects(layer.xs.size());
        std::vector<int> ids(layer.xs.size());
        for (std::size_t i = 0; i < layer.xs.size(); ++i) {
            rects[i] = Algorithm::RTreeRect{{layer.xs[i], layer.ys[i]}, {layer.xs[i], layer.ys[i]}};
            ids[i] = static_cast<int>(i);
        }
        layer.tree->bulkLoad(rects, ids);
    }
}

std::size_t PointPickLayers::pointCount() const
{
    std::size_t count = 0;
    for (const Layer& layer : m_layers)
        count += layer.xs.size();
    return count;
}

void PointPickLayers::pointsInSquare(std::size_t layer, double x, double y, double half, std::vector<int>& out) const
{
    out.clear();
    const Layer& own = m_layers[layer];
    if (own.xs.empty())
        return;
    const double low[2] = {x - half, y - half};
    const double high[2] = {x + half, y + half};
    own.tree->searchRect(low, high, out);
    std::sort(out.begin(), out.end());
}

void PointPickLayers::pickFirst(std::vector<PointPickCandidate>& candidates, bool descending)
{
    if (candidates.empty())
        return;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [descending](const PointPickCandidate& a, const PointPickCandidate& b) {
                         if (a.key1 != b.key1)
                             return descending ? a.key1 > b.key1 : a.key1 < b.key1;
                         return a.key2 < b.key2;
                     });
    m_layers[candidates.front().layer].picked.insert(candidates.front().position);
}

bool PointPickLayers::writePicks(const StoreCoreVectorT<DataStore*>& sources,
                                 const StoreCoreVectorT<DataStore*>& outputs) const
{
    for (std::size_t k = 0; k < outputs.size() && k < sources.size(); ++k) {
        const Layer& layer = m_layers[k];
        if (outputs[k] == nullptr || sources[k] == nullptr || layer.xs.empty())
            continue;
        std::vector<PointRepresentatives::ChosenPoint> chosen;
        chosen.reserve(layer.picked.size());
        for (const std::size_t position : layer.picked)
            chosen.push_back({layer.fids[position], layer.xs[position], layer.ys[position]});
        if (!PointRepresentatives::writeChosen(sources[k], outputs[k], chosen, kPickWriteBlock))
            return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
