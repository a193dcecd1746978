// The Liechtenstein landuse, buildings and roads painted through a view
// transform with styles by class: the fill agrees with GDAL's rasterization
// of the same polygons, holes stay empty, roads are dashed by class, and a
// texture or a text that fails midway leaves the rest of the map as it is.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "PaintTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/Library/LibrarySupport.h>
#include <GraphicsKit/View/MapViewer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace PaintCheck;
using Vel::Geometries::Envelope;
using Vel::KernelTest::OwnedGeometry;
using Vel::Geometries::Geometry;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;
using Vel::KernelTest::ShapeLayerReader;

namespace {

// Side in pixels of the square view and of each image here. The loops below reach a pixel as y *
// kRealSize + x, so the view, the images and GDAL's grid must keep this one size.
const int kRealSize = 2048;

// device starts in map coordinates and is converted to pixels in place by realLayers(). kind
// selects the style: prefixed for polygons, as in "building:" plus the value, and the bare highway
// value for roads.
struct RealFeature {
    OwnedGeometry device;
    std::string kind;
};

// view stays in map coordinates, because gdal_rasterize needs the map extent that the 2048 pixels
// cover.
struct RealLayers {
    std::vector<RealFeature> polygons; // landuse, then buildings
    std::vector<RealFeature> roads;
    Envelope view;
};

// Every feature of the three layers in device pixels of one square view.
const RealLayers& realLayers()
{
    // Built on the first call and kept for the rest of the process, so the tests share one set of
    // geometries and must not change them. The pointer is set before the files are opened: if a
    // layer does not open, the empty result is kept too and SetUp() skips each test.
    static RealLayers* layers = nullptr;
    if (layers)
        return *layers;
    layers = new RealLayers();
    const std::string folder = Vel::KernelTest::sharedDataFolder("liechtenstein");
    ShapeLayerReader landuse(folder, "landuse"), buildings(folder, "buildings"), roads(folder, "roads");
    if (!landuse.isOpen() || !buildings.isOpen() || !roads.isOpen())
        return *layers;
    std::vector<std::pair<OwnedGeometry, std::string>> map;
    Envelope extent;
    auto take = [&](OwnedGeometry g, const std::string& kind, std::vector<RealFeature>& into) {
        if (!g)
            return;
        // The extent has to grow before the move on the next line, which leaves g empty.
        extent.expandToInclude(g->getEnvelope());
        into.push_back({std::move(g), kind});
    };
    for (int i = 0; i < landuse.count(); ++i)
        take(landuse.polygon(i), "landuse:" + landuse.text(i, "landuse"), layers->polygons);
    // Buildings are appended after landuse, and painting follows list order, so they come out on
    // top of the land they stand on.
    for (int i = 0; i < buildings.count(); ++i)
        take(buildings.polygon(i), "building:" + buildings.text(i, "building"), layers->polygons);
    // One road record can give several lines. Each becomes a feature of its own with the same
    // highway class.
    for (int i = 0; i < roads.count(); ++i)
        for (OwnedGeometry& part : roads.linesOf(i))
            take(std::move(part), roads.text(i, "highway"), layers->roads);
    MapViewer viewer;
    viewer.setMapWidth(kRealSize);
    viewer.setMapHeight(kRealSize);
    viewer.setResizeBehavior(MapViewer::Classic);
    viewer.setViewExtent(extent);
    viewer.cacMapTransform(extent, false);
    // Read back from the viewer instead of reusing extent, so that GDAL later gets the area the
    // viewer itself reports.
    layers->view = viewer.ViewExtent();
    // Conversion waits until the three layers are read, because the transform depends on their
    // joint extent. It overwrites the coordinates, so it may run only once per geometry.
    for (auto* list : {&layers->polygons, &layers->roads})
        for (RealFeature& f : *list)
            Geometry_Algorithm::translateGeometry(f.device.get(), viewer.getMapTransform(), true);
    return *layers;
}

// One opaque colour per class name.
Color realColour(const std::string& kind)
{
    // The low two bytes of the hash give red and green, and the next bits give a blue of 64 to
    // 191. A hash of 0x00C81234 gives red 52, green 18 and blue 200 % 128 + 64 = 136. Alpha is
    // fixed at 255, since the checks take a non-zero alpha as painted.
    const std::size_t h = std::hash<std::string>()(kind);
    return Color(255, static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8),
                 static_cast<unsigned char>(64 + (h >> 16) % 128));
}

bool realDashed(const std::string& highway)
{
    return highway == "track" || highway == "path" || highway == "footway" || highway == "cycleway"
           || highway == "steps";
}

// Styles by class, made once per class.
class RealStyles {
public:
    GraphicsProperties* polygon(const std::string& kind)
    {
        // Looking up a new kind inserts an empty slot, which is then filled. The returned pointer
        // stays owned by this object, so RealStyles must outlive the painting that uses it.
        auto& slot = m_styles[kind];
        if (!slot)
            slot = style(nullptr, solidFill(realColour(kind)));
        return slot.get();
    }
    GraphicsProperties* road(const std::string& highway, bool dashes)
    {
        // The prefix keeps the two variants of a class apart: "road:track" may be dashed while
        // "solid:track" is not. Without it the first variant made would serve both images.
        auto& slot = m_styles[(dashes ? "road:" : "solid:") + highway];
        if (!slot) {
            const bool major = highway == "primary" || highway == "secondary";
            LineProperties* line = nullptr;
            if (dashes && realDashed(highway)) {
                DashLineProperties* dash = StyleCheck::dashLine({1.5, 1.0});
                line = dash;
            } else {
                line = PropertyFactory::createLineProperties();
            }
            line->setColor(major ? kRed : kInk);
            line->setWidth(major ? 0.8 : 0.4);
            slot = style(line);
        }
        return slot.get();
    }

private:
    std::map<std::string, StyleCheck::OwnedGraphicsPtr<>> m_styles;
};

// The coordinates are already pixels, so the matrix is reset to identity before the path is built.
// The path is cleared even when building it failed, so nothing left over joins the next feature.
void realPaintPolygon(Context_Vel* c, const RealFeature& f, GraphicsProperties* s)
{
    DoDrawObject::identityMatrix(c);
    if (DoDrawObject::makePolygonPath(c, f.device.get()))
        DoDrawObject::drawOnce(c, f.device.get(), DrawObjectType_Polygon, s, 1.0);
    DoDrawObject::newPath(c);
}

void realPaintRoad(Context_Vel* c, const RealFeature& f, GraphicsProperties* s)
{
    DoDrawObject::identityMatrix(c);
    if (DoDrawObject::makePolylinePath(c, f.device.get()))
        DoDrawObject::drawOnce(c, f.device.get(), DrawObjectType_Polyline, s, 1.0);
    DoDrawObject::newPath(c);
}

// Gives the image as one 32-bit word per pixel with alpha in the top byte. The stride is dropped,
// so callers rely on rows without padding, 2048 * 4 = 8192 bytes each.
const std::uint32_t* realPixels(Context_Vel* c)
{
    int w = 0, h = 0, stride = 0;
    return reinterpret_cast<const std::uint32_t*>(DrawContext::getImageBuffer(c, w, h, stride));
}

class PaintRealDataTest : public RenderCheck::RenderFolderTest {
protected:
    // The base class goes first because it makes the folder that path() uses. The pool is switched
    // off before a style is made, since RealStyles holds its styles in owning pointers.
    // pinnedFontReady() must run before text is drawn, as it points fontconfig at the pinned font.
    void SetUp() override
    {
        RenderCheck::RenderFolderTest::SetUp();
        Context_Vel_Underground::destroyAll();
        ASSERT_TRUE(StyleCheck::pools().setUsePool(false));
        if (realLayers().polygons.empty())
            GTEST_SKIP() << "no Liechtenstein layers";
        if (!pinnedFontReady())
            GTEST_SKIP() << "no DejaVuSans.ttf beside the program (fonts-dejavu-core)";
    }
    void TearDown() override
    {
        Context_Vel_Underground::destroyAll();
        RenderCheck::RenderFolderTest::TearDown();
    }
};

} // namespace

TEST_F(PaintRealDataTest, FilledPolygonsAgreeWithGdalAndKeepTheirHoles)
{
    const RealLayers& layers = realLayers();
    RealStyles styles;
    ContextPtr image = sharpContext(kRealSize, kRealSize);
    for (const RealFeature& f : layers.polygons)
        realPaintPolygon(image.get(), f, styles.polygon(f.kind));
    RenderCheck::keepRender(image.get());
    // A cairo context keeps its first error, so one check after the loop covers each polygon
    // painted before it.
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(image->cairo));
    // Under the winding rule a hole stays empty only if its ring runs against the outer ring, so
    // ring direction matters for the checks below.
    EXPECT_EQ(CAIRO_FILL_RULE_WINDING, cairo_get_fill_rule(image->cairo));

    // Holes: the holed polygons alone leave every pixel well inside a hole empty.
    ContextPtr holed = sharpContext(kRealSize, kRealSize);
    // Nothing is painted here; the context only answers whether a point lies in a ring's fill or
    // stroke.
    ContextPtr probe = sharpContext(kRealSize, kRealSize);
    int holePixels = 0, holeInk = 0;
    // In the full map a building may stand inside a hole, hence the separate image. A feature with
    // two holed parts is painted twice, which changes nothing because its colour is opaque.
    for (const RealFeature& f : layers.polygons)
        for (const Polygon* part : collectMultiPolygonParts(f.device.get()))
            if (part->getInteriorRingsCount() > 0)
                realPaintPolygon(holed.get(), f, styles.polygon(f.kind));
    const std::uint32_t* holedPixels = realPixels(holed.get());
    for (const RealFeature& f : layers.polygons)
        for (const Polygon* part : collectMultiPolygonParts(f.device.get()))
            for (std::uint64_t h = 0; h < part->getInteriorRingsCount(); ++h) {
                const LinearRing* hole = part->getInteriorRing(h);
                const Envelope box = hole->getEnvelope();
                DoDrawObject::newPath(probe.get());
                DoDrawObject::makePolygonPath(probe.get(), hole);
                // A width of 3 covers 1.5 pixels on either side of the ring, and pixel centres
                // under it are left out as too close to the edge. For a square hole from x = 10.2
                // to 20.2, the centres 12.5 to 18.5 remain.
                cairo_set_line_width(probe->cairo, 3.0);
                // The ring's box is clamped to the image, so a hole reaching past the view cannot
                // index outside the buffer.
                for (int y = std::max(0, int(box.getMinY())); y <= std::min(kRealSize - 1, int(box.getMaxY())); ++y)
                    for (int x = std::max(0, int(box.getMinX())); x <= std::min(kRealSize - 1, int(box.getMaxX())); ++x)
                        if (cairo_in_fill(probe->cairo, x + 0.5, y + 0.5)
                            && !cairo_in_stroke(probe->cairo, x + 0.5, y + 0.5)) {
                            ++holePixels;
                            holeInk += (holedPixels[y * kRealSize + x] >> 24) != 0;
                        }
            }
    // Guards the next check, which would pass without proving anything if no hole pixel had been
    // found.
    EXPECT_GT(holePixels, 20);
    EXPECT_EQ(0, holeInk) << "of " << holePixels << " hole pixels";

    // The same polygons on the same grid, by GDAL.
    if (std::system("gdal_rasterize --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal_rasterize (gdal-bin) is not installed";
    const std::string folder = Vel::KernelTest::sharedDataFolder("liechtenstein");
    std::vector<char> gdal(static_cast<std::size_t>(kRealSize) * kRealSize, 0);
    for (const char* layer : {"landuse", "buildings"}) {
        // Working on copies keeps GDAL's output in the fixture's own folder. copy_file throws if
        // one of the five files is absent.
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            std::filesystem::copy_file(folder + "/" + layer + ext, path(std::string(layer) + ext));
        char command[2048];
        // The same extent and size as the painted view make index i mean the same pixel in both
        // images. %.17g prints a double without losing precision. The ENVI raw file holds one byte
        // per pixel, hence the expected size of 2048 * 2048 = 4194304 bytes.
        snprintf(command, sizeof command,
                 "gdal_rasterize -q -burn 255 -ot Byte -of ENVI -te %.17g %.17g %.17g %.17g -ts %d %d '%s' '%s'",
                 layers.view.getMinX(), layers.view.getMinY(), layers.view.getMaxX(), layers.view.getMaxY(),
                 kRealSize, kRealSize, path(std::string(layer) + ".shp").c_str(),
                 path(std::string(layer) + ".raw").c_str());
        ASSERT_EQ(0, std::system(command));
        std::ifstream in(path(std::string(layer) + ".raw"), std::ios::binary | std::ios::ate);
        ASSERT_EQ(static_cast<std::streamoff>(gdal.size()), static_cast<std::streamoff>(in.tellg()));
        std::vector<char> mask(gdal.size());
        in.seekg(0);
        in.read(mask.data(), static_cast<std::streamsize>(mask.size()));
        // Joins the layers, so a pixel counts as covered if either landuse or buildings burned it.
        for (std::size_t i = 0; i < mask.size(); ++i)
            gdal[i] = static_cast<char>(gdal[i] | mask[i]);
    }
    const std::uint32_t* ours = realPixels(image.get());
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < gdal.size(); ++i) {
        const bool a = (ours[i] >> 24) != 0, b = gdal[i] != 0;
        both += a && b;
        either += a || b;
    }
    // Rules out a nearly empty map and a division by zero. The ratio below is shared pixels over
    // pixels covered in either image: 990 of 1000 would just pass.
    ASSERT_GT(either, 100000u);
    EXPECT_GE(static_cast<double>(both) / either, 0.99) << both << " of " << either;
    RecordProperty("agreement", std::to_string(static_cast<double>(both) / either));
    RecordProperty("holePixels", std::to_string(holePixels));
}

TEST_F(PaintRealDataTest, RoadsAreDashedByClass)
{
    const RealLayers& layers = realLayers();
    RealStyles styles;
    ContextPtr dashed = sharpContext(kRealSize, kRealSize), solid = sharpContext(kRealSize, kRealSize);
    for (const RealFeature& f : layers.roads) {
        // Both images use the same widths and colours for a class, so they differ only through the
        // dashes.
        realPaintRoad(dashed.get(), f, styles.road(f.kind, true));
        realPaintRoad(solid.get(), f, styles.road(f.kind, false));
    }
    RenderCheck::keepRender(dashed.get());
    const std::uint32_t* a = realPixels(dashed.get());
    const std::uint32_t* b = realPixels(solid.get());
    std::size_t dashInk = 0, solidInk = 0, outside = 0, red = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRealSize) * kRealSize; ++i) {
        dashInk += (a[i] >> 24) != 0;
        solidInk += (b[i] >> 24) != 0;
        outside += (a[i] >> 24) != 0 && (b[i] >> 24) == 0;
        // An exact match works because antialiasing is off, so line edges are not blended into
        // other shades.
        red += a[i] == 0xFFFF0000u;
    }
    // The dashed classes lose their gaps; the rest is drawn as solid.
    EXPECT_GT(dashInk, solidInk / 2);
    // With 200000 solid pixels, the two bounds let the dashed image hold 100001 to 189999.
    EXPECT_LT(dashInk, solidInk * 95 / 100);
    // Only where a dash ends at a corner of the solid line's join.
    EXPECT_LT(outside, dashInk / 1000);
    EXPECT_GT(red, 1000u);
    RecordProperty("dashedShare", std::to_string(static_cast<double>(dashInk) / solidInk));
}

// Midway, a texture whose file is missing and a text of local code-page
// bytes: each paints nothing, and the map around them is the same as
// without them.
TEST_F(PaintRealDataTest, AFailingTextureOrTextMidwayLeavesTheRestOfTheMap)
{
    const RealLayers& layers = realLayers();
    RealStyles styles;
    TextureFillProperties* missing = PropertyFactory::createTextureFillProperties();
    // Nothing writes this file into the fixture's private folder, so loading the texture must
    // fail.
    missing->setImage(path("missing.png").c_str());
    auto broken = style(nullptr, missing);
    LabelProperties* label = PropertyFactory::createLabelProperties();
    StyleCheck::OwnedGraphicsPtr<LabelProperties> owned(label);
    label->setFontName("DejaVu Sans");
    label->setFontSize(40.0f);
    label->setUnitType(UintType_Pixel);

    ContextPtr clean = sharpContext(kRealSize, kRealSize), failed = sharpContext(kRealSize, kRealSize);
    // The feature at this index is left out of the clean image and takes the failing styles in the
    // other. With 9 polygons that is index 4, so features 5 to 8 would show any state the failures
    // left in the context.
    const std::size_t half = layers.polygons.size() / 2;
    for (std::size_t i = 0; i < layers.polygons.size(); ++i) {
        const RealFeature& f = layers.polygons[i];
        if (i == half) {
            realPaintPolygon(failed.get(), f, broken.get());
            Geometry* box = nullptr;
            const Point centre(kRealSize / 2.0, kRealSize / 2.0);
            // The bytes E9 and FC do not form valid UTF-8, so no label path can be made. The point
            // is the image centre, where stray ink would land inside the compared area.
            EXPECT_FALSE(DoDrawObject::makePointLabelPath(failed.get(), &centre, "Vaduz \xE9\xFC", label, box, false,
                                                          false, 1.0, false, false));
            // Called although the path failed, to show that drawing the label then adds no ink
            // either.
            DoDrawObject::drawLabel(failed.get(), label, nullptr, 1.0);
            continue;
        }
        realPaintPolygon(clean.get(), f, styles.polygon(f.kind));
        realPaintPolygon(failed.get(), f, styles.polygon(f.kind));
    }
    RenderCheck::keepRender(failed.get());
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(failed->cairo));
    EXPECT_EQ(0, std::memcmp(realPixels(clean.get()), realPixels(failed.get()),
                             static_cast<std::size_t>(kRealSize) * kRealSize * 4));
}

#endif
