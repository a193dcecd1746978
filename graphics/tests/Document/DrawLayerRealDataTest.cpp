// The buildings of Liechtenstein as polygons in one layer: every window
// query answers exactly the buildings whose GEOS envelopes meet the window,
// before and after the layer is moved, and every building written as a
// geometry element reads back bit for bit.

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS_C)

#include "DocumentTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Stream/DocumentText.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <geos_c.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace DocumentCheck;
using Vel::Geometries::Envelope;
using Vel::Geometries::Geometry;
using Vel::Geometries::LineString;
using Vel::Geometries::Polygon;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Each window is compared with a scan over all buildings, so this count largely sets the running
// time. The build with the address sanitizer uses the smaller one.
const int kLayerRealWindows = 60;
#else
const int kLayerRealWindows = 400;
#endif

class DrawLayerRealDataTest : public DocumentFixture {};

// Copies the points as they are. GEOS makes a linear ring only from a closed sequence, so the
// source must already repeat its first point at the end. The ring takes over the sequence, which
// is therefore not destroyed here.
GEOSGeometry* layerRealRing(GEOSContextHandle_t h, const LineString& ring)
{
    const auto& points = ring.getPoints();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
    return GEOSGeom_createLinearRing_r(h, seq);
}

// The new polygon takes over its shell and holes, so the caller destroys only the polygon. The
// vector merely lends its array of pointers for the call.
GEOSGeometry* layerRealPolygon(GEOSContextHandle_t h, const Polygon& polygon)
{
    std::vector<GEOSGeometry*> holes;
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i)
        holes.push_back(layerRealRing(h, *polygon.getInteriorRing(i)));
    return GEOSGeom_createPolygon_r(h, layerRealRing(h, *polygon.getExteriorRing()), holes.data(),
                                    static_cast<unsigned>(holes.size()));
}

// The envelope GEOS gives the geometry.
Envelope layerRealGeosEnvelope(GEOSContextHandle_t h, const Geometry* g)
{
    GEOSGeometry* geos = nullptr;
    if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        geos = layerRealPolygon(h, *static_cast<const Polygon*>(g));
    } else {
        // Anything that is not a polygon is cast to a multipolygon without a check, so callers may
        // pass only these two types.
        const auto* multi = static_cast<const Vel::Geometries::MultiPolygon*>(g);
        std::vector<GEOSGeometry*> parts;
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            parts.push_back(layerRealPolygon(h, *multi->getPolygon(i)));
        geos = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size()));
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GEOSGeom_getXMin_r(h, geos, &x0);
    GEOSGeom_getYMin_r(h, geos, &y0);
    GEOSGeom_getXMax_r(h, geos, &x1);
    GEOSGeom_getYMax_r(h, geos, &y1);
    // The collection owns its parts, so this one call frees the whole tree. The four numbers have
    // been copied out before.
    GEOSGeom_destroy_r(h, geos);
    return Envelope(x0, y0, x1, y1);
}

// Every vertex of every ring, in order.
std::vector<double> layerRealVertices(const Geometry* g)
{
    std::vector<double> out;
    auto ring = [&out](const LineString* r) {
        for (const auto& p : r->getPoints()) {
            out.push_back(p.getX());
            out.push_back(p.getY());
        }
    };
    auto polygon = [&ring](const Polygon* p) {
        ring(p->getExteriorRing());
        for (std::uint64_t i = 0; i < p->getInteriorRingsCount(); ++i)
            ring(p->getInteriorRing(i));
    };
    if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        polygon(static_cast<const Polygon*>(g));
    } else {
        const auto* multi = static_cast<const Vel::Geometries::MultiPolygon*>(g);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            // Makes the split into parts count in the comparison. Two parts of one ring with four
            // points each give 2 * (1 + 8) = 18 values, while one part with the same eight points
            // gives 17.
            out.push_back(-1.0); // part marker
            polygon(multi->getPolygon(i));
        }
    }
    return out;
}

// Checks the layer's window query against a plain scan over envelopes computed by GEOS, first in
// place and then after a move. In the same loop each building goes through its text form and back.
TEST_F(DrawLayerRealDataTest, BuildingWindowsMatchGeosEnvelopesAndElementsReadBackExactly)
{
    Vel::KernelTest::ShapeLayerReader buildings(Vel::KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    ASSERT_TRUE(buildings.isOpen());
    GEOSContextHandle_t h = GEOS_init_r();
    // The layer takes over the polygons added below, so the plain pointers in objects are valid
    // only while it lives.
    LayerPtr layer = newLayer();
    std::vector<Envelope> envelopes;
    std::vector<DrawObject*> objects;
    Envelope all;
    std::size_t exact = 0;
    for (int i = 0; i < buildings.count(); ++i) {
        Vel::KernelTest::OwnedGeometry g = buildings.polygon(i);
        // Skipped before anything is stored, so envelopes[i] and objects[i] always describe the
        // same building, even where i differs from the record number.
        if (!g)
            continue;
        envelopes.push_back(layerRealGeosEnvelope(h, g.get()));
        all.expandToInclude(envelopes.back());

        const std::string text = saveGeometryToXML(g.get());
        std::unique_ptr<Geometry, void (*)(const Geometry*)> back(loadGeometryFromXMLText(text),
                                                                  Vel::Geometries::GeometryFactory::destoryGeometry);
        ASSERT_NE(nullptr, back) << i;
        ASSERT_EQ(g->getGeometryType(), back->getGeometryType()) << i;
        const std::vector<double> a = layerRealVertices(g.get()), b = layerRealVertices(back.get());
        // The sizes must agree first, because the byte comparison reads a.size() values from both
        // vectors. Comparing bytes also tells 0.0 from -0.0.
        ASSERT_EQ(a.size(), b.size()) << i;
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double))) << i;
        ++exact;

        DrawObject* polygon = DrawObjectFactory::createDrawPolygon();
        // Ownership of the geometry passes to the polygon here, so every use of g has to come
        // earlier.
        polygon->setGeometry(g.release(), true);
        layer->add(polygon, true, true);
        objects.push_back(polygon);
    }
    // The envelopes are plain numbers and the GEOS geometries are already destroyed, so the handle
    // is no longer needed.
    GEOS_finish_r(h);
    // Guards against a nearly empty data set, with which the window checks would prove little.
    ASSERT_GT(objects.size(), 3000u);
    EXPECT_EQ(objects.size(), exact);

    // The fixed seed repeats the same windows on every run, so a reported window number can be
    // found again.
    std::mt19937 random(357);
    std::uniform_real_distribution<double> x(all.getMinX(), all.getMaxX());
    std::uniform_real_distribution<double> y(all.getMinY(), all.getMaxY());
    // Used as half the width or height, so a window measures from 2 to 3000 units along each side.
    std::uniform_real_distribution<double> size(1.0, 1500.0);
    std::size_t total = 0;
    // Takes the shift already applied to the layer. A failed assertion in here leaves only the
    // lambda, so the test itself goes on.
    auto check = [&](double dx, double dy) {
        for (int w = 0; w < kLayerRealWindows; ++w) {
            const double cx = x(random) + dx, cy = y(random) + dy, hw = size(random), hh = size(random);
            const Envelope window(cx - hw, cy - hh, cx + hw, cy + hh);
            std::vector<DrawObject*> scan;
            for (std::size_t i = 0; i < envelopes.size(); ++i) {
                // The expected position is the stored envelope plus the shift, never a value read
                // back from the layer, so a wrong move cannot hide itself.
                const Envelope moved(envelopes[i].getMinX() + dx, envelopes[i].getMinY() + dy,
                                     envelopes[i].getMaxX() + dx, envelopes[i].getMaxY() + dy);
                if (window.intersect(moved))
                    scan.push_back(objects[i]);
            }
            GraphicsKitVector<DrawObject*> found;
            layer->select(Extent(window.getMinX(), window.getMinY(), window.getMaxX(), window.getMaxY()), found);
            // The query may answer in another order than the scan, so both are sorted by pointer
            // before they are compared.
            std::sort(scan.begin(), scan.end());
            std::sort(found.begin(), found.end());
            ASSERT_EQ(scan, found) << w;
            total += found.size();
        }
    };
    check(0, 0);
    // Shifts by a power of two keep the envelopes exact after the move.
    layer->transform(DrawLayer::Matrix::Translation(65536.0, -32768.0), true);
    // The random sequence goes on, so the moved layer is asked with new windows. An index still
    // holding the old positions would miss the shifted buildings.
    check(65536.0, -32768.0);
    // Keeps the test from passing on empty answers alone. With 400 windows in each of the two
    // passes, more than 2000 hits are needed, an average above 2.5 per window.
    EXPECT_GT(total, static_cast<std::size_t>(kLayerRealWindows) * 5);
}

} // namespace

#endif
