// Writes that fail part way (a full disk, a short write): the layer store
// tells the failure at the call that meets it or, for the writes shapelib
// makes as files close, at the release (StoreCore::WriteFailures), with the
// file and the cause in LastError.

#include "ShapeTestSupport.h"

#include "ShapeFileHooks.h"

#include <StoreCore/LastError.h>
#include <StoreCore/WriteFailures.h>

#include <cerrno>
#include <unistd.h>

namespace ShapeStoreTests {
namespace {

// Counts the writes; from write number g_failFrom on, the first write
// takes half its bytes and every later one fails as on a full disk.
int g_writes = 0;
int g_failFrom = -1;

ssize_t failingWrite(int descriptor, const void* data, size_t bytes, off_t at)
{
    const int number = g_writes++;
    if (g_failFrom < 0 || number < g_failFrom)
        return ::pwrite(descriptor, data, bytes, at);
    if (number == g_failFrom && bytes > 1)
        return ::pwrite(descriptor, data, bytes / 2, at);
    errno = ENOSPC;
    return -1;
}

class ShpWriteFailureTest : public ShapeTest {
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        ShapeFileHooks::setWriteCall(&failingWrite);
    }

    void TearDown() override
    {
        ShapeFileHooks::setWriteCall(nullptr);
        g_failFrom = -1;
        ShapeTest::TearDown();
    }

    // Creates a point layer through the provider, writes count points with
    // a name in a batch and releases it; whether every step said it
    // succeeded (the release through WriteFailures).
    bool writeLayer(const std::string& name, int count)
    {
        SchemaPtr schema = makeSchema(GeometryType_Point, {Field("NAME", "", DataType_String, 40, 0, "")});
        const std::string shpPath = path(name + ".shp");
        ShpDataStore creator;
        if (!creator.CreateLayer(shpPath.c_str(), schema.get(), "", SpatialReferenceType_Wkt))
            return false;
        const unsigned long long failures = WriteFailures::total();
        ShpDataStore* store = open(shpPath, true);
        if (store == nullptr)
            return false;
        std::vector<FeaturePtr> owned;
        StoreCoreVectorT<Feature*> features;
        for (int i = 0; i < count; ++i) {
            owned.emplace_back(Feature::CreateFeature());
            owned.back()->SetFeatureSchema(store->GetFeatureSchema());
            owned.back()->AddAttribute(1, Variant(("point " + std::to_string(i)).c_str()));
            owned.back()->SetGeometry(GeometryFactory::createPoint(i, i), true);
            features.push_back(owned.back().get());
        }
        store->SetUpdateSpatialIndex(false);
        const bool inserted = store->InsertFeature(features);
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        closeAll();
        return inserted && WriteFailures::total() == failures;
    }
};

TEST_F(ShpWriteFailureTest, EveryFailedWriteIsToldWithItsFileAndCause)
{
    // Counts the writes of a complete layer, then fails each of them in turn.
    g_writes = 0;
    ASSERT_TRUE(writeLayer("whole", 3000)) << LastError::text();
    const int writes = g_writes;
    ASSERT_GT(writes, 4);
    for (int failFrom = 0; failFrom < writes; ++failFrom) {
        g_writes = 0;
        g_failFrom = failFrom;
        LastError::clear();
        const std::string name = "cut" + std::to_string(failFrom);
        EXPECT_FALSE(writeLayer(name, 3000)) << "write " << failFrom;
        const std::string reason = LastError::text();
        EXPECT_NE(reason.find(path(name)), std::string::npos) << "write " << failFrom << ": " << reason;
        EXPECT_NE(reason.find("No space left on device"), std::string::npos) << "write " << failFrom << ": " << reason;
    }
}

} // namespace
} // namespace ShapeStoreTests
