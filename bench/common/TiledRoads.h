#pragma once

// The Liechtenstein roads (or another line layer) tiled side x side (a
// tenth of the extent between copies) as plain vertex lists, for the
// benchmarks that build networks of growing size from real lines. Needs the
// kernel tests' shapefile reader on the include path.

#include "support/ShapeLayerReader.h"

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <map>
#include <string>
#include <vector>

namespace BenchRoads {

typedef std::vector<Vel::Geometries::Point> Path;

// The lines of a layer of the Liechtenstein data tiled side x side; empty
// when the layer cannot be read.
inline std::vector<Path> tiledLayer(const char* layer, int side)
{
    struct Tile {
        std::vector<Path> lines;
        Vel::Geometries::Envelope extent;
    };
    static std::map<std::string, Tile> tiles;
    Tile& tile = tiles[layer];
    if (tile.lines.empty()) {
        Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), layer);
        for (const auto& line : reader.lines()) {
            const auto* road = static_cast<const Vel::Geometries::LineString*>(line.get());
            tile.lines.emplace_back(road->getPoints().begin(), road->getPoints().end());
            tile.extent.expandToInclude(road->getEnvelope());
        }
    }
    std::vector<Path> out;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            for (const Path& path : tile.lines) {
                Path moved;
                for (const Vel::Geometries::Point& p : path)
                    moved.emplace_back(p.getX() + i * tile.extent.getWidth() * 1.1,
                                       p.getY() + j * tile.extent.getHeight() * 1.1);
                out.push_back(moved);
            }
    return out;
}

// The text of the field for every line tiledLayer gives, in the same
// order (a record of several parts once per part).
inline std::vector<std::string> tiledLayerTexts(const char* layer, const char* field, int side)
{
    static std::map<std::string, std::vector<std::string> > texts;
    std::vector<std::string>& tile = texts[std::string(layer) + "/" + field];
    if (tile.empty()) {
        Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), layer);
        for (int i = 0; i < reader.count(); ++i) {
            const std::string text = reader.text(i, field);
            for (std::size_t part = reader.linesOf(i).size(); part > 0; --part)
                tile.push_back(text);
        }
    }
    std::vector<std::string> out;
    for (int copy = 0; copy < side * side; ++copy)
        out.insert(out.end(), tile.begin(), tile.end());
    return out;
}

inline std::vector<Path> tiledRoads(int side)
{
    return tiledLayer("roads", side);
}

} // namespace BenchRoads
