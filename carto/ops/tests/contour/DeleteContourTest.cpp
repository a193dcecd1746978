/*
 * Runs DeleteContour over five contours of known length and end gap and reads back which parts
 * survive. fill() writes the same source for both tests: the first varies the node distance and
 * checks the kept heights with their vertex counts, the second makes the output refuse writes and
 * checks that the failure reaches the return value and LastError. In the first, each store is
 * closed before its files are read or deleted.
 */
#include "ContourTestSupport.h"

#include <CartoOps/contour/DeleteContour.h>

#include <Geometries/MultiLineString.h>
#include <StoreCore/LastError.h>
#include <StoreCore/SpatialDataStore.h>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::DeleteContour;

struct DeleteDeleter {
    void operator()(DeleteContour* contour) const { DeleteContour::destroy(contour); }
};
using DeletePtr = std::unique_ptr<DeleteContour, DeleteDeleter>;

class DeleteContourTest : public ContourFolderTest {
protected:
    // Contours told apart by their height: 1 open, 100 long, ends 100 apart;
    // 2 open and 5 long; 3 a closed square 40 long; 4 a U 60 long whose ends
    // lie 2 apart; 5 a multi-line of an open part 100 long (height 5) and a
    // part 5 long.
    void fill(Vel::StoreCore::DataStore* source)
    {
        addFeature(source, {1}, line({{0, 0}, {100, 0}}));
        addFeature(source, {2}, line({{0, 10}, {5, 10}}));
        addFeature(source, {3}, line({{0, 20}, {10, 20}, {10, 30}, {0, 30}, {0, 20}}));
        addFeature(source, {4}, line({{0, 40}, {0, 69}, {2, 69}, {2, 40}}));
        Geometries::MultiLineString* multi = Geometries::GeometryFactory::createMultiLineString();
        multi->addGeometry(line({{0, 80}, {100, 80}}), true);
        multi->addGeometry(line({{0, 90}, {5, 90}}), true);
        addFeature(source, {5}, multi);
        source->ResetReading();
    }
};

TEST_F(DeleteContourTest, KeepsLongPartsWhoseEndsLieFarEnoughApart)
{
    struct Case {
        double nodeDistance;
        // Height 5 is expected once, so just the long part of the multi-line is written. The
        // square counts 5 vertices because its first point is repeated at the end.
        std::vector<std::pair<double, size_t>> kept;  // height, vertices
    };
    // A node distance of 0 keeps the closed square; any positive one drops
    // it with the U whose ends are nearer.
    const Case cases[] = {
        {0.0, {{1, 2}, {3, 5}, {4, 4}, {5, 2}}},
        {5.0, {{1, 2}, {5, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodeDistance);
        SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
        StorePtr source = createLayer("source", schema.get());
        StorePtr result = createLayer("result", schema.get());
        ASSERT_NE(result, nullptr);
        fill(source.get());
        DeletePtr deletion(DeleteContour::create());
        deletion->setSrcDataStore(source.get());
        deletion->setDstDataStore(result.get());
        // A null must not undo the store set just before: the run still has to succeed and fill
        // result.shp.
        deletion->setDstDataStore(nullptr);
        // Drops height 2 and the short part of height 5, both 5 long; the shortest of the others,
        // the square, has 40.
        deletion->setLineLength(10);
        deletion->setNodeDistance(c.nodeDistance);
        EXPECT_TRUE(deletion->deleteContourLine());
        result.reset();
        std::vector<std::pair<double, size_t>> kept;
        for (const ReadLine& line : readLines(path("result.shp")))
            kept.emplace_back(line.height, line.points.size());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
        source.reset();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

TEST_F(DeleteContourTest, ARefusedPartIsReported)
{
    SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
    StorePtr source = createLayer("source", schema.get());
    fill(source.get());
    // Creates the layer and closes it at once, so that its files exist for the opening below.
    createLayer("result", schema.get()).reset();
    // The result opened read-only refuses every insert.
    Vel::StoreCore::SpatialDataStore* opened = OverlayOps::DataStoreImport::importSpatialDataStore(
        path("result.shp").c_str(), nullptr, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII,
        false);
    // The cast gives null when nothing was opened or the store is not a DataStore; the ASSERT then
    // ends the test.
    StorePtr result(dynamic_cast<Vel::StoreCore::DataStore*>(opened));
    ASSERT_NE(result, nullptr);
    DeletePtr deletion(DeleteContour::create());
    // No store is set yet, so this run has to fail.
    EXPECT_FALSE(deletion->deleteContourLine());
    deletion->setSrcDataStore(source.get());
    deletion->setDstDataStore(result.get());
    // The run above may have left an error; clearing it ties the one found at the end to the
    // second run.
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(deletion->deleteContourLine());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
}

} // namespace
} // namespace CartoOpsTests
