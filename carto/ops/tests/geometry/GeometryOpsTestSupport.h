#pragma once

// Fixtures of the geometry conversion, split, grid and ring tests: the
// layer facade's shapefile layers (FID, "LEN", "name"), geometries built
// from coordinate lists, and layers read back with OGR as one short text
// per feature.

#include "../layer/LayerTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>

#include <ogr_api.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace CartoOpsTests {

using Coords = std::vector<std::pair<double, double>>;

inline Geometries::Polygon* polygonWithHoles(const Coords& exterior, const std::vector<Coords>& holes = {})
{
    Geometries::Polygon* polygon = Geometries::GeometryFactory::createPolygon(ring(exterior), true);
    for (const Coords& hole : holes)
        polygon->addInteriorRing(ring(hole), true);
    return polygon;
}

// The closed square ring of the side at (x, y), counter-clockwise.
inline Coords squareCoords(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

inline Geometries::MultiLineString* multiLine(const std::vector<Coords>& lines)
{
    Geometries::MultiLineString* result = Geometries::GeometryFactory::createMultiLineString();
    for (const Coords& coords : lines) {
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
        for (const auto& point : coords)
            line->appendPoint(point.first, point.second);
        result->addGeometry(line, true);
    }
    return result;
}

inline Geometries::MultiPolygon* multiPolygon(const std::vector<Geometries::Polygon*>& polygons)
{
    Geometries::MultiPolygon* result = Geometries::GeometryFactory::createMultiPolygon();
    for (Geometries::Polygon* polygon : polygons)
        result->addGeometry(polygon, true);
    return result;
}

inline std::string shortNumber(double value)
{
    std::ostringstream text;
    text << std::round(value * 1000.0) / 1000.0;
    return text.str();
}

// One text per feature of an OGR geometry: its kind, parts (rings of a
// polygon) and measure, "POLYGON rings=2 area=96" or
// "MULTILINESTRING parts=2 first=40" (the length of the first part).
inline std::string geometrySummary(OGRGeometryH geometry)
{
    if (geometry == nullptr)
        return "NONE";
    const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(geometry));
    switch (type) {
    case wkbPoint:
        return "POINT " + shortNumber(OGR_G_GetX(geometry, 0)) + " " + shortNumber(OGR_G_GetY(geometry, 0));
    case wkbLineString:
        return "LINESTRING points=" + std::to_string(OGR_G_GetPointCount(geometry))
            + " length=" + shortNumber(OGR_G_Length(geometry));
    case wkbMultiLineString:
        return "MULTILINESTRING parts=" + std::to_string(OGR_G_GetGeometryCount(geometry))
            + " first=" + shortNumber(OGR_G_Length(OGR_G_GetGeometryRef(geometry, 0)));
    case wkbPolygon:
        return "POLYGON rings=" + std::to_string(OGR_G_GetGeometryCount(geometry))
            + " area=" + shortNumber(OGR_G_Area(geometry));
    case wkbMultiPolygon:
        return "MULTIPOLYGON parts=" + std::to_string(OGR_G_GetGeometryCount(geometry))
            + " area=" + shortNumber(OGR_G_Area(geometry));
    default:
        return OGRGeometryTypeToName(type);
    }
}

// Hands every feature of the first layer at the path to visit, in file
// order; false when nothing opens there.
template <class Visit>
bool forEachOgrFeature(const std::string& path, Visit visit)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return false;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        visit(feature);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return true;
}

// The summaries of a layer's features in file order; {"<absent>"} when
// nothing opens at the path.
inline std::vector<std::string> layerSummaries(const std::string& path)
{
    std::vector<std::string> out;
    if (!forEachOgrFeature(path, [&](OGRFeatureH feature) {
            out.push_back(geometrySummary(OGR_F_GetGeometryRef(feature)));
        }))
        return {"<absent>"};
    return out;
}

} // namespace CartoOpsTests
