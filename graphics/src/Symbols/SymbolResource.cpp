#include <GraphicsKit/Symbols/SymbolResource.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace GraphicsKit {

namespace {

using Geometries::GeometryFactory;

// Square, circle, cross, x, diamond; made on first initialisation.
const Geometries::Geometry*& symbolShapeSlot(int index)
{
    static const Geometries::Geometry* shapes[5] = {};
    return shapes[index];
}

Geometries::LineString* symbolLine(double x0, double y0, double x1, double y1)
{
    Geometries::LineString* line = GeometryFactory::createLineString();
    line->appendPoint(x0, y0);
    line->appendPoint(x1, y1);
    return line;
}

Geometries::MultiLineString* symbolTwoLines(Geometries::LineString* a, Geometries::LineString* b)
{
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    lines.push_back(a);
    lines.push_back(b);
    return GeometryFactory::createMultiLineString(lines, true);
}

const Geometries::Geometry* symbolMakeShape(int index)
{
    switch (index) {
    case 0: return symbolLine(-1, -1, 1, 1);
    case 1: return symbolLine(0, 0, 1, 0);
    case 2: return symbolTwoLines(symbolLine(-1, 0, 1, 0), symbolLine(0, 1, 0, -1));
    case 3: return symbolTwoLines(symbolLine(-1, -1, 1, 1), symbolLine(-1, 1, 1, -1));
    default: {
        Geometries::LinearRing* ring = GeometryFactory::createLinearRing();
        ring->appendPoint(-1, 0);
        ring->appendPoint(0, -1);
        ring->appendPoint(1, 0);
        ring->appendPoint(0, 1);
        return GeometryFactory::createPolygon(ring, true);
    }
    }
}

} // namespace

void SymbolResource::initialSimpleSymbolGeometry()
{
    for (int i = 0; i < 5; ++i) {
        const Geometries::Geometry*& slot = symbolShapeSlot(i);
        if (!slot)
            slot = symbolMakeShape(i);
    }
}

const Geometries::Geometry* SymbolResource::getSimpleSymbolGeometry(const DrawPointType& type)
{
    const int value = static_cast<int>(type);
    if (value < 0 || value > 5)
        return nullptr;
    return symbolShapeSlot(value == 0 ? 0 : value - 1);
}

void SymbolResource::destroySimpleSymbolGeometry()
{
    for (int i = 0; i < 5; ++i) {
        const Geometries::Geometry*& slot = symbolShapeSlot(i);
        GeometryFactory::destoryGeometry(slot);
        slot = nullptr;
    }
}

} // namespace GraphicsKit
} // namespace Vel
