/*
 * Clones a polygon and its skeleton lines, nodes them together in one topology, and triangulates
 * the space between the arcs inside the polygon and its outline. The calls build on each other:
 * setSourcePolygon and addSkeletonLine fill the inputs, buildTopology cuts them into arcs,
 * cacInOutPolygonArcs sorts those arcs, and buildTriGenerate takes the inside arcs followed by the
 * outline arcs. The position of an arc in that last list is the key that ties triangle vertices
 * back to arcs. Triangle flags are narrowed in stages, and what is still flagged at the end
 * becomes the groups. Groups and index hold plain pointers into the triangulation, so
 * dropTriangulation or reset makes copies of them useless.
 */
#include "SkeletonRepairFrame.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <map>
#include <set>

namespace Vel {
namespace RefineKernel {

namespace {

// Build steps of the repair topology: self-intersections, arc
// intersections, redundant vertices, node fitting, duplicate arcs and
// pseudo nodes; no dangle handling and no faces.
constexpr std::uint16_t kRepairTopologySteps = 0x3F;
// Link-arc style of the repair topology.
constexpr unsigned char kRepairLinkArcStyle = 7;
// Triangle skeleton mode bits the repair triangulation carries.
constexpr unsigned char kSkeletonModeRepair = 0x08;
constexpr unsigned char kSkeletonModeLineTriangles = 0x10;
// Flat slivers: largest angle within 0.0001 of pi, longest edge times 1.1
// above the sum of the other two.
constexpr double kFlatAngleTolerance = 0.0001;
// Edges 10, 6 and 4.5 pass the ratio test, since 11 is above 10.5; edges 10, 6 and 6 do not, since
// 11 is below 12.
constexpr double kFlatRatio = 1.1;

// Falls back to the origin when the extractor yields no point, so that every arc still has a key
// to sort by.
Geometries::Point middlePointOf(const Geometries::LineString* line)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(line, points);
    return points.empty() ? Geometries::Point(0.0, 0.0) : points.front();
}

} // namespace

// The topology exists for the whole life of the frame. Without triangulation the generator stays
// null, and buildTriGenerate and insidePositionsAt test for that.
SkeletonRepairFrame::SkeletonRepairFrame(bool withTriangulation)
    : topology(Algorithm::Topology::createTopology())
{
    if (withTriangulation) {
        triangleGenerate = CartoKernel::TriangleGenerate::create();
        binaryTree = new Algorithm::DelaunayBinaryTree();
    }
}

// The reset comes first because it still works on the topology, the generator and the tree that
// are destroyed after it.
SkeletonRepairFrame::~SkeletonRepairFrame()
{
    reset();
    Algorithm::Topology::destroyTopology(topology);
    CartoKernel::TriangleGenerate::destroy(triangleGenerate);
    delete binaryTree;
}

// The groups and the index go first, as they point at triangles of the generator's triangulation.
// delaunayTopology was obtained from the generator, so it is only set to null here and not
// deleted.
void SkeletonRepairFrame::dropTriangulation()
{
    triangleGroups.clear();
    triangleGroupIndex.clear();
    delaunayTopology = nullptr;
    if (triangleGenerate)
        triangleGenerate->reset();
    if (binaryTree)
        binaryTree->clear();
}

// Leaves the density settings and the polygon's layer id and FID as they were; a later
// setSourcePolygon overwrites the ids.
void SkeletonRepairFrame::reset()
{
    dropTriangulation();
    if (topology)
        topology->clear(false);
    Geometries::GeometryFactory::destoryGeometry(sourcePolygon);
    sourcePolygon = nullptr;
    GeosBridge::GeometryPreparedAlgo::destroy(preparedSourcePolygon);
    for (Geometries::LineString*& line : srsLines)
        Geometries::GeometryFactory::destoryGeometry(line);
    srsLines.clear();
    srsLineIDs.clear();
}

// A null polygon leaves the earlier one in place. The prepared form is built over the frame's own
// clone and not over the argument, so the two must be replaced together.
void SkeletonRepairFrame::setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid)
{
    if (!polygon)
        return;
    Geometries::GeometryFactory::destoryGeometry(sourcePolygon);
    GeosBridge::GeometryPreparedAlgo::destroy(preparedSourcePolygon);
    sourcePolygon = polygon->clone();
    preparedSourcePolygon = GeosBridge::GeometryPreparedAlgo::create(sourcePolygon);
    sourcePolygonLayerID = layerId;
    sourcePolygonFID = fid;
}

// Line and id pair are pushed together because buildTopology reads both lists with one index. The
// pair is stored as (layer id, FID).
void SkeletonRepairFrame::addSkeletonLine(const Geometries::LineString* line, int layerId, int fid)
{
    if (!line)
        return;
    srsLines.push_back(line->clone());
    srsLineIDs.emplace_back(layerId, fid);
}

bool SkeletonRepairFrame::buildTopology(const LineList* extraLines, const IdPairList* extraIds)
{
    if (!sourcePolygon || srsLines.empty())
        return false;
    topology->setMemeoryLinkFIDs(true);
    topology->setLinkArcStyle(kRepairLinkArcStyle);
    // addGeometry is given the FID before the layer id, the reverse of the stored pair, hence
    // second before first. A swap would make arcHasLayer compare layers with FIDs.
    for (std::size_t i = 0; i < srsLines.size(); ++i)
        topology->addGeometry(srsLines[i], srsLineIDs[i].second, srsLineIDs[i].first, 0, -1);
    topology->addGeometry(sourcePolygon, sourcePolygonFID, sourcePolygonLayerID, 0, -1);
    // Stops at the shorter of the two lists, so a line without an id pair is not added.
    if (extraLines && extraIds)
        for (std::size_t i = 0; i < extraLines->size() && i < extraIds->size(); ++i)
            topology->addGeometry((*extraLines)[i], (*extraIds)[i].second, (*extraIds)[i].first, 0, -1);
    topology->dealNodeArcTopology(kRepairTopologySteps);
    return true;
}

std::uint64_t SkeletonRepairFrame::otherLayerSpokeCount(const Algorithm::TopoNode* node, int layerId)
{
    if (!node)
        return 0;
    std::uint64_t count = 0;
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s)
        if (!arcHasLayer(node->getSpoke(s), layerId))
            ++count;
    return count;
}

// An arc that several inputs share has one layer id of its own and the others in the common list,
// which is read in twos with the layer at the even index. For {3, 12, 5, 40} the layers compared
// are 3 and 5; 12 and 40 are passed over.
bool SkeletonRepairFrame::arcHasLayer(const Algorithm::TopoArc* arc, int layerId)
{
    if (arc->getLayerID() == layerId)
        return true;
    const Algorithm::AlgorithmVectorT<int>& pairs = arc->getCommonFIDs();
    for (std::size_t i = 0; i < pairs.size(); i += 2)
        if (pairs[i] == layerId)
            return true;
    return false;
}

bool SkeletonRepairFrame::preparedMeetsLine(const GeosBridge::PreparedGeometry* prepared,
                                            const Geometries::Envelope& box, const Geometries::LineString* line)
{
    if (!prepared || !line)
        return false;
    Geometries::GeoVectorT<Geometries::Point> two(2);
    // A line with fewer than two points has no segment and gives false. The condition adds to j
    // instead of subtracting from the count, which would wrap for an empty line.
    for (std::size_t j = 0; j + 1 < line->getPointsCount(); ++j) {
        const Geometries::Point& a = line->getPoint(j);
        const Geometries::Point& b = line->getPoint(j + 1);
        // The comparisons are strict, so a segment that just touches the box is still tested. With
        // a box from x 10 to 12, a segment from x 2 to 9 is skipped, one from 2 to 10 is not.
        if (std::max(a.getX(), b.getX()) < box.getMinX() || std::min(a.getX(), b.getX()) > box.getMaxX() ||
            std::max(a.getY(), b.getY()) < box.getMinY() || std::min(a.getY(), b.getY()) > box.getMaxY())
            continue;
        two[0] = a;
        two[1] = b;
        Geometries::LineString* segment = Geometries::GeometryFactory::createLineString(two);
        const bool meets = GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, segment);
        // The temporary segment is freed before the result is looked at, so the early return does
        // not leak it.
        Geometries::GeometryFactory::destoryGeometry(segment);
        if (meets)
            return true;
    }
    return false;
}

bool SkeletonRepairFrame::polygonContains(const Geometries::Geometry* geometry) const
{
    return preparedSourcePolygon && geometry &&
           GeosBridge::GeometryPreparedAlgo::preparedcontains(preparedSourcePolygon, geometry);
}

bool SkeletonRepairFrame::polygonContainsPoint(double x, double y) const
{
    Geometries::Point point(x, y);
    return polygonContains(&point);
}

// Each arc is judged by one representative point. That is enough only after buildTopology has cut
// the arcs where they cross the outline; an uncut arc could lie on both sides.
void SkeletonRepairFrame::cacInOutPolygonArcs(TopoArcList& inArcs, TopoArcList& outArcs, TopoArcList& outlineArcs,
                                              const std::set<int>* skipLayers) const
{
    inArcs.clear();
    outArcs.clear();
    outlineArcs.clear();
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (!arc)
            continue;
        // The outline test comes before skipLayers, so an arc shared by a skeleton line and the
        // outline counts as outline even when its other layer is to be skipped.
        if (arcHasLayer(arc, sourcePolygonLayerID)) {
            outlineArcs.push_back(arc);
            continue;
        }
        if (skipLayers) {
            bool skip = false;
            for (int layer : *skipLayers)
                skip = skip || arcHasLayer(arc, layer);
            if (skip)
                continue;
        }
        Geometries::Geometry* point =
            Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(arc->getLineString(), true);
        if (!point)
            continue;
        // A point on the boundary is not strictly contained, so its arc goes to outArcs, as does
        // every arc when no source polygon is set.
        if (polygonContains(point))
            inArcs.push_back(arc);
        else
            outArcs.push_back(arc);
        Geometries::GeometryFactory::destoryGeometry(point);
    }
}

// Keys are computed once per arc before sorting and the result is written back in place. Middle
// points (0,5), (9,2) and (3,5) come out as (3,5), (0,5), (9,2).
void SkeletonRepairFrame::sortArcsByMiddlePoint(TopoArcList& arcs)
{
    std::vector<std::pair<Geometries::Point, Algorithm::TopoArc*>> keyed;
    keyed.reserve(arcs.size());
    for (Algorithm::TopoArc* arc : arcs)
        keyed.emplace_back(middlePointOf(arc->getLineString()), arc);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Compared exactly, without a tolerance: near-equal values treated as ties would not give
        // the consistent ordering the sort requires.
        if (a.first.getY() != b.first.getY())
            return a.first.getY() > b.first.getY();
        return a.first.getX() > b.first.getX();
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        arcs[i] = keyed[i].second;
}

void SkeletonRepairFrame::insidePositionsAt(const Algorithm::TriTopoNode* node, double tolerance,
                                            std::uint64_t inCount, Algorithm::AlgorithmVectorT<double>& values) const
{
    values.clear();
    Algorithm::AlgorithmVectorT<double> recorded;
    if (triangleGenerate && triangleGenerate->searchNodeAttributes(node->getPoint(), recorded, tolerance) &&
        !recorded.empty()) {
        for (double v : recorded)
            if (v >= 0.0 && v < static_cast<double>(inCount))
                values.push_back(v);
        // Returns even when no recorded value was below inCount. Recorded positions replace the
        // vertex's own attribute, which names a single arc and would be incomplete at a junction.
        return;
    }
    const double own = node->getAttribute();
    if (own >= 0.0 && own < static_cast<double>(inCount))
        values.push_back(own);
}

// With three inside and two outline arcs, inCount is 3: the outline arcs enter first with
// attributes 3 and 4, then the inside arcs with 0, 1 and 2. The attribute is the list position and
// not the order of adding. The arcs must be non-null.
void SkeletonRepairFrame::buildTriGenerate(const TopoArcList& arcs, std::uint64_t inCount, bool markLineTriangles)
{
    if (arcs.empty() || !triangleGenerate)
        return;
    CartoKernel::TriangleGenerate& generate = *triangleGenerate;
    generate.setDensityScale(densityScale);
    generate.setDensityThreshold(densityThreshold);
    // Outline arcs first: the constraint count covers only their segments.
    std::uint64_t constrained = 0;
    for (std::size_t i = inCount; i < arcs.size(); ++i) {
        generate.addSourceGeometry(arcs[i]->getLineString(), static_cast<double>(i));
        // An arc of 5 points adds 4 segments; the test for zero keeps the unsigned subtraction
        // from wrapping.
        constrained += arcs[i]->getPointsCount() > 0 ? arcs[i]->getPointsCount() - 1 : 0;
    }
    for (std::size_t i = 0; i < inCount && i < arcs.size(); ++i)
        generate.addSourceGeometry(arcs[i]->getLineString(), static_cast<double>(i));
    generate.setConstrainLineCount(constrained);

    std::map<const Algorithm::TopoArc*, std::size_t, Algorithm::TopoSerialLess> position;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        position.emplace(arcs[i], i);
    // A junction is one vertex but belongs to several arcs, which one attribute cannot express, so
    // all positions are recorded at its point. Nodes with a single spoke need no record. Spokes
    // outside the list, such as outside arcs, are left out.
    for (Algorithm::TopoNode* node : Algorithm::TopologyUtil::getNodesFromArcs(arcs)) {
        if (!node || node->getArcSpokeSize() == 1)
            continue;
        Algorithm::AlgorithmVectorT<double> values;
        for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
            auto found = position.find(node->getSpoke(s));
            if (found != position.end())
                values.push_back(static_cast<double>(found->second));
        }
        if (!values.empty())
            generate.addNodeAttributes(node->getPoint(), values, 0.0);
    }

    generate.buildDelaunayTopo(false, false, false, 2, true, false);
    delaunayTopology = generate.getDelaunayTopology();
    if (!delaunayTopology)
        return;
    Algorithm::DelaunayTopology& triangulation = *delaunayTopology;
    unsigned char mode = triangulation.getTriangleSkeletonMode() | kSkeletonModeRepair;
    if (markLineTriangles)
        mode |= kSkeletonModeLineTriangles;
    triangulation.setTriangleSkeletonMode(mode);

    // Seed flood from the middle of the first inside arc; where that finds no
    // triangle holding the point inside, the centroid test over the polygon.
    Geometries::Point seed(0.0, 0.0);
    bool haveSeed = false;
    if (inCount > 0) {
        Geometries::GeoVectorT<Geometries::Point> points;
        Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(arcs[0]->getLineString(), points);
        if (!points.empty()) {
            seed = points.front();
            haveSeed = true;
        }
    } else if (Geometries::Geometry* interior = GeosBridge::GeometryAlgo::getInteriorPoint(sourcePolygon)) {
        // Only a point can serve as seed. It is copied before the geometry is freed, and any other
        // result leaves the centroid test to set the flags.
        if (const Geometries::Point* p = dynamic_cast<const Geometries::Point*>(interior)) {
            seed = *p;
            haveSeed = true;
        }
        Geometries::GeometryFactory::destoryGeometry(interior);
    }
    Algorithm::TriTopoPolygon* seedTriangle = nullptr;
    if (haveSeed) {
        // A box of zero size, so the search returns just the triangles around the seed;
        // isInteriorPoint then picks the one holding it.
        Geometries::Envelope box(seed.getX(), seed.getY(), seed.getX(), seed.getY());
        for (Algorithm::TriTopoPolygon* t : triangulation.getTriTopoPolygons(box))
            if (t && t->isInteriorPoint(seed)) {
                seedTriangle = t;
                break;
            }
    }
    if (seedTriangle)
        triangulation.setTriangleFlagInGeometry(seedTriangle, true);
    else
        CartoKernel::TriangleGenerate::setTriangleFlagInGeometry(&triangulation, sourcePolygon, true);

    triangulation.setTinyFlatTriangleFlag(true, false, 2, kFlatAngleTolerance, kFlatRatio);
    TriangleList& triangles = triangulation.getTriTopoPolygons();
    // Recorded before line and tip triangles lose their flags, so the bit keeps the full region
    // while the flag goes on to mean what is left of it.
    for (Algorithm::TriTopoPolygon* t : triangles)
        if (t && t->getFlag())
            t->setType(static_cast<unsigned char>(t->getType() + SkeletonRepairFrame::kTypeBuiltFlag));

    // Line triangles: two vertices on one inside arc (an edge along it in
    // particular) lie on the skeleton already.
    const double fuzzy = topology->getFuzzyTolerance();
    std::set<const Algorithm::TriTopoPolygon*> lineTriangles;
    Algorithm::AlgorithmVectorT<double> values;
    for (Algorithm::TriTopoPolygon* t : triangles) {
        if (!t || !t->getFlag())
            continue;
        std::set<double> seen;
        bool repeated = false;
        for (unsigned long long v = 0; v < t->getNodesSize() && !repeated; ++v) {
            insidePositionsAt(t->getNode(v), fuzzy, inCount, values);
            // The set removes repeats within one vertex, so only a position found at two different
            // vertices counts. Vertices with {0}, {0, 2} and {5} repeat 0 and make a line
            // triangle; {0, 0}, {2} and {5} do not.
            std::set<double> here(values.begin(), values.end());
            for (double value : here)
                repeated = repeated || !seen.insert(value).second;
        }
        if (repeated) {
            t->setFlag(false);
            lineTriangles.insert(t);
        }
    }
    // Tip triangles: one inside-arc vertex, the triangle across from it not
    // in the region, and a line triangle beside it.
    TriangleList tips;
    for (Algorithm::TriTopoPolygon* t : triangles) {
        if (!t || !t->getFlag())
            continue;
        const Algorithm::TriTopoNode* giver = nullptr;
        std::size_t count = 0;
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
            insidePositionsAt(t->getNode(v), 0.0, inCount, values);
            if (!values.empty() && count == 0)
                giver = t->getNode(v);
            // Counts positions, not vertices: a junction vertex recorded with {0, 2} gives 2 and
            // rules the triangle out, while {2}, {} and {} gives 1.
            count += values.size();
        }
        if (count != 1 || !giver)
            continue;
        const Algorithm::TriTopoArc* opposite = t->getArcNotOnNode(giver);
        const Algorithm::TriTopoPolygon* across = nullptr;
        bool besideLine = false;
        for (unsigned long long n = 0; n < t->getNeighborPolygonSize(); ++n) {
            const Algorithm::TriTopoPolygon* p = t->getNeighborPolygon(n);
            if (!p)
                continue;
            if (opposite && p->containArc(opposite))
                across = p;
            if (!p->getFlag() && lineTriangles.count(p))
                besideLine = true;
        }
        // No triangle across means that the opposite edge is on the rim of the triangulation,
        // which counts like an unflagged neighbour.
        if ((!across || !across->getFlag()) && besideLine)
            tips.push_back(t);
    }
    // Unflagged only after the search. Doing it inside the loop would let one tip change the
    // neighbour flags that the next triangle is judged by.
    for (Algorithm::TriTopoPolygon* t : tips)
        t->setFlag(false);

    binaryTree->setDelaunayTopology(delaunayTopology);
    TriangleList flagged;
    for (Algorithm::TriTopoPolygon* t : triangles)
        if (t && t->getFlag())
            flagged.push_back(t);
    Algorithm::AlgorithmVectorT<TriangleList> groups;
    if (Algorithm::DelaunayBinaryTree::groupTriTopoPolygons(flagged, groups)) {
        triangleGroups = std::move(groups);
        for (std::size_t g = 0; g < triangleGroups.size(); ++g)
            for (Algorithm::TriTopoPolygon* t : triangleGroups[g])
                triangleGroupIndex[t] = g;
    }
}

} // namespace RefineKernel
} // namespace Vel
