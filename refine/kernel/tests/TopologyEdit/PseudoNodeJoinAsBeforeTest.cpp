// The pseudo-node joins that follow an edit of part of a topology: arcs of
// a jittered street grid modified (their ends moved off and back onto the
// crossings), removed or inserted with the joins asked for, so that the
// arcs of a street meet alone at the crossings they leave and are joined.
// The topologies and the edits' records are those an earlier form of the
// join made, held here as digests.

#include "JitteredStreetGrid.h"
#include "TopologyDigest.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PseudoNodeJoinTest {
namespace {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using TestSupport::JitteredStreets::gridTopology;
using TestSupport::JitteredStreets::Path;
using TestSupport::JitteredStreets::TopologyPtr;

LineString* lineOf(const Path& path)
{
    Geometries::GeoVectorT<Point> points;
    for (const Point& point : path)
        points.push_back(point);
    return GeometryFactory::createLineString(points);
}

template <class Entity, class List>
std::unordered_map<const Entity*, long long> placesIn(const List& list)
{
    std::unordered_map<const Entity*, long long> places;
    for (const Entity* entity : list)
        if (entity != nullptr)
            places.emplace(entity, static_cast<long long>(places.size()));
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

enum class Edit { Modify, Remove, Insert };

// One arc in `every` (from a random start) is edited: a modified arc has
// one end moved 3 to 6 m along the arc, so that the crossing it left may
// hold two arcs alone; an inserted arc is a copy of a removed one, put back.
TopoUpdateInfo edit(Topology& topology, Edit kind, std::size_t every, std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> start(0, every - 1);
    std::uniform_real_distribution<double> pull(3.0, 6.0);
    const std::size_t first = start(random);
    AlgorithmVectorT<TopoArc*> arcs;
    Geometries::GeoVectorT<LineString*> lines;
    const std::size_t count = topology.getTopoArcsSize();
    for (std::size_t i = first; i < count; i += every) {
        TopoArc* arc = topology.getTopoArc(i);
        if (arc == nullptr || arc->getPointsCount() < 2)
            continue;
        arcs.push_back(arc);
        if (kind != Edit::Modify)
            continue;
        Path path;
        for (std::size_t k = 0; k < arc->getPointsCount(); ++k)
            path.push_back(arc->getPoint(k));
        const bool atEnd = (i / every) % 2 == 1;
        const Point& from = atEnd ? path[path.size() - 1] : path[0];
        const Point& toward = atEnd ? path[path.size() - 2] : path[1];
        const double dx = toward.getX() - from.getX();
        const double dy = toward.getY() - from.getY();
        const double length = std::sqrt(dx * dx + dy * dy);
        const double back = std::min(pull(random), 0.5 * length);
        const Point moved(from.getX() + dx / length * back, from.getY() + dy / length * back);
        path[atEnd ? path.size() - 1 : 0] = moved;
        lines.push_back(lineOf(path));
    }
    if (kind == Edit::Modify)
        return topology.updateModifyArc(arcs, lines, true, true, 0.2);
    if (kind == Edit::Remove)
        return topology.updateRemoveArc(arcs, true);
    std::vector<Path> copies;
    for (const TopoArc* arc : arcs) {
        Path path;
        for (std::size_t k = 0; k < arc->getPointsCount(); ++k)
            path.push_back(arc->getPoint(k));
        copies.push_back(path);
    }
    TopoUpdateInfo removed = topology.updateRemoveArc(arcs, true);
    topology.updateArcPostProcess(removed);
    AlgorithmVectorT<TopoArc*> inserted;
    for (const Path& path : copies)
        inserted.push_back(TopoArc::createArc(lineOf(path), true));
    return topology.updateInsertArc(inserted, true, 0.2);
}

struct JoinCase {
    const char* name;
    Edit kind;
    int side;
    std::size_t every;
    const char* digest;
};

// The edit's record by the places of its entities (removed ones among those
// held before the edit, added and changed ones among those held after it),
// then the topology after the record's post-processing.
std::string editDigest(const JoinCase& c, unsigned seed, bool arcTree = false)
{
    TopologyPtr topology = gridTopology(c.side, seed);
    topology->setPseudoNodeJoinArcTree(arcTree);
    std::mt19937 random(seed + 11u);
    const auto arcsBefore = placesIn<TopoArc>(topology->getTopoArcs());
    const auto facesBefore = placesIn<Algorithm::NetPolygon>(topology->getNetPolygons());
    TopoUpdateInfo info = edit(*topology, c.kind, c.every, random);
    const auto arcsAfter = placesIn<TopoArc>(topology->getTopoArcs());
    TestSupport::Digest digest;
    addPlaces(digest, arcsBefore, *info.removedArcs);
    addPlaces(digest, arcsAfter, *info.addedArcs);
    addPlaces(digest, arcsAfter, *info.changedArcs);
    addPlaces(digest, facesBefore, *info.removedNetPolygons);
    addPlaces(digest, placesIn<Algorithm::NetPolygon>(topology->getNetPolygons()), *info.addedNetPolygons);
    digest.add(info.addedIslandPolygons->size());
    topology->updateArcPostProcess(info);
    return digest.text() + "/" + TestSupport::topologyDigest(*topology);
}

std::vector<JoinCase> joinCases()
{
    return {
        {"modify one in 3, side 10", Edit::Modify, 10, 3, "fb535795bf8eebe6/66cc2757e18fea06"},
        {"modify one in 7, side 14", Edit::Modify, 14, 7, "29fbfa61ba84c160/8c45b53184128490"},
        {"modify one in 2, side 8", Edit::Modify, 8, 2, "b1a9ff7160ae6dab/70deece593d87188"},
        {"remove one in 5, side 12", Edit::Remove, 12, 5, "515db6952f407564/49e9b469c7b3b43e"},
        {"remove one in 2, side 8", Edit::Remove, 8, 2, "0da723b1fe1e3d20/1d7f9c4a62d0a70e"},
        {"reinsert one in 4, side 12", Edit::Insert, 12, 4, "033f1646d445681b/3bb6bf93e2aa12a2"},
        {"reinsert one in 9, side 14", Edit::Insert, 14, 9, "2fdd865a8334eec6/6cffddc6504d5422"},
    };
}

TEST(PseudoNodeJoinAsBefore, EditsOfPartOfAGridAsRecorded)
{
    for (const JoinCase& c : joinCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editDigest(c, 20270104u + static_cast<unsigned>(c.side * 31 + c.every)), c.digest);
    }
}

// The arcs at the joined nodes gathered in a list sorted once and in a tree
// by serial as before: the same edits on random grids of every size give
// the same records and topologies.
TEST(PseudoNodeJoinAsBefore, SortedListAsTreeOnRandomGrids)
{
    const std::vector<JoinCase> cases = joinCases();
    for (unsigned seed = 1; seed <= 40; ++seed)
        for (const JoinCase& c : cases) {
            const int side = 4 + static_cast<int>(seed % 9);
            const JoinCase sized{c.name, c.kind, side, c.every, c.digest};
            SCOPED_TRACE(std::string(c.name) + ", side " + std::to_string(side) + ", seed " + std::to_string(seed));
            EXPECT_EQ(editDigest(sized, seed), editDigest(sized, seed, true));
        }
}

} // namespace
} // namespace PseudoNodeJoinTest
} // namespace RefineKernel
} // namespace Vel
