// The Liechtenstein roads cut into two sheets along a north-south line and
// joined again by edge matching over the sheets' extents.

#include "MissionTestSupport.h"

#include <TaskRunner/RegionMissionSettings.h>

#include <OverlayOps/DataStoreExtract.h>


#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <StoreCore/LastError.h>

namespace MissionTest {

namespace {

// Between the roads' extremes (x 535755 to 549091), off any round value.
constexpr double kCutX = 542400.37;

// Gives the length of a line, the sum over the parts of a multi-line and 0 for any other type. The
// geometry must not be null; totalsOf checks that before it calls. The type is tested before each
// static_cast, which checks nothing itself.
double lengthOf(const Geometries::Geometry* geometry)
{
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString)
        return static_cast<const Geometries::LineString*>(geometry)->getLength();
    double length = 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            length += lines->getLineString(i)->getLength();
    }
    return length;
}

// Sums from one pass over a store, taken before the cut, for each sheet and after the joining. The
// length shows whether any line was lost, and roads tells in how many pieces a road lies.
struct Totals {
    int count = 0;
    double length = 0;
    // Features per osm_id.
    std::map<std::string, int> roads;
};

Totals totalsOf(DataStore* store)
{
    Totals totals;
    // Starts at the first feature, wherever an earlier reader stopped. The second reset at the end
    // leaves the store rewound for its next user, since the same stores are cut and matched after
    // they were counted.
    store->ResetReading();
    const int key = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        ++totals.count;
        // A store without the osm_id field or a feature without a value still adds to count and
        // length, but not to roads.
        if (key >= 0 && feature->Attributemap().find(key))
            ++totals.roads[feature->Attributemap().at(key).toString()];
        if (const Geometries::Geometry* geometry = feature->GetGeometry())
            totals.length += lengthOf(geometry);
        // The loop owns each feature it reads. The geometry belongs to the feature, so its length
        // has to be taken before this call.
        StoreCore::Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return totals;
}

DataStore* openForUpdate(const std::string& location)
{
    // The dynamic_cast gives null for a null result and for a store of another class alike; the
    // caller asserts on that before it writes.
    return dynamic_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, location.c_str(), true, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

} // namespace

class EdgeMatchingRealDataTest : public MissionFixture {};

TEST_F(EdgeMatchingRealDataTest, RoadsCutIntoTwoSheetsAreJoinedAgain)
{
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads";
    if (!std::filesystem::exists(source + ".shp"))
        GTEST_SKIP() << "no shared data at " << source;
    // The test works on copies in its own directory. copy_file throws when a source is absent, so
    // all five files have to be there, not just the .shp tested above.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(source + extension, path(std::string("roads") + extension));

    DataStore* roads = openStore(path("roads.shp"));
    ASSERT_NE(roads, nullptr);
    const Totals before = totalsOf(roads);
    // Ties the test to this data set: roads with another number of features stop here, before the
    // later figures are compared.
    ASSERT_EQ(before.count, 2751);

    // The sheets share the edge x = kCutX, so they leave neither a gap nor an overlap, and their
    // outer edges lie well beyond the roads.
    const Geometries::Envelope sheets[] = {Geometries::Envelope(500000, 5200000, kCutX, 5250000),
                                           Geometries::Envelope(kCutX, 5200000, 600000, 5250000)};
    TaskRunner::DataStoreList sources;
    for (int i = 0; i < 2; ++i) {
        DataStore* sheet = nullptr;
        ASSERT_TRUE(TaskRunner::createStoreLikeSource(roads, path("sheet" + std::to_string(i) + ".shp"),
                                                      "sheet" + std::to_string(i), sheet,
                                                      Geometries::GeometryType(0), nullptr));
        ASSERT_TRUE(OverlayOps::DataStoreExtract::intersectDataStore(roads, sheets[i], sheet, true, 16, true))
            << StoreCore::LastError::text();
        // Reopened, so that the extents are read from the written files.
        TaskRunner::releaseDataStore(sheet);
        // Pushed in loop order, so index 0 is the western sheet and index 1 the eastern one, as
        // the totals below expect.
        sources.push_back(openStore(path("sheet" + std::to_string(i) + ".shp")));
        ASSERT_NE(sources[static_cast<std::size_t>(i)], nullptr);
    }
    // The roads that cross the cut, held by both sheets.
    const Totals west = totalsOf(sources[0]);
    const Totals east = totalsOf(sources[1]);
    std::vector<std::string> crossing;
    for (const auto& road : west.roads)
        if (east.roads.count(road.first) != 0)
            crossing.push_back(road.first);
    // Without this check an empty list would let the loop over the crossing roads pass without
    // testing anything.
    EXPECT_GT(crossing.size(), 20u);

    DataStore* created = nullptr;
    ASSERT_TRUE(TaskRunner::createStoreLikeSource(roads, path("joined.shp"), "joined", created,
                                                  Geometries::GeometryType(0), nullptr));
    // The new store is closed and then opened again by its path for writing, so two handles never
    // hold the file at once.
    TaskRunner::releaseDataStore(created);
    DataStore* joined = openForUpdate(path("joined.shp"));
    ASSERT_NE(joined, nullptr);
    ParsedMission mission("<Mission><ParaIn><Tolerance>0.01</Tolerance>"
                          "<IdentityField>osm_id</IdentityField></ParaIn></Mission>");
    EXPECT_TRUE(TaskRunner::runEdgeMatching(mission.paraIn(), sources, joined, dir_))
        << StoreCore::LastError::text();
    const Totals after = totalsOf(joined);
    // Every road is there with its own attributes, and the pieces of the
    // crossing roads are joined. (Clipping splits a few self-touching roads
    // far from the cut into parts; those are copied as they are.)
    EXPECT_EQ(after.roads.size(), before.roads.size());
    // One feature per id means that the two pieces became one. at() throws when the road is absent
    // altogether, so a lost road fails as well.
    for (const std::string& road : crossing)
        EXPECT_EQ(after.roads.at(road), 1) << "osm_id " << road;
    EXPECT_LT(after.count, west.count + east.count);
    // Allows one millionth of the total, 1 unit in 1,000,000, because the vertices put in at the
    // cut can shift the lengths by rounding.
    EXPECT_NEAR(after.length, before.length, before.length * 1e-6);

    TaskRunner::releaseDataStore(joined);
    TaskRunner::releaseDataStores(sources);
    TaskRunner::releaseDataStore(roads);
}

} // namespace MissionTest
