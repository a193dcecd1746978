#pragma once

// The Liechtenstein roads tiled side x side (a tenth of the extent between
// copies) as plain vertex lists, for the benchmarks that build networks of
// growing size from real lines. Needs the kernel tests' shapefile reader on
// the include path.

#include "support/ShapeLayerReader.h"

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <vector>

namespace BenchRoads {

typedef std::vector<Vel::Geometries::Point> Path;

inline std::vector<Path> tiledRoads(int side)
{
    static std::vector<Path> tile;
    static Vel::Geometries::Envelope extent;
    if (tile.empty()) {
        Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
        for (const auto& line : reader.lines()) {
            const auto* road = static_cast<const Vel::Geometries::LineString*>(line.get());
            tile.emplace_back(road->getPoints().begin(), road->getPoints().end());
            extent.expandToInclude(road->getEnvelope());
        }
    }
    std::vector<Path> out;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            for (const Path& path : tile) {
                Path moved;
                for (const Vel::Geometries::Point& p : path)
                    moved.emplace_back(p.getX() + i * extent.getWidth() * 1.1, p.getY() + j * extent.getHeight() * 1.1);
                out.push_back(moved);
            }
    return out;
}

} // namespace BenchRoads
