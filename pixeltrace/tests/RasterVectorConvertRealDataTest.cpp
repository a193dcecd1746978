// The Liechtenstein roads and land use burnt at 10 m and traced back
// unsimplified: traced vertices stay within half a cell diagonal of their
// source, chains stay edge-connected, and polygons keep their holes.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <PixelTrace/RasterVectorConvert.h>

#include "support/PixelTraceFixtures.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <geos_c.h>

#include <Geometries/Envelope.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace Vel {
namespace PixelTraceTest {
namespace {

using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Polygon;
using PixelTrace::RasterGrid;
using PixelTrace::RasterVectorConvert;

constexpr double kRealDataCell = 10.0;

// Owns one GEOS context for a test. Copying is deleted because two owners would finish the same
// handle twice. Every geometry made through it has to be destroyed before it goes out of scope.
class RealDataGeos {
public:
    RealDataGeos() : m_context(GEOS_init_r()) {}
    ~RealDataGeos() { GEOS_finish_r(m_context); }
    RealDataGeos(const RealDataGeos&) = delete;
    RealDataGeos& operator=(const RealDataGeos&) = delete;
    GEOSContextHandle_t get() const { return m_context; }

    GEOSGeometry* line(const LineString* line) const
    {
        GEOSCoordSequence* sequence =
            GEOSCoordSeq_create_r(m_context, static_cast<unsigned>(line->getPointsCount()), 2);
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(m_context, sequence, static_cast<unsigned>(i), line->getPoint(i).getX(),
                                 line->getPoint(i).getY());
        // GEOS takes over the sequence here, so it is not destroyed separately; the caller
        // destroys the returned geometry.
        return GEOSGeom_createLineString_r(m_context, sequence);
    }

    // The rings of a polygon as one multi line string: traced rings of a
    // few cells are no valid GEOS rings, their lines always are.
    GEOSGeometry* outline(const Polygon* polygon) const
    {
        std::vector<GEOSGeometry*> rings;
        // GEOS refuses a line string of a single point, and a ring that fell into one cell traces
        // to no vertices, so such rings are left out.
        if (polygon->getExteriorRing()->getPointsCount() >= 2)
            rings.push_back(line(polygon->getExteriorRing()));
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            if (polygon->getInteriorRing(i)->getPointsCount() >= 2)
                rings.push_back(line(polygon->getInteriorRing(i)));
        // The collection takes over the ring geometries but not the array, so destroying the
        // collection frees them all and the vector can go out of scope.
        return GEOSGeom_createCollection_r(m_context, GEOS_MULTILINESTRING, rings.data(),
                                           static_cast<unsigned>(rings.size()));
    }

private:
    GEOSContextHandle_t m_context;
};

Geometries::Envelope realDataExtent(const std::vector<KernelTest::OwnedGeometry>& geometries)
{
    Geometries::Envelope extent;
    for (const auto& geometry : geometries)
        extent.expandToInclude(geometry->getEnvelope());
    return extent;
}

// A converter over the 10 m grid from the extent's minimum corner, tracing
// without simplification.
RasterVectorConvert realDataConverter(const std::vector<KernelTest::OwnedGeometry>& geometries)
{
    // The extent's minimum corner becomes the corner of cell (0, 0), so no vertex gets a negative
    // index.
    const Geometries::Envelope extent = realDataExtent(geometries);
    RasterVectorConvert convert;
    convert.setGridSize(kRealDataCell);
    convert.setEnvelope(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY());
    convert.setDoSimplifying(false);
    return convert;
}

// The sum must be exactly 1: a diagonal step gives 2 and a repeated cell 0, and both fail. Chains
// of no cells pass.
bool realDataEdgeConnected(const RasterGrid& grid)
{
    for (std::size_t i = 1; i < grid.cells.size(); ++i)
        if (std::llabs(grid.cells[i].first - grid.cells[i - 1].first)
                + std::llabs(grid.cells[i].second - grid.cells[i - 1].second)
            != 1)
            return false;
    return true;
}

// Burns all roads into one converter and relies on the i-th grid and the i-th traced line
// belonging to the i-th road, which the two size assertions secure before anything is indexed.
TEST(RasterVectorConvertRealDataTest, RoadsTraceWithinHalfACellDiagonal)
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!reader.isOpen())
        GTEST_SKIP() << "no shared data";
    const std::vector<KernelTest::OwnedGeometry> roads = reader.lines();
    ASSERT_GT(roads.size(), 2000u);
    RasterVectorConvert convert = realDataConverter(roads);
    for (std::size_t i = 0; i < roads.size(); ++i) {
        convert.setFeatureID(i);
        // Passing false lets the converter work on a clone, so the road stays intact for the
        // comparison below.
        convert.setRasterGeometry(roads[i].get(), false);
        convert.createRaster();
    }
    ASSERT_EQ(roads.size(), convert.getGrids().size());
    TraceOutput traced;
    convert.RstrToVector(traced.vector());
    // Holds for roads inside a single cell too: with simplification off, an empty chain still
    // traces to a line without vertices.
    ASSERT_EQ(roads.size(), traced.size());

    RealDataGeos geos;
    // Each chain cell is one the road runs through, so its centre is at most half a diagonal away:
    // 10 * 1.41421 / 2 = 7.071 m. The small addend absorbs rounding.
    const double limit = kRealDataCell * std::sqrt(2.0) / 2 + 1e-6;
    std::size_t cells = 0;
    int disconnected = 0;
    int far = 0;
    double farthest = 0;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        const RasterGrid& grid = convert.getGrids()[i];
        EXPECT_EQ(static_cast<std::int64_t>(i), grid.featureID);
        cells += grid.cells.size();
        if (!realDataEdgeConnected(grid))
            ++disconnected;
        const auto* line = static_cast<const LineString*>(traced[i]);
        EXPECT_EQ(grid.cells.size(), line->getPointsCount());
        GEOSGeometry* road = geos.line(static_cast<const LineString*>(roads[i].get()));
        // Preparing the road once pays off because every traced vertex is measured against it. The
        // prepared geometry refers to the road and is therefore destroyed before it.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.get(), road);
        for (std::uint64_t k = 0; k < line->getPointsCount(); ++k) {
            GEOSGeometry* vertex =
                GEOSGeom_createPointFromXY_r(geos.get(), line->getPoint(k).getX(), line->getPoint(k).getY());
            double distance = 0;
            GEOSPreparedDistance_r(geos.get(), prepared, vertex, &distance);
            GEOSGeom_destroy_r(geos.get(), vertex);
            farthest = std::max(farthest, distance);
            if (distance > limit)
                ++far;
        }
        GEOSPreparedGeom_destroy_r(geos.get(), prepared);
        GEOSGeom_destroy_r(geos.get(), road);
    }
    EXPECT_EQ(0, disconnected);
    EXPECT_EQ(0, far) << "farthest " << farthest;
    // Guards against a run that passes on nearly empty chains: on average a road must cover more
    // than ten cells.
    EXPECT_GT(cells, roads.size() * 10);
    RecordProperty("cells", static_cast<int>(cells));
    RecordProperty("farthest_mm", static_cast<int>(farthest * 1000));
}

// Checks both directions of deviation, unlike the road test, and that each source polygon comes
// back as one polygon with its hole count unchanged.
TEST(RasterVectorConvertRealDataTest, LandUsePolygonsTraceWithinOneCell)
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    if (!reader.isOpen())
        GTEST_SKIP() << "no shared data";
    std::vector<KernelTest::OwnedGeometry> polygons;
    // Ownership moves from the reader's entries into the vector; the keys paired with them are not
    // needed.
    for (auto& entry : reader.polygons())
        polygons.emplace_back(entry.second.release());
    ASSERT_GT(polygons.size(), 150u);
    RasterVectorConvert convert = realDataConverter(polygons);
    std::size_t holes = 0;
    for (const auto& polygon : polygons) {
        holes += static_cast<const Polygon*>(polygon.get())->getInteriorRingsCount();
        convert.setRasterGeometry(polygon.get(), false);
        convert.createRaster();
    }
    // Every ring has its own grid, so the expected number is one exterior per polygon plus all
    // holes.
    ASSERT_EQ(polygons.size() + holes, convert.getGrids().size());
    TraceOutput traced;
    convert.RstrToVector(traced.vector());
    ASSERT_EQ(polygons.size(), traced.size());

    RealDataGeos geos;
    // The Hausdorff distance also counts how far source vertices lie from the traced outline, so
    // the bound here is a whole cell diagonal, 14.142 m.
    const double limit = kRealDataCell * std::sqrt(2.0);
    int far = 0;
    int disconnected = 0;
    int collapsed = 0;
    double farthest = 0;
    for (const RasterGrid& grid : convert.getGrids()) {
        if (!realDataEdgeConnected(grid))
            ++disconnected;
        // A ring's chain has to return to its first cell. The emptiness check comes first because
        // front and back need at least one cell.
        if (!grid.cells.empty() && grid.cells.front() != grid.cells.back())
            ++disconnected;
    }
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const auto* source = static_cast<const Polygon*>(polygons[i].get());
        const auto* polygon = static_cast<const Polygon*>(traced[i]);
        ASSERT_EQ(Geometries::GeometryType_Polygon, polygon->getGeometryType());
        EXPECT_EQ(source->getInteriorRingsCount(), polygon->getInteriorRingsCount());
        // A chain is either empty or has two or more cells, so this catches the empty ones. They
        // have no outline to measure and are counted instead.
        if (polygon->getExteriorRing()->getPointsCount() < 2) {
            ++collapsed; // the whole polygon lies in one cell
            continue;
        }
        GEOSGeometry* a = geos.outline(source);
        GEOSGeometry* b = geos.outline(polygon);
        double distance = 0;
        // GEOS returns 1 on success; after a failure the distance would mean nothing.
        ASSERT_EQ(1, GEOSHausdorffDistance_r(geos.get(), a, b, &distance));
        GEOSGeom_destroy_r(geos.get(), a);
        GEOSGeom_destroy_r(geos.get(), b);
        farthest = std::max(farthest, distance);
        if (distance > limit)
            ++far;
    }
    EXPECT_EQ(0, disconnected);
    EXPECT_EQ(0, far) << "farthest " << farthest;
    EXPECT_LT(collapsed, 10);
    RecordProperty("holes", static_cast<int>(holes));
    RecordProperty("collapsed", collapsed);
    RecordProperty("farthest_mm", static_cast<int>(farthest * 1000));
}

} // namespace
} // namespace PixelTraceTest
} // namespace Vel

#endif
