/*
 * Helpers shared by the outline repairs: they take a geometry apart into owned copies, put the
 * parts together again, guard the replacement of a ring and insert the finished feature. Since the
 * parts are copies, callers may change or drop them freely while the source feature stays as read.
 */
#include "RepairParts.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

std::vector<RepairPolygonOwner> repairPolygonsOf(const Geometries::Geometry* geometry)
{
    std::vector<RepairPolygonOwner> polygons;
    if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
        polygons.emplace_back(polygon->clone());
    } else if (const auto* multi = dynamic_cast<const Geometries::MultiPolygon*>(geometry)) {
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (const Geometries::Polygon* member = multi->getPolygon(i))
                polygons.emplace_back(member->clone());
    }
    return polygons;
}

std::vector<RepairLineOwner> repairLinesOf(const Geometries::Geometry* geometry)
{
    std::vector<RepairLineOwner> lines;
    if (geometry == nullptr)
        return lines;
    const Geometries::GeometryType type = geometry->getGeometryType();
    // A linear ring is handled as a line string, so a ring given as a geometry of its own also
    // yields one line.
    if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
        lines.emplace_back(static_cast<const Geometries::LineString*>(geometry)->clone());
    } else if (const auto* multi = dynamic_cast<const Geometries::MultiLineString*>(geometry)) {
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (const Geometries::LineString* member = multi->getLineString(i))
                lines.emplace_back(member->clone());
    }
    return lines;
}

Geometries::Geometry* repairPolygonGeometry(const std::vector<RepairPolygonOwner>& polygons)
{
    // The result is a new geometry for the caller to own, and the list keeps its parts. No part
    // gives null, one gives a plain polygon and two or more give a multi-polygon.
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons.front()->clone();
    Geometries::MultiPolygon* multi = Geometries::GeometryFactory::createMultiPolygon();
    for (const RepairPolygonOwner& polygon : polygons)
        multi->addPolygon(*polygon);
    return multi;
}

Geometries::Geometry* repairLineGeometry(const std::vector<RepairLineOwner>& lines)
{
    if (lines.empty())
        return nullptr;
    if (lines.size() == 1)
        return lines.front()->clone();
    Geometries::MultiLineString* multi = Geometries::GeometryFactory::createMultiLineString();
    // Each line is cloned because the list still owns and later frees its own.
    for (const RepairLineOwner& line : lines)
        multi->addLineString(line->clone(), true);
    return multi;
}

void repairTakeRing(Geometries::LinearRing& ring, const Geometries::LineString& repaired)
{
    if (repaired.getPointsCount() >= 4) {
        // The repaired points are tested as a polygon of their own, without the other rings of the
        // source polygon.
        RepairPolygonOwner alone(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(repaired.getPoints()), true));
        // Only a result of 0 rejects the repair and keeps the old points; any other value lets it
        // through.
        if (GeosBridge::GeometryAlgo::isValid(alone.get()) == 0)
            return;
    }
    // A result with fewer than four points arrives here untested and is taken over on purpose: a
    // hole cut down to 3 points is then removed by repairKeepsPolygon, and an exterior ring that
    // short makes it reject the polygon.
    ring.getPoints() = repaired.getPoints();
}

bool repairKeepsPolygon(Geometries::Polygon& polygon)
{
    const Geometries::LinearRing* exterior = polygon.getExteriorRing();
    if (exterior == nullptr || exterior->getPointsCount() < 4)
        return false;
    // More than a test: holes that are too short are removed from the polygon passed in, last one
    // first so that the indices stay valid.
    for (std::uint64_t h = polygon.getInteriorRingsCount(); h-- > 0;) {
        const Geometries::LinearRing* hole = polygon.getInteriorRing(h);
        if (hole == nullptr || hole->getPointsCount() < 4)
            polygon.removeInteriorRing(h, true);
    }
    return true;
}

bool repairInsert(StoreCore::DataStore* destination, StoreCore::Feature& feature, const std::string& operation)
{
    // Zero counts as success; only a negative result is a refusal.
    if (destination->InsertFeature(&feature) >= 0)
        return true;
    // The name can be null, and appending a null pointer to a string is undefined, so an empty
    // text takes its place.
    const char* name = destination->GetLayerName();
    return StoreCore::LastError::fail(
        operation + " destination layer " + (name != nullptr ? name : ""), "refused a feature");
}

} // namespace CartoKernel
} // namespace Vel
