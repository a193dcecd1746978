// The faces of a generated land-cover mosaic, built as the topology mission
// builds them (the arc clean-up and the faces), against the faces GEOS
// polygonizes from the union of the same polygon boundaries.

#if defined(VEL_TEST_HAVE_GEOS) && defined(VEL_TEST_HAVE_GDAL)

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gdal.h>
#include <gdal_alg.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

using namespace Vel::Algorithm;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

namespace {

// A strip of 5 m pixels along the x axis: every T-junction lies within 200 m
// of it, where a crossing computed from the segments' parameters can land a
// rounding error beside the vertex (farther out the error rounds away).
#if defined(__SANITIZE_ADDRESS__)
const int kColumns = 400;
#else
const int kColumns = 2000;
#endif
const int kRows = 40;
const double kPixel = 5.0;
const int kClasses = 10;
const int kCell = 4;

// Each class has a smooth random field (smoothstep interpolation of values
// on a coarse grid, with a little pixel noise); a pixel takes the class
// whose field is highest there. Many classes meet, so the mosaic is full of
// T-junctions, as a classified land cover is.
std::vector<std::int32_t> classifiedRaster(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::int32_t> classes(static_cast<std::size_t>(kColumns) * kRows, 0);
    std::vector<double> best(classes.size(), -1.0);
    const int gridColumns = kColumns / kCell + 2;
    const int gridRows = kRows / kCell + 2;
    std::vector<double> grid(static_cast<std::size_t>(gridColumns) * gridRows);
    auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(j) * gridColumns + i]; };
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    for (int k = 0; k < kClasses; ++k) {
        for (double& value : grid)
            value = unit(random);
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < kColumns; ++x) {
                const int i = x / kCell;
                const int j = y / kCell;
                const double tx = smooth(static_cast<double>(x % kCell) / kCell);
                const double ty = smooth(static_cast<double>(y % kCell) / kCell);
                const double value = (at(i, j) * (1 - tx) + at(i + 1, j) * tx) * (1 - ty)
                    + (at(i, j + 1) * (1 - tx) + at(i + 1, j + 1) * tx) * ty + 0.1 * unit(random);
                const std::size_t p = static_cast<std::size_t>(y) * kColumns + x;
                if (value > best[p]) {
                    best[p] = value;
                    classes[p] = k;
                }
            }
        }
    }
    return classes;
}

struct Face {
    double minX, minY, maxX, maxY, area;
    bool operator<(const Face& o) const
    {
        return std::tie(minX, minY, maxX, maxY, area) < std::tie(o.minX, o.minY, o.maxX, o.maxY, o.area);
    }
};

bool sameFace(const Face& a, const Face& b)
{
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY
        && std::fabs(a.area - b.area) <= 1e-9 * std::fabs(b.area);
}

// The area of a ring, summed about its first vertex.
double ringArea(const LinearRing* ring)
{
    if (ring == nullptr || ring->getPointsCount() < 4)
        return 0;
    const Point& o = ring->getPoint(0);
    double twice = 0;
    for (std::uint64_t i = 1; i + 1 < ring->getPointsCount(); ++i) {
        const Point& p = ring->getPoint(i);
        const Point& q = ring->getPoint(i + 1);
        twice += (p.getX() - o.getX()) * (q.getY() - o.getY()) - (q.getX() - o.getX()) * (p.getY() - o.getY());
    }
    return std::fabs(twice) / 2;
}

// The raster polygonized by GDAL; each polygon goes to the topology as one
// feature and its rings to GEOS as lines. Returns the polygon count.
int polygonizeInto(const std::vector<std::int32_t>& classes, Topology& topology, GEOSContextHandle_t geos,
                   std::vector<GEOSGeometry*>& boundaries)
{
    GDALAllRegister();
    GDALDatasetH raster = GDALCreate(GDALGetDriverByName("MEM"), "", kColumns, kRows, 1, GDT_Int32, nullptr);
    double transform[6] = {0.0, kPixel, 0.0, kRows * kPixel, 0.0, -kPixel};
    GDALSetGeoTransform(raster, transform);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    int polygons = -1;
    if (GDALRasterIO(band, GF_Write, 0, 0, kColumns, kRows, const_cast<std::int32_t*>(classes.data()), kColumns,
                     kRows, GDT_Int32, 0, 0)
        != CE_None)
        return polygons;
    GDALDatasetH vectors = GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(vectors, "mosaic", nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("cls", OFTInteger);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    if (GDALPolygonize(band, nullptr, layer, 0, nullptr, nullptr, nullptr) == CE_None) {
        polygons = 0;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            Polygon* polygon = nullptr;
            for (int r = 0; r < OGR_G_GetGeometryCount(geometry); ++r) {
                OGRGeometryH ring = OGR_G_GetGeometryRef(geometry, r);
                const int n = OGR_G_GetPointCount(ring);
                GeoVectorT<Point> points;
                GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(n), 2);
                for (int k = 0; k < n; ++k) {
                    points.push_back(Point(OGR_G_GetX(ring, k), OGR_G_GetY(ring, k)));
                    GEOSCoordSeq_setXY_r(geos, sequence, static_cast<unsigned>(k), OGR_G_GetX(ring, k),
                                         OGR_G_GetY(ring, k));
                }
                boundaries.push_back(GEOSGeom_createLineString_r(geos, sequence));
                LinearRing* linearRing = GeometryFactory::createLinearRing(points);
                if (polygon == nullptr)
                    polygon = GeometryFactory::createPolygon(linearRing, true);
                else
                    polygon->addInteriorRing(linearRing, true);
            }
            if (polygon != nullptr)
                topology.addGeometry(polygon, polygons, 0, 0, -1);
            GeometryFactory::destoryGeometry(polygon);
            OGR_F_Destroy(feature);
            ++polygons;
        }
    }
    GDALClose(vectors);
    GDALClose(raster);
    return polygons;
}

std::vector<Face> topologyFaces(Topology& topology)
{
    std::vector<Face> faces;
    for (NetPolygon* net : topology.getNetPolygons()) {
        double area = ringArea(net->getPolygon()->getExteriorRing());
        for (IslandPolygon* island : net->getIslandPolygons())
            area -= ringArea(island->getPolygon()->getExteriorRing());
        const Vel::Geometries::Envelope box = net->getPolygon()->getEnvelope();
        faces.push_back({box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY(), area});
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// GEOS: the union nodes the lines, polygonize gives the faces.
std::vector<Face> geosFaces(GEOSContextHandle_t geos, std::vector<GEOSGeometry*>& boundaries)
{
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, boundaries.data(),
                                                   static_cast<unsigned>(boundaries.size()));
    boundaries.clear();
    GEOSGeometry* noded = GEOSUnaryUnion_r(geos, all);
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* polygons = noded != nullptr ? GEOSPolygonize_r(geos, parts, 1) : nullptr;
    std::vector<Face> faces;
    for (int i = 0; polygons != nullptr && i < GEOSGetNumGeometries_r(geos, polygons); ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(geos, polygons, i);
        Face f{0, 0, 0, 0, 0};
        GEOSArea_r(geos, face, &f.area);
        GEOSGeom_getXMin_r(geos, face, &f.minX);
        GEOSGeom_getYMin_r(geos, face, &f.minY);
        GEOSGeom_getXMax_r(geos, face, &f.maxX);
        GEOSGeom_getYMax_r(geos, face, &f.maxY);
        faces.push_back(f);
    }
    GEOSGeom_destroy_r(geos, polygons);
    GEOSGeom_destroy_r(geos, noded);
    GEOSGeom_destroy_r(geos, all);
    std::sort(faces.begin(), faces.end());
    return faces;
}

// What a build leaves, in list order: each node's point and spoke count,
// each arc's vertices, id and features, each face's arc count and area.
std::vector<double> builtState(Topology& topology)
{
    std::vector<double> state;
    for (const TopoNode* node : topology.getTopoNodes())
        if (node != nullptr)
            state.insert(state.end(), {node->getPoint().getX(), node->getPoint().getY(),
                                       static_cast<double>(node->getArcSpokeSize())});
    for (const TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        for (const Point& p : arc->getLineString()->getPoints())
            state.insert(state.end(), {p.getX(), p.getY()});
        state.push_back(arc->getID());
        for (int fid : arc->getCommonFIDs())
            state.push_back(fid);
    }
    for (NetPolygon* net : topology.getNetPolygons())
        state.insert(state.end(), {static_cast<double>(net->getArcsSize()),
                                   ringArea(net->getPolygon()->getExteriorRing())});
    return state;
}

// The mosaic built at the given tolerance, its input entered one feature at
// a time into the indexes or in bulk (indexes filled by the first step).
std::vector<double> mosaicBuild(double tolerance, bool bulkInput)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry*> boundaries;
    Topology topology;
    topology.setFuzzyTolerance(tolerance);
    topology.setIntersectionEpsilon(0.0);
    topology.setLinkArcStyle(7);
    if (bulkInput)
        topology.beginBuildInput();
    polygonizeInto(classifiedRaster(20261217u), topology, geos, boundaries);
    topology.endBuildInput();
    for (GEOSGeometry* boundary : boundaries)
        GEOSGeom_destroy_r(geos, boundary);
    GEOS_finish_r(geos);
    topology.dealNodeArcTopology(kStepsArcCleanup | kStepFaces);
    return builtState(topology);
}

} // namespace

// Bulk input (the topology mission's way in) builds the very topology that
// input one feature at a time builds, node for node and arc for arc, with
// exact node matching and with a snapping tolerance.
TEST(TopologyBuild, BulkInputBuildsWhatPlainInputBuilds)
{
    for (double tolerance : {0.0, 0.01}) {
        SCOPED_TRACE(tolerance);
        const std::vector<double> plain = mosaicBuild(tolerance, false);
        ASSERT_GT(plain.size(), static_cast<std::size_t>(kColumns * kRows / 10));
        EXPECT_TRUE(mosaicBuild(tolerance, true) == plain);
    }
}

// With the mission's default settings (no snapping, no intersection
// epsilon), as GDAL's polygons tile the strip without gaps: one face per
// polygon, each with the box and area of the face GEOS finds.
TEST(TopologyBuild, GeneratedMosaicMatchesGeosPolygonize)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry*> boundaries;
    Topology topology;
    topology.setFuzzyTolerance(0.0);
    topology.setIntersectionEpsilon(0.0);
    topology.setLinkArcStyle(7);
    const int polygons = polygonizeInto(classifiedRaster(20261217u), topology, geos, boundaries);
    ASSERT_GT(polygons, kColumns * kRows / 10);
    topology.dealNodeArcTopology(kStepsArcCleanup | kStepFaces);
    const std::vector<Face> ours = topologyFaces(topology);
    const std::vector<Face> theirs = geosFaces(geos, boundaries);
    GEOS_finish_r(geos);

    EXPECT_EQ(theirs.size(), static_cast<std::size_t>(polygons));
    EXPECT_EQ(ours.size(), theirs.size());
    std::size_t i = 0;
    std::size_t j = 0;
    int reported = 0;
    while ((i < ours.size() || j < theirs.size()) && reported < 10) {
        if (i < ours.size() && j < theirs.size() && sameFace(ours[i], theirs[j])) {
            ++i;
            ++j;
            continue;
        }
        const bool oursFirst = j == theirs.size() || (i < ours.size() && ours[i] < theirs[j]);
        const Face& f = oursFirst ? ours[i++] : theirs[j++];
        ADD_FAILURE() << "a face only " << (oursFirst ? "the topology" : "GEOS") << " has: box (" << f.minX << ", "
                      << f.minY << ") - (" << f.maxX << ", " << f.maxY << "), area " << f.area;
        ++reported;
    }
}

#endif
