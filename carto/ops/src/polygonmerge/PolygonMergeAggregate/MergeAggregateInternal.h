#pragma once

// What the exports of PolygonMergeAggregate share: the classes of the
// single-layer export, the combined features of the several-layer export,
// the polygon parts handed to the aggregation and the interior points that
// tell which members a result holds.

#include <CartoOps/polygonmerge/PolygonMergeAggregate/PolygonMergeAggregate.h>

#include "../PolygonMergeSupport.h"

#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/Feature.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using MergeAggregateGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

struct MergeAggregateFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using MergeAggregateFeature = std::unique_ptr<StoreCore::Feature, MergeAggregateFeatureDeleter>;

struct PolygonMergeAggregate::Classes {
    std::vector<StoreCore::StoreCoreVectorT<int>> ids;
    // Parallel to ids once built; null where a class has no region.
    std::vector<const Geometries::Geometry*> regions;
    // The tool regions, which the operator owns for the export.
    std::vector<MergeAggregateGeometry> owned;
};

struct PolygonMergeAggregate::Combined {
    // Every feature with a geometry of every source layer, in layer order
    // and reading order within a layer; a position names one for the run.
    std::vector<MergeAggregateFeature> features;
    std::vector<std::pair<int, int>> origins; // layer index, FID
};

// Clones of the polygon parts of the geometries, each with the owner it
// came from, and an index of interior points of every part: a result of
// the aggregation holds the members whose points it meets.
class MergeAggregateParts {
public:
    MergeAggregateParts();
    void add(const Geometries::Geometry* geometry, int owner, bool withPoints);
    Geometries::GeoVectorT<Geometries::Geometry*> takeParts();
    const std::vector<int>& owners() const { return m_owners; }
    // Owners of the points the result meets (contains with contains set,
    // else intersects), each once, in the order found.
    std::vector<int> ownersIn(const Geometries::Geometry* result, bool contains, bool firstOnly);

private:
    Geometries::GeoVectorT<Geometries::Geometry*> m_parts;
    std::vector<int> m_owners;
    std::vector<MergeAggregateGeometry> m_points;
    std::map<const Geometries::Geometry*, int> m_pointOwners;
    PolygonMergeIndex m_index;
};

} // namespace CartoKernel
} // namespace Vel
