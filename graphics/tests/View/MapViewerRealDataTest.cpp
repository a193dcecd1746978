// The municipalities of Liechtenstein drawn through a view transform agree
// with GDAL's rasterization of the same layer on the same grid, and pixels
// map back into the municipality drawn under them.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "../RenderCheck.h"

#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryAlgo.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/View/MapViewer.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using Vel::Geometries::Envelope;
using Vel::GraphicsKit::Geometry_Algorithm;
using Vel::GraphicsKit::MapViewer;
using Vel::KernelTest::OwnedGeometry;
using Vel::KernelTest::ShapeLayerReader;

namespace {

// The view, the cairo image and GDAL's raster share this size, so a pixel has the same x and y in
// all three.
const int kViewWidth = 800;
const int kViewHeight = 600;

// The geometry's rings, already in client pixels, as one even-odd path.
void mapViewerRealAppendRings(cairo_t* cr, const Vel::Geometries::Geometry* geometry)
{
    Geometry_Algorithm::GeoVectorT<const Vel::Geometries::LineString*> rings;
    Geometry_Algorithm::geometry2LineStringAryConst(geometry, rings);
    for (const Vel::Geometries::LineString* ring : rings) {
        for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i) {
            const Vel::Geometries::Point& p = ring->getPoint(i);
            // Each ring starts a subpath of its own, so no line runs from one ring to the next,
            // and under the caller's even-odd rule an inner ring cuts a hole.
            if (i == 0)
                cairo_move_to(cr, p.getX(), p.getY());
            else
                cairo_line_to(cr, p.getX(), p.getY());
        }
        cairo_close_path(cr);
    }
}

class MapViewerRealDataTest : public RenderCheck::RenderFolderTest {};

} // namespace

TEST_F(MapViewerRealDataTest, MunicipalitiesMatchGdalAndPickBack)
{
    const std::string folder = Vel::KernelTest::sharedDataFolder("liechtenstein");
    ShapeLayerReader admin(folder, "admin");
    ASSERT_TRUE(admin.isOpen());
    std::vector<OwnedGeometry> polygons;
    Envelope extent;
    for (int i = 0; i < admin.count(); ++i) {
        polygons.push_back(admin.polygon(i));
        ASSERT_TRUE(polygons.back());
        extent.expandToInclude(polygons.back()->getEnvelope());
    }

    MapViewer viewer;
    viewer.setMapWidth(kViewWidth);
    viewer.setMapHeight(kViewHeight);
    viewer.setResizeBehavior(MapViewer::Classic);
    viewer.setViewExtent(extent);
    // Fits the extent to the size and mode set above, so it comes after them. The view read next
    // is the widened one, and GDAL is given the same.
    viewer.cacMapTransform(extent, false);
    const Vel::GraphicsKit::MapTransform* transform = viewer.getMapTransform();
    ASSERT_NE(nullptr, transform);
    const Envelope view = viewer.ViewExtent();
    // A tall country on a wide device: the height is kept.
    EXPECT_NEAR(extent.getHeight(), view.getHeight(), 1e-6);
    EXPECT_TRUE(view.contain(extent));

    // Every record in its own colour (red = 17 (record + 1)), edges unsmoothed:
    // the country first, the municipalities over it.
    RenderCheck::ContextPtr image = RenderCheck::imageContext(kViewWidth, kViewHeight);
    ASSERT_TRUE(image);
    cairo_t* cr = image->cairo;
    // Smoothed edges would blend colours, and a blended red could be read back as another record.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    std::vector<int> order;
    for (int i = 0; i < admin.count(); ++i)
        if (admin.text(i, "admin_leve") != "8")
            order.push_back(i);
    for (int i = 0; i < admin.count(); ++i)
        if (admin.text(i, "admin_leve") == "8")
            order.push_back(i);
    for (int i : order) {
        // translateGeometry changes its argument in place, so a clone is drawn and the polygon
        // stays in map coordinates for the picking at the end.
        OwnedGeometry client(polygons[static_cast<std::size_t>(i)]->clone());
        Geometry_Algorithm::translateGeometry(client.get(), transform, true);
        mapViewerRealAppendRings(cr, client.get());
        // Record 3 gets red 68, and 68 / 17 - 1 gives 3 again. Red reaches 255 at record 14, so
        // the scheme holds for up to 15 records.
        cairo_set_source_rgb(cr, 17 * (i + 1) / 255.0, 0.5, 0.5);
        cairo_fill(cr);
    }
    RenderCheck::keepRender(image.get());

    // The same layer on the same grid, by GDAL.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(folder + "/admin" + ext, path(std::string("admin") + ext));
    // The skip ends the whole test, so without GDAL the picking is not run either; the checks of
    // the view have been made by then.
    if (std::system("gdal_rasterize --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal_rasterize (gdal-bin) is not installed";
    char command[1024];
    // -te takes the fitted view, not the layer's extent, and -ts the device size, which makes both
    // grids the same. %.17g prints a double without loss, and ENVI data is plain bytes, row by row
    // from the top.
    snprintf(command, sizeof command,
             "gdal_rasterize -q -burn 255 -ot Byte -of ENVI -te %.17g %.17g %.17g %.17g -ts %d %d '%s' '%s'",
             view.getMinX(), view.getMinY(), view.getMaxX(), view.getMaxY(), kViewWidth, kViewHeight,
             path("admin.shp").c_str(), path("mask.raw").c_str());
    ASSERT_EQ(0, std::system(command));
    std::ifstream in(path("mask.raw"), std::ios::binary);
    const std::vector<char> gdal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One byte per pixel, 480000 in all, with no header; the index y * width + x below relies on
    // it.
    ASSERT_EQ(static_cast<std::size_t>(kViewWidth * kViewHeight), gdal.size());

    int both = 0, either = 0;
    std::map<int, std::vector<std::pair<int, int>>> pixelsOf;
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x) {
            const Vel::GraphicsKit::Color c = RenderCheck::pixel(image.get(), x, y);
            // Relies on untouched pixels having alpha 0. Only painted ones are decoded, as red 0
            // would give record -1.
            const bool ours = c.alpha() > 0;
            const bool theirs = gdal[static_cast<std::size_t>(y * kViewWidth + x)] != 0;
            both += ours && theirs;
            either += ours || theirs;
            if (ours)
                pixelsOf[c.red() / 17 - 1].emplace_back(x, y);
        }
    // Rules out an almost empty picture, and a division by zero, before the ratio of shared to
    // covered pixels is judged.
    ASSERT_GT(either, 50000);
    EXPECT_GE(static_cast<double>(both) / either, 0.99) << both << " of " << either;

    // The middle pixel (in scan order) of each municipality's colour maps
    // back into that municipality.
    int picked = 0;
    for (int i = 0; i < admin.count(); ++i) {
        if (admin.text(i, "admin_leve") != "8")
            continue;
        // operator[] makes an empty list for a colour that was not seen, which the next check
        // reports.
        const auto& pixels = pixelsOf[i];
        ASSERT_FALSE(pixels.empty()) << admin.text(i, "name");
        const auto [x, y] = pixels[pixels.size() / 2];
        double mx = 0, my = 0;
        // The added 0.5 takes the pixel's centre, not its top left corner.
        transform->transClientToMap(x + 0.5, y + 0.5, mx, my);
        OwnedGeometry point(Vel::Geometries::GeometryFactory::createPoint(mx, my));
        EXPECT_TRUE(Vel::GeosBridge::GeometryAlgo::contains(polygons[static_cast<std::size_t>(i)].get(), point.get()))
            << admin.text(i, "name") << " at pixel " << x << "," << y;
        ++picked;
    }
    // Without this count, a filter that matched no record would let the loop pass.
    EXPECT_EQ(11, picked);
}

#endif
