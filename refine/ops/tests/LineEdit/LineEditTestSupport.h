#pragma once

// What the line-edit tests share: the vertices of a written line, and the
// written lines of a layer with their CODE.

#include "../RefineOpsTestSupport.h"

#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <utility>
#include <vector>

namespace LineEditTestSupport {

using namespace RefineOpsTestSupport;

typedef std::vector<std::pair<double, double>> Vertices;

// The vertices of a line, or of the lines of a multi-line one after the
// other; empty for anything else.
inline Vertices verticesOf(const Vel::Geometries::Geometry* geometry)
{
    Vertices out;
    auto add = [&out](const Vel::Geometries::LineString* line) {
        for (std::uint64_t k = 0; line != nullptr && k < line->getPointsCount(); ++k)
            out.emplace_back(line->getPoint(k).getX(), line->getPoint(k).getY());
    };
    if (geometry == nullptr)
        return out;
    if (auto* line = dynamic_cast<const Vel::Geometries::LineString*>(geometry))
        add(line);
    else if (auto* lines = dynamic_cast<const Vel::Geometries::MultiLineString*>(geometry))
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            add(lines->getLineString(i));
    return out;
}

inline Vertices verticesOf(const std::string& text)
{
    GeometryPtr geometry = wkt(text);
    return verticesOf(geometry.get());
}

// One written feature: its CODE and vertices.
struct WrittenLine {
    int code = -1;
    Vertices vertices;
};

inline std::vector<WrittenLine> writtenLines(DataStore* store)
{
    std::vector<WrittenLine> lines;
    StoreContent content = contentOf(store);
    for (const auto& entry : content.geometries) {
        WrittenLine line;
        auto code = content.codes.find(entry.first);
        line.code = code != content.codes.end() ? code->second : -1;
        line.vertices = verticesOf(entry.second);
        lines.push_back(line);
    }
    return lines;
}

} // namespace LineEditTestSupport
