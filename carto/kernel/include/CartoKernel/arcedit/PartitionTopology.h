#pragma once

// Divides the features of chosen layers of a topology among district
// polygons, so that each district can be processed with its own parameter
// record; features in no district go with the default record. Records are
// opaque pointers owned by the caller, as are the topology and the district
// geometries.
//
// Result layout: with n restrict layers, the ID list of partition j and
// layer k is entry j * n + k of getPartitionFIDs(); partition j's record is
// entry j of getPartitionParameters(). IDs of a list are distinct and
// ascending. Partitions that meet no feature are dropped with their record.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class PartitionTopology {
public:
    PartitionTopology() = default;
    PartitionTopology(const PartitionTopology&) = default;
    PartitionTopology& operator=(const PartitionTopology&) = default;
    ~PartitionTopology() = default;

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setRestrictLayerIDs(Algorithm::AlgorithmVectorT<int>& layerIds) { m_restrictLayerIds = layerIds; }
    Algorithm::AlgorithmVectorT<int>& getRestrictLayerIDs() { return m_restrictLayerIds; }
    void setDistrictGeometries(Geometries::GeoVectorT<Geometries::Geometry*>& districts) { m_districts = districts; }
    void setPartitionParameters(Algorithm::AlgorithmVectorT<void*>& parameters) { m_parameters = parameters; }
    Algorithm::AlgorithmVectorT<void*>& getPartitionParameters() { return m_parameters; }
    void setDefaultParameter(void* parameter) { m_defaultParameter = parameter; }

    // Computes the partitions once; a second call appends again. A null
    // district keeps its place with empty lists, so it is dropped together
    // with its own record and later districts stay paired with theirs.
    void dealPartitionParameters();

    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> >& getPartitionFIDs() { return m_partitionFIDs; }

private:
    Algorithm::Topology* m_topology = nullptr;
    Geometries::GeoVectorT<Geometries::Geometry*> m_districts;
    Algorithm::AlgorithmVectorT<int> m_restrictLayerIds;
    Algorithm::AlgorithmVectorT<void*> m_parameters;
    void* m_defaultParameter = nullptr;
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> > m_partitionFIDs;
};

} // namespace CartoKernel
} // namespace Vel
