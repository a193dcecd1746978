// A library read from its XML file runs as the symbol configuration
// operator runs it: each symbol found by name, cloned, given the lines and
// the map scale, run, its results copied and the clone destroyed.

#include <OrnamentKernel/stream/PolylineGraphicsKitStream.h>

#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>

#include <support/OrnamentFixtures.h>
#ifdef VEL_TEST_HAVE_SHAPELIB
#include <support/ShapeLayerReader.h>
#endif

#include <OrnamentKernel/FeatureLineSymbol/LineSymbolGeneration.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpSymbolGeneration.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Results come from clone() and the geometry factory, so they go back through the factory instead
// of a plain delete. A unique_ptr skips its deleter when it holds null, so an absent geometry is
// fine.
struct GeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using OwnedGeometry = std::unique_ptr<Geometry, GeometryRelease>;
using Results = std::vector<OwnedGeometry>;
// The library has its own destroy function, and this deleter lets a fixture member release it when
// the fixture goes.
struct LibraryRelease {
    void operator()(FeatureLineSymbolManager* library) const { FeatureLineSymbolManager::destroy(library); }
};
using OwnedLibrary = std::unique_ptr<FeatureLineSymbolManager, LibraryRelease>;

constexpr double kMapScale = 10000.0;

// The library: a triangle every 5 mm along the line, and one-line scarp teeth.
const char* kLibrary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PolylineSymbolStream>\n"
    "  <PolylineSymbol type=\"FeatureLineSymbolType_LineSimple\" id=\"0\" name=\"dam\">\n"
    "    <SymbolInterval>5</SymbolInterval><LineStartOffset>1</LineStartOffset>"
    "<LineEndOffset>1</LineEndOffset>\n"
    "    <SymbolGeometry type=\"GeometryType_Polygon\"><Polygon><LinearRing>0 0,1 0,0.5 1,0 0</LinearRing>"
    "</Polygon></SymbolGeometry>\n"
    "    <LocatePoint>0.5 0</LocatePoint><RotateTheta>90</RotateTheta>"
    "<ScaleXTheta>1</ScaleXTheta><ScaleYTheta>2</ScaleYTheta><IsMapScale>true</IsMapScale>\n"
    "  </PolylineSymbol>\n"
    "  <PolylineSymbol type=\"FeatureLineSymbolType_ScarpSimple\" id=\"2\" name=\"slope\">\n"
    "    <LongLineInterval>2</LongLineInterval><LongLineSymbolLength>0.75</LongLineSymbolLength>"
    "<ShortLineSymbolLength>0.3</ShortLineSymbolLength><ShortLineOffset>1</ShortLineOffset>"
    "<Flag>1</Flag><Mode>1</Mode><IsMapScale>true</IsMapScale>\n"
    "  </PolylineSymbol>\n"
    "  <PolylineSymbol type=\"FeatureLineSymbolType_LineGroup\" id=\"1\" name=\"dyke\">\n"
    "    <PolylineSymbol type=\"FeatureLineSymbolType_LineSimple\" name=\"part\">"
    "<SymbolInterval>4</SymbolInterval><SymbolGeometry type=\"GeometryType_LineString\">"
    "<LineString>0 0,0 1</LineString></SymbolGeometry><ScaleXTheta>1</ScaleXTheta>"
    "<ScaleYTheta>1</ScaleYTheta></PolylineSymbol>\n"
    "    <IsMapScale>true</IsMapScale>\n"
    "  </PolylineSymbol>\n"
    "  <PolylineSymbol type=\"FeatureLineSymbolType_ScarpGroup\" id=\"3\" name=\"cutting\">\n"
    "    <PolylineSymbol type=\"FeatureLineSymbolType_ScarpSimple\" name=\"side\">"
    "<LongLineInterval>2</LongLineInterval><LongLineSymbolLength>0.75</LongLineSymbolLength>"
    "<ShortLineSymbolLength>0.3</ShortLineSymbolLength><Flag>2</Flag><Mode>1</Mode></PolylineSymbol>\n"
    "    <IsMapScale>true</IsMapScale><Offset>1</Offset>\n"
    "  </PolylineSymbol>\n"
    "</PolylineSymbolStream>\n";

// Counts the top-level entries of kLibrary: dam, slope, dyke and cutting. The nested part and side
// belong to their groups and are not counted. Adding a top-level symbol to the text means changing
// this number too.
constexpr std::uint64_t kLibrarySize = 4;

// Mirrors the dam entry of the XML, value for value. The symbol type is left to the caller, and
// shape has to stay alive as long as the symbol is in use.
LineLocationSymbol dam(const Geometry* shape)
{
    LineLocationSymbol s;
    s.setSymbolInterval(5);
    s.setLineStartOffset(1);
    s.setLineEndOffset(1);
    s.setSymbolGeometry(shape);
    s.setLocatePoint(Point(0.5, 0));
    // The file says 90 degrees and the setter is given 90 / 180 * 3.14 = 1.57. The angle must
    // match what the library reader makes of the 90, or the two runs would give different
    // vertices.
    s.setRotateTheta(90.0 / 180.0 * 3.14);
    s.setScaleTheta(1, 2);
    s.setIsMapScale(true);
    return s;
}

// Mirrors the slope entry. Flag 1 makes run() hand over line B alone, as the up line. As with
// dam(), the caller sets the symbol type.
ScarpGeneration slope()
{
    ScarpGeneration s;
    s.setLongLineInterval(2);
    s.setLongLineSymbolLength(0.75);
    s.setShortLineSymbolLength(0.3);
    s.setShortLineOffset(1);
    s.setFlag(1);
    s.setMode(1);
    s.setIsMapScale(true);
    return s;
}

// Mirrors the dyke entry and, unlike dam() and slope(), sets the group type itself. The caller
// owns the returned group.
LineSymbolGeneration* dyke()
{
    static const Geometries::GeoVectorT<Point> tick = [] {
        Geometries::GeoVectorT<Point> points;
        points.push_back(Point(0, 0));
        points.push_back(Point(0, 1));
        return points;
    }();
    // Static, so the pointer given to the part stays good after this function returns.
    static const OwnedGeometry shape(GeometryFactory::createLineString(tick));
    auto* part = new LineLocationSymbol();
    part->setSymbolInterval(4);
    part->setSymbolGeometry(shape.get());
    part->setScaleTheta(1, 1);
    auto* group = new LineSymbolGeneration();
    group->addChild(part, true);
    // In the file IsMapScale stands on the group and not on its part, so the part is left without
    // it here as well.
    group->setIsMapScale(true);
    group->setFeatureLineSymbolType(FeatureLineSymbolType_LineGroup);
    return group;
}

// Mirrors the cutting entry; the caller owns the returned group. The side has flag 2 where slope
// has flag 1.
ScarpSymbolGeneration* cutting()
{
    auto* side = new ScarpGeneration();
    side->setLongLineInterval(2);
    side->setLongLineSymbolLength(0.75);
    side->setShortLineSymbolLength(0.3);
    side->setFlag(2);
    side->setMode(1);
    auto* group = new ScarpSymbolGeneration();
    group->addChild(side, true);
    group->setIsMapScale(true);
    // Corresponds to the Offset element, which the file gives on the group, not on the side.
    group->setLineOffset(1);
    group->setFeatureLineSymbolType(FeatureLineSymbolType_ScarpGroup);
    return group;
}

// Copies the geometries so that they outlast the working symbol, which run() destroys right
// afterwards. Their order is kept, because the comparison of two runs pairs results by index.
void collect(Geometries::GeoVectorT<Geometry*>& made, Results& out)
{
    for (Geometry* g : made)
        out.emplace_back(g->clone());
}

// One feature's run of a library symbol; line A is absent for single-value records.
void run(const FeatureLineSymbol& symbol, LineString* a, LineString* b, Results& out)
{
    // The type tag alone decides the casts below, so it must agree with the object's real class. A
    // type without a case adds nothing to out.
    switch (symbol.getFeatureLineSymbolType()) {
    case FeatureLineSymbolType_LineSimple: {
        // Lines and scale are set on a clone, so the shared symbol stays unchanged and the next
        // feature starts from the same state.
        LineLocationSymbol* work = static_cast<const LineLocationSymbol&>(symbol).clone();
        work->setCentreLine(b);
        work->setMapScale(kMapScale);
        work->cacLocationPoint();
        work->symbolizeLines();
        collect(work->getScarpSymbolize(), out);
        LineLocationSymbol::destroy(work);
        break;
    }
    case FeatureLineSymbolType_ScarpSimple: {
        ScarpGeneration* work = static_cast<const ScarpGeneration&>(symbol).clone();
        // Flag 1 uses line B alone, so a null A does no harm there; flag 2 takes A as the up line
        // and B as the down line. Another flag gives no results.
        if (work->getFlag() == 1) {
            work->setUpLineString(b);
        } else if (work->getFlag() == 2) {
            work->setUpLineString(a);
            work->setDownLineString(b);
        } else {
            // This break leaves the switch before the common destroy below, so the clone is
            // released here.
            ScarpGeneration::destroy(work);
            break;
        }
        work->setMapScale(kMapScale);
        work->symbolizeScarpLines();
        collect(work->getScarpSymbolize(), out);
        ScarpGeneration::destroy(work);
        break;
    }
    case FeatureLineSymbolType_LineGroup: {
        LineSymbolGeneration* work = static_cast<const LineSymbolGeneration&>(symbol).clone();
        work->setUpLineString(a);
        work->setDownLineString(b);
        work->setMapScale(kMapScale);
        // The simple symbol is handed its centre line; the group gets an up and a down line
        // instead and has this extra step, which comes before the location points and the drawing.
        work->cacLineString();
        work->cacLocationPoint();
        work->symbolizeLines();
        collect(work->getScarpSymbolize(), out);
        LineSymbolGeneration::destroy(work);
        break;
    }
    case FeatureLineSymbolType_ScarpGroup: {
        // Line mode 2 of the operator: up and down lines are copies of A and B.
        ScarpSymbolGeneration* work = static_cast<const ScarpSymbolGeneration&>(symbol).clone();
        work->setScarpSymbolType(2);
        work->setMapScale(kMapScale);
        // The copies live until this block is left, which is after destroy(work), so the working
        // symbol does not outlive its lines. A missing line stays null.
        OwnedGeometry up(a != nullptr ? a->clone() : nullptr);
        OwnedGeometry down(b != nullptr ? b->clone() : nullptr);
        work->setUpLineString(static_cast<LineString*>(up.get()));
        work->setDownLineString(static_cast<LineString*>(down.get()));
        work->symbolizeScarpLines();
        collect(work->getScarpSymbolize(), out);
        ScarpSymbolGeneration::destroy(work);
        break;
    }
    default:
        break;
    }
}

// The line moved 10 ground units square to its first segment.
OwnedGeometry parallel(const LineString& line)
{
    // With fewer than two points there is no direction to move along, so the copy stays where it
    // is.
    if (line.getPointsCount() < 2)
        return OwnedGeometry(line.clone());
    // The first segment sets one shift for the whole line. It is a plain translation, not an
    // offset curve: a later segment square to the first slides along itself instead of moving
    // aside.
    const Point& a = line.getPoint(0);
    const Point& b = line.getPoint(1);
    const double length = std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
    // The unit direction turned a quarter to the left, times 10. For (0, 0) to (300, 0) the shift
    // is (0, 10), so a vertex (300, 250) goes to (300, 260). If the first two points coincide, the
    // shift is (0, 10) as well, which avoids dividing by zero.
    const double dx = length > 0 ? -(b.getY() - a.getY()) / length * 10 : 0;
    const double dy = length > 0 ? (b.getX() - a.getX()) / length * 10 : 10;
    Geometries::GeoVectorT<Point> points;
    for (const Point& p : line.getPoints())
        points.push_back(Point(p.getX() + dx, p.getY() + dy));
    return OwnedGeometry(GeometryFactory::createLineString(points));
}

// Gives null for an empty library or an unknown name; index is used only after a successful
// lookup. The caller does not release the result.
const FeatureLineSymbol* find(const FeatureLineSymbolManager& library, const char* name)
{
    std::uint64_t index = 0;
    return library.getChildCount() > 0 && library.find(name, index) ? library.getChild(index) : nullptr;
}

// A polygon is reduced to its exterior ring, so holes would go unnoticed. Anything else is taken
// to be a LineString, which the caller must ensure.
std::vector<Point> vertices(const Geometry* g)
{
    const LineString* line = g->getGeometryType() == Geometries::GeometryType_Polygon
        ? static_cast<const Geometries::Polygon*>(g)->getExteriorRing()
        : static_cast<const LineString*>(g);
    return std::vector<Point>(line->getPoints().begin(), line->getPoints().end());
}

// GoogleTest builds a new fixture for each test, so each one writes and loads its own library.
class LibraryRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // pattern then holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "library-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // The temporary stream closes at the end of this statement, so the file is completely
        // written before the next one loads it.
        std::ofstream(m_folder / "symbols.xml", std::ios::binary) << kLibrary;
        m_library.reset(
            PolylineGraphicsKitStream::loadPolylineSymbolStreamFromXMLFile((m_folder / "symbols.xml").c_str()));
    }
    // The library is released later, with the fixture's members; it was read in SetUp and its file
    // may already be gone.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
    OwnedLibrary m_library;
};

} // namespace

TEST_F(LibraryRun, SymbolsRunAsTheSameSymbolsBuiltByHand)
{
    ASSERT_NE(m_library, nullptr);
    ASSERT_EQ(m_library->getChildCount(), kLibrarySize);
    Geometries::GeoVectorT<Point> triangle;
    for (const Point& p : {Point(0, 0), Point(1, 0), Point(0.5, 1), Point(0, 0)})
        triangle.push_back(p);
    // Declared before byHandDam and therefore destroyed after it, which keeps the symbol's
    // geometry valid throughout.
    OwnedGeometry shape(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(triangle), true));
    LineLocationSymbol byHandDam = dam(shape.get());
    // Without the type, run() would not choose the intended case, and the type comparison below
    // would not hold.
    byHandDam.setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
    ScarpGeneration byHandSlope = slope();
    byHandSlope.setFeatureLineSymbolType(FeatureLineSymbolType_ScarpSimple);

    struct Entry {
        const char* name;
        const FeatureLineSymbol* byHand;
    };
    std::vector<Entry> entries = {{"dam", &byHandDam}, {"slope", &byHandSlope}};
    // The groups were made with new, so the default deleter suits them, unlike the clones in
    // run().
    std::unique_ptr<LineSymbolGeneration> byHandDyke(dyke());
    std::unique_ptr<ScarpSymbolGeneration> byHandCutting(cutting());
    entries.push_back({"dyke", byHandDyke.get()});
    entries.push_back({"cutting", byHandCutting.get()});

    OrnamentTest::OwnedLine line = OrnamentTest::makeLine({{0, 0}, {300, 0}, {300, 250}, {-40, 260}});
    OwnedGeometry beside = parallel(*line);
    auto* other = static_cast<LineString*>(beside.get());
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const FeatureLineSymbol* read = find(*m_library, entry.name);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->getFeatureLineSymbolType(), entry.byHand->getFeatureLineSymbolType());
        Results fromFile, fromHand;
        // Both runs get the same pair of lines. Dam and slope draw on other alone; dyke and
        // cutting use both.
        run(*read, line.get(), other, fromFile);
        run(*entry.byHand, line.get(), other, fromHand);
        // Two empty runs would compare equal, so a minimum number of results is demanded first.
        // Equal sizes then make the shared index valid.
        ASSERT_GT(fromFile.size(), 3u);
        ASSERT_EQ(fromFile.size(), fromHand.size());
        for (std::size_t i = 0; i < fromFile.size(); ++i) {
            // vertices() turns polygons and lines into the same kind of list, so a polygon and a
            // line through the same points would pass without this check.
            ASSERT_EQ(fromFile[i]->getGeometryType(), fromHand[i]->getGeometryType()) << i;
            EXPECT_EQ(vertices(fromFile[i].get()), vertices(fromHand[i].get())) << i;
        }
    }
}

#ifdef VEL_TEST_HAVE_SHAPELIB
// Every road and waterway of Liechtenstein through both symbols.
TEST_F(LibraryRun, LiechtensteinLinesGiveFiniteResults)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    ASSERT_NE(m_library, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every eighth line is run: of 100 lines, those at 0, 8 and so on to
    // 96, 13 in all.
    constexpr std::size_t kStride = 8;
#else
    constexpr std::size_t kStride = 1;
#endif
    for (const char* layer : {"waterways", "roads"}) {
        KernelTest::ShapeLayerReader reader(folder, layer);
        ASSERT_TRUE(reader.isOpen()) << layer;
        const auto lines = reader.lines();
        ASSERT_FALSE(lines.empty());
        std::size_t made = 0, bad = 0;
        for (std::size_t i = 0; i < lines.size(); i += kStride) {
            // run() takes non-const lines because the symbols' setters are handed them, while the
            // reader's geometries are viewed as const here.
            auto* line = const_cast<LineString*>(static_cast<const LineString*>(lines[i].get()));
            OwnedGeometry beside = parallel(*line);
            // Declared inside the loop, so the geometries of one line are freed before the next
            // and a whole layer does not pile up in memory.
            Results results;
            // Both symbols work on line B alone, so A is null as for a single-value record.
            for (const char* name : {"dam", "slope"})
                run(*find(*m_library, name), nullptr, line, results);
            for (const char* name : {"dyke", "cutting"})
                run(*find(*m_library, name), line, static_cast<LineString*>(beside.get()), results);
            made += results.size();
            for (const OwnedGeometry& g : results)
                for (const Point& p : vertices(g.get()))
                    bad += std::isfinite(p.getX()) && std::isfinite(p.getY()) ? 0 : 1;
        }
        // A total for the layer, not a demand on each line: a line may give nothing as long as
        // others make up for it. With 100 lines and a stride of 8, more than 12 results are
        // needed.
        EXPECT_GT(made, lines.size() / kStride) << layer;
        EXPECT_EQ(bad, 0u) << layer;
    }
}
#endif
