/*
 * Opens the steps and records of the canal selection to tests and builds the fields it runs on.
 * CanalProbe adds nothing of its own; its using-declarations make inherited members public, so a
 * test can call one step and look at the records it leaves. Roads go into a road-shape fixture, by
 * hand or through canalField, the fixture is built, and CanalBlock then hands topology, polygon
 * and arcs to the selection. giveStrokes is the shortcut past all this: it writes stroke records
 * directly, for steps that need no arcs. Sets of arc pointers serve to compare results without
 * regard to order.
 */
#ifndef VEL_REFINEKERNEL_TESTS_CANALTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_CANALTESTSUPPORT_H

// Canal fields for the parallel canal selection tests: named lines built
// with the road-shape fixture, a probe that opens the selection's steps and
// records, and a block set up over every arc of the fixture.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "../RoadShape/RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace CanalTest {

using RoadShapeTest::XY;

// The selection's steps and records, opened for the tests.
struct CanalProbe : ParallelCanalSelect {
    using ParallelCanalSelect::addNoArtificialArcs;
    using ParallelCanalSelect::cacLinkStrokeArcsVec;
    using ParallelCanalSelect::cacLinkStrokeVec;
    using ParallelCanalSelect::cacLinkStrokeVec2;
    using ParallelCanalSelect::cacLinkStrokeVec3;
    using ParallelCanalSelect::cacLinkStrokeVec4;
    using ParallelCanalSelect::cacLinkStrokeVecBendPrior;
    using ParallelCanalSelect::cacMaxLinkStroke;
    using ParallelCanalSelect::cacMaxStroke;
    using ParallelCanalSelect::cacMaxStrokeArcs;
    using ParallelCanalSelect::cacMaxStrokeRefBend;
    using ParallelCanalSelect::cacNameIDLength;
    using ParallelCanalSelect::cacNodeRelateNode;
    using ParallelCanalSelect::cacOverlapRatio;
    using ParallelCanalSelect::cacPossibleLinkStroke;
    using ParallelCanalSelect::cacPossibleLinkStroke2;
    using ParallelCanalSelect::cacPossibleLinkStroke3;
    using ParallelCanalSelect::cacPossibleLinkStrokeArcs;
    using ParallelCanalSelect::cacStrokeBurrCurvature;
    using ParallelCanalSelect::cacStrokeBurrDangleDegree;
    using ParallelCanalSelect::cacStrokeBurrLength;
    using ParallelCanalSelect::cacStrokeBurrSpaceDistance;
    using ParallelCanalSelect::cacStrokeBurrSpokeDegree;
    using ParallelCanalSelect::cacStrokeTrueNode;
    using ParallelCanalSelect::cacTrueNode;
    using ParallelCanalSelect::calcStrokeDelegateSegment2;
    using ParallelCanalSelect::getStrokeBurrNode;
    using ParallelCanalSelect::isStrokeBurr;
    using ParallelCanalSelect::preProcessStrokes2;
    using ParallelCanalSelect::redundancySegment;
    using ParallelCanalSelect::removeRedundantArcs;
    using ParallelCanalSelect::replaceStrokeBurr;
    using ParallelCanalSelect::searchPossibleReplaceStrokeBurrs;
    using ParallelCanalSelect::segmentsLinkable;
    using ParallelCanalSelect::splitStroke2;
    using ParallelCanalSelect::StrokeTree;

    using ParallelCanalSelect::buildFirstGroupRTree;
    using ParallelCanalSelect::cacBufferInStrokes;
    using ParallelCanalSelect::cacParallelRatio;
    using ParallelCanalSelect::cacReferLineInStrokes;
    using ParallelCanalSelect::cacStartStroke;
    using ParallelCanalSelect::cacStrokeImportance;
    using ParallelCanalSelect::dealSecondGroup;
    using ParallelCanalSelect::isValidStrokeGroup;
    using ParallelCanalSelect::rotatePoint;
    using ParallelCanalSelect::rotationAngle;
    using ParallelCanalSelect::selectStroke;
    using ParallelCanalSelect::sortFirstGroup;
    using ParallelCanalSelect::StrokeLines;
    using ParallelCanalSelect::m_interValDis;
    using ParallelCanalSelect::m_medianStrokeLength;
    using ParallelCanalSelect::m_polygonSetOperator;
    using ParallelCanalSelect::m_rotateCenter;
    using ParallelCanalSelect::m_stepBuffer;
    using ParallelCanalSelect::m_takenStrokes;

    using ParallelCanalSelect::alignAngles;
    using ParallelCanalSelect::arcIsStrokeEnd;
    using ParallelCanalSelect::cacAgentPoint;
    using ParallelCanalSelect::cacArcsLength;
    using ParallelCanalSelect::cacBufferGeos;
    using ParallelCanalSelect::cacReferLine;
    using ParallelCanalSelect::cacStepPoint;
    using ParallelCanalSelect::cacStrokeStartEndPoint;
    using ParallelCanalSelect::calcAverageOriAngle;
    using ParallelCanalSelect::calcOriAngle;
    using ParallelCanalSelect::calcStrokeDelegateSegment;
    using ParallelCanalSelect::dealShortBendArc;
    using ParallelCanalSelect::getMaxLenStroke;
    using ParallelCanalSelect::getMaxLenStrokes;
    using ParallelCanalSelect::groupStrokes;
    using ParallelCanalSelect::isShortBendArc;
    using ParallelCanalSelect::nodeIsStrokeEnd;
    using ParallelCanalSelect::orientationAngle;
    using ParallelCanalSelect::orientationGap;
    using ParallelCanalSelect::prepareStrokes;
    using ParallelCanalSelect::preProcessStrokes;
    using ParallelCanalSelect::robustMeanAngle;
    using ParallelCanalSelect::splitStroke;

    using ParallelCanalSelect::m_angleDiffEpsilon;
    using ParallelCanalSelect::m_arcLengths;
    using ParallelCanalSelect::m_arcReferLineIndex;
    using ParallelCanalSelect::m_referLines;
    using ParallelCanalSelect::m_resultTopoArcs;
    using ParallelCanalSelect::m_strokeImportance;
    using ParallelCanalSelect::m_replaceSmallStep;
    using ParallelCanalSelect::m_smallStep;
    using ParallelCanalSelect::m_averageOriAngle;
    using ParallelCanalSelect::m_bendRatio;
    using ParallelCanalSelect::m_blockArcs;
    using ParallelCanalSelect::m_boundaryArcs;
    using ParallelCanalSelect::m_firstGroup;
    using ParallelCanalSelect::m_mainDirVertical;
    using ParallelCanalSelect::m_secondGroup;
    using ParallelCanalSelect::m_strokeAgentPoints;
    using ParallelCanalSelect::m_strokeLengths;
    using ParallelCanalSelect::m_strokes;
    using ParallelCanalSelect::m_strokeStartEndSegments;
};

// Arcs are told apart by address, so these sets are good for membership and equality; their
// iteration order follows the addresses and can differ between runs.
typedef std::set<const Algorithm::TopoArc*> ArcIdSet;

inline ArcIdSet arcSet(const ParallelCanalSelect::ArcList& arcs)
{
    return ArcIdSet(arcs.begin(), arcs.end());
}

inline ArcIdSet arcSet(const std::vector<Algorithm::TopoArc*>& arcs)
{
    return ArcIdSet(arcs.begin(), arcs.end());
}

// Keeps the order of the arcs and keeps duplicates, unlike arcSet.
inline ParallelCanalSelect::ArcList listOf(const std::vector<Algorithm::TopoArc*>& arcs)
{
    ParallelCanalSelect::ArcList out;
    for (Algorithm::TopoArc* arc : arcs)
        out.push_back(arc);
    return out;
}

// Strokes given directly: a segment and a length each, no arcs.
inline void giveStrokes(CanalProbe& probe, const std::vector<std::pair<Geometries::LineSegment, double> >& strokes)
{
    // The old strokes go first, so a second call replaces them. Only these three records are
    // written; agent points, importance and groups keep what they held.
    probe.m_strokes.clear();
    probe.m_strokeStartEndSegments.clear();
    probe.m_strokeLengths.clear();
    for (const auto& s : strokes) {
        // An empty arc list holds the stroke's place, so that index i means the same stroke in all
        // three records.
        probe.m_strokes.push_back(ParallelCanalSelect::ArcList());
        probe.m_strokeStartEndSegments.push_back(s.first);
        probe.m_strokeLengths.push_back(s.second);
    }
}

// Every arc of the fixture, in the order made.
inline ParallelCanalSelect::ArcList allArcs(RoadShapeTest::RoadFixture& f)
{
    ParallelCanalSelect::ArcList arcs;
    for (Algorithm::TopoArc* arc : f.topology()->getTopoArcs())
        arcs.push_back(arc);
    return arcs;
}

// The point at distance r from the origin point in direction degrees.
inline XY towards(const XY& from, double degrees, double r)
{
    // Degrees run counter-clockwise from the x axis: from (0, 0) at 90 degrees and r = 50 the
    // result is (0, 50), up to the rounding of the cosine.
    const double a = degrees * Mathematics::MathT<double>::PI / 180.0;
    return XY(from.first + r * std::cos(a), from.second + r * std::sin(a));
}

// A field of count straight canals of the length, spacing apart across
// the direction (degrees), each one arc named firstName, firstName + 1, ...
// The jitter table turns canal i by jitter[i % size] degrees about its
// middle.
inline std::vector<Algorithm::TopoArc*> canalField(RoadShapeTest::RoadFixture& f, int count, double degrees,
                                                   double length, double spacing, int firstName, int layer = 1,
                                                   const std::vector<double>& jitter = {})
{
    std::vector<Algorithm::TopoArc*> canals;
    for (int i = 0; i < count; ++i) {
        // Canal 0 has its middle at the origin and the field grows to one side: at 0 degrees and
        // spacing 40 the middles are (0, 0), (0, 40), (0, 80) and so on, up to rounding.
        const XY middle = towards(XY(0, 0), degrees + 90, spacing * i);
        // An empty table means no turn and has to be caught before the modulo, which would divide
        // by 0. With five entries canal 7 takes entry 2.
        const double turn = jitter.empty() ? 0.0 : jitter[static_cast<std::size_t>(i) % jitter.size()];
        // Both ends lie half the length from the middle, so a turn changes neither the length nor
        // the spacing of the middles. At 0 degrees and length 300 the first canal runs from (-150,
        // 0) to (150, 0); a turn of 2 degrees moves its ends sideways by about 5.2.
        canals.push_back(f.road({towards(middle, degrees + turn + 180, length / 2), towards(middle, degrees + turn, length / 2)},
                                firstName + i, layer));
    }
    return canals;
}

// Enters the line length of every arc of the fixture in the probe's length
// cache, as a run's preparation does.
inline void cacheLengths(CanalProbe& probe, RoadShapeTest::RoadFixture& f)
{
    // Call this after the fixture is built, since it fills the cache from the arcs the topology
    // holds then; an arc already entered gets its length written anew.
    for (const Algorithm::TopoArc* arc : f.topology()->getTopoArcs())
        probe.m_arcLengths[arc] = arc->getLineString()->getLength();
}

// The block: a square about the origin, every arc of the fixture its
// source arcs.
struct CanalBlock {
    RoadShapeTest::RoadFixture f;
    // The block owns fixture and polygon and load passes on pointers to them, so it has to outlive
    // the selection's use of them.
    RoadShapeTest::PolygonPtr polygon = RoadShapeTest::rectangle(-1000, -1000, 1000, 1000);

    void load(ParallelCanalSelect& select)
    {
        select.setTopology(f.topology());
        select.setBlockPolygon(polygon.get());
        // All arcs are handed over without a check against the square, so a line drawn beyond 1000
        // is a source arc as well.
        select.setSrsTopoArcs(allArcs(f));
    }
};

} // namespace CanalTest
} // namespace RefineKernel
} // namespace Vel

#endif
