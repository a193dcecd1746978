/*
 * Cuts the parcels of a layer into pieces, one intersection per parcel and grid cell, and builds
 * the zone around the inner grid lines along with them. The grid spans the joint envelope of the
 * parcels read, so the layer is read to its end before the first cell is made. A piece refers to
 * its parcel by position, so the order of the parcels must stay as it was when the pieces were
 * cut. addPolygons takes a geometry, such as a piece, into a topology under an id and a layer.
 */
#pragma once

// The Czech cadastral parcels cut by a grid into one layer per cell, with
// the grid lines buffered as the seam zone: the input of the seam round
// trip in the tests and the benchmark.

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <utility>
#include <vector>

namespace SplitTest {

struct GridPiece {
    Vel::KernelTest::OwnedGeometry geometry;
    // Index into GriddedParcels::parcels, not the reader's record number: a record without a
    // polygon is skipped and shifts the later ones.
    int id;     // the parcel's position
    // Column times cells plus row; with cells = 4, column 1 and row 2 give layer 6.
    int layer;  // the cell's number
};

struct GriddedParcels {
    std::vector<Vel::KernelTest::OwnedGeometry> parcels;
    std::vector<GridPiece> pieces;
    // The inner grid lines buffered by the seam width.
    Vel::KernelTest::OwnedGeometry zone;
};

// Adds the polygons of a geometry (any nesting of collections).
inline void addPolygons(Vel::Algorithm::Topology& topology, const Vel::Geometries::Geometry* geometry, int id,
                        int layer)
{
    using namespace Vel::Geometries;
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case GeometryType_Polygon:
    case GeometryType_MultiPolygon:
        topology.addGeometry(geometry, id, layer, 0, -1);
        break;
    case GeometryType_GeometryCollection: {
        const auto* members = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addPolygons(topology, members->getGeometry(i), id, layer);
        break;
    }
    // Points and lines, which an intersection can yield where a parcel only touches a cell, carry
    // no area and are left out.
    default:
        break;
    }
}

inline Vel::Geometries::Polygon* gridRectangle(double x0, double y0, double x1, double y1)
{
    using namespace Vel::Geometries;
    GeoVectorT<Point> points;
    for (const auto& corner : {std::make_pair(x0, y0), std::make_pair(x1, y0), std::make_pair(x1, y1),
                               std::make_pair(x0, y1), std::make_pair(x0, y0)})
        points.push_back(Point(corner.first, corner.second));
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true);
}

inline Vel::Geometries::LineString* gridSegment(double x0, double y0, double x1, double y1)
{
    using namespace Vel::Geometries;
    GeoVectorT<Point> points;
    points.push_back(Point(x0, y0));
    points.push_back(Point(x1, y1));
    return GeometryFactory::createLineString(points);
}

// Empty when the layer cannot be read.
inline GriddedParcels griddedParcels(int cells, double seamWidth)
{
    using namespace Vel;
    using Geometries::Envelope;
    using GeosBridge::GeometryAlgo;
    using KernelTest::OwnedGeometry;
    GriddedParcels out;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    if (!reader.isOpen())
        return out;
    Envelope extent;
    for (int i = 0; i < reader.count(); ++i) {
        OwnedGeometry parcel = reader.polygon(i);
        if (parcel == nullptr)
            continue;
        if (out.parcels.empty())
            extent = parcel->getEnvelope();
        else
            extent.expandToInclude(parcel->getEnvelope());
        out.parcels.push_back(std::move(parcel));
    }
    if (out.parcels.empty())
        return out;
    const double width = extent.getWidth() / cells;
    const double height = extent.getHeight() / cells;
    // The last grid line takes the maximum itself, because minimum plus cells times width can
    // round to just beside it and cut a sliver off the border parcels.
    auto gridX = [&](int i) { return i == cells ? extent.getMaxX() : extent.getMinX() + i * width; };
    auto gridY = [&](int j) { return j == cells ? extent.getMaxY() : extent.getMinY() + j * height; };
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            OwnedGeometry cell(gridRectangle(gridX(i), gridY(j), gridX(i + 1), gridY(j + 1)));
            for (std::size_t p = 0; p < out.parcels.size(); ++p) {
                OwnedGeometry piece(GeometryAlgo::intersection(out.parcels[p].get(), cell.get()));
                if (piece != nullptr)
                    out.pieces.push_back(GridPiece{std::move(piece), static_cast<int>(p), i * cells + j});
            }
        }
    Geometries::MultiLineString* lines = Geometries::GeometryFactory::createMultiLineString();
    // Starts at 1 and stops before cells: 4 cells give 3 lines each way, 1 cell gives none.
    for (int k = 1; k < cells; ++k) {
        // Runs one unit past the extent at both ends, so the buffered line covers the seam right
        // up to the border.
        lines->addLineString(gridSegment(gridX(k), extent.getMinY() - 1, gridX(k), extent.getMaxY() + 1), true);
        lines->addLineString(gridSegment(extent.getMinX() - 1, gridY(k), extent.getMaxX() + 1, gridY(k)), true);
    }
    // Takes over the raw pointer, so the lines are released on return while the zone lives on in
    // the result.
    OwnedGeometry gridLines(lines);
    out.zone.reset(GeometryAlgo::buffer(gridLines.get(), seamWidth));
    return out;
}

} // namespace SplitTest
