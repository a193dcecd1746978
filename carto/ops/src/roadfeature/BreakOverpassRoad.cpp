/*
 * Cuts gaps into roads where they meet through roads at overpass points, and writes the road
 * layers out again. exportResultData() drives the run: it has one topology built from the road
 * layers, finds nodes that lie on an overpass point, and shortens the arcs of the break layers
 * there by half the through road's width. The shortened arcs then replace the old ones in the
 * topology, from which road layer i is written to result layer i. Layers, flags and tolerances
 * must be set before the topology is built, because a topology that exists is used as it stands.
 */
#include <CartoOps/roadfeature/BreakOverpassRoad.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Prefix of the errors that exportResultData() reports through LastError.
constexpr const char* kBreakOverpass = "overpass road break";
constexpr int kBreakProcessType = 63;
constexpr unsigned char kBreakLinkArcStyle = 7;
// How far a node may lie from an overpass point and still be on it.
constexpr double kBreakPointTolerance = 0.5;
// Passed to updateInsertArc() when the shortened arcs go back into the topology.
constexpr double kBreakInsertTolerance = 0.2;

// The stored value is an index into the list of overpass points, so a hit leads back to the point
// itself for the closer test.
typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> BreakPointTree;

// The line without its first stretch of the given length, in the line's
// own direction; empty when the stretch is not shorter than the line.
std::vector<Point> breakCutFromStart(const std::vector<Point>& points, double length)
{
    // Example: for (0,0), (10,0), (10,10) and length 12, the first segment brings walked to 10. On
    // the second, t is (12 - 10) / 10 = 0.2, so the result is (10,2), (10,10).
    double walked = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double segment = Point::Distance(points[i], points[i + 1], true);
        // The comparison is strict, so a stretch exactly as long as the line never gets in here
        // and the line comes back empty.
        if (walked + segment > length) {
            const double t = segment > 0.0 ? (length - walked) / segment : 0.0;
            std::vector<Point> kept;
            // The new first vertex is interpolated from x and y alone; the vertices after it are
            // copied unchanged.
            kept.emplace_back(points[i].getX() + t * (points[i + 1].getX() - points[i].getX()),
                              points[i].getY() + t * (points[i + 1].getY() - points[i].getY()));
            kept.insert(kept.end(), points.begin() + static_cast<long>(i) + 1, points.end());
            return kept;
        }
        walked += segment;
    }
    return std::vector<Point>();
}

} // namespace

// Matches the create() call in the constructor: the check goes back through its own destroy()
// instead of a plain delete.
void BreakOverpassRoad::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

BreakOverpassRoad::BreakOverpassRoad() : m_check(OverlayOps::DataSpatialCheck::create()) {}

BreakOverpassRoad::~BreakOverpassRoad() = default;

// Returns null both when the allocation fails and when the check could not be created. The other
// methods use m_check without testing it and rely on this.
BreakOverpassRoad* BreakOverpassRoad::create()
{
    BreakOverpassRoad* op = new (std::nothrow) BreakOverpassRoad();
    if (op != nullptr && !op->m_check) {
        delete op;
        return nullptr;
    }
    return op;
}

// Sets the caller's pointer to null as well; a pointer that is already null is accepted, since
// deleting null does nothing.
void BreakOverpassRoad::destroy(BreakOverpassRoad*& op)
{
    delete op;
    op = nullptr;
}

// The store goes to the check and to m_roadStores in the same step, which keeps both in the same
// order. The export needs that, as it pairs layer ids with road positions.
void BreakOverpassRoad::addOriginDataStore(DataStore* store, bool breakRoads, double roadWidth)
{
    if (store == nullptr)
        return;
    m_check->addOriginDataStore(store);
    m_roadStores.push_back(store);
    // emplace keeps an existing entry, so adding a store again changes neither its flag nor its
    // width.
    m_breakFlags.emplace(store, breakRoads);
    m_roadWidths.emplace(store, roadWidth);
}

void BreakOverpassRoad::addOriginDataStorePoint(DataStore* store)
{
    if (store != nullptr)
        m_pointStores.push_back(store);
}

void BreakOverpassRoad::addResultDataStoreLine(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

void BreakOverpassRoad::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

double BreakOverpassRoad::getFuzzyTolerance() const
{
    return m_check->getFuzzyTolerance();
}

void BreakOverpassRoad::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

double BreakOverpassRoad::getIntersectionEpsilon() const
{
    return m_check->getIntersectionEpsilon();
}

void BreakOverpassRoad::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

double BreakOverpassRoad::getRedundancyVertexTolerance() const
{
    return m_check->getRedundancyVertexTolerance();
}

void BreakOverpassRoad::setSplitArcCheckDuplicate(bool value)
{
    m_check->setSplitArcCheckDuplicate(value);
}

void BreakOverpassRoad::setPrecision(int value)
{
    m_check->setPrecision(value);
}

Topology* BreakOverpassRoad::getTopology() const
{
    return m_check->getTopology();
}

// Does nothing once a topology exists, so a caller may build it early and exportResultData() will
// go on with that one.
void BreakOverpassRoad::buildTopology()
{
    if (m_check->getTopology() != nullptr)
        return;
    // Process type, FID links and arc style have to be set before the build that uses them.
    m_check->setTopoProcessType(kBreakProcessType);
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kBreakLinkArcStyle);
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
}

void BreakOverpassRoad::reset()
{
    m_check->clearTopology(false);
    m_check->clearDataStores();
    m_roadStores.clear();
    m_resultStores.clear();
    // Flags and widths are keyed by store pointer; dropping them with the layers lets a store that
    // is added again receive new values.
    m_breakFlags.clear();
    m_roadWidths.clear();
}

// Missing layers, a missing topology and a failed update or write return false with LastError set.
// Finding no overpass is no error: the roads are then written without gaps.
bool BreakOverpassRoad::exportResultData()
{
    if (m_resultStores.empty() || m_roadStores.empty() || m_pointStores.empty())
        return LastError::fail(kBreakOverpass, "no result, road or overpass point layer set");
    // Checked before anything is written: the builder pairs by position.
    if (m_resultStores.size() < m_roadStores.size())
        return LastError::fail(kBreakOverpass, "fewer result layers than road layers");
    buildTopology();
    Topology* topology = m_check->getTopology();
    if (topology == nullptr)
        return LastError::fail(kBreakOverpass, LastError::has() ? LastError::text()
                                                                : std::string("the road topology was not built"));

    // The points are copied by value, because each feature is destroyed as soon as it has been
    // read. Geometries other than points and multipoints are passed over.
    std::vector<Point> overpasses;
    for (DataStore* store : m_pointStores) {
        if (store->GetFeatureSchema() == nullptr)
            continue;
        // From the first feature, whatever an earlier reader left.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* geometry = feature->GetGeometry();
            if (const auto* point = dynamic_cast<const Point*>(geometry))
                overpasses.push_back(*point);
            else if (const auto* points = dynamic_cast<const Geometries::MultiPoint*>(geometry))
                for (std::size_t i = 0; i < points->getCount(); ++i)
                    overpasses.push_back(points->getPoint(i));
            Feature::DestroyFeature(feature);
        }
        // Leaves the store rewound for the next reader.
        store->ResetReading();
    }
    BreakPointTree tree;
    for (std::size_t i = 0; i < overpasses.size(); ++i) {
        const double at[2] = {overpasses[i].getX(), overpasses[i].getY()};
        // A point goes in as a rectangle whose two corners coincide.
        tree.insertRect(at, at, i);
    }

    // Layer ids are positions among the builder's origin stores.
    const StoreList& origins = m_check->getOriginDataStores();
    // Flags and widths are laid out by layer id once, so the node loop needs no map lookups. An
    // origin store without an entry counts as a through layer of width 0.
    std::vector<bool> breakLayer(origins.size(), false);
    std::vector<double> layerWidth(origins.size(), 0.0);
    for (std::size_t i = 0; i < origins.size(); ++i) {
        const auto flag = m_breakFlags.find(origins[i]);
        breakLayer[i] = flag != m_breakFlags.end() && flag->second;
        const auto width = m_roadWidths.find(origins[i]);
        layerWidth[i] = width != m_roadWidths.end() ? width->second : 0.0;
    }
    // Gives -1 for an id outside the origin stores; callers must test for it before using the
    // result as an index.
    const auto layerOf = [&](const TopoArc* arc) -> long {
        const long id = arc->getLayerID();
        return id >= 0 && static_cast<std::size_t>(id) < origins.size() ? id : -1;
    };

    // The cut line of every arc cut so far (in the arc's own direction),
    // in the order the arcs were first cut; an empty line removes the arc.
    std::vector<TopoArc*> cutArcs;
    // Runs parallel to cutArcs. The topology stays untouched while its nodes are walked, and an
    // arc cut at both ends loses both stretches from the same copy: length 100 with cuts of 6 and
    // 10 leaves 84.
    std::vector<std::vector<Point>> cutLines;
    std::vector<std::size_t> hits;
    for (std::size_t n = 0; n < topology->getTopoNodesSize(); ++n) {
        TopoNode* node = topology->getTopoNode(n);
        // A break road and a through road take at least two spokes.
        if (node == nullptr || node->getArcSpokeSize() < 2)
            continue;
        const Point at = node->getPoint();
        const double low[2] = {at.getX() - kBreakPointTolerance, at.getY() - kBreakPointTolerance};
        const double high[2] = {at.getX() + kBreakPointTolerance, at.getY() + kBreakPointTolerance};
        hits.clear();
        tree.searchRect(low, high, hits);
        // The tree search only narrows the candidates to a square around the node; Point::Equal
        // decides.
        if (std::none_of(hits.begin(), hits.end(), [&](std::size_t i) {
                return Point::Equal(at, overpasses[i], kBreakPointTolerance);
            }))
            continue;
        std::size_t breakCount = 0;
        std::size_t throughCount = 0;
        double throughWidth = 0.0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            const long layer = spoke != nullptr ? layerOf(spoke) : -1;
            if (layer < 0)
                continue;
            if (breakLayer[static_cast<std::size_t>(layer)]) {
                ++breakCount;
            } else {
                ++throughCount;
                throughWidth = std::max(throughWidth, layerWidth[static_cast<std::size_t>(layer)]);
            }
        }
        // A gap needs both kinds of road at the node; where only one kind meets, nothing is cut.
        if (breakCount == 0 || throughCount == 0)
            continue;
        // Each crossing is cut by its own through roads' width; the
        // setting serves only where they have none.
        const double halfWidth = (throughWidth > 0.0 ? throughWidth : m_roadWidth) * 0.5;
        // A second pass is needed because the width is known only after all spokes have been
        // looked at.
        for (TopoArc* spoke : node->getArcSpokes()) {
            const long layer = spoke != nullptr ? layerOf(spoke) : -1;
            if (layer < 0 || !breakLayer[static_cast<std::size_t>(layer)] || spoke->getLineString() == nullptr)
                continue;
            // If the arc is new, slot equals the old size, which is just where the two push
            // operations place it.
            std::size_t slot = std::find(cutArcs.begin(), cutArcs.end(), spoke) - cutArcs.begin();
            if (slot == cutArcs.size()) {
                cutArcs.push_back(spoke);
                const auto& points = spoke->getLineString()->getPoints();
                cutLines.emplace_back(points.begin(), points.end());
            }
            std::vector<Point>& line = cutLines[slot];
            // An earlier cut has already used up this line; it stays empty and the arc will be
            // removed.
            if (line.size() < 2)
                continue;
            // The cut works from the start, so a line that ends at the node is reversed, cut and
            // reversed back. For a loop listed twice among the spokes, the first cut moves its
            // front off the node, and the second then takes the other end.
            const bool fromEnd = !(line.front() == at) && line.back() == at;
            if (fromEnd)
                std::reverse(line.begin(), line.end());
            line = breakCutFromStart(line, halfWidth);
            if (fromEnd)
                std::reverse(line.begin(), line.end());
        }
    }

    if (!cutArcs.empty()) {
        Algorithm::AlgorithmVectorT<TopoArc*> removed;
        Algorithm::AlgorithmVectorT<TopoArc*> replacements;
        for (std::size_t i = 0; i < cutArcs.size(); ++i) {
            removed.push_back(cutArcs[i]);
            // The arc is already listed for removal; without a replacement it disappears from the
            // roads.
            if (cutLines[i].size() < 2)
                continue;
            Geometries::GeoVectorT<Point> points;
            for (const Point& point : cutLines[i])
                points.push_back(point);
            TopoArc* replacement = TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true);
            if (replacement == nullptr)
                continue;
            // Copies the old arc's properties while that arc is still in the topology.
            replacement->setProperty(cutArcs[i], true, true);
            replacements.push_back(replacement);
        }
        // The old arcs leave before the new ones arrive, since each replacement runs along the arc
        // it stands for.
        TopoUpdateInfo removal = topology->updateRemoveArc(removed, true);
        topology->updateArcPostProcess(removal);
        if (!replacements.empty()) {
            TopoUpdateInfo inserted = topology->updateInsertArc(replacements, true, kBreakInsertTolerance);
            // Read before the post-processing is handed the same update record.
            const bool refused = inserted.addedArcs->empty();
            topology->updateArcPostProcess(inserted);
            if (refused)
                return LastError::fail(kBreakOverpass, "the topology took none of the cut roads");
        }
    }

    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_roadStores);
    // Only as many result layers as there are road layers are passed on; extra ones stay
    // unwritten.
    StoreList results;
    for (std::size_t i = 0; i < m_roadStores.size(); ++i)
        results.push_back(m_resultStores[i]);
    builder.setResultLayers(results);
    builder.setTopology(topology);
    builder.setRestuctEntity(true);
    // Arcs of road layer i go to result layer i, which holds because the check received the roads
    // in this order.
    for (std::size_t i = 0; i < m_roadStores.size(); ++i)
        builder.addTopoInOutLayerID(static_cast<int>(i), static_cast<int>(i));
    if (!builder.restructGeometry())
        return LastError::fail(kBreakOverpass, LastError::has() ? LastError::text()
                                                                : std::string("the result layers were not written"));
    return true;
}

} // namespace CartoKernel
} // namespace Vel
