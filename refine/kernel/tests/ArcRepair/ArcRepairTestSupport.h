/*
 * Turns lists of coordinates into an owned topology whose arc ids equal the list positions, so a
 * test can still name an arc by number after the topology has been edited. Lookups and id lists
 * then translate between arcs and those numbers. The fingerprint writes the whole state as text; a
 * test takes it before and after a step and compares the two strings. Arc pointers handed out here
 * belong to the topology and must not outlive its holder.
 */
#pragma once

// Small topologies for the arc repair tests, built arc by arc (arcs that
// share end points share nodes), and a full fingerprint of a topology for
// checking that a step left it as it was.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcRepairTest {

typedef std::pair<double, double> XY;
typedef std::vector<XY> Path;

// Topologies come from createTopology and go back through destroyTopology, so the holder must not
// fall back on a plain delete.
struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

// One arc per path, the arc's id its position, in the layer at the same
// position (layer 0 beyond the list).
inline TopologyPtr repairTopology(const std::vector<Path>& paths, const std::vector<int>& layers = {})
{
    // Faces are not built here; a test that needs them calls buildTopoPolygon on the result.
    TopologyPtr topology(Algorithm::Topology::createTopology());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const XY& p : paths[i])
            points.push_back(Geometries::Point(p.first, p.second));
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, static_cast<int>(i),
                                i < layers.size() ? layers[i] : 0, 0, -1);
    }
    return topology;
}

inline Algorithm::TopoArc* repairArcWithID(Algorithm::Topology& topology, int id)
{
    // The first match in list order wins, and an id that no arc carries gives null.
    for (Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getID() == id)
            return arc;
    return nullptr;
}

inline std::vector<int> repairArcIDs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs)
{
    // Order and length follow the input, so comparing the result with an expected vector checks
    // the order as well. A null slot shows as -1.
    std::vector<int> ids;
    for (const Algorithm::TopoArc* arc : arcs)
        ids.push_back(arc == nullptr ? -1 : arc->getID());
    return ids;
}

inline void repairPrint(std::string& out, const char* format, double a, double b = 0.0)
{
    // Two doubles at 17 significant digits take at most 24 characters each, so the longest format
    // used below needs 57 and fits. A longer text would be cut off, not overrun the buffer.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    out += buffer;
}

inline void repairSerial(std::string& out, std::uint64_t serial)
{
    // The trailing space keeps neighbours apart: 1 then 23 gives "1 23 ", while 12 then 3 gives
    // "12 3 ".
    out += std::to_string(serial);
    out += ' ';
}

// Every arc (ids, attribute, flag, feature lists, vertices, nodes and
// faces by creation serial), every node (point and spokes) and every face
// (arcs), in list order.
inline std::string repairFingerprint(Algorithm::Topology& topology)
{
    // Serials are part of the text, so compare fingerprints of one topology object before and
    // after a step, not those of two built separately.
    std::string out;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        // Null slots are skipped here and in the loops below, so one more or one fewer of them
        // does not change the text.
        if (arc == nullptr)
            continue;
        out += "arc ";
        repairSerial(out, arc->getSerial());
        out += std::to_string(arc->getID()) + ' ' + std::to_string(arc->getLayerID()) + ' ' +
               std::to_string(arc->getNameID()) + ' ' + std::to_string(arc->getAttribute()) + ' ' +
               std::to_string(arc->getFlag()) + " fids";
        for (int v : arc->getCommonFIDs())
            out += ' ' + std::to_string(v);
        // The labels separate the lists, so an id that moves from one list to another changes the
        // text.
        out += " links";
        for (int v : arc->getLinkFIDs())
            out += ' ' + std::to_string(v);
        out += " names";
        for (int v : arc->getSharedNameIDs())
            out += ' ' + std::to_string(v);
        out += " at ";
        // Seventeen significant digits tell any two different finite doubles apart, so even a
        // shift in the last bit shows.
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            repairPrint(out, "%.17g %.17g ", arc->getPoint(i).getX(), arc->getPoint(i).getY());
        out += "nodes ";
        repairSerial(out, arc->getStartNode() == nullptr ? 0 : arc->getStartNode()->getSerial());
        repairSerial(out, arc->getEndNode() == nullptr ? 0 : arc->getEndNode()->getSerial());
        out += "faces ";
        // Left comes before right and a missing face is written as 0, so swapped sides or a lost
        // face show up.
        repairSerial(out, arc->getLeftPolygon() == nullptr ? 0 : arc->getLeftPolygon()->getSerial());
        repairSerial(out, arc->getRightPolygon() == nullptr ? 0 : arc->getRightPolygon()->getSerial());
        out += '\n';
    }
    for (const Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        out += "node ";
        repairSerial(out, node->getSerial());
        repairPrint(out, "%.17g %.17g spokes ", node->getPoint().getX(), node->getPoint().getY());
        // Spokes are written in the node's own order, so a mere reordering around the node counts
        // as a change.
        for (const Algorithm::TopoArc* spoke : node->getArcSpokes())
            repairSerial(out, spoke == nullptr ? 0 : spoke->getSerial());
        out += '\n';
    }
    for (const Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        out += "face ";
        repairSerial(out, face->getSerial());
        for (const Algorithm::TopoArc* arc : face->getTopoArcs())
            repairSerial(out, arc == nullptr ? 0 : arc->getSerial());
        out += '\n';
    }
    // Islands are covered too, after the faces and in the same form, under a label of their own.
    for (const Algorithm::IslandPolygon* island : topology.getIslandPolygons()) {
        if (island == nullptr)
            continue;
        out += "island ";
        repairSerial(out, island->getSerial());
        for (const Algorithm::TopoArc* arc : island->getTopoArcs())
            repairSerial(out, arc == nullptr ? 0 : arc->getSerial());
        out += '\n';
    }
    return out;
}

} // namespace ArcRepairTest
} // namespace RefineKernel
} // namespace Vel
