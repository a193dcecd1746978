// Large batches entering a topology that holds few arcs or none: node
// fitting's modification of nearly every arc of a jittered street grid, and
// modifications and insertions that leave a handful of arcs held, with and
// without a fuzzy tolerance. The topologies and the edits' records are those
// an earlier form of the insertion made, held here as digests.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "JitteredStreetGrid.h"
#include "TopologyDigest.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace BatchInsertTest {
namespace {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

// The grids (JitteredStreetGrid.h): a crossing is a cluster of street ends
// within 1 m for node fitting.
using TestSupport::JitteredStreets::Path;
using TestSupport::JitteredStreets::jitteredGrid;

LineString* lineOf(const Path& path)
{
    Geometries::GeoVectorT<Point> points;
    for (const Point& point : path)
        points.push_back(point);
    return GeometryFactory::createLineString(points);
}

std::unique_ptr<Topology> build(const std::vector<Path>& lines, std::size_t count)
{
    std::unique_ptr<Topology> topology(Topology::createTopology());
    for (std::size_t i = 0; i < count && i < lines.size(); ++i)
        topology->addLineString(lineOf(lines[i]), true, static_cast<int>(i), 0, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

// Places of the faces of a topology, for the faces a record lists as
// removed (read before the edit) or added (read after it).
std::unordered_map<const Algorithm::NetPolygon*, long long> facePlaces(Topology& topology)
{
    std::unordered_map<const Algorithm::NetPolygon*, long long> places;
    for (const Algorithm::NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr)
            places.emplace(face, static_cast<long long>(places.size()));
    return places;
}

std::unordered_map<const TopoArc*, long long> arcPlaces(Topology& topology)
{
    std::unordered_map<const TopoArc*, long long> places;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            places.emplace(arc, static_cast<long long>(places.size()));
    return places;
}

template <class Map, class List>
void addPlaces(TestSupport::Digest& digest, const Map& places, const List& list)
{
    digest.add(list.size());
    for (const auto* entity : list) {
        const auto found = places.find(entity);
        digest.addSigned(found == places.end() ? -2 : found->second);
    }
}

// The record by the places of its entities: removed ones among those held
// before the edit, added ones among those held after it (-2 for an entity
// made and dropped within the edit).
std::string recordDigest(const std::unordered_map<const TopoArc*, long long>& arcsBefore,
                         const std::unordered_map<const Algorithm::NetPolygon*, long long>& facesBefore,
                         Topology& topology, const TopoUpdateInfo& info)
{
    TestSupport::Digest digest;
    addPlaces(digest, arcsBefore, *info.removedArcs);
    addPlaces(digest, arcPlaces(topology), *info.addedArcs);
    addPlaces(digest, facesBefore, *info.removedNetPolygons);
    addPlaces(digest, facePlaces(topology), *info.addedNetPolygons);
    digest.add(info.addedIslandPolygons->size());
    return digest.text();
}

enum class Edit { NodeFitting, Modify, Insert };

struct BatchCase {
    const char* name;
    Edit edit;
    int side;
    // Arcs left out of the modification, or lines built before the
    // insertion of the rest; for node fitting, a street far from the grid
    // that no fitting touches, so that the fitted arcs enter a topology
    // holding one arc.
    std::size_t held;
    double fuzzy;
    bool psudoNode;
    const char* topologyDigest;
    const char* recordDigest;
};

// Every arc but `held` of them, spread over the list, gets its ends moved by
// up to 0.4 m and is modified in one call.
TopoUpdateInfo modifyAllBut(Topology& topology, std::size_t held, bool psudoNode, std::mt19937& random)
{
    std::uniform_real_distribution<double> offset(-0.4, 0.4);
    AlgorithmVectorT<TopoArc*> arcs;
    Geometries::GeoVectorT<LineString*> lines;
    const std::size_t count = topology.getTopoArcsSize();
    const std::size_t step = held == 0 ? count + 1 : count / held;
    for (std::size_t i = 0; i < count; ++i) {
        TopoArc* arc = topology.getTopoArc(i);
        if (arc == nullptr || (held != 0 && i % step == step / 2 && i / step < held))
            continue;
        Path path;
        for (std::size_t k = 0; k < arc->getPointsCount(); ++k)
            path.push_back(arc->getPoint(k));
        for (const std::size_t k : {std::size_t(0), path.size() - 1}) {
            const double dx = offset(random);
            const double dy = offset(random);
            path[k] = Point(path[k].getX() + dx, path[k].getY() + dy);
        }
        arcs.push_back(arc);
        lines.push_back(lineOf(path));
    }
    return topology.updateModifyArc(arcs, lines, true, psudoNode, 0.2);
}

std::vector<BatchCase> batchCases()
{
    return {
        {"node fitting, side 12", Edit::NodeFitting, 12, 0, 0.0, false, "2e9f65ada10a899b", "-"},
        {"node fitting, side 20", Edit::NodeFitting, 20, 0, 0.0, false, "c42d500820c319eb", "-"},
        {"node fitting, side 20, fuzzy 0.3", Edit::NodeFitting, 20, 0, 0.3, false, "c42d500820c319eb", "-"},
        {"node fitting, side 16, a lone street", Edit::NodeFitting, 16, 1, 0.0, false, "0ac7325520e6d62f", "-"},
        {"node fitting, side 16, a lone street, fuzzy 0.3", Edit::NodeFitting, 16, 1, 0.3, false, "0ac7325520e6d62f", "-"},
        {"modify all", Edit::Modify, 14, 0, 0.0, false, "ce053ab8e7386a20", "810f00f065ce4b82"},
        {"modify all but 1", Edit::Modify, 14, 1, 0.0, false, "66adf0ee20baecf9", "9686ab5bf1e7ec5a"},
        {"modify all but 3, fuzzy 0.3", Edit::Modify, 14, 3, 0.3, false, "450fcaeddb4d7add", "f2c5116cfc83f7d0"},
        {"modify all but 3, pseudo nodes", Edit::Modify, 14, 3, 0.0, true, "edfce74226146b62", "03d2e0b202812286"},
        {"modify all but 1, fuzzy 0.3, pseudo nodes", Edit::Modify, 14, 1, 0.3, true, "576e100d2b1118c5",
         "25589577c91f3cdb"},
        {"insert into 1", Edit::Insert, 14, 1, 0.0, false, "d11c0436e946d701", "edd28499077e7803"},
        {"insert into 3, fuzzy 0.3", Edit::Insert, 14, 3, 0.3, false, "8b7750037cab8952", "014e4a9a24b86d75"},
        {"insert into 2, pseudo nodes", Edit::Insert, 14, 2, 0.0, true, "d3781fc690503325", "a026d80548df9a1d"},
    };
}

TEST(BatchInsertAsBefore, TopologiesAndRecordsAsRecorded)
{
    for (const BatchCase& c : batchCases()) {
        SCOPED_TRACE(c.name);
        std::vector<Path> lines = jitteredGrid(c.side, 20270104u + static_cast<unsigned>(c.side));
        if (c.edit == Edit::NodeFitting && c.held != 0)
            lines.push_back({Point(-500.0, -500.0), Point(-460.0, -497.0)});
        std::mt19937 random(7u + static_cast<unsigned>(c.held));
        std::unique_ptr<Topology> topology = build(lines, c.edit == Edit::Insert ? c.held : lines.size());
        topology->setFuzzyTolerance(c.fuzzy);
        std::string record = "-";
        if (c.edit == Edit::NodeFitting) {
            TopoArcHook hook;
            hook.setTopology(topology.get());
            hook.addLineLayerID(0);
            hook.setFittingNodeEpsilon(2.0);
            hook.setModeStyle(TopoArcHook::kFitNodes);
            ASSERT_TRUE(hook.process()) << hook.getErrorMessage();
        } else {
            const auto arcsBefore = arcPlaces(*topology);
            const auto facesBefore = facePlaces(*topology);
            TopoUpdateInfo info;
            if (c.edit == Edit::Modify) {
                info = modifyAllBut(*topology, c.held, c.psudoNode, random);
            } else {
                AlgorithmVectorT<TopoArc*> arcs;
                for (std::size_t i = c.held; i < lines.size(); ++i)
                    arcs.push_back(TopoArc::createArc(lineOf(lines[i]), true));
                info = topology->updateInsertArc(arcs, c.psudoNode, 0.2);
            }
            record = recordDigest(arcsBefore, facesBefore, *topology, info);
            topology->updateArcPostProcess(info);
        }
        const std::string digest = TestSupport::topologyDigest(*topology);
        EXPECT_EQ(digest, c.topologyDigest);
        EXPECT_EQ(record, c.recordDigest);
    }
}

} // namespace
} // namespace BatchInsertTest
} // namespace RefineKernel
} // namespace Vel
