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
#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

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

const int kLandUse = 2;
const int kEastIds = 1000000;
const double kShift = 2.0;
const double kEdgeOffset = 1.0;
const double kBuffer = 3.0;

struct Sheets {
    // Every piece with its feature; the eastern pieces shifted.
    std::vector<std::pair<KernelTest::OwnedGeometry, Pair> > pieces;
    // Roads cut at the line: their western and eastern feature.
    std::vector<std::pair<Pair, Pair> > cutRoads;
    double edgeX = 0.0;
    Geometries::Envelope extent;
};

// The parts of the geometry in the rectangle, lines or polygons.
std::vector<KernelTest::OwnedGeometry> partsIn(const Geometries::Geometry* geometry, const Geometries::Envelope& box,
                                               bool polygons)
{
    std::vector<KernelTest::OwnedGeometry> out;
    KernelTest::OwnedGeometry rectangle(box.toPolygon());
    KernelTest::OwnedGeometry cut(GeosBridge::GeometryAlgo::intersection(geometry, rectangle.get()));
    if (!cut)
        return out;
    if (polygons) {
        Geometries::GeoVectorT<Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getPureGeometry(cut.get(), Geometries::GeometryType_Polygon, parts);
        for (const Geometries::Geometry* part : parts)
            out.emplace_back(part->clone());
    } else {
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        Algorithm::GeometryUtil::getLineString(cut.get(), lines);
        for (const Geometries::LineString* line : lines)
            if (line->getPointsCount() > 1)
                out.emplace_back(line->clone());
    }
    return out;
}

Sheets readSheets()
{
    Sheets sheets;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader roads(folder, "roads");
    KernelTest::ShapeLayerReader landUse(folder, "landuse");
    if (!roads.isOpen() || !landUse.isOpen())
        return sheets;
    // (geometry, layer, record)
    std::vector<std::pair<KernelTest::OwnedGeometry, Pair> > input;
    for (int i = 0; i < roads.count(); ++i)
        for (KernelTest::OwnedGeometry& line : roads.linesOf(i))
            input.emplace_back(std::move(line), Pair(kRoads, i));
    for (int i = 0; i < landUse.count(); ++i) {
        KernelTest::OwnedGeometry polygon = landUse.polygon(i);
        if (polygon)
            input.emplace_back(std::move(polygon), Pair(kLandUse, i));
    }
    Geometries::Envelope extent;
    for (const auto& entry : input)
        extent.expandToInclude(entry.first->getEnvelope());
    const double cut = (extent.getMinX() + extent.getMaxX()) / 2.0;
    sheets.edgeX = cut + kEdgeOffset;
    sheets.extent = extent;
    const Geometries::Envelope west(extent.getMinX() - 10, extent.getMinY() - 10, cut, extent.getMaxY() + 10);
    const Geometries::Envelope east(cut, extent.getMinY() - 10, extent.getMaxX() + 10, extent.getMaxY() + 10);
    Geometries::Envelope everywhere(extent);
    everywhere.expandBy(100.0);
    std::set<std::pair<Pair, Pair> > cutRoads;
    for (const auto& entry : input) {
        const Geometries::Envelope box = entry.first->getEnvelope();
        if (box.getMaxX() < cut - kBand || box.getMinX() > cut + kBand)
            continue;
        const bool polygons = entry.second.first == kLandUse;
        const Pair westFeature = entry.second;
        const Pair eastFeature(entry.second.first, entry.second.second + kEastIds);
        std::vector<KernelTest::OwnedGeometry> westParts = partsIn(entry.first.get(), west, polygons);
        std::vector<KernelTest::OwnedGeometry> eastParts = partsIn(entry.first.get(), east, polygons);
        if (!polygons && !westParts.empty() && !eastParts.empty())
            cutRoads.emplace(westFeature, eastFeature);
        for (KernelTest::OwnedGeometry& part : westParts)
            sheets.pieces.emplace_back(std::move(part), westFeature);
        for (KernelTest::OwnedGeometry& part : eastParts) {
            Algorithm::GeometryAlgorithm::moveVertexInEnvelope(part.get(), everywhere, kShift, 0.0);
            sheets.pieces.emplace_back(std::move(part), eastFeature);
        }
    }
    sheets.cutRoads.assign(cutRoads.begin(), cutRoads.end());
    return sheets;
}

TopologyPtr buildSheets(const Sheets& sheets)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setMemeoryLinkFIDs(true);
    for (const auto& piece : sheets.pieces)
        topology->addGeometry(piece.first.get(), piece.second.second, piece.second.first, 0, -1);
    Geometries::GeoVectorT<Geometries::Point> edge;
    edge.push_back(Geometries::Point(sheets.edgeX, sheets.extent.getMinY() - 10));
    edge.push_back(Geometries::Point(sheets.edgeX, sheets.extent.getMaxY() + 10));
    topology->addLineString(Geometries::GeometryFactory::createLineString(edge), true, 1, kEdge, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    return topology;
}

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
    const Sheets sheets = readSheets();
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
