// Reading and writing line symbols, scarp symbols, libraries and symbol
// geometries as XML.

#include <OrnamentKernel/stream/PolylineGraphicsKitStream.h>

#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/FeatureLineSymbol/LineSymbolGeneration.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpSymbolGeneration.h>
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>

#include <support/OrnamentFixtures.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using Stream = PolylineGraphicsKitStream;

namespace {

// Deleter for a library the stream hands out as a raw pointer. A unique_ptr skips its deleter when
// it holds null, so a refused document never reaches destroy.
struct LibraryRelease {
    void operator()(FeatureLineSymbolManager* library) const { FeatureLineSymbolManager::destroy(library); }
};
using OwnedLibrary = std::unique_ptr<FeatureLineSymbolManager, LibraryRelease>;
// Geometries go back through the factory instead of plain delete, which is what a bare unique_ptr
// would use.
struct GeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using OwnedGeometry = std::unique_ptr<Geometry, GeometryRelease>;
// Text returned by the save functions is given back to the stream that allocated it, so a test
// needs no knowledge of how that was done.
struct TextRelease {
    void operator()(char* text) const { Stream::freeString(text); }
};
using OwnedText = std::unique_ptr<char, TextRelease>;

// Takes the text by value because the loader wants a mutable char pointer: the copy is a private
// buffer, and literals and const strings can be passed. The result is null when the loader refuses
// the document.
OwnedLibrary readLibrary(std::string text)
{
    return OwnedLibrary(Stream::loadFeatureLineSymbolManagerFromXML(text.data()));
}

// Same arrangement as readLibrary, with the private copy of the text living until the loader has
// returned.
OwnedGeometry readGeometry(std::string text)
{
    return OwnedGeometry(Stream::loadGeometryFromXML(text.data()));
}

// Looks a symbol up in two steps: find reports the position through index, and getChild turns it
// into a pointer. An empty library answers null without find being asked. The pointer is borrowed,
// so callers neither release it nor use it after the library is gone.
FeatureLineSymbol* byName(const FeatureLineSymbolManager& library, const char* name)
{
    std::uint64_t index = 0;
    if (library.getChildCount() == 0 || !library.find(name, index))
        return nullptr;
    return library.getChild(index);
}

// Coordinates of a geometry as text: rings and members in brackets.
void dump(std::ostream& out, const Geometry* g)
{
    // A null geometry prints as a word, so a table of expected strings can also hold the cases
    // where loading must fail.
    if (g == nullptr) {
        out << "null";
        return;
    }
    // The casts below are unchecked and rely on the reported type matching the real class.
    switch (g->getGeometryType()) {
    case Geometries::GeometryType_Point: {
        // Just x and y are printed, so a dump can't show a third coordinate.
        const auto* p = static_cast<const Point*>(g);
        out << p->getX() << ' ' << p->getY();
        break;
    }
    // Rings and lines share one form, such as (0 0,1 1). Two equal dumps therefore don't prove
    // equal kinds; a test that cares must compare getGeometryType as well.
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing: {
        const auto* line = static_cast<const LineString*>(g);
        out << '(';
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            out << (i ? "," : "") << line->getPoint(i).getX() << ' ' << line->getPoint(i).getY();
        out << ')';
        break;
    }
    // The exterior ring comes first and the holes follow in order, without commas because each
    // ring brings its own brackets: a square bracket, then (0 0,4 0,0 4,0 0)(1 1,2 1,1 2,1 1),
    // then the closing bracket.
    case Geometries::GeometryType_Polygon: {
        const auto* polygon = static_cast<const Polygon*>(g);
        out << '[';
        dump(out, polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            dump(out, polygon->getInteriorRing(i));
        out << ']';
        break;
    }
    // Points have no brackets of their own, so commas separate them here: two points give {1 2,0
    // 0}.
    case Geometries::GeometryType_MultiPoint: {
        const auto* points = static_cast<const Geometries::MultiPoint*>(g);
        out << '{';
        for (std::uint64_t i = 0; i < points->getCount(); ++i)
            out << (i ? "," : "") << points->getPoint(i).getX() << ' ' << points->getPoint(i).getY();
        out << '}';
        break;
    }
    // Members follow each other without a separator, as in {(0 0,1 1)(2 2,3 3)}, so a dropped
    // member changes the text but leaves no gap.
    case Geometries::GeometryType_MultiLineString: {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(g);
        out << '{';
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            dump(out, lines->getLineString(i));
        out << '}';
        break;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const auto* polygons = static_cast<const Geometries::MultiPolygon*>(g);
        out << '{';
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            dump(out, polygons->getPolygon(i));
        out << '}';
        break;
    }
    // A kind without a case still gives visible text, so comparing it with expected coordinates
    // fails instead of matching an empty string.
    default:
        out << "kind " << g->getGeometryType();
    }
}

// Coordinates print with the stream's default six significant digits. Comparing two dumps
// therefore checks structure and coarse values; exact doubles have to be compared through the
// getters.
std::string dump(const Geometry* g)
{
    std::ostringstream out;
    dump(out, g);
    return out.str();
}

// Copies the points as given and adds no closing point, so callers repeat the first one at the
// end. The ring comes back as a raw pointer that the caller must hand on or release.
Geometries::LinearRing* ring(std::initializer_list<Point> points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return GeometryFactory::createLinearRing(vertices);
}

// A file that can't be opened reads as an empty string, the same as an empty file. Binary mode
// keeps the bytes as they are on disk.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts newline characters, so a last line without one isn't counted and a missing file gives 0.
// That lets the tests ask for the log size before anything has been logged.
std::size_t lineCount(const std::string& path)
{
    const std::string text = slurp(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each test runs in a scratch working folder, where the error log lands.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered before anything else changes, since TearDown needs it to leave the scratch
        // folder.
        m_previous = std::filesystem::current_path();
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and m_folder can be taken from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "stream-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override
    {
        // Leave the folder before deleting it. Otherwise the process would stand in a directory
        // that no longer exists, and the next SetUp could not ask for its current path.
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_folder);
    }
    // Built from the scratch folder's full path, so the count doesn't depend on the current
    // working folder.
    std::size_t logLines() const { return lineCount((m_folder / "GraphicsKitError.text").string()); }
    std::string path(const char* name) const { return (m_folder / name).string(); }

    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

// Attribute text that picks the symbol kind. A name attribute is appended to it where a case needs
// one.
const char* kLine = "type=\"FeatureLineSymbolType_LineSimple\"";
const char* kScarp = "type=\"FeatureLineSymbolType_ScarpSimple\"";

// Joins the pieces without escaping anything. A case with special characters in a name or body
// must pass them already escaped.
std::string symbol(const char* attributes, const std::string& body)
{
    return std::string("<PolylineSymbol ") + attributes + ">" + body + "</PolylineSymbol>";
}

std::string library(const std::string& body)
{
    return "<PolylineSymbolStream>" + body + "</PolylineSymbolStream>";
}

// Null means either that the name is absent or that the symbol is of another class, so a non-null
// result checks both at once. To show that a name is absent whatever its kind, use byName.
LineLocationSymbol* line(const FeatureLineSymbolManager& lib, const char* name)
{
    return dynamic_cast<LineLocationSymbol*>(byName(lib, name));
}

ScarpGeneration* scarp(const FeatureLineSymbolManager& lib, const char* name)
{
    return dynamic_cast<ScarpGeneration*>(byName(lib, name));
}

} // namespace

// Each case pairs a document with a check that receives the loaded library. Loading must succeed
// in all of them: faulty symbols or values cost at most that symbol or value, not the whole
// document.
TEST_F(StreamTest, ReadsLibraryDocuments)
{
    using Check = std::function<void(const FeatureLineSymbolManager&)>;
    // Shorthand for a line symbol named s, for the cases that look at one line symbol.
    const std::string n = std::string(kLine) + " name=\"s\"";
    struct Case {
        const char* what;
        std::string text;
        Check check;
    };
    const std::vector<Case> cases = {
        {"no symbol child", library("<Other/>"), [](const auto& lib) { EXPECT_EQ(lib.getChildCount(), 0u); }},
        {"first symbol without a kind",
            library(symbol("name=\"x\"", "") + symbol((std::string(kLine) + " name=\"a\"").c_str(), "") +
                symbol((std::string(kScarp) + " name=\"b\"").c_str(), "")),
            [](const auto& lib) {
                // Three symbols go in and two come out: x has no type attribute and is dropped,
                // while the symbols after it are still read. The byName lookup shows that x was
                // not stored under some other kind.
                EXPECT_EQ(lib.getChildCount(), 2u);
                EXPECT_NE(line(lib, "a"), nullptr);
                EXPECT_NE(scarp(lib, "b"), nullptr);
                EXPECT_EQ(byName(lib, "x"), nullptr);
            }},
        {"two symbols named a",
            library(symbol((std::string(kLine) + " name=\"a\"").c_str(), "<SymbolInterval>1</SymbolInterval>") +
                symbol((std::string(kLine) + " name=\"a\"").c_str(), "<SymbolInterval>2</SymbolInterval>") +
                symbol((std::string(kScarp) + " name=\"a\"").c_str(), "")),
            [](const auto& lib) {
                // Names are unique across kinds and the first one wins, so the second line and the
                // scarp are both discarded. A failed ASSERT leaves just this lambda, and the loop
                // goes on to the next case.
                ASSERT_EQ(lib.getChildCount(), 1u);
                ASSERT_NE(line(lib, "a"), nullptr);
                // An interval of 2 here would mean the later duplicate had replaced the first.
                EXPECT_EQ(line(lib, "a")->getSymbolInterval(), 1.0);
            }},
        {"no name", library(symbol(kLine, "")),
            [](const auto& lib) {
                // A symbol without a name attribute is kept and can be found under this
                // placeholder name.
                ASSERT_NE(line(lib, "<..>"), nullptr);
                EXPECT_EQ(line(lib, "<..>")->getFeatureLineSymbolType(), FeatureLineSymbolType_LineSimple);
                // Asked again through the base class, because code holding a plain
                // FeatureLineSymbol pointer must see the same kind as code holding the derived
                // one.
                EXPECT_EQ(static_cast<const FeatureLineSymbol*>(line(lib, "<..>"))->getFeatureLineSymbolType(),
                    FeatureLineSymbolType_LineSimple);
            }},
        {"angles in degrees",
            library(symbol(n.c_str(), "<RotateTheta>90</RotateTheta>") +
                symbol((std::string(kScarp) + " name=\"t\"").c_str(), "<PointAngle>180</PointAngle>")),
            [](const auto& lib) {
                // The file holds degrees and the symbol radians, converted with 3.14 for pi: 90 *
                // 3.14 / 180 = 1.57. A reader using the full value of pi would give about 1.5708
                // and fail here.
                EXPECT_DOUBLE_EQ(line(lib, "s")->getRotateTheta(), 1.57);
                EXPECT_DOUBLE_EQ(scarp(lib, "t")->getPointAngle(), 3.14);
            }},
        {"scale factors",
            library(symbol((std::string(kLine) + " name=\"none\"").c_str(), "") +
                symbol((std::string(kLine) + " name=\"x\"").c_str(), "<ScaleXTheta>2</ScaleXTheta>")),
            [](const auto& lib) {
                // A missing factor reads as 0, not 1, and giving one axis leaves the other at 0.
                // Code using these values can't take an unset factor for a neutral one.
                EXPECT_EQ(line(lib, "none")->getScaleXTheta(), 0.0);
                EXPECT_EQ(line(lib, "none")->getScaleYTheta(), 0.0);
                EXPECT_EQ(line(lib, "x")->getScaleXTheta(), 2.0);
                EXPECT_EQ(line(lib, "x")->getScaleYTheta(), 0.0);
            }},
        {"flag texts",
            library(symbol((std::string(kLine) + " name=\"T\"").c_str(), "<IsMapScale>True</IsMapScale>") +
                symbol((std::string(kLine) + " name=\"1\"").c_str(), "<IsMapScale>1</IsMapScale>") +
                symbol((std::string(kLine) + " name=\"b\"").c_str(), "<IsMapScale> true</IsMapScale>") +
                symbol((std::string(kLine) + " name=\"t\"").c_str(), "<IsMapScale>true</IsMapScale>") +
                symbol((std::string(kScarp) + " name=\"s\"").c_str(),
                    "<OppositeDirection>TRUE</OppositeDirection><IsMapScale>true</IsMapScale>")),
            [](const auto& lib) {
                // Only the exact lower-case word counts as true. A capital letter, the digit 1 or
                // a leading blank all read as false, without an error.
                EXPECT_FALSE(line(lib, "T")->getIsMapScale());
                EXPECT_FALSE(line(lib, "1")->getIsMapScale());
                EXPECT_FALSE(line(lib, "b")->getIsMapScale());
                EXPECT_TRUE(line(lib, "t")->getIsMapScale());
                // Scarp flags follow the same rule: the upper-case text leaves OppositeDirection
                // false, and the exact word after it sets IsMapScale.
                EXPECT_TRUE(scarp(lib, "s")->getIsMapScale());
                EXPECT_FALSE(scarp(lib, "s")->getOppositeDirection());
            }},
        {"locate points",
            library(symbol((std::string(kLine) + " name=\"one\"").c_str(), "<LocatePoint>3 4</LocatePoint>") +
                symbol((std::string(kLine) + " name=\"two\"").c_str(), "<LocatePoint>3  4</LocatePoint>") +
                symbol((std::string(kLine) + " name=\"tail\"").c_str(), "<LocatePoint>3 4 </LocatePoint>") +
                symbol((std::string(kLine) + " name=\"x\"").c_str(), "<LocatePoint>3</LocatePoint>") +
                symbol((std::string(kLine) + " name=\"xyz\"").c_str(), "<LocatePoint>3 4 5</LocatePoint>")),
            [](const auto& lib) {
                // Repeated and trailing blanks are ignored when the text is split.
                for (const char* name : {"one", "two", "tail"})
                    EXPECT_EQ(line(lib, name)->getLocatePoint(), Point(3, 4)) << name;
                // Exactly two numbers are needed. One or three leave the point at the origin,
                // unlike a Point geometry, where a third number is simply dropped.
                for (const char* name : {"x", "xyz"})
                    EXPECT_EQ(line(lib, name)->getLocatePoint(), Point(0, 0)) << name;
            }},
        {"numbers without a number keep the defaults",
            library(symbol(n.c_str(),
                        "<SymbolInterval>abc</SymbolInterval><LineStartOffset></LineStartOffset>"
                        "<LineEndOffset> 2.5e1x</LineEndOffset><RotateTheta>1e</RotateTheta>") +
                symbol((std::string(kScarp) + " name=\"p\"").c_str(),
                    "<PointCount>x</PointCount><Flag> -2</Flag><Mode>3.7</Mode><Radius>+.5</Radius>")),
            [](const auto& lib) {
                // Text that doesn't start with a number, and empty text, leave the field at 0.
                EXPECT_EQ(line(lib, "s")->getSymbolInterval(), 0.0);
                EXPECT_EQ(line(lib, "s")->getLineStartOffset(), 0.0);
                // A leading blank is skipped and reading stops at the first character that can't
                // belong to the number, so 2.5e1 followed by x gives 25.
                EXPECT_EQ(line(lib, "s")->getLineEndOffset(), 25.0);
                // An exponent without digits spoils the whole number. Had the leading 1 been
                // accepted, the angle would be about 0.017 instead of 0.
                EXPECT_EQ(line(lib, "s")->getRotateTheta(), 0.0);
                // Integers follow the same pattern: x leaves 0, a blank before -2 is skipped, and
                // 3.7 is cut to 3 rather than rounded to 4. The radius shows that a plus sign and
                // a missing leading zero are accepted.
                EXPECT_EQ(scarp(lib, "p")->getPointCount(), 0);
                EXPECT_EQ(scarp(lib, "p")->getFlag(), -2);
                EXPECT_EQ(scarp(lib, "p")->getMode(), 3);
                EXPECT_EQ(scarp(lib, "p")->getRadius(), 0.5);
            }},
        {"escaped name and symbol geometry",
            library(symbol((std::string(kLine) + " name=\"a&amp;b&lt;\"").c_str(),
                "<SymbolGeometry type=\"GeometryType_LineString\"><LineString>0 0,1 1</LineString></SymbolGeometry>")),
            [](const auto& lib) {
                // The attribute is unescaped on reading, so lookups use the plain characters. The
                // nested geometry is read along with the symbol and can be reached from it.
                ASSERT_NE(line(lib, "a&b<"), nullptr);
                EXPECT_EQ(dump(line(lib, "a&b<")->getSymbolGeometry()), "(0 0,1 1)");
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedLibrary lib = readLibrary(c.text);
        ASSERT_NE(lib, nullptr);
        c.check(*lib);
    }
    // None of these cases may write to the log: dropped symbols and unusable values pass silently
    // as long as the XML itself is well formed.
    EXPECT_EQ(logLines(), 0u);
}

// Each row gives the type attribute, the content and the expected dump. Type and content are set
// separately so that a row can make them disagree.
TEST_F(StreamTest, ReadsGeometries)
{
    struct Case {
        const char* type;
        const char* body;
        const char* expected;
    };
    // A point with one number becomes 0 0, and a third number is dropped. The Point element name
    // is case-sensitive, while the children of polygons and multi geometries may have any name.
    // Empty parts are skipped: a blank between two commas, a hole, a member line or a member
    // polygon. A polygon with an empty first ring is null even if a hole follows, because the
    // first child is always the exterior. A geometry left with nothing is null too.
    const Case cases[] = {
        {"GeometryType_Point", "<Point>1</Point>", "0 0"},
        {"GeometryType_Point", "<Point>1 2 3</Point>", "1 2"},
        {"GeometryType_Point", "<point>1 2</point>", "null"},
        {"GeometryType_LineString", "<LineString>0 0,1 1,,2 0</LineString>", "(0 0,1 1,2 0)"},
        {"GeometryType_LineString", "<LineString></LineString>", "null"},
        {"GeometryType_LinearRing", "<LinearRing>0 0,1 0,0 1,0 0</LinearRing>", "(0 0,1 0,0 1,0 0)"},
        {"GeometryType_Polygon", "<Polygon><A>0 0,4 0,0 4,0 0</A><B>1 1,2 1,1 2,1 1</B></Polygon>",
            "[(0 0,4 0,0 4,0 0)(1 1,2 1,1 2,1 1)]"},
        {"GeometryType_Polygon", "<Polygon><A></A><B>1 1,2 1,1 2,1 1</B></Polygon>", "null"},
        {"GeometryType_Polygon", "<Polygon><A>0 0,4 0,0 4,0 0</A><B/><C>1 1,2 1,1 2,1 1</C></Polygon>",
            "[(0 0,4 0,0 4,0 0)(1 1,2 1,1 2,1 1)]"},
        {"GeometryType_Polygon", "<Polygon/>", "null"},
        {"GeometryType_MultiPoint", "<MultiPoint><P>1 2</P><Q>3</Q></MultiPoint>", "{1 2,0 0}"},
        {"GeometryType_MultiLineString", "<MultiLineString><L>0 0,1 1</L><L/><L>2 2,3 3</L></MultiLineString>",
            "{(0 0,1 1)(2 2,3 3)}"},
        {"GeometryType_MultiPolygon",
            "<MultiPolygon><P><R>0 0,1 0,0 1,0 0</R></P><P/><P><R>5 5,6 5,5 6,5 5</R></P></MultiPolygon>",
            "{[(0 0,1 0,0 1,0 0)][(5 5,6 5,5 6,5 5)]}"},
        {"GeometryType_MultiPolygon", "<MultiPolygon></MultiPolygon>", "null"},
        {"GeometryType_GeometryCollection", "<Point>1 2</Point>", "null"},
        {"Point", "<Point>1 2</Point>", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.body);
        // Goes through OwnedGeometry so that a geometry returned where null was expected is still
        // released.
        OwnedGeometry g =
            readGeometry(std::string("<SymbolGeometry type=\"") + c.type + "\">" + c.body + "</SymbolGeometry>");
        EXPECT_EQ(dump(g.get()), c.expected);
    }
    // Valid type and content are not enough; the root element must have the expected name.
    EXPECT_EQ(readGeometry("<Geometry type=\"GeometryType_Point\"><Point>1 2</Point></Geometry>"), nullptr);
    EXPECT_EQ(logLines(), 0u);
}

// Feeds well-formed text to the wrong reader. The answer is null and nothing is logged, so a
// caller can try another reader without filling the log.
TEST_F(StreamTest, EachReaderTakesOnlyItsRootAndKind)
{
    const std::string lineText = symbol((std::string(kLine) + " name=\"l\"").c_str(), "");
    const std::string scarpText = symbol((std::string(kScarp) + " name=\"s\"").c_str(), "");
    // Readers take a mutable buffer, so every call gets its own copy of the text.
    std::string a = lineText, b = scarpText, c = scarpText, d = lineText, e = library(lineText);
    EXPECT_EQ(Stream::loadFeatureLineSingleSymbolFromXML(b.data()), nullptr);
    EXPECT_EQ(Stream::loadFeatureScarpSingleSymbolFromXML(a.data()), nullptr);
    EXPECT_EQ(Stream::loadFeatureLineSymbolManagerFromXML(d.data()), nullptr);
    // A library isn't unwrapped by the reader for one symbol, even when it holds exactly one.
    EXPECT_EQ(Stream::loadPolylineSymbolFromXML(e.data()), nullptr);
    // This reader picks the class from the type attribute, so the scarp text must come back as a
    // ScarpGeneration behind the base pointer.
    std::unique_ptr<FeatureLineSymbol, FeatureLineSymbolRelease> any(Stream::loadPolylineSymbolFromXML(c.data()));
    ASSERT_NE(dynamic_cast<ScarpGeneration*>(any.get()), nullptr);
    EXPECT_EQ(any->getFeatureLineSymbolType(), FeatureLineSymbolType_ScarpSimple);
    EXPECT_EQ(any->getSymbolName(), "s");
    EXPECT_EQ(logLines(), 0u);
}

// Separates the ways a load can fail: malformed XML and a file that can't be opened add a log
// line, whereas an empty file or an unexpected root gives a silent null.
TEST_F(StreamTest, FilesAndTheErrorLog)
{
    const std::string body = library(symbol((std::string(kLine) + " name=\"a\"").c_str(),
        "<SymbolInterval>5</SymbolInterval>"));
    struct Case {
        const char* what;
        std::string content;
        bool loads;
        std::size_t logLines;
    };
    // A byte order mark, an XML declaration and a comment before the root are all accepted. The
    // row of 100000 opening brackets must end as an ordinary failure with one log line, however
    // deep a parser would have to go.
    const Case cases[] = {
        {"plain", body, true, 0},
        {"mark, declaration and comment", "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c -->\n" + body, true, 0},
        {"empty", "", false, 0},
        {"not xml", "abc", false, 1},
        {"unclosed", "<PolylineSymbolStream>", false, 1},
        {"nested too deeply", std::string(100000, '<'), false, 1},
        {"another root", "<Other/>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log grows across the cases, so each one is measured against the count just before
        // it.
        const std::size_t before = logLines();
        {
            // The inner block closes the stream, which flushes the content before the loader opens
            // the file.
            std::ofstream out(path("lib.xml"), std::ios::binary | std::ios::trunc);
            out << c.content;
        }
        OwnedLibrary lib(Stream::loadPolylineSymbolStreamFromXMLFile(path("lib.xml").c_str()));
        EXPECT_EQ(lib != nullptr, c.loads);
        if (lib != nullptr) {
            ASSERT_NE(line(*lib, "a"), nullptr);
            EXPECT_EQ(line(*lib, "a")->getSymbolInterval(), 5.0);
        }
        EXPECT_EQ(logLines(), before + c.logLines);
    }
    const std::string log = slurp(path("GraphicsKitError.text"));
    // A malformed file is logged under the name of the text reader, not that of the file loader
    // called here. The newline in the expected text shows that the message ends its line.
    EXPECT_NE(log.find("loadFeatureLineSymbolManagerFromXML: 字符串不是合法的xml格式！\n"), std::string::npos);

    // A missing file gives null and names the file, whatever the separators.
    const std::size_t before = logLines();
    OwnedLibrary missing(Stream::loadPolylineSymbolStreamFromXMLFile((m_folder.string() + "\\none.xml").c_str()));
    EXPECT_EQ(missing, nullptr);
    // One line is logged here, whereas an existing but empty file logged none.
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_NE(slurp(path("GraphicsKitError.text")).find("cannot open file "), std::string::npos);

    // Every reader of text logs under its own name.
    std::string t1 = "abc", t2 = "abc", t3 = "abc", t4 = "<a>";
    // The fourth text is an unclosed element instead of plain characters, so both sorts of
    // malformed input are used.
    EXPECT_EQ(Stream::loadGeometryFromXML(t1.data()), nullptr);
    EXPECT_EQ(Stream::loadFeatureLineSingleSymbolFromXML(t2.data()), nullptr);
    EXPECT_EQ(Stream::loadFeatureScarpSingleSymbolFromXML(t3.data()), nullptr);
    EXPECT_EQ(Stream::loadPolylineSymbolFromXML(t4.data()), nullptr);
    const std::string all = slurp(path("GraphicsKitError.text"));
    // The newline before the name requires it to start a log line. This needs at least one earlier
    // line in the log, which the cases above have supplied.
    for (const char* name : {"loadGeometryFromXML: ", "loadFeatureLineSingleSymbolFromXML: ",
             "loadFeatureScarpSingleSymbolFromXML: ", "loadPolylineSymbolFromXML: "})
        EXPECT_NE(all.find(std::string("\n") + name), std::string::npos) << name;
}

// A writer checks both the kind stored in the symbol and its real class, and returns null if
// either is wrong.
TEST_F(StreamTest, WritersRefuseOtherKinds)
{
    std::unique_ptr<LineLocationSymbol> made(LineLocationSymbol::create());
    // The right class, but the kind has not been set since creation.
    EXPECT_EQ(Stream::saveFeatureLineSingleSymbolToXML(made.get()), nullptr);
    // Now the kind says scarp while the object is still a line symbol. Trusting the kind alone
    // would lead to a cast to the wrong class.
    made->setFeatureLineSymbolType(FeatureLineSymbolType_ScarpSimple);
    EXPECT_EQ(Stream::saveFeatureScarpSingleSymbolToXML(made.get()), nullptr);
    // The reverse: the kind fits, but the object is a bare base symbol without the fields of a
    // line symbol.
    FeatureLineSymbol base(FeatureLineSymbolType_LineSimple);
    EXPECT_EQ(Stream::saveFeatureLineSingleSymbolToXML(&base), nullptr);
    EXPECT_EQ(Stream::saveFeatureLineSingleSymbolToXML(nullptr), nullptr);
    EXPECT_EQ(Stream::saveGeometryToXML(nullptr), nullptr);
    // A line with z values is refused outright instead of being written without them.
    OwnedGeometry z(GeometryFactory::createLineStringZ());
    EXPECT_EQ(Stream::saveGeometryToXML(z.get()), nullptr);
    // Releasing null must do nothing, so callers can pass on a refused result unchecked.
    Stream::freeString(nullptr);
}

// Pins the text form of numbers: the shortest decimal (0.1, not a longer expansion), no fraction
// for whole values (10), and a signed exponent for very large ones (1e+200).
TEST_F(StreamTest, WrittenNumbersAndFlags)
{
    ScarpGeneration s;
    s.setFeatureLineSymbolType(FeatureLineSymbolType_ScarpSimple);
    s.setLongLineStartOffset(2.5);
    s.setLongLineEndOffset(10);
    s.setLongLineInterval(0.125);
    s.setShortLineOffset(-3);
    s.setLongLineSymbolPrickInterval(0.1);
    s.setLongLineSymbolPrickLength(1e+200);
    s.setLongLineSymbolLength(1.5e-300);
    s.setPointCount(-7);
    OwnedText text(Stream::saveFeatureScarpSingleSymbolToXML(&s));
    ASSERT_NE(text, nullptr);
    const std::string xml = text.get();
    // The fragments include the bracket on each side of the value, so extra digits such as 2.50
    // would not match. False flags must be written out, not left off.
    for (const char* wanted : {"<LongLineStartOffset>2.5<", "<LongLineEndOffset>10<", "<LongLineInterval>0.125<",
             "<ShortLineOffset>-3<", "<LongLineSymbolPrickInterval>0.1<", "<LongLineSymbolPrickLength>1e+200<",
             "<LongLineSymbolLength>1.5e-300<", "<PointCount>-7<", "<OppositeDirection>false</OppositeDirection>",
             "<IsMapScale>false</IsMapScale>"})
        EXPECT_NE(xml.find(wanted), std::string::npos) << wanted << " in " << xml;
    // The search starts at the first closing bracket because the root's attributes are separated
    // by blanks. After that point no blank may occur, whether between elements or inside a value.
    EXPECT_EQ(xml.find(' ', xml.find('>')), std::string::npos) << "nothing between elements";
}

// Writes a symbol and reads the text back. Most values must match exactly; the angles are allowed
// a tiny error because the file holds degrees.
TEST_F(StreamTest, SingleSymbolsReadBackUnchanged)
{
    // Owns the polygon for the whole test. It is declared before the symbol that points to it, and
    // locals are destroyed in reverse order, so the symbol goes first.
    OwnedGeometry shape(GeometryFactory::createPolygon());
    auto* polygon = static_cast<Polygon*>(shape.get());
    polygon->setExteriorRing(ring({Point(0, 0), Point(4, 0), Point(0, 4), Point(0, 0)}), true);
    polygon->addInteriorRing(ring({Point(1, 1), Point(0.1, 1), Point(1, 2), Point(1, 1)}), true);

    LineLocationSymbol l;
    l.setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
    // Contains characters that would break the attribute or the markup if they were written
    // unescaped.
    l.setSymbolName("a&b<c>\"");
    l.setSymbolInterval(12.5);
    l.setLineStartOffset(0.1);
    // One third has no finite binary or decimal form, so the exact comparison below fails if the
    // writer prints too few digits: 0.333333 reads back as a different double.
    l.setLineEndOffset(1.0 / 3.0);
    l.setSymbolGeometry(shape.get());
    l.setLocatePoint(Point(-1.25, 2e-7));
    l.setRotateTheta(M_PI / 4);
    // The first argument is the x factor and the second the y factor. They differ so that a swap
    // shows up below.
    l.setScaleTheta(1.5, 0.7);
    l.setIsMapScale(true);
    OwnedText lineText(Stream::saveFeatureLineSingleSymbolToXML(&l));
    ASSERT_NE(lineText, nullptr);
    std::unique_ptr<LineLocationSymbol> back(Stream::loadFeatureLineSingleSymbolFromXML(lineText.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getSymbolName(), l.getSymbolName());
    EXPECT_EQ(back->getSymbolInterval(), 12.5);
    EXPECT_EQ(back->getLineStartOffset(), 0.1);
    EXPECT_EQ(back->getLineEndOffset(), 1.0 / 3.0);
    EXPECT_EQ(dump(back->getSymbolGeometry()), dump(shape.get()));
    EXPECT_EQ(back->getLocatePoint(), Point(-1.25, 2e-7));
    // Radians become degrees and then radians again, which can change the last bits. The 3.14 used
    // on reading must be undone on writing: a writer using the full pi would be off by about
    // 0.0004.
    EXPECT_NEAR(back->getRotateTheta(), M_PI / 4, 1e-12);
    EXPECT_EQ(back->getScaleXTheta(), 1.5);
    EXPECT_EQ(back->getScaleYTheta(), 0.7);
    EXPECT_TRUE(back->getIsMapScale());

    ScarpGeneration s;
    s.setFeatureLineSymbolType(FeatureLineSymbolType_ScarpSimple);
    s.setSymbolName("sc");
    // Every length is different, so a value written or read under a neighbouring field's name is
    // caught.
    const double lengths[] = {1.1, 2.2, 3.3, 4.4, 5.5, 6.6, 7.7, 8.8, 9.9, 10.1, 11.3};
    s.setLongLineStartOffset(lengths[0]);
    s.setLongLineEndOffset(lengths[1]);
    s.setLongLineInterval(lengths[2]);
    s.setShortLineOffset(lengths[3]);
    s.setLongLineSymbolPrickInterval(lengths[4]);
    s.setLongLineSymbolPrickLength(lengths[5]);
    s.setLongLineSymbolLength(lengths[6]);
    s.setShortLineSymbolLength(lengths[7]);
    s.setRadius(lengths[8]);
    s.setStartToPosition(lengths[9]);
    s.setCenterToShortExtremityLength(lengths[10]);
    s.setPointCount(5);
    s.setPointAngle(0.3);
    s.setFlag(2);
    s.setMode(1);
    s.setOppositeDirection(true);
    s.setOppositeMode(3);
    s.setIsMapScale(true);
    OwnedText scarpText(Stream::saveFeatureScarpSingleSymbolToXML(&s));
    ASSERT_NE(scarpText, nullptr);
    std::unique_ptr<ScarpGeneration> r(Stream::loadFeatureScarpSingleSymbolFromXML(scarpText.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getSymbolName(), "sc");
    // Must list the getters in the same order as the setters above, since the loop compares by
    // position.
    const double read[] = {r->getLongLineStartOffset(), r->getLongLineEndOffset(), r->getLongLineInterval(),
        r->getShortLineOffset(), r->getLongLineSymbolPrickInterval(), r->getLongLineSymbolPrickLength(),
        r->getLongLineSymbolLength(), r->getShortLineSymbolLength(), r->getRadius(), r->getStartToPosition(),
        r->getCenterToShortExtremityLength()};
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        EXPECT_EQ(read[i], lengths[i]) << i;
    EXPECT_EQ(r->getPointCount(), 5);
    EXPECT_NEAR(r->getPointAngle(), 0.3, 1e-12);
    EXPECT_EQ(r->getFlag(), 2);
    EXPECT_EQ(r->getMode(), 1);
    EXPECT_TRUE(r->getOppositeDirection());
    EXPECT_EQ(r->getOppositeMode(), 3);
    EXPECT_TRUE(r->getIsMapScale());

    // Every geometry kind reads back from the geometry writer.
    OwnedGeometry multi(GeometryFactory::createMultiPolygon());
    static_cast<Geometries::MultiPolygon*>(multi.get())->addPolygon(*polygon);
    OwnedGeometry lines(GeometryFactory::createMultiLineString());
    // The exterior ring goes in as an ordinary line string member.
    static_cast<Geometries::MultiLineString*>(lines.get())->addLineString(*polygon->getExteriorRing());
    OwnedGeometry points(GeometryFactory::createMultiPoint());
    static_cast<Geometries::MultiPoint*>(points.get())->addPoint(0.3, -2);
    OwnedGeometry point(GeometryFactory::createPoint(1e-9, 7));
    // The exterior ring comes last so that a bare LinearRing is covered, alongside the polygon,
    // the three multi kinds and the point.
    const std::vector<const Geometry*> kinds = {shape.get(), multi.get(), lines.get(), points.get(), point.get(),
        polygon->getExteriorRing()};
    for (const Geometry* g : kinds) {
        OwnedText text(Stream::saveGeometryToXML(g));
        ASSERT_NE(text, nullptr);
        OwnedGeometry again(Stream::loadGeometryFromXML(text.get()));
        EXPECT_EQ(dump(again.get()), dump(g));
        ASSERT_NE(again, nullptr);
        // A ring and a line have the same dump, so the kind is compared separately.
        EXPECT_EQ(again->getGeometryType(), g->getGeometryType());
    }
}

// Follows one geometry created by the reader through clones, a copy and a replacement, destroying
// the holders one after another.
TEST_F(StreamTest, ReadGeometryIsSharedWithClonesAndReleasedWithTheLast)
{
    std::string text = symbol((std::string(kLine) + " name=\"a\"").c_str(),
        "<SymbolGeometry type=\"GeometryType_LineString\"><LineString>0 0,1 0</LineString></SymbolGeometry>");
    LineLocationSymbol* read = Stream::loadFeatureLineSingleSymbolFromXML(text.data());
    ASSERT_NE(read, nullptr);
    LineLocationSymbol* first = read->clone();
    LineLocationSymbol* second = first->clone();
    // The symbol that read the geometry goes first, then the middle clone. The second clone must
    // still have valid coordinates.
    LineLocationSymbol::destroy(read);
    LineLocationSymbol::destroy(first);
    // The sanitizer build catches a geometry released too early or never.
    EXPECT_EQ(dump(second->getSymbolGeometry()), "(0 0,1 0)");
    OwnedGeometry own(GeometryFactory::createPoint(1, 1));
    // Copied before the replacement below, so the copy shares the geometry from the file and not
    // the new point.
    LineLocationSymbol copy(*second);
    // This point belongs to the test. The symbol drops its share of the old geometry but must not
    // release the new one, because OwnedGeometry does that at the end.
    second->setSymbolGeometry(own.get());
    LineLocationSymbol::destroy(second);
    // By now the copy is the last holder of the geometry from the file.
    EXPECT_EQ(dump(copy.getSymbolGeometry()), "(0 0,1 0)");
}

TEST_F(StreamTest, SavesALibraryFileOnlyForSingleSymbols)
{
    LineLocationSymbol l;
    l.setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
    l.setSymbolName("l");
    l.setSymbolInterval(3);
    ScarpGeneration s;
    s.setFeatureLineSymbolType(FeatureLineSymbolType_ScarpSimple);
    s.setSymbolName("s");
    s.setRadius(0.5);
    // The writer puts the single symbol inside a library document, which is why the library loader
    // can read the file back.
    ASSERT_TRUE(Stream::savePolylineSymbolStreamToXMLFile(&l, path("l.xml").c_str()));
    ASSERT_TRUE(Stream::savePolylineSymbolStreamToXMLFile(&s, path("s.xml").c_str()));
    OwnedLibrary a(Stream::loadPolylineSymbolStreamFromXMLFile(path("l.xml").c_str()));
    OwnedLibrary b(Stream::loadPolylineSymbolStreamFromXMLFile(path("s.xml").c_str()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(line(*a, "l"), nullptr);
    EXPECT_EQ(line(*a, "l")->getSymbolInterval(), 3.0);
    ASSERT_NE(scarp(*b, "s"), nullptr);
    EXPECT_EQ(scarp(*b, "s")->getRadius(), 0.5);

    FeatureLineSymbol group(FeatureLineSymbolType_LineGroup);
    // Kept so that the refused saves can be shown to leave the existing file as it was.
    const std::string before = slurp(path("l.xml"));
    EXPECT_FALSE(Stream::savePolylineSymbolStreamToXMLFile(&group, path("l.xml").c_str()));
    EXPECT_FALSE(Stream::savePolylineSymbolStreamToXMLFile(nullptr, path("l.xml").c_str()));
    // Missing folders are not created; the save fails.
    EXPECT_FALSE(Stream::savePolylineSymbolStreamToXMLFile(&s, path("no/such/folder.xml").c_str()));
    EXPECT_EQ(slurp(path("l.xml")), before);
    // The failed write leaves its reason, naming the file, in the error log.
    EXPECT_NE(slurp(path("GraphicsKitError.text")).find("no/such/folder.xml"), std::string::npos);
    std::size_t files = 0;
    // Adds 1 for each entry other than the log, so l.xml and s.xml make 2. A leftover from a
    // failed save would raise the count.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        files += entry.path().filename() != "GraphicsKitError.text";
    EXPECT_EQ(files, 2u) << "no temporary file left behind";
}

// Saving over a file must leave its permissions alone. A save that puts a new file in its place
// would otherwise give it default permissions.
TEST_F(StreamTest, SavingOverALibraryFileKeepsItsMode)
{
    LineLocationSymbol l;
    l.setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
    l.setSymbolName("l");
    const std::string file = path("l.xml");
    ASSERT_TRUE(Stream::savePolylineSymbolStreamToXMLFile(&l, file.c_str()));
    // Two different modes are tried, since a writer using one fixed mode could pass with a single
    // value. They are set with chmod because the process umask doesn't affect it.
    for (const mode_t mode : {mode_t(0644), mode_t(0640)}) {
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(Stream::savePolylineSymbolStreamToXMLFile(&l, file.c_str()));
        struct stat info;
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The mask removes the file type bits, which stat returns in the same field.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

// Covers groups: which children are kept, how the group's settings reach them, and where a group
// is refused.
TEST_F(StreamTest, ReadsGroupsWithTheirChildrenFirst)
{
    const std::string lineChild = symbol((std::string(kLine) + " name=\"c\"").c_str(), "");
    const std::string scarpChild = symbol((std::string(kScarp) + " name=\"d\"").c_str(), "");
    const char* lineGroup = "type=\"FeatureLineSymbolType_LineGroup\" name=\"g\"";
    const char* scarpGroup = "type=\"FeatureLineSymbolType_ScarpGroup\" name=\"h\"";
    struct Case {
        const char* what;
        std::string text;
        std::uint64_t children;
        bool mapScale;
        std::size_t logLines;
    };
    // The first row drops a scarp from a line group without logging, while stray text costs one
    // log line and no child. Two children named c both count, so names needn't be unique in a
    // group as they must be in a library. The flag works before or after a child, and also with no
    // children at all.
    const Case lineCases[] = {
        {"a scarp child is skipped", symbol(lineGroup, lineChild + scarpChild), 1, false, 0},
        {"flag after the children", symbol(lineGroup, lineChild + lineChild + "<IsMapScale>true</IsMapScale>"), 2,
            true, 0},
        {"flag between the children",
            symbol(lineGroup, lineChild + "<IsMapScale>true</IsMapScale>" + lineChild), 2, true, 0},
        {"text between the children", symbol(lineGroup, lineChild + "stray" + lineChild), 2, false, 1},
        {"no children", symbol(lineGroup, "<IsMapScale>true</IsMapScale>"), 0, true, 0},
    };
    for (const Case& c : lineCases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = logLines();
        // The loader needs a writable buffer, and the case itself is const.
        std::string text = c.text;
        std::unique_ptr<LineSymbolGeneration> group(Stream::loadFeatureLineGroupSymbolFromXML(text.data()));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(static_cast<FeatureLineSymbol*>(group.get())->getFeatureLineSymbolType(),
            FeatureLineSymbolType_LineGroup);
        EXPECT_EQ(group->getSymbolName(), "g");
        ASSERT_EQ(group->getChildCount(), c.children);
        EXPECT_EQ(group->getIsMapScale(), c.mapScale);
        // The children carry no flag of their own, so a true value here can only have come from
        // the group. In the row with the flag between them, the child read before it must get it
        // too.
        for (std::uint64_t i = 0; i < group->getChildCount(); ++i)
            EXPECT_EQ(group->getChild(i)->getIsMapScale(), c.mapScale) << i;
        EXPECT_EQ(logLines(), before + c.logLines);
    }

    // The mirror of the first row above: the line child is dropped from a scarp group, leaving 2
    // of 3. This text goes through the general reader, which must recognise groups as well.
    std::string text = symbol(scarpGroup, scarpChild + lineChild + scarpChild +
        "<IsMapScale>true</IsMapScale><MapScale>5000</MapScale><Offset>2.5</Offset>");
    std::unique_ptr<FeatureLineSymbol, FeatureLineSymbolRelease> any(Stream::loadPolylineSymbolFromXML(text.data()));
    auto* group = dynamic_cast<ScarpSymbolGeneration*>(any.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(any->getFeatureLineSymbolType(), FeatureLineSymbolType_ScarpGroup);
    ASSERT_EQ(group->getChildCount(), 2u);
    // The Offset element is reached through getLineOffset and stays on the group, whereas the map
    // scale and its flag are checked on the children.
    EXPECT_EQ(group->getLineOffset(), 2.5);
    for (std::uint64_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(group->getChild(i)->getIsMapScale());
        EXPECT_EQ(group->getChild(i)->getMapScale(), 5000.0);
    }
    // A group inside a group is not read, and no writer takes a group.
    std::string nested = symbol(lineGroup, symbol(lineGroup, lineChild));
    std::unique_ptr<LineSymbolGeneration> outer(Stream::loadFeatureLineGroupSymbolFromXML(nested.data()));
    ASSERT_NE(outer, nullptr);
    // The inner group is skipped with everything in it; its line child is not moved up into the
    // outer group.
    EXPECT_EQ(outer->getChildCount(), 0u);
    EXPECT_EQ(Stream::saveFeatureLineSingleSymbolToXML(outer.get()), nullptr);
}
