/*
 * Checks how document text turns into values, geometries and drawing objects, and how geometries
 * turn back into text. The first two tests run tables of cases, each comparing a result with a
 * fixed text, including missing, empty and broken input. The last one gives two rectangles the
 * same style with the pool on and follows it through pool positions and style collection. Most raw
 * pointers returned by the library go into owning pointers, so a case that stops early still
 * releases them.
 */
#include "../Objects/ObjectTestSupport.h"

#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Stream/DocumentText.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;

namespace {

class DocumentTextTest : public ObjectFixture {};

// Geometries from the factory go back to the factory instead of to plain delete. unique_ptr does
// not call this for null, so a failed load can be held as well.
struct TextGeometryRelease {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
using TextGeometryPtr = std::unique_ptr<Geometry, TextGeometryRelease>;

// A parsed document over its own buffer.
struct TextXml {
    // rapidxml parses in place: it needs a writable buffer ending in a null character, and its
    // nodes point into that buffer. The buffer is therefore a member declared before doc, so it is
    // built first and destroyed last.
    explicit TextXml(const std::string& text) : buffer(text.begin(), text.end())
    {
        buffer.push_back('\0');
        doc.parse<0>(buffer.data());
    }
    const XmlNode* root() const { return doc.first_node(); }
    std::vector<char> buffer;
    rapidxml::xml_document<char> doc;
};

TEST_F(DocumentTextTest, ReadersAndParsersOfTheTextForms)
{
    TextXml xml("<Style name=\"a\" empty=\"\"><Width>2.5</Width><Blank></Blank></Style>");
    struct Case {
        // read is a function, so a case runs only inside the loop below, where the trace already
        // carries its name.
        const char* name;
        std::function<std::string()> read;
        std::string expected;
    };
    // Comparing through std::to_string fixes six decimals, so 3.5 is expected as "3.500000".
    auto pointText = [](const char* text) {
        const Point p = parsePoint(text);
        return std::to_string(p.getX()) + "," + std::to_string(p.getY());
    };
    // The parser returns a bare array without its length, so the case states how many values to
    // read. n must not exceed the numbers in the text. A null result stands for a list without
    // values.
    auto doubles = [](const char* text, int n) {
        std::unique_ptr<double[]> v(parseDoubleList(text));
        if (!v)
            return std::string("null");
        std::string out;
        for (int i = 0; i < n; ++i)
            out += std::to_string(v[i]) + " ";
        return out;
    };
    auto colors = [](const char* text, int n) {
        std::unique_ptr<Color[]> v(parseColorList(text));
        if (!v)
            return std::string("null");
        std::string out;
        for (int i = 0; i < n; ++i)
            out += std::to_string(v[i].alpha()) + "/" + std::to_string(v[i].red()) + "/"
                   + std::to_string(v[i].green()) + "/" + std::to_string(v[i].blue()) + " ";
        return out;
    };
    // A missing node, attribute or child reads as "<..>", while one that is present but empty
    // reads as "". A point needs two numbers separated by spaces, or it becomes 0,0. Colours are
    // signed 32-bit numbers with alpha in the top byte: -16777216 is 0xFF000000, opaque black, and
    // 16711680 is 0x00FF0000, red with alpha 0.
    const std::vector<Case> cases = {
        {"attribute", [&] { return getAttributeText(xml.root(), "name"); }, "a"},
        {"first attribute", [&] { return getAttributeText(xml.root(), nullptr); }, "a"},
        {"missing attribute", [&] { return getAttributeText(xml.root(), "none"); }, "<..>"},
        {"empty attribute", [&] { return getAttributeText(xml.root(), "empty"); }, ""},
        {"missing node", [&] { return getAttributeText(nullptr, "name"); }, "<..>"},
        {"child", [&] { return getChildText(xml.root(), "Width"); }, "2.5"},
        {"empty child", [&] { return getChildText(xml.root(), "Blank"); }, ""},
        {"missing child", [&] { return getChildText(xml.root(), "Height"); }, "<..>"},
        {"point", [&] { return pointText("3.5 -2"); }, "3.500000,-2.000000"},
        {"point spaced with a third", [&] { return pointText("  3.5   -2  7 "); }, "3.500000,-2.000000"},
        {"one number", [&] { return pointText("3.5"); }, "0.000000,0.000000"},
        {"tab is no delimiter", [&] { return pointText("3.5\t-2"); }, "0.000000,0.000000"},
        {"location", [] {
             const Location l = parseLocation("1 2");
             return std::to_string(l.x) + "," + std::to_string(l.y);
         }, "1.000000,2.000000"},
        {"doubles with signs", [&] { return doubles("4 -2 0.5", 3); }, "4.000000 2.000000 0.500000 "},
        {"no doubles", [&] { return doubles("   ", 0); }, "null"},
        {"colours", [&] { return colors("-16777216 16711680", 2); }, "255/0/0/0 0/255/0/0 "},
        {"no colours", [&] { return colors("", 0); }, "null"},
        {"colour text", [] { return colorToText(Color(255, 0, 0, 0)) + " " + colorToText(Color(255, 255, 255, 255)); },
         "-16777216 -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.read());
    }
}

TEST_F(DocumentTextTest, GeometryElementsRoundTripAndEmptyElementsGiveNull)
{
    Vel::Geometries::GeoVectorT<Point> points;
    points.push_back(Point(0, 0));
    points.push_back(Point(10, 0));
    points.push_back(Point(10, 5));
    TextGeometryPtr line(GeometryFactory::createLineString(points));
    EXPECT_EQ("<LineString>0 0,10 0,10 5</LineString>", saveGeometryToXML(line.get()));

    // Makes a triangle from two opposite corners of a box and repeats the first point to close it:
    // 0, 0, 10, 10 gives 0 0, 10 0, 10 10, 0 0.
    auto ring = [](double x0, double y0, double x1, double y1) {
        Vel::Geometries::GeoVectorT<Point> r;
        r.push_back(Point(x0, y0));
        r.push_back(Point(x1, y0));
        r.push_back(Point(x1, y1));
        r.push_back(Point(x0, y0));
        return GeometryFactory::createLinearRing(r);
    };
    // The rings are handed over with true and not released here; only the polygon gets an owning
    // pointer.
    Vel::Geometries::Polygon* polygon = GeometryFactory::createPolygon(ring(0, 0, 10, 10), true);
    polygon->addInteriorRing(ring(2, 2, 4, 4), true);
    TextGeometryPtr owned(polygon);
    const std::string polygonText = savePolygonToXML(polygon);
    // Finding the text at position 0 checks just its beginning: the outer ring is written first,
    // then the hole.
    EXPECT_EQ(0u, polygonText.find("<Polygon><LinearRing>0 0,10 0,10 10,0 0</LinearRing><LinearRing>2 2"));

    struct Case {
        const char* name;
        std::string text;
        int kind; // -1: null expected
        std::string written;
    };
    // Text and written form differ where reading drops something, as with the empty line inside
    // the MultiLineString. Elements without usable content, the collection and unclosed markup
    // must give null, not an exception.
    const std::vector<Case> cases = {
        {"point", "<Point>1.5 -2</Point>", Vel::Geometries::GeometryType_Point, "<Point>1.5 -2</Point>"},
        {"line", saveGeometryToXML(line.get()), Vel::Geometries::GeometryType_LineString, saveGeometryToXML(line.get())},
        {"polygon with a hole", polygonText, Vel::Geometries::GeometryType_Polygon, polygonText},
        {"multipoint", "<MultiPoint><Point>1 2</Point><Point>3 4</Point></MultiPoint>",
         Vel::Geometries::GeometryType_MultiPoint, "<MultiPoint><Point>1 2</Point><Point>3 4</Point></MultiPoint>"},
        {"multipolygon", "<MultiPolygon>" + polygonText + "</MultiPolygon>", Vel::Geometries::GeometryType_MultiPolygon,
         "<MultiPolygon>" + polygonText + "</MultiPolygon>"},
        {"multiline skipping an empty member",
         "<MultiLineString><LineString></LineString><LineString>1 1,2 2</LineString></MultiLineString>",
         Vel::Geometries::GeometryType_MultiLineString, "<MultiLineString><LineString>1 1,2 2</LineString></MultiLineString>"},
        {"empty line", "<LineString></LineString>", -1, ""},
        {"multipoint without children", "<MultiPoint></MultiPoint>", -1, ""},
        {"polygon without children", "<Polygon>text</Polygon>", -1, ""},
        {"collection", "<GeometryCollection><Point>1 2</Point></GeometryCollection>", -1, ""},
        {"broken text", "<LineString>1 2", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGeometryPtr read(loadGeometryFromXMLText(c.text));
        if (c.kind < 0) {
            EXPECT_EQ(nullptr, read);
            continue;
        }
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(c.kind, read->getGeometryType());
        EXPECT_EQ(c.written, saveGeometryToXML(read.get()));
    }
    // Matching text alone does not show how the second ring was stored, so this confirms it became
    // an interior ring.
    TextGeometryPtr hole(loadGeometryFromXMLText(polygonText));
    EXPECT_EQ(1u, static_cast<Vel::Geometries::Polygon*>(hole.get())->getInteriorRingsCount());
    // This loader takes the enclosing element and a type name. The wrapper holds only a
    // LineString, so asking for a Point gives null.
    TextXml wrapped("<Geometry>" + saveGeometryToXML(line.get()) + "</Geometry>");
    TextGeometryPtr byType(loadGeometryByTypeFromXML(wrapped.root(), "GeometryType_LineString"));
    ASSERT_NE(nullptr, byType);
    EXPECT_EQ(nullptr, loadGeometryByTypeFromXML(wrapped.root(), "GeometryType_GeometryCollection"));
    EXPECT_EQ(nullptr, loadGeometryByTypeFromXML(wrapped.root(), "GeometryType_Point"));
    EXPECT_EQ("", saveGeometryToXML(nullptr));
    EXPECT_EQ("", savePolygonToXML(nullptr));
}

TEST_F(DocumentTextTest, KindNamesPoolPositionsAndCollectedStyles)
{
    std::unique_ptr<DrawObject, void (*)(DrawObject*)> group(createDrawObjectByTypeName("DrawObjectType_Group"),
                                                             DrawObjectFactory::destroyDrawObject);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(DrawObjectType_Group, group->getType());
    EXPECT_EQ(0u, static_cast<DrawGroup*>(group.get())->getChildCount());
    // A kind that cannot be made from its name, an unknown name and a null name all give null.
    EXPECT_EQ(nullptr, createDrawObjectByTypeName("DrawObjectType_Image"));
    EXPECT_EQ(nullptr, createDrawObjectByTypeName("no kind"));
    EXPECT_EQ(nullptr, createDrawObjectByTypeName(nullptr));
    for (const char* name : {"DrawObjectType_Polyline", "DrawObjectType_Table", "DrawObjectType_LabelPoint"}) {
        DrawObject* made = createDrawObjectByTypeName(name);
        ASSERT_NE(nullptr, made) << name;
        DrawObjectFactory::destroyDrawObject(made);
    }

    // With the pool on, a style interned by an object holds a position; an
    // equal style of its own does not.
    PropertyPoolManage* pools = Context_Vel_Underground::getPropertyPoolManager();
    // The positions checked below exist only while the pool is in use, so the test stops here if
    // it is off.
    ASSERT_TRUE(pools->getUsePool());
    DrawRectangle* a = DrawObjectFactory::createDrawRectangle(Point(0, 0), Point(1, 1));
    DrawRectangle* b = DrawObjectFactory::createDrawRectangle(Point(0, 0), Point(1, 1));
    GraphicsProperties* style = PropertyFactory::createGraphicsProperties();
    style->setFillProperties(PaintCheck::solidFill(PaintCheck::kRed), true, true);
    a->setGraphicsProperties(style, false);
    b->setGraphicsProperties(style, false);
    // Read back from the rectangle, because the object in the pool is the one that has a position.
    FillProperties* pooledFill = a->getGraphicsProperties()->getFillProperties();
    EXPECT_EQ(pools->getFillPropertiesPool()->indexOf(pooledFill), getFillPropertiesIndex(pooledFill));
    // Needed beside the comparison above, which would also hold if both sides were -1.
    EXPECT_GE(getFillPropertiesIndex(pooledFill), 0);
    std::unique_ptr<FillProperties, void (*)(FillProperties*)> equal(
        PaintCheck::solidFill(PaintCheck::kRed), [](FillProperties* f) { PropertyFactory::destroyProperties(f); });
    // Positions go by identity: this fill has the same red but is a separate object, so it is not
    // found.
    EXPECT_EQ(-1, getFillPropertiesIndex(equal.get()));
    EXPECT_GE(getGraphicsPropertiesIndex(a->getGraphicsProperties()), 0);
    // A style of another kind gives -1 just as null does, so callers can pass either without
    // checking first.
    EXPECT_EQ(-1, getLabelPropertiesIndex(a->getGraphicsProperties()));
    EXPECT_EQ(-1, getLinePropertiesIndex(nullptr));

    auto* g = static_cast<DrawGroup*>(group.get());
    // From here the group owns both rectangles, and the test does not destroy them itself.
    g->addChild(a, true);
    g->addChild(b, true);
    std::vector<GraphicsProperties*> styles;
    collectGraphicsProperties(g, styles);
    // Collecting keeps duplicates and child order: two children sharing one pooled style give two
    // equal pointers.
    ASSERT_EQ(2u, styles.size());
    EXPECT_EQ(a->getGraphicsProperties(), styles[0]);
    EXPECT_EQ(styles[0], styles[1]);
    // Both rectangles were given this style with false, so it still belongs to the test and has to
    // be deleted here.
    delete style;
    group.reset();
}

} // namespace
