#ifndef VEL_REFINEKERNEL_TESTS_OVERPASSCOVERDATA_H
#define VEL_REFINEKERNEL_TESTS_OVERPASSCOVERDATA_H

// Overpass covers made on the Liechtenstein roads, for the real-data test
// and the benchmark: the road lines as the line topology; as polygons the
// roads buffered 4 m (GEOS), with a 12 m square round every fourth
// four-spoke junction cut out of them, and those squares as the covers;
// each part of the 11 municipalities of the admin layer as a region. The
// data may be laid out several times side by side (tiles), each copy
// shifted past the extent of the others.
//
// Built only with shapelib (VEL_TEST_HAVE_SHAPELIB); needs GeosBridge.

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace CoverData {

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> OwnedTopology;
typedef KernelTest::OwnedGeometry OwnedGeometry;
typedef KernelTest::OwnedPolygon OwnedPolygon;
typedef KernelTest::OwnedLine OwnedLine;

const double kRoadHalfWidth = 4.0;
const double kCoverHalfSide = 6.0;
// Copies lie this far apart: more than the data's 14 km by 28 km extent.
const double kTileStep = 40000.0;

struct Data {
    OwnedTopology roads;
    OwnedTopology polygons;
    std::vector<OwnedPolygon> covers;
    std::vector<OwnedPolygon> regions;
    // How many times the data is laid out.
    int tiles = 0;
};

inline void shiftPoints(Geometries::GeoVectorT<Geometries::Point>& points, double dx, double dy)
{
    for (Geometries::Point& p : points) {
        p.setX(p.getX() + dx);
        p.setY(p.getY() + dy);
    }
}

inline OwnedPolygon shiftedPolygon(const Geometries::Polygon* polygon, double dx, double dy)
{
    OwnedPolygon copy(polygon->clone());
    shiftPoints(copy->getExteriorRing()->getPoints(), dx, dy);
    for (std::uint64_t i = 0; i < copy->getInteriorRingsCount(); ++i)
        shiftPoints(copy->getInteriorRing(i)->getPoints(), dx, dy);
    return copy;
}

inline void tileOffset(int tile, double& dx, double& dy)
{
    dx = kTileStep * (tile % 2);
    dy = kTileStep * (tile / 2);
}

// Every `every`-th road.
inline std::vector<OwnedLine> readRoads(int every)
{
    std::vector<OwnedLine> lines;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return lines;
    for (int i = 0; i < layer.count(); i += every)
        for (OwnedGeometry& g : layer.linesOf(i))
            lines.emplace_back(static_cast<Geometries::LineString*>(g.release()));
    return lines;
}

// The roads as line linking puts them into a topology: fuzzy tolerance
// 0.5, link-arc style 8, clean-up steps 31.
inline OwnedTopology roadTopology(const std::vector<OwnedLine>& lines, int tiles)
{
    OwnedTopology topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    topology->setLinkArcStyle(8);
    int id = 0;
    for (int tile = 0; tile < tiles; ++tile) {
        double dx = 0, dy = 0;
        tileOffset(tile, dx, dy);
        for (const OwnedLine& line : lines) {
            Algorithm::TopoArc* arc = Algorithm::TopoArc::createArc(line.get(), false);
            if (arc == nullptr)
                continue;
            shiftPoints(arc->getLineString()->getPoints(), dx, dy);
            arc->setLayerID(0);
            arc->setID(id++);
            topology->addTopoArc(arc, true, -1, -1);
        }
    }
    topology->dealNodeArcTopology(31);
    return topology;
}

inline OwnedPolygon square(const Geometries::Point& centre, double half)
{
    Geometries::GeoVectorT<Geometries::Point> pts;
    const double x = centre.getX(), y = centre.getY();
    for (const auto& c : {std::make_pair(-1, -1), std::make_pair(-1, 1), std::make_pair(1, 1), std::make_pair(1, -1),
                          std::make_pair(-1, -1)})
        pts.push_back(Geometries::Point(x + c.first * half, y + c.second * half));
    return OwnedPolygon(Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(pts),
                                                                   true));
}

// The polygons of a polygonal geometry as separate copies.
inline std::vector<OwnedPolygon> polygonParts(const Geometries::Geometry* geometry)
{
    std::vector<OwnedPolygon> parts;
    if (geometry == nullptr)
        return parts;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        parts.emplace_back(static_cast<const Geometries::Polygon*>(geometry)->clone());
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            parts.emplace_back(multi->getPolygon(i)->clone());
    }
    return parts;
}

// Builds the data laid out `tiles` times (1 to 4) from every `every`-th
// road; no topologies when the data is missing.
inline Data build(int tiles, int every = 1)
{
    Data data;
    data.tiles = tiles;
    const std::vector<OwnedLine> lines = readRoads(every);
    KernelTest::ShapeLayerReader admin(KernelTest::sharedDataFolder("liechtenstein"), "admin");
    if (lines.empty() || !admin.isOpen())
        return data;

    // One copy's covers and road area, made on the plain layout.
    OwnedTopology plain = roadTopology(lines, 1);
    std::vector<OwnedPolygon> covers;
    int fourSpoke = 0;
    for (const Algorithm::TopoNode* node : plain->getTopoNodes())
        if (node->getArcSpokeSize() == 4 && fourSpoke++ % 4 == 0)
            covers.push_back(square(node->getPoint(), kCoverHalfSide));
    // Each road buffered alone, then the union of all: about twice as
    // quick in GEOS as the buffer of the whole network at once.
    Geometries::MultiPolygon* buffers = Geometries::GeometryFactory::createMultiPolygon();
    OwnedGeometry buffersOwned(buffers);
    for (const OwnedLine& line : lines) {
        OwnedGeometry one(GeosBridge::GeometryAlgo::buffer(line.get(), kRoadHalfWidth, 1));
        for (OwnedPolygon& part : polygonParts(one.get()))
            buffers->addPolygon(part.release(), true);
    }
    OwnedGeometry roadArea(GeosBridge::GeometryAlgo::unaryUnion(buffers));
    Geometries::MultiPolygon* coverSet = Geometries::GeometryFactory::createMultiPolygon();
    for (const OwnedPolygon& cover : covers)
        coverSet->addPolygon(cover.get(), false);
    OwnedGeometry coverSetOwned(coverSet);
    OwnedGeometry coverUnion(GeosBridge::GeometryAlgo::unaryUnion(coverSet));
    OwnedGeometry cut(GeosBridge::GeometryAlgo::difference(roadArea.get(), coverUnion.get()));
    const std::vector<OwnedPolygon> roadParts = polygonParts(cut.get());

    std::vector<OwnedPolygon> municipalities;
    for (int i = 0; i < admin.count(); ++i) {
        if (admin.text(i, "admin_leve") != "8")
            continue;
        for (OwnedPolygon& part : polygonParts(admin.polygon(i).get()))
            municipalities.push_back(std::move(part));
    }

    data.roads = roadTopology(lines, tiles);
    data.polygons.reset(Algorithm::Topology::createTopology());
    int coverId = 0, partId = 0;
    for (int tile = 0; tile < tiles; ++tile) {
        double dx = 0, dy = 0;
        tileOffset(tile, dx, dy);
        // Covers on layer 0, the road area on layer 1: the cover is the
        // first entity of a shared arc, the one whose polygon is tested.
        for (const OwnedPolygon& cover : covers) {
            data.covers.push_back(shiftedPolygon(cover.get(), dx, dy));
            data.polygons->addGeometry(data.covers.back().get(), coverId++, 0, 0, -1);
        }
        for (const OwnedPolygon& part : roadParts) {
            OwnedPolygon shifted = shiftedPolygon(part.get(), dx, dy);
            data.polygons->addGeometry(shifted.get(), partId++, 1, 0, -1);
        }
        for (const OwnedPolygon& region : municipalities)
            data.regions.push_back(shiftedPolygon(region.get(), dx, dy));
    }
    data.polygons->dealNodeArcTopology(Algorithm::kStepsAll);
    return data;
}

} // namespace CoverData
} // namespace RefineKernel
} // namespace Vel

#endif
