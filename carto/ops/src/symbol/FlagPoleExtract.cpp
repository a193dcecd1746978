/*
 * Thins out flag poles in two steps. select() reads the poles of the source layer, links
 * neighbours into clusters through an R-tree, lets FlagPoleExtraction choose within each cluster
 * and keeps the chosen feature IDs in m_selected. exportResult() copies the features with those
 * IDs to a result layer, so select() has to run first. With an empty selection nothing is copied
 * and the layer form still succeeds.
 */
#include <CartoOps/symbol/FlagPoleExtract.h>

#include "../support/LayerPaths.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <OrnamentKernel/point/FlagPoleExtraction.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Point;
using StoreCore::DataStore;

namespace {

const char* const kFlagPoleOperation = "flag pole selection";
const std::uint64_t kFlagPoleCopyBlock = 10240;

typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> FlagPoleTree;

// Holds a copy of the position, so it stays valid after the reader's feature block is gone.
struct FlagPole {
    int fid;
    Point at;
};

// The pole's position: a point, or the first member of a multi point.
bool flagPolePoint(const Geometries::Geometry* geometry, Point& at)
{
    if (geometry == nullptr)
        return false;
    if (geometry->getGeometryType() == Geometries::GeometryType_Point) {
        at = *static_cast<const Point*>(geometry);
        return true;
    }
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const auto* points = static_cast<const Geometries::MultiPoint*>(geometry);
        if (points->getCount() == 0)
            return false;
        at = points->getPoint(0);
        return true;
    }
    return false;
}

} // namespace

bool FlagPoleExtract::select()
{
    // Cleared first, so a call that fails leaves no earlier selection behind for exportResult().
    m_selected.clear();
    if (m_source == nullptr)
        return StoreCore::LastError::fail(kFlagPoleOperation, "no source layer set");
    std::vector<FlagPole> poles;
    {
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(m_source);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features))
            for (StoreCore::Feature* feature : features) {
                Point at;
                if (feature != nullptr && flagPolePoint(feature->GetGeometry(), at))
                    poles.push_back(FlagPole{feature->FID(), at});
            }
    }
    FlagPoleTree tree;
    for (std::size_t i = 0; i < poles.size(); ++i) {
        // Each pole goes in as a zero-size box with its index in poles as payload, which is what
        // hits holds later.
        const double at[2] = {poles[i].at.getX(), poles[i].at.getY()};
        tree.insertRect(at, at, i);
    }
    // Neighbours chain: with a distance of 10, poles at 0, 8 and 16 form one cluster although the
    // outer two are 16 apart. A pole without neighbours is a cluster of one and goes through the
    // extraction too.
    const double d = m_distance;
    std::vector<bool> clustered(poles.size(), false);
    std::vector<std::size_t> hits;
    std::vector<std::size_t> cluster;
    std::vector<std::size_t> stack;
    std::vector<std::size_t> fresh;
    for (std::size_t seed = 0; seed < poles.size(); ++seed) {
        if (clustered[seed])
            continue;
        cluster.assign(1, seed);
        clustered[seed] = true;
        stack.assign(1, seed);
        // Depth first: the new neighbours of a pole join in reading order,
        // and each grows in turn before the next one.
        while (!stack.empty()) {
            const Point& from = poles[stack.back()].at;
            stack.pop_back();
            const double low[2] = {from.getX() - d, from.getY() - d};
            const double high[2] = {from.getX() + d, from.getY() + d};
            hits.clear();
            tree.searchRect(low, high, hits);
            // Sorting by index restores the reading order whatever order the tree answers in, and
            // so fixes the order in which the points reach the extraction.
            std::sort(hits.begin(), hits.end());
            fresh.clear();
            // The search covers a square whose corners lie 1.41 d away, so the distance itself is
            // tested as well. Marking a pole as soon as it is found keeps it from being stacked
            // twice.
            for (std::size_t hit : hits)
                if (!clustered[hit] && Algorithm::GeometryAlgorithm::cacPtDist(from, poles[hit].at, true) <= d) {
                    clustered[hit] = true;
                    fresh.push_back(hit);
                }
            cluster.insert(cluster.end(), fresh.begin(), fresh.end());
            // Pushing in reverse puts the lowest index on top: if pole 0 finds 1 and 4, the
            // cluster reads 0, 1, 4, and 1 grows before 4.
            stack.insert(stack.end(), fresh.rbegin(), fresh.rend());
        }
        OrnamentKernel::FlagPoleExtraction::PointList points;
        for (std::size_t member : cluster)
            points.push_back(poles[member].at);
        OrnamentKernel::FlagPoleExtraction extraction;
        extraction.setFlagPolePoints(points);
        extraction.setSelectPercentage(m_selectPercentage);
        extraction.selectData();
        OrnamentKernel::FlagPoleExtraction::PositionList chosen;
        extraction.getSelectResult(chosen);
        // Positions count within this cluster's point list, so they go through cluster to reach
        // poles; the points must therefore be passed in cluster order. Positions beyond the list
        // are ignored.
        for (std::uint64_t position : chosen)
            if (position < cluster.size())
                m_selected.push_back(poles[cluster[position]].fid);
    }
    return true;
}

bool FlagPoleExtract::exportResult(DataStore* result)
{
    if (result == nullptr || result->GetConnection() == nullptr || !result->GetConnection()->GetAccessUpdate()
        || result->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kFlagPoleOperation, "the result layer is missing or cannot be updated");
    if (m_source == nullptr)
        return StoreCore::LastError::fail(kFlagPoleOperation, "no source layer set");
    if (m_selected.empty())
        return true;
    return StoreTools::DataStoreSetup::convertDataStore(m_source, m_selected, result, kFlagPoleCopyBlock);
}

bool FlagPoleExtract::exportResult(const char* path)
{
    if (m_source == nullptr || !layerPathGiven(path))
        return StoreCore::LastError::fail(kFlagPoleOperation, "no source layer or no result path");
    LayerPaths layers;
    DataStore* result = layers.createOutput(m_source, path);
    if (result == nullptr)
        return layers.finish(false);
    // The output layer exists by now even if m_selected is empty. finish() receives the outcome of
    // the copy, just as it receives false when the layer could not be created.
    return layers.finish(exportResult(result));
}

} // namespace CartoKernel
} // namespace Vel
