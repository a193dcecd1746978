// Every Liechtenstein road as a line object and every building as a polygon
// object: their extents make up the layers' extents, every one is valid,
// vertex hits name the vertex under the cursor, and drawing them through a
// view paints exactly what painting their geometries directly paints.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "ObjectTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/View/MapViewer.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::Envelope;
using Vel::KernelTest::ShapeLayerReader;

namespace {

// Side of the square canvas in pixels. The viewer and both contexts take it, so that the view's
// transform fits the surfaces being compared.
const int kObjectsRealSize = 1024;

class DrawObjectRealDataTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
    }
};

struct ObjectsRealLayers {
    std::vector<ObjectPtr<DrawObject>> roads;
    std::vector<ObjectPtr<DrawObject>> buildings;
};

// Fills the layers in file order. A failed ASSERT in here leaves just this function, and the
// caller carries on with whatever was read, which is why the caller checks the lists again.
void objectsRealRead(ObjectsRealLayers& layers)
{
    const std::string folder = Vel::KernelTest::sharedDataFolder("liechtenstein");
    ShapeLayerReader roads(folder, "roads"), buildings(folder, "buildings");
    ASSERT_TRUE(roads.isOpen() && buildings.isOpen());
    // A road record may hold several lines and each becomes its own object, so the list can be
    // longer than the record count.
    for (int i = 0; i < roads.count(); ++i)
        for (Vel::KernelTest::OwnedGeometry& part : roads.linesOf(i)) {
            // The geometry is released from its owner into the object, and the object goes
            // straight into the list that owns it.
            auto* line = new LineProbe();
            line->setGeometry(part.release(), true);
            layers.roads.emplace_back(line);
        }
    for (int i = 0; i < buildings.count(); ++i) {
        // A record without a polygon is skipped, so list positions need not match record numbers.
        Vel::KernelTest::OwnedGeometry g = buildings.polygon(i);
        if (!g)
            continue;
        auto* polygon = new PolygonProbe();
        polygon->setGeometry(g.release(), true);
        layers.buildings.emplace_back(polygon);
    }
}

// Call this before styles are set: a line's width can widen its extent, and the result would no
// longer be the bare layer extent.
Extent objectsRealUnion(const std::vector<ObjectPtr<DrawObject>>& objects)
{
    Extent all;
    for (const auto& object : objects)
        all.expandToInclude(object->getExtent());
    return all;
}

TEST_F(DrawObjectRealDataTest, RoadsAndBuildingsAsObjects)
{
    ObjectsRealLayers layers;
    objectsRealRead(layers);
    // Both lists have to be non-empty from here on, because the sampling below takes a remainder
    // by their size.
    ASSERT_FALSE(layers.roads.empty());
    ASSERT_EQ(3723u, layers.buildings.size());

    // The layer extents as ogrinfo -so reports them (six decimals).
    struct Case {
        const char* name;
        const std::vector<ObjectPtr<DrawObject>>* objects;
        double x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"roads", &layers.roads, 535755.070506, 5208282.173200, 549091.498649, 5236262.271635},
        {"buildings", &layers.buildings, 536200.521389, 5211362.589833, 547201.430835, 5234678.812564},
    };
    for (const Case& k : cases) {
        const Extent e = objectsRealUnion(*k.objects);
        EXPECT_NEAR(k.x0, e.getMinX(), 1e-6) << k.name;
        EXPECT_NEAR(k.y0, e.getMinY(), 1e-6) << k.name;
        EXPECT_NEAR(k.x1, e.getMaxX(), 1e-6) << k.name;
        EXPECT_NEAR(k.y1, e.getMaxY(), 1e-6) << k.name;
        // Failures are counted rather than expected one by one, so a bad layer gives one message
        // instead of thousands.
        int invalid = 0;
        for (const auto& object : *k.objects)
            invalid += object->isValid() ? 0 : 1;
        EXPECT_EQ(0, invalid) << k.name;
    }

    // Vertex hits on a fixed sample of 200 vertices: the vertex itself, or
    // an earlier one at the same place (a closing vertex, a doubled point).
    std::mt19937 draw(355);
    int checked = 0;
    for (int n = 0; n < 200; ++n) {
        // Even turns take a road and odd turns a building, 100 of each.
        const bool road = n % 2 == 0;
        auto& list = road ? layers.roads : layers.buildings;
        // The generator's sequence is fixed by the C++ standard, and a plain remainder, unlike a
        // library distribution, keeps the sample the same with every standard library.
        DrawObject* object = list[draw() % list.size()].get();
        // Part 0, ring 0 is the line itself or a building's outer ring, so the hit is expected to
        // report 0 for both.
        Vel::Geometries::GeoVectorT<const Point*> vertices;
        Geometry_Algorithm::geometryLineString2PointAryConst(
            Geometry_Algorithm::getGeometryByIndex(object->getGeometry(), 0, 0), vertices);
        if (vertices.empty())
            continue;
        const std::size_t v = draw() % vertices.size();
        DrawObject* hit = nullptr;
        int ring = -1, part = -1;
        const int answer =
            object->hitTest(hit, ring, part, Location(vertices[v]->getX(), vertices[v]->getY()), 0.01, false, false);
        // This has to stop the test on -1, since the answer is used as an index next.
        ASSERT_GE(answer, 0) << n;
        EXPECT_EQ(object, hit);
        EXPECT_EQ(0, ring);
        EXPECT_EQ(0, part);
        EXPECT_TRUE(static_cast<std::size_t>(answer) == v || *vertices[static_cast<std::size_t>(answer)] == *vertices[v])
            << n << ": vertex " << v << " answered " << answer;
        ++checked;
    }
    // Objects without vertices are skipped above; this makes sure that none were and the full
    // sample was tested.
    EXPECT_EQ(200, checked);

    // Drawn through the view, the objects paint the mask that painting their
    // device geometries directly paints.
    Extent all = objectsRealUnion(layers.roads);
    all.expandToInclude(objectsRealUnion(layers.buildings));
    const Envelope extent(all.getMinX(), all.getMinY(), all.getMaxX(), all.getMaxY());
    // The transform is worked out last, after the size and extent are set. The objects and the
    // direct painting both take it from this viewer, so a difference in the pixels cannot come
    // from two different transforms.
    MapViewer viewer;
    viewer.setMapWidth(kObjectsRealSize);
    viewer.setMapHeight(kObjectsRealSize);
    viewer.setResizeBehavior(MapViewer::Classic);
    viewer.setViewExtent(extent);
    viewer.cacMapTransform(extent, false);
    const Color grey(255, 120, 120, 120);
    StyleCheck::OwnedGraphicsPtr<> roadStyle(pixelStyle(PaintCheck::kRed, 1.0));
    StyleCheck::OwnedGraphicsPtr<> buildingStyle(pixelStyle(PaintCheck::kBlue, 1.0, &grey));
    ContextPtr objects = PaintCheck::sharpContext(kObjectsRealSize, kObjectsRealSize);
    ContextPtr direct = PaintCheck::sharpContext(kObjectsRealSize, kObjectsRealSize);
    struct Pass {
        std::vector<ObjectPtr<DrawObject>>* list;
        GraphicsProperties* style;
        int kind;
    };
    // Buildings go first so that roads lie on top. Both contexts are painted object by object in
    // this same order, otherwise overlaps would differ.
    for (const Pass& pass : {Pass{&layers.buildings, buildingStyle.get(), DrawObjectType_Polygon},
                             Pass{&layers.roads, roadStyle.get(), DrawObjectType_Polyline}}) {
        for (auto& object : *pass.list) {
            object->setTransformClientImpl(viewer.getMapTransform());
            object->setGraphicsProperties(pass.style, false);
            object->draw(objects.get());
            // The transform is applied in place, so it works on a clone and the object keeps its
            // map coordinates.
            GeometryFixture::Owned<Vel::Geometries::Geometry> device(object->getGeometry()->clone());
            Geometry_Algorithm::translateGeometry(device.get(), viewer.getMapTransform(), true);
            // The clone is already in device coordinates; a matrix left on the context would
            // transform it a second time.
            DoDrawObject::identityMatrix(direct.get());
            if (pass.kind == DrawObjectType_Polygon)
                DoDrawObject::makePolygonPath(direct.get(), device.get());
            else
                DoDrawObject::makePolylinePath(direct.get(), device.get());
            DoDrawObject::drawOnce(direct.get(), device.get(), pass.kind, pass.style, 1.0);
            // Drops the current path so that no outline can carry over into the next object's.
            DoDrawObject::newPath(direct.get());
        }
    }
    RenderCheck::keepRender(objects.get(), "objects");
    int differ = 0, inked = 0;
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(objects->surface);
    cairo_surface_flush(direct->surface);
    const unsigned char* a = cairo_image_surface_get_data(objects->surface);
    const unsigned char* b = cairo_image_surface_get_data(direct->surface);
    // One stride serves both surfaces because they are created alike, with the same size.
    const int stride = cairo_image_surface_get_stride(objects->surface);
    for (int y = 0; y < kObjectsRealSize; ++y)
        for (int x = 0; x < kObjectsRealSize; ++x) {
            const unsigned char* pa = a + y * stride + 4 * x;
            const unsigned char* pb = b + y * stride + 4 * x;
            differ += std::equal(pa, pa + 4, pb) ? 0 : 1;
            // Byte 3 of a four-byte pixel is taken as alpha, which is where a little-endian
            // machine keeps it.
            inked += pa[3] ? 1 : 0;
        }
    EXPECT_EQ(0, differ);
    // Two blank images would also be equal, so at least a fiftieth of the canvas has to be inked:
    // more than 1048576 / 50 = 20971 pixels.
    EXPECT_GT(inked, kObjectsRealSize * kObjectsRealSize / 50);
}

} // namespace

#endif
