/*
 * Saves graphics lists to SQLite files and loads them back. The helper layers() builds lists in
 * which ids and line widths encode the layer position, so a loaded object shows which source layer
 * it came from. The helper tables() reads the table names with plain sqlite3 calls, independent of
 * the stream under test. The tests cover colliding layer names with the pool on and off, failed
 * saves and loads that must leave the folder as it was, and the tables that describe the list and
 * its layers.
 */
#include "StreamTestSupport.h"

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Styles/LineProperties.h>

#include <sqlite3.h>

using namespace StreamCheck;

namespace {

class SqliteFormTest : public StreamFixture {
protected:
    // Layers of the given names, each holding lines whose ids are the
    // layer's position times 10 plus the line's, a line width per layer.
    static GraphicsList* layers(const std::vector<std::pair<std::string, int>>& spec)
    {
        GraphicsList* list = GraphicsList::create();
        // A new list comes with a default layer. Without this call the positions, and with them
        // the expected table suffixes, would be off by one.
        list->clearLayers();
        int position = 0;
        for (const auto& [name, count] : spec) {
            DrawLayer* layer = DrawLayerFactory::createDrawLayer();
            layer->setName(name.c_str());
            layer->setID(100 + position);
            for (int i = 0; i < count; ++i) {
                DrawLine* line = DrawObjectFactory::createDrawLine(i, position, i + 1, position + 2.5);
                line->setID(position * 10 + i);
                GraphicsProperties* style = PropertyFactory::createGraphicsProperties();
                LineProperties* l = PropertyFactory::createLineProperties();
                // Layer 2 gets width 3, so a style attached to the wrong layer after loading is
                // noticed.
                l->setWidth(1 + position);
                style->setLineProperties(l, true, pools().getUsePool());
                line->setGraphicsProperties(style, true);
                layer->add(line, true, true);
            }
            list->addLayer(layer, true);
            ++position;
        }
        return list;
    }

    // Returns the table names in the order of their schema rows, or an empty list if the file
    // cannot be opened.
    static std::vector<std::string> tables(const std::string& path)
    {
        std::vector<std::string> names;
        sqlite3* db = nullptr;
        // Opened read-only so that looking at the file can neither create nor change it.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid", -1, &st, nullptr);
            // The statement stays null if preparing fails; the loop is then skipped, and
            // finalizing null does nothing.
            while (st && sqlite3_step(st) == SQLITE_ROW)
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        // Runs after a failed open too, because SQLite usually hands out a connection even then
        // and it has to be released.
        sqlite3_close(db);
        return names;
    }
};

TEST_F(SqliteFormTest, CollidingLayersKeepTheirObjects)
{
    for (bool poolOn : {true, false}) {
        SCOPED_TRACE(poolOn ? "pool on" : "pool off");
        // Each pass starts over, and the pool is switched off only after this call. The lists of
        // the previous pass are already gone, as their owners live inside the loop body.
        Context_Vel_Underground::destroyAll();
        if (!poolOn)
            poolOff();
        const std::string path = scratchPath(poolOn ? "on.sqlite" : "off.sqlite");
        // SQLite compares table names without regard to ASCII case, so "Roads" collides with
        // "roads", and two layers collide with the describing tables. A colliding name gets the
        // layer's position as suffix: "Roads" at 1 becomes Roads_1. The unnamed layer is stored as
        // "nul", which pushes the real "nul" at 4 to nul_4. The layer at 5 holds no objects and
        // gets no table.
        StreamList list(layers({{"roads", 2}, {"Roads", 1}, {"roads", 3}, {"", 1}, {"nul", 2}, {"empty", 0},
                                 {"GraphicsListDescribe", 1}, {"drawlayerdescribe", 1}, {"ä中文", 1}}));
        list->setActiveLayer(list->getLayer(2));
        list->setBackgroundColor(Color(128, 1, 2, 3));
        ASSERT_TRUE(GraphicsKitStream::saveGraphicsListToSqlite(path.c_str(), list.get()));
        EXPECT_EQ(tables(path), (std::vector<std::string>{"GraphicsListDescribe", "DrawLayerDescribe", "roads",
                                                          "Roads_1", "roads_2", "nul", "nul_4",
                                                          "GraphicsListDescribe_6", "drawlayerdescribe_7", "ä中文"}));
        GraphicsList* read = nullptr;
        GraphicsKitStream::loadGraphicsListFromSqlite(path.c_str(), read);
        // Takes ownership before the assertion, so the list is released even when the test stops
        // at a failed check.
        StreamList owned(read);
        ASSERT_NE(read, nullptr);
        // The new list's default layer first, then every non-empty layer.
        ASSERT_EQ(read->getLayerCount(), 9u);
        const std::vector<std::uint64_t> counts = {2, 1, 3, 1, 2, 1, 1, 1};
        // Maps each loaded layer to its source position. Position 5 is left out because the empty
        // layer was not stored. At i = 5 the source is 6, so the layer id is 106, the first
        // object's id 60 and the line width 7.
        const std::vector<std::uint64_t> sources = {0, 1, 2, 3, 4, 6, 7, 8};
        for (std::size_t i = 0; i < counts.size(); ++i) {
            SCOPED_TRACE(i);
            const DrawLayer* layer = read->getLayer(i + 1);
            ASSERT_EQ(layer->getCount(), counts[i]);
            EXPECT_EQ(layer->getID(), static_cast<int>(100 + sources[i]));
            EXPECT_EQ(layer->getObject(0)->getID(), static_cast<int>(sources[i] * 10));
            ASSERT_NE(layer->getObject(0)->getGraphicsProperties(), nullptr);
            EXPECT_EQ(layer->getObject(0)->getGraphicsProperties()->getLineProperties()->getWidth(), 1.0 + sources[i]);
        }
        // The layer saved without a name comes back under the name of its table.
        EXPECT_STREQ(read->getLayer(4)->getName(), "nul");
        // The active layer was source position 2; behind the new list's default layer it is found
        // at 3.
        EXPECT_EQ(read->getActiveLayer(), read->getLayer(3));
        EXPECT_EQ(read->getBackgroundColor(), Color(128, 1, 2, 3));
    }
}

TEST_F(SqliteFormTest, SavesAndLoadsNeverDestroyOrCreateFiles)
{
    const std::string path = scratchPath("doc.sqlite");
    // This file serves twice: as the target that a refused save must not touch, and below as the
    // file that is no database.
    writeFile(path, "previous");
    EXPECT_FALSE(GraphicsKitStream::saveGraphicsListToSqlite(path.c_str(), nullptr));
    EXPECT_EQ(readFile(path), "previous");
    // A folder that does not exist: nothing can be written.
    StreamList list(layers({{"a", 1}}));
    EXPECT_FALSE(GraphicsKitStream::saveGraphicsListToSqlite(scratchPath("none/doc.sqlite").c_str(), list.get()));
    // Not a database: nothing read, nothing changed.
    GraphicsList* read = nullptr;
    GraphicsKitStream::loadGraphicsListFromSqlite(path.c_str(), read);
    EXPECT_EQ(read, nullptr);
    GraphicsKitStream::loadGraphicsListFromSqlite(scratchPath("missing.sqlite").c_str(), read);
    EXPECT_EQ(read, nullptr);
    // SQLite's default way of opening creates a missing file, so a load has to ask for an existing
    // one only.
    EXPECT_FALSE(std::filesystem::exists(scratchPath("missing.sqlite")));
    EXPECT_EQ(GraphicsKitStream::loadDrawLayerFromSqlite(scratchPath("missing.sqlite").c_str(), "a"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(scratchPath("missing.sqlite")));
    // Only doc.sqlite may be left. The error log would land in this folder as well, so the count
    // also shows that none of these calls logged anything.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_scratch), std::filesystem::directory_iterator()), 1);
}

TEST_F(SqliteFormTest, DescribingRows)
{
    const std::string path = scratchPath("d.sqlite");
    StreamList list(layers({{"a", 1}}));
    list->setActiveLayer(list->getLayer(0));
    ASSERT_TRUE(GraphicsKitStream::saveGraphicsListToSqlite(path.c_str(), list.get()));
    // A colour of three parts leaves the constructor's.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE GraphicsListDescribe SET Backcolor = '1*2*3'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    GraphicsList* described = GraphicsKitStream::loadGraphicsListDescribeFromSqlite(path.c_str(), "GraphicsListDescribe");
    ASSERT_NE(described, nullptr);
    // The expected colour is taken from a new list, so the constructor's default is not repeated
    // here.
    StreamList fresh(GraphicsList::create());
    EXPECT_EQ(described->getBackgroundColor(), fresh->getBackgroundColor());
    // The describing row yields no layers, only an active layer carrying the stored id. That layer
    // is not in the list, so it is destroyed separately and the pointer cleared before the list
    // goes.
    EXPECT_EQ(described->getLayerCount(), 0u);
    ASSERT_NE(described->getActiveLayer(), nullptr);
    EXPECT_EQ(described->getActiveLayer()->getID(), 100);
    DrawLayerFactory::destroyDrawLayer(described->getActiveLayer());
    described->setActiveLayer(nullptr);
    GraphicsList::destroy(described);
    EXPECT_EQ(GraphicsKitStream::loadDrawLayerDescribeFromSqlite(path.c_str(), "DrawLayerDescribe"),
              (std::vector<std::string>{"a"}));
    // With the pool on the first row of a layer is its style block.
    DrawLayer* layer = GraphicsKitStream::loadDrawLayerFromSqlite(path.c_str(), "a");
    ASSERT_NE(layer, nullptr);
    // A count of 2 would mean that the style row had been taken for an object.
    EXPECT_EQ(layer->getCount(), 1u);
    DrawLayerFactory::destroyDrawLayer(layer);
}

} // namespace
