/*
 * Runs the right-angle simplifier over the lines and polygons of a source layer and writes the
 * results to a destination layer. Each feature is taken apart into copies, simplified piece by
 * piece, put together again and set on a clone of the source feature. Geometries of other types
 * are passed over and write nothing. The area limits are kept in the simplifier, which serves all
 * rings and lines of the run.
 */
#include <CartoOps/polygonrepair/PolygonRepairNew.h>

#include "RepairParts.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kRectRepairOperation = "right-angle outline repair";

using RectRepairFeature = std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>;

// The simplifier on a copy of the ring: false when it removed the ring. A
// ring that comes back self-crossing keeps its source form.
bool rectRepairRing(const RectPolygonSimplify& simplify, Geometries::LinearRing& ring)
{
    Geometries::LineString* work = ring.clone();
    simplify.processRectGeometry(work);
    // The owner is made only after the call because the simplifier can remove the line and set the
    // pointer to null. An owner made earlier would still hold the old pointer and free it again.
    RepairLineOwner owner(work);
    // A closed ring needs four points, as a triangle repeats its first point at the end.
    if (work == nullptr || work->getPointsCount() < 4)
        return false;
    repairTakeRing(ring, *work);
    return true;
}

} // namespace

PolygonRepairNew::PolygonRepairNew() : m_simplify(new RectPolygonSimplify()) {}

PolygonRepairNew::~PolygonRepairNew() = default;

PolygonRepairNew* PolygonRepairNew::create()
{
    return new (std::nothrow) PolygonRepairNew();
}

void PolygonRepairNew::destroy(PolygonRepairNew*& repair)
{
    delete repair;
    repair = nullptr;
}

void PolygonRepairNew::outPutToDstDataStore(StoreCore::DataStore*& destination)
{
    if (m_source == nullptr || destination == nullptr)
        return;
    const double polygonLimit = m_simplify->getPolygonAreaLimit();
    const double islandLimit = m_simplify->getIslandAreaLimit();
    destination->SetUpdateSpatialIndex(false);
    m_source->ResetReading();
    while (StoreCore::Feature* read = m_source->GetNextFeature()) {
        RectRepairFeature source(read, &StoreCore::Feature::DestroyFeature);
        const Geometries::Geometry* geometry = source->GetGeometry();
        if (geometry == nullptr)
            continue;
        Geometries::Geometry* repaired = nullptr;
        switch (geometry->getGeometryType()) {
        case Geometries::GeometryType_LineString:
        case Geometries::GeometryType_MultiLineString: {
            std::vector<RepairLineOwner> lines = repairLinesOf(geometry);
            // Inside the switch, continue belongs to the reading loop, so the whole feature is
            // skipped here.
            if (lines.empty())
                continue;
            for (std::size_t l = lines.size(); l-- > 0;) {
                // Ownership is given up for the call, since the simplifier may remove the line,
                // and taken back if the line survives. Going from the last line down keeps the
                // indices of the remaining ones valid after an erase.
                Geometries::LineString* line = lines[l].release();
                m_simplify->processRectGeometry(line);
                if (line == nullptr)
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(l));
                else
                    lines[l].reset(line);
            }
            repaired = repairLineGeometry(lines);
            break;
        }
        case Geometries::GeometryType_Polygon:
        case Geometries::GeometryType_MultiPolygon: {
            std::vector<RepairPolygonOwner> polygons = repairPolygonsOf(geometry);
            if (polygons.empty())
                continue;
            for (std::size_t p = polygons.size(); p-- > 0;) {
                Geometries::Polygon& polygon = *polygons[p];
                // From a multi-polygon with areas 3 and 20 and a limit of 5 only the second member
                // stays, and it is then returned as a plain polygon.
                if (polygon.getAera() <= polygonLimit) {
                    polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(p));
                    continue;
                }
                // An exterior ring the simplifier removes stays as it was read.
                if (Geometries::LinearRing* exterior = polygon.getExteriorRing())
                    rectRepairRing(*m_simplify, *exterior);
                for (std::uint64_t h = polygon.getInteriorRingsCount(); h-- > 0;) {
                    Geometries::LinearRing* hole = polygon.getInteriorRing(h);
                    if (hole == nullptr)
                        continue;
                    // The size test comes first, so a hole that is to go anyway is not simplified.
                    // Unlike an exterior ring, a hole that the simplifier removes is taken out of
                    // the polygon.
                    if ((islandLimit > 0.0 && hole->getAera() <= islandLimit) || !rectRepairRing(*m_simplify, *hole))
                        polygon.removeInteriorRing(h, true);
                }
            }
            repaired = repairPolygonGeometry(polygons);
            break;
        }
        default:
            continue;
        }
        // The clone brings the source attributes along; only the schema and the geometry are
        // replaced.
        RectRepairFeature output(source->Clone(), &StoreCore::Feature::DestroyFeature);
        output->SetFeatureSchema(destination->GetFeatureSchema());
        if (repaired != nullptr)
            output->SetGeometry(repaired, true);
        // A refused insert ends the run through break, so that index updating is still switched on
        // again below.
        if (!repairInsert(destination, *output, kRectRepairOperation))
            break;
    }
    destination->SetUpdateSpatialIndex(true);
    destination->ResetReading();
}

} // namespace CartoKernel
} // namespace Vel
