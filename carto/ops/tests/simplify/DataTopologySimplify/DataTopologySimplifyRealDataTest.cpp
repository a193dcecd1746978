// Real coverages through the topology simplification: the Czech parcels at
// 1 m, the US counties at 1 km and the Liechtenstein land use with its roads
// and waterways (the waterways as river layer). The topologies stay
// consistent, the polygon layers keep their cover within the band the
// tolerance allows and without overlaps, feature counts are kept but for
// collapsed features, every output opens in ogrinfo and a second run
// writes the same layers.

#include "../../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/simplify/DataTopologySimplify.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#ifdef VEL_TEST_HAVE_TOPOLOGY_CHECK
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#endif

// Under the sanitizers the counties and the Liechtenstein layers are cut to
// a western window and the second run is left out.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_TOPO_SIMPLIFY_SANITIZED 1
#endif
#endif
#ifdef VEL_TOPO_SIMPLIFY_SANITIZED
const double kTopoSimplifyCountyShare = 0.15;
const double kTopoSimplifyLiechtensteinShare = 0.2;
const bool kTopoSimplifyRepeat = false;
#else
const double kTopoSimplifyCountyShare = 1.0;
const double kTopoSimplifyLiechtensteinShare = 1.0;
const bool kTopoSimplifyRepeat = true;
#endif

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataTopologySimplify;

class DataTopologySimplifyRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    // The features of the layer west of the x value, in a new layer
    // (geometries only).
    DataStore* westernCopy(DataStore* source, const char* name, double westOf)
    {
        return copyFeaturesWestOf(source, resultLayer(name, source->GetFeatureSchema()->GetGeomType()), westOf);
    }

    struct Run {
        std::vector<DataStore*> outputs;
        std::vector<std::string> names;
        std::size_t arcsBefore = 0;
        std::size_t arcsAfter = 0;
    };

    // One simplification of the sources (method 3) into new outputs.
    Run simplifyRun(const std::vector<DataStore*>& sources, double epsilon, DataStore* river = nullptr,
                    unsigned char selfCorrectMode = 0, double minOffset = 0.0)
    {
        Run run;
        DataTopologySimplify op;
        op.setSelfCorrectMode(selfCorrectMode);
        op.setMinOffsetDis(minOffset);
        for (DataStore* source : sources) {
            run.names.push_back("simplified" + std::to_string(m_runs++));
            run.outputs.push_back(resultLayer(run.names.back().c_str(), source->GetFeatureSchema()->GetGeomType()));
            op.addSourceDataStore(source);
            op.addOutputDataStore(run.outputs.back());
        }
        if (river != nullptr)
            op.addCorrectRiverSimplifyDataStore(river);
        op.setSimplifyType(3);
        op.setEpsilon(epsilon);
        op.setFuzzyTolerance(0.001);
        EXPECT_TRUE(op.buildTopology()) << LastError::text();
        if (op.getTopology() == nullptr)
            return run;
        run.arcsBefore = op.getTopology()->getTopoArcsSize();
        EXPECT_TRUE(op.simplify()) << LastError::text();
        run.arcsAfter = op.getTopology()->getTopoArcsSize();
#ifdef VEL_TEST_HAVE_TOPOLOGY_CHECK
        RefineKernel::TopologyCheck check;
        check.setTopology(op.getTopology());
        check.setOutPutInfoFlag(true);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
#endif
        EXPECT_TRUE(op.exportResult()) << LastError::text();
        for (const std::string& name : run.names)
            expectOpensWithOgrinfo(name.c_str());
        return run;
    }

    // The writer gives a multi-polygon one feature per part and a polygon
    // cut by lines of other layers one per face: the counts are those of a
    // run with tolerance 0, less the features that lost their arcs.
    static void expectCountsKept(const Run& unsimplified, const Run& run, const char* what)
    {
        ASSERT_EQ(run.outputs.size(), unsimplified.outputs.size());
        for (std::size_t i = 0; i < run.outputs.size(); ++i) {
            const std::size_t before = featureIdsOf(unsimplified.outputs[i]).size();
            const std::size_t after = featureIdsOf(run.outputs[i]).size();
            EXPECT_GT(after, 0u) << what << " " << i;
            if (run.arcsAfter == run.arcsBefore) {
                EXPECT_EQ(after, before) << what << " " << i;
            } else {
                EXPECT_LE(after, before) << what << " " << i;
            }
        }
    }

    // The polygon layer's cover: union area within the band the tolerance
    // sweeps along the boundary and no overlaps between output polygons.
    void expectCoverKept(DataStore* source, const Run& unsimplified, const Run& run, double epsilon,
                         const char* what)
    {
        const std::size_t in = featureIdsOf(source).size();
        const std::size_t out = featureIdsOf(run.outputs[0]).size();
        expectCountsKept(unsimplified, run, what);
        RecordProperty(std::string(what) + "Features", std::to_string(in) + " -> " + std::to_string(out));
        RecordProperty(std::string(what) + "Arcs", std::to_string(run.arcsBefore) + " -> "
                                                       + std::to_string(run.arcsAfter));
#ifdef VEL_TEST_HAVE_GEOS
        TopoOpsGeos geos;
        std::vector<GEOSGeometry*> polygons = geos.read(source);
        for (GEOSGeometry*& polygon : polygons)
            if (GEOSisValid_r(geos.handle, polygon) != 1)
                polygon = geos.keep(GEOSMakeValid_r(geos.handle, polygon));
        double length = 0.0;
        double area = 0.0;
        GEOSGeometry* cover = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(polygons)));
        ASSERT_NE(cover, nullptr) << what;
        GEOSArea_r(geos.handle, cover, &area);
        GEOSGeometry* outline = geos.keep(GEOSBoundary_r(geos.handle, cover));
        GEOSLength_r(geos.handle, outline, &length);
        // A simplified outline stays within the tolerance of the old one.
        const double band = area > 0.0 ? length * epsilon / area : 0.0;
        expectSameCoverWithoutOverlap({source}, {run.outputs[0]}, what, band, false);
#endif
    }

    int m_runs = 0;
};

TEST_F(DataTopologySimplifyRealDataTest, CzechParcelsAtOneMetre)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    if (parcels == nullptr)
        GTEST_SKIP() << "the cadastral data are missing";
    const Run unsimplified = simplifyRun({parcels}, 0.0);
    const Run run = simplifyRun({parcels}, 1.0);
    expectCoverKept(parcels, unsimplified, run, 1.0, "parcels");
    if (!kTopoSimplifyRepeat)
        return;
    const Run again = simplifyRun({parcels}, 1.0);
    EXPECT_EQ(wktsOf(again.outputs[0]), wktsOf(run.outputs[0])) << "a second run writes the same layer";
}

TEST_F(DataTopologySimplifyRealDataTest, UsCountiesAtOneKilometre)
{
    DataStore* all = realLayer("us-counties", "counties");
    if (all == nullptr)
        GTEST_SKIP() << "the county data are missing";
    DataStore* counties = kTopoSimplifyCountyShare < 1.0
                              ? westernCopy(all, "westCounties", westOfShare(all, kTopoSimplifyCountyShare))
                              : all;
    ASSERT_NE(counties, nullptr);
    const Run unsimplified = simplifyRun({counties}, 0.0);
    const Run run = simplifyRun({counties}, 1000.0);
    expectCoverKept(counties, unsimplified, run, 1000.0, "counties");
}

#ifdef VEL_TEST_HAVE_GEOS
// The features of every simplified arc repaired, feature by feature and
// over the whole topology, with a min offset of 1 m: no more GEOS-invalid
// outputs than without the repair.
TEST_F(DataTopologySimplifyRealDataTest, RepairMakesNoMoreInvalidCounties)
{
    DataStore* all = realLayer("us-counties", "counties");
    if (all == nullptr)
        GTEST_SKIP() << "the county data are missing";
    DataStore* counties = westernCopy(all, "repairCounties", westOfShare(all, kTopoSimplifyCountyShare * 0.5));
    ASSERT_NE(counties, nullptr);
    const auto invalidOf = [](DataStore* store) {
        TopoOpsGeos geos;
        int invalid = 0;
        for (GEOSGeometry* geometry : geos.read(store))
            invalid += GEOSisValid_r(geos.handle, geometry) != 1 ? 1 : 0;
        return invalid;
    };
    const Run plain = simplifyRun({counties}, 2000.0);
    const Run repaired = simplifyRun({counties}, 2000.0, nullptr,
                                     DataTopologySimplify::kRepairFeatures | DataTopologySimplify::kRepairTopology
                                         | DataTopologySimplify::kRepairEverySimplified,
                                     1.0);
    const int before = invalidOf(plain.outputs[0]);
    const int after = invalidOf(repaired.outputs[0]);
    EXPECT_LE(after, before);
    RecordProperty("invalidWithoutRepair", before);
    RecordProperty("invalidWithRepair", after);
}
#endif

TEST_F(DataTopologySimplifyRealDataTest, LiechtensteinLandUseRoadsAndWaterways)
{
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    DataStore* roads = realLayer("liechtenstein", "roads");
    DataStore* waterways = realLayer("liechtenstein", "waterways");
    if (landuse == nullptr || roads == nullptr || waterways == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    if (kTopoSimplifyLiechtensteinShare < 1.0) {
        const double westOf = westOfShare(landuse, kTopoSimplifyLiechtensteinShare);
        landuse = westernCopy(landuse, "westLanduse", westOf);
        roads = westernCopy(roads, "westRoads", westOf);
        waterways = westernCopy(waterways, "westWaterways", westOf);
        ASSERT_NE(waterways, nullptr);
    }
    const std::vector<DataStore*> sources = {landuse, roads, waterways};
    const Run unsimplified = simplifyRun(sources, 0.0, waterways);
    const Run run = simplifyRun(sources, 5.0, waterways);
    expectCountsKept(unsimplified, run, "liechtenstein");
    for (std::size_t i = 0; i < sources.size(); ++i)
        RecordProperty("liechtensteinFeatures" + std::to_string(i),
                       std::to_string(featureIdsOf(sources[i]).size()) + " -> "
                           + std::to_string(featureIdsOf(run.outputs[i]).size()));
    if (!kTopoSimplifyRepeat)
        return;
    const Run again = simplifyRun(sources, 5.0, waterways);
    for (std::size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(wktsOf(again.outputs[i]), wktsOf(run.outputs[i])) << "a second run writes the same layer " << i;
}

} // namespace
} // namespace CartoTopologyTests
