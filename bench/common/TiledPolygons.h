#pragma once

// A polygon layer repeated on a grid of shifted copies, for the benchmarks
// that grow a real layer into larger runs.

#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>
#include <Mathematics/Matrix3T.h>

#include <vector>

namespace BenchTiles {

using Vel::KernelTest::OwnedPolygon;

// The polygons in side x side copies, the copy in column tx and row ty
// shifted by tx and ty times the layer's width and height plus 100.
inline std::vector<OwnedPolygon> grid(const std::vector<OwnedPolygon>& source, int side)
{
    std::vector<OwnedPolygon> out;
    if (source.empty())
        return out;
    Vel::Geometries::Envelope box = source.front()->getEnvelope();
    for (const OwnedPolygon& polygon : source)
        box.expandToInclude(polygon->getEnvelope());
    for (int tx = 0; tx < side; ++tx)
        for (int ty = 0; ty < side; ++ty)
            for (const OwnedPolygon& polygon : source) {
                Vel::Geometries::Polygon* copy = polygon->clone();
                Vel::Algorithm::GeometryAlgorithm::transformGeometry(
                    Vel::Mathematics::Matrix3T<double>::Translation(tx * (box.getWidth() + 100),
                                                                    ty * (box.getHeight() + 100)),
                    copy);
                out.emplace_back(copy);
            }
    return out;
}

} // namespace BenchTiles
