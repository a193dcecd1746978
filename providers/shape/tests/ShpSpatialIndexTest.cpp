// The ".rsi" index file: written by the first search of a layer (not by
// opening it, reading it whole or editing its values), loaded by the first
// search of a later opening, refused and rebuilt from the records when it is
// damaged, foreign or does not match the layer; single edits reach it once
// per save, not once each.

#include "ShapeTestSupport.h"
#include "ShpSpatialIndex.h"

#include <Algorithm/index/RTree.h>

#include <cfloat>
#include <cstdint>

namespace ShapeStoreTests {
namespace {

class ShpSpatialIndexTest : public ShapeTest {
protected:
    // Ten points, point i at (10 i, 10 i).
    std::string writeLayer()
    {
        const std::string shpPath = path("points.shp");
        SHPHandle shp = SHPCreate(shpPath.c_str(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(path("points.dbf").c_str());
        DBFAddField(dbf, "ID", FTInteger, 5, 0);
        for (int i = 0; i < 10; ++i) {
            writeRecord(shp, SHPT_POINT, {{{10.0 * i, 10.0 * i}}});
            DBFWriteIntegerAttribute(dbf, i, 0, i);
        }
        DBFClose(dbf);
        SHPClose(shp);
        return shpPath;
    }

    std::vector<int> query(ShpDataStore* store, double minX, double minY, double maxX, double maxY)
    {
        const GeometryPtr window(Envelope(minX, minY, maxX, maxY).toPolygon());
        const StoreCoreVectorT<int> ids = store->CriteriaQuery(nullptr, window.get(), SpatialOperations_Intersects);
        return std::vector<int>(ids.begin(), ids.end());
    }

    // An index file holding the given ids, each under the rectangle of its
    // point moved by offset.
    void writeIndex(const std::vector<int>& ids, double offset)
    {
        Vel::Algorithm::RTree<int> tree;
        for (int id : ids) {
            const double corner[2] = {10.0 * id + offset, 10.0 * id + offset};
            tree.insertRect(corner, corner, id);
        }
        ASSERT_TRUE(tree.save(path("points.rsi").c_str()));
    }

    static size_t entries(const std::string& rsiPath)
    {
        Vel::Algorithm::RTree<int> tree;
        if (!tree.load(rsiPath.c_str()))
            return SIZE_MAX;
        const double low[2] = {-DBL_MAX, -DBL_MAX};
        const double high[2] = {DBL_MAX, DBL_MAX};
        return tree.searchRect(low, high).size();
    }
};

TEST_F(ShpSpatialIndexTest, TheFirstSearchWritesTheIndexAndTheNextOpeningLoadsIt)
{
    const std::string shpPath = writeLayer();
    // Opening, reading every record and writing values back need no index.
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(pass(store).size(), 10u);
    for (int fid = 0; fid < 10; ++fid) {
        FeaturePtr feature(store->GetFeature(fid));
        ASSERT_NE(feature, nullptr);
        feature->ChangeAttribute(1, Variant(100 + fid));
        ASSERT_TRUE(store->UpdateFeature(feature.get()));
    }
    store->ResetReading();
    EXPECT_FALSE(exists(path("points.rsi")));
    closeAll();
    EXPECT_FALSE(exists(path("points.rsi")));

    // The first search builds the index, answers from it and saves it.
    const unsigned long long before = ShpSpatialIndex::filesSaved();
    store = open(shpPath);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(pass(store).size(), 10u);
    EXPECT_FALSE(exists(path("points.rsi")));
    EXPECT_EQ(query(store, 15, 15, 45, 45), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(entries(path("points.rsi")), 10u);
    EXPECT_EQ(query(store, 0, 0, 95, 95).size(), 10u);
    EXPECT_EQ(ShpSpatialIndex::filesSaved(), before + 1);
    closeAll();

    const std::string written = readFile(path("points.rsi"));
    store = open(shpPath);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetIndexNote(), std::string());
    EXPECT_EQ(query(store, 0, 0, 95, 95).size(), 10u);
    closeAll();
    EXPECT_EQ(readFile(path("points.rsi")), written);
    EXPECT_EQ(ShpSpatialIndex::filesSaved(), before + 1);

    // A build on request needs no search first and reads no file.
    writeFile(path("points.rsi"), "not an index");
    store = open(shpPath);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->CreateSpatialIndex(true));
    EXPECT_EQ(entries(path("points.rsi")), 10u);
    EXPECT_EQ(query(store, 15, 15, 45, 45), (std::vector<int>{2, 3, 4}));
}

// Shapes edited before any search, with no index file to keep: the index
// the first search builds holds the records as the edits left them, whether
// the edits were saved first or still sit in the files' buffers.
TEST_F(ShpSpatialIndexTest, AnIndexBuiltAfterEditsHoldsTheEditedRecords)
{
    for (const bool savedFirst : {false, true}) {
        SCOPED_TRACE(savedFirst ? "saved first" : "not saved");
        closeAll();
        for (const char* extension : {".shp", ".shx", ".dbf", ".rsi"})
            std::remove(path(std::string("points") + extension).c_str());
        const std::string shpPath = writeLayer();
        ShpDataStore* store = open(shpPath, true);
        ASSERT_NE(store, nullptr);
        FeaturePtr added(Feature::CreateFeature());
        added->SetGeometry(GeometryFactory::createPoint(500, 500), true);
        ASSERT_EQ(store->InsertFeature(added.get()), 10);
        FeaturePtr moved(store->GetFeature(2));
        ASSERT_NE(moved, nullptr);
        moved->SetGeometry(GeometryFactory::createPoint(-50, -50), true);
        ASSERT_TRUE(store->UpdateFeature(moved.get()));
        ASSERT_TRUE(store->DeleteFeature(4));
        if (savedFirst)
            store->ResetReading();
        EXPECT_FALSE(exists(path("points.rsi")));

        const std::vector<int> everything = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10};
        EXPECT_EQ(query(store, -60, -60, 600, 600), everything);
        EXPECT_EQ(query(store, 15, 15, 45, 45), std::vector<int>{3});
        EXPECT_EQ(query(store, -51, -51, -49, -49), std::vector<int>{2});
        // Edits after the search reach the tree it built.
        ASSERT_TRUE(store->DeleteFeature(10));
        EXPECT_EQ(query(store, 499, 499, 501, 501), std::vector<int>{});
        closeAll();

        // The saved file describes the layer as it was left.
        store = open(shpPath);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetIndexNote(), std::string());
        EXPECT_EQ(query(store, -60, -60, 600, 600), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
    }
}

TEST_F(ShpSpatialIndexTest, IndexesOfAnotherStateOfTheLayerAreRebuilt)
{
    const std::string shpPath = writeLayer();
    ShpDataStore* first = open(shpPath);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(query(first, 0, 0, 95, 95).size(), 10u);
    closeAll();
    const std::string good = readFile(path("points.rsi"));
    const size_t treeBytes = good.size() - 56;
    // Every point indexed 1000 units away from where it lies.
    writeIndex({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1000);
    const std::string moved = readFile(path("points.rsi")) + good.substr(treeBytes);

    auto withByte = [&](size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"wrong rectangles, right ids and stamp", moved, "the shape of record 0 lies outside its indexed rectangle"},
        {"an index without a layer stamp", good.substr(0, treeBytes), "it records no state of the .shp (an older index)"},
        {"a stamp of another size", withByte(treeBytes + 8, good[treeBytes + 8] + 1), "the .shp changed"},
        {"a stamp of another time", withByte(treeBytes + 16, good[treeBytes + 16] ^ 1), "the .shp changed"},
        {"a stamp of another extent", withByte(treeBytes + 30, good[treeBytes + 30] ^ 1), "the .shp changed"},
        {"a stamp of another version", withByte(treeBytes + 4, 2), "its layer stamp is of another version"},
        {"bytes after the stamp", good + "x", "it has bytes after its layer stamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("points.rsi"), c.bytes);
        ShpDataStore* store = open(shpPath);
        ASSERT_NE(store, nullptr);
        EXPECT_NE(store->GetIndexNote().find(path("points.rsi") + ": rebuilt: " + c.reason), std::string::npos)
            << store->GetIndexNote();
        EXPECT_EQ(query(store, -1, -1, 95, 95).size(), 10u);
        EXPECT_EQ(query(store, 20, 20, 30, 30), (std::vector<int>{2, 3}));
        closeAll();
        EXPECT_EQ(readFile(path("points.rsi")), good);
    }

    // A .shp rewritten by another program since the index was saved.
    writeFile(path("points.rsi"), moved);
    SHPHandle shp = SHPOpen(shpPath.c_str(), "rb+");
    writeRecord(shp, SHPT_POINT, {{{500.0, 500.0}}});
    SHPClose(shp);
    DBFHandle dbf = DBFOpen(path("points.dbf").c_str(), "rb+");
    DBFWriteIntegerAttribute(dbf, 10, 0, 10);
    DBFClose(dbf);
    ShpDataStore* store = open(shpPath);
    ASSERT_NE(store, nullptr);
    EXPECT_NE(store->GetIndexNote().find("rebuilt"), std::string::npos);
    EXPECT_EQ(query(store, -1, -1, 1000, 1000).size(), 11u);
}

TEST_F(ShpSpatialIndexTest, DamagedForeignOrStaleFilesAreRebuiltFromTheRecords)
{
    const std::string shpPath = writeLayer();
    ShpDataStore* first = open(shpPath);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(query(first, 0, 0, 95, 95).size(), 10u);
    closeAll();
    const std::string good = readFile(path("points.rsi"));
    ASSERT_GT(good.size(), 100u);

    auto withInt32 = [&](size_t offset, int32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"id size 8", withInt32(4, 8)},
        {"a root of 9 branches", withInt32(32, 9)},
        {"cut short", good.substr(0, good.size() / 2)},
        {"not an index at all", std::string(200, 'x')},
        {"empty", std::string()},
    };
    for (const Case& c : cases) {
        writeFile(path("points.rsi"), c.bytes);
        ShpDataStore* store = open(shpPath);
        ASSERT_NE(store, nullptr) << c.what;
        EXPECT_EQ(query(store, 0, 0, 95, 95).size(), 10u) << c.what;
        EXPECT_EQ(query(store, 20, 20, 30, 30), (std::vector<int>{2, 3})) << c.what;
        closeAll();
        EXPECT_EQ(readFile(path("points.rsi")), good) << c.what;
    }

    // Sound files of other records: too few, too many, ids of no record.
    const std::vector<std::vector<int>> stale = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}};
    for (const std::vector<int>& ids : stale) {
        writeIndex(ids, 0);
        ShpDataStore* store = open(shpPath);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(query(store, 0, 0, 95, 95).size(), 10u) << ids.size() << " entries";
        closeAll();
        EXPECT_EQ(entries(path("points.rsi")), 10u);
    }

    // Records deleted by another program since the index was written.
    DBFHandle dbf = DBFOpen(path("points.dbf").c_str(), "rb+");
    DBFMarkRecordDeleted(dbf, 4, 1);
    DBFClose(dbf);
    ShpDataStore* store = open(shpPath);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(query(store, 0, 0, 95, 95), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
}

TEST_F(ShpSpatialIndexTest, ChangesReachTheFileWhenTheStoreSavesThem)
{
    const std::string shpPath = writeLayer();
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(query(store, 0, 0, 95, 95).size(), 10u);
    store->SetUpdateSpatialIndex(false);
    FeaturePtr feature(Feature::CreateFeature());
    feature->SetGeometry(GeometryFactory::createPoint(500, 500), true);
    ASSERT_EQ(store->InsertFeature(feature.get()), 10);
    // In the tree at once, in the file only when the store saves.
    EXPECT_EQ(query(store, 499, 499, 501, 501), std::vector<int>{10});
    EXPECT_EQ(entries(path("points.rsi")), 10u);
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    EXPECT_EQ(entries(path("points.rsi")), 11u);

    // A bulk writer syncs while updates are off and switches them on after:
    // the next save still brings the file up to the tree.
    store->SetUpdateSpatialIndex(false);
    FeaturePtr bulk(Feature::CreateFeature());
    bulk->SetGeometry(GeometryFactory::createPoint(600, 600), true);
    ASSERT_EQ(store->InsertFeature(bulk.get()), 11);
    store->ResetReading();
    EXPECT_EQ(entries(path("points.rsi")), 11u);
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    EXPECT_EQ(entries(path("points.rsi")), 12u);

    // A feature without geometry is stored but not indexed.
    FeaturePtr empty(Feature::CreateFeature());
    ASSERT_EQ(store->InsertFeature(empty.get()), 12);
    EXPECT_EQ(entries(path("points.rsi")), 12u);
    EXPECT_EQ(query(store, -1, -1, 1, 1), std::vector<int>{0});
    EXPECT_TRUE(store->CreateSpatialIndex(true));
    EXPECT_FALSE(store->CreateSpatialIndex(false));
    EXPECT_EQ(entries(path("points.rsi")), 12u);
}

// Rewriting the whole file for every single edit made a run of edits
// quadratic. The file is written once per save point and then holds exactly
// the tree the edits made.
TEST_F(ShpSpatialIndexTest, SingleEditsReachTheFileOncePerSaveNotOncePerEdit)
{
    const std::string shpPath = writeLayer();
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->GetUpdateSpatialIndex());
    ASSERT_EQ(query(store, 0, 0, 95, 95).size(), 10u);

    // The same edits on a tree of their own give the file expected.
    Vel::Algorithm::RTree<int> expected;
    // The file's tree, without the layer stamp after it.
    auto expectedBytes = [&] {
        EXPECT_TRUE(expected.save(path("expected.rsi").c_str()));
        return readFile(path("expected.rsi"));
    };
    auto treeOf = [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 56); };
    for (int id = 0; id < 10; ++id) {
        const double corner[2] = {10.0 * id, 10.0 * id};
        expected.insertRect(corner, corner, id);
    }
    ASSERT_EQ(treeOf(readFile(path("points.rsi"))), expectedBytes());

    auto insert = [&](double x) {
        FeaturePtr feature(Feature::CreateFeature());
        feature->SetGeometry(GeometryFactory::createPoint(x, x), true);
        const int fid = store->InsertFeature(feature.get());
        const double corner[2] = {x, x};
        expected.insertRect(corner, corner, fid);
        return fid;
    };
    const unsigned long long before = ShpSpatialIndex::filesSaved();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(insert(1000.0 + i), 10 + i);
    for (int fid = 10; fid < 60; ++fid) {
        FeaturePtr feature(store->GetFeature(fid));
        ASSERT_NE(feature, nullptr);
        feature->SetGeometry(GeometryFactory::createPoint(-fid, -fid), true);
        ASSERT_TRUE(store->UpdateFeature(feature.get()));
        const double from[2] = {990.0 + fid, 990.0 + fid};
        const double to[2] = {-1.0 * fid, -1.0 * fid};
        expected.removeRect(from, from, fid);
        expected.insertRect(to, to, fid);
    }
    for (int fid = 60; fid < 110; ++fid) {
        ASSERT_TRUE(store->DeleteFeature(fid));
        const double at[2] = {990.0 + fid, 990.0 + fid};
        expected.removeRect(at, at, fid);
    }
    // The tree answers at once; the file waits for the store's save.
    EXPECT_EQ(ShpSpatialIndex::filesSaved(), before);
    EXPECT_EQ(query(store, -12, -11, -11, -10), std::vector<int>{11});
    EXPECT_EQ(query(store, 1049.5, 1049.5, 1050.5, 1050.5), std::vector<int>{});
    EXPECT_EQ(query(store, 1099.5, 1099.5, 1100.5, 1100.5), std::vector<int>{110});
    EXPECT_EQ(entries(path("points.rsi")), 10u);

    store->ResetReading();
    EXPECT_EQ(ShpSpatialIndex::filesSaved(), before + 1);
    EXPECT_EQ(treeOf(readFile(path("points.rsi"))), expectedBytes());

    // Releasing the store saves what is still owed.
    ASSERT_EQ(insert(5000.0), 310);
    closeAll();
    EXPECT_EQ(ShpSpatialIndex::filesSaved(), before + 2);
    EXPECT_EQ(treeOf(readFile(path("points.rsi"))), expectedBytes());

    // An edit of shapes binds the index of a layer that has a file, and
    // switching updates off saves what was owed; what follows stays out of
    // the file.
    store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(insert(6000.0), 311);
    store->SetUpdateSpatialIndex(false);
    EXPECT_EQ(treeOf(readFile(path("points.rsi"))), expectedBytes());
    const std::string saved = expectedBytes();
    ASSERT_EQ(insert(7000.0), 312);
    closeAll();
    EXPECT_EQ(treeOf(readFile(path("points.rsi"))), saved);
}

}  // namespace
}  // namespace ShapeStoreTests
