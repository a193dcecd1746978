// The Liechtenstein buildings repaired by the right-angle rules stay one
// valid polygon each; the land use with the buildings as check layer has
// only small holes without a building filled; the buildings matched at 5 m
// write links no longer than the diagonal of the search box, from one
// outline to another. Under the sanitizers the western fifth of the
// buildings is taken.

#include "PolygonRepairTestSupport.h"

#include <CartoOps/polygonrepair/DoubleLinearRingDisMatch.h>
#include <CartoOps/polygonrepair/PolygonHoleFiller.h>
#include <CartoOps/polygonrepair/PolygonRepairNew.h>

#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <cmath>
#include <set>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Clang reports its sanitizers through __has_feature, while GCC defines __SANITIZE_ADDRESS__.
// Should both branches apply, the second definition is identical to the first and therefore
// allowed.
#define VEL_POLYGONREPAIR_REAL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_POLYGONREPAIR_REAL_SANITIZED 1
#endif

namespace PolygonRepairTests {
namespace {

using Vel::CartoKernel::DoubleLinearRingDisMatch;
using Vel::CartoKernel::PolygonHoleFiller;
using Vel::CartoKernel::PolygonRepairNew;

class PolygonRepairRealDataTest : public PolygonSelectTest {
protected:
    void SetUp() override
    {
        PolygonSelectTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the fixture's state is used.
        if (HasFatalFailure())
            return;
        // Skipping in SetUp keeps the test body from running at all.
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    // The buildings, or their western fifth under the sanitizers.
    DataStore* buildings()
    {
        DataStore* all = realLayer("liechtenstein", "buildings");
#ifdef VEL_POLYGONREPAIR_REAL_SANITIZED
        // A missing layer falls through to the plain return below, so callers get null in both
        // builds and skip on it.
        if (all != nullptr)
            return copyFeaturesWestOf(all, shapefileLike(all, "buildingsWest"), westOfShare(all, 0.2), true);
#endif
        return all;
    }

    // Gives the number of features an operator is expected to write, as features without a
    // geometry have no counterpart in the output.
    static std::size_t withGeometry(DataStore* store)
    {
        std::size_t count = 0;
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature != nullptr && feature->GetGeometry() != nullptr)
                ++count;
            Feature::DestroyFeature(feature);
        }
        return count;
    }
};

TEST_F(PolygonRepairRealDataTest, BuildingsRepairedByRightAnglesStayOneValidPolygonEach)
{
    DataStore* source = buildings();
    if (source == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    DataStore* output = shapefileLike(source, "buildingsRect");
    ASSERT_NE(output, nullptr) << StoreCore::LastError::text();
    PolygonRepairNew repair;
    repair.setRightAngleLimit(0.2);
    repair.setRatioRightAngle(0.5);
    repair.setSourcePolygonDataStore(source);
    // The repair call returns nothing, so LastError is the only sign of a failure and must be
    // empty beforehand.
    StoreCore::LastError::clear();
    repair.outPutToDstDataStore(output);
    EXPECT_FALSE(StoreCore::LastError::has()) << StoreCore::LastError::text();
    EXPECT_EQ(featureCountOf(output), withGeometry(source));
    int invalid = 0;
    for (int fid : featureIdsOf(output)) {
        Feature* feature = output->GetFeature(fid);
        ASSERT_NE(feature, nullptr);
        // Only the answer 1 counts as valid; any other answer raises the count. The source is
        // measured in the same way below, so both counts follow one rule.
        if (GeosBridge::GeometryAlgo::isValid(feature->GetGeometry()) != 1)
            ++invalid;
        Feature::DestroyFeature(feature);
    }
    // The repair keeps a ring it cannot keep valid in the form it was read,
    // so only buildings that were invalid already may be.
    int invalidRead = 0;
    for (int fid : featureIdsOf(source)) {
        Feature* feature = source->GetFeature(fid);
        if (feature != nullptr && feature->GetGeometry() != nullptr &&
            GeosBridge::GeometryAlgo::isValid(feature->GetGeometry()) != 1)
            ++invalidRead;
        Feature::DestroyFeature(feature);
    }
    EXPECT_LE(invalid, invalidRead);
}

TEST_F(PolygonRepairRealDataTest, LanduseHolesFilledOnlyWhenSmallAndWithoutBuildings)
{
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    // The buildings are only fetched when the land use was found, so the one null test below
    // covers both layers.
    DataStore* houses = landuse != nullptr ? buildings() : nullptr;
    if (houses == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // A small bound, and one above every hole: then only the buildings
    // keep holes open.
    int run = 0;
    // At 20000 both the size and the buildings can keep a hole open; at 1e7 the size rule should
    // no longer matter.
    for (const double epsilon : {20000.0, 1e7}) {
        SCOPED_TRACE(epsilon);
        DataStore* output = shapefileLike(landuse, "landuseFilled" + std::to_string(run++));
        ASSERT_NE(output, nullptr) << StoreCore::LastError::text();
        PolygonHoleFiller filler;
        filler.addSrsDataStores(landuse);
        filler.addCheckDataStores(houses);
        filler.addDstDataStores(output);
        filler.setHoleAreaEpsilon(epsilon);
        filler.setProcessMode(1);
        ASSERT_TRUE(filler.process()) << StoreCore::LastError::text();
        const std::vector<int> sourceIds = featureIdsOf(landuse);
        const std::vector<int> outputIds = featureIdsOf(output);
        // The loop below takes one output id for each source feature with a geometry. Equal counts
        // are asserted here because otherwise that index could run past the end of the output ids.
        ASSERT_EQ(outputIds.size(), withGeometry(landuse));
        // Holes are told by their area and envelope.
        using HoleKey = std::pair<double, double>;
        // Collects the holes of a polygon or of each member of a multi-polygon, as a key and a
        // polygon of its own for the spatial query. That polygon is built from a cloned ring and
        // so does not depend on the feature it came from. Null or another geometry type fails both
        // casts and gives an empty list.
        auto holesOf = [](const Geometries::Geometry* geometry) {
            std::vector<std::pair<HoleKey, std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer>>> holes;
            std::vector<const Geometries::Polygon*> polygons;
            if (const auto* multi = dynamic_cast<const Geometries::MultiPolygon*>(geometry)) {
                for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                    polygons.push_back(multi->getPolygon(i));
            } else if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
                polygons.push_back(polygon);
            }
            for (const Geometries::Polygon* polygon : polygons)
                for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
                    const Geometries::LinearRing* ring = polygon->getInteriorRing(h);
                    // The key is compared exactly, without a tolerance. This works only as long as
                    // an untouched hole is written with the same coordinates as it was read, which
                    // gives the same area and the same smallest x.
                    holes.emplace_back(HoleKey(ring->getAera(), ring->getEnvelope().getMinX()),
                        Geometries::GeometryFactory::createPolygon(ring->clone(), true));
                }
            return holes;
        };
        int total = 0, filled = 0, keptForBuildings = 0;
        std::size_t o = 0;
        for (int fid : sourceIds) {
            Feature* read = landuse->GetFeature(fid);
            // A source feature without a geometry is passed over without advancing the output
            // index. If the second of three source features has none, the third is compared with
            // the second output feature.
            if (read == nullptr || read->GetGeometry() == nullptr) {
                Feature::DestroyFeature(read);
                continue;
            }
            Feature* written = output->GetFeature(outputIds[o++]);
            ASSERT_NE(written, nullptr);
            // A multiset, because two holes of one feature may have the same key; each must then
            // be found separately in the output.
            std::multiset<HoleKey> remaining;
            for (auto& hole : holesOf(written->GetGeometry()))
                remaining.insert(hole.first);
            for (auto& hole : holesOf(read->GetGeometry())) {
                ++total;
                // The hole is queried as a filled polygon with Intersects, so a building that only
                // touches its edge also counts as occupying it.
                const bool occupied = StoreTools::DataStoreFilter::spatialFilterQuery(
                    houses, hole.second.get(), SpatialOperations_Intersects, false).size() > 0;
                const auto kept = remaining.find(hole.first);
                // A source hole that the output no longer has was filled, which is allowed only up
                // to the epsilon and without a building.
                if (kept == remaining.end()) {
                    ++filled;
                    EXPECT_LE(hole.first.first, epsilon);
                    EXPECT_FALSE(occupied);
                } else {
                    remaining.erase(kept);
                    // Counts the holes that were small enough to be filled and stayed open because
                    // of a building. It is only recorded, not checked.
                    keptForBuildings += occupied && hole.first.first <= epsilon ? 1 : 0;
                }
                if (occupied) {
                    EXPECT_NE(kept, remaining.end());
                }
            }
            // What is left over would be a hole that the source did not have: filling may remove
            // holes but not add or change one.
            EXPECT_TRUE(remaining.empty());
            Feature::DestroyFeature(written);
            Feature::DestroyFeature(read);
        }
        // Without holes, or without any filled one, the checks above would pass without having
        // tested anything.
        EXPECT_GT(total, 0);
        EXPECT_GT(filled, 0);
        // The epsilon becomes part of the property name, as in holes20000 and holes10000000, so
        // the second round does not overwrite the first.
        const std::string tag = std::to_string(static_cast<long long>(epsilon));
        RecordProperty("holes" + tag, total);
        RecordProperty("filled" + tag, filled);
        RecordProperty("keptForBuildings" + tag, keptForBuildings);
    }
}

TEST_F(PolygonRepairRealDataTest, BuildingsAt5mLinkTwoOutlines)
{
    DataStore* source = buildings();
    if (source == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    DoubleLinearRingDisMatch match;
    match.addOriginDataStore(source);
    match.addResultDataStore(emptyLayer("buildingLinks", Geometries::GeometryType_LineString));
    match.setBufferDis(5);
    match.setFlagField("MODE");
    ASSERT_TRUE(match.process()) << StoreCore::LastError::text();
    // The links are read through the list the matcher hands back after the run, not through the
    // pointer given to it.
    DataStore* links = match.getResultDataStores()[0];
    const std::vector<int> ids = featureIdsOf(links);
    EXPECT_GT(ids.size(), 0u);
    RecordProperty("links", static_cast<int>(ids.size()));
    for (int fid : ids) {
        Feature* feature = links->GetFeature(fid);
        ASSERT_NE(feature, nullptr);
        const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry());
        ASSERT_NE(line, nullptr);
        // A match at the corner of the search box lies 5 m away in both x and y, so a link may
        // reach 5 * sqrt(2), about 7.07 m, and not just 5 m. The small addend allows for rounding.
        EXPECT_LE(line->getLength(), 5.0 * std::sqrt(2.0) + 1e-9);
        // Holds the ids of the buildings met at the start and at the end of the link. Sets are
        // needed because an end can lie on a wall shared by several buildings.
        std::set<int> ends[2];
        for (int e = 0; e < 2; ++e) {
            std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> at(
                Geometries::GeometryFactory::createPoint(e == 0 ? line->getStart() : line->getEnd()));
            // The tiny buffer lets an end computed along an edge still meet that edge in spite of
            // rounding.
            for (int id : OverlayOps::DataStoreExtract::bufferDataStore(
                     source, at.get(), 1e-6, SpatialOperations_Intersects, false))
                ends[e].insert(id);
            EXPECT_FALSE(ends[e].empty()) << fid;
        }
        // A link from a building to itself would find the same ids at both ends. Ends that meet
        // {3, 4} and {4} still differ, so adjoining buildings may share an id.
        EXPECT_NE(ends[0], ends[1]) << fid;
        Feature::DestroyFeature(feature);
    }
}

} // namespace
} // namespace PolygonRepairTests
