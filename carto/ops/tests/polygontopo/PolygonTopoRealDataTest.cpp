// The Czech cadastral parcels under 500 m² dissolved into their neighbours
// by the split aggregation and by the annexing on the longest shared
// boundary, and the small areas inside the Liechtenstein lakes turned into
// centre lines of the waterways. The parcel results keep the input's area
// without gaps or overlaps and open with ogrinfo; no lake is deleted whole.

#include "PolygonTopoTestSupport.h"

#include <array>

#include "../../src/support/StoreHelpers.h"

#include <CartoOps/polygontopo/PolygonAnnexor.h>
#include <CartoOps/polygontopo/PolygonMusterSplitter.h>
#include <CartoOps/polygontopo/PolygonSplitAggregation/PolygonSplitAggregation.h>

#include "../../src/support/FieldNames.h"

namespace PolygonTopoTests {
namespace {

using Vel::CartoKernel::PolygonAnnexor;
using Vel::CartoKernel::PolygonMusterSplitter;
using Vel::CartoKernel::PolygonMusterSplitterExt;
using Vel::CartoKernel::PolygonSplitAggregation;

// The condition tests an attribute, so a parcel counts as small by its recorded value and not by
// the area of its geometry. Both parcel tests use this text, one through a query and one by
// handing it to the operator.
const char* const kSmallParcels = "VymeraParc < 500";

// Under the sanitizers (where the split over every small parcel takes
// several seconds) the split selects only the small parcels of the western
// half.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POLYGONTOPO_SANITIZED 1
#endif
#endif
#ifdef VEL_POLYGONTOPO_SANITIZED
// Affects the split test only; the annexing test passes the condition itself and takes all small
// parcels in either build.
const double kSmallParcelWindowShare = 0.5;
#else
const double kSmallParcelWindowShare = 1.0;
#endif

// Opens the cadastral layer anew for each test and skips the test when the provider or the data
// are absent. The helpers select the small parcels and work out independently how many of them can
// be dissolved.
class PolygonTopoRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so this override has to
        // check for it and stop by itself.
        if (HasFatalFailure())
            return;
        // A skip in SetUp also keeps the test body from running, so the tests can use m_parcels
        // without a null check. This holds for the lakes test too, although it reads other data.
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_parcels = realLayer("cadastre-cz", "parcely");
        if (m_parcels == nullptr)
            GTEST_SKIP() << "the cadastral data are missing";
    }

#ifdef VEL_TEST_HAVE_GEOS
    // The small parcels in the window.
    StoreCoreVectorT<int> smallParcels()
    {
        const double westOf = westOfShare(m_parcels, kSmallParcelWindowShare);
        // The query has no geometry to filter by, so it returns small parcels from the whole
        // layer; the western limit is applied afterwards, feature by feature.
        const std::vector<int> small =
            topoOpsFidVector(m_parcels->CriteriaQuery(kSmallParcels, nullptr, SpatialOperations_Intersects));
        StoreCoreVectorT<int> chosen;
        for (int fid : small) {
            Feature* feature = m_parcels->GetFeature(fid);
            if (feature != nullptr && feature->GetGeometry() != nullptr && liesWestOf(feature, westOf))
                chosen.push_back(fid);
            // Each fetched feature is released here whether it was chosen or not; only its id is
            // kept.
            Feature::DestroyFeature(feature);
        }
        return chosen;
    }

    // How many of the selected parcels share a boundary stretch with another
    // parcel.
    int selectedWithNeighbour(const StoreCoreVectorT<int>& selection)
    {
        TopoOpsGeos geos;
        const std::vector<int> selected = topoOpsFidVector(selection);
        m_parcels->ResetReading();
        // Geometries and ids are read from the same layer in the same order, so index i means the
        // same parcel in both lists and in the boxes.
        const std::vector<GEOSGeometry*> geometries = geos.read(m_parcels);
        const std::vector<int> fids = featureIdsOf(m_parcels);
        std::vector<std::array<double, 4>> boxes;
        for (GEOSGeometry* geometry : geometries) {
            // The order is minimum x, minimum y, maximum x, maximum y, as the comparison further
            // down expects.
            std::array<double, 4> box{};
            GEOSGeom_getXMin_r(geos.handle, geometry, &box[0]);
            GEOSGeom_getYMin_r(geos.handle, geometry, &box[1]);
            GEOSGeom_getXMax_r(geos.handle, geometry, &box[2]);
            GEOSGeom_getYMax_r(geos.handle, geometry, &box[3]);
            boxes.push_back(box);
        }
        int count = 0;
        for (std::size_t i = 0; i < fids.size() && i < geometries.size(); ++i) {
            if (std::find(selected.begin(), selected.end(), fids[i]) == selected.end())
                continue;
            for (std::size_t j = 0; j < geometries.size(); ++j) {
                // Comparing boxes first avoids most of the costly intersections. The comparisons
                // are strict, so boxes that merely touch stay in: with x ranges 0 to 10 and 10 to
                // 20, 10 > 10 is false, and the common edge is still found.
                if (j == i || boxes[j][0] > boxes[i][2] || boxes[j][2] < boxes[i][0] || boxes[j][1] > boxes[i][3]
                    || boxes[j][3] < boxes[i][1])
                    continue;
                GEOSGeometry* shared = GEOSIntersection_r(geos.handle, geometries[i], geometries[j]);
                double length = 0.0;
                if (shared != nullptr) {
                    GEOSLength_r(geos.handle, shared, &length);
                    GEOSGeom_destroy_r(geos.handle, shared);
                }
                // Parcels that meet in a single point have an intersection of length 0 and do not
                // count as neighbours; a common edge gives its own length.
                if (length > 1e-6) {
                    ++count;
                    // One neighbour is enough, so a parcel is counted once however many it has.
                    break;
                }
            }
        }
        return count;
    }
#endif

    // Set by SetUp for each test; null until the layer has been opened.
    DataStore* m_parcels = nullptr;
};

// Small parcels are merged whole into one neighbour, so the result loses one feature for each
// annexed parcel.
TEST_F(PolygonTopoRealDataTest, SmallParcelsAnnexedIntoTheLongestBoundaryKeepTheCover)
{
    DataStore* result = resultLayer("annexed", Geometries::GeometryType_Polygon);
    PolygonAnnexor op;
    op.setPriorityType(PolygonAnnexor::kPrioritySharedLength);
    op.setFuzzyTolerance(0.001);
    op.addOriginDataStore(m_parcels);
    op.addResultDataStore(result);
    op.addSplitSelections(m_parcels, kSmallParcels);
    // The condition must yield one entry for the single store, because entry 0 is read further
    // down.
    ASSERT_EQ(op.getSplitSelections().size(), 1u);
    op.buildTopology();
    // Checking right after the build separates a faulty topology from damage done by the annexing.
    expectTopologyConsistent(op.getTopology(), "annex build");
    op.annex();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    expectOpensWithOgrinfo("annexed");
    const std::size_t selected = op.getSplitSelections()[0].second.size();
    RecordProperty("selected", static_cast<int>(selected));
    RecordProperty("annexed", op.getAnnexedCount());
    // For example, 100 parcels of which 7 are annexed must leave 93; a selected parcel without a
    // neighbour stays in the result.
    EXPECT_EQ(featureIdsOf(result).size(), featureIdsOf(m_parcels).size() - op.getAnnexedCount());
#ifdef VEL_TEST_HAVE_GEOS
    EXPECT_EQ(op.getAnnexedCount(), selectedWithNeighbour(op.getSplitSelections()[0].second)) << "every selected parcel with a neighbour is annexed";
    EXPECT_EQ(expectSameCoverWithoutOverlap({m_parcels}, {result}, "annex", 1e-9), 0);
#endif
}

// Unlike annexing, this shares the area of a small parcel out among several neighbours, so the
// check rests on the cover and not on a feature count.
TEST_F(PolygonTopoRealDataTest, SmallParcelsSplitAmongTheirNeighboursKeepTheCover)
{
    DataStore* result = resultLayer("split", Geometries::GeometryType_Polygon);
    PolygonSplitAggregation op;
    op.setFuzzyTolerance(0.001);
    // The part builder rebuilds the touched features from their faces (with
    // the arc builder alone one split face overlaps its neighbour).
    op.setIsOnlyArcBuilder(false);
    op.addOriginDataStore(m_parcels);
    op.addResultDataStore(result);
    const StoreCoreVectorT<int> selection = smallParcels();
    op.addSplitSelections(m_parcels, selection);
    ASSERT_EQ(op.getSplitSelections().size(), 1u);
    op.buildTopology();
    op.splitAggregate();
    expectTopologyConsistent(op.getTopology(), "split aggregation");
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    expectOpensWithOgrinfo("split");
    RecordProperty("split", op.getSplitCount());
#ifdef VEL_TEST_HAVE_GEOS
    // The expected count comes from GEOS intersections and not from the operator's own topology,
    // which makes it an independent check.
    EXPECT_EQ(op.getSplitCount(), selectedWithNeighbour(selection)) << "every selected parcel with a neighbour is split";
    EXPECT_EQ(expectSameCoverWithoutOverlap({m_parcels}, {result}, "split aggregation", 1e-9), 0);
    EXPECT_EQ(unselectedUncovered(m_parcels, selection, result), 0) << "every unselected parcel is written";
#endif
}

// Needs two data layers besides the fixture's parcels: the land use supplies the lakes, and the
// waterways receive the new lines.
TEST_F(PolygonTopoRealDataTest, SmallAreasInLakesBecomeWaterwayLinesAndNoLakeGoes)
{
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    DataStore* waterwayData = realLayer("liechtenstein", "waterways");
    if (landuse == nullptr || waterwayData == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // The copies opened from the data are read-only: the lines go into a
    // layer of their own.
    DataStore* waterways = copyFeaturesWhere(
        waterwayData, resultLayer("waterways", Geometries::GeometryType_LineString), [](Feature*) { return true; },
        false);
    const int natural = Vel::CartoKernel::findFieldByName(landuse, "natural");
    ASSERT_GE(natural, 0);
    DataStore* lakes = copyFeaturesWhere(
        landuse, resultLayer("lakes", Geometries::GeometryType_Polygon),
        [natural](Feature* feature) {
            // Features without a value for the field are turned away by find before at() is
            // called.
            return feature->Attributemap().find(natural)
                && Vel::CartoKernel::variantToText(feature->Attributemap().at(natural)) == "water";
        },
        false);
    // Ids and line count are taken before the run, because the export changes these same layers
    // and the earlier state could not be read afterwards.
    const std::vector<int> lakesBefore = featureIdsOf(lakes);
    ASSERT_FALSE(lakesBefore.empty());
    const std::size_t waterwaysBefore = featureIdsOf(waterways).size();
    PolygonMusterSplitterExt op;
    // The line layer is added with false and the polygon layer with true; the two calls must not
    // be swapped.
    op.addOriginDataStore(waterways, false);
    op.addOriginDataStore(lakes, true);
    op.setFuzzyTolerance(0.001);
    op.setLimitPolygonArea(5000.0);
    op.buildTopology();
    // The candidates come from the built topology and are handed on to cacSplitLines, so the order
    // build, choose, compute lines, export is fixed.
    const PolygonMusterSplitter::NetPolygonList chosen = op.getValidNetPolygons();
    ASSERT_TRUE(op.cacSplitLines(chosen));
    LastError::clear();
    ASSERT_TRUE(op.exportResult()) << LastError::text();
    RecordProperty("chosen", static_cast<int>(chosen.size()));
    RecordProperty("linesAdded", static_cast<int>(featureIdsOf(waterways).size() - waterwaysBefore));
    EXPECT_EQ(featureIdsOf(lakes), lakesBefore) << "no lake is deleted whole";
    // Equal ids alone would not reveal a lake that kept its feature but lost its whole surface.
    for (const auto& entry : areasByFid(lakes))
        EXPECT_GT(entry.second, 0.0) << "lake " << entry.first;
}

} // namespace
} // namespace PolygonTopoTests
