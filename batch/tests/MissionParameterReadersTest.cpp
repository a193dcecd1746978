/*
 * Checks the readers that turn mission XML into attributes, envelopes, polygons, buffers, field
 * names and ids. Each test parses short literals into an Element, hands its root node to a reader
 * and compares the answer, with most of the weight on missing, empty or malformed input. The
 * Element owns the text its nodes point into, so it has to live until the reader has returned.
 */
#include <TaskRunner/MissionParameterReaders.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Vel::TaskRunner;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::Polygon;

namespace {

// Parsing works in place: rapidxml changes the buffer and its nodes point into it. A temporary
// Element is enough for a single call, because it lives to the end of the full expression.
struct Element {
    explicit Element(const std::string& xml)
        : buffer(xml.begin(), xml.end())
    {
        // parse() needs zero-terminated text, and the copied string brings no terminator along.
        buffer.push_back('\0');
        document.parse<0>(buffer.data());
    }
    const MissionElement* get() const { return document.first_node(); }
    std::vector<char> buffer;
    rapidxml::xml_document<char> document;
};

// Polygons go back through the factory. unique_ptr skips the deleter for null, so cases without a
// polygon need no special care.
struct PolygonDeleter {
    void operator()(Polygon* p) const { GeometryFactory::destoryGeometry(p); }
};
using PolygonPtr = std::unique_ptr<Polygon, PolygonDeleter>;

TEST(MissionParameterReaders, AttributesWithFixedAnswersForMissingValues)
{
    // An empty attribute differs from a missing one: the first reads as "", the second as
    // kMissingText. Numbers may have leading blanks and a trailing unit, so " 12.5mm" gives 12.5.
    // Only lower-case "true" counts as true.
    Element e("<M a=\"\" d=\" 12.5mm\" b=\"TRUE\" t=\"true\"/>");
    EXPECT_EQ(getAttributeText(e.get(), "a"), "");
    EXPECT_EQ(getAttributeText(e.get(), "zz"), kMissingText);
    EXPECT_EQ(getAttributeText(e.get(), nullptr), "");
    EXPECT_EQ(getAttributeText(nullptr, "a"), kMissingText);
    EXPECT_DOUBLE_EQ(getAttributeDouble(e.get(), "d"), 12.5);
    EXPECT_EQ(getAttributeDouble(e.get(), "zz"), kMissingNumber);
    EXPECT_EQ(getAttributeDouble(nullptr, "d"), kMissingNumber);
    EXPECT_FALSE(getAttributeBool(e.get(), "b"));
    EXPECT_TRUE(getAttributeBool(e.get(), "t"));
}

TEST(MissionParameterReaders, EnvelopesAndPolygons)
{
    // A minimum above its maximum (5 > 1) yields no points, while an envelope of zero size still
    // yields four.
    EXPECT_EQ(readEnvelopePoints(Element("<E minx=\"5\" miny=\"0\" maxx=\"1\" maxy=\"2\"/>").get()).size(), 0u);
    EXPECT_EQ(readEnvelopePoints(Element("<E minx=\"0\" miny=\"0\" maxx=\"1\"/>").get()).size(), 3u);
    EXPECT_EQ(readEnvelopePoints(Element("<E minx=\"0\" miny=\"0\" maxx=\"0\" maxy=\"0\"/>").get()).size(), 4u);

    struct Case {
        const char* xml;
        // Counts the closing point too: three given points make a ring of 4, and a ring already
        // closed in the text gets no second closing point.
        size_t ringPoints; // 0: no polygon
    };
    // A group that is not a pair, such as "1 2 3", is dropped. Four envelope attributes win over
    // the text and give 4 corners + 1 = 5 points; with only some of them there is no polygon, even
    // if the text holds a usable one.
    const Case cases[] = {
        {"<P>0 0, 10 0, 10 10</P>", 4},
        {"<P>0 0,  10 0,10   10, 0 0</P>", 4},
        {"<P>0 0, 1 2 3, 10 0, 10 10</P>", 4},
        {"<P>0 0</P>", 0},
        {"<P></P>", 0},
        {"<P minx=\"0\" miny=\"0\" maxx=\"2\" maxy=\"3\">ignored</P>", 5},
        {"<P minx=\"0\" miny=\"0\">0 0, 10 0, 10 10</P>", 0},
    };
    for (const Case& c : cases) {
        Element element(c.xml);
        PolygonPtr polygon(readPolygonFromText(element.get()));
        if (c.ringPoints == 0) {
            EXPECT_EQ(polygon, nullptr) << c.xml;
            continue;
        }
        ASSERT_NE(polygon, nullptr) << c.xml;
        const auto* ring = polygon->getExteriorRing();
        ASSERT_EQ(ring->getPointsCount(), c.ringPoints) << c.xml;
        EXPECT_EQ(ring->getPoint(0).getX(), ring->getPoint(c.ringPoints - 1).getX()) << c.xml;
        EXPECT_EQ(ring->getPoint(0).getY(), ring->getPoint(c.ringPoints - 1).getY()) << c.xml;
    }
}

TEST(MissionParameterReaders, PointGroupBufferFieldContentAndIds)
{
    // Only entries that say ignore="false" count. Bend (9) is ignored, Flat (7) does not say, and
    // -4 is below 3, so the largest is 3.
    Element paras("<Paras><Dangle ignore=\"false\" buffer=\"3\"/><Bend ignore=\"true\" buffer=\"9\"/>"
                  "<Flat buffer=\"7\"/><PsudoNode ignore=\"false\" buffer=\"-4\"/></Paras>");
    EXPECT_DOUBLE_EQ(maxPointGroupBuffer(paras.get()), 3.0);
    EXPECT_DOUBLE_EQ(maxPointGroupBuffer(Element("<Paras><Dangle buffer=\"3\"/></Paras>").get()), 0.0);
    EXPECT_DOUBLE_EQ(maxPointGroupBuffer(nullptr), 0.0);

    std::string field = "keep";
    std::string content = "keep";
    EXPECT_TRUE(readFieldContent(Element("<M><Field>NAME</Field><Content></Content></M>").get(), field, content));
    EXPECT_EQ(field, "NAME");
    // An empty Content leaves the caller's value alone, and the call still succeeds because a
    // field was named.
    EXPECT_EQ(content, "keep");
    field.clear();
    EXPECT_FALSE(readFieldContent(Element("<M/>").get(), field, content));

    Vel::StoreCore::StoreCoreVectorT<int> ids;
    for (int id : {5, 3, 5, 8, 3})
        ids.push_back(id);
    // Sorts and removes duplicates in place: 5, 3, 5, 8, 3 becomes 3, 5, 8.
    uniqueSortIds(ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[2], 8);
    EXPECT_EQ(intToText(-12), "-12");
    EXPECT_EQ(longToText(1234567), "1234567");
}

} // namespace
