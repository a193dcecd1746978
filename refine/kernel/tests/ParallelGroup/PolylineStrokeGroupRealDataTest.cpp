// Parallel strokes on the Liechtenstein roads (metres): the split keeps the
// network's length and planarity, the pairs and strokes keep their rules,
// and the two carriageways of Liechtensteiner Strasse pair up.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "ParallelGroup/PolylineStrokeGroup/StrokeGeometry.h"
#include "StrokeGroupTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <geos_c.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

const int kStrokeRoadLayer = 1;

// A sanitizer build reads the roads within 2.5 km of the divided stretch
// of Liechtensteiner Strasse only.
#if defined(__SANITIZE_ADDRESS__)
const bool kStrokeWindowOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kStrokeWindowOnly = true;
#else
const bool kStrokeWindowOnly = false;
#endif
#else
const bool kStrokeWindowOnly = false;
#endif
const Geometries::Envelope kStrokeWindow(540720, 5227090, 545720, 5232090);

// Every line part of every road, the record number its feature id and the
// road's name its name id (equal names one id, no name -1). False without
// the data.
// With secondaryLayer the secondary roads go to that layer.
bool buildStrokeRoads(Algorithm::Topology* topology, std::map<std::string, int>& osmRecords,
                      int secondaryLayer = kStrokeRoadLayer)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return false;
    topology->setFuzzyTolerance(0.5);
    std::map<std::string, int> nameIds;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        const int nameId = name.empty() ? -1 : nameIds.emplace(name, static_cast<int>(nameIds.size())).first->second;
        osmRecords[layer.text(i, "osm_id")] = i;
        const int roadLayer = layer.text(i, "highway") == "secondary" ? secondaryLayer : kStrokeRoadLayer;
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            const auto* line = static_cast<const Geometries::LineString*>(g.get());
            if (kStrokeWindowOnly && !kStrokeWindow.intersect(line->getEnvelope()))
                continue;
            topology->addLineString(Geometries::GeometryFactory::createLineString(line->getPoints()), true, i,
                                    roadLayer, 0, nameId);
        }
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology->getTopoArcsSize() > 0;
}

double strokeRoadsLength(Algorithm::Topology* topology)
{
    double sum = 0.0;
    for (const TopoArc* arc : topology->getTopoArcs())
        sum += arc->getLineString()->getLength();
    return sum;
}

struct StrokeGeosRelease {
    GEOSContextHandle_t h;
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
};

// The arcs made by the split that meet another arc anywhere but at a
// shared end node.
std::size_t crossingsAwayFromNodes(Algorithm::Topology* topology, std::uint64_t firstPieceSerial)
{
    ArcSnapTest::GeosContext geos;
    const GEOSContextHandle_t h = geos.handle();
    std::vector<std::unique_ptr<GEOSGeometry, StrokeGeosRelease> > lines;
    std::vector<const TopoArc*> arcs;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (const TopoArc* arc : topology->getTopoArcs()) {
        lines.emplace_back(geos.line(arc->getLineString()), StrokeGeosRelease{h});
        arcs.push_back(arc);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, lines[i].get(), reinterpret_cast<void*>(i));
    std::size_t crossings = 0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i]->getSerial() < firstPieceSerial)
            continue;
        std::vector<std::size_t> near;
        GEOSSTRtree_query_r(
            h, tree, lines[i].get(),
            [](void* item, void* out) {
                static_cast<std::vector<std::size_t>*>(out)->push_back(reinterpret_cast<std::size_t>(item));
            },
            &near);
        for (std::size_t j : near) {
            if (j == i)
                continue;
            std::unique_ptr<GEOSGeometry, StrokeGeosRelease> meet(GEOSIntersection_r(h, lines[i].get(), lines[j].get()),
                                                            StrokeGeosRelease{h});
            if (meet == nullptr || GEOSisEmpty_r(h, meet.get()) == 1)
                continue;
            // Whatever they share must lie on end nodes both arcs have.
            std::set<const TopoNode*> shared;
            for (const TopoNode* n : {arcs[i]->getStartNode(), arcs[i]->getEndNode()})
                if (n == arcs[j]->getStartNode() || n == arcs[j]->getEndNode())
                    shared.insert(n);
            std::vector<Geometries::Point> nodes;
            for (const TopoNode* n : shared)
                nodes.push_back(n->getPoint());
            bool away = nodes.empty();
            if (!away) {
                std::unique_ptr<GEOSGeometry, StrokeGeosRelease> points(nullptr, StrokeGeosRelease{h});
                std::vector<GEOSGeometry*> parts;
                for (const Geometries::Point& p : nodes)
                    parts.push_back(GEOSGeom_createPointFromXY_r(h, p.getX(), p.getY()));
                points.reset(GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, parts.data(),
                                                         static_cast<unsigned>(parts.size())));
                double distance = 0.0;
                std::unique_ptr<GEOSGeometry, StrokeGeosRelease> rest(GEOSDifference_r(h, meet.get(), points.get()),
                                                                StrokeGeosRelease{h});
                away = rest != nullptr && GEOSisEmpty_r(h, rest.get()) != 1 &&
                       GEOSDistance_r(h, rest.get(), points.get(), &distance) == 1 && distance > 1e-6;
            }
            if (away)
                ++crossings;
        }
    }
    GEOSSTRtree_destroy_r(h, tree);
    return crossings;
}

TEST(PolylineStrokeGroupRealDataTest, LiechtensteinRoads)
{
    RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
    std::map<std::string, int> osmRecords;
    if (!buildStrokeRoads(topology.get(), osmRecords))
        GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
    const double before = strokeRoadsLength(topology.get());
    std::uint64_t lastSerial = 0;
    for (const TopoArc* arc : topology->getTopoArcs())
        lastSerial = std::max(lastSerial, arc->getSerial());
    const std::size_t arcsBefore = topology->getTopoArcsSize();

    PolylineStrokeGroup group;
    group.setTopology(topology.get());
    group.setSrsTopoArcs(StrokeGroupTest::allArcs(topology.get()));
    group.setArcBreakEpsilon(5);
    group.setInterValDis(25);
    ASSERT_TRUE(group.recognize());

    EXPECT_GT(topology->getTopoArcsSize(), arcsBefore) << "no arc was split";
    EXPECT_NEAR(strokeRoadsLength(topology.get()), before, before * 1e-9);
    EXPECT_EQ(crossingsAwayFromNodes(topology.get(), lastSerial + 1), 0u);
    StrokeGroupTest::expectStrokeInvariants(group);
    EXPECT_FALSE(group.getParallelStrokes().empty());

    // The divided stretch of Liechtensteiner Strasse: its two one-way
    // records run some 15 m apart.
    ASSERT_EQ(osmRecords.count("78"), 1u);
    ASSERT_EQ(osmRecords.count("391"), 1u);
    const int north = osmRecords["78"];
    const int south = osmRecords["391"];
    std::size_t across = 0;
    for (const auto& pair : group.getParallelArcPairs())
        if (pair.first->getID() == north && pair.second->getID() == south)
            ++across;
    EXPECT_GE(across, 1u);

    RecordProperty("arcs", static_cast<int>(topology->getTopoArcsSize()));
    RecordProperty("pairs", static_cast<int>(group.getParallelArcPairs().size()));
    RecordProperty("strokes", static_cast<int>(group.getParallelStrokes().size()));
}

// The groups and decisions of one run over the roads, secondary roads
// protected.
struct StrokeRoadDecisions {
    std::vector<std::vector<std::uint64_t> > groups;
    std::vector<std::vector<std::uint64_t> > selected;
    std::vector<std::vector<std::uint64_t> > removed;
};

const int kStrokeSecondaryLayer = 2;

TEST(PolylineStrokeGroupRealDataTest, LiechtensteinRoadsSelection)
{
    StrokeRoadDecisions first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
        std::map<std::string, int> osmRecords;
        if (!buildStrokeRoads(topology.get(), osmRecords, kStrokeSecondaryLayer))
            GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
        PolylineStrokeGroup group;
        group.setTopology(topology.get());
        group.setSrsTopoArcs(StrokeGroupTest::allArcs(topology.get()));
        group.setArcBreakEpsilon(5);
        group.setInterValDis(25);
        group.addNameBoudaryLayerID(kStrokeSecondaryLayer);
        ASSERT_TRUE(group.recognize());
        ASSERT_TRUE(group.select());

        const auto& strokes = group.getParallelStrokes();
        const auto& groups = group.getParallelStrokeGroups();
        EXPECT_FALSE(groups.empty());
        auto strokeLength = [&strokes](std::uint64_t s) {
            double sum = 0.0;
            for (const TopoArc* arc : strokes[s])
                sum += arc->getLineString()->getLength();
            return sum;
        };
        std::size_t twoParallel = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            ASSERT_GE(groups[g].size(), 2u);
            twoParallel += group.getTwoParallelGroupSet().count(g);
            // Longest first; the two-parallel test may put a line of over
            // 0.9 of the longest in front instead.
            const double lead = strokeLength(groups[g][0]);
            for (std::size_t j = 1; j < groups[g].size(); ++j) {
                EXPECT_GE(lead, strokeLength(groups[g][j]) * 0.9);
                if (j >= 2) {
                    EXPECT_GE(strokeLength(groups[g][j - 1]), strokeLength(groups[g][j]));
                }
                EXPECT_FALSE(StrokeGeometry::isStrokeCrossing(strokes[groups[g][0]], strokes[groups[g][j]]));
            }
        }

        const auto& selected = group.getSelectedStrokes();
        const auto& removed = group.getRemovedStrokes();
        ASSERT_EQ(selected.size(), removed.size());
        EXPECT_FALSE(selected.empty());
        for (std::size_t j = 0; j < selected.size(); ++j) {
            const std::set<std::uint64_t> kept(selected[j].begin(), selected[j].end());
            for (std::uint64_t s : removed[j]) {
                EXPECT_EQ(kept.count(s), 0u) << "stroke " << s << " kept and removed in decision " << j;
                for (const TopoArc* arc : strokes[s])
                    EXPECT_NE(arc->getLayerID(), kStrokeSecondaryLayer) << "a secondary road arc removed";
            }
        }

        // The two carriageways of the divided stretch lie in one group, or
        // (as the joining of strokes through their fork builds them) in one
        // stroke whose arcs are each other's partners.
        const int north = osmRecords["78"];
        const int south = osmRecords["391"];
        auto holds = [&strokes, north, south](const std::vector<std::uint64_t>& members) {
            bool hasNorth = false;
            bool hasSouth = false;
            for (std::uint64_t s : members)
                for (const TopoArc* arc : strokes[s]) {
                    hasNorth = hasNorth || arc->getID() == north;
                    hasSouth = hasSouth || arc->getID() == south;
                }
            return hasNorth && hasSouth;
        };
        bool together = false;
        for (const auto& members : groups)
            together = together || holds(members);
        for (std::uint64_t s = 0; s < strokes.size(); ++s)
            together = together || holds({s});
        EXPECT_TRUE(together);
        const StrokeRoadDecisions decisions{groups, selected, removed};
        if (run == 0) {
            first = decisions;
            RecordProperty("groups", static_cast<int>(groups.size()));
            RecordProperty("twoParallel", static_cast<int>(twoParallel));
            RecordProperty("decided", static_cast<int>(selected.size()));
        } else {
            EXPECT_EQ(decisions.groups, first.groups);
            EXPECT_EQ(decisions.selected, first.selected);
            EXPECT_EQ(decisions.removed, first.removed);
        }
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
