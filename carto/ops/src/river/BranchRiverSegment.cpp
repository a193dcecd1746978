/*
 * Cuts river surfaces into segments by removing arcs between faces with little river line in them.
 * The wide and narrow stores feed the topology and must be set before it is built; segmentRiver
 * builds it on demand if buildTopology was not called earlier. A Run then gives each face the line
 * length of the river feature it lies in, collects arcs of the short faces and deletes them in one
 * call. The faces left afterwards are written to the destination store.
 */
#include <CartoOps/river/BranchRiverSegment.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kBranchSegment = "branch river segmentation";
// Every clean-up step up to net and island polygons but the simple nodes.
constexpr std::uint64_t kBranchProcessType = 511;

// Lets unique_ptr hand geometries back to the factory instead of calling delete.
struct BranchGeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, BranchGeometryRelease> BranchGeometry;

// Ordering by serial rather than by address keeps the list of deleted arcs in the same order from
// run to run. Arcs with equal serials would count as one.
struct BranchSerialOrder {
    bool operator()(const TopoArc* a, const TopoArc* b) const { return a->getSerial() < b->getSerial(); }
};

} // namespace

void BranchRiverSegment::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

BranchRiverSegment::BranchRiverSegment() : m_check(OverlayOps::DataSpatialCheck::create()) {}

BranchRiverSegment::~BranchRiverSegment() = default;

// Returns either an object with a working check or null. The setters use m_check without testing
// it and rely on this.
BranchRiverSegment* BranchRiverSegment::create()
{
    BranchRiverSegment* op = new (std::nothrow) BranchRiverSegment();
    if (op != nullptr && !op->m_check) {
        delete op;
        return nullptr;
    }
    return op;
}

// The caller's pointer is taken by reference and cleared, so a second call is harmless.
void BranchRiverSegment::destroy(BranchRiverSegment*& op)
{
    delete op;
    op = nullptr;
}

// A null store is ignored and leaves the earlier one in place. The store is also registered with
// the check, which makes its polygons a source of the topology.
void BranchRiverSegment::setDataStoreWide(DataStore* store)
{
    if (store == nullptr)
        return;
    m_wide = store;
    m_check->addOriginDataStore(store);
}

void BranchRiverSegment::setDataStoreNarrow(DataStore* store)
{
    if (store == nullptr)
        return;
    m_narrow = store;
    m_check->addOriginDataStore(store);
}

// The line store is not registered with the check: its lines only measure the rivers and add no
// arcs to the topology.
void BranchRiverSegment::setDataStoreLine(DataStore* store)
{
    if (store != nullptr)
        m_line = store;
}

void BranchRiverSegment::setDstDataStore(DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

// The tolerances go straight to the check. Set them before the topology is built, since
// segmentRiver keeps one that already exists.
void BranchRiverSegment::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void BranchRiverSegment::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void BranchRiverSegment::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

bool BranchRiverSegment::buildTopology()
{
    m_check->setTopoProcessType(kBranchProcessType);
    // The cast gives the null a type, which selects the geometry overload. Success is judged by
    // whether a topology exists afterwards.
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
    if (m_check->getTopology() == nullptr)
        return LastError::fail(kBranchSegment, "the topology of the river surfaces cannot be built");
    return true;
}

// One segmentation: the measured faces of each layer and the arcs chosen
// for deletion.
class BranchRiverSegment::Run {
public:
    Run(BranchRiverSegment& op, Algorithm::Topology& topology) : m_op(op), m_topology(topology) {}

    // Gives each face the length of the whole river feature around its interior point, not of the
    // line inside the face. All faces cut from one feature therefore share one value.
    void measure()
    {
        for (NetPolygon* face : m_topology.getNetPolygons()) {
            if (face == nullptr)
                continue;
            Geometries::Polygon* polygon = face->getPolygon();
            if (polygon == nullptr)
                continue;
            BranchGeometry point(Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon));
            if (!point)
                continue;
            // The store tools relate the feature to the query: the river
            // polygon the point lies in contains it (a polygon is never
            // within a point).
            bool wide = true;
            // The wide store is asked first and the narrow one only when it finds nothing, so
            // where the two overlap the face counts as wide.
            StoreCore::StoreCoreVectorT<int> ids = OverlayOps::DataStoreExtract::spatialFilterQuery(
                m_op.m_wide, point.get(), StoreCore::SpatialOperations_Contains, true);
            if (ids.empty()) {
                wide = false;
                ids = OverlayOps::DataStoreExtract::spatialFilterQuery(m_op.m_narrow, point.get(),
                                                                       StoreCore::SpatialOperations_Contains, true);
            }
            if (ids.empty())
                continue;
            // The store flag is part of the key because both stores may use the same FID. If
            // several features contain the point, the first one returned counts.
            const std::pair<bool, int> key(wide, ids[0]);
            auto known = m_featureLengths.find(key);
            if (known == m_featureLengths.end())
                known = m_featureLengths.emplace(key, featureLength(wide ? m_op.m_wide : m_op.m_narrow, ids[0])).first;
            // First: no measure; second: whether an intersection was found.
            const std::pair<bool, std::pair<bool, double> >& measured = known->second;
            // A feature without geometry, or one that no line meets, puts its faces in neither
            // list. They start no deletion themselves but can still be a neighbour in select.
            if (!measured.first)
                continue;
            const double length = measured.second.second;
            // A face whose lines gave no intersection result is still listed, with length 0, but
            // gets no entry in m_lengths.
            if (measured.second.first)
                m_lengths[face] = length;
            (wide ? m_wideList : m_narrowList).emplace_back(face, length);
        }
    }

    // Marks arcs of the listed faces that are short enough, without changing the topology. It
    // reads m_lengths for neighbours from both layers, so measure must have finished.
    void select(std::vector<std::pair<NetPolygon*, double> >& list)
    {
        if (list.empty() || m_lengths.empty())
            return;
        std::stable_sort(list.begin(), list.end(),
                         [](const std::pair<NetPolygon*, double>& a, const std::pair<NetPolygon*, double>& b) {
                             return a.second < b.second;
                         });
        for (const auto& entry : list) {
            // The limit itself still counts as short here, while a neighbour further down must be
            // strictly below it. With a limit of 100, a face of 100 is examined, but its arcs to
            // one of several neighbours that also has 100 stay.
            if (entry.second > m_op.m_length)
                continue;
            NetPolygon* face = entry.first;
            std::map<std::uint64_t, std::pair<NetPolygon*, std::vector<TopoArc*> > > groups;
            for (TopoArc* arc : face->getTopoArcs()) {
                if (arc == nullptr || arc->getLineString() == nullptr)
                    continue;
                NetPolygon* other = nullptr;
                // An arc with the face on both sides is grouped under the face itself, and that
                // group counts like a neighbour.
                if (arc->getLeftPolygon() == face && arc->getRightPolygon() == face)
                    other = face;
                else if (arc->getLeftPolygon() == face)
                    other = arc->getRightPolygon();
                else if (arc->getRightPolygon() == face)
                    other = arc->getLeftPolygon();
                // With no face on the other side there is nothing to merge with, so the arc joins
                // no group and is not chosen.
                if (other == nullptr)
                    continue;
                // Grouping by the neighbour's serial keeps all arcs shared with one neighbour
                // together, so they go or stay as a whole.
                auto& group = groups[other->getSerial()];
                group.first = other;
                group.second.push_back(arc);
            }
            // A face with a single group gives up those arcs whatever the neighbour's length.
            if (groups.size() == 1) {
                m_selected.insert(groups.begin()->second.second.begin(), groups.begin()->second.second.end());
                continue;
            }
            // With several groups each neighbour is judged alone, and one without a measure counts
            // as 0. For a limit of 50 and neighbours of 30, 80 and no measure, the arcs to the
            // first and third go and those to the second stay.
            for (const auto& group : groups) {
                auto length = m_lengths.find(group.second.first);
                if ((length != m_lengths.end() ? length->second : 0.0) < m_op.m_length)
                    m_selected.insert(group.second.second.begin(), group.second.second.end());
            }
        }
    }

    // Both lists are processed before anything is deleted, so selection works on unchanged faces
    // and arcs.
    void run()
    {
        measure();
        select(m_wideList);
        select(m_narrowList);
        if (m_selected.empty())
            return;
        Algorithm::AlgorithmVectorT<TopoArc*> arcs;
        for (TopoArc* arc : m_selected)
            arcs.push_back(arc);
        m_topology.updateDeleteArc(arcs, true);
    }

private:
    // (measured, (intersected, length)) of one river feature.
    std::pair<bool, std::pair<bool, double> > featureLength(DataStore* layer, int fid)
    {
        Feature* river = layer->GetFeature(fid);
        if (river == nullptr || river->GetGeometry() == nullptr) {
            Feature::DestroyFeature(river);
            return {false, {false, 0.0}};
        }
        // This query only finds candidate lines; the exact share inside the river comes from the
        // intersection below.
        StoreCore::StoreCoreVectorT<int> lines = OverlayOps::DataStoreExtract::spatialFilterQuery(
            m_op.m_line, river->GetGeometry(), StoreCore::SpatialOperations_Intersects, false);
        if (lines.empty()) {
            Feature::DestroyFeature(river);
            return {false, {false, 0.0}};
        }
        bool intersected = false;
        double length = 0.0;
        for (int id : lines) {
            Feature* line = m_op.m_line->GetFeature(id);
            if (line == nullptr)
                continue;
            if (line->GetGeometry() != nullptr) {
                // Cutting the line with the river leaves out what runs beyond the surface. The cut
                // is released before the line feature it came from.
                BranchGeometry cut(GeosBridge::GeometryAlgo::intersection(line->GetGeometry(), river->GetGeometry()));
                if (cut) {
                    intersected = true;
                    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
                    // Only line strings add length. Pieces of 30 and 12 plus a line that merely
                    // touches at a point give 42, and the touch alone would give 0 with
                    // intersected still true.
                    Algorithm::GeometryUtil::getPureGeometry(static_cast<const Geometries::Geometry*>(cut.get()),
                                                             Geometries::GeometryType_LineString, parts);
                    for (const Geometries::Geometry* part : parts)
                        if (const auto* piece = dynamic_cast<const Geometries::LineString*>(part))
                            length += piece->getLength();
                }
            }
            Feature::DestroyFeature(line);
        }
        // The river is released only after the loop, because every cut reads its geometry.
        Feature::DestroyFeature(river);
        return {true, {intersected, length}};
    }

    BranchRiverSegment& m_op;
    Algorithm::Topology& m_topology;
    // Results by (wide store, FID), so a feature split into many faces is measured once. Features
    // without a measure are remembered too.
    std::map<std::pair<bool, int>, std::pair<bool, std::pair<bool, double> > > m_featureLengths;
    // Holds only faces whose feature had an intersection; select reads a missing face as 0.
    std::map<const NetPolygon*, double> m_lengths;
    std::vector<std::pair<NetPolygon*, double> > m_wideList;
    std::vector<std::pair<NetPolygon*, double> > m_narrowList;
    // A set, because two short neighbours can both choose the arc between them.
    std::set<TopoArc*, BranchSerialOrder> m_selected;
};

bool BranchRiverSegment::segmentRiver()
{
    if (m_check->getOriginDataStores().empty() || m_destination == nullptr || m_narrow == nullptr
        || m_wide == nullptr || m_line == nullptr)
        return LastError::fail(kBranchSegment, "the wide, narrow, line and destination layers must all be set");
    // An existing topology is reused. If the build fails, buildTopology has already recorded the
    // error.
    if (m_check->getTopology() == nullptr && !buildTopology())
        return false;
    Algorithm::Topology& topology = *m_check->getTopology();
    // Index updates are off while the polygons are inserted and come back on after the loop, so no
    // return may be added in between.
    m_destination->SetUpdateSpatialIndex(false);
    // The Run is a temporary, so its face and arc pointers are gone before the changed topology is
    // read again.
    Run(*this, topology).run();
    bool written = true;
    for (NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        Geometries::Polygon* polygon = face->getPolygonWithIsland();
        if (polygon == nullptr)
            continue;
        // New features take the schema of the wide store, also for faces that came from the narrow
        // one, and no attribute values are filled in here.
        Feature feature(-1, "", m_wide->GetFeatureSchema());
        feature.SetGeometry(polygon, false);
        // A refused polygon does not stop the loop. The others are still written, and the failure
        // is reported at the end with those left in the destination.
        if (m_destination->InsertFeature(&feature) < 0)
            written = false;
    }
    m_destination->SetUpdateSpatialIndex(true);
    m_destination->ResetReading();
    if (!written)
        return LastError::fail(kBranchSegment, "the destination refused segment polygons");
    return true;
}

} // namespace CartoKernel
} // namespace Vel
