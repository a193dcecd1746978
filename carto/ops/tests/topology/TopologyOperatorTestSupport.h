#pragma once

// Fixtures of the topology operator tests: the overlay's topology operator
// fixtures (a private provider folder, layers from WKT, saved topologies,
// GEOS checks) plus the files a debug dump leaves and the ids of a layer.

#include "../../../../overlay/tests/topoops/TopoOpsTestSupport.h"

#ifdef VEL_TEST_HAVE_TOPOLOGY_CHECK
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace CartoTopologyTests {

using namespace TopoOpsTests;

// The names of the files in the folder that begin with the prefix, sorted.
inline std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A topology with arcs that passes the refinement kernel's consistency
// check (when the tests link it).
inline void expectTopologyConsistent(Algorithm::Topology* topology, const char* what)
{
    ASSERT_NE(topology, nullptr) << what;
    EXPECT_GT(topology->getTopoArcsSize(), 0u) << what;
#ifdef VEL_TEST_HAVE_TOPOLOGY_CHECK
    RefineKernel::TopologyCheck check;
    check.setTopology(topology);
    check.setOutPutInfoFlag(true);
    EXPECT_TRUE(check.getTopoCheckResult()) << what << ": " << check.getDiagnostics();
#endif
}

// Every feature id of the store, ascending.
inline std::vector<int> featureIdsOf(DataStore* store)
{
    StoreCoreVectorT<int> ids = store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
    std::vector<int> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The source's features the test accepts written into layer (made by the
// caller like the source): whole features under new ids, or with
// withAttributes false their geometries alone; the layer, read from its
// start, or null when none was made.
inline DataStore* copyFeaturesWhere(DataStore* source, DataStore* layer,
                                    const std::function<bool(Feature*)>& accept, bool withAttributes)
{
    if (layer == nullptr)
        return nullptr;
    layer->SetUpdateSpatialIndex(false);
    source->ResetReading();
    while (Feature* feature = source->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr && accept(feature)) {
            if (withAttributes) {
                feature->SetFID(-1);
                EXPECT_GE(layer->InsertFeature(feature), 0);
            } else {
                Feature target(-1, "", layer->GetFeatureSchema());
                target.FillDefault();
                target.SetGeometry(feature->GetGeometry(), false);
                EXPECT_GE(layer->InsertFeature(&target), 0);
            }
        }
        Feature::DestroyFeature(feature);
    }
    source->ResetReading();
    layer->SetUpdateSpatialIndex(true);
    layer->ResetReading();
    return layer;
}

// Whether the feature lies wholly west of the x value.
inline bool liesWestOf(Feature* feature, double westOf)
{
    return feature->GetGeometry()->getEnvelope().getMaxX() <= westOf;
}

// The x value west of which lies the share of the store's extent.
inline double westOfShare(DataStore* store, double share)
{
    const Geometries::Envelope extent = store->GetExtent(true);
    return extent.getMinX() + extent.getWidth() * share;
}

// The source's features west of the x value copied into layer (see
// copyFeaturesWhere).
inline DataStore* copyFeaturesWestOf(DataStore* source, DataStore* layer, double westOf, bool withAttributes = false)
{
    return copyFeaturesWhere(
        source, layer, [westOf](Feature* feature) { return liesWestOf(feature, westOf); }, withAttributes);
}

#ifdef VEL_TEST_HAVE_GEOS
// Union area within areaShare of the (repaired) source's, every polygon valid (unless
// not required), no two
// polygons of the results overlapping in area unless they are the same
// polygon written twice, which is counted.
inline int expectSameCoverWithoutOverlap(const std::vector<DataStore*>& sources,
                                          const std::vector<DataStore*>& results, const char* what,
                                          double areaShare, bool requireValid = true)
{
    TopoOpsGeos geos;
    std::vector<GEOSGeometry*> written;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::vector<GEOSGeometry*> in = geos.read(sources[i]);
        // A source published invalid (a self-touching ring) is measured
        // repaired: GEOS cannot union it as it stands.
        for (GEOSGeometry*& source : in)
            if (GEOSisValid_r(geos.handle, source) != 1)
                source = geos.keep(GEOSMakeValid_r(geos.handle, source));
        const std::vector<GEOSGeometry*> out = geos.read(results[i]);
        EXPECT_FALSE(out.empty()) << what << " " << i;
        if (requireValid) {
            EXPECT_TRUE(geos.allValid(out)) << what << " " << i;
        }
        double inArea = 0.0;
        double outArea = 0.0;
        GEOSArea_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(in))), &inArea);
        GEOSArea_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(out))), &outArea);
        EXPECT_NEAR(outArea, inArea, inArea * areaShare) << what << " " << i;
        written.insert(written.end(), out.begin(), out.end());
    }
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    for (std::size_t i = 0; i < written.size(); ++i)
        GEOSSTRtree_insert_r(geos.handle, tree, written[i], reinterpret_cast<void*>(i));
    struct Query {
        TopoOpsGeos* geos;
        const std::vector<GEOSGeometry*>* written;
        std::size_t self;
        int overlaps;
        int twice;
    } query{&geos, &written, 0, 0, 0};
    for (std::size_t i = 0; i < written.size(); ++i) {
        query.self = i;
        GEOSSTRtree_query_r(
            geos.handle, tree, written[i],
            [](void* item, void* data) {
                Query& q = *static_cast<Query*>(data);
                const std::size_t other = reinterpret_cast<std::size_t>(item);
                if (other <= q.self)
                    return;
                GEOSGeometry* shared =
                    GEOSIntersection_r(q.geos->handle, (*q.written)[q.self], (*q.written)[other]);
                double area = 0.0;
                if (shared != nullptr) {
                    GEOSArea_r(q.geos->handle, shared, &area);
                    GEOSGeom_destroy_r(q.geos->handle, shared);
                }
                if (area <= 1e-6)
                    return;
                if (GEOSEquals_r(q.geos->handle, (*q.written)[q.self], (*q.written)[other]) == 1)
                    ++q.twice;
                else
                    ++q.overlaps;
            },
            &query);
    }
    GEOSSTRtree_destroy_r(geos.handle, tree);
    EXPECT_EQ(query.overlaps, 0) << what;
    return query.twice;
}
#endif


} // namespace CartoTopologyTests
