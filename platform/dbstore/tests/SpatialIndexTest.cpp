// The spatial index of a layer: however its entries go in (one by one,
// held back and brought in at once, or packed into the rtree), the index
// holds the same entries, stays a sound rtree, and bringing many entries
// in takes one transaction.

#include "DbTestSupport.h"
#include "GdalCheck.h"

#include <DbStore/SQLiteDataStore.h>

#include <Geometries/Polygon.h>

#include <StoreCore/Variant.h>

#include <sqlite3.h>

#include <random>

namespace VelDbStoreTests {

namespace {

struct IndexRow {
    long long id;
    double box[4];
    bool operator==(const IndexRow& other) const
    {
        return id == other.id && box[0] == other.box[0] && box[1] == other.box[1] && box[2] == other.box[2]
            && box[3] == other.box[3];
    }
};

std::vector<IndexRow> indexRows(sqlite3* db, const std::string& layer)
{
    std::vector<IndexRow> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM rtree_" + layer + "_GEOMETRY ORDER BY 1").c_str(), -1, &stmt, nullptr)
        != SQLITE_OK)
        return rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        IndexRow row;
        row.id = sqlite3_column_int64(stmt, 0);
        for (int c = 0; c < 4; ++c)
            row.box[c] = sqlite3_column_double(stmt, c + 1);
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

// SQLite's own structural check of an rtree table: "ok" when sound.
std::string rtreeCheck(sqlite3* db, const std::string& layer)
{
    std::string result = "no result";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT rtreecheck('rtree_" + layer + "_GEOMETRY')").c_str(), -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return result;
}

// Rectangles of every size, on both sides of zero, at coordinates that
// single precision does not hold exactly.
std::vector<std::string> rectangles(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> position(-5.0e5, 5.0e5);
    std::uniform_real_distribution<double> size(0.001, 300.0);
    std::vector<std::string> shapes;
    for (int i = 0; i < count; ++i) {
        const double x = position(random) + 0.1234567, y = position(random) - 0.7654321;
        const double w = size(random), h = size(random);
        char text[256];
        std::snprintf(text, sizeof text, "POLYGON ((%.9f %.9f, %.9f %.9f, %.9f %.9f, %.9f %.9f, %.9f %.9f))", x, y,
            x + w, y, x + w, y + h, x, y + h, x, y);
        shapes.push_back(text);
    }
    return shapes;
}

class Layer {
public:
    Layer(DbStore::SQLiteDBConnection* connection, FeatureSchema* schema, const char* name)
        : m_schema(schema)
    {
        EXPECT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
            nullptr, name, schema, "", StoreCore::SpatialReferenceType_Uknown, connection));
        EXPECT_TRUE(m_store.SetConnectionLyrRef(connection, name));
    }
    DbStore::SQLiteDataStore& store() { return m_store; }

    // One call per feature, or all of them in one call.
    void insert(const std::vector<std::string>& shapes, int firstId, bool together)
    {
        std::vector<GeometryPtr> geometries;
        std::vector<std::unique_ptr<Feature>> features;
        StoreCore::StoreCoreVectorT<Feature*> batch;
        for (size_t i = 0; i < shapes.size(); ++i) {
            geometries.push_back(wkt(shapes[i].c_str()));
            features.emplace_back(new Feature(firstId + static_cast<int>(i), "", m_schema));
            features.back()->SetGeometry(geometries.back().get(), false);
            if (together) {
                batch.push_back(features.back().get());
            } else {
                EXPECT_EQ(m_store.InsertFeature(features.back().get()), firstId + static_cast<int>(i));
            }
        }
        if (together) {
            EXPECT_TRUE(m_store.InsertFeature(batch));
        }
    }

    void move(int id, const char* shape)
    {
        Feature* feature = m_store.GetFeature(id);
        ASSERT_NE(feature, nullptr);
        GeometryPtr geometry = wkt(shape);
        feature->SetGeometry(geometry.get(), false);
        EXPECT_TRUE(m_store.UpdateFeature(feature));
        Feature::DestroyFeature(feature);
    }

private:
    FeatureSchema* m_schema;
    DbStore::SQLiteDataStore m_store;
};

} // namespace

TEST(SpatialIndexTest, EntriesBroughtInAtOnceEqualThoseWrittenOneByOne)
{
    TempFolder folder;
    const std::string path = folder.file("index.sqlite");
    std::unique_ptr<FeatureSchema> schema(layerSchema({}, Geometries::GeometryType_Polygon));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        path.c_str(), "one", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
    auto connection = openConnection(path, true);
    sqlite3* db = connection->Handle();
    const std::vector<std::string> first = rectangles(3000, 1);
    const std::vector<std::string> second = rectangles(200, 2);
    const std::vector<std::string> third = rectangles(1000, 3);

    // "one": every feature on its own, the index kept current row by row.
    // The others bring their entries in together: "held" while updating is
    // off, "batch" through calls that insert many features at once (the
    // first two pack the rtree, the small one goes in row by row), "rebuilt"
    // by a rebuild of its index.
    Layer one(connection.get(), schema.get(), "one");
    Layer held(connection.get(), schema.get(), "held");
    Layer batch(connection.get(), schema.get(), "batch");
    Layer rebuilt(connection.get(), schema.get(), "rebuilt");
    one.insert(first, 1, false);
    one.insert(second, 5001, false);
    one.insert(third, 6001, false);
    held.store().SetUpdateSpatialIndex(false);
    held.insert(first, 1, true);
    held.insert(second, 5001, false);
    held.store().SetUpdateSpatialIndex(true);
    held.insert(third, 6001, true);
    batch.insert(first, 1, true);
    batch.insert(second, 5001, true);
    batch.insert(third, 6001, true);
    rebuilt.insert(first, 1, false);
    rebuilt.insert(second, 5001, false);
    rebuilt.insert(third, 6001, false);
    EXPECT_TRUE(rebuilt.store().CreateSpatialIndex(true));

    // Later writes go through the packed trees as through any other.
    for (Layer* layer : {&one, &held, &batch, &rebuilt}) {
        layer->move(17, "POLYGON ((1e6 1e6, 1.1e6 1e6, 1.1e6 1.1e6, 1e6 1e6))");
        layer->move(5002, "POLYGON ((-7 -7, -6 -7, -6 -6, -7 -7))");
        EXPECT_TRUE(layer->store().DeleteFeature(6003));
        layer->insert({"POLYGON ((0.1 0.1, 0.2 0.1, 0.2 0.2, 0.1 0.1))"}, 6003, true);
        layer->store().ResetReading();
    }
    const std::vector<IndexRow> expected = indexRows(db, "one");
    ASSERT_EQ(expected.size(), 4200u);
    GeometryPtr window = wkt("POLYGON ((-1e5 -1e5, 2e5 -1e5, 2e5 2e5, -1e5 2e5, -1e5 -1e5))");
    const std::vector<int> inWindow
        = ids(one.store().CriteriaQuery(nullptr, window.get(), StoreCore::SpatialOperations_Intersects));
    EXPECT_GT(inWindow.size(), 100u);
    for (const char* name : {"one", "held", "batch", "rebuilt"}) {
        EXPECT_TRUE(indexRows(db, name) == expected) << name;
        EXPECT_EQ(rtreeCheck(db, name), "ok") << name;
    }
    for (Layer* layer : {&held, &batch, &rebuilt})
        EXPECT_EQ(ids(layer->store().CriteriaQuery(nullptr, window.get(), StoreCore::SpatialOperations_Intersects)),
            inWindow);

    // The index answers as a scan of every geometry does, and as GDAL's
    // spatial filter on the same file does, over several windows.
    const double windows[][4] = {{-1e5, -1e5, 2e5, 2e5}, {-3e5, 1e5, -2.5e5, 3e5}, {0.1, 0.1, 0.2, 0.2}};
    for (const auto& w : windows) {
        const Geometries::Envelope box(w[0], w[1], w[2], w[3]);
        GeometryPtr area(box.toPolygon());
        const std::vector<int> indexed
            = ids(one.store().CriteriaQuery(nullptr, area.get(), StoreCore::SpatialOperations_Intersects));
        std::vector<int> scanned;
        one.store().ResetReading();
        while (Feature* feature = one.store().GetNextFeature()) {
            if (GeosBridge::GeometryAlgo::intersects(feature->GetGeometry(), area.get()))
                scanned.push_back(feature->FID());
            Feature::DestroyFeature(feature);
        }
        EXPECT_EQ(indexed, scanned) << w[0] << " " << w[1];
#ifdef VEL_TEST_GDAL
        connection->Flush();
        for (const char* name : {"one", "held", "batch", "rebuilt"}) {
            const std::vector<int64_t> gdal = gdalWindowFids(path, name, w[0], w[1], w[2], w[3]);
            EXPECT_EQ(std::vector<int64_t>(indexed.begin(), indexed.end()), gdal) << name << " " << w[0];
        }
#endif
    }
    connection->Flush();
    EXPECT_VALID_GEOPACKAGE(path);
}

TEST(SpatialIndexTest, DeferredEntriesGoInWithOneCommit)
{
    TempFolder folder;
    const std::string path = folder.file("commits.sqlite");
    std::unique_ptr<FeatureSchema> schema(layerSchema({}, Geometries::GeometryType_Polygon));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        path.c_str(), "layer", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
    auto connection = openConnection(path, true);
    Layer layer(connection.get(), schema.get(), "layer");
    layer.store().SetUpdateSpatialIndex(false);
    layer.insert(rectangles(300, 4), 1, false);
    layer.move(5, "POLYGON ((1 1, 2 1, 2 2, 1 1))");
    EXPECT_TRUE(layer.store().DeleteFeature(7));
    layer.store().ResetReading();

    int commits = 0;
    sqlite3_commit_hook(
        connection->Handle(),
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &commits);
    layer.store().SetUpdateSpatialIndex(true);
    connection->Flush();
    sqlite3_commit_hook(connection->Handle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(indexRows(connection->Handle(), "layer").size(), 299u);
    EXPECT_EQ(rtreeCheck(connection->Handle(), "layer"), "ok");
}

TEST(SpatialIndexTest, RenamedLayerTakesItsIndexAndTriggersAlong)
{
    // A layer of several index levels renamed beside another layer: its
    // rtree table comes under the new name with every entry and node as it
    // was (and the module's definition), nothing stays under the old name,
    // and the triggers of the new name keep the index current. A small
    // index and one past the size up to which the index is moved rather
    // than renamed.
    for (const int entries : {3000, 10001}) {
        SCOPED_TRACE(entries);
        TempFolder folder;
        const std::string path = folder.file("renamed.sqlite");
        std::unique_ptr<FeatureSchema> schema(layerSchema({}, Geometries::GeometryType_Polygon));
        ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
            path.c_str(), "other", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
        auto connection = openConnection(path, true);
        sqlite3* db = connection->Handle();
        {
            Layer staged(connection.get(), schema.get(), "staged");
            staged.insert(rectangles(entries, 5), 1, true);
            staged.store().ResetReading();
            Layer other(connection.get(), schema.get(), "other_too");
            other.insert(rectangles(10, 6), 1, true);
            other.store().ResetReading();
        }
        const std::vector<IndexRow> before = indexRows(db, "staged");
        ASSERT_EQ(before.size(), static_cast<size_t>(entries));
        // The first cell of a query's first row as text.
        auto cell = [&](const std::string& sql) {
            std::string text = "no result";
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
            return text;
        };
        const std::string nodes = cell("SELECT count(*) FROM rtree_staged_GEOMETRY_node");

        ASSERT_TRUE(connection->RenameDataStore("staged", "final"));
        EXPECT_TRUE(indexRows(db, "final") == before);
        EXPECT_EQ(rtreeCheck(db, "final"), "ok");
        EXPECT_EQ(cell("SELECT count(*) FROM rtree_final_GEOMETRY_node"), nodes);
        EXPECT_EQ(cell("SELECT sql FROM sqlite_master WHERE name = 'rtree_final_GEOMETRY'"),
            "CREATE VIRTUAL TABLE \"rtree_final_GEOMETRY\" USING rtree(id, minx, maxx, miny, maxy)");
        EXPECT_EQ(cell("SELECT count(*) FROM sqlite_master WHERE name LIKE '%staged%' OR sql LIKE '%staged%'"), "0");
        EXPECT_EQ(cell("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'final'"), "6");
        EXPECT_EQ(cell("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'other_too'"), "6");

        DbStore::SQLiteDataStore renamed;
        ASSERT_TRUE(renamed.SetConnectionLyrRef(connection.get(), "final"));
        Feature* feature = renamed.GetFeature(17);
        ASSERT_NE(feature, nullptr);
        GeometryPtr far = wkt("POLYGON ((1e6 1e6, 1.1e6 1e6, 1.1e6 1.1e6, 1e6 1e6))");
        feature->SetGeometry(far.get(), false);
        EXPECT_TRUE(renamed.UpdateFeature(feature));
        Feature::DestroyFeature(feature);
        EXPECT_TRUE(renamed.DeleteFeature(18));
        renamed.ResetReading();
        EXPECT_EQ(indexRows(db, "final").size(), static_cast<size_t>(entries - 1));
        EXPECT_EQ(cell("SELECT minx FROM rtree_final_GEOMETRY WHERE id = 17"), "1000000.0");
        EXPECT_EQ(rtreeCheck(db, "final"), "ok");
        connection->Flush();
        EXPECT_VALID_GEOPACKAGE(path);
    }
}

} // namespace VelDbStoreTests
