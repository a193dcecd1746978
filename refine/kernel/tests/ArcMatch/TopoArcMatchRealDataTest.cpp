// Edge matching on real data: the Liechtenstein roads and land use cut at a
// vertical line through the middle of their extent, the eastern sheet
// shifted 2 m east with feature ids of its own, the match edge a line 1 m
// east of the cut and a buffer of 3 m. Judged with GEOS: the cut roads meet
// on the edge, nothing away from the edge moves, no two arcs cross, every
// arc names a feature of the input and the topology is consistent.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include "ArcMatchTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "LiechtensteinSheets.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcMatchTest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build keeps the features within 1 km of the cut.
const double kBand = 1000.0;
#else
const double kBand = 1e9;
#endif

const double kBuffer = 3.0;

std::set<XY> verticesAwayFrom(Algorithm::Topology& topology, double edgeX, double distance)
{
    std::set<XY> out;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            if (std::fabs(arc->getPoint(i).getX() - edgeX) > distance)
                out.emplace(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return out;
}

// The points on the edge where arcs carrying the pair have a vertex.
std::set<XY> edgeVerticesOf(const std::map<Pair, std::vector<const Algorithm::TopoArc*> >& arcsByPair, const Pair& pair,
                            double edgeX)
{
    std::set<XY> out;
    const auto found = arcsByPair.find(pair);
    if (found == arcsByPair.end())
        return out;
    for (const Algorithm::TopoArc* arc : found->second)
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            if (arc->getPoint(i).getX() == edgeX)
                out.emplace(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return out;
}

// Pairs of arcs near the edge whose interiors meet.
std::size_t interiorCrossingsNear(Algorithm::Topology& topology, double edgeX, double distance)
{
    std::size_t crossings = 0;
    for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        const Geometries::Envelope box = arc->getEnvelope();
        if (box.getMaxX() < edgeX - distance || box.getMinX() > edgeX + distance)
            continue;
        for (Algorithm::TopoArc* other : topology.searchTopoArcs(box))
            if (other != arc
                && GeosBridge::GeometryAlgo::relatePattern(arc->getLineString(), other->getLineString(), "T********")
                    == 1)
                ++crossings;
    }
    return crossings;
}

TEST(TopoArcMatchRealData, LiechtensteinSheetsJoinAcrossTheEdge)
{
    const Sheets sheets = readSheets(1, kBand);
    if (sheets.pieces.empty())
        GTEST_SKIP() << "the Liechtenstein roads and land use are not available";
    ASSERT_GT(sheets.cutRoads.size(), 5u);
    std::set<Pair> features = {{kEdge, 1}};
    for (const auto& piece : sheets.pieces)
        features.insert(piece.second);

    struct Mode {
        const char* name;
        bool directExtend;
        // Both pieces of every cut road reach the edge at one point (the
        // nearest point of their cut ends is the same).
        bool piecesMeet;
    };
    for (const Mode& mode : {Mode{"nearest points", false, true}, Mode{"extension", true, false}}) {
        SCOPED_TRACE(mode.name);
        TopologyPtr topology = buildSheets(sheets);
        const std::set<XY> away = verticesAwayFrom(*topology, sheets.edgeX, kBuffer + 1e-6);
        MatcherPtr matcher = makeMatcher(*topology, kEdge, kBuffer, mode.directExtend, true);
        matcher->setFuzzyTolerance(1e-6);
        matcher->setIntersectionEpsilon(1e-9);
        matcher->setRedundancyVertexTolerance(1e-6);
        matcher->dealProcess2();

        std::map<Pair, std::vector<const Algorithm::TopoArc*> > arcsByPair;
        for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            EXPECT_EQ(features.count(Pair(arc->getLayerID(), arc->getID())), 1u)
                << arc->getLayerID() << "," << arc->getID();
            for (const Pair& pair : pairsOf(arc))
                arcsByPair[pair].push_back(arc);
        }
        std::size_t met = 0;
        for (const auto& road : sheets.cutRoads) {
            const std::set<XY> west = edgeVerticesOf(arcsByPair, road.first, sheets.edgeX);
            const std::set<XY> east = edgeVerticesOf(arcsByPair, road.second, sheets.edgeX);
            EXPECT_FALSE(west.empty()) << road.first.second;
            EXPECT_FALSE(east.empty()) << road.second.second;
            std::vector<XY> common;
            std::set_intersection(west.begin(), west.end(), east.begin(), east.end(), std::back_inserter(common));
            if (!common.empty())
                ++met;
            else if (mode.piecesMeet)
                ADD_FAILURE() << "road " << road.first.second << " does not meet its eastern piece";
        }
        // With extension the pieces of an oblique road reach the edge along
        // their own directions, apart; only roads about square to the edge
        // meet (6 of 31 here).
        if (mode.piecesMeet) {
            EXPECT_EQ(met, sheets.cutRoads.size());
        }

        const std::set<XY> after = verticesAwayFrom(*topology, sheets.edgeX, kBuffer + 1e-6);
        std::vector<XY> lost;
        std::set_difference(away.begin(), away.end(), after.begin(), after.end(), std::back_inserter(lost));
        EXPECT_TRUE(lost.empty()) << lost.size() << " vertices away from the edge lost, the first at "
                                  << (lost.empty() ? 0.0 : lost[0].first) << "," << (lost.empty() ? 0.0 : lost[0].second);
        EXPECT_EQ(interiorCrossingsNear(*topology, sheets.edgeX, 50.0), 0u);
        EXPECT_TRUE(consistent(*topology));
    }
}

} // namespace
} // namespace ArcMatchTest
} // namespace RefineKernel
} // namespace Vel

#endif
