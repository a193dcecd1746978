/*
 * Holds the geometry tools that the merge passes share, each made when its accessor is first
 * called and returned again on later calls. An accessor hands out a reference while the struct
 * keeps ownership, so a caller must not destroy a tool. At the end of a job clear() empties tools
 * without freeing them, and the next job goes on with the same instances. Settings such as
 * tolerances are given by the code that uses a tool, not here.
 */
#pragma once

// The tools of the iterative merge, made on first use and kept across the
// jobs of a run. Internal to DataIterateBufferMerge.

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/network/CriticMethodWeight.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>

#include "IterateMergeJob.h"

namespace Vel {
namespace OverlayOps {

struct IterateMergeJob::Tools {
    // The release function is a template argument because Topology is released by destroyTopology
    // and the others by destroy. It takes the pointer by reference, and the named parameter of the
    // call operator gives that reference something to bind to.
    template <class T, void (*Destroy)(T*&)>
    struct Destroyer {
        void operator()(T* object) const { Destroy(object); }
    };
    template <class T, void (*Destroy)(T*&)>
    using Owned = std::unique_ptr<T, Destroyer<T, Destroy> >;

    Owned<CartoKernel::GeometryRTree, &CartoKernel::GeometryRTree::destroy> rtree;
    Owned<CartoKernel::GeometryUtilBufferNormalize, &CartoKernel::GeometryUtilBufferNormalize::destroy> normalize;
    Owned<CartoKernel::AggregateGeos, &CartoKernel::AggregateGeos::destroy> aggregateGeos;
    Owned<Algorithm::Topology, &Algorithm::Topology::destroyTopology> topology;
    Owned<CartoKernel::CriticMethodWeight, &CartoKernel::CriticMethodWeight::destroy> criticWeight;
    Owned<RefineKernel::PolygonAdjoinRecognize, &RefineKernel::PolygonAdjoinRecognize::destroy> adjoinRecognize;
    Owned<Algorithm::PolygonSetOperator, &Algorithm::PolygonSetOperator::destroy> setOperator;

    CartoKernel::GeometryRTree& index()
    {
        if (!rtree)
            rtree.reset(CartoKernel::GeometryRTree::create());
        return *rtree;
    }
    CartoKernel::GeometryUtilBufferNormalize& buffer()
    {
        if (!normalize)
            normalize.reset(CartoKernel::GeometryUtilBufferNormalize::create());
        return *normalize;
    }
    CartoKernel::AggregateGeos& aggregate()
    {
        if (!aggregateGeos)
            aggregateGeos.reset(CartoKernel::AggregateGeos::create());
        return *aggregateGeos;
    }
    Algorithm::Topology& edgeTopology()
    {
        if (!topology)
            topology.reset(Algorithm::Topology::createTopology());
        return *topology;
    }
    CartoKernel::CriticMethodWeight& critic()
    {
        if (!criticWeight)
            criticWeight.reset(CartoKernel::CriticMethodWeight::create());
        return *criticWeight;
    }
    RefineKernel::PolygonAdjoinRecognize& adjoin()
    {
        if (!adjoinRecognize)
            adjoinRecognize.reset(RefineKernel::PolygonAdjoinRecognize::create());
        return *adjoinRecognize;
    }
    Algorithm::PolygonSetOperator& polygonSet()
    {
        if (!setOperator)
            setOperator.reset(Algorithm::PolygonSetOperator::create());
        return *setOperator;
    }

    // Ends a job: the index emptied, the others reset.
    void clear()
    {
        // Only tools already made are touched, so ending a job does not create any. normalize and
        // setOperator stay as they are; cacMergeGeoConcave clears the set operator itself before
        // and after its tests.
        if (rtree)
            rtree->clear();
        if (aggregateGeos)
            aggregateGeos->reset();
        if (criticWeight)
            criticWeight->reset();
        if (adjoinRecognize)
            adjoinRecognize->reset();
        if (topology)
            topology->clear(false);
    }
};

} // namespace OverlayOps
} // namespace Vel
