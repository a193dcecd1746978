#pragma once

// Two map sheets made of the Liechtenstein roads and land use, for the arc
// matcher's data test and benchmark: the features cut at a vertical line
// through the middle of their extent, the eastern pieces shifted 2 m east
// and given feature ids of their own, and the match edge a line 1 m east of
// the cut. With several tiles the sheets repeat along the edge, each tile
// with its own feature ids and its own piece of the edge, the pieces of the
// edge meeting end to end. Needs the kernel tests' shapefile reader (and so
// shapelib) and GeosBridge.

#include "ArcMatchFixtures.h"
#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcMatchTest {

const int kLandUse = 2;
// Feature ids of the eastern sheet, and of each further tile.
const int kEastIds = 1000000;
const int kTileIds = 10000000;
const double kSheetShift = 2.0;
const double kEdgeOffset = 1.0;

struct Sheets {
    // Every piece with its feature; the eastern pieces shifted.
    std::vector<std::pair<KernelTest::OwnedGeometry, Pair> > pieces;
    // Roads cut at the line: their western and eastern feature.
    std::vector<std::pair<Pair, Pair> > cutRoads;
    // The pieces of the match edge, one a tile, from south to north.
    std::vector<std::vector<XY> > edges;
    double edgeX = 0.0;
};

// The parts of the geometry in the rectangle: lines, or polygons.
inline std::vector<KernelTest::OwnedGeometry> sheetPartsIn(const Geometries::Geometry* geometry,
                                                           const Geometries::Envelope& box, bool polygons)
{
    std::vector<KernelTest::OwnedGeometry> out;
    KernelTest::OwnedGeometry rectangle(box.toPolygon());
    KernelTest::OwnedGeometry cut(GeosBridge::GeometryAlgo::intersection(geometry, rectangle.get()));
    if (!cut)
        return out;
    if (polygons) {
        Geometries::GeoVectorT<Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getPureGeometry(cut.get(), Geometries::GeometryType_Polygon, parts);
        for (const Geometries::Geometry* part : parts)
            out.emplace_back(part->clone());
    } else {
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        Algorithm::GeometryUtil::getLineString(cut.get(), lines);
        for (const Geometries::LineString* line : lines)
            if (line->getPointsCount() > 1)
                out.emplace_back(line->clone());
    }
    return out;
}

// Empty when the data is missing. band: only the features within that
// distance of the cut are kept.
inline Sheets readSheets(int tiles, double band)
{
    Sheets sheets;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader roads(folder, "roads");
    KernelTest::ShapeLayerReader landUse(folder, "landuse");
    if (!roads.isOpen() || !landUse.isOpen())
        return sheets;
    std::vector<std::pair<KernelTest::OwnedGeometry, Pair> > input;
    for (int i = 0; i < roads.count(); ++i)
        for (KernelTest::OwnedGeometry& line : roads.linesOf(i))
            input.emplace_back(std::move(line), Pair(kRoads, i));
    for (int i = 0; i < landUse.count(); ++i) {
        KernelTest::OwnedGeometry polygon = landUse.polygon(i);
        if (polygon)
            input.emplace_back(std::move(polygon), Pair(kLandUse, i));
    }
    Geometries::Envelope extent;
    for (const auto& entry : input)
        extent.expandToInclude(entry.first->getEnvelope());
    const double cut = (extent.getMinX() + extent.getMaxX()) / 2.0;
    sheets.edgeX = cut + kEdgeOffset;
    const double south = extent.getMinY() - 10;
    const double north = extent.getMaxY() + 10;
    const Geometries::Envelope west(extent.getMinX() - 10, south, cut, north);
    const Geometries::Envelope east(cut, south, extent.getMaxX() + 10, north);
    Geometries::Envelope everywhere(extent);
    everywhere.expandBy(100.0);

    // One tile.
    std::vector<std::pair<KernelTest::OwnedGeometry, Pair> > tile;
    std::set<std::pair<Pair, Pair> > cutRoads;
    for (const auto& entry : input) {
        const Geometries::Envelope box = entry.first->getEnvelope();
        if (box.getMaxX() < cut - band || box.getMinX() > cut + band)
            continue;
        const bool polygons = entry.second.first == kLandUse;
        const Pair westFeature = entry.second;
        const Pair eastFeature(entry.second.first, entry.second.second + kEastIds);
        std::vector<KernelTest::OwnedGeometry> westParts = sheetPartsIn(entry.first.get(), west, polygons);
        std::vector<KernelTest::OwnedGeometry> eastParts = sheetPartsIn(entry.first.get(), east, polygons);
        if (!polygons && !westParts.empty() && !eastParts.empty())
            cutRoads.emplace(westFeature, eastFeature);
        for (KernelTest::OwnedGeometry& part : westParts)
            tile.emplace_back(std::move(part), westFeature);
        for (KernelTest::OwnedGeometry& part : eastParts) {
            Algorithm::GeometryAlgorithm::moveVertexInEnvelope(part.get(), everywhere, kSheetShift, 0.0);
            tile.emplace_back(std::move(part), eastFeature);
        }
    }

    const double step = north - south;
    for (int k = 0; k < tiles; ++k) {
        const double dy = step * k;
        for (const auto& piece : tile) {
            KernelTest::OwnedGeometry copy(piece.first->clone());
            if (k != 0) {
                Geometries::Envelope moved(everywhere);
                moved.expandBy(step * tiles);
                Algorithm::GeometryAlgorithm::moveVertexInEnvelope(copy.get(), moved, 0.0, dy);
            }
            sheets.pieces.emplace_back(std::move(copy), Pair(piece.second.first, piece.second.second + k * kTileIds));
        }
        for (const auto& road : cutRoads)
            sheets.cutRoads.emplace_back(Pair(road.first.first, road.first.second + k * kTileIds),
                                         Pair(road.second.first, road.second.second + k * kTileIds));
        sheets.edges.push_back({{sheets.edgeX, south + dy}, {sheets.edgeX, north + dy}});
    }
    return sheets;
}

// The sheets and the match edge (feature 1 + tile of the edge layer) in one
// topology, cleaned as a topology operator cleans its input.
inline TopologyPtr buildSheets(const Sheets& sheets)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setMemeoryLinkFIDs(true);
    for (const auto& piece : sheets.pieces)
        topology->addGeometry(piece.first.get(), piece.second.second, piece.second.first, 0, -1);
    for (std::size_t k = 0; k < sheets.edges.size(); ++k)
        topology->addLineString(lineOf(sheets.edges[k]), true, 1 + static_cast<int>(k), kEdge, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    return topology;
}

} // namespace ArcMatchTest
} // namespace RefineKernel
} // namespace Vel
