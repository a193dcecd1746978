// One association type applied to every origin layer of DataOverlayStatics.

#include "geometry/GeometryOutputTestSupport.h"

#include <OverlayOps/DataOverlayStatics.h>

namespace GeometryOutputTests {
namespace {

using OverlayOps::DataOverlayStatics;

class DataOverlayStaticsQueryTest : public GeometryLayerTest {};

TEST_F(DataOverlayStaticsQueryTest, GroupingQueryAppendsOneListPerOriginStore)
{
    // Feature 1 lies inside the query square and feature 2 straddles its edge at x = 10, so both
    // intersect it; "far" starts at x = 30 and misses it.
    DataStore* near = layer("near", Geometries::GeometryType_Polygon,
                            {{1, "in", "POLYGON((2 2,4 2,4 4,2 4,2 2))"},
                             {2, "across", "POLYGON((9 0,19 0,19 4,9 4,9 0))"}});
    DataStore* far = layer("far", Geometries::GeometryType_Polygon, {{3, "away", "POLYGON((30 30,32 30,32 32,30 32,30 30))"}});
    auto square = wkt("POLYGON((0 0,10 0,10 10,0 10,0 0))");
    DataOverlayStatics statics;
    EXPECT_EQ(statics.getAssociationType(), DataOverlayStatics::SpatialAssociationType_Intersects);
    statics.addOriginDataStore(near);
    // The null store is not counted while the repeated one is: four calls leave three origins, and
    // index 3 is already past the end.
    statics.addOriginDataStore(nullptr);
    statics.addOriginDataStore(far);
    statics.addOriginDataStore(near);
    EXPECT_EQ(statics.getOriginDataStoreCount(), 3u);
    EXPECT_EQ(statics.getOriginDataStore(3), nullptr);

    StoreCoreVectorT<StoreCoreVectorT<int> > groups;
    // This empty list is there before the query, which must append and not overwrite: 1 + 3 gives
    // four lists, with the results starting at index 1 in the order the stores were added.
    groups.push_back(StoreCoreVectorT<int>());
    statics.spatialFilterQuery(square.get(), groups);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(std::vector<int>(groups[1].begin(), groups[1].end()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(groups[2].empty());
    EXPECT_EQ(std::vector<int>(groups[3].begin(), groups[3].end()), (std::vector<int>{1, 2}));

    // With this type nothing matches, yet each origin still gets its own empty list, so positions
    // keep lining up with the stores.
    statics.setAssociationType(7);
    groups.clear();
    statics.spatialFilterQuery(square.get(), groups);
    ASSERT_EQ(groups.size(), 3u);
    for (const auto& group : groups)
        EXPECT_TRUE(group.empty());
}

} // namespace
} // namespace GeometryOutputTests
