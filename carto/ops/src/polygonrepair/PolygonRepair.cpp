/*
 * Cleans up the outlines of a polygon layer and writes the result with the source attributes to a
 * destination layer. Each feature is split into polygon copies, their rings go through a fixed
 * chain of repairs, polygons whose outline has collapsed are dropped, and the rest is joined again
 * into one geometry. Ring repair and hole removal run only for deal styles 0 and 2; other styles
 * go straight to the collapse test and the copy.
 */
#include <CartoOps/polygonrepair/PolygonRepair.h>

#include "RepairParts.h"

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <SpatialCalc/LineStringRepairClass.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kPolygonRepairOperation = "polygon outline repair";

using PolygonRepairFeature = std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>;

// The ring repair chain on a working copy of the ring.
void polygonRepairRing(const SpatialCalc::LineStringRepairClass& repair, Geometries::LinearRing& ring, bool hole)
{
    // The chain changes this copy only. The ring gets the result in the last step, which can still
    // refuse it and leave the ring as it was.
    RepairLineOwner work(ring.clone());
    Geometries::LineString* line = work.get();
    repair.PreDealLineString(line);
    repair.DealCircularArcChazhi(line);
    for (int round = 0; round < 2; ++round) {
        repair.DealUSunken(line, hole);
        repair.DealUConvax(line, hole);
        repair.DealVSunken(line, hole);
        repair.DealVConvax(line, hole);
    }
    // Every cut removes a vertex or ends the run, so the point count bounds
    // the rounds.
    for (std::uint64_t round = line->getPointsCount() + 1; round > 0 && repair.DealAcute(line); --round) {
    }
    repair.DealRightAngleStep(line);
    repairTakeRing(ring, *line);
}

} // namespace

PolygonRepair::PolygonRepair() : m_repair(new SpatialCalc::LineStringRepairClass()) {}

PolygonRepair::~PolygonRepair() = default;

PolygonRepair* PolygonRepair::create()
{
    return new (std::nothrow) PolygonRepair();
}

void PolygonRepair::destroy(PolygonRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

// Each entry of the limits list becomes a setter and a getter that go straight to a field of the
// repair object, without a range check. A new entry in the list gets its accessors here with no
// further edit.
#define VEL_POLYGON_REPAIR_DEFINE(stem, field)                                                                 \
    void PolygonRepair::set##stem(double value) { m_repair->field = value; }                                  \
    double PolygonRepair::get##stem() const { return m_repair->field; }
VEL_POLYGON_REPAIR_LIMITS(VEL_POLYGON_REPAIR_DEFINE)
#undef VEL_POLYGON_REPAIR_DEFINE

void PolygonRepair::reset()
{
    // Resets the repair object alone; the source layer, the deal style and the two area limits
    // held by this class stay as set.
    m_repair->Reset();
}

void PolygonRepair::outPutToDstPolygonDataStore(StoreCore::DataStore*& destination)
{
    if (m_source == nullptr || destination == nullptr)
        return;
    const bool repairRings = m_dealStyle == 0 || m_dealStyle == 2;
    // Index updates are off during the inserts and on again after the loop. A failure inside the
    // loop has to leave it with break, since a return would skip that.
    destination->SetUpdateSpatialIndex(false);
    m_source->ResetReading();
    while (StoreCore::Feature* read = m_source->GetNextFeature()) {
        PolygonRepairFeature source(read, &StoreCore::Feature::DestroyFeature);
        std::vector<RepairPolygonOwner> polygons = repairPolygonsOf(source->GetGeometry());
        if (polygons.empty())
            continue;
        for (RepairPolygonOwner& polygon : polygons) {
            // A polygon at or below the area limit is only spared the repair. It stays in the list
            // and is written with its holes.
            if (!repairRings || polygon->getAera() <= m_polygonAreaLimit)
                continue;
            if (Geometries::LinearRing* exterior = polygon->getExteriorRing())
                polygonRepairRing(*m_repair, *exterior, false);
            for (std::uint64_t h = polygon->getInteriorRingsCount(); h-- > 0;) {
                Geometries::LinearRing* hole = polygon->getInteriorRing(h);
                if (hole == nullptr)
                    continue;
                // A limit of 0 turns the removal off. With a limit of 5, a hole of area 5 is
                // removed and a larger one is repaired. The loop runs from the last hole so that a
                // removal does not shift those still to come.
                if (m_islandAreaLimit > 0.0 && hole->getAera() <= m_islandAreaLimit)
                    polygon->removeInteriorRing(h, true);
                else
                    polygonRepairRing(*m_repair, *hole, true);
            }
        }
        // Repair can leave a ring too short to enclose an area, so this test has to follow it.
        for (std::size_t p = polygons.size(); p-- > 0;)
            if (!repairKeepsPolygon(*polygons[p]))
                polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(p));
        if (polygons.empty())
            continue;
        PolygonRepairFeature output(StoreCore::Feature::CreateFeature(-1, ""), &StoreCore::Feature::DestroyFeature);
        output->SetFeatureSchema(destination->GetFeatureSchema());
        output->SetAttributeMap(source->Attributemap());
        output->SetGeometry(repairPolygonGeometry(polygons), true);
        if (!repairInsert(destination, *output, kPolygonRepairOperation))
            break;
    }
    destination->SetUpdateSpatialIndex(true);
    destination->ResetReading();
}

} // namespace CartoKernel
} // namespace Vel
