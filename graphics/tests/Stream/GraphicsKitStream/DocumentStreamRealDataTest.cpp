// The roads, waterways, buildings and landuse of Liechtenstein and the
// Czech parcels as five layers of one document, saved and loaded as XML
// text, as an XML file and as a SQLite database: every layer, object id,
// style and coordinate comes back, and the sqlite3 shell lists one table a
// layer.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "StreamTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Stream/DocumentText.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>

#include <cstdio>

using namespace StreamCheck;

namespace {

// Under the sanitizers every 25th record keeps the run short.
#if defined(__SANITIZE_ADDRESS__)
const int kStreamRealStride = 25;
#else
// Every record is used. The loop in realDocument() steps by this number, and the least object
// count in the test is divided by it: 7000 with a step of 1, 280 with 25.
const int kStreamRealStride = 1;
#endif

// One source of records and the layer made from it. The flag lines decides how records are read,
// as line parts or as a polygon, and whether the layer's style gets a fill.
struct StreamRealLayer {
    const char* folder;
    const char* file;
    const char* name;
    bool lines;
};

class DocumentStreamRealDataTest : public StreamFixture {
protected:
    // Makes one layer for each source, with one style shared by all of its objects. Ids run on
    // across the layers, so no two objects have the same one.
    static GraphicsList* realDocument()
    {
        // The names cover accents, Chinese characters, a space and the empty name, since each has
        // to serve as an XML attribute and as a table name.
        const StreamRealLayer sources[] = {
            {"liechtenstein", "roads", "Straßen ä", true},
            {"liechtenstein", "waterways", "vodní toky ž", true},
            {"liechtenstein", "buildings", "建筑 中文", false},
            {"liechtenstein", "landuse", "", false},
            {"cadastre-cz", "parcely", "parcely", false},
        };
        GraphicsList* list = GraphicsList::create();
        list->clearLayers();
        int id = 1;
        int position = 0;
        for (const StreamRealLayer& source : sources) {
            Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder(source.folder), source.file);
            EXPECT_TRUE(reader.isOpen()) << source.file;
            GraphicsProperties* style = PropertyFactory::createGraphicsProperties();
            LineProperties* line = PropertyFactory::createLineProperties();
            // The position makes each style different, so styles exchanged between layers would be
            // noticed. Widths run from 0.25 to 4.25 and red from 0 to 160; the fills, at positions
            // 2 to 4, have green 100, 150 and 200. All colour values fit in a byte.
            line->setWidth(0.25 + position);
            line->setColor(Color(255, static_cast<unsigned char>(40 * position), 0, 0));
            style->setLineProperties(line, true, true);
            if (!source.lines) {
                SolidFillProperties* fill = PropertyFactory::createSolidFillProperties();
                fill->setColor(Color(128, 0, static_cast<unsigned char>(50 * position), 0));
                style->setFillProperties(fill, true, true);
            }
            DrawLayer* layer = DrawLayerFactory::createDrawLayer();
            layer->setName(source.name);
            for (int r = 0; r < reader.count(); r += kStreamRealStride) {
                if (source.lines) {
                    // A record can have several parts, and each becomes an object with its own id.
                    // release() gives up the smart pointer's ownership and the true beside it
                    // passes the geometry to the object.
                    for (auto& part : reader.linesOf(r)) {
                        DrawObject* object = DrawObjectFactory::createDrawLine();
                        object->setGeometry(part.release(), true);
                        object->setID(id++);
                        object->setGraphicsProperties(style, false);
                        layer->add(object, true, true);
                    }
                } else if (auto polygon = reader.polygon(r)) {
                    // Reached only when the record yielded a polygon. Others add no object and use
                    // no id, so the numbering has no gaps.
                    DrawObject* object = DrawObjectFactory::createDrawPolygon();
                    object->setGeometry(polygon.release(), true);
                    object->setID(id++);
                    object->setGraphicsProperties(style, false);
                    layer->add(object, true, true);
                }
            }
            // The objects were given the style with false, so this function releases it, once the
            // layer is filled.
            PropertyFactory::destroyProperties(style, true);
            list->addLayer(layer, true);
            ++position;
        }
        list->setActiveLayer(list->getLayer(0));
        return list;
    }

    // Shortest texts that read back to the same doubles: equal texts are
    // equal coordinates, bit for bit.
    static void expectSameDocument(const GraphicsList& written, const GraphicsList& read, std::uint64_t skip)
    {
        // skip is the number of layers in front of the written ones, 1 for a list the loader
        // created itself. Five written layers then require six, and written layer 0 is compared
        // with read layer 1. A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(read.getLayerCount(), written.getLayerCount() + skip);
        for (std::uint64_t l = 0; l < written.getLayerCount(); ++l) {
            const DrawLayer* a = written.getLayer(l);
            const DrawLayer* b = read.getLayer(l + skip);
            ASSERT_EQ(a->getCount(), b->getCount()) << l;
            for (std::uint64_t i = 0; i < a->getCount(); ++i) {
                const DrawObject* x = a->getObject(i);
                const DrawObject* y = b->getObject(i);
                ASSERT_EQ(x->getID(), y->getID());
                ASSERT_EQ(x->getType(), y->getType());
                // The read style is tested for null before equal() is called on it. The written
                // one needs no such test, because realDocument() gives every object a style.
                ASSERT_TRUE(y->getGraphicsProperties()
                            && y->getGraphicsProperties()->equal(
                                static_cast<const GraphicsProperties*>(x->getGraphicsProperties())));
                ASSERT_EQ(saveGeometryToXML(x->getGeometry()), saveGeometryToXML(y->getGeometry())) << x->getID();
            }
        }
    }
};

// Sends the same source list through all three forms and compares each result with it directly, so
// a loss in one form cannot hide behind another.
TEST_F(DocumentStreamRealDataTest, FiveLayersReadBackExactly)
{
    StreamList list(realDocument());
    std::uint64_t objects = 0;
    for (std::uint64_t l = 0; l < list->getLayerCount(); ++l)
        objects += list->getLayer(l)->getCount();
    // Shows that the records were really read; a document without objects would pass the
    // comparisons below.
    EXPECT_GT(objects, 7000u / kStreamRealStride);

    GraphicsList* fromText = nullptr;
    GraphicsKitStream::loadGraphicsListFromXML(streamText(GraphicsKitStream::saveGraphicsListToXML(list.get())).c_str(),
                                               fromText);
    StreamList ownedText(fromText);
    ASSERT_NE(fromText, nullptr);
    expectSameDocument(*list, *fromText, 1);
    EXPECT_STREQ(fromText->getLayer(3)->getName(), "建筑 中文");

    const std::string xmlPath = scratchPath("liechtenstein.xml");
    ASSERT_TRUE(GraphicsKitStream::saveToXML(xmlPath.c_str(), list.get()));
    GraphicsList* fromFile = nullptr;
    GraphicsKitStream::loadFromXML(xmlPath.c_str(), fromFile);
    StreamList ownedFile(fromFile);
    ASSERT_NE(fromFile, nullptr);
    expectSameDocument(*list, *fromFile, 1);

    const std::string dbPath = scratchPath("liechtenstein.sqlite");
    ASSERT_TRUE(GraphicsKitStream::saveGraphicsListToSqlite(dbPath.c_str(), list.get()));
    GraphicsList* fromDb = nullptr;
    GraphicsKitStream::loadGraphicsListFromSqlite(dbPath.c_str(), fromDb);
    StreamList ownedDb(fromDb);
    ASSERT_NE(fromDb, nullptr);
    expectSameDocument(*list, *fromDb, 1);
    // The layer with the empty name, index 3 in the source and 4 here behind the default layer,
    // comes back from the database named "nul".
    EXPECT_STREQ(fromDb->getLayer(4)->getName(), "nul");
    EXPECT_EQ(fromDb->getActiveLayer(), fromDb->getLayer(1));

    // The sqlite3 shell, when installed, opens the file the same way.
    std::FILE* shell = popen(("sqlite3 -readonly '" + dbPath + "' \"SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid\" 2>/dev/null").c_str(), "r");
    // popen starts a command shell, so it succeeds even where sqlite3 is not installed. That case
    // shows only in the exit status.
    ASSERT_NE(shell, nullptr);
    std::string listed;
    char buffer[256];
    // The output is read to its end before pclose. A line longer than the buffer arrives in
    // pieces, which the appending joins again.
    while (std::fgets(buffer, sizeof buffer, shell))
        listed += buffer;
    // A status other than 0, as when the program is not found, skips the comparison and the test
    // still passes.
    if (pclose(shell) == 0) {
        // The two describing tables come first, followed by one table for each layer in layer
        // order, with "nul" standing where the unnamed layer is.
        EXPECT_EQ(listed, "GraphicsListDescribe\nDrawLayerDescribe\nStraßen ä\nvodní toky ž\n建筑 中文\nnul\nparcely\n");
    }
}

} // namespace

#endif
