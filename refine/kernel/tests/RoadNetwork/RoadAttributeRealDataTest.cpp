// Road attributes and road widths on the Liechtenstein roads and buildings:
// short stretches absorbed within each name without changing the network,
// and the widths of the residential roads from the buildings beside them.

#include <RefineKernel/RoadNetwork/RoadAttributeLink.h>
#include <RefineKernel/RoadNetwork/RoadWidthRefBuilding.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RoadAttributeData.h"
#include "support/ShapeLayerReader.h"

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_ATTRIBUTE_REAL_DATA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_ATTRIBUTE_REAL_DATA_SANITIZED 1
#endif

namespace Vel {
namespace RefineKernel {
namespace AttributeRealDataTest {

using Algorithm::TopoArc;

#if defined(VEL_ATTRIBUTE_REAL_DATA_SANITIZED)
// The sanitizer build measures every fourth residential road.
const int kWidthEvery = 4;
#else
const int kWidthEvery = 1;
#endif

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

struct Roads {
    TopologyPtr topology;
    // The name of each road record; its name id is its position among the
    // distinct names (the empty name: no name, -1).
    std::vector<std::string> names;
    Algorithm::AlgorithmVectorT<int> layers;
    Algorithm::AlgorithmVectorT<int> ids;
    Algorithm::AlgorithmVectorT<unsigned long long> grades;
    Algorithm::AlgorithmVectorT<unsigned long long> nameRanks;
};

bool readRoads(Roads& roads)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return false;
    const std::map<std::string, int> nameIds = RoadAttributeData::nameIds(layer);

    roads.topology.reset(Algorithm::Topology::createTopology());
    roads.topology->setFuzzyTolerance(0.5);
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        const int nameId = name.empty() ? -1 : nameIds.at(name);
        roads.names.push_back(name);
        roads.layers.push_back(0);
        roads.ids.push_back(i);
        roads.grades.push_back(RoadAttributeData::gradeRank(layer.text(i, "highway")));
        roads.nameRanks.push_back(name.empty() ? nameIds.size() : static_cast<unsigned long long>(nameId));
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            TopoArc* arc = TopoArc::createArc(static_cast<Geometries::LineString*>(g.get()), false);
            if (arc == nullptr)
                continue;
            arc->setLayerID(0);
            arc->setID(i);
            arc->setNameID(nameId);
            roads.topology->addTopoArc(arc, true, -1, -1);
        }
    }
    // Intersections, redundant vertices, node fitting and duplicate arcs.
    roads.topology->dealNodeArcTopology(0x1F);
    return true;
}

typedef std::vector<std::pair<double, double> > Coordinates;

Coordinates coordinatesOf(const TopoArc* arc)
{
    Coordinates out;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        out.emplace_back(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return out;
}

// The names an arc carries: its own and its shared ones (an arc that two
// roads of different names share lies in both).
std::set<int> namesOf(const TopoArc* arc)
{
    std::set<int> names{arc->getNameID()};
    const auto& shared = arc->getSharedNameIDs();
    for (std::size_t i = 0; i + 1 < shared.size(); i += 2)
        names.insert(shared[i + 1]);
    return names;
}

// The length of each name over the arcs that carried one name alone
// before the run (by position in the arc list).
std::map<int, double> lengthByName(Algorithm::Topology* topology, const std::vector<std::set<int> >& names)
{
    std::map<int, double> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TopoArc* arc = topology->getTopoArc(i);
        if (names[i].size() == 1)
            out[arc->getNameID()] += arc->getLineString()->getLength();
    }
    return out;
}

TEST(RoadAttributeRealDataTest, LiechtensteinShortStretchesAbsorbedWithinTheirNames)
{
    Roads roads;
    if (!readRoads(roads))
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    Algorithm::Topology* topology = roads.topology.get();
    const std::size_t arcCount = topology->getTopoArcsSize();
    ASSERT_GT(arcCount, 2000u);
    std::vector<Coordinates> before;
    std::vector<int> idsBefore;
    std::vector<std::set<int> > namesBefore;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        before.push_back(coordinatesOf(arc));
        idsBefore.push_back(arc->getID());
        namesBefore.push_back(namesOf(arc));
    }
    const std::map<int, double> lengths = lengthByName(topology, namesBefore);

    std::unique_ptr<RoadAttributeLink, void (*)(RoadAttributeLink*)> link(
        RoadAttributeLink::create(), [](RoadAttributeLink* l) { RoadAttributeLink::destroy(l); });
    link->setTopology(topology);
    link->setArcInfoMap(roads.layers, roads.ids, roads.grades, roads.nameRanks);
    link->setLengthEpsilon(30);
    link->process2();

    ASSERT_EQ(topology->getTopoArcsSize(), arcCount);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < arcCount; ++i) {
        const TopoArc* arc = topology->getTopoArc(i);
        ASSERT_EQ(coordinatesOf(arc), before[i]) << i;
        ASSERT_GE(arc->getID(), 0);
        ASSERT_LT(static_cast<std::size_t>(arc->getID()), roads.names.size());
        // An arc takes only identities of its own names: the feature it
        // names now has the arc's own name id, one the arc carried before.
        const std::string& name = roads.names[static_cast<std::size_t>(arc->getID())];
        EXPECT_EQ(name.empty(), arc->getNameID() == -1) << i;
        EXPECT_EQ(namesBefore[i].count(arc->getNameID()), 1u) << i;
        if (namesBefore[i].size() == 1) {
            EXPECT_EQ(namesOf(arc), namesBefore[i]) << i;
        }
        if (arc->getID() != idsBefore[i])
            ++changed;
    }
    // One name id, one road name: no arc took a feature of another name.
    std::map<int, std::string> nameOfId;
    for (std::size_t i = 0; i < arcCount; ++i) {
        const TopoArc* arc = topology->getTopoArc(i);
        const std::string& name = roads.names[static_cast<std::size_t>(arc->getID())];
        const auto found = nameOfId.emplace(arc->getNameID(), name);
        EXPECT_EQ(found.first->second, name) << i;
    }
    const std::map<int, double> after = lengthByName(topology, namesBefore);
    ASSERT_EQ(after.size(), lengths.size());
    for (const auto& entry : lengths)
        EXPECT_NEAR(after.at(entry.first), entry.second, 1e-6) << entry.first;
    // The data has short stretches of other classes within named roads.
    EXPECT_GT(changed, 5u);
}

// ---- Road widths -------------------------------------------------------------------

TEST(RoadAttributeRealDataTest, LiechtensteinResidentialRoadWidths)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader roadLayer(folder, "roads");
    KernelTest::ShapeLayerReader buildingLayer(folder, "buildings");
    if (!roadLayer.isOpen() || !buildingLayer.isOpen())
        GTEST_SKIP() << "the Liechtenstein roads and buildings are not available";
    const double kBuffer = 30;
    std::vector<std::pair<int, KernelTest::OwnedPolygon> > buildings = buildingLayer.polygons();
    std::vector<Geometries::Envelope> envelopes;
    for (const auto& building : buildings)
        envelopes.push_back(building.second->getEnvelope());

    std::unique_ptr<RoadWidthRefBuilding, void (*)(RoadWidthRefBuilding*)> width(
        RoadWidthRefBuilding::create(), [](RoadWidthRefBuilding* w) { RoadWidthRefBuilding::destroy(w); });
    width->setMaxBufferWidth(kBuffer);
    std::vector<double> widths;
    int residential = 0;
    for (int i = 0; i < roadLayer.count(); ++i) {
        if (roadLayer.text(i, "highway") != "residential" || residential++ % kWidthEvery != 0)
            continue;
        for (const KernelTest::OwnedGeometry& g : roadLayer.linesOf(i)) {
            Geometries::LineString* line = static_cast<Geometries::LineString*>(g.get());
            Geometries::Envelope near = line->getEnvelope();
            near.expandBy(kBuffer);
            width->reset();
            width->setLineString(line, false);
            for (std::size_t b = 0; b < buildings.size(); ++b) {
                if (!near.intersect(envelopes[b]) ||
                    RoadAttributeData::lineRingDistance(*line, *buildings[b].second->getExteriorRing()) > kBuffer)
                    continue;
                width->addBuildingPolygon(buildings[b].second.get(), false);
            }
            if (width->getBuildingPolygons().empty())
                continue;
            ASSERT_TRUE(width->process()) << i;
            widths.push_back(width->getRoadWidth());
        }
    }
    ASSERT_GT(widths.size(), 300u / kWidthEvery);
    // A road whose buildings all lie beyond its ends has no triangle facing
    // it (width 0); the far corners of a large building that face the open
    // stretches of a long road from far off count no farther than the
    // buffer, so no width exceeds it. Roads of width 0 are few.
    std::size_t plausible = 0;
    double widest = 0;
    for (double w : widths) {
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_GE(w, 0.0);
        EXPECT_LE(w, kBuffer + 1e-9);
        widest = std::max(widest, w);
        if (w > 0)
            ++plausible;
    }
    std::printf("%zu residential road widths, widest %.3f m\n", widths.size(), widest);
    EXPECT_GE(static_cast<double>(plausible), 0.8 * static_cast<double>(widths.size()));
    std::sort(widths.begin(), widths.end());
    const double median = widths[widths.size() / 2];
    EXPECT_GT(median, 5.0);
    EXPECT_LT(median, 40.0);
}

} // namespace AttributeRealDataTest
} // namespace RefineKernel
} // namespace Vel

#endif
