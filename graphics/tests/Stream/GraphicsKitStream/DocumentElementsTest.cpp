/*
 * Builds graphics documents in memory, writes them through GraphicsKitStream, reads them back and
 * compares the two sides. A round trip runs from document() through saved() to a loader and then a
 * second saved(), while narrower tests feed hand-written XML straight to the loaders for objects,
 * geometries and style blocks. The tests share the property pools and their on/off switch, which
 * style() reads, so the switch has to be set before any style is created. Lists that a loader
 * creates belong to the test and go into a StreamList holder.
 */
#include "StreamTestSupport.h"

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawGroup.h>
#include <GraphicsKit/Objects/DrawLabel.h>
#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawPoint.h>
#include <GraphicsKit/Objects/DrawPolygon.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>

#include <Geometries/Point.h>

using namespace StreamCheck;
using Vel::Geometries::Point;

namespace {

class DocumentElementsTest : public StreamFixture {
protected:
    // Reads the pool switch once and passes the same value on for line and fill, so both parts go
    // in under one mode. The line and the fill are handed over with true, while the finished style
    // is the caller's: it either gives it away with true, as for the group's line, or destroys it,
    // as for the shared style in document().
    static GraphicsProperties* style(const Color& line, double width, bool withFill)
    {
        const bool pooled = pools().getUsePool();
        GraphicsProperties* s = PropertyFactory::createGraphicsProperties();
        LineProperties* l = PropertyFactory::createLineProperties();
        l->setWidth(width);
        l->setColor(line);
        s->setLineProperties(l, true, pooled);
        if (withFill) {
            SolidFillProperties* f = PropertyFactory::createSolidFillProperties();
            f->setColor(Color(200, 10, 20, 30));
            s->setFillProperties(f, true, pooled);
        }
        return s;
    }

    // Layers "roads & ways" (a line and a polygon sharing a style, a group of
    // two, a label with an empty line, a label point without name, a point),
    // an empty layer and a layer "ä中文" of one line.
    static GraphicsList* document()
    {
        // A new list already has a default layer. Clearing it puts the layers added below at
        // indexes 0 to 2, which the tests rely on when they take roads from index 0.
        GraphicsList* list = GraphicsList::create();
        list->clearLayers();
        list->setBackgroundColor(Color(255, 1, 2, 3));
        list->setViewExtent(Extent(-10, -20.5, 300, 400));
        DrawLayer* roads = DrawLayerFactory::createDrawLayer();
        roads->setName("roads & \"ways\"");
        // One style for both the line and the polygon. It is given with false, so this function
        // stays responsible for it and destroys it further down, after both objects have been
        // given it.
        GraphicsProperties* shared = style(Color(255, 0, 0, 255), 1.5, true);
        DrawLine* line = DrawObjectFactory::createDrawLine(0, 0, 10.25, 20);
        line->setID(11);
        line->setGraphicsProperties(shared, false);
        DrawPolygon* polygon = DrawObjectFactory::createDrawPolygon(Point(0, 0), Point(5, 0), Point(0, 5));
        polygon->setID(12);
        polygon->setGraphicsProperties(shared, false);
        polygon->setLocked(true);
        DrawGroup* group = DrawObjectFactory::createDrawGroup();
        DrawLine* member = DrawObjectFactory::createDrawLine(1, 1, 2, 2);
        member->setGraphicsProperties(style(Color(255, 9, 9, 9), 0.5, false), true);
        group->addChild(member, true);
        group->addChild(DrawObjectFactory::createDrawCircle(0, 0, 3, 0), true);
        // The unit is set on the group after its children are in. The reading test looks for it on
        // child 1, the circle, which is given no unit of its own here.
        group->setUnitType(UintType_Pixel);
        DrawLabel* label = DrawObjectFactory::createDrawLabel(Point(0, 0), Point(30, 10));
        label->getLabelContent()->add("first <line>");
        // The empty line must survive as an entry of its own: the reading test expects two
        // strings, the second of them empty.
        label->getLabelContent()->add("");
        label->setGraphicsProperties(PropertyFactory::createLabelProperties(), true);
        DrawLabelPoint* labelPoint = DrawObjectFactory::createDrawLabelPoint(Point(4, 4));
        DrawPoint* point = DrawObjectFactory::createDrawPoint();
        point->setModelScale(2.5);
        point->setSelected(true);
        point->setVisible(false);
        for (DrawObject* o : std::vector<DrawObject*>{line, polygon, group, label, labelPoint, point})
            roads->add(o, true, true);
        PropertyFactory::destroyProperties(shared, pools().getUsePool());
        list->addLayer(roads, true);
        // A layer with neither name nor objects, placed between the two named ones, so that
        // leaving it out shifts the index of the layer behind it.
        list->addLayer(DrawLayerFactory::createDrawLayer(), true);
        DrawLayer* second = DrawLayerFactory::createDrawLayer();
        second->setName("ä中文");
        second->add(DrawObjectFactory::createDrawLine(5, 5, 6, 7), true, true);
        list->addLayer(second, true);
        // Roads is active at index 0 here. After reading it has to be active at index 1, which
        // shows that the choice follows the layer and not the number.
        list->setActiveLayer(roads);
        return list;
    }

    static std::string saved(GraphicsList* list) { return streamText(GraphicsKitStream::saveGraphicsListToXML(list)); }
};

// Runs the whole round trip twice, with pooled and with unpooled styles, because creating, sharing
// and releasing a style depend on that switch.
TEST_F(DocumentElementsTest, DocumentsReadBackAsWritten)
{
    for (bool poolOn : {true, false}) {
        SCOPED_TRACE(poolOn ? "pool on" : "pool off");
        // Resets the shared context so that the second pass does not start from what the first one
        // left. The switch is set after this and before document(), which creates its styles
        // according to it.
        Context_Vel_Underground::destroyAll();
        if (!poolOn)
            poolOff();
        StreamList list(document());
        const std::string text = saved(list.get());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("<Layer name=\"\">"), std::string::npos) << "the empty layer is not written";
        // A null pointer makes the loader create a list and return it through the reference.
        // ObjectReadingRules covers the other case, where an existing list is extended.
        GraphicsList* read = nullptr;
        GraphicsKitStream::loadGraphicsListFromXML(text.c_str(), read);
        // The holder takes the list before the first ASSERT, since a failing ASSERT returns from
        // the test at once and the list would otherwise stay allocated.
        StreamList owned(read);
        ASSERT_NE(read, nullptr);
        // The new list's own default layer is empty and so not written.
        ASSERT_EQ(read->getLayerCount(), 3u);
        // Three layers are the default one plus two that were written. Roads moves from index 0 to
        // 1, while the last layer stays at 2, because the default layer in front makes up for the
        // empty one left out.
        EXPECT_EQ(read->getLayer(0)->getCount(), 0u);
        EXPECT_STREQ(read->getLayer(1)->getName(), "roads & \"ways\"");
        EXPECT_STREQ(read->getLayer(2)->getName(), "ä中文");
        EXPECT_EQ(read->getActiveLayer(), read->getLayer(1));
        EXPECT_EQ(read->getBackgroundColor(), Color(255, 1, 2, 3));
        const DrawLayer* roads = read->getLayer(1);
        ASSERT_EQ(roads->getCount(), 6u);
        EXPECT_EQ(roads->getObject(0)->getID(), 11);
        EXPECT_TRUE(roads->getObject(1)->getLocked());
        // Line and polygon must point to one and the same style object only in the pooled pass.
        // The comparison by value that follows holds in both passes.
        if (poolOn) {
            EXPECT_EQ(roads->getObject(0)->getGraphicsProperties(), roads->getObject(1)->getGraphicsProperties());
        }
        EXPECT_TRUE(roads->getObject(0)->getGraphicsProperties()->equal(
            static_cast<const GraphicsProperties*>(list->getLayer(0)->getObject(0)->getGraphicsProperties())));
        const auto* group = dynamic_cast<const DrawGroup*>(roads->getObject(2));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->getChildCount(), 2u);
        EXPECT_EQ(group->getChild(1)->getUnitType(), UintType_Pixel);
        const auto* label = dynamic_cast<const DrawLabel*>(roads->getObject(3));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->getLabelContent()->getCount(), 2);
        EXPECT_STREQ(label->getLabelContent()->getString(0), "first <line>");
        EXPECT_STREQ(label->getLabelContent()->getString(1), "");
        // Index 5 is the point. The label point at index 4 gets no check of its own here and is
        // covered by the text comparison at the end.
        const auto* point = dynamic_cast<const DrawPoint*>(roads->getObject(5));
        ASSERT_NE(point, nullptr);
        // 2.5 has an exact binary form, so plain equality is enough.
        EXPECT_EQ(point->getModelScale(), 2.5);
        EXPECT_TRUE(point->getSelected());
        EXPECT_FALSE(point->getVisible());
        // Everything the document holds reads back to the same text.
        read->removeLayer(std::uint64_t(0));
        // With the default layer removed, roads is at index 0 again as in the source, and it is
        // made active so that the second text can match the first in this respect too. The empty
        // source layer does not matter, as it is absent from both texts.
        read->setActiveLayer(read->getLayer(0));
        EXPECT_EQ(saved(read), text);
    }
}

// Each case puts its child elements in front of the same small geometry inside a polyline object
// and lists the values expected after reading. The second half checks which layers a document read
// produces and what malformed text does.
TEST_F(DocumentElementsTest, ObjectReadingRules)
{
    poolOff();
    const std::string geometry = "<geometry type=\"GeometryType_LineString\"><LineString>0 0,1 1</LineString></geometry>";
    struct Case {
        const char* name;
        std::string children;
        int id;
        double m00;
        bool visible;
        bool selected;
    };
    // Without their elements the values are id -9999, m00 1, visible and not selected. Eight
    // transform numbers leave m00 at 1 although the id beside them is still read; ten numbers give
    // m00 2, so a surplus one does no harm. "False" does not hide the object and "TRUE" does not
    // select it: only the lower-case spellings have an effect.
    const Case cases[] = {
        {"missing id", "", -9999, 1, true, false},
        {"eight numbers", "<id>3</id><transform>2 0 0 0 1 0 0 0</transform>", 3, 1, true, false},
        {"ten numbers", "<transform>2 0 0 0 1 0 5 6 1 9</transform>", -9999, 2, true, false},
        {"spellings", "<visible>False</visible><selected>TRUE</selected>", -9999, 1, true, false},
        {"exact spellings", "<visible>false</visible><selected>true</selected>", -9999, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "<DrawObject drawtype=\"DrawObjectType_Polyline\">" + c.children + geometry + "</DrawObject>";
        DrawObject* object = GraphicsKitStream::loadDrawObjectFromXML(text.c_str(), false);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getID(), c.id);
        EXPECT_EQ(object->getMatrix().m00, c.m00);
        EXPECT_EQ(object->getVisible(), c.visible);
        EXPECT_EQ(object->getSelected(), c.selected);
        ASSERT_NE(object->getGeometry(), nullptr);
        // The loader hands the object to the caller, so each round destroys its own.
        DrawObjectFactory::destroyDrawObject(object);
    }
    // Image and unknown kinds are skipped, their siblings read.
    const std::string layer = "<SymbolMap><Layer name=\"x\"><styles/><objects>"
                              "<DrawObject drawtype=\"DrawObjectType_Image\"/>"
                              "<DrawObject drawtype=\"DrawObjectType_Unknown\"/>"
                              "<DrawObject drawtype=\"DrawObjectType_Polyline\"><id>4</id>" + geometry + "</DrawObject>"
                              "</objects></Layer>"
                              "<Layer name=\"empty\"><styles/><objects/></Layer>"
                              "<Layer name=\"nothing made\"><styles/><objects><DrawObject drawtype=\"DrawObjectType_Image\"/></objects></Layer>"
                              "</SymbolMap>";
    // Of the three layers in the text only "x" arrives. "empty" has no objects, and "nothing made"
    // holds just an image, from which no object is made. The count therefore rises by one and the
    // new layer sits at index before.
    StreamList list(GraphicsList::create());
    const std::uint64_t before = list->getLayerCount();
    GraphicsList* target = list.get();
    GraphicsKitStream::loadGraphicsListFromXML(layer.c_str(), target);
    EXPECT_EQ(target, list.get());
    ASSERT_EQ(list->getLayerCount(), before + 1) << "appended after the existing layers";
    ASSERT_EQ(list->getLayer(before)->getCount(), 1u);
    EXPECT_EQ(list->getLayer(before)->getObject(0)->getID(), 4);
    // A geometry collection is written without content and reads as none.
    EXPECT_EQ(GraphicsKitStream::loadGeometryFromXML("<geometry type=\"GeometryType_GeometryCollection\"/>"), nullptr);
    EXPECT_EQ(GraphicsKitStream::loadDrawObjectFromXML("<DrawObject", false), nullptr);
    // This is the complete log of the test. The skipped kinds, the short transform and the empty
    // collection pass without a message; only the text that is not well-formed is reported.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"loadDrawObjectGeneralFromXML: 字符串不是合法的xml格式！"}));
}

// A style made while the pool was off must still be written as one that can be found again after
// the switch is turned on. The text may not contain a style reference with id -1, and the width of
// 3 must come back.
TEST_F(DocumentElementsTest, UnpooledStylesAreInternedBeforeWriting)
{
    // A style given while the switch was off, the switch then on again.
    poolOff();
    StreamList list(GraphicsList::create());
    DrawLine* line = DrawObjectFactory::createDrawLine(0, 0, 1, 1);
    line->setGraphicsProperties(style(Color(255, 7, 8, 9), 3, false), true);
    list->getLayer(0)->add(line, true, true);
    ASSERT_TRUE(pools().setUsePool(true));
    const std::string text = saved(list.get());
    EXPECT_EQ(text.find("<style id=\"-1\"/>"), std::string::npos) << text;
    GraphicsList* read = nullptr;
    GraphicsKitStream::loadGraphicsListFromXML(text.c_str(), read);
    StreamList owned(read);
    // The source list kept its default layer and the line is in it, so one layer is written. It
    // lands at index 1, behind the default layer of the newly created list.
    ASSERT_EQ(read->getLayerCount(), 2u);
    const GraphicsProperties* back = read->getLayer(1)->getObject(0)->getGraphicsProperties();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getLineProperties()->getWidth(), 3.0);
    // Releases the source list before the read one. Left to the end of the scope, the order would
    // be the reverse, since owned was declared later.
    list.reset();
}

// A save that fails must leave a file already at the path as it was, so the path is filled with
// known text before the failing calls.
TEST_F(DocumentElementsTest, DocumentFiles)
{
    const std::string path = scratchPath("doc.xml");
    writeFile(path, "<old/>");
    StreamList empty(GraphicsList::create());
    empty->clearLayers();
    // A list without layers gives null instead of an empty document. The file form answers false
    // for it, and likewise for a null list.
    EXPECT_EQ(GraphicsKitStream::saveGraphicsListToXML(empty.get()), nullptr);
    EXPECT_FALSE(GraphicsKitStream::saveToXML(path.c_str(), empty.get()));
    EXPECT_FALSE(GraphicsKitStream::saveToXML(path.c_str(), nullptr));
    EXPECT_EQ(readFile(path), "<old/>");
    StreamList list(document());
    ASSERT_TRUE(GraphicsKitStream::saveToXML(path.c_str(), list.get()));
    // The file is laid out with line breaks and one tab for each level.
    EXPECT_NE(readFile(path).find("\n\t<Backcolor>\n\t\t<A>255</A>"), std::string::npos);
    GraphicsList* fromFile = nullptr;
    GraphicsKitStream::loadFromXML(path.c_str(), fromFile);
    StreamList ownedFile(fromFile);
    GraphicsList* fromText = nullptr;
    const std::string text = saved(list.get());
    GraphicsKitStream::loadGraphicsListFromXML(text.c_str(), fromText);
    StreamList ownedText(fromText);
    ASSERT_NE(fromFile, nullptr);
    // File and text are compared by what they read back to, saved again in the same form, so
    // differences in layout do not count.
    EXPECT_EQ(saved(fromFile), saved(fromText));
    GraphicsList* untouched = nullptr;
    // A path with no file leaves the pointer null; no empty list is created.
    GraphicsKitStream::loadFromXML(scratchPath("none.xml").c_str(), untouched);
    EXPECT_EQ(untouched, nullptr);
}

} // namespace

namespace {

// Two stroke entries that differ only in their id become one pooled line. Stroke 3 enters the
// pool; stroke 5 equals it, so the count stays 1 and the id becomes 5. Style 8 then asks for 3 and
// gets no line, while style 9 asks for 5 and gets the pooled one.
TEST_F(DocumentElementsTest, EqualBlockEntriesShareOnePooledStyle)
{
    // Holds the element from its type attribute onward, so that the block below can put different
    // ids in front of identical content.
    const std::string stroke = "type=\"LineStyle_Solid\"><general UnitType=\"UintType_Pixel\" width=\"2\" color=\"-1\" "
                               "join=\"LineJoin_Round\"/></stroke>";
    const std::string block = "<styles><stroke_styles><stroke id=\"3\" " + stroke + "<stroke id=\"5\" " + stroke
        + "</stroke_styles><property_styles><style id=\"8\" type=\"DrawProperty_Self\"><stroke id=\"3\"/></style>"
          "<style id=\"9\" type=\"DrawProperty_Self\"><stroke id=\"5\"/></style></property_styles></styles>";
    ASSERT_TRUE(GraphicsKitStream::loadStylesFromXML(block.c_str()));
    ASSERT_EQ(pools().getLinePropertiesPool()->getCount(), 1);
    EXPECT_EQ(pools().getLinePropertiesPool()->get(0)->getID(), 5) << "the later entry's id";
    // The style naming the earlier id found no line; the later one did.
    GraphicsProperties* withLine = GraphicsKitStream::loadGraphicsPropertiesFromXML("<style id=\"9\"/>", true, true, true);
    ASSERT_NE(withLine, nullptr);
    EXPECT_EQ(withLine->getLineProperties(), pools().getLinePropertiesPool()->get(0));
    GraphicsProperties* without = GraphicsKitStream::loadGraphicsPropertiesFromXML("<style id=\"8\"/>", true, true, true);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->getLineProperties(), nullptr);
    // Well-formed XML with another root is refused without a message, whereas "abc" is not XML and
    // accounts for the single log line.
    EXPECT_FALSE(GraphicsKitStream::loadStylesFromXML("<style/>"));
    EXPECT_FALSE(GraphicsKitStream::loadStylesFromXML("abc"));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"loadStylesFromXML: 字符串不是合法的xml格式！"}));
}

} // namespace
