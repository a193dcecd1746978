// The object and the four steps of the run: river area, cut, topology, link.

#include <HydroKernel/RiverArea/SkeletonLinesToPolygon.h>

#include <HydroKernel/Isolate/IsolateRiver.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/arcedit/TopoArcSemanticShift.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <set>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Geometries::GeometryFactory;

// The topology and the filter last as long as the object, while the two collections are dropped by
// reset() and made again by the first line added after it.
SkeletonLinesToPolygon::SkeletonLinesToPolygon()
    : m_topology(Algorithm::Topology::createTopology()),
      m_existingLineCollection(GeometryFactory::createMultiLineString()),
      m_extractLineCollection(GeometryFactory::createMultiLineString()),
      m_arcFilter(RefineKernel::TopologyArcFilter::create())
{
}

SkeletonLinesToPolygon::~SkeletonLinesToPolygon()
{
    // Must come before the filter is destroyed, because reset() still calls it.
    reset();
    Algorithm::Topology::destroyTopology(m_topology);
    RefineKernel::TopologyArcFilter::destroy(m_arcFilter);
}

SkeletonLinesToPolygon* SkeletonLinesToPolygon::create() { return new SkeletonLinesToPolygon(); }

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void SkeletonLinesToPolygon::destroy(SkeletonLinesToPolygon*& object)
{
    delete object;
    object = nullptr;
}

// Adds an existing line, which the run treats as a target and never cuts. A null line is ignored.
void SkeletonLinesToPolygon::addOrigialLine(Geometries::LineString* line)
{
    if (line == nullptr)
        return;
    if (m_existingLineCollection == nullptr)
        m_existingLineCollection = GeometryFactory::createMultiLineString();
    m_existingLines.push_back(line);
    m_existingLineCollection->addGeometry(line, true);
}

// Adds a line to be cut by the river area and linked back to the existing lines. process() refuses
// to run without at least one.
void SkeletonLinesToPolygon::addExtractLine(Geometries::LineString* line)
{
    if (line == nullptr)
        return;
    if (m_extractLineCollection == nullptr)
        m_extractLineCollection = GeometryFactory::createMultiLineString();
    m_extractLines.push_back(line);
    m_extractLineCollection->addGeometry(line, true);
}

// Reads layer 2, the number buildTopology() gives the extracted lines. The answer reflects the
// last rebuildArcFilter(), so it is empty after reset().
void SkeletonLinesToPolygon::getResultExtractArcs(TopoArcVector& arcs) const
{
    arcs.clear();
    m_arcFilter->searchTopoArcs(2, arcs);
}

void SkeletonLinesToPolygon::getShiftedExtractArcs(TopoArcVector& arcs) const
{
    arcs.clear();
    for (TopoArc* arc : m_shiftedExtractArcs)
        arcs.push_back(arc);
}

// Drops the inputs and results of a run, so lines must be added and the triangulation set again
// before process(). The tolerances aren't touched, and the topology keeps its arcs until
// buildTopology() clears it.
void SkeletonLinesToPolygon::reset()
{
    m_shiftedExtractArcs.clear();
    // Only the pointer is dropped; the triangulation isn't destroyed here.
    m_delaunayTopology = nullptr;
    m_existingLines.clear();
    m_extractLines.clear();
    GeometryFactory::destoryGeometry(m_existingLineCollection);
    m_existingLineCollection = nullptr;
    GeometryFactory::destoryGeometry(m_extractLineCollection);
    m_extractLineCollection = nullptr;
    GeosBridge::GeometryPreparedAlgo::destroy(m_preparedExistingLines);
    GeometryFactory::destoryGeometry(m_bufferGeos);
    m_bufferGeos = nullptr;
    GeometryFactory::destoryGeometry(m_resultExtractLines);
    m_resultExtractLines = nullptr;
    m_extractLayerIDs.clear();
    m_bufferLayerIDs.clear();
    m_existingLayerIDs.clear();
    m_arcFilter->reset();
}

// Runs the steps in their fixed order, each one using what the one before left in the members.
// False after a failed area or cut step still leaves a result: a copy of the uncut extracted
// lines.
bool SkeletonLinesToPolygon::process()
{
    if (m_extractLines.empty() || m_srsPolygon == nullptr || m_delaunayTopology == nullptr)
        return false;
    if (!extractPolygon() || !cutLine()) {
        GeometryFactory::destoryGeometry(m_resultExtractLines);
        m_resultExtractLines = m_extractLineCollection != nullptr ? m_extractLineCollection->clone() : nullptr;
        return false;
    }
    if (!buildTopology())
        return false;
    // The return value isn't used: with no arcs in the topology linkLine() stops early, the lines
    // from cutLine() stay as the result and the run still counts as done.
    linkLine();
    return true;
}

// Builds the river area as the union of the flagged triangles that meet an existing line. False
// means that there is no area to cut with.
bool SkeletonLinesToPolygon::extractPolygon()
{
    if (m_existingLineCollection == nullptr || m_delaunayTopology == nullptr)
        return false;
    GeosBridge::GeometryPreparedAlgo::destroy(m_preparedExistingLines);
    // Prepared once because the same lines are tested against many triangles, and prepared anew in
    // each run because lines may have been added since.
    m_preparedExistingLines = GeosBridge::GeometryPreparedAlgo::create(m_existingLineCollection);
    if (m_preparedExistingLines == nullptr)
        return false;
    // The envelope only narrows the choice; the intersection test below decides.
    Algorithm::DelaunayTopology::TriTopoPolygonList triangles =
        m_delaunayTopology->getTriTopoPolygons(m_existingLineCollection->getEnvelope());
    std::set<const Algorithm::TriTopoPolygon*> seen;
    Geometries::GeoVectorT<Geometries::Geometry*> kept;
    for (const Algorithm::TriTopoPolygon* triangle : triangles) {
        // The list may name a triangle more than once; the set lets it through the first time
        // only.
        if (triangle == nullptr || !triangle->getFlag() || !seen.insert(triangle).second)
            continue;
        Geometries::Polygon* polygon = triangle->toPolygon();
        if (polygon == nullptr)
            continue;
        if (GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedExistingLines, polygon))
            kept.push_back(polygon);
        else
            GeometryFactory::destoryGeometry(polygon);
    }
    GeometryFactory::destoryGeometry(m_bufferGeos);
    m_bufferGeos = nullptr;
    if (kept.empty())
        return false;
    // A lone triangle needs no union and becomes the area itself.
    if (kept.size() == 1) {
        m_bufferGeos = kept[0];
        return true;
    }
    Geometries::GeometryCollection* all = GeometryFactory::createGeometryCollection(kept, true);
    // The union dissolves the edges shared by neighbouring triangles. Otherwise linkLine() would
    // add these inner edges to the topology along with the outline.
    m_bufferGeos = GeosBridge::GeometryAlgo::unaryUnion(all);
    GeometryFactory::destoryGeometry(all);
    return m_bufferGeos != nullptr;
}

// Keeps the parts of the extracted lines outside the river area. A line from 0 to 100 crossing an
// area from 40 to 60 leaves 0 to 40 and 60 to 100, and the new ends at 40 and 60 are those
// linkLine() tries to lengthen.
bool SkeletonLinesToPolygon::cutLine()
{
    if (m_extractLineCollection == nullptr)
        return false;
    if (m_bufferGeos != nullptr) {
        GeometryFactory::destoryGeometry(m_resultExtractLines);
        m_resultExtractLines = GeosBridge::GeometryAlgo::difference(m_extractLineCollection, m_bufferGeos);
    }
    return true;
}

// Loads the existing lines as layer 1 and the cut lines as layer 2, numbers that the later steps
// rely on. An existing line is also given its index in the collection, while the cut lines share
// 0.
bool SkeletonLinesToPolygon::buildTopology()
{
    if (m_resultExtractLines == nullptr)
        return false;
    if (m_topology == nullptr)
        m_topology = Algorithm::Topology::createTopology();
    // These point to arcs of the topology, so they are dropped before it is cleared.
    m_shiftedExtractArcs.clear();
    m_topology->clear(false);
    m_topology->setFuzzyTolerance(m_fuzzyTolerance);
    m_topology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    if (m_existingLineCollection != nullptr)
        for (std::uint64_t i = 0; i < m_existingLineCollection->getCount(); ++i)
            m_topology->addGeometry(m_existingLineCollection->getGeometry(i), int(i), 1, 0, -1);
    m_topology->addGeometry(m_resultExtractLines, 0, 2, 0, -1);
    m_topology->dealNodeArcTopology(std::uint16_t(m_topoProcessType));
    return true;
}

// The filter holds arc pointers and doesn't follow the topology by itself, so it has to be
// refilled after arcs are added, removed or changed and before the next search by layer.
void SkeletonLinesToPolygon::rebuildArcFilter()
{
    m_arcFilter->reset();
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr)
            m_arcFilter->addTopoArc(arc);
    m_arcFilter->buildEntityArcInfo();
}

// Leaves the filter as it was: the caller must rebuild it before searching again. An empty list
// leaves the topology alone.
void SkeletonLinesToPolygon::removeArcs(TopoArcVector& arcs)
{
    if (arcs.empty())
        return;
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(arcs, true);
    m_topology->updateArcPostProcess(info);
}

// Cleans up the arcs and joins them to the existing lines: small isolated trees go first, then
// short free arcs, then the cut ends are lengthened, and last the result is copied out. False
// means an empty topology and an unchanged result.
bool SkeletonLinesToPolygon::linkLine()
{
    if (m_topology == nullptr || m_topology->getTopoArcsSize() == 0)
        return false;

    if (m_riverTreeLengthEpsilon > 0 || m_riverTreeAverageLengthEpsilon > 0) {
        Algorithm::AlgorithmVectorT<TopoArcVector> trees;
        Algorithm::AlgorithmVectorT<double> lengths;
        IsolateRiver::proArcTrees(m_topology, trees, lengths);
        if (!trees.empty() && trees.size() == lengths.size()) {
            TopoArcVector marked;
            for (std::size_t t = 0; t < trees.size(); ++t) {
                const TopoArcVector& tree = trees[t];
                if (tree.empty())
                    continue;
                const double length = lengths[t];
                // Passing either enabled limit is enough. With limits of 100 in total and 30 on
                // average, a tree of length 80 stays with two arcs (average 40) but not with four
                // (average 20).
                const bool remains =
                    (m_riverTreeLengthEpsilon > 0 && length > m_riverTreeLengthEpsilon) ||
                    (m_riverTreeAverageLengthEpsilon > 0 && length / double(tree.size()) > m_riverTreeAverageLengthEpsilon);
                if (remains)
                    continue;
                // One arc of an existing line protects the whole tree, however short it is.
                bool existing = false;
                for (TopoArc* arc : tree)
                    existing = existing || arc->getLayerID() == 1;
                if (!existing)
                    for (TopoArc* arc : tree)
                        marked.push_back(arc);
            }
            removeArcs(marked);
        }
    }

    rebuildArcFilter();
    const int layerCount = int(m_arcFilter->getLayerCount());
    TopoArcVector existing;
    m_arcFilter->searchTopoArcs(1, existing);
    TopoArcVector extracted;
    for (int layer = 2; layer <= layerCount; ++layer)
        m_arcFilter->searchTopoArcs(layer, extracted);

    // Without arcs on both sides there is nothing to link, but the steps after this block still
    // run.
    if (!existing.empty() && !extracted.empty()) {
        if (m_dangleArcLength > 0) {
            TopoArcVector shortArcs;
            for (TopoArc* arc : extracted) {
                if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
                    continue;
                // Both ends must be free. With a limit of 20, an arc of length 12 that touches
                // another arc at one end stays.
                if (arc->getStartNode()->getArcSpokeSize() == 1 && arc->getEndNode()->getArcSpokeSize() == 1 &&
                    arc->getLineString()->getLength() < m_dangleArcLength)
                    shortArcs.push_back(arc);
            }
            removeArcs(shortArcs);
            rebuildArcFilter();
        }
        if (m_extendDistanceEpsilon > 0 && m_bufferGeos != nullptr) {
            // The outline joins the topology as layer 0 for a while, so that the cut ends become
            // the three-spoke nodes getTargetDangleNode() looks for.
            m_topology->addGeometry(m_bufferGeos, 0, 0, 0, -1);
            m_topology->dealNodeArcTopology(std::uint16_t(m_topoProcessType));
            // Both calls below read these sets, so they are filled first; the filter is rebuilt as
            // well because extendArc() searches it for layer 1.
            m_existingLayerIDs.insert(1);
            m_extractLayerIDs.insert(2);
            m_bufferLayerIDs.insert(0);
            rebuildArcFilter();
            TopoNodeVector nodes;
            getTargetDangleNode(nodes, false);
            extendArc(nodes, m_extendDistanceEpsilon, m_extendStyle, false);
            TopoArcVector outline;
            // The outline has served its purpose and is taken out again, except for arcs that
            // carry common feature IDs.
            for (TopoArc* arc : m_topology->getTopoArcs())
                if (arc != nullptr && m_bufferLayerIDs.count(arc->getLayerID()) != 0 && arc->getCommonFIDs().empty())
                    outline.push_back(arc);
            removeArcs(outline);
            rebuildArcFilter();
        }
    }

    if (m_semanticShift) {
        CartoKernel::TopoArcSemanticShift* shift = CartoKernel::TopoArcSemanticShift::create();
        shift->setTopology(m_topology);
        shift->setSplitLayerID(1);
        shift->setComplementary(false);
        shift->process();
        // The arcs are copied to the member before the shift object, which supplies the list, is
        // destroyed.
        for (TopoArc* arc : shift->getDealArcs())
            m_shiftedExtractArcs.push_back(arc);
        CartoKernel::TopoArcSemanticShift::destroy(shift);
        rebuildArcFilter();
    }

    TopoArcVector results;
    m_arcFilter->searchTopoArcs(2, results);
    // The result is made of clones, so it doesn't depend on the arcs of the topology afterwards.
    Geometries::GeoVectorT<Geometries::LineString*> copies;
    for (TopoArc* arc : results)
        if (arc != nullptr && arc->getLineString() != nullptr)
            copies.push_back(arc->getLineString()->clone());
    GeometryFactory::destoryGeometry(m_resultExtractLines);
    m_resultExtractLines = nullptr;
    // The type of the result varies: null without arcs, a plain line string for one, a multi line
    // string for more.
    if (copies.size() == 1)
        m_resultExtractLines = copies[0];
    else if (copies.size() > 1)
        m_resultExtractLines = GeometryFactory::createMultiLineString(copies, true);
    return true;
}

} // namespace HydroKernel
} // namespace Vel
