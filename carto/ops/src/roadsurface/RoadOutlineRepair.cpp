/*
 * Builds one topology from the road polygon layers and writes the arcs that bound the road area
 * and are not yet covered by existing outline layers. An arc passes a chain of filters: its source
 * layer, the faces on its two sides, a probe square at its middle, and its overlap with the known
 * outlines. A store's position in m_roadPolygons is also the layer id given to the topology, which
 * is how an arc is traced back to a layer marked as outline source. Layers therefore have to be
 * added before outputRoadOutlineData() runs. outputLinesOnTheRoadPolygon() is a separate operation
 * that works on its own lists of layers and copies the lines lying on road polygons.
 */
#include <CartoOps/roadsurface/RoadOutlineRepair.h>

#include "../support/FeatureBlocks.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataStoreTopo.h>
#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <SpatialCalc/GeoSpatialEdit.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using SpatialCalc::GeoSpatialCaculation;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Lines within this distance of a road polygon lie on it.
constexpr double kOutlineOnPolygonDistance = 0.1;

// Geometries are released through the factory instead of a plain delete, so the smart pointer
// needs this deleter.
struct OutlineGeometryRelease {
    void operator()(const Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, OutlineGeometryRelease> OutlineGeometryPtr;

struct OutlineTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Clearing the list afterwards keeps destroyed pointers from being reached again.
void outlineDestroyAll(StoreCoreVectorT<Feature*>& features)
{
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    features.clear();
}

// Only lines have a length here. Null, a point or a polygon gives 0, so an outline that merely
// touches the zone at a point adds nothing to the coverage in isNeededLineString().
double outlineLengthOf(const Geometry* geometry)
{
    if (const auto* line = dynamic_cast<const Geometries::LineString*>(geometry))
        return line->getLength();
    double total = 0.0;
    if (const auto* lines = dynamic_cast<const Geometries::MultiLineString*>(geometry))
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            total += lines->getLineString(i)->getLength();
    return total;
}

// Whether a feature of some store meets the geometry.
bool outlineMeetsAny(const RoadOutlineRepair::StoreList& stores, const Geometry* geometry)
{
    for (DataStore* store : stores)
        if (store != nullptr
            && !OverlayOps::DataStoreExtract::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects,
                                                                 false)
                    .empty())
            return true;
    return false;
}

// A face of positive area whose interior point lies in some road polygon.
bool outlineIsRoadArea(const NetPolygon* face, const RoadOutlineRepair::StoreList& stores)
{
    // The negated comparison also rejects an area that is not a number, which a test for <= 0.0
    // would let through.
    if (face == nullptr || !(face->getAera() > 0.0) || face->getPolygon() == nullptr)
        return false;
    // A point inside the face is tested, not the face itself: a neighbouring polygon that only
    // shares an edge would intersect the face, but does not contain a point of its interior.
    OutlineGeometryPtr inside(GeosBridge::GeometryAlgo::getInteriorPoint(face->getPolygon()));
    return inside && outlineMeetsAny(stores, inside.get());
}

} // namespace

RoadOutlineRepair* RoadOutlineRepair::create()
{
    return new RoadOutlineRepair();
}

void RoadOutlineRepair::destroy(RoadOutlineRepair*& op)
{
    delete op;
    op = nullptr;
}

void RoadOutlineRepair::addRoadPolygonData(DataStore* store, bool outlineSource)
{
    if (store == nullptr)
        return;
    // The index is taken before the store is appended. With two stores already present the new one
    // gets index 2, which is the position it then occupies. Null stores return earlier, so they
    // shift no index.
    if (outlineSource)
        m_outlineSourceLayers.push_back(static_cast<int>(m_roadPolygons.size()));
    m_roadPolygons.push_back(store);
}

void RoadOutlineRepair::addRoadOutlineData(DataStore* store)
{
    if (store != nullptr)
        m_roadOutlines.push_back(store);
}

bool RoadOutlineRepair::outputRoadOutlineData(DataStore* output)
{
    if (output == nullptr)
        return LastError::fail("road outline repair", "no output layer");
    if (m_roadPolygons.empty())
        return LastError::fail("road outline repair", "no road polygon layer");
    // The smart pointer destroys the topology on every return below, so the arcs and faces taken
    // from it must not outlive this method.
    std::unique_ptr<Topology, OutlineTopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionTolerance);
    const StoreCoreVectorT<int> everyFeature;
    for (std::size_t i = 0; i < m_roadPolygons.size(); ++i)
        if (!OverlayOps::DataStoreTopo::insertTopologyData(topology.get(), m_roadPolygons[i], everyFeature,
                                                           static_cast<int>(i), 0, nullptr)) {
            LastError::addContext("road outline repair: road polygon layer " + std::to_string(i));
            return false;
        }
    // The arcs are cut at their intersections and cleaned of duplicates before the faces are
    // built, because the left and right polygons read below depend on arcs that meet only at
    // nodes. An edge shared by two polygons is inserted once by each of them, hence the step for
    // duplicates.
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealPsudoNode();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    topology->buildTopoPolygon();

    GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(m_fuzzyTolerance);
    buffer.setIntersectionEpsilon(m_intersectionTolerance);
    buffer.setGeographic(OverlayOps::DataStoreSetup::isDataStoreGeographic(output));

    BulkInsert writing(output);
    for (TopoArc* arc : topology->getTopoArcs()) {
        // Only arcs of layers marked as outline source go on. If no layer was marked, nothing is
        // written and the method still returns true.
        if (arc == nullptr || arc->getLineString() == nullptr
            || std::find(m_outlineSourceLayers.begin(), m_outlineSourceLayers.end(), arc->getLayerID())
                   == m_outlineSourceLayers.end())
            continue;
        const NetPolygon* left = arc->getLeftPolygon();
        const NetPolygon* right = arc->getRightPolygon();
        // An arc with no face on either side bounds no area and cannot be an outline.
        if (left == nullptr && right == nullptr)
            continue;
        // The area tests need both faces. An arc with a face on one side only goes straight to the
        // overlap test.
        if (left != nullptr && right != nullptr) {
            if (left->getAera() == 0.0 || right->getAera() == 0.0)
                continue;
            // With road on both sides the arc would normally be an inner border, so a small square
            // at its middle decides.
            if (outlineIsRoadArea(right, m_roadPolygons) && outlineIsRoadArea(left, m_roadPolygons)) {
                const Geometries::Point middle = GeoSpatialCaculation::PointOnLine(arc->getLineString(), 0.5);
                // A count of 0 arises when the square lies wholly inside one road polygon, and 2
                // when two polygons meet there; both are inner borders and are dropped. A count of
                // 1, one polygon that covers the square only in part, keeps the arc, and so does 3
                // or more.
                const int count = selectPolygonCount(GeoSpatialCaculation::MakeEnvelope(middle, m_probeDistance));
                if (count == 0 || count == 2)
                    continue;
            }
        }
        if (!isNeededLineString(arc->getLineString(), buffer))
            continue;
        Feature feature(-1, "", output->GetFeatureSchema());
        // The arc stays in the topology with its own line, so the feature gets a copy.
        feature.SetGeometry(arc->getLineString()->clone(), true);
        if (!writing.insert(feature)) {
            LastError::addContext("road outline repair");
            return false;
        }
    }
    return true;
}

// Adds up the length of existing outlines inside a buffer round the line and compares it with a
// share of the line's length. With m_overlapPercent 80 and a line of length 50 the limit is 40;
// parts of 25 and 20 reach 45, so the line is not needed. The sum runs over all outline layers,
// and two outlines on top of each other both count.
bool RoadOutlineRepair::isNeededLineString(const Geometries::LineString* line,
                                           GeometryUtilBufferNormalize& buffer) const
{
    if (line == nullptr)
        return false;
    // Without outline layers, or without a buffer below, nothing can prove the line covered, so it
    // counts as needed.
    if (m_roadOutlines.empty())
        return true;
    OutlineGeometryPtr zone(buffer.getBuffer(line, m_probeDistance));
    if (!zone)
        return true;
    const double enough = m_overlapPercent * 0.01 * line->getLength();
    double covered = 0.0;
    for (DataStore* store : m_roadOutlines) {
        StoreCoreVectorT<int> ids = OverlayOps::DataStoreExtract::spatialFilterQuery(
            store, zone.get(), StoreCore::SpatialOperations_Intersects, false);
        if (ids.empty())
            continue;
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(ids, features);
        for (Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            OutlineGeometryPtr part(GeosBridge::GeometryAlgo::intersection(feature->GetGeometry(), zone.get()));
            covered += outlineLengthOf(part.get());
            // The loop stops as soon as the limit is reached. The whole feature list has to be
            // destroyed here, since the normal release after the loop is skipped.
            if (covered >= enough) {
                outlineDestroyAll(features);
                return false;
            }
        }
        outlineDestroyAll(features);
    }
    return true;
}

// Adds one number per road polygon layer: 0 for no hit, the number of hits when there are several,
// and for a single hit 0 or 1 depending on whether it covers the whole square.
int RoadOutlineRepair::selectPolygonCount(const Geometries::Envelope& envelope) const
{
    OutlineGeometryPtr square(envelope.toPolygon());
    const double squareArea = static_cast<const Geometries::Polygon*>(square.get())->getAera();
    int count = 0;
    for (DataStore* store : m_roadPolygons) {
        StoreCoreVectorT<int> ids = OverlayOps::DataStoreExtract::spatialFilterQuery(
            store, square.get(), StoreCore::SpatialOperations_Intersects, false);
        // With several hits the number itself counts, without asking how much of the square they
        // cover.
        if (ids.size() != 1) {
            count += static_cast<int>(ids.size());
            continue;
        }
        Feature* feature = store->GetFeature(ids[0]);
        if (feature == nullptr || feature->GetGeometry() == nullptr) {
            Feature::DestroyFeature(feature);
            continue;
        }
        const auto* polygon = dynamic_cast<const Geometries::Polygon*>(feature->GetGeometry());
        // The coverage test works on a simple polygon; any other geometry counts as one hit.
        if (polygon == nullptr) {
            count += 1;
            Feature::DestroyFeature(feature);
            continue;
        }
        // Repeated vertices are removed from a copy before the intersection, which leaves the
        // feature's own geometry as it was read.
        Geometries::Polygon* cleaned = static_cast<Geometries::Polygon*>(polygon->clone());
        if (SpatialCalc::GeoSpatialEdit::ExistEqualPoint(cleaned))
            SpatialCalc::GeoSpatialEdit::RemoveEqualPoint(cleaned);
        OutlineGeometryPtr owned(cleaned);
        OutlineGeometryPtr common(GeosBridge::GeometryAlgo::intersection(owned.get(), square.get()));
        // An intersection that falls into several parts, or shrinks to a line or point, is not a
        // Polygon and counts as partial cover. With a square of area 4, a common part of 2.5 adds
        // 1 and a common part of 4 adds 0.
        const auto* piece = dynamic_cast<const Geometries::Polygon*>(common.get());
        // A square wholly inside one road polygon counts as none; one that
        // the polygon only partly covers counts as that one.
        if (piece == nullptr || std::fabs(piece->getAera() - squareArea) > SpatialCalc::ConstValue::ZERO)
            count += 1;
        Feature::DestroyFeature(feature);
    }
    return count;
}

bool RoadOutlineRepair::outputLinesOnTheRoadPolygon(const StoreList& roadPolygons, const StoreList& lines,
                                                    const StoreList& outputs)
{
    if (roadPolygons.empty() || lines.empty() || outputs.empty())
        return LastError::fail("lines on road polygons", "a list of layers is empty");
    // The lists are paired by index: what is kept from lines[i] goes to outputs[i].
    if (lines.size() != outputs.size())
        return LastError::fail("lines on road polygons", "the line and output lists differ in size");
    GeometryUtilBufferNormalize buffer;
    // One buffer serves the whole run, and its geographic setting comes from the first line layer.
    buffer.setGeographic(lines[0] != nullptr && OverlayOps::DataStoreSetup::isDataStoreGeographic(lines[0]));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        DataStore* source = lines[i];
        DataStore* output = outputs[i];
        // A null on either side skips this pair without failing the run.
        if (source == nullptr || output == nullptr)
            continue;
        BulkInsert writing(output);
        // From the start, whatever an earlier reader left.
        source->ResetReading();
        while (Feature* feature = source->GetNextFeature()) {
            bool keep = false;
            if (feature->GetGeometry() != nullptr) {
                // The buffer gives the line an area, so a line running just beside a polygon edge
                // still intersects the polygon.
                OutlineGeometryPtr zone(buffer.getBuffer(feature->GetGeometry(), kOutlineOnPolygonDistance));
                keep = zone && outlineMeetsAny(roadPolygons, zone.get());
            }
            // insert() is tried only for a kept line, so refused means a failed write and not a
            // line that was filtered out. Holding the outcome lets the feature be destroyed before
            // the return.
            const bool refused = keep && !writing.insert(*feature);
            Feature::DestroyFeature(feature);
            if (refused) {
                source->ResetReading();
                LastError::addContext("lines on road polygons");
                return false;
            }
        }
        source->ResetReading();
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
