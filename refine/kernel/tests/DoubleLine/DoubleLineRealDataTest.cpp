// Double lines on real data: the Liechtenstein roads (dual carriageways,
// roundabouts and their slip lanes) and the Rhine's riverbank outline.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "DoubleLineTestSupport.h"

#include <RefineKernel/DoubleLine/DoublePolylineEntity.h>
#include <RefineKernel/DoubleLine/LineSegmentCross.h>

#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#if defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using DoubleLineTest::RoadFixture;
using DoubleLineTest::XY;
using RoadShapeTest::TopologyPtr;

// The roads as the road data tests read them (one arc per line part, the
// main roads on layer 0, the others on layer 1, each name a name ID in order
// of first meeting, -1 unnamed, faces built), every road read, with the
// OSM id of each feature ID (the record).
struct DoubleLineRoads {
    TopologyPtr topology;
    std::vector<std::string> osmIds;
    std::vector<std::string> names;
    std::vector<bool> closedSmall; // a closed ring under 30 m across

    int record(const std::string& osmId) const
    {
        const auto at = std::find(osmIds.begin(), osmIds.end(), osmId);
        return at == osmIds.end() ? -1 : static_cast<int>(at - osmIds.begin());
    }
};

bool loadRoads(DoubleLineRoads& roads)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return false;
    const std::set<std::string> main = {"primary", "secondary", "tertiary"};
    std::map<std::string, int> nameIds;
    roads.topology.reset(Algorithm::Topology::createTopology());
    roads.topology->setFuzzyTolerance(0.5);
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        roads.osmIds.push_back(layer.text(i, "osm_id"));
        roads.names.push_back(name);
        int nameId = -1;
        if (!name.empty())
            nameId = nameIds.emplace(name, static_cast<int>(nameIds.size())).first->second;
        const int layerId = main.count(layer.text(i, "highway")) != 0 ? 0 : 1;
        bool small = false;
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            const auto* line = static_cast<const Geometries::LineString*>(g.get());
            const Geometries::Envelope box = line->getEnvelope();
            if (line->isClosed() && std::max(box.getWidth(), box.getMaxY() - box.getMinY()) < 30.0)
                small = true;
            roads.topology->addGeometry(g.get(), i, layerId, 0, nameId);
        }
        roads.closedSmall.push_back(small);
    }
    roads.topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
    return true;
}

void roadSettings(DoubleLineRecognize& r)
{
    r.setSimplifyEpsilon(2);
    r.setDistanceEpsilon(20);
    r.setAngleEpsilon(0.1);
    r.setConnectEpsilon(10);
    r.setConnectDistance(25);
}

// The records whose arcs each group holds.
std::vector<std::set<int> > groupRecords(const DoubleLineRecognize& r)
{
    std::vector<std::set<int> > out;
    for (const DoubleLineRecognize::ChainList& group : r.getResTopoArcGroup()) {
        out.emplace_back();
        for (const DoubleLineRecognize::Chain& chain : group)
            for (const TopoArc* arc : chain)
                out.back().insert(arc->getID());
    }
    return out;
}

TEST(DoubleLineRealDataTest, RoadsRecognisedAndLinked)
{
    DoubleLineRoads roads;
    if (!loadRoads(roads))
        GTEST_SKIP() << "no Liechtenstein roads";
    Algorithm::Topology* topology = roads.topology.get();

    // Junctions of three to five arms (the most the data has) are there to
    // be passed.
    std::map<std::size_t, int> arms;
    for (const TopoNode* node : topology->getTopoNodes())
        if (node != nullptr)
            ++arms[node->getArcSpokeSize()];
    for (std::size_t k = 3; k <= 5; ++k)
        EXPECT_GT(arms[k], 0) << k << " arms";
    EXPECT_EQ(arms.rbegin()->first, 5u);

    DoubleLineRecognize r;
    roadSettings(r);
    r.setTopology(topology);
    ASSERT_TRUE(r.recognize());
    ASSERT_FALSE(r.getResTopoArcGroup().empty());
    const std::vector<std::set<int> > groups = groupRecords(r);

    // Every arc is in one group or among the added, never in both.
    {
        std::set<const TopoArc*> seen;
        std::size_t grouped = 0;
        for (const DoubleLineRecognize::ChainList& group : r.getResTopoArcGroup())
            for (const DoubleLineRecognize::Chain& chain : group)
                for (const TopoArc* arc : chain) {
                    EXPECT_TRUE(seen.insert(arc).second) << "an arc in two chains";
                    ++grouped;
                }
        for (const TopoArc* arc : r.getResTopoArcAdded())
            EXPECT_TRUE(seen.insert(arc).second) << "a grouped arc listed as added";
        EXPECT_EQ(seen.size(), topology->getTopoArcsSize());
        EXPECT_GT(grouped, 0u);
    }

    // No arc of the small rings (roundabouts) is paired: they are too
    // short and too bent. One piece of Kreisel Rheindamm, 10.7 m between
    // two arms, goes on within 0.01 rad from the arm Zollstrasse enters by
    // (3803), which runs beside another road: the walk along that pair
    // takes it in, as a straight continuation is taken whatever its length.
    std::size_t rings = 0;
    std::set<std::string> reached;
    for (std::size_t i = 0; i < roads.closedSmall.size(); ++i)
        if (roads.closedSmall[i])
            ++rings;
    EXPECT_EQ(rings, 14u);
    for (const DoubleLineRecognize::ChainList& group : r.getResTopoArcGroup())
        for (const DoubleLineRecognize::Chain& chain : group)
            for (std::size_t k = 0; k < chain.size(); ++k) {
                const TopoArc* arc = chain[k];
                if (!roads.closedSmall[arc->getID()])
                    continue;
                reached.insert(roads.osmIds[arc->getID()]);
                EXPECT_LT(arc->getLineString()->getLength(), 20.0);
                EXPECT_GT(k, 0u) << "a ring arc seeds a chain";
            }
    EXPECT_EQ(reached, (std::set<std::string>{"2963"}));

    // The slip lane beside Kreisel Rheindamm parts from its ring and from
    // the arm it leaves at more than the angle tolerance.
    const int slip = roads.record("3796");
    const int arm = roads.record("3804");
    ASSERT_GE(slip, 0);
    ASSERT_GE(arm, 0);
    for (const std::set<int>& group : groups) {
        if (group.count(slip) == 0)
            continue;
        EXPECT_EQ(group.count(arm), 0u);
        for (int rec : group)
            EXPECT_NE(roads.names[rec], "Kreisel Rheindamm");
    }

    // The split section of Liechtensteiner Straße: one group, a chain on
    // each carriageway.
    const int west = roads.record("78");
    const int east = roads.record("391");
    ASSERT_GE(west, 0);
    ASSERT_GE(east, 0);
    bool split = false;
    for (const DoubleLineRecognize::ChainList& group : r.getResTopoArcGroup()) {
        int westChain = -1;
        int eastChain = -1;
        for (std::size_t c = 0; c < group.size(); ++c)
            for (const TopoArc* arc : group[c]) {
                if (arc->getID() == west)
                    westChain = static_cast<int>(c);
                if (arc->getID() == east)
                    eastChain = static_cast<int>(c);
            }
        if (westChain >= 0 && eastChain >= 0 && westChain != eastChain)
            split = true;
    }
    EXPECT_TRUE(split);

    // The doubled unnamed road, up to 4 m apart.
    const int one = roads.record("1570");
    const int two = roads.record("2024");
    bool doubled = false;
    for (const std::set<int>& group : groups)
        doubled = doubled || (group.count(one) != 0 && group.count(two) != 0);
    EXPECT_TRUE(doubled);

    // The lines of the chains, before the links change the topology.
    std::vector<Geometries::LineString*> chainLines;
    for (const DoubleLineRecognize::ChainList& group : r.getResTopoArcGroup())
        for (const DoubleLineRecognize::Chain& chain : group)
            for (const TopoArc* arc : chain)
                chainLines.push_back(arc->getLineString()->clone());

    ASSERT_TRUE(r.cacLinkArc());
    EXPECT_TRUE(r.getResTopoArcGroup().empty());
    const DoubleLineRecognize::ArcList& links = r.getLinkTopoArcs();
    EXPECT_FALSE(links.empty());
#if defined(VEL_TEST_HAVE_GEOS)
    ArcSnapTest::GeosContext geos;
    const GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> parts;
    for (const Geometries::LineString* line : chainLines)
        parts.push_back(geos.line(line));
    GEOSGeometry* banks = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(),
                                                      static_cast<unsigned>(parts.size()));
    for (const TopoArc* link : links) {
        EXPECT_LE(link->getLineString()->getLength(), 25.0 + 1e-9);
        for (const Geometries::Point& end : {link->getStartPoint(), link->getEndPoint()}) {
            GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, end.getX(), end.getY());
            double d = -1;
            GEOSDistance_r(h, p, banks, &d);
            EXPECT_LE(d, 1e-6) << end.getX() << " " << end.getY();
            GEOSGeom_destroy_r(h, p);
        }
    }
    GEOSGeom_destroy_r(h, banks);
#endif
    for (Geometries::LineString* line : chainLines)
        Geometries::GeometryFactory::destoryGeometry(line);
    EXPECT_TRUE(RoadShapeTest::consistent(topology));
}

// The summed length of the arcs of the records, prolongations left out.
Geometries::Point selectBoxCentre(const Geometries::Envelope& e)
{
    return Geometries::Point(0.5 * (e.getMinX() + e.getMaxX()), 0.5 * (e.getMinY() + e.getMaxY()));
}

bool groupOfRecordArc(const DoubleLineRecognize& r, const TopoArc* arc)
{
    for (const auto& g : r.getResTopoArcGroup())
        for (const auto& c : g)
            for (const TopoArc* a : c)
                if (a == arc)
                    return true;
    return false;
}

double selectRecordsLength(Algorithm::Topology* topology, const std::set<int>& records)
{
    double sum = 0.0;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc->getAttribute() != 32 && records.count(arc->getID()) != 0)
            sum += arc->getLineString()->getLength();
    return sum;
}

// The length of the shortest path of arcs from a node at one of the points
// of `from` to a node at one of `to`; -1 when none joins them.
double selectShortestPath(Algorithm::Topology* topology, const std::vector<Geometries::Point>& from,
                          const std::vector<Geometries::Point>& to)
{
    const auto at = [](const TopoNode* node, const std::vector<Geometries::Point>& points) {
        for (const Geometries::Point& p : points)
            if (std::hypot(node->getPoint().getX() - p.getX(), node->getPoint().getY() - p.getY()) < 1e-6)
                return true;
        return false;
    };
    std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, double> > > spokes;
    std::set<std::uint64_t> targets;
    std::set<std::pair<double, std::uint64_t> > open;
    std::map<std::uint64_t, double> dist;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        const double length = arc->getLineString()->getLength();
        const TopoNode* a = arc->getStartNode();
        const TopoNode* b = arc->getEndNode();
        spokes[a->getSerial()].emplace_back(b->getSerial(), length);
        spokes[b->getSerial()].emplace_back(a->getSerial(), length);
        for (const TopoNode* n : {a, b}) {
            if (at(n, to))
                targets.insert(n->getSerial());
            if (at(n, from) && dist.emplace(n->getSerial(), 0.0).second)
                open.emplace(0.0, n->getSerial());
        }
    }
    while (!open.empty()) {
        const std::pair<double, std::uint64_t> next = *open.begin();
        open.erase(open.begin());
        if (targets.count(next.second) != 0)
            return next.first;
        for (const auto& spoke : spokes[next.second]) {
            const double d = next.first + spoke.second;
            const auto known = dist.find(spoke.first);
            if (known != dist.end() && known->second <= d)
                continue;
            if (known != dist.end())
                open.erase(std::make_pair(known->second, spoke.first));
            dist[spoke.first] = d;
            open.emplace(d, spoke.first);
        }
    }
    return -1.0;
}

#if defined(VEL_TEST_HAVE_GEOS)
// Pairs of arcs that GEOS finds meeting anywhere but at an end point of
// both (a crossing, a touch inside an arc or a shared stretch).
std::vector<std::string> selectGeosCrossings(const Geometries::GeoVectorT<Geometries::LineString*>& lines)
{
    ArcSnapTest::GeosContext geos;
    const GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> g;
    std::vector<Geometries::Envelope> boxes;
    for (const Geometries::LineString* line : lines) {
        g.push_back(geos.line(line));
        boxes.push_back(line->getEnvelope());
    }
    const auto isEnd = [](const Geometries::LineString* line, double x, double y) {
        const Geometries::Point& s = line->getPoint(0);
        const Geometries::Point& e = line->getPoint(line->getPointsCount() - 1);
        return (s.getX() == x && s.getY() == y) || (e.getX() == x && e.getY() == y);
    };
    // Swept by the boxes' west edges: all pairs would be slow under the
    // sanitizers.
    std::vector<std::size_t> order(g.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return boxes[a].getMinX() < boxes[b].getMinX() || (boxes[a].getMinX() == boxes[b].getMinX() && a < b);
    });
    std::vector<std::string> out;
    for (std::size_t oi = 0; oi < order.size(); ++oi)
        for (std::size_t oj = oi + 1; oj < order.size(); ++oj) {
            const std::size_t i = order[oi];
            const std::size_t j = order[oj];
            if (boxes[j].getMinX() > boxes[i].getMaxX())
                break;
            if (!boxes[i].intersect(boxes[j]) || GEOSIntersects_r(h, g[i], g[j]) != 1)
                continue;
            GEOSGeometry* meet = GEOSIntersection_r(h, g[i], g[j]);
            bool atNodes = meet != nullptr;
            for (int k = 0; atNodes && k < GEOSGetNumGeometries_r(h, meet); ++k) {
                const GEOSGeometry* part = GEOSGetGeometryN_r(h, meet, k);
                double x = 0;
                double y = 0;
                atNodes = GEOSGeomTypeId_r(h, part) == GEOS_POINT && GEOSGeomGetX_r(h, part, &x) == 1 &&
                          GEOSGeomGetY_r(h, part, &y) == 1 && isEnd(lines[i], x, y) && isEnd(lines[j], x, y);
            }
            if (!atNodes) {
                char* wkt = meet == nullptr ? nullptr : GEOSGeomToWKT_r(h, meet);
                out.push_back(wkt == nullptr ? std::string("?") : std::string(wkt));
                GEOSFree_r(h, wkt);
            }
            if (meet != nullptr)
                GEOSGeom_destroy_r(h, meet);
        }
    for (GEOSGeometry* one : g)
        GEOSGeom_destroy_r(h, one);
    return out;
}
#endif

#if defined(VEL_TEST_HAVE_GEOS)
// The faces GEOS finds invalid, each as its reason.
std::vector<std::string> selectInvalidFaces(Algorithm::Topology* topology)
{
    ArcSnapTest::GeosContext geos;
    const GEOSContextHandle_t h = geos.handle();
    std::vector<std::string> out;
    for (Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        const Geometries::Polygon* polygon = face == nullptr ? nullptr : face->getPolygonWithIsland();
        if (polygon == nullptr) {
            out.push_back("a face without a polygon");
            continue;
        }
        GEOSGeometry* shape = geos.polygon(polygon);
        if (GEOSisValid_r(h, shape) != 1) {
            char* reason = GEOSisValidReason_r(h, shape);
            out.push_back(reason == nullptr ? std::string("?") : std::string(reason));
            GEOSFree_r(h, reason);
        }
        GEOSGeom_destroy_r(h, shape);
    }
    return out;
}
#endif

TEST(DoubleLineRealDataTest, RoadsSelected)
{
    DoubleLineRoads roads;
    if (!loadRoads(roads))
        GTEST_SKIP() << "no Liechtenstein roads";
    Algorithm::Topology* topology = roads.topology.get();
    DoubleLineRecognize r;
    roadSettings(r);
    r.setParalineMaxDisEpsilon(20);
    r.setDangleConnectEpsilon(20);
    r.setExtendAngle(0.2);
    r.setExtendLengthRatio(3);
    r.setExtentToDelLine(true);
    r.setRepairExtendArc(true);
    r.setTopology(topology);
    ASSERT_TRUE(r.recognize());

    // The records of the doubled roads, looked up once: a search of the
    // records for every arc would cost more than the selection under the
    // sanitizers.
    std::map<std::string, int> records;
    for (const char* osm : {"1570", "2024", "78", "391"}) {
        records[osm] = roads.record(osm);
        ASSERT_GE(records[osm], 0) << osm;
    }

    // Records none of whose arcs is grouped.
    std::set<int> grouped;
    for (const std::set<int>& group : groupRecords(r))
        grouped.insert(group.begin(), group.end());
    std::set<int> single;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (grouped.count(arc->getID()) == 0)
            single.insert(arc->getID());
    const double singleBefore = selectRecordsLength(topology, single);

    // The faces of the small rings: each the smallest face bounded by its
    // ring's arcs alone.
    std::vector<std::pair<double, Geometries::Point> > ringFaces;
    for (const Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        const int id = face->getTopoArcs().empty() ? -1 : face->getTopoArcs()[0]->getID();
        if (id < 0 || !roads.closedSmall[static_cast<std::size_t>(id)])
            continue;
        bool own = true;
        for (const TopoArc* arc : face->getTopoArcs())
            own = own && arc->getID() == id;
        if (own)
            ringFaces.emplace_back(face->getAera(), selectBoxCentre(face->getEnvelope()));
    }

    // The grouped arcs of the doubled roads, by length.
    std::map<std::string, std::vector<double> > doubledArcs;
    for (const char* osm : {"1570", "2024", "78", "391"})
        for (const TopoArc* arc : topology->getTopoArcs())
            if (arc->getID() == records[osm] && groupOfRecordArc(r, arc))
                doubledArcs[osm].push_back(arc->getLineString()->getLength());

    // The ends of the split section of Liechtensteiner Strasse: the two
    // nodes where the carriageways 78 and 391 part and meet again (only the
    // parallel middle of them is grouped), and the longer carriageway.
    std::vector<std::vector<Geometries::Point> > sectionEnds;
    double sectionLength = 0.0;
    {
        std::map<std::uint64_t, std::pair<int, Geometries::Point> > sides;
        double length[2] = {0.0, 0.0};
        for (const TopoArc* arc : topology->getTopoArcs())
            for (int side = 0; side < 2; ++side)
                if (arc->getID() == records[side == 0 ? "78" : "391"]) {
                    length[side] += arc->getLineString()->getLength();
                    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
                        sides.emplace(node->getSerial(), std::make_pair(0, node->getPoint()))
                            .first->second.first |= 1 << side;
                }
        for (const auto& node : sides)
            if (node.second.first == 3)
                sectionEnds.push_back({node.second.second});
        sectionLength = std::max(length[0], length[1]);
    }
    ASSERT_EQ(sectionEnds.size(), 2u);
    const std::size_t before = topology->getTopoArcsSize();
    ASSERT_TRUE(r.select());
    EXPECT_LT(topology->getTopoArcsSize(), before);
    EXPECT_EQ(r.getResTopoArcs().size(), topology->getTopoArcsSize());
    EXPECT_TRUE(RoadShapeTest::consistent(topology));

    // No two arcs cross away from their nodes.
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    for (TopoArc* arc : topology->getTopoArcs())
        lines.push_back(arc->getLineString());
    EXPECT_FALSE(hasLinesCross(lines, 0.0, 0.0));
#if defined(VEL_TEST_HAVE_GEOS)
    const std::vector<std::string> crossings = selectGeosCrossings(lines);
    EXPECT_TRUE(crossings.empty()) << crossings.size() << " pairs, first " << crossings.front();
    // Every face is a valid polygon.
    EXPECT_GT(topology->getNetPolygonsSize(), 0u);
    const std::vector<std::string> invalid = selectInvalidFaces(topology);
    EXPECT_TRUE(invalid.empty()) << invalid.size() << " faces, first " << invalid.front();
#endif

    EXPECT_NEAR(selectRecordsLength(topology, single), singleBefore, 1e-3 * singleBefore);

    EXPECT_EQ(ringFaces.size(), 14u);
    for (const auto& ring : ringFaces) {
        bool found = false;
        for (const Algorithm::NetPolygon* face : topology->getNetPolygons()) {
            const Geometries::Point c = selectBoxCentre(face->getEnvelope());
            if (std::fabs(face->getAera() - ring.first) <= 0.01 * ring.first &&
                std::hypot(c.getX() - ring.second.getX(), c.getY() - ring.second.getY()) < 1.0)
                found = true;
        }
        EXPECT_TRUE(found) << ring.second.getX() << " " << ring.second.getY();
    }

    // Of each doubled road, one line is left between its shared nodes: the
    // grouped arcs of one record all stay, those of the other all go.
    const auto kept = [&](const std::string& osm) {
        std::size_t n = 0;
        for (double length : doubledArcs[osm])
            for (const TopoArc* arc : topology->getTopoArcs())
                if (arc->getID() == records.at(osm) &&
                    std::fabs(arc->getLineString()->getLength() - length) < 1e-9) {
                    ++n;
                    break;
                }
        return n;
    };
    for (const std::pair<const char*, const char*>& pair :
         {std::make_pair("1570", "2024"), std::make_pair("78", "391")}) {
        SCOPED_TRACE(std::string(pair.first) + " " + pair.second);
        ASSERT_FALSE(doubledArcs[pair.first].empty());
        ASSERT_FALSE(doubledArcs[pair.second].empty());
        const std::size_t a = kept(pair.first);
        const std::size_t b = kept(pair.second);
        EXPECT_TRUE((a == doubledArcs[pair.first].size() && b == 0) || (a == 0 && b == doubledArcs[pair.second].size()))
            << a << " " << b;
    }

    // The kept carriageway still joins the section's two ends: a path of
    // arcs no longer than the longer carriageway plus the reach of a
    // prolongation at each end (not a detour through the rest of the roads).
    const double path = selectShortestPath(topology, sectionEnds[0], sectionEnds[1]);
    EXPECT_GE(path, 0.0);
    EXPECT_LE(path, sectionLength + 2 * 25.0) << sectionLength;
}

// The four sharpest corners of a closed ring, ascending.
std::vector<std::size_t> sharpestCorners(const Geometries::LineString* ring)
{
    const std::size_t n = ring->getPointsCount() - 1;
    std::vector<std::pair<double, std::size_t> > angles;
    for (std::size_t i = 0; i < n; ++i) {
        const Geometries::Point& a = ring->getPoint((i + n - 1) % n);
        const Geometries::Point& b = ring->getPoint(i);
        const Geometries::Point& c = ring->getPoint((i + 1) % n);
        const double ux = a.getX() - b.getX();
        const double uy = a.getY() - b.getY();
        const double vx = c.getX() - b.getX();
        const double vy = c.getY() - b.getY();
        angles.emplace_back(std::acos((ux * vx + uy * vy) / std::hypot(ux, uy) / std::hypot(vx, vy)), i);
    }
    std::sort(angles.begin(), angles.end());
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < 4 && k < angles.size(); ++k)
        out.push_back(angles[k].second);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DoubleLineRealDataTest, RhineBanksClosed)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        GTEST_SKIP() << "no Liechtenstein waterways";
    int record = -1;
    for (int i = 0; i < layer.count(); ++i)
        if (layer.text(i, "osm_id") == "2533")
            record = i;
    ASSERT_GE(record, 0);
    const std::vector<KernelTest::OwnedGeometry> lines = layer.linesOf(record);
    ASSERT_EQ(lines.size(), 1u);
    const auto* ring = static_cast<const Geometries::LineString*>(lines[0].get());
    ASSERT_TRUE(ring->isClosed());

    // The ring between consecutive corners, round the closing vertex: the
    // two long pieces are the banks, the two short ones the caps.
    const std::vector<std::size_t> corners = sharpestCorners(ring);
    ASSERT_EQ(corners.size(), 4u);
    const std::size_t n = ring->getPointsCount() - 1;
    std::vector<Geometries::GeoVectorT<Geometries::Point> > pieces;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t from = corners[k];
        const std::size_t to = corners[(k + 1) % 4];
        Geometries::GeoVectorT<Geometries::Point> piece;
        for (std::size_t i = from;; i = (i + 1) % n) {
            piece.push_back(ring->getPoint(i));
            if (i == to)
                break;
        }
        pieces.push_back(piece);
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Geometries::GeoVectorT<Geometries::Point>& a,
                 const Geometries::GeoVectorT<Geometries::Point>& b) { return a.size() > b.size(); });

    RoadFixture f;
    for (std::size_t k = 0; k < 2; ++k) {
        std::vector<XY> bank;
        for (const Geometries::Point& p : pieces[k])
            bank.emplace_back(p.getX(), p.getY());
        f.road(bank, 0, 1);
    }
    f.build();
    EXPECT_EQ(f.faceCount(), 0u);

    DoublePolylineEntity e;
    e.setDistanceEpsilon(150);
    e.setAngleEpsilon(0.5);
    e.setTopology(f.topology());
    e.process();
    std::size_t closings = 0;
    for (const TopoArc* arc : f.topology()->getTopoArcs())
        closings += arc->getLayerID() == -1 ? 1 : 0;
    EXPECT_EQ(closings, 2u);
    ASSERT_EQ(f.faceCount(), 1u);

    RoadShapeTest::PolygonPtr outline(Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(ring->getPoints()), true));
    const double area = GeosBridge::GeometryAlgo::getArea(outline.get());
    EXPECT_NEAR(f.faceAreas()[0], area, 1e-5 * area);
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
