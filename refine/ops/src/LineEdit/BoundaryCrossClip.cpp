/*
 * Cuts lines back from the nodes where arcs of different source layers meet, and writes the pieces
 * to separate families of layers. process() builds the topology, records at most one cut near each
 * end of an arc in m_cutTable, turns the records into start, middle and end pieces, and then
 * collects the arcs left uncut. End pieces go to the part line layers, start pieces to the part
 * line point layers, and middles and uncut arcs to the normal line layers. An arc's layer id is
 * its position in m_sources, and the same position selects its epsilons and its output layer.
 */
#include <RefineOps/LineEdit/BoundaryCrossClip.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <utility>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Appends the point unless it repeats the last one: a cut that falls on a
// vertex would otherwise leave a zero-length segment in both pieces.
void clipAppendPoint(LineString::PointVector& points, const Point& point)
{
    // The comparison is exact, without a tolerance, so close but different points are both kept.
    if (!points.empty() && points.back().getX() == point.getX() && points.back().getY() == point.getY())
        return;
    points.push_back(point);
}

bool clipSamePlace(const Point& a, const Point& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY();
}

// Left squared because the values are only compared with each other, which needs no root.
double clipSquaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The point at the fraction t (strictly inside the line) and the index of
// the vertex that begins its segment; false when the walk finds no point
// inside the line (rounding at its ends).
bool clipPointAt(const LineString* line, double t, Point& point, long& index)
{
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t before = none;
    std::size_t after = none;
    point = Algorithm::GeometryAlgorithm::cacPointOnLineString(line, t, before, after, 0.0);
    // The test for none has to come first: none + 1 wraps round to 0 and would pass the range
    // test.
    if (before == none || before + 1 >= line->getPointsCount())
        return false;
    // A cut on an end vertex leaves a piece without length.
    if (clipSamePlace(point, line->getPoint(0)) || clipSamePlace(point, line->getPoint(line->getPointsCount() - 1)))
        return false;
    index = static_cast<long>(before);
    return true;
}

// The features that own the arc, as (layer id, feature id): its own first,
// then those that share it, each once; layers outside the sources are left
// out.
std::vector<std::pair<int, int>> clipIdentities(const TopoArc* arc, std::size_t layerCount)
{
    std::vector<std::pair<int, int>> ids;
    auto add = [&ids, layerCount](int layer, int fid) {
        if (layer < 0 || static_cast<std::size_t>(layer) >= layerCount)
            return;
        const std::pair<int, int> id(layer, fid);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    // An arc of layer 0, feature 5 with the common list 0, 5, 1, 7 gives (0, 5) and (1, 7). The
    // list is read as flat pairs, and an odd value at its end is ignored.
    add(arc->getLayerID(), arc->getID());
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        add(common[k], common[k + 1]);
    return ids;
}

} // namespace

void BoundaryCrossClip::ArcDeleter::operator()(TopoArc* arc) const
{
    TopoArc::destroyArc(arc);
}

BoundaryCrossClip::~BoundaryCrossClip()
{
    reset();
}

// Gives null when there is no memory, so the caller has to test the result.
BoundaryCrossClip* BoundaryCrossClip::create()
{
    return new (std::nothrow) BoundaryCrossClip();
}

void BoundaryCrossClip::destroy(BoundaryCrossClip*& op)
{
    delete op;
    op = nullptr;
}

void BoundaryCrossClip::clearRun()
{
    // The table and the sets name arcs of the topology the reader empties:
    // none of them may outlive it.
    m_cutTable.clear();
    m_cutArcs.clear();
    m_uncutArcs.clear();
    m_endPieces.clear();
    m_startPieces.clear();
    m_middles.clear();
    m_uncutPieces.clear();
}

// The run's records are dropped before the topology check is reset, because they point at its
// arcs. Also called by the destructor.
void BoundaryCrossClip::reset()
{
    clearRun();
    if (auto* check = m_frame.getDataSpatialCheck())
        check->reset(false);
    m_sources.clear();
    m_partLineLayers.clear();
    m_partLinePointLayers.clear();
    m_normalLineLayers.clear();
    m_topology = nullptr;
}

// The frame and m_sources must receive the same layers in the same order, since arc layer ids are
// used as positions in m_sources. A null store is therefore kept out of both.
void BoundaryCrossClip::addSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    m_frame.addSourceLayer(store);
    m_sources.push_back(store);
}

void BoundaryCrossClip::setFuzzyTolerance(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setFuzzyTolerance(value);
}

void BoundaryCrossClip::setIntersectionEpsilon(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setIntersectionEpsilon(value);
}

void BoundaryCrossClip::setRedundancyVertexTolerance(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setRedundancyVertexTolerance(value);
}

bool BoundaryCrossClip::buildTopology()
{
    TopologyOperatorFrame::BuildSettings settings;
    settings.memoryLinkFIDs = true;
    // Layer and name must agree for arcs to be joined at a pseudo node, and
    // so must the feature: an arc joined across two features would be cut
    // and written with one of them, and the other's pieces would carry its
    // attributes.
    settings.linkArcStyle = 0x1 | 0x2 | 0x4;
    settings.processType = 511;
    m_frame.standardBuild(settings);
    m_topology = m_frame.getTopology();
    return m_topology != nullptr;
}

// Turns an epsilon into a distance along the line: 2 at scale 10000 gives 2 * 0.001 * 10000 = 20.
// A result of 0 means no cut, and covers a missing index, a scale of zero or less, and an epsilon
// that is not positive or not a number.
double BoundaryCrossClip::groundDistance(std::size_t index) const
{
    if (index >= m_epsilons.size() || m_scale <= 0 || !(m_epsilons[index] > 0))
        return 0;
    return m_epsilons[index] * 0.001 * m_scale;
}

bool BoundaryCrossClip::process()
{
    LastError::clear();
    clearRun();
    // Layer i uses epsilon 2i for cuts at the end of its arcs and 2i + 1 for cuts at the start, so
    // three layers need six values.
    if (m_epsilons.size() != 2 * m_sources.size())
        return LastError::fail("crossing clip", std::to_string(m_epsilons.size()) + " epsilons for "
                                                    + std::to_string(m_sources.size())
                                                    + " source layers (two are needed per layer)");
    if (!buildTopology())
        return LastError::fail("crossing clip", "no topology has been built");
    for (TopoNode* node : m_topology->getTopoNodes())
        if (node != nullptr)
            clipNodeLinkArcs1(node);
    // The order matters here: getClipRes may take arcs back out of m_cutArcs, and getUnProcessArcs
    // then picks up exactly the arcs not in that set. Both checks of the outputs come before the
    // first export, so a missing layer fails the run with nothing written.
    getClipRes();
    if (!checkFamily(m_endPieces, m_partLineLayers, "part line")
        || !checkFamily(m_startPieces, m_partLinePointLayers, "part line point")
        || !checkFamily(m_middles, m_normalLineLayers, "normal line"))
        return false;
    getUnProcessArcs();
    if (!checkFamily(m_uncutPieces, m_normalLineLayers, "normal line"))
        return false;
    // A source read only in part has left its reason: what could be read is
    // written.
    return exportNewBuildLines(m_endPieces, m_partLineLayers, "part line")
        && exportNewBuildLines(m_startPieces, m_partLinePointLayers, "part line point")
        && exportNewBuildLines(m_middles, m_normalLineLayers, "normal line") && exportUnProcessArcs();
}

// Visited once for each node, so an arc between two crossing nodes is met twice and gets its end
// cut from one and its start cut from the other, both in the same record.
void BoundaryCrossClip::clipNodeLinkArcs1(TopoNode* node)
{
    std::set<int> layers;
    for (const TopoArc* arc : node->getArcSpokes())
        if (arc != nullptr)
            layers.insert(arc->getLayerID());
    // Only a node where at least two layers meet counts as a crossing; arcs of a single layer
    // meeting there are left whole.
    if (layers.size() < 2)
        return;
    for (TopoArc* arc : node->getArcSpokes()) {
        const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
        const int a = arc != nullptr ? arc->getLayerID() : -1;
        if (line == nullptr || line->getPointsCount() < 2 || a < 0
            || static_cast<std::size_t>(a) >= m_sources.size())
            continue;
        const double length = line->getLength();
        // Written as a negation so that a length that is not a number is skipped as well; the
        // length is a divisor below.
        if (!(length > 0))
            continue;
        Point point;
        long index = -1;
        if (arc->getEndNode() == node) {
            const double distance = groundDistance(2 * static_cast<std::size_t>(a));
            if (distance <= 0)
                continue;
            // On an arc of length 50 with a distance of 20 the end cut lies at 1 - 20 / 50 = 0.6.
            // A distance of 60 would give -0.2, before the start of the line, and no cut is made.
            const double t = 1 - distance / length;
            if (t < 0.0001 || !clipPointAt(line, t, point, index))
                continue;
            // The record is created only once a cut point has been found, so each entry in the
            // table holds at least one cut.
            CutRecord& record = m_cutTable[arc];
            record.arc = arc;
            record.endCut = point;
            record.endIndex = index;
        } else {
            const double distance = groundDistance(2 * static_cast<std::size_t>(a) + 1);
            if (distance <= 0)
                continue;
            // Measured from the start: 20 on a length of 50 gives 0.4. A distance as long as the
            // arc or longer makes no cut.
            const double t = distance / length;
            if (t >= 1 || !clipPointAt(line, t, point, index))
                continue;
            CutRecord& record = m_cutTable[arc];
            record.arc = arc;
            record.startCut = point;
            record.startIndex = index;
        }
        m_cutArcs.insert(arc);
    }
}

// Splits each recorded arc at its cuts. With vertices 0 to 4, a start cut in segment 0 and an end
// cut in segment 2, the start piece is vertex 0 and the cut, the middle is the cut, vertices 1 and
// 2 and the other cut, and the end piece is that cut with vertices 3 and 4.
void BoundaryCrossClip::getClipRes()
{
    const std::size_t layerCount = m_sources.size();
    // Each list gets one slot per source layer even if it stays empty, because addPiece takes the
    // list size as the limit for layer ids and indexes by them.
    for (PieceLists* lists : {&m_endPieces, &m_startPieces, &m_middles}) {
        lists->clear();
        lists->resize(layerCount);
    }
    for (const auto& entry : m_cutTable) {
        const CutRecord& record = entry.second;
        const TopoArc* arc = record.arc;
        const LineString* line = arc->getLineString();
        const std::size_t count = line->getPointsCount();
        const bool hasStart = record.startIndex >= 0;
        const bool hasEnd = record.endIndex >= 0;
        if (hasStart && hasEnd) {
            // An end cut at or before the start cut leaves no middle: the
            // arc is written whole.
            const bool overlap =
                record.endIndex < record.startIndex
                || (record.endIndex == record.startIndex
                    && clipSquaredDistance(record.endCut, line->getPoint(static_cast<std::size_t>(record.endIndex)))
                           <= clipSquaredDistance(record.startCut,
                                                  line->getPoint(static_cast<std::size_t>(record.startIndex))));
            if (overlap) {
                // Taking the arc out of the set is what makes getUnProcessArcs write it whole; no
                // piece of it has been added yet.
                m_cutArcs.erase(const_cast<TopoArc*>(arc));
                continue;
            }
        }
        // An index of -1 becomes a huge number here, so both values are used only behind hasStart
        // and hasEnd.
        const std::size_t startIndex = static_cast<std::size_t>(record.startIndex);
        const std::size_t endIndex = static_cast<std::size_t>(record.endIndex);
        if (hasStart) {
            LineString::PointVector points;
            for (std::size_t k = 0; k <= startIndex; ++k)
                clipAppendPoint(points, line->getPoint(k));
            clipAppendPoint(points, record.startCut);
            addPiece(m_startPieces, arc, points);
        }
        if (hasEnd) {
            LineString::PointVector points;
            clipAppendPoint(points, record.endCut);
            for (std::size_t k = endIndex + 1; k < count; ++k)
                clipAppendPoint(points, line->getPoint(k));
            addPiece(m_endPieces, arc, points);
        }
        LineString::PointVector middle;
        if (hasStart)
            clipAppendPoint(middle, record.startCut);
        // With both cuts in segment 1, from is 2 and to is 1: the loop adds no vertex and the
        // middle is just the two cut points. Without a start cut it begins at vertex 0, without an
        // end cut it runs to the last vertex.
        const std::size_t from = hasStart ? startIndex + 1 : 0;
        const std::size_t to = hasEnd ? endIndex : count - 1;
        for (std::size_t k = from; k <= to; ++k)
            clipAppendPoint(middle, line->getPoint(k));
        if (hasEnd)
            clipAppendPoint(middle, record.endCut);
        addPiece(m_middles, arc, middle);
    }
}

void BoundaryCrossClip::addPiece(PieceLists& lists, const TopoArc* source, const LineString::PointVector& points)
{
    // A piece of an arc that several features share is written for each of
    // them, as the builder writes a shared arc for every feature.
    for (const std::pair<int, int>& id : clipIdentities(source, lists.size())) {
        PieceArc arc(TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true));
        if (arc == nullptr)
            continue;
        // The layer and feature ids are set after the source's properties, so that each copy ends
        // up with the ids of the feature it is written for and not those of the source arc.
        arc->setProperty(source, false, false);
        arc->setLayerID(id.first);
        arc->setID(id.second);
        lists[static_cast<std::size_t>(id.first)].push_back(std::move(arc));
    }
}

// Asks for an output only where a source layer has pieces: a family without pieces for layer i may
// have a null or missing store at i.
bool BoundaryCrossClip::checkFamily(const PieceLists& pieces, const StoreList& outputs, const char* family) const
{
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].empty() && (i >= outputs.size() || outputs[i] == nullptr))
            return LastError::fail("crossing clip", std::string("no ") + family
                                                        + " layer is given for source layer " + std::to_string(i));
    return true;
}

bool BoundaryCrossClip::exportNewBuildLines(const PieceLists& pieces, const StoreList& outputs, const char* family)
{
    // Holds plain pointers; the arcs stay owned by the piece lists, which have to live until
    // restructGeometry is done.
    TopoArcVector arcs;
    OverlayOps::TopologyArcBuilder builder;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].empty())
            continue;
        // Source layer i is written to result layer i, matching the position checkFamily has
        // tested.
        builder.addTopoInOutLayerID(static_cast<int>(i), static_cast<int>(i));
        for (const PieceArc& arc : pieces[i])
            if (arc != nullptr)
                arcs.push_back(arc.get());
    }
    if (arcs.empty())
        return true;
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(outputs);
    builder.setProcessedArcs(arcs, Geometries::GeoVectorT<Geometries::Geometry*>(), false);
    builder.setRestuctEntity(false);
    // A reason already left in LastError is carried on under the family's name; the general text
    // is used only when there is none.
    if (!builder.restructGeometry())
        return LastError::fail(std::string(family) + " layers",
                               LastError::has() ? LastError::text() : std::string("the pieces cannot be written"));
    return true;
}

// Needs the final m_cutArcs, after getClipRes. The arcs go through addPiece as well, so an uncut
// arc shared by several features is also written once for each of them.
void BoundaryCrossClip::getUnProcessArcs()
{
    m_uncutArcs.clear();
    m_uncutPieces.clear();
    m_uncutPieces.resize(m_sources.size());
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || m_cutArcs.count(arc) != 0 || arc->getLineString() == nullptr)
            continue;
        m_uncutArcs.push_back(arc);
        addPiece(m_uncutPieces, arc, arc->getLineString()->getPoints());
    }
}

bool BoundaryCrossClip::exportUnProcessArcs()
{
    return exportNewBuildLines(m_uncutPieces, m_normalLineLayers, "normal line");
}

} // namespace RefineOps
} // namespace Vel
