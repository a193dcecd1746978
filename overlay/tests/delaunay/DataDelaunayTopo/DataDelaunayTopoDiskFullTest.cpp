// Outputs on a small file system that fills up mid-way: the operation
// answers false with the reason and leaves nothing of the call in the
// output. Runs where a tmpfs can be mounted (as root).

#include "DelaunayTopoTestSupport.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace DelaunayTopoTests {

namespace {

const std::filesystem::path kDelaunayFullData = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";

} // namespace

// Fixture that puts a 256 KiB tmpfs under the test folder. Each test creates its SQLite output
// there while the base fixture is set up first, so the input is read normally and only the output
// runs out of room.
class DataDelaunayTopoDiskFullTest : public DelaunayTopoLayerTest {
protected:
    void SetUp() override
    {
        DelaunayTopoLayerTest::SetUp();
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_small = m_folder + "/small";
        std::filesystem::create_directory(m_small);
        if (::mount("tmpfs", m_small.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
        // Set only once the mount has succeeded. TearDown also runs after a skip in SetUp, and
        // this flag keeps it from unmounting a folder that was never mounted.
        m_mounted = true;
    }

    void TearDown() override
    {
        // The stores first: their files live on the small file system.
        for (DataStore*& store : m_stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        // Emptied so that the base TearDown finds no pointer to a store already released above.
        m_stores.clear();
        if (m_mounted)
            ::umount2(m_small.c_str(), MNT_DETACH);
        DelaunayTopoLayerTest::TearDown();
    }

    std::string m_small;
    bool m_mounted = false;
};

TEST_F(DataDelaunayTopoDiskFullTest, TrianglesIntoAFullFileSystemFailAndLeaveNothing)
{
    DataStore* buildings = copiedShapefile(kDelaunayFullData, "buildings");
    ASSERT_NE(buildings, nullptr);
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
    DataStore* out = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_Sqlite, (m_small + "/out.sqlite").c_str(), "triangles", schema.get(), "",
        SpatialReferenceType_Uknown, true, false);
    // The empty store still has to fit on the file system; otherwise the failure would come from
    // the set-up and not from the operation under test.
    ASSERT_NE(out, nullptr) << StoreCore::LastError::text();
    // Registered so that TearDown closes the file before it unmounts the file system under it.
    m_stores.push_back(out);
    StoreCoreVectorT<double> settings;
    // The same three settings and three switches with which the real-data test expects these
    // buildings to succeed.
    for (double v : {0.0, 0.0, -1.0})
        settings.push_back(v);
    StoreCoreVectorT<char> switches;
    for (char v : {0, 1, 1})
        switches.push_back(v);
    StoreCoreVectorT<DataStore*> inputs = storeList({buildings});
    // Cleared so that the text read below can only come from this call.
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataDelaunayTopo::buildDelaunayTiangles(inputs, out, settings, switches,
                                                         Geometries::GeometryType_Polygon));
    // The cause, not a later step's trouble with the full file system.
    EXPECT_NE(StoreCore::LastError::text().find("full"), std::string::npos) << StoreCore::LastError::text();
    // Rows that went in before the space ran out must be gone as well.
    EXPECT_EQ(out->GetFeatureCount(true), 0) << StoreCore::LastError::text();
}

TEST_F(DataDelaunayTopoDiskFullTest, DensifiedRoadsIntoAFullFileSystemFailAndLeaveNothing)
{
    DataStore* roads = copiedShapefile(kDelaunayFullData, "roads");
    ASSERT_NE(roads, nullptr);
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
    DataStore* out = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_Sqlite, (m_small + "/dense.sqlite").c_str(), "dense", schema.get(), "",
        SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(out, nullptr) << StoreCore::LastError::text();
    m_stores.push_back(out);
    StoreCore::LastError::clear();
    // A step of 1 puts about 99 extra vertices on a straight stretch of 100, which makes the copy
    // far larger than its source.
    EXPECT_FALSE(DataDelaunayTopo::densityGeometry(roads, {}, out, 1.0));
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_EQ(out->GetFeatureCount(true), 0) << StoreCore::LastError::text();
}

} // namespace DelaunayTopoTests
