// Interior points of every polygon of real polygon layers lie inside their
// polygons, as GEOS judges it.

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOSBRIDGE)

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Vel::Algorithm::GeometryInteriorPointExtractor;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

namespace {

namespace fs = std::filesystem;

// Hands geometries back to the library's own destroy function instead of delete. Taking the base
// type lets one deleter serve both pointer types below.
struct Release {
    void operator()(const Vel::Geometries::Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Polygon, Release> PolygonPtr;
typedef std::unique_ptr<Point, Release> PointPtr;

// A private copy of a layer's files: opening a layer may write beside it.
class LayerCopy {
public:
    // If no temporary folder can be made, both members stay empty and the destructor removes
    // nothing.
    LayerCopy(const std::string& folder, const std::string& name)
    {
        // Must be a writable array: mkdtemp replaces the X characters in place and returns a
        // pointer to this same buffer, which is why the result is copied into m_dir.
        char pattern[] = "/tmp/interior-points-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            return;
        m_dir = made;
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            const fs::path from = fs::path(folder) / (name + ext);
            if (fs::exists(from))
                fs::copy_file(from, fs::path(m_dir) / (name + ext));
        }
        // Kept without an extension, since shapelib adds the ones it needs.
        m_path = (fs::path(m_dir) / name).string();
    }
    ~LayerCopy()
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_dir;
    std::string m_path;
};

// The polygons of a polygon layer: shapefile outer rings run clockwise and
// holes counter-clockwise, each hole after the outer ring that holds it.
std::vector<PolygonPtr> readPolygons(const std::string& path)
{
    std::vector<PolygonPtr> polygons;
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    if (shp == nullptr)
        return polygons;
    int count = 0;
    int type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    // The type test sits in the loop condition, so a layer of another type yields an empty list.
    // Only the plain polygon type passes, not its Z or M variants.
    for (int i = 0; i < count && type == SHPT_POLYGON; ++i) {
        SHPObject* shape = SHPReadObject(shp, i);
        if (shape == nullptr)
            continue;
        for (int part = 0; part < shape->nParts; ++part) {
            const int first = shape->panPartStart[part];
            // A part ends where the next begins, and the last one ends with the vertices. With
            // starts 0 and 5 and 12 vertices, the parts are 0 to 4 and 5 to 11.
            const int last = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            GeoVectorT<Point> points;
            for (int v = first; v < last; ++v)
                points.push_back(Point(shape->padfX[v], shape->padfY[v]));
            LinearRing* ring = GeometryFactory::createLinearRing(points);
            // The very first ring starts a polygon whatever its direction, because there is none
            // yet to hold it as a hole. A record with two outer rings becomes two polygons, so the
            // result counts outer rings, not records.
            if (ring->isClockwise() || polygons.empty())
                polygons.emplace_back(GeometryFactory::createPolygon(ring, true));
            else
                polygons.back()->addInteriorRing(ring, true);
        }
        SHPDestroyObject(shape);
    }
    SHPClose(shp);
    return polygons;
}

// In the usual meaning of contains, a point on the boundary is not contained, so a point on an
// edge counts as outside.
bool inside(const Polygon* polygon, const Point& point)
{
    return Vel::GeosBridge::GeometryAlgo::contains(polygon, &point);
}

// Every method of the extractor that answers one point for a polygon.
struct Method {
    const char* name;
    // The caller owns the returned point, which may be null.
    std::function<Point*(const Polygon*)> extract;
};

std::vector<Method> methods()
{
    typedef GeometryInteriorPointExtractor E;
    return {
        {"triangulation", [](const Polygon* p) { return E::extractPolygonInteriorPoint(p); }},
        {"quick", [](const Polygon* p) { return E::extractPolygonInteriorPointQuickly(p); }},
        {"branch nodes", [](const Polygon* p) { return E::extractPolygonInteriorPoint2(p, 1); }},
        {"branch balance", [](const Polygon* p) { return E::extractPolygonInteriorPoint2(p, 2); }},
        {"label point", [](const Polygon* p) {
             // Starting at 0.0 rather than -1 asks for the angle as well, so that work runs too;
             // its value is dropped.
             double angle = 0.0;
             return E::extractGeometryInteriorPoint(p, angle, 0.65, 0.85);
         }},
    };
}

struct Layer {
    const char* folder;
    const char* name;
    // A lower bound on the polygons read, so that a layer that fails to open cannot pass with
    // nothing checked.
    std::size_t minPolygons;
};

const Layer LAYERS[] = {
    {"cadastre-cz", "parcely", 600},
    {"liechtenstein", "landuse", 150},
    {"liechtenstein", "buildings", 3000},
};

} // namespace

TEST(GeometryInteriorPointLayerTest, EveryMethodPutsEveryPolygonsPointInsideIt)
{
    if (!fs::is_directory(VEL_SHARED_DATA_DIR))
        GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    for (const Layer& layer : LAYERS) {
        SCOPED_TRACE(std::string(layer.folder) + "/" + layer.name);
        const std::string folder = std::string(VEL_SHARED_DATA_DIR) + "/" + layer.folder;
        // Skipping returns from the whole test, so the layers after a missing one are not checked
        // either.
        if (!fs::exists(fs::path(folder) / (std::string(layer.name) + ".shp")))
            GTEST_SKIP() << "layer missing: " << folder << "/" << layer.name;
        const LayerCopy copy(folder, layer.name);
        const std::vector<PolygonPtr> polygons = readPolygons(copy.path());
        ASSERT_GE(polygons.size(), layer.minPolygons);
        for (const Method& method : methods()) {
            // Misses are counted over the whole layer instead of stopping at the first, so a
            // failure shows how many polygons a method gets wrong.
            std::size_t missing = 0;
            std::size_t outside = 0;
            for (std::size_t i = 0; i < polygons.size(); ++i) {
                PointPtr p(method.extract(polygons[i].get()));
                if (!p)
                    ++missing;
                else if (!inside(polygons[i].get(), *p))
                    ++outside;
            }
            EXPECT_EQ(missing, 0u) << method.name;
            EXPECT_EQ(outside, 0u) << method.name;
        }
    }
}

#endif
