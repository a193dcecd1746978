/*
 * Checks how channel lines are cut by lake polygons, keeping either the parts outside the lakes or
 * the parts inside. The written features are reduced to short text records of kind, length and
 * whether the source FID was kept, and these are compared with the expected list of the row. The
 * result layer is filled and emptied beforehand so that new features cannot receive a source FID
 * by accident. A second test covers runs that are refused and a run that is accepted but keeps
 * nothing.
 */
#include "RiverOpsTestSupport.h"

#include <CartoOps/river/DeleteChannel.h>

#include <Geometries/MultiLineString.h>

#include <cmath>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::DeleteChannel;

struct ChannelCase {
    const char* what;
    bool outside;
    // True expects the parts of one channel together as one multi-line, false expects one feature
    // for each part.
    bool multi;
    double buffer;
    bool nullLakeFirst;
    // Kind (L line, M multi-line), rounded length and "#kept" for a feature
    // written under its source FID, sorted.
    std::vector<std::string> expected;
};

class DeleteChannelTest : public RiverOpsTest {
protected:
    static std::vector<std::string> channelRecords(DataStore* store, const std::set<int>& sourceFids)
    {
        // A crossing channel cut into 5 and 5 reads "M10" as one feature or "L5" twice as separate
        // ones. The records sort as text, so "L10" comes before "L5".
        std::vector<std::string> records;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* geometry = feature->GetGeometry();
            std::string text = dynamic_cast<const Geometries::MultiLineString*>(geometry) != nullptr ? "M" : "L";
            text += std::to_string(std::lround(operatorLineLength(geometry)));
            if (sourceFids.count(feature->FID()) != 0)
                text += "#kept";
            records.push_back(text);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::sort(records.begin(), records.end());
        return records;
    }
};

TEST_F(DeleteChannelTest, ChannelsKeepTheirPartsOutsideOrInsideTheLakes)
{
    // The lake spans 0 to 10. The first channel, from 2 to 8, lies inside with length 6. The
    // second, from -5 to 15, has 10 inside and 5 on either side. The third, of length 10, touches
    // no lake. A buffer of 1 widens the lake to -1 to 11, so the outer parts of the second channel
    // shrink from 5 to 4.
    const std::vector<ChannelCase> cases{
        {"outside parts as multi-lines; a channel wholly inside writes nothing", true, true, 0.0, false,
         {"L10#kept", "M10"}},
        {"outside parts one by one", true, false, 0.0, false, {"L10#kept", "L5", "L5"}},
        {"inside parts as multi-lines; a channel touching no lake is dropped", false, true, 0.0, false, {"M10", "M6"}},
        {"inside parts one by one", false, false, 0.0, false, {"L10", "L6"}},
        {"a lake buffer widens the lakes", true, false, 1.0, false, {"L10#kept", "L4", "L4"}},
        {"a null lake layer before the lakes is passed over", true, false, 0.0, true, {"L10#kept", "L5", "L5"}},
    };
    int index = 0;
    for (const ChannelCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string tag = std::to_string(index++);
        DataStore* channels = layerOf(("dchChannels" + tag).c_str(), Geometries::GeometryType_LineString,
                                      {"LINESTRING(2 5,8 5)", "LINESTRING(-5 5,15 5)", "LINESTRING(20 40,30 40)"});
        DataStore* lakes = layerOf(("dchLakes" + tag).c_str(), Geometries::GeometryType_Polygon,
                                   {"POLYGON((0 0,10 0,10 10,0 10,0 0))"});
        // The result FIDs start past every source FID, so that a kept FID
        // cannot be met by chance.
        DataStore* result = layerOf(("dchResult" + tag).c_str(), Geometries::GeometryType_LineString,
                                    {"LINESTRING(0 0,1 0)", "LINESTRING(0 0,1 0)", "LINESTRING(0 0,1 0)"});
        ASSERT_TRUE(channels != nullptr && lakes != nullptr && result != nullptr);
        // A query without filters returns the FIDs of the placeholders, and deleting them leaves
        // the layer empty.
        StoreCoreVectorT<int> placeholders = result->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
        ASSERT_TRUE(result->DeleteFeature(placeholders));
        DeleteChannel* op = DeleteChannel::create();
        op->addSourceChannelDataStore(channels);
        if (row.nullLakeFirst)
            op->addSourceLakeDataStore(nullptr);
        op->addSourceLakeDataStore(lakes);
        op->addDstChannelDataStore(result);
        op->setOutsideLineString(row.outside);
        op->setMultiLineString(row.multi);
        op->setLakeBuffer(row.buffer);
        EXPECT_TRUE(op->selectLineString());
        DeleteChannel::destroy(op);
        // FID 3 is the third channel. It meets no lake, so an outside run writes it whole under
        // its own FID, while cut parts get new ones.
        EXPECT_EQ(channelRecords(result, {3}), row.expected);
    }
}

TEST_F(DeleteChannelTest, RefusedOrEmptyRunsLeaveTheResultsEmpty)
{
    DataStore* channels = layerOf("dchOnlyChannels", Geometries::GeometryType_LineString, {"LINESTRING(20 0,30 0)"});
    DataStore* lakes = layerOf("dchOnlyLakes", Geometries::GeometryType_Polygon, {"POLYGON((0 0,10 0,10 10,0 10,0 0))"});
    DataStore* first = resultLayer("dchOnlyFirst", Geometries::GeometryType_LineString);
    DataStore* second = resultLayer("dchOnlySecond", Geometries::GeometryType_LineString);
    ASSERT_TRUE(channels != nullptr && lakes != nullptr && first != nullptr && second != nullptr);
    // A false answer means that the run was refused, a true one that it ran; both must leave the
    // results empty.
    struct Run {
        const char* what;
        int sources;
        bool withLake;
        bool outside;
        bool answer;
    };
    // The channel, from 20 to 30, lies clear of the lake. The two refused rows ask for outside
    // parts, so a run that went ahead would write it and be noticed. The last row asks for inside
    // parts, finds none and still answers true.
    for (const Run& run : {Run{"three sources with two results", 3, true, true, false},
                           Run{"no lake layer", 2, false, true, false},
                           Run{"an inside run that keeps nothing", 2, true, false, true}}) {
        SCOPED_TRACE(run.what);
        DeleteChannel* op = DeleteChannel::create();
        for (int i = 0; i < run.sources; ++i)
            op->addSourceChannelDataStore(channels);
        if (run.withLake)
            op->addSourceLakeDataStore(lakes);
        op->addDstChannelDataStore(first);
        op->addDstChannelDataStore(second);
        op->setOutsideLineString(run.outside);
        EXPECT_EQ(op->selectLineString(), run.answer);
        DeleteChannel::destroy(op);
        // Both results serve all the runs, so they have to be empty after each one for the next
        // check to mean anything.
        EXPECT_EQ(featureCountOf(first), 0u);
        EXPECT_EQ(featureCountOf(second), 0u);
    }
}

} // namespace
} // namespace CartoOperatorTests
