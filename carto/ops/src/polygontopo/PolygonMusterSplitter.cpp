/*
 * Cuts topology faces into centre lines or part polygons and writes them to stores with the
 * attributes of the matched feature. Origin stores go into a spatial check that builds the
 * topology; the face list taken from it goes to the line or polygon calculation, which keeps
 * geometry clones beside (layer index, feature id) matches for the export. The calls must come in
 * that order, since without a built topology the face list is empty and the calculation returns
 * false. The extended class picks small faces inside polygons of marked layers, cuts them out of
 * those polygons and inserts the centre lines into the other layers.
 */
#include <CartoOps/polygontopo/PolygonMusterSplitter.h>

#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <CartoKernel/split/PolygonSplit.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <functional>
#include <new>
#include <set>
#include <string>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Geometries::Geometry;
using Geometries::GeometryDestroyer;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

typedef std::unique_ptr<Geometry, GeometryDestroyer> MusterGeometryPtr;
typedef std::unique_ptr<Feature, void (*)(Feature*)> MusterFeaturePtr;

// Binds a feature from GetFeature to DestroyFeature, so that the early continues and returns of
// the callers release it. A null feature gives an empty pointer, on which the deleter does not
// run.
MusterFeaturePtr musterFeature(Feature* feature)
{
    return MusterFeaturePtr(feature, &Feature::DestroyFeature);
}

bool musterIsPolygonal(const Geometry* geometry)
{
    return geometry != nullptr
        && (geometry->getGeometryType() == Geometries::GeometryType_Polygon
            || geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon);
}

// Breaks the geometry into single parts and adds up the polygons among them, so a multipolygon
// with parts of 30 and 12 gives 42. Parts of another type add nothing, and a geometry without
// polygons gives 0.
double musterArea(const Geometry* geometry)
{
    Geometries::GeoVectorT<const Geometry*> parts;
    Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(geometry, parts);
    double area = 0.0;
    for (const Geometry* part : parts)
        if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(part))
            area += polygon->getAera();
    return area;
}

// The result is false on every path, so that a caller can report and leave in one return
// statement. The layer name may be null and is then left blank in the text.
bool musterRefused(DataStore* store, const std::string& what)
{
    const char* name = store->GetLayerName();
    LastError::setIfNone(std::string("layer ") + (name != nullptr ? name : ""), what);
    return false;
}

} // namespace

void PolygonMusterSplitter::Results::clear()
{
    // The list holds clones made by calculate, so they are destroyed before the pointers are
    // dropped. The matches go with them because both lists are read by the same index.
    for (Geometry* geometry : geometries)
        Geometries::GeometryFactory::destoryGeometry(geometry);
    geometries.clear();
    matches.clear();
}

void PolygonMusterSplitter::CheckDeleter::operator()(DataSpatialCheck* check) const
{
    DataSpatialCheck::destroy(check);
}

PolygonMusterSplitter::PolygonMusterSplitter() : m_builder(DataSpatialCheck::create()) {}

PolygonMusterSplitter::~PolygonMusterSplitter()
{
    clearResultData();
}

PolygonMusterSplitter* PolygonMusterSplitter::create()
{
    // A failed allocation of the object gives null instead of throwing std::bad_alloc, so callers
    // have to test the result.
    return new (std::nothrow) PolygonMusterSplitter();
}

// Takes the pointer by reference and nulls it, so a second call with the same variable deletes
// null and does nothing.
void PolygonMusterSplitter::destroy(PolygonMusterSplitter*& op)
{
    delete op;
    op = nullptr;
}

// The tolerances live in the spatial check. A value set after buildTopology has cached its
// topology does not bring about another build until reset.
void PolygonMusterSplitter::setFuzzyTolerance(double value)
{
    m_builder->setFuzzyTolerance(value);
}

void PolygonMusterSplitter::setIntersectionEpsilon(double value)
{
    m_builder->setIntersectionEpsilon(value);
}

void PolygonMusterSplitter::setRedundancyVertexTolerance(double value)
{
    m_builder->setRedundancyVertexTolerance(value);
}

double PolygonMusterSplitter::getFuzzyTolerance() const
{
    return m_builder->getFuzzyTolerance();
}

double PolygonMusterSplitter::getIntersectionEpsilon() const
{
    return m_builder->getIntersectionEpsilon();
}

double PolygonMusterSplitter::getRedundancyVertexTolerance() const
{
    return m_builder->getRedundancyVertexTolerance();
}

void PolygonMusterSplitter::addOriginDataStore(DataStore* store)
{
    m_builder->addOriginDataStore(store);
}

PolygonMusterSplitter::StoreList PolygonMusterSplitter::getOriginDataStores() const
{
    StoreList stores;
    // Match.first is used as an index into this list by the exports, while the check counts its
    // own entries. The two agree as long as no entry is null, because null entries are left out
    // here.
    for (std::size_t i = 0; i < m_builder->getOriginDataStoreCount(); ++i)
        if (DataStore* store = m_builder->getOriginDataStore(i))
            stores.push_back(store);
    return stores;
}

void PolygonMusterSplitter::buildTopology()
{
    // The topology is built once per reset; further calls keep the faces already handed out.
    if (m_topology != nullptr)
        return;
    // A topology that already has arcs is taken as it stands. Only a missing or empty one is
    // built.
    if (m_builder->getTopology() == nullptr || m_builder->getTopology()->getTopoArcsSize() == 0) {
        // The typed null selects the overload that takes a geometry. A failure only adds context
        // to the last error; callers notice it when the cached topology is null and the later
        // steps return early.
        if (!m_builder->buildTopology(static_cast<const Geometry*>(nullptr), false))
            LastError::addContext("skeleton line topology");
    }
    m_topology = m_builder->getTopology();
}

// Joins the two lists the standardizer returns and then adds the faces neither of them named. The
// pointers belong to the topology and must not be used after reset.
PolygonMusterSplitter::NetPolygonList PolygonMusterSplitter::getValidNetPolygons()
{
    NetPolygonList valid;
    if (m_topology == nullptr)
        return valid;
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(m_topology);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    NetPolygonList second;
    standardize.getValidNetPolygons(valid, second);
    for (NetPolygon* polygon : second)
        valid.push_back(polygon);
    // The walk of the outer shells does not reach the faces of a network
    // held inside another face (river branches enclosing an area in a
    // lake); every bounded face counts, so they follow in topology order.
    std::set<const NetPolygon*> listed(valid.begin(), valid.end());
    // The insert succeeds only for a face not yet listed, which keeps the list free of repeats.
    // With A and B from the standardizer and A, B, C in the topology, the result is A, B, C.
    for (NetPolygon* polygon : m_topology->getNetPolygons())
        if (polygon != nullptr && listed.insert(polygon).second)
            valid.push_back(polygon);
    return valid;
}

// Runs a new kernel object on each face and stores clones of what it made, each with the match of
// its face. Returns false only when no topology is there; faces that yield nothing are passed
// over.
bool PolygonMusterSplitter::calculate(const NetPolygonList& polygons, bool lines)
{
    if (m_topology == nullptr)
        return false;
    // Lines and polygons have separate result sets, so a run for one leaves the other intact. The
    // clearing comes after the topology test, so a call without a topology leaves earlier results
    // as they were.
    Results& results = lines ? m_splitLines : m_splitPolygons;
    results.clear();
    for (NetPolygon* polygon : polygons) {
        if (polygon == nullptr || polygon->getPolygon() == nullptr)
            continue;
        PolygonSplit split;
        split.setSourcePolygon(polygon);
        PolygonSplit::EntityLists ids;
        // Points at a list reached through the split object, which ends with this pass of the
        // loop. That is why the geometries are cloned below rather than kept.
        const PolygonSplit::GeometryList* made = nullptr;
        if (lines) {
            split.calcSkeletonLines();
            made = &split.getSkeletonLines(ids);
        } else {
            split.calcSplitedPolygons();
            made = &split.getSplitedPolygons(ids);
        }
        // A face whose geometries come without any entity list is dropped as a whole, even if
        // lines or polygons were made.
        if (made->empty() || ids.empty())
            continue;
        // Every result of a face answers to the first entity of its first
        // list: the feature the kernel matched the face with.
        Match match(-1, -1);
        // The list holds layer index and feature id as flat pairs: {2, 17, 0, 5} gives the match
        // (2, 17). A shorter list leaves (-1, -1), which the export to one store writes without
        // attributes and the export by layer skips.
        if (ids[0].size() >= 2)
            match = Match(ids[0][0], ids[0][1]);
        for (const Geometry* geometry : *made) {
            if (geometry == nullptr)
                continue;
            // Geometry and match are pushed together, so that index i means the same result in
            // both lists.
            results.geometries.push_back(geometry->clone());
            results.matches.push_back(match);
        }
    }
    return true;
}

bool PolygonMusterSplitter::cacSplitLines(const NetPolygonList& polygons)
{
    return calculate(polygons, true);
}

bool PolygonMusterSplitter::cacSplitPolygons(const NetPolygonList& polygons)
{
    return calculate(polygons, false);
}

// Builds the feature from the result's geometry and, if the match names an existing feature of an
// origin store, from that feature's attributes. A match that is out of range or no longer found is
// no error: the geometry is written without attributes.
bool PolygonMusterSplitter::writeResult(DataStore* store, const Geometry& geometry, const Match& match)
{
    // A fresh feature for every result: a result without a match carries no
    // attributes of the one before it.
    Feature result(-1, "", store->GetFeatureSchema());
    // The feature gets its own clone, so the stored results stay whole and can be exported again.
    result.SetGeometry(geometry.clone(), true);
    const StoreList origins = getOriginDataStores();
    // The sign is tested before the cast, because -1 as an unsigned index would be a huge number.
    // Only then is the list indexed.
    if (match.first >= 0 && static_cast<std::size_t>(match.first) < origins.size() && match.second >= 0) {
        MusterFeaturePtr matched = musterFeature(origins[static_cast<std::size_t>(match.first)]->GetFeature(match.second));
        if (matched != nullptr)
            result.FillWithFeature(matched.get(), false, false);
    }
    // Set after the fill, so that whatever the fill did to the id, the insert sees -1 and not the
    // matched feature's id.
    result.SetFID(-1);
    if (store->InsertFeature(&result) < 0)
        return musterRefused(store, "a split result was refused");
    return true;
}

// Writes all results of one kind into a single store. No store means nothing to write and counts
// as success; the first refused result ends the export, and those inserted before it are not taken
// back here.
bool PolygonMusterSplitter::exportResultData(DataStore* store, bool lines)
{
    if (store == nullptr)
        return true;
    const Results& results = lines ? m_splitLines : m_splitPolygons;
    BulkInsert bulk(store);
    for (std::size_t i = 0; i < results.geometries.size(); ++i)
        if (!writeResult(store, *results.geometries[i], results.matches[i]))
            return false;
    return true;
}

// Sends each result to the destination paired with the origin store its match names. Lists that
// are empty, differ in length or do not pair up completely write nothing and still return true.
bool PolygonMusterSplitter::exportResultData(const StoreList& destinations, const StoreList& sources, bool lines)
{
    if (destinations.size() != sources.size() || destinations.empty())
        return true;
    const StoreList origins = getOriginDataStores();
    // For each origin layer the index of its destination, or -1. With origins A, B, C, sources C,
    // A and destinations X, Y it becomes {1, -1, 0}, and two layers are mapped.
    std::vector<int> destinationOf(origins.size(), -1);
    std::size_t mapped = 0;
    for (std::size_t k = 0; k < origins.size(); ++k) {
        for (std::size_t j = 0; j < sources.size(); ++j) {
            if (sources[j] == origins[k] && destinations[j] != nullptr) {
                destinationOf[k] = static_cast<int>(j);
                ++mapped;
                break;
            }
        }
    }
    // Each destination needs an origin behind it. If one of two sources is not a registered
    // origin, only one layer is mapped and the whole export is left out rather than half done.
    if (mapped != destinations.size())
        return true;
    // One guard for each destination lives through the whole loop, because the results come in
    // face order and may switch between stores from one to the next.
    std::vector<std::unique_ptr<BulkInsert>> bulks;
    for (DataStore* destination : destinations)
        bulks.emplace_back(new BulkInsert(destination));
    const Results& results = lines ? m_splitLines : m_splitPolygons;
    for (std::size_t i = 0; i < results.geometries.size(); ++i) {
        const int layer = results.matches[i].first;
        // Unlike the export to one store, a result without a match has no destination here and is
        // left out.
        if (layer < 0 || static_cast<std::size_t>(layer) >= destinationOf.size() || destinationOf[layer] < 0)
            continue;
        if (!writeResult(destinations[static_cast<std::size_t>(destinationOf[layer])], *results.geometries[i],
                         results.matches[i]))
            return false;
    }
    return true;
}

void PolygonMusterSplitter::clearResultData()
{
    m_splitLines.clear();
    m_splitPolygons.clear();
}

// The cached pointer refers to the topology the check holds, so it is nulled once that is cleared.
// Left in place, it would make the next buildTopology return at once with the old pointer. The
// tolerances are not touched here.
void PolygonMusterSplitter::reset()
{
    m_builder->clearTopology(true);
    m_builder->clearDataStores();
    m_topology = nullptr;
    clearResultData();
}

// ---- PolygonMusterSplitterExt ------------------------------------------------

PolygonMusterSplitterExt::~PolygonMusterSplitterExt() = default;

PolygonMusterSplitterExt* PolygonMusterSplitterExt::create()
{
    return new (std::nothrow) PolygonMusterSplitterExt();
}

void PolygonMusterSplitterExt::destroy(PolygonMusterSplitterExt*& op)
{
    delete op;
    op = nullptr;
}

// Adds the store first and then records its position, so the count already includes it: marking
// the third store records index 2. A null store is never marked.
void PolygonMusterSplitterExt::addOriginDataStore(DataStore* store, bool splitLayer)
{
    PolygonMusterSplitter::addOriginDataStore(store);
    if (splitLayer && store != nullptr)
        m_splitLayers.push_back(static_cast<int>(topologyBuilder().getOriginDataStoreCount()) - 1);
}

// Chooses the faces no larger than the limit whose inner point lies in a polygon feature of a
// marked layer, and remembers a clone of each under that feature for exportResult. A face that
// makes up the whole feature is left out: with an area of 1000 the bound is 999.999999, so a face
// of 40 is chosen and one of 1000 is not.
PolygonMusterSplitter::NetPolygonList PolygonMusterSplitterExt::getValidNetPolygons()
{
    const NetPolygonList faces = PolygonMusterSplitter::getValidNetPolygons();
    NetPolygonList chosen;
    // Without a positive limit or a marked layer nothing is chosen, as opposed to everything. The
    // negated comparison also turns away a NaN limit.
    if (!(m_limitArea > 0.0) || m_splitLayers.empty())
        return chosen;
    for (NetPolygon* face : faces) {
        const Geometries::Polygon* polygon = face != nullptr ? face->getPolygon() : nullptr;
        // Up to and including the limit.
        if (polygon == nullptr || polygon->getAera() > m_limitArea)
            continue;
        // One point stands for the whole face. The faces are cut along the arcs of the layers, so
        // a face is not expected to lie partly in and partly out of a feature.
        const Geometries::Point inner = SpatialCalc::GeoSpatialCaculation::PolygonInnerPoint(polygon);
        bool found = false;
        for (int d : m_splitLayers) {
            if (d < 0 || static_cast<std::size_t>(d) >= topologyBuilder().getOriginDataStoreCount())
                continue;
            DataStore* store = topologyBuilder().getOriginDataStore(static_cast<std::size_t>(d));
            if (store == nullptr)
                continue;
            // The query only gathers candidates: a feature that merely meets the face can be among
            // them, and the point test below decides.
            StoreCore::StoreCoreVectorT<int> fids =
                store->CriteriaQuery("", polygon, StoreCore::SpatialOperations_Intersects);
            const int maxFid = store->GetMaxFeatureID();
            for (int fid : fids) {
                // Ids that cannot name a feature, -1 or above the store's largest id, are dropped
                // before the store is read.
                if (fid == -1 || fid > maxFid)
                    continue;
                MusterFeaturePtr feature = musterFeature(store->GetFeature(fid));
                if (feature == nullptr || !musterIsPolygonal(feature->GetGeometry()))
                    continue;
                Geometries::GeoVectorT<const Geometry*> parts;
                Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(feature->GetGeometry(), parts);
                // A multipolygon holds the face if one of its parts does. Only a return of exactly
                // 1 counts as inside.
                const bool inside = std::any_of(parts.begin(), parts.end(), [&inner](const Geometry* part) {
                    const auto* lake = dynamic_cast<const Geometries::Polygon*>(part);
                    return lake != nullptr && SpatialCalc::GeoSpatialCaculation::PointInPolygon(inner, lake) == 1;
                });
                // A face that is the whole lake is the lake itself, not a small
                // area inside it: a lake is never turned into a line whole.
                if (!inside || polygon->getAera() >= musterArea(feature->GetGeometry()) * (1.0 - 1e-9))
                    continue;
                // By layer and FID: two lake layers may hold equal FIDs.
                const Match match(d, fid);
                // m_matched and m_chosenParts run in parallel, one entry per feature. Several
                // faces in the same feature add their parts to the one entry.
                auto known = std::find(m_matched.begin(), m_matched.end(), match);
                if (known == m_matched.end()) {
                    m_matched.push_back(match);
                    m_chosenParts.emplace_back();
                    // The push may have moved the vector's storage, so the iterator is taken anew
                    // from the end before its position is used.
                    known = m_matched.end() - 1;
                }
                // The face's polygon belongs to the topology, so the part is kept as a clone that
                // takeOutChosenParts can use later.
                m_chosenParts[static_cast<std::size_t>(known - m_matched.begin())].emplace_back(polygon->clone());
                chosen.push_back(face);
                // Ends the search through the layers, so a face held by features of two marked
                // layers is chosen once, for the layer marked first.
                found = true;
                break;
            }
            if (found)
                break;
        }
    }
    return chosen;
}

// Works in two passes over the origin stores: first the chosen parts leave their polygon features,
// then the centre lines are inserted beside the features they were matched with. The origin stores
// themselves are changed, and a failure stops at once without undoing the stores already written.
bool PolygonMusterSplitterExt::exportResult()
{
    const StoreList origins = getOriginDataStores();
    // Store by store: layers that share a file cannot all hold back their
    // spatial index at once.
    for (std::size_t k = 0; k < origins.size(); ++k) {
        const bool written = writeStore(origins[k], [&](DataStore* store) {
            // The matches of all marked layers share one list, so each store picks out its own by
            // layer index.
            for (std::size_t m = 0; m < m_matched.size(); ++m)
                if (m_matched[m].first == static_cast<int>(k) && !takeOutChosenParts(store, m))
                    return false;
            return true;
        });
        if (!written)
            return false;
    }
    const std::vector<Geometry*>& lines = getSplitLines();
    const std::vector<Match>& matches = getLineMatches();
    for (std::size_t k = 0; k < origins.size(); ++k) {
        // Lines go to rivers only: a line matched with a lake (a part
        // without a river) is not written into a polygon layer.
        if (std::find(m_splitLayers.begin(), m_splitLayers.end(), static_cast<int>(k)) != m_splitLayers.end())
            continue;
        const bool written = writeStore(origins[k], [&](DataStore* store) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // Each line is written into the store of its match only. Lines without a feature,
                // or whose feature is no longer found, are passed over without an error.
                if (matches[i].first != static_cast<int>(k) || matches[i].second == -1)
                    continue;
                MusterFeaturePtr river = musterFeature(store->GetFeature(matches[i].second));
                if (river == nullptr)
                    continue;
                Feature line(-1, "", store->GetFeatureSchema());
                // The line takes the attributes of the feature it was matched with; the id is set
                // to -1 afterwards so that it goes in as a feature of its own.
                line.FillWithFeature(river.get(), false, false);
                line.SetGeometry(lines[i]->clone(), true);
                line.SetFID(-1);
                if (store->InsertFeature(&line) < 0)
                    return musterRefused(store, "a centre line was refused");
            }
            return true;
        });
        if (!written)
            return false;
    }
    return true;
}

// Runs the write with the store's index held back and returns its result. On failure the reason is
// saved inside the block and set again after it, because the guard's destructor runs at the
// closing brace.
bool PolygonMusterSplitterExt::writeStore(DataStore* store, const std::function<bool(DataStore*)>& write)
{
    std::string failure;
    {
        BulkInsert bulk(store);
        if (write(store))
            return true;
        failure = LastError::text();
    }
    // Putting the spatial index back may clear the reason the refused
    // write left.
    LastError::set(failure);
    return false;
}

// Subtracts the chosen parts one after another from a clone of the feature's geometry, then
// updates or deletes the feature. An area of 100 with parts of 10 and 5 is left with 85. A feature
// that is missing or not polygonal counts as done.
bool PolygonMusterSplitterExt::takeOutChosenParts(DataStore* store, std::size_t matched)
{
    const int fid = m_matched[matched].second;
    if (fid < 0)
        return true;
    MusterFeaturePtr lake = musterFeature(store->GetFeature(fid));
    if (lake == nullptr || !musterIsPolygonal(lake->GetGeometry()))
        return true;
    // Only the chosen parts leave the lake; a lake left with nothing was
    // wholly one chosen part and goes.
    MusterGeometryPtr rest(lake->GetGeometry()->clone());
    for (const auto& part : m_chosenParts[matched]) {
        // The remainder is replaced only once the difference exists. A null result ends here,
        // before the store has been changed for this feature.
        MusterGeometryPtr less(GeosBridge::GeometryAlgo::difference(rest.get(), part.get()));
        if (less == nullptr)
            return musterRefused(store, "the chosen parts could not be taken out of feature " + std::to_string(fid));
        rest = std::move(less);
    }
    // A difference may leave nothing, or only lines and points; either way no area remains and the
    // feature is deleted. The negated comparison also catches a NaN area.
    if (!musterIsPolygonal(rest.get()) || !(musterArea(rest.get()) > 0.0)) {
        if (!store->DeleteFeature(fid))
            return musterRefused(store, "feature " + std::to_string(fid) + " could not be deleted");
        return true;
    }
    Feature replacement(-1, "", store->GetFeatureSchema());
    replacement.FillWithFeature(lake.get(), true, false);
    // The geometry passes to the feature, so the smart pointer has to let go of it or it would be
    // freed twice.
    replacement.SetGeometry(rest.release(), true);
    if (!store->UpdateFeature(&replacement))
        return musterRefused(store, "feature " + std::to_string(fid) + " could not be updated");
    return true;
}

} // namespace CartoKernel
} // namespace Vel
