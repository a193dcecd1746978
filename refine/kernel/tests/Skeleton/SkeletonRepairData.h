#pragma once

// Inputs of the skeleton repair tests and benchmark: the Liechtenstein
// waterways (FID = position), their union buffered by 10 m split into its
// polygons, the lines inside a polygon, a GEOS simplification of a polygon
// and lines cut into pieces. Needs shapelib and GEOS.

#include "../ArcSnap/ArcSnapGeos.h"
#include "SkeletonTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace SkeletonRepairData {

using SkeletonTest::OwnedGeometry;

// The lines keep 10 m from the buffer's outline, and a topology-preserving
// simplification moves the outline by less than its tolerance: at 5 m (or
// 10 m) no line leaves its buffer, at 15 m they do at sharp bends and ends.
constexpr double kRepairDataSimplify = 15.0;

struct RepairDataSet {
    std::vector<OwnedGeometry> lines;  // FID = position
    std::vector<OwnedGeometry> buffers;
    bool present = false;
};

// folder holds waterways.shp; present false when it does not. With a
// window the lines are cut to it first (each piece inside is a line).
inline RepairDataSet repairDataLoad(const std::string& folder, const Geometries::Envelope* window = nullptr)
{
    RepairDataSet out;
    if (!std::filesystem::exists(folder + "/waterways.shp"))
        return out;
    out.present = true;
    KernelTest::ShapeLayerReader waterways(folder, "waterways");
    OwnedGeometry box;
    if (window) {
        const Geometries::Point& a = window->getMin();
        const Geometries::Point& b = window->getMax();
        Geometries::GeoVectorT<Geometries::Point> corners;
        for (const Geometries::Point& p : {a, Geometries::Point(b.getX(), a.getY()), b,
                                           Geometries::Point(a.getX(), b.getY()), a})
            corners.push_back(p);
        box.reset(Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(corners), true));
    }
    Geometries::GeoVectorT<Geometries::Geometry*> copies;
    for (auto& line : waterways.lines()) {
        if (!box) {
            copies.push_back(line->clone());
            out.lines.emplace_back(line.release());
            continue;
        }
        OwnedGeometry cut(GeosBridge::GeometryAlgo::intersection(line.get(), box.get()));
        Geometries::GeoVectorT<const Geometries::Geometry*> pieces;
        if (cut)
            Algorithm::GeometryUtil::getPureGeometry(cut.get(), Geometries::GeometryType_LineString, pieces);
        for (const Geometries::Geometry* piece : pieces) {
            copies.push_back(piece->clone());
            out.lines.emplace_back(piece->clone());
        }
    }
    OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(copies, true));
    OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
    OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(united.get(), 10.0));
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(buffered.get(), Geometries::GeometryType_Polygon, parts);
    for (const Geometries::Geometry* part : parts)
        out.buffers.emplace_back(part->clone());
    return out;
}

inline Geometries::LinearRing* repairDataRingFrom(GEOSContextHandle_t h, const GEOSGeometry* ring)
{
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, ring);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    Geometries::GeoVectorT<Geometries::Point> points;
    for (unsigned i = 0; i < size; ++i) {
        double x = 0;
        double y = 0;
        GEOSCoordSeq_getXY_r(h, sequence, i, &x, &y);
        points.push_back(Geometries::Point(x, y));
    }
    return Geometries::GeometryFactory::createLinearRing(points);
}

// The polygon simplified with GEOS, keeping its topology; null when the
// result is not one polygon.
inline OwnedGeometry repairDataSimplified(const ArcSnapTest::GeosContext& geos, const Geometries::Polygon* polygon,
                                   double tolerance)
{
    GEOSContextHandle_t h = geos.handle();
    GEOSGeometry* source = geos.polygon(polygon);
    GEOSGeometry* simple = GEOSTopologyPreserveSimplify_r(h, source, tolerance);
    GEOSGeom_destroy_r(h, source);
    OwnedGeometry out;
    if (simple && GEOSGeomTypeId_r(h, simple) == GEOS_POLYGON) {
        Geometries::LinearRing* shell = repairDataRingFrom(h, GEOSGetExteriorRing_r(h, simple));
        Geometries::GeoVectorT<Geometries::LinearRing*> holes;
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, simple); ++i)
            holes.push_back(repairDataRingFrom(h, GEOSGetInteriorRingN_r(h, simple, i)));
        out.reset(Geometries::GeometryFactory::createPolygon(shell, holes, true));
    }
    if (simple)
        GEOSGeom_destroy_r(h, simple);
    return out;
}

// The lines (positions) whose envelope meets the polygon's and which
// intersect it.
inline std::vector<int> repairDataLinesIn(const ArcSnapTest::GeosContext& geos, const RepairDataSet& data,
                                   const Geometries::Polygon* polygon)
{
    GEOSContextHandle_t h = geos.handle();
    GEOSGeometry* area = geos.polygon(polygon);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, area);
    const Geometries::Envelope box = polygon->getEnvelope();
    std::vector<int> out;
    for (std::size_t i = 0; i < data.lines.size(); ++i) {
        const auto* line = static_cast<const Geometries::LineString*>(data.lines[i].get());
        if (line->getPointsCount() < 2 || !box.intersect(line->getEnvelope()))
            continue;
        GEOSGeometry* g = geos.line(line);
        if (GEOSPreparedIntersects_r(h, prepared, g) == 1)
            out.push_back(static_cast<int>(i));
        GEOSGeom_destroy_r(h, g);
    }
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, area);
    return out;
}

// Pieces of the line with a gap of cut metres every step metres.
inline std::vector<OwnedGeometry> repairDataCut(const Geometries::LineString* line, double step, double cut)
{
    std::vector<OwnedGeometry> out;
    Geometries::GeoVectorT<Geometries::Point> piece;
    double along = 0.0;
    double nextCut = step;
    bool inGap = false;
    piece.push_back(line->getPoint(0));
    for (std::size_t i = 1; i < line->getPointsCount(); ++i) {
        Geometries::Point a = line->getPoint(i - 1);
        const Geometries::Point& b = line->getPoint(i);
        double length = std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
        while (length > 0.0) {
            const double target = inGap ? nextCut + cut : nextCut;
            if (along + length < target)
                break;
            const double t = (target - along) / length;
            const Geometries::Point p(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
            if (!inGap) {
                piece.push_back(p);
                if (piece.size() >= 2)
                    out.emplace_back(Geometries::GeometryFactory::createLineString(piece));
                piece.clear();
            } else {
                piece.push_back(p);
                nextCut += step;
            }
            inGap = !inGap;
            length -= target - along;
            along = target;
            a = p;
        }
        along += length;
        if (!inGap)
            piece.push_back(b);
    }
    if (!inGap && piece.size() >= 2)
        out.emplace_back(Geometries::GeometryFactory::createLineString(piece));
    return out;
}

} // namespace SkeletonRepairData
} // namespace RefineKernel
} // namespace Vel
