/*
 * Runs the repair passes over the shared frame and manages the lines they produce. The setters
 * fill the frame; process then builds topology and triangulation, and the passes selected by
 * m_processMode append new lines to m_lines. updateTriTopology inserts those lines as arcs,
 * empties the list and triangulates again, so a pass is repeated until it finds nothing more or
 * reaches its limit. Lines still waiting are inserted before the clean-up writes the final result.
 * m_ownedLines owns the extracted lines, while m_lines and m_resLines borrow them.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"

#include <RefineKernel/ArcHook/TopoArcEndAdjust.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

namespace {

// Rebuild ratio of the update inserts.
constexpr double kLineRepairInsertRebuildRatio = 0.2;

} // namespace

SkeletonLineRepair::SkeletonLineRepair() : m_frame(new SkeletonRepairFrame(true)) {}

SkeletonLineRepair::~SkeletonLineRepair()
{
    // Has to come first: reset still works on the frame and on the helper objects deleted below.
    reset();
    delete m_frame;
    SkeletonLinesOptimize::destroy(m_skeletonLinesOptimize);
    CartoKernel::SkeletonLineRepairAngle::destroy(m_skeletonLineRepairAngle);
    TopoArcEndAdjust::destroy(m_topoArcEndAdjust);
}

SkeletonLineRepair* SkeletonLineRepair::create()
{
    return new SkeletonLineRepair();
}

// Takes the pointer by reference and leaves it null. A null pointer is accepted, since deleting
// null does nothing.
void SkeletonLineRepair::destroy(SkeletonLineRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

void SkeletonLineRepair::setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid)
{
    m_frame->setSourcePolygon(polygon, layerId, fid);
}

void SkeletonLineRepair::addSkeletonLine(const Geometries::LineString* line, int layerId, int fid)
{
    m_frame->addSkeletonLine(line, layerId, fid);
}

void SkeletonLineRepair::setFuzzyTolerance(double value)
{
    m_frame->topology->setFuzzyTolerance(value);
}

void SkeletonLineRepair::setIntersectionEpsilon(double value)
{
    m_frame->topology->setIntersectionEpsilon(value);
}

void SkeletonLineRepair::setRedundancyVertexTolerance(double value)
{
    m_frame->topology->setRedundancyVertexTolerance(value);
}

Algorithm::Topology* SkeletonLineRepair::getTopology() const
{
    return m_frame->topology;
}

// Fetch this again after a run, because process drops the triangulation and builds a new one.
Algorithm::DelaunayTopology* SkeletonLineRepair::getDelaunayTopology() const
{
    return m_frame->delaunayTopology;
}

std::size_t SkeletonLineRepair::getSrsLineCount() const
{
    return m_frame->srsLines.size();
}

const Geometries::LineString* SkeletonLineRepair::getSrsLine(std::uint64_t index) const
{
    return index < m_frame->srsLines.size() ? m_frame->srsLines[index] : nullptr;
}

int SkeletonLineRepair::getSrsLineLayerID(std::uint64_t index) const
{
    return index < m_frame->srsLineIDs.size() ? m_frame->srsLineIDs[index].first : -1;
}

int SkeletonLineRepair::getSrsLineFID(std::uint64_t index) const
{
    return index < m_frame->srsLineIDs.size() ? m_frame->srsLineIDs[index].second : -1;
}

// The line still belongs to this object and is freed by the next process or reset. An index out of
// range gives null.
const Geometries::LineString* SkeletonLineRepair::getResLine(std::uint64_t index) const
{
    return index < m_resLines.size() ? m_resLines[index] : nullptr;
}

// The ID list runs parallel to the result lines. An index out of range gives -1.
int SkeletonLineRepair::getResLineLayerID(std::uint64_t index) const
{
    return index < m_resLineIDs.size() ? m_resLineIDs[index].first : -1;
}

int SkeletonLineRepair::getResLineFID(std::uint64_t index) const
{
    return index < m_resLineIDs.size() ? m_resLineIDs[index].second : -1;
}

// The line lists cleared here may point at the lines just destroyed, so they have to be emptied
// together with the owner list.
void SkeletonLineRepair::freeOwnedLines()
{
    for (Geometries::LineString*& line : m_ownedLines)
        Geometries::GeometryFactory::destoryGeometry(line);
    m_ownedLines.clear();
    m_lines.clear();
    m_lineIDs.clear();
    m_resLines.clear();
    m_resLineIDs.clear();
}

void SkeletonLineRepair::reset()
{
    freeOwnedLines();
    m_inArcs.clear();
    m_outArcs.clear();
    m_outlineArcs.clear();
    m_outArcNodeTree.removeAll();
    m_topologyGrew = false;
    m_iterationCount = 0;
    m_messages.clear();
    // The helpers are created on first use in the clean-up, so they may not exist yet.
    if (m_skeletonLineRepairAngle)
        m_skeletonLineRepairAngle->reset();
    if (m_topoArcEndAdjust)
        m_topoArcEndAdjust->reset();
    m_frame->reset();
}

// The inner and outline arcs get a defined order because the triangulation refers to arcs by their
// position in the list. The outer arcs keep the order in which they were gathered.
void SkeletonLineRepair::sortArcs(TopoArcList& inArcs, TopoArcList& outArcs, TopoArcList& outlineArcs) const
{
    m_frame->cacInOutPolygonArcs(inArcs, outArcs, outlineArcs, nullptr);
    SkeletonRepairFrame::sortArcsByMiddlePoint(inArcs);
    SkeletonRepairFrame::sortArcsByMiddlePoint(outlineArcs);
}

bool SkeletonLineRepair::updateTriTopology(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs,
                                           TopoArcList& outArcs, TopoArcList& outlineArcs, bool markLineTriangles,
                                           bool polygonOnly)
{
    // Without new lines the triangulation would come out the same, so nothing is done. In
    // polygonOnly mode it is rebuilt even then.
    if (!polygonOnly && lines.empty())
        return false;
    if (!lines.empty()) {
        TopoArcList arcs;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i])
                continue;
            // The arc gets a clone, because the line itself stays with m_ownedLines and may
            // already be listed in m_resLines.
            Algorithm::TopoArc* arc = Algorithm::TopoArc::createArc(lines[i]->clone(), true);
            if (!arc)
                continue;
            if (i < lineIDs.size()) {
                arc->setLayerID(lineIDs[i].first);
                arc->setID(lineIDs[i].second);
            }
            // A name ID above 0 is how the clean-up later recognises repaired arcs.
            arc->setNameID(1);
            arcs.push_back(arc);
        }
        if (!arcs.empty()) {
            Algorithm::TopoUpdateInfo info = m_frame->topology->updateInsertArc(arcs, true, kLineRepairInsertRebuildRatio);
            m_frame->topology->updateArcPostProcess(info);
            // Tells the clean-up that the topology holds new arcs even if m_resLines is empty.
            m_topologyGrew = true;
        }
    }
    // Emptying the list is what ends the repeat loops: it is filled again just when the pass finds
    // further lines. The lines themselves are not freed.
    lines.clear();
    lineIDs.clear();
    m_frame->dropTriangulation();
    sortArcs(inArcs, outArcs, outlineArcs);
    if (polygonOnly) {
        buildPolygonTriangulation(inArcs);
    } else {
        // Inner arcs come first and their count is passed on, so a position below the count means
        // an inner arc. With 3 inner and 2 outline arcs, 0 to 2 are inner and 3 and 4 belong to
        // the outline.
        TopoArcList all = inArcs;
        all.insert(all.end(), outlineArcs.begin(), outlineArcs.end());
        m_frame->buildTriGenerate(all, inArcs.size(), markLineTriangles);
    }
    return true;
}

bool SkeletonLineRepair::process()
{
    if (!m_branchIterator)
        return process_2();
    return runPasses(true);
}

bool SkeletonLineRepair::process_2()
{
    return runPasses(false);
}

// Returns false when the topology cannot be built or when there are no inner or no outline arcs.
// True does not mean that lines were found or that each pass finished; a pass that hit its limit
// leaves a note in m_messages.
bool SkeletonLineRepair::runPasses(bool markLineTriangles)
{
    // A second process starts from the inputs again.
    freeOwnedLines();
    m_messages.clear();
    m_topologyGrew = false;
    m_iterationCount = 0;
    m_outArcNodeTree.removeAll();
    m_frame->dropTriangulation();
    m_frame->topology->clear(false);
    if (!m_frame->buildTopology(nullptr, nullptr))
        return false;
    m_frame->cacInOutPolygonArcs(m_inArcs, m_outArcs, m_outlineArcs, nullptr);
    if (m_inArcs.empty() || m_outlineArcs.empty())
        return false;
    // This mode stops with the topology and the sorted-out arc lists, before triangulation and
    // passes.
    if (m_processMode & 0x20)
        return true;
    SkeletonRepairFrame::sortArcsByMiddlePoint(m_inArcs);
    SkeletonRepairFrame::sortArcsByMiddlePoint(m_outlineArcs);
    {
        TopoArcList all = m_inArcs;
        all.insert(all.end(), m_outlineArcs.begin(), m_outlineArcs.end());
        m_frame->buildTriGenerate(all, m_inArcs.size(), markLineTriangles);
    }
    m_lines.clear();
    m_lineIDs.clear();

    if (m_processMode & 0x1) {
        // The first run works on the triangulation just built. The repeats use the other overload,
        // which inserts the previous run's lines first.
        process1(m_inArcs, m_lines, m_lineIDs);
        repeatWhileLines([&]() { process1(m_lines, m_lineIDs, m_inArcs, m_outArcs, m_outlineArcs); }, "pass 1");
    }
    if (m_processMode & 0x2) {
        process2(m_lines, m_lineIDs, m_inArcs, m_outArcs, m_outlineArcs, markLineTriangles);
        repeatWhileLines(
            [&]() { process2(m_lines, m_lineIDs, m_inArcs, m_outArcs, m_outlineArcs, markLineTriangles); },
            "pass 2");
    }
    if (m_processMode & 0x4) {
        if (markLineTriangles) {
            process4(m_lines, m_lineIDs, m_inArcs, m_outArcs, m_outlineArcs);
            while (!m_lines.empty()) {
                ++m_iterationCount;
                process4(m_lines, m_lineIDs, m_inArcs, m_outArcs, m_outlineArcs);
                if (m_iterationCount > 10)
                    break;
            }
            if (!m_lines.empty())
                m_messages.push_back("pass 4 stopped after " + std::to_string(kPassRunCap) + " runs");
        } else {
            process4_2(m_lines, m_lineIDs, m_inArcs, m_outArcs, m_outlineArcs);
        }
    }
    insertLeftLines(markLineTriangles);
    simplifyRepairLine();
    return true;
}

bool SkeletonLineRepair::repeatWhileLines(const std::function<void()>& again, const char* passName)
{
    // Starts at 1 because the caller has already run the pass once. With a cap of 3, again would
    // be called at most twice.
    std::size_t runs = 1;
    while (!m_lines.empty() && runs < kPassRunCap) {
        again();
        ++runs;
    }
    if (m_lines.empty())
        return true;
    m_messages.push_back(std::string(passName) + " stopped after " + std::to_string(kPassRunCap) + " runs");
    return false;
}

void SkeletonLineRepair::insertLeftLines(bool markLineTriangles)
{
    // The clean-up rebuilds the result from the topology: lines not in it
    // would be lost.
    if (!m_lines.empty())
        updateTriTopology(m_lines, m_lineIDs, m_inArcs, m_outArcs, m_outlineArcs, markLineTriangles, false);
}

// Takes ownership of the line and records it with the IDs of the arc it extends, or 0 and 0
// without an arc. Null is ignored, so callers need not test for it.
void SkeletonLineRepair::addExtractLines(Geometries::LineString* line, const Algorithm::TopoArc* arc,
                                         LineList& lines, IdPairList& lineIDs)
{
    if (!line)
        return;
    m_ownedLines.push_back(line);
    lines.push_back(line);
    lineIDs.emplace_back(arc ? arc->getLayerID() : 0, arc ? arc->getID() : 0);
}

} // namespace RefineKernel
} // namespace Vel
