/*
 * Symbolizes line features from a symbol library that the tests write themselves, then checks
 * which features the written lines and polygons belong to. The library is an XML file put together
 * from saved symbols and one handwritten group. For each case a source layer, two result layers
 * and a list of records go into the operator, which loads the library in initSymbolLib() and
 * writes results in symbolize(). A record ties a field value, or a pair of up and down values, to
 * a symbol name. Results are traced back to their source line by their y position.
 */
#include "SymbolTestSupport.h"

#include <CartoOps/symbol/GeneralConfigSymbol.h>

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>
#include <OrnamentKernel/stream/PolylineGraphicsKitStream.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <type_traits>

namespace SymbolTests {
namespace {

using Vel::CartoKernel::DoubleSymbolConfigPara;
using Vel::CartoKernel::GeneralConfigSymbol;
using Vel::CartoKernel::SymbolConfigPara;
using Vel::OrnamentKernel::FeatureLineSymbolType_LineSimple;
using Vel::OrnamentKernel::FeatureLineSymbolType_ScarpSimple;
using Vel::OrnamentKernel::LineLocationSymbol;
using Vel::OrnamentKernel::PolylineGraphicsKitStream;
using Vel::OrnamentKernel::ScarpGeneration;

static_assert(!std::is_copy_constructible<GeneralConfigSymbol>::value, "the operator owns its records");

// The shared pointer returns the geometry through the factory instead of calling delete on it.
std::shared_ptr<Geometries::Geometry> configWkt(const char* text)
{
    return std::shared_ptr<Geometries::Geometry>(GeosBridge::GeometryAlgo::geometryFromWKT(text),
                                                 [](Geometries::Geometry* g) {
                                                     Geometries::GeometryFactory::destoryGeometry(g);
                                                 });
}

// A symbol every 5 mm along its line, its shape 1 mm across.
std::string configLineSymbol(const char* name, const Geometries::Geometry* shape)
{
    LineLocationSymbol symbol;
    symbol.setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
    symbol.setSymbolName(name);
    symbol.setSymbolInterval(5);
    symbol.setLineStartOffset(1);
    symbol.setLineEndOffset(1);
    symbol.setSymbolGeometry(shape);
    // The point (0.5, 0) is the middle of the triangle's base, which runs from (0, 0) to (1, 0).
    symbol.setLocatePoint(Geometries::Point(0.5, 0));
    symbol.setScaleTheta(1, 1);
    symbol.setIsMapScale(true);
    char* text = PolylineGraphicsKitStream::saveFeatureLineSingleSymbolToXML(&symbol);
    EXPECT_NE(text, nullptr) << name;
    // The text belongs to the stream class, so it is copied here and handed back through
    // freeString. The null test is needed because the check above is non-fatal and a std::string
    // must not be built from a null pointer.
    const std::string xml = text != nullptr ? text : "";
    PolylineGraphicsKitStream::freeString(text);
    return xml;
}

// Only the name and the flag vary, so a difference in output between "slope" and "flat" comes from
// the flag alone.
std::string configScarpSymbol(const char* name, int flag)
{
    ScarpGeneration symbol;
    symbol.setFeatureLineSymbolType(FeatureLineSymbolType_ScarpSimple);
    symbol.setSymbolName(name);
    symbol.setLongLineInterval(2);
    symbol.setLongLineSymbolLength(0.75);
    symbol.setShortLineSymbolLength(0.3);
    symbol.setShortLineOffset(1);
    symbol.setFlag(flag);
    symbol.setMode(1);
    symbol.setIsMapScale(true);
    char* text = PolylineGraphicsKitStream::saveFeatureScarpSingleSymbolToXML(&symbol);
    EXPECT_NE(text, nullptr) << name;
    const std::string xml = text != nullptr ? text : "";
    PolylineGraphicsKitStream::freeString(text);
    return xml;
}

class GeneralConfigSymbolTest : public SymbolTest {
protected:
    // The library: triangles ("dam"), ticks ("tick"), a multi-line shape
    // ("multi"), scarp teeth of flag 1 ("slope") and flag 0 ("flat"), and a
    // scarp group ("cutting") whose children run between two lines.
    std::string writeLibrary()
    {
        // The shapes decide where results go: the closed triangle ends up in the polygon layer and
        // the tick in the line layer, while the multi-line shape gives results that neither layer
        // receives.
        auto triangle = configWkt("POLYGON((0 0,1 0,0.5 1,0 0))");
        auto tick = configWkt("LINESTRING(0 0,0 1)");
        auto multi = configWkt("MULTILINESTRING((0 0,0 1),(1 0,1 1))");
        // The save functions deliver one symbol at a time, so the header and the root element
        // around them are added by hand.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PolylineSymbolStream>\n";
        xml += configLineSymbol("dam", triangle.get());
        xml += configLineSymbol("tick", tick.get());
        xml += configLineSymbol("multi", multi.get());
        xml += configScarpSymbol("slope", 1);
        xml += configScarpSymbol("flat", 0);
        xml += "<PolylineSymbol type=\"FeatureLineSymbolType_ScarpGroup\" id=\"3\" name=\"cutting\">"
               "<PolylineSymbol type=\"FeatureLineSymbolType_ScarpSimple\" name=\"side\">"
               "<LongLineInterval>2</LongLineInterval><LongLineSymbolLength>0.75</LongLineSymbolLength>"
               "<ShortLineSymbolLength>0.3</ShortLineSymbolLength><Flag>2</Flag><Mode>1</Mode></PolylineSymbol>"
               "<IsMapScale>true</IsMapScale><Offset>1</Offset></PolylineSymbol>\n";
        xml += "</PolylineSymbolStream>\n";
        const std::string path = m_folder + "/symbols.xml";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path) << xml;
        return path;
    }
};

// One record of a case, turned into a pair record or a single-value record by the test loop.
struct ConfigRecord {
    const char* up; // null for a single-value record
    const char* value;
    const char* symbol;
};

// Lines 100 long running east at the row's y; a pair's results lie along
// its down line and carry its up line's values.
TEST_F(GeneralConfigSymbolTest, RecordsPairAndSymbolizeTheirOwnFeatures)
{
    struct Case {
        const char* what;
        std::vector<SettlementRow> rows; // y, CODE (the entity), NAME (up/down value)
        std::vector<ConfigRecord> records;
        bool lines;
        bool polygons;
        std::set<std::string> names;
        std::set<int> codes;
        double alongY; // NAN: no single line
    };
    // In the first row entity 1 has its up line at y 20 and down lines at 0 and -40. The first
    // down line is taken, so results lie near y 0 and carry the name "U". The second row has the
    // lines in another order with an unrelated one between them, and its entity 2 has a down line
    // only. In the library-name row the unknown symbol drops "B" but must not stop "C", which
    // leaves codes 1 and 3.
    const Case cases[] = {
        {"up, down, down: first up with first down",
         {{0, 20, 1, "U"}, {0, 0, 1, "D"}, {0, -40, 1, "D"}}, {{"U", "D", "dam"}}, false, true, {"U"}, {1}, 0.0},
        {"down, other, up: the third as up, the first as down; a group of one pairs nothing",
         {{0, 0, 1, "D"}, {0, -40, 1, "X"}, {0, 20, 1, "U"}, {0, -80, 2, "D"}}, {{"U", "D", "dam"}}, false, true,
         {"U"}, {1}, 0.0},
        {"a name missing from the library writes nothing, the next record finds its own",
         {{0, 0, 1, "A"}, {0, -40, 2, "B"}, {0, -80, 3, "C"}},
         {{nullptr, "A", "dam"}, {nullptr, "B", "nosuch"}, {nullptr, "C", "tick"}}, true, true, {"A", "C"}, {1, 3},
         NAN},
        {"scarp teeth of flag 1 along the line", {{0, 0, 1, "A"}}, {{nullptr, "A", "slope"}}, true, false, {"A"},
         {1}, 0.0},
        {"scarp flag 0 writes nothing", {{0, 0, 1, "A"}}, {{nullptr, "A", "flat"}}, false, false, {}, {}, NAN},
        {"multi results are not written", {{0, 0, 1, "A"}}, {{nullptr, "A", "multi"}}, false, false, {}, {}, NAN},
        {"a scarp group on a single line writes nothing", {{0, 0, 1, "A"}}, {{nullptr, "A", "cutting"}}, false,
         false, {}, {}, NAN},
        {"every symbol carries its own feature's values", {{0, 0, 1, "A"}, {0, -40, 2, "A"}, {0, -80, 3, "A"}},
         {{nullptr, "A", "tick"}}, true, false, {"A"}, {1, 2, 3}, NAN},
    };
    // One library serves all the cases, as the operators only read it.
    const std::string library = writeLibrary();
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        std::vector<SettlementRow> rows = c.rows;
        // The table gives only y, so the geometry is filled in here: a line from x 0 to x 100 at
        // that height.
        for (SettlementRow& row : rows)
            row.wkt = lineWkt(0, row.y, 100, row.y);
        DataStore* source = rowsLayer(("config" + suffix).c_str(), Geometries::GeometryType_LineString, rows);
        DataStore* lines = rowsLayer(("lines" + suffix).c_str(), Geometries::GeometryType_LineString, {});
        DataStore* polygons = rowsLayer(("polygons" + suffix).c_str(), Geometries::GeometryType_Polygon, {});
        // The reading position of the source is left at its end.
        while (Feature* feature = source->GetNextFeature())
            Feature::DestroyFeature(feature);
        GeneralConfigSymbol* op = GeneralConfigSymbol::create();
        for (const ConfigRecord& record : c.records) {
            if (record.up != nullptr) {
                // Records are created with new and never deleted here, because the operator takes
                // them over. They must therefore not live on the stack or be added to two
                // operators.
                auto* pair = new DoubleSymbolConfigPara();
                pair->setUpFieldValue(record.up);
                pair->setFieldValue(record.value);
                pair->setSymbolName(record.symbol);
                pair->setSymbolScale(1000);
                op->addDoubleSymbolConfigPara(pair);
            } else {
                auto* single = new SymbolConfigPara();
                single->setFieldValue(record.value);
                single->setSymbolName(record.symbol);
                single->setSymbolScale(1000);
                op->addSymbolConfigPara(single);
            }
        }
        op->setSourceLayer(source);
        op->setDstDataStore_Line(lines);
        op->setDstDataStore_Polygon(polygons);
        // CODE groups the lines that may be paired, and NAME is the field compared with the values
        // of the records.
        op->setEntityFieldName("CODE");
        op->setUpDownLineFieldName("NAME");
        op->setFeatureLineSymbolManagerFile(library.c_str());
        // The file name has to be set before this call, which loads the library that symbolize()
        // uses.
        op->initSymbolLib();
        // Several cases expect no output at all, and a library that failed to load would make them
        // pass for the wrong reason.
        ASSERT_TRUE(op->hasSymbolLib());
        // The loop above has read the source to its end, so results appear only if this call goes
        // back to the first feature itself.
        op->symbolize();
        GeneralConfigSymbol::destroy(op);
        // destroy() also resets the caller's pointer.
        EXPECT_EQ(op, nullptr);

        const std::vector<SymbolWritten> writtenLines = geometriesOf(lines);
        const std::vector<SymbolWritten> writtenPolygons = geometriesOf(polygons);
        EXPECT_EQ(!writtenLines.empty(), c.lines) << c.what;
        EXPECT_EQ(!writtenPolygons.empty(), c.polygons) << c.what;
        std::set<std::string> names;
        std::set<int> codes;
        for (const auto* list : {&writtenLines, &writtenPolygons})
            for (const SymbolWritten& entry : *list) {
                names.insert(entry.name);
                codes.insert(entry.code);
                // The middle of the result's envelope stands for its position, and the row closest
                // to it is taken as its source. With rows at 0, -40 and -80, a result spanning y 0
                // to 1 has its middle at 0.5 and must carry the code of the row at 0.
                const double y = (entry.envelope.getMinY() + entry.envelope.getMaxY()) / 2;
                // Each result lies along a line of its own entity.
                const SettlementRow* nearest = &rows[0];
                for (const SettlementRow& row : rows)
                    if (std::fabs(row.y - y) < std::fabs(nearest->y - y))
                        nearest = &row;
                EXPECT_EQ(entry.code, nearest->code) << c.what << " at y " << y;
                // NAN compares unequal even to itself, so it has to be recognised with isnan.
                if (!std::isnan(c.alongY)) {
                    // A symbol may stand to one side of its line, which shifts its middle. The
                    // tolerance of 3 allows for that and stays far below the 20 between the
                    // closest lines.
                    EXPECT_NEAR(y, c.alongY, 3.0) << c.what;
                }
            }
        // Sets drop repetitions, so this compares which features gave results and not how many
        // symbols each of them got.
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(codes, c.codes) << c.what;
    }
}

// No library: nothing is written; the reader's note of the missing file
// lands in the working folder, the test's own here.
TEST_F(GeneralConfigSymbolTest, WithoutALibraryNothingIsWritten)
{
    // The working folder belongs to the whole process, so it is remembered here and put back
    // before the final checks.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
    SettlementRow row(0, 0, 1, "A");
    row.wkt = lineWkt(0, 0, 100, 0);
    DataStore* source = rowsLayer("nolib", Geometries::GeometryType_LineString, {row});
    DataStore* lines = rowsLayer("nolines", Geometries::GeometryType_LineString, {});
    GeneralConfigSymbol op;
    // The record matches the row's value "A", so the empty result layer is due to the absent
    // library and not to a lack of matching features.
    auto* single = new SymbolConfigPara();
    single->setFieldValue("A");
    single->setSymbolName("tick");
    op.addSymbolConfigPara(single);
    op.setSourceLayer(source);
    op.setDstDataStore_Line(lines);
    op.setUpDownLineFieldName("NAME");
    op.setFeatureLineSymbolManagerFile((m_folder + "/missing.xml").c_str());
    op.initSymbolLib();
    // This check is non-fatal so that the test always reaches the line that restores the working
    // folder.
    EXPECT_FALSE(op.hasSymbolLib());
    op.symbolize();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(geometriesOf(lines).empty());
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/GraphicsKitError.text"));
}

} // namespace
} // namespace SymbolTests
