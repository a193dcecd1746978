// PolygonExtractSymbol over the Liechtenstein land-use polygons (UTM, metres)
// with 5 m symbols every 25 m: every point inside its polygon (GEOS), no
// two kept points colliding, and the random layout repeatable. Over the
// land use and the waterways buffered by 10 m: the line and face polygons
// of the skeleton sections valid, inside their source and not overlapping
// each other, and two runs alike.

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <memory>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PolygonSymbolRealDataTest {

using Geometries::Point;
using KernelTest::OwnedPolygon;

// Both lengths are in metres. The size also sets the collision limit of the first test: 1.5 * 5 =
// 7.5 m on each axis.
constexpr double kSize = 5;
constexpr double kSpacing = 25;
#ifdef __SANITIZE_ADDRESS__
// Every twelfth polygon under the sanitizers keeps the runs short.
constexpr std::size_t kPolygonStride = 12;
#else
// Every polygon is used in a plain build, since n % 1 is always 0.
constexpr std::size_t kPolygonStride = 1;
#endif

// An empty result means the layer is missing or can't be opened; the tests turn that into a skip,
// not a failure.
std::vector<OwnedPolygon> landUse()
{
    std::vector<OwnedPolygon> out;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp"))
        return out;
    KernelTest::ShapeLayerReader reader(folder, "landuse");
    if (!reader.isOpen())
        return out;
    // Counts the records read, not the ones kept: with a stride of 12, records 0, 12, 24 and so on
    // go into the list.
    std::size_t n = 0;
    for (auto& record : reader.polygons())
        if (n++ % kPolygonStride == 0)
            out.push_back(std::move(record.second));
    return out;
}

// Leaves the mode alone; checkSections sets it separately after this call.
void configure(PolygonExtractSymbol& object, unsigned char style)
{
    object.setSymbolSize(kSize);
    object.setSeparationX(kSpacing);
    object.setSeparationY(kSpacing);
    object.setSymbolStyle(style);
}

// Plain coordinate pairs, so that two whole runs can be compared with ==, order included and
// without a tolerance.
typedef std::vector<std::pair<double, double> > Positions;

// Face points then no-face points of one polygon.
Positions run(PolygonExtractSymbol& object, const Geometries::Polygon* polygon)
{
    // The order matters: the polygon is set before process, and the coordinates are copied out
    // before reset, so the result no longer depends on the object. The callers reuse one object
    // for many polygons.
    object.setPolygon(polygon);
    object.process();
    Positions out;
    for (const Point& p : object.getFaceSymbolPoints())
        out.emplace_back(p.getX(), p.getY());
    for (const Point& p : object.getNoFaceSymbolPoints())
        out.emplace_back(p.getX(), p.getY());
    object.reset();
    return out;
}

// One object serves all the polygons in turn, so state left over from an earlier polygon would
// also show up here.
TEST(PolygonExtractSymbolRealDataTest, LandUseSymbolsInsideAndApart)
{
    const std::vector<OwnedPolygon> polygons = landUse();
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein land use is not available";
    PolygonExtractSymbol object;
    configure(object, PolygonExtractSymbol::kStyleStaggered);
    std::size_t total = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Geometries::Polygon* polygon = polygons[i].get();
        const Positions points = run(object, polygon);
        total += points.size();
        for (std::size_t a = 0; a < points.size(); ++a) {
            const Point p(points[a].first, points[a].second);
            // A point exactly on the boundary passes, because covers, unlike contains, counts the
            // boundary as inside.
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(polygon, &p)) << "polygon " << i << " point " << a;
            // Starting at a + 1 compares each pair once. Points collide only when they are close
            // on both axes: offsets of 7 and 7 m fail, while 7 and 8 m pass since 8 > 7.5.
            for (std::size_t b = a + 1; b < points.size(); ++b)
                EXPECT_FALSE(std::fabs(points[a].first - points[b].first) <= 1.5 * kSize &&
                             std::fabs(points[a].second - points[b].second) <= 1.5 * kSize)
                    << "polygon " << i << " points " << a << " " << b;
        }
    }
    // Keeps the loops above from passing on empty results. The bound is on the sum, so a single
    // polygon may still have no point.
    EXPECT_GT(total, polygons.size());
}

// Repeatability is tested in two ways: between two objects working alternately in one round, and
// between rounds that start with new objects. Random state shared by the objects would make their
// draws differ.
TEST(PolygonExtractSymbolRealDataTest, RandomLayoutRepeats)
{
    const std::vector<OwnedPolygon> polygons = landUse();
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein land use is not available";
    std::vector<Positions> first;
    for (int round = 0; round < 2; ++round) {
        PolygonExtractSymbol one;
        PolygonExtractSymbol two;
        configure(one, PolygonExtractSymbol::kStyleRandom);
        configure(two, PolygonExtractSymbol::kStyleRandom);
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const Positions a = run(one, polygons[i].get());
            // Runs the second object on the same polygon right after the first, so both have the
            // same history of polygons at each comparison.
            EXPECT_EQ(a, run(two, polygons[i].get())) << "polygon " << i;
            // Round 0 stores one entry per polygon, even an empty one, so first[i] in round 1 is
            // the same polygon.
            if (round == 0)
                first.push_back(a);
            else
                EXPECT_EQ(a, first[i]) << "polygon " << i;
        }
    }
}

// The waterways buffered by 10 m, each part of a buffer a polygon.
std::vector<OwnedPolygon> bufferedWaterways()
{
    std::vector<OwnedPolygon> out;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/waterways.shp"))
        return out;
    KernelTest::ShapeLayerReader reader(folder, "waterways");
    if (!reader.isOpen())
        return out;
    std::size_t n = 0;
    for (const KernelTest::OwnedGeometry& line : reader.lines()) {
        // The counter advances before the test, so skipped lines count towards the stride too.
        if (n++ % kPolygonStride != 0)
            continue;
        KernelTest::OwnedGeometry buffer(GeosBridge::GeometryAlgo::buffer(line.get(), 10.0));
        if (!buffer)
            continue;
        // The type is tested before each cast. A buffer that is neither a polygon nor a
        // multipolygon adds nothing to the list.
        if (buffer->getGeometryType() == Geometries::GeometryType_Polygon) {
            // release hands the geometry over to the list, so it is neither copied nor deleted
            // twice.
            out.emplace_back(static_cast<Geometries::Polygon*>(buffer.release()));
        } else if (buffer->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* parts = static_cast<const Geometries::MultiPolygon*>(buffer.get());
            // The parts belong to the multipolygon, which is deleted at the end of this pass; the
            // list therefore takes clones that it can own.
            for (std::uint64_t i = 0; i < parts->getCount(); ++i)
                out.emplace_back(static_cast<Geometries::Polygon*>(parts->getGeometry(i)->clone()));
        }
    }
    return out;
}

// The area lists have one entry per source polygon, in input order, while the points of all
// polygons run on in one list. Areas stand for the section shapes when two runs are compared.
struct PolygonSymbolSectionRun {
    std::vector<std::vector<double> > lineAreas;
    std::vector<std::vector<double> > faceAreas;
    Positions points;
};

// Null counts as area 0, so an intersection result can be passed in directly.
double sectionAreaOf(const Geometries::Geometry* geometry)
{
    return geometry ? GeosBridge::GeometryAlgo::getArea(geometry) : 0.0;
}

// Lets a unique_ptr hold the prepared geometry, which has to be given back through destroy instead
// of delete.
struct PolygonSymbolPreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

// Within 1e-6 of the source: the prepared source covers it, or else the
// source grown by 1e-6 does.
bool coveredBySource(const Geometries::Polygon* source, GeosBridge::PreparedGeometry* prepared,
                     const Geometries::Geometry* piece)
{
    // The buffer below is costly and is built only when this test fails, as it can when a computed
    // vertex on the source's edge is rounded to just outside.
    if (GeosBridge::GeometryPreparedAlgo::preparedcovers(prepared, piece))
        return true;
    const KernelTest::OwnedGeometry grown(GeosBridge::GeometryAlgo::buffer(source, 1e-6));
    return GeosBridge::GeometryAlgo::covers(grown.get(), piece);
}

// The sections of every polygon, checked when asked, and what a second run
// must repeat.
PolygonSymbolSectionRun checkSections(const std::vector<OwnedPolygon>& polygons, unsigned char mode, const char* name,
                                      bool check)
{
    // The checks here are EXPECT macros, which work in a function that returns a value; the ASSERT
    // ones need a void function.
    PolygonSymbolSectionRun result;
    PolygonExtractSymbol object;
    configure(object, PolygonExtractSymbol::kStyleStaggered);
    object.setModeStyle(mode);
    std::size_t sectioned = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Geometries::Polygon* source = polygons[i].get();
        object.setPolygon(source);
        object.process();
        // Areas and points are gathered before the check flag is looked at, so a checked and an
        // unchecked run record the same things.
        std::vector<double> lines;
        std::vector<double> faces;
        for (const Geometries::Polygon* piece : object.getLinePolygons())
            lines.push_back(piece->getAera());
        for (const Geometries::Polygon* piece : object.getFacePolygons())
            faces.push_back(piece->getAera());
        sectioned += lines.size() + faces.size();
        for (const auto* list : {&object.getFaceSymbolPoints(), &object.getNoFaceSymbolPoints()})
            for (const Point& p : *list)
                result.points.emplace_back(p.getX(), p.getY());
        // Pushed even when empty, so that index i stays the same polygon in both runs.
        result.lineAreas.push_back(lines);
        result.faceAreas.push_back(faces);
        // The unchecked run still has to reset the object before it moves on to the next polygon.
        if (!check) {
            object.reset();
            continue;
        }
        // Prepared once per polygon, then used for all its pieces and symbol points.
        const std::unique_ptr<GeosBridge::PreparedGeometry, PolygonSymbolPreparedRelease> prepared(
            GeosBridge::GeometryPreparedAlgo::create(source));
        for (const auto* list : {&object.getLinePolygons(), &object.getFacePolygons()})
            for (const Geometries::Polygon* piece : *list) {
                // Compared with 1 instead of tested for truth, so any other nonzero result fails
                // as well.
                EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(piece), 1) << name << " polygon " << i;
                EXPECT_TRUE(coveredBySource(source, prepared.get(), piece)) << name << " polygon " << i;
            }
        // The rectangle test classifies a whole polygon beside its sections:
        // that copy of the source is left out of the overlap test.
        const double whole = source->getAera();
        // The tolerance is relative: for a source of 10000 square metres, a piece within 0.00001
        // of that area counts as the whole.
        auto isWhole = [whole](const Geometries::Polygon* piece) {
            return std::fabs(piece->getAera() - whole) <= 1e-9 * whole;
        };
        for (const Geometries::Polygon* line : object.getLinePolygons())
            for (const Geometries::Polygon* face : object.getFacePolygons()) {
                if (isWhole(line) || isWhole(face))
                    continue;
                const KernelTest::OwnedGeometry common(GeosBridge::GeometryAlgo::intersection(line, face));
                // The limit follows the smaller piece: areas of 50 and 2000 allow an overlap of
                // 0.00005. Pieces that only share an edge have a common area of 0 and pass.
                EXPECT_LE(sectionAreaOf(common.get()), 1e-6 * std::min(line->getAera(), face->getAera()))
                    << name << " polygon " << i;
            }
        // Symbol points get no 1e-6 margin, unlike the pieces above.
        for (const auto* list : {&object.getFaceSymbolPoints(), &object.getNoFaceSymbolPoints()})
            for (const Point& p : *list)
                EXPECT_TRUE(GeosBridge::GeometryPreparedAlgo::preparedcovers(prepared.get(), &p))
                    << name << " polygon " << i;
        // Comes last because the loops above still read the lists of the object.
        object.reset();
    }
    // Without any section the checks above would pass unseen, so a layer that yields none fails.
    EXPECT_GT(sectioned, 0u) << name;
    return result;
}

TEST(PolygonExtractSymbolRealDataTest, SectionsValidInsideAndRepeatable)
{
    std::vector<std::pair<const char*, std::vector<OwnedPolygon> > > layers;
    layers.emplace_back("land use", landUse());
    layers.emplace_back("waterways", bufferedWaterways());
    // Both layers are needed: if either is empty, the whole test is skipped.
    if (layers[0].second.empty() || layers[1].second.empty())
        GTEST_SKIP() << "the Liechtenstein land use or waterways are not available";
    // Two layers with two modes give four combinations. The cast is needed because | promotes its
    // operands to int, while a braced list in a range for must have a single element type.
    for (const auto& layer : layers)
        for (unsigned char mode : {PolygonExtractSymbol::kModeSecondPrune,
                                   static_cast<unsigned char>(PolygonExtractSymbol::kModeSecondPrune |
                                                              PolygonExtractSymbol::kModeBranchPolygons)}) {
            // Cast to int so that the trace prints a number and not a character.
            SCOPED_TRACE(static_cast<int>(mode));
            // Each call builds its own object, so the second run starts afresh. It only gathers
            // results, as the geometric checks would be the same again.
            const PolygonSymbolSectionRun first = checkSections(layer.second, mode, layer.first, true);
            const PolygonSymbolSectionRun second = checkSections(layer.second, mode, layer.first, false);
            EXPECT_EQ(first.lineAreas, second.lineAreas) << layer.first;
            EXPECT_EQ(first.faceAreas, second.faceAreas) << layer.first;
            EXPECT_EQ(first.points, second.points) << layer.first;
        }
}

} // namespace PolygonSymbolRealDataTest
} // namespace RefineKernel
} // namespace Vel
#endif
