// DataStoreTopo: writing the net polygons, boundary islands, rebuilt lines
// and label-point polygons of a topology to stores.

#include <OverlayOps/topology/DataStoreTopo.h>

#include "StoreTopoSupport.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopologyStandardize;
using Geometries::Geometry;
using Geometries::GeometryType;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;
using StoreTopoSupport::FeatureHolder;
using StoreTopoSupport::GeometryHolder;

namespace {

// The number of feature ids that topologyLinkLines collects before it reads them from the source
// in one call. With 1200 ids the reads hold 512, 512 and 176.
const std::size_t kFetchBlock = 512;

// The label-point parameters of polygon interior points.
const double kInteriorBalance = 0.65;
const double kInteriorConvexity = 0.85;

// The topology's lists are tidied on first access, which changes no entity:
// reading them through a read-only topology is safe.
Topology& readable(const Topology* topology)
{
    // The cast opens the non-const members of the topology as well. Keep its use to reading lists,
    // and don't read one topology from two threads at once, since the first access may tidy a
    // list.
    return *const_cast<Topology*>(topology);
}

// The standardizer comes from create() and has to go back through destroy(), so the default delete
// of unique_ptr would be the wrong counterpart.
struct StandardizeDeleter {
    void operator()(TopologyStandardize* standardize) const { TopologyStandardize::destroy(standardize); }
};
typedef std::unique_ptr<TopologyStandardize, StandardizeDeleter> StandardizeHolder;

// Prepares the object from which both export methods draw their polygons. The two later steps take
// no argument, so setTopology has to come first.
StandardizeHolder standardized(Topology* topology)
{
    StandardizeHolder standardize(TopologyStandardize::create());
    standardize->setTopology(topology);
    standardize->findBoundaryIslands();
    standardize->mapIslandPolygonAndNetPolygon();
    return standardize;
}

// Writes a copy of each polygon as a feature without attribute values.
template <class Face>
bool writePolygons(DataStore* store, const AlgorithmVectorT<Face*>& faces, bool withIslands, const char* step)
{
    // Lives until the function returns and so spans every insert of the loop.
    StoreTopoSupport::IndexUpdatesOff updatesOff(store);
    // One feature object serves all polygons. Its geometry and id are set anew in each round, so
    // nothing of the former polygon reaches the next insert.
    FeatureHolder feature(Feature::CreateFeature(-1, ""));
    feature->SetFeatureSchema(store->GetFeatureSchema());
    bool complete = true;
    for (const Face* face : faces) {
        if (face == nullptr)
            continue;
        // Both calls are compiled for either type of face, so a new Face type needs both methods
        // even if a caller uses just one of them.
        const Polygon* polygon = withIslands ? face->getPolygonWithIsland() : face->getPolygon();
        if (polygon == nullptr)
            continue;
        // The feature takes over the geometry, so it gets a clone and the face keeps its own
        // polygon.
        feature->SetGeometry(polygon->clone(), true);
        feature->SetFID(-1);
        // A refused polygon doesn't end the loop. A false result therefore means that some
        // polygons are absent, not that the store was left unchanged.
        if (store->InsertFeature(feature.get()) < 0) {
            StoreCore::LastError::setIfNone(step, StoreTopoSupport::storeName(store) + " refused a polygon");
            complete = false;
        }
    }
    return complete;
}

bool checkUpdatable(DataStore* store, const char* step)
{
    if (StoreTopoSupport::allowsUpdate(store))
        return true;
    return StoreCore::LastError::fail(step, StoreTopoSupport::storeName(store) + " may not be updated");
}

// Each arc of the layer's features once; see topologyLinkLines.
std::map<int, std::vector<const TopoArc*> > arcsByFeature(const Topology* topology, int layerId)
{
    // The result borrows its arcs from the topology and must not outlive it. An arc shared by two
    // features of the layer stands in the lists of both.
    std::map<int, std::vector<const TopoArc*> > byFeature;
    for (const TopoArc* arc : readable(topology).getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // A set, because an arc's own id may come up again among its common ids. The arc would
        // then enter the feature's list twice and be joined twice.
        std::set<int> ids;
        if (arc->getLayerID() == layerId)
            ids.insert(arc->getID());
        // The common ids form a flat list of pairs, layer first and feature second. For layer 2,
        // the list {1, 7, 2, 9, 2, 4} adds features 9 and 4. Testing i + 1 against the size keeps
        // an empty list or an unpaired last entry from being read past its end.
        const AlgorithmVectorT<int>& common = arc->getCommonFIDs();
        for (std::size_t i = 0; i + 1 < common.size(); i += 2)
            if (common[i] == layerId)
                ids.insert(common[i + 1]);
        for (int id : ids)
            byFeature[id].push_back(arc);
    }
    return byFeature;
}

// The polygons of the net polygons (with islands when asked), one slot each,
// null for a face without polygon or of area 0, and an R-tree of their
// envelopes designating the slots.
struct PolygonSlots {
    // Owns clones of the polygons. The pointers given out by find stay valid as long as this
    // object lives and the vector's entries are left alone.
    std::vector<GeometryHolder> slots;
    Algorithm::RTree<int> tree;

    PolygonSlots(const Topology* topology, bool withIslands)
    {
        for (const NetPolygon* face : readable(topology).getNetPolygons()) {
            const Polygon* polygon = nullptr;
            if (face != nullptr)
                polygon = withIslands ? face->getPolygonWithIsland() : face->getPolygon();
            // An empty slot keeps the slot number equal to the face's place in the topology's
            // list. With faces {good, null, good} there are three slots, and the tree knows slots
            // 0 and 2.
            if (polygon == nullptr || polygon->getAera() == 0) {
                slots.emplace_back();
                continue;
            }
            const Geometries::Envelope box = polygon->getEnvelope();
            const double low[2] = {box.getMinX(), box.getMinY()};
            const double high[2] = {box.getMaxX(), box.getMaxY()};
            // The size is read before the polygon is appended, so it is the very index the next
            // line fills. Swapping the two statements would make each entry point one slot too
            // far.
            tree.insertRect(low, high, static_cast<int>(slots.size()));
            slots.emplace_back(polygon->clone());
        }
    }

    // The first polygon, in the tree's search order, holding the point.
    const Geometry* find(const Geometries::Point& point)
    {
        // The same array is passed as both corners, which makes the search box a single point.
        const double at[2] = {point.getX(), point.getY()};
        tree.searchRect(at, at, m_hits);
        for (int slot : m_hits) {
            const Geometry* polygon = slots[static_cast<std::size_t>(slot)].get();
            // A tree hit only says that the envelope covers the point. In an L-shaped polygon the
            // notch lies inside the envelope but outside the polygon, hence the exact test. The
            // cast holds because the constructor stores nothing but polygon clones.
            if (polygon != nullptr && static_cast<const Polygon*>(polygon)->containPoint(point))
                return polygon;
        }
        return nullptr;
    }

private:
    // A member rather than a local, so find changes the object: it can't be const, and two
    // searches on one object must not run at the same time.
    std::vector<int> m_hits;
};

// The common body of topologyLinkPolygons and topologyLinkPolygons2. It reads the source once,
// looks up the net polygon under each feature's point or points, and writes the feature's values
// with that polygon as geometry. A point that lies in no polygon writes nothing and doesn't count
// as a failure.
bool linkPolygons(const Topology* topology, DataStore* source, DataStore* result, bool withIslands,
                  bool byInteriorPoints)
{
    const char* const step = byInteriorPoints ? "polygon link by polygons" : "polygon link by label points";
    if (topology == nullptr || readable(topology).getNetPolygonsSize() == 0)
        return StoreCore::LastError::fail(step, "the topology has no net polygon");
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(step, "a source or result layer is missing");
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail(step, StoreTopoSupport::storeName(source) + " has no schema");
    const GeometryType type = schema->GetGeomType();
    // The layer's declared type is checked before the slots are built, so a wrong layer fails
    // before any polygon is cloned.
    const bool accepted = byInteriorPoints
                              ? type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon
                              : type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
    if (!accepted)
        return StoreCore::LastError::fail(step, StoreTopoSupport::storeName(source) + " holds " +
                                                    (byInteriorPoints ? "no polygons" : "no points"));

    PolygonSlots slots(topology, withIslands);
    StoreTopoSupport::IndexUpdatesOff updatesOff(result);
    // The whole layer has to be read, so the position is reset and both filters are replaced by
    // null. They are not put back afterwards; a caller that works with filters on this source must
    // set them again.
    source->ResetReading();
    source->SetAttributeFilter(nullptr);
    source->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    bool complete = true;
    // Changes the feature it is given: schema, geometry and id are replaced, the attribute values
    // stay. It may run several times on one feature, because each call sets the geometry and the
    // id afresh.
    auto write = [&](Feature* feature, const Geometry* polygon) {
        feature->SetFeatureSchema(result->GetFeatureSchema());
        feature->SetGeometry(polygon->clone(), true);
        feature->SetFID(-1);
        if (result->InsertFeature(feature) < 0) {
            StoreCore::LastError::setIfNone(step, StoreTopoSupport::storeName(result) + " refused a polygon");
            complete = false;
        }
    };
    while (Feature* read = source->GetNextFeature()) {
        FeatureHolder feature(read);
        const Geometry* geometry = feature->GetGeometry();
        if (geometry == nullptr)
            continue;
        if (!byInteriorPoints) {
            // The minimum corner of a point's envelope is the point itself. This branch does one
            // lookup, so a feature yields at most one polygon.
            if (const Geometry* polygon = slots.find(geometry->getEnvelope().getMin()))
                write(feature.get(), polygon);
            continue;
        }
        // The layer's type was checked above, but a single feature may still hold another
        // geometry; it is passed over without making the result false.
        const GeometryType own = geometry->getGeometryType();
        if (own != Geometries::GeometryType_Polygon && own != Geometries::GeometryType_MultiPolygon)
            continue;
        Geometries::GeoVectorT<Geometries::Point> points;
        // All points are extracted before the first write. After that write the feature holds
        // another geometry, and the pointer read from it must no longer be used.
        Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(geometry, points, kInteriorBalance,
                                                                                kInteriorConvexity);
        // Each point is looked up on its own. If three points come out and one lies in no polygon,
        // two features are written, both with the values of the same source feature.
        for (const Geometries::Point& point : points)
            if (const Geometry* polygon = slots.find(point))
                write(feature.get(), polygon);
    }
    return complete;
}

} // namespace

bool DataStoreTopo::topologyExportPolygon(Topology* topology, DataStore* first, DataStore* second)
{
    const char* const step = "net polygon export";
    if (topology == nullptr)
        return StoreCore::LastError::fail(step, "no topology was given");
    if (first == nullptr)
        return StoreCore::LastError::fail(step, "no result layer was given");
    if (!checkUpdatable(first, step))
        return false;
    // The second layer is optional. When it may not be updated, the other polygons are left out
    // and the result depends on the first layer alone.
    const bool writeSecond = StoreTopoSupport::allowsUpdate(second);
    StandardizeHolder standardize = standardized(topology);
    AlgorithmVectorT<NetPolygon*> valid, others;
    // Sorts the net polygons into the two lists that go to the first and the second layer.
    standardize->getValidNetPolygons(valid, others);
    bool complete = writePolygons(first, valid, true, step);
    if (writeSecond && !others.empty())
        complete = writePolygons(second, others, true, step) && complete;
    return complete;
}

bool DataStoreTopo::topologyExportIsland(Topology* topology, DataStore* first, DataStore* second)
{
    const char* const step = "boundary island export";
    if (topology == nullptr || topology->getNetPolygonsSize() == 0)
        return StoreCore::LastError::fail(step, "the topology has no net polygon");
    if (first == nullptr && second == nullptr)
        return StoreCore::LastError::fail(step, "no result layer was given");
    StandardizeHolder standardize = standardized(topology);
    bool complete = true;
    // Both layers receive the same islands, and either may be null, though not both. The
    // standardizer is prepared once and serves both rounds.
    for (DataStore* store : {first, second}) {
        if (store == nullptr)
            continue;
        // Each layer is checked just before it is written, so the first may already be filled when
        // the second is turned down.
        if (!checkUpdatable(store, step))
            return false;
        complete = writePolygons(store, standardize->getBoundaryIslands(), false, step) && complete;
    }
    return complete;
}

bool DataStoreTopo::topologyLinkLines(const Topology* topology, int layerId, DataStore* source, DataStore* result)
{
    const char* const step = "line rebuild from arcs";
    if (topology == nullptr || readable(topology).getTopoArcsSize() == 0)
        return StoreCore::LastError::fail(step, "the topology has no arc");
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(step, "a source or result layer is missing");
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail(step, StoreTopoSupport::storeName(source) + " has no schema");
    if (schema->GetGeomType() != Geometries::GeometryType_LineString &&
        schema->GetGeomType() != Geometries::GeometryType_MultiLineString)
        return StoreCore::LastError::fail(step, StoreTopoSupport::storeName(source) + " holds no lines");
    const std::map<int, std::vector<const TopoArc*> > byFeature = arcsByFeature(topology, layerId);
    // An unknown layer id ends here with a message instead of giving an empty result that looks
    // like success.
    if (byFeature.empty())
        return StoreCore::LastError::fail(step, "no arc belongs to layer " + std::to_string(layerId));

    // Owns the rebuilt line of each feature id. An entry may be null when the join gave no
    // geometry; flush passes over such features.
    std::map<int, GeometryHolder> joined;
    for (const auto& entry : byFeature) {
        Geometries::GeoVectorT<const Geometry*> lines;
        // The lines are borrowed from the arcs; only the joined geometry is new and has to be
        // freed.
        for (const TopoArc* arc : entry.second)
            if (arc->getLineString() != nullptr)
                lines.push_back(arc->getLineString());
        Geometry* out = nullptr;
        Algorithm::TopologyEntityBuild::linkTopoArcs(lines, 0.0, out);
        joined[entry.first].reset(out);
    }

    StoreTopoSupport::IndexUpdatesOff updatesOff(result);
    bool complete = true;
    StoreCoreVectorT<int> block;
    // Reads the collected ids from the source, writes each feature with its rebuilt line, and
    // empties the block for the next round.
    auto flush = [&]() {
        StoreCoreVectorT<Feature*> features;
        source->GetFeature(block, features);
        for (Feature* read : features) {
            // Each feature gets its owner at once, so the continue statements below release it
            // too.
            FeatureHolder feature(read);
            if (!feature)
                continue;
            // The feature is matched by its id and not by its place in the block, so the order in
            // which features are returned doesn't matter. This has to happen before the id is set
            // to -1 below.
            auto found = joined.find(feature->FID());
            if (found == joined.end() || !found->second)
                continue;
            feature->SetGeometry(found->second->clone(), true);
            feature->SetFID(-1);
            if (result->InsertFeature(feature.get()) < 0) {
                StoreCore::LastError::setIfNone(step, StoreTopoSupport::storeName(result) + " refused a line");
                complete = false;
            }
        }
        block.clear();
    };
    for (const auto& entry : joined) {
        block.push_back(entry.first);
        if (block.size() == kFetchBlock)
            flush();
    }
    // Writes the rest, which is smaller than a full block. Without this call, up to 511 features
    // would be lost.
    if (!block.empty())
        flush();
    return complete;
}

bool DataStoreTopo::topologyLinkPolygons(const Topology* topology, DataStore* points, DataStore* result,
                                         bool withIslands)
{
    return linkPolygons(topology, points, result, withIslands, false);
}

bool DataStoreTopo::topologyLinkPolygons2(const Topology* topology, DataStore* polygons, DataStore* result,
                                          bool withIslands)
{
    return linkPolygons(topology, polygons, result, withIslands, true);
}

} // namespace OverlayOps
} // namespace Vel
