// Main skeleton lines of real elongated polygons: the long, thin land-use
// polygons of an OpenStreetMap extract and a buffered stretch of the Rhine.
// Each line must stay inside its polygon and reach both of its ends.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/skeleton/PolygonSplitter.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "skeleton/SkeletonTestShapes.h"
#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

namespace fs = std::filesystem;

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
using TriTest::Owned;

// A private copy of a layer's files: opening a layer may write beside it.
struct LayerCopy {
    LayerCopy(const std::string& folder, const std::string& name)
    {
        char pattern[] = "/tmp/skeleton-realdata-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            return;
        dir = made;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const fs::path from = fs::path(folder) / (name + ext);
            if (fs::exists(from))
                fs::copy_file(from, fs::path(dir) / (name + ext));
        }
        path = (fs::path(dir) / name).string();
    }
    ~LayerCopy()
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    LayerCopy(const LayerCopy&) = delete;
    LayerCopy& operator=(const LayerCopy&) = delete;
    std::string dir;
    std::string path;
};

struct Layer {
    explicit Layer(const std::string& path) : shp(SHPOpen(path.c_str(), "rb")), dbf(DBFOpen(path.c_str(), "rb")) {}
    ~Layer()
    {
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    int count() const
    {
        int entities = 0;
        SHPGetInfo(shp, &entities, nullptr, nullptr, nullptr);
        return entities;
    }
    std::string text(int record, const char* field) const
    {
        const int index = DBFGetFieldIndex(dbf, field);
        if (index < 0 || DBFIsAttributeNULL(dbf, record, index))
            return std::string();
        return DBFReadStringAttribute(dbf, record, index);
    }
    SHPHandle shp;
    DBFHandle dbf;
};

// The polygons of one shape: outer rings run clockwise, each hole follows
// the outer ring that holds it.
std::vector<Owned<Polygon> > polygonsOf(const SHPObject* shape)
{
    std::vector<Owned<Polygon> > polygons;
    for (int part = 0; part < shape->nParts; ++part) {
        const int first = shape->panPartStart[part];
        const int last = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
        TriTest::Coords xys;
        for (int v = first; v < last; ++v)
            xys.push_back({shape->padfX[v], shape->padfY[v]});
        LinearRing* ring = TriTest::ring(xys).release();
        if (ring->isClockwise() || polygons.empty())
            polygons.emplace_back(GeometryFactory::createPolygon(ring, true));
        else
            polygons.back()->addInteriorRing(ring, true);
    }
    return polygons;
}

double perimeter(const Polygon& polygon)
{
    double sum = polygon.getExteriorRing()->getLength();
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i)
        sum += polygon.getInteriorRing(i)->getLength();
    return sum;
}

double distanceToOutline(const Polygon& polygon, const Point& p)
{
    double best = SkeletonTest::distanceToLine(p, *polygon.getExteriorRing());
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i)
        best = std::min(best, SkeletonTest::distanceToLine(p, *polygon.getInteriorRing(i)));
    return best;
}

// Every vertex of the line and three points on each of its segments lie in
// the polygon or on its outline (within a millimetre).
void expectInside(const Polygon& polygon, const LineString& line)
{
    for (std::uint64_t i = 0; i < line.getPointsCount(); ++i) {
        const Point& a = line.getPoint(i);
        const Point& b = i + 1 < line.getPointsCount() ? line.getPoint(i + 1) : a;
        for (double t : {0.0, 0.25, 0.5, 0.75}) {
            const Point p(a.getX() + t * (b.getX() - a.getX()), a.getY() + t * (b.getY() - a.getY()));
            if (!polygon.containPoint(p)) {
                ASSERT_LT(distanceToOutline(polygon, p), 1e-3) << "segment " << i << " at " << t << " outside";
            }
        }
    }
}

// The line runs the length of the polygon: it is at least nine tenths of
// the distance between the two outline vertices farthest apart, and a fifth
// of the perimeter (a thin strip's line is nearly half of it; a three-armed
// area keeps two of its arms).
void expectSpansLength(const Polygon& polygon, const LineString& line)
{
    const Geometries::GeoVectorT<Point>& ring = polygon.getExteriorRing()->getPoints();
    double diameter = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        for (std::size_t j = i + 1; j < ring.size(); ++j)
            diameter = std::max(diameter, SkeletonTest::distance(ring[i], ring[j]));
    }
    EXPECT_GT(line.getLength(), 0.9 * diameter);
    EXPECT_GT(line.getLength(), 0.2 * perimeter(polygon));
}

const LineString* asLine(const Geometry* g)
{
    return g != nullptr && g->getGeometryType() == Geometries::GeometryType_LineString
               ? static_cast<const LineString*>(g)
               : nullptr;
}

void checkMainSkeletons(const Polygon& polygon, const std::string& name)
{
    SCOPED_TRACE(name);
    Owned<LineString> searched(PolygonSkeletonExtractor::extractMainSkeletonLine(&polygon, true));
    ASSERT_NE(searched, nullptr);
    expectInside(polygon, *searched);
    expectSpansLength(polygon, *searched);

    Owned<Geometry> trimmed(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(&polygon)));
    ASSERT_NE(asLine(trimmed.get()), nullptr);
    expectInside(polygon, *asLine(trimmed.get()));
    expectSpansLength(polygon, *asLine(trimmed.get()));

    // The searched line ends on outline vertices: the outline splits there
    // into two sides that together hold every vertex once more.
    PolygonSplitter::LineStringList sides = PolygonSplitter::splitePolygonByMainSkeleton(&polygon);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0]->getPointsCount() + sides[1]->getPointsCount(),
              polygon.getExteriorRing()->getPointsCount() + 1);
    EXPECT_EQ(sides[0]->getEnd(), sides[1]->getStart());
    EXPECT_EQ(sides[1]->getEnd(), sides[0]->getStart());
    for (LineString* side : sides)
        GeometryFactory::destoryGeometry(side);
}

class PolygonSkeletonRealDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
        if (!fs::is_directory(folder))
            GTEST_SKIP() << "no shared data at " << folder;
    }
    std::string folder;
};

TEST_F(PolygonSkeletonRealDataTest, ElongatedLandUsePolygons)
{
    LayerCopy copy(folder, "landuse");
    Layer layer(copy.path);
    ASSERT_NE(layer.shp, nullptr);
    int checked = 0;
    for (int record = 0; record < layer.count(); ++record) {
        SHPObject* shape = SHPReadObject(layer.shp, record);
        ASSERT_NE(shape, nullptr);
        std::vector<Owned<Polygon> > polygons = polygonsOf(shape);
        SHPDestroyObject(shape);
        for (const Owned<Polygon>& polygon : polygons) {
            const double p = perimeter(*polygon);
            // Long and thin: area / perimeter^2 below 1/100 (a 1 x 23 strip).
            if (polygon->getExteriorRing()->getPointsCount() < 8 || polygon->getAera() / (p * p) >= 0.01)
                continue;
            checkMainSkeletons(*polygon, "landuse record " + std::to_string(record) + " " +
                                             layer.text(record, "landuse") + layer.text(record, "natural"));
            ++checked;
        }
    }
    EXPECT_GE(checked, 8);
}

TEST_F(PolygonSkeletonRealDataTest, BufferedStretchOfTheRhine)
{
    LayerCopy copy(folder, "waterways");
    Layer layer(copy.path);
    ASSERT_NE(layer.shp, nullptr);
    int checked = 0;
    for (int record = 0; record < layer.count(); ++record) {
        if (layer.text(record, "name") != "Rhein" || layer.text(record, "waterway") != "river")
            continue;
        SHPObject* shape = SHPReadObject(layer.shp, record);
        ASSERT_NE(shape, nullptr);
        TriTest::Coords stretch;
        for (int v = 0; v < shape->nVertices && v < 60; ++v)
            stretch.push_back({shape->padfX[v], shape->padfY[v]});
        SHPDestroyObject(shape);
        if (stretch.size() < 20)
            continue;
        Owned<LineString> river = TriTest::line(stretch);
        // A 60 m wide band with mitred bends and flat ends.
        Owned<Geometry> band(PolygonSetOperator::offsetGeometry(river.get(), 30.0, PolygonSetOperator::Miter,
                                                               PolygonSetOperator::OpenButt, true));
        ASSERT_NE(band, nullptr);
        ASSERT_EQ(band->getGeometryType(), Geometries::GeometryType_Polygon);
        const Polygon& polygon = *static_cast<const Polygon*>(band.get());
        checkMainSkeletons(polygon, "Rhine record " + std::to_string(record));
        // The main line runs from one end of the stretch to the other.
        Owned<LineString> line(PolygonSkeletonExtractor::extractMainSkeletonLine(&polygon, true));
        ASSERT_NE(line, nullptr);
        const Point first = SkeletonTest::pt(stretch.front());
        const Point last = SkeletonTest::pt(stretch.back());
        const double toFirst = std::min(SkeletonTest::distance(line->getStart(), first),
                                        SkeletonTest::distance(line->getEnd(), first));
        const double toLast = std::min(SkeletonTest::distance(line->getStart(), last),
                                       SkeletonTest::distance(line->getEnd(), last));
        EXPECT_LT(toFirst, 60.0);
        EXPECT_LT(toLast, 60.0);
        ++checked;
    }
    EXPECT_GE(checked, 1);
}

} // namespace
} // namespace Algorithm
} // namespace Vel

#endif
