// The mesh density selection: the mesh list and the driver, the roads a
// dense mesh may lose, the candidate orders, how much of the chosen road
// goes, the frozen roads around merged meshes, and reset.

#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>

#include "RoadShape/RoadMeshDensitySelect/MeshCandidates.h"

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

typedef std::map<std::string, TopoArc*> Watched;

// Straight roads crossing at right angles: a column at each x (name 100 + i)
// and a row at each y (name 200 + j), each running on 10 beyond the outer
// ones so that no road ends on a mesh, split at every crossing and at the
// extra stops along the rows and the columns.
void roadGrid(RoadFixture& f, const std::vector<double>& columns, const std::vector<double>& rows,
              const std::vector<double>& rowStops = {}, const std::vector<double>& columnStops = {})
{
    const auto line = [](double from, double to, std::vector<double> stops, const std::vector<double>& more) {
        stops.insert(stops.end(), more.begin(), more.end());
        std::sort(stops.begin(), stops.end());
        stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
        stops.insert(stops.begin(), from);
        stops.push_back(to);
        return stops;
    };
    const std::vector<double> xs = line(columns.front() - 10, columns.back() + 10, columns, rowStops);
    const std::vector<double> ys = line(rows.front() - 10, rows.back() + 10, rows, columnStops);
    for (std::size_t j = 0; j < rows.size(); ++j) {
        std::vector<XY> points;
        for (double x : xs)
            points.emplace_back(x, rows[j]);
        f.chain(points, 200 + static_cast<int>(j));
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::vector<XY> points;
        for (double y : ys)
            points.emplace_back(columns[i], y);
        f.chain(points, 100 + static_cast<int>(i));
    }
}

// Exposes the members and the pass steps to the tests.
struct MeshProbe : RoadMeshDensitySelect {
    using RoadMeshDensitySelect::m_angleEpsilon;
    using RoadMeshDensitySelect::m_arcLengths;
    using RoadMeshDensitySelect::m_dealMeshStyle;
    using RoadMeshDensitySelect::m_endStrokeControlType;
    using RoadMeshDensitySelect::m_endStrokeCurvity;
    using RoadMeshDensitySelect::m_endStrokeLengthRatio;
    using RoadMeshDensitySelect::m_endStrokeSortType;
    using RoadMeshDensitySelect::m_isProcessByStroke;
    using RoadMeshDensitySelect::m_linkArcLength;
    using RoadMeshDensitySelect::m_linkArcLength2;
    using RoadMeshDensitySelect::m_meshDensity;
    using RoadMeshDensitySelect::m_preserveTopology;
    using RoadMeshDensitySelect::m_restrictLayerIDs;
    using RoadMeshDensitySelect::m_strokeLength;
};

// The names of the watched arcs the topology no longer holds.
std::set<std::string> removedOf(const RoadFixture& f, const Watched& watched)
{
    std::set<std::string> out;
    for (const auto& entry : watched)
        if (!f.alive(entry.second))
            out.insert(entry.first);
    return out;
}

// ---- The mesh list and the driver ------------------------------------------

TEST(RoadMeshDensitySelectTest, MeshesAreListedDensestFirstAmongTheEntriesGiven)
{
    RoadFixture f;
    roadGrid(f, {0, 10, 20}, {0, 10, 20});
    f.chain({{100, 0}, {120, 0}, {120, 20}, {100, 20}, {100, 0}}, 7);
    f.chain({{200, 0}, {205, 0}, {205, 5}, {200, 5}, {200, 0}}, 8);
    f.build();
    RoadFixture other;
    other.chain({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1);
    other.build();

    RoadMeshDensitySelect select;
    RoadMeshDensitySelect::MeshList meshes;
    EXPECT_FALSE(select.getMesh(meshes)) << "no topology";
    RoadFixture bare;
    bare.road({{0, 0}, {10, 0}}, 1);
    bare.build();
    select.setLineTopology(bare.topology());
    EXPECT_FALSE(select.getMesh(meshes)) << "no face";
    EXPECT_TRUE(meshes.empty());

    // An entry given beforehand takes its place among the new ones.
    NetPolygon* foreign = other.faceAt(0.5, 0.5);
    meshes.push(foreign, {0.3, 0, 0});
    select.setLineTopology(f.topology());
    ASSERT_TRUE(select.getMesh(meshes));
    const struct {
        NetPolygon* face;
        double density;
    } expected[] = {
        {f.faceAt(202, 2), 0.8},  {f.faceAt(15, 15), 0.4}, {f.faceAt(15, 5), 0.4},  {f.faceAt(5, 15), 0.4},
        {f.faceAt(5, 5), 0.4},    {foreign, 0.3},          {f.faceAt(110, 10), 0.2},
    };
    const auto entries = meshes.entries();
    ASSERT_EQ(entries.size(), 7u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].first, expected[i].face);
        EXPECT_DOUBLE_EQ(entries[i].second.density, expected[i].density);
        EXPECT_EQ(entries[i].second.minX, entries[i].first->getEnvelope().getMinX());
        EXPECT_EQ(entries[i].second.minY, entries[i].first->getEnvelope().getMinY());
    }
}

TEST(RoadMeshDensitySelectTest, ProcessChangesNothingWithoutWork)
{
    RoadMeshDensitySelect none;
    EXPECT_TRUE(none.process()) << "no topology";

    RoadFixture bare;
    bare.road({{0, 0}, {10, 0}}, 1);
    bare.build();
    RoadMeshDensitySelect faceless;
    faceless.setLineTopology(bare.topology());
    EXPECT_TRUE(faceless.process());
    EXPECT_EQ(bare.arcCount(), 1u);

    // A connector that would go at any density at or below 0.4.
    RoadFixture f;
    roadGrid(f, {0, 20}, {0, 10}, {10});
    f.road({{10, 0}, {10, 10}}, 5);
    f.build();
    const std::size_t arcs = f.arcCount();
    RoadMeshDensitySelect sparse;
    sparse.setLineTopology(f.topology());
    sparse.setEndStrokeControlType(0);
    sparse.setMeshDensity(0.41);
    EXPECT_TRUE(sparse.process());
    EXPECT_EQ(f.arcCount(), arcs);
}

TEST(RoadMeshDensitySelectTest, EveryMeshOfAreaGoesWithoutABoundAndNoneWithoutArea)
{
    // Without a bound chain mode merges meshes until no face is left.
    for (double bound : {0.0, -1.0}) {
        SCOPED_TRACE(bound);
        RoadFixture f;
        roadGrid(f, {0, 10, 30, 60}, {0, 20, 30});
        f.build();
        ASSERT_EQ(f.faceCount(), 6u);
        RoadMeshDensitySelect select;
        select.setLineTopology(f.topology());
        select.setMeshDensity(bound);
        EXPECT_TRUE(select.process());
        EXPECT_EQ(f.faceCount(), 0u);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    }

    // A face listed as one without area is never thinned, whatever the bound.
    RoadFixture f;
    roadGrid(f, {0, 20}, {0, 10}, {10});
    TopoArc* connector = f.road({{10, 0}, {10, 10}}, 5);
    f.build();
    RoadMeshDensitySelect select;
    select.setLineTopology(f.topology());
    select.setEndStrokeControlType(0);
    select.setMeshDensity(-HUGE_VAL);
    RoadMeshDensitySelect::MeshList prepared;
    ASSERT_TRUE(select.getMesh(prepared));
    RoadMeshDensitySelect::MeshList meshes;
    RoadArcSet frozen;
    meshes.push(f.faceAt(5, 5), {-HUGE_VAL, 0, 0});
    EXPECT_FALSE(select.dealMesh(meshes, frozen, 0));
    EXPECT_TRUE(f.alive(connector));
    EXPECT_TRUE(meshes.empty());
    meshes.push(f.faceAt(5, 5), {0.0, 0, 0});
    EXPECT_TRUE(select.dealMesh(meshes, frozen, 0));
    EXPECT_FALSE(f.alive(connector));
}

// ---- The roads a mesh may lose ------------------------------------------------

struct ThinCase {
    const char* name;
    // Builds the roads, naming the arcs to watch.
    std::function<void(RoadFixture&, Watched&)> build;
    std::function<void(RoadMeshDensitySelect&)> configure;
    std::set<std::string> removed;
    // Arcs removed in all; -1: as many as removed names.
    int removedCount = -1;

    // Builds the case's roads into f and hands select the topology,
    // configured; the arc count before the run.
    std::size_t setUp(RoadFixture& f, Watched& watched, RoadMeshDensitySelect& select) const
    {
        build(f, watched);
        f.build();
        select.setLineTopology(f.topology());
        configure(select);
        return f.arcCount();
    }
    void expectRemoved(RoadFixture& f, const Watched& watched, std::size_t before) const
    {
        EXPECT_EQ(removedOf(f, watched), removed);
        const int count = removedCount >= 0 ? removedCount : static_cast<int>(removed.size());
        EXPECT_EQ(before - f.arcCount(), static_cast<std::size_t>(count));
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    }
};

// Two 10 x 10 meshes (density 0.4) parted by a connector named 5 whose
// ends are T junctions of rows that run on.
void twoMeshes(RoadFixture& f, Watched& w)
{
    roadGrid(f, {0, 20}, {0, 10}, {10});
    w["connector"] = f.road({{10, 0}, {10, 10}}, 5);
}

// The same, named -1 throughout.
void unnamedMeshes(RoadFixture& f, Watched& w)
{
    f.chain({{-10, 0}, {0, 0}, {10, 0}, {20, 0}, {30, 0}}, -1);
    f.chain({{-10, 10}, {0, 10}, {10, 10}, {20, 10}, {30, 10}}, -1);
    f.chain({{0, -10}, {0, 0}, {0, 10}, {0, 20}}, -1);
    f.chain({{20, -10}, {20, 0}, {20, 10}, {20, 20}}, -1);
    w["connector"] = f.road({{10, 0}, {10, 10}}, -1);
}

// A 10 x 10 mesh (0.4) between two of 25 x 10 (0.28), parted by
// connectors at x 25 and 35 of the names and layers given; the one at 35
// runs bent, a little longer.
std::function<void(RoadFixture&, Watched&)> middleMesh(int name25, int layer25, int name35, int layer35)
{
    return [=](RoadFixture& f, Watched& w) {
        roadGrid(f, {0, 60}, {0, 10}, {25, 35});
        w["at 25"] = f.road({{25, 0}, {25, 10}}, name25, layer25);
        w["at 35"] = f.road({{35, 0}, {36, 5}, {35, 10}}, name35, layer35);
    };
}

// A connector that runs on beyond the mesh's top as a spur of its own name:
// one stroke end, a straightness of 1.
void connectorWithSpur(RoadFixture& f, Watched& w)
{
    roadGrid(f, {0, 20}, {0, 10}, {10});
    w["connector"] = f.road({{10, 0}, {10, 10}}, 5);
    w["spur"] = f.road({{10, 10}, {10, 20}}, 5);
}

std::function<void(RoadMeshDensitySelect&)> nameMode(double density, std::uint64_t control = 0,
                                                       unsigned char sortType = 0)
{
    return [=](RoadMeshDensitySelect& s) {
        s.setMeshDensity(density);
        s.setEndStrokeControlType(control);
        s.setEndStrokeSortType(sortType);
    };
}

TEST(RoadMeshDensitySelectTest, TheRoadsAMeshMayLose)
{
    const std::uint64_t chain = RoadMeshDensitySelect::kChainMode;
    const std::uint64_t lengthBound = RoadMeshDensitySelect::kBoundRoadLength;
    const std::uint64_t curvityBound = RoadMeshDensitySelect::kBoundCurvity;
    const std::uint64_t shareBound = RoadMeshDensitySelect::kBoundMeshShare;
    const auto farRestricted = [](RoadFixture& f, Watched& w) {
        twoMeshes(f, w);
        w["far"] = f.road({{100, 100}, {110, 100}}, 5, 0);
    };
    const auto restricting = [](std::function<void(RoadMeshDensitySelect&)> mode) {
        return [mode](RoadMeshDensitySelect& s) {
            mode(s);
            s.addRestrictLayerID(0);
        };
    };
    const auto bounded = [](std::uint64_t control, double length, double curvity) {
        return [=](RoadMeshDensitySelect& s) {
            nameMode(0.4, control)(s);
            s.setStrokeLength(length);
            s.setEndStrokeCurvity(curvity);
        };
    };
    const ThinCase cases[] = {
        {"density exactly the bound", twoMeshes, nameMode(0.4), {"connector"}},
        {"density just below the bound", twoMeshes, nameMode(0.4 + 1e-7), {}},
        {"unnamed boundary, name mode", unnamedMeshes, nameMode(0), {}},
        {"unnamed boundary, chain mode", unnamedMeshes, nameMode(0, chain), {}},
        {"restricting arc far away, name mode", farRestricted, restricting(nameMode(0.4)), {}},
        {"restricting arc far away, chain mode", farRestricted, restricting(nameMode(0.4, chain)), {"connector"}},
        {"a road in two pieces on the mesh", middleMesh(5, 1, 5, 1), nameMode(0.3), {}},
        {"the same pieces of two roads", middleMesh(5, 1, 6, 1), nameMode(0.3), {"at 25"}},
        {"road length bound 0", twoMeshes, bounded(lengthBound, 0, 0.5), {"connector"}},
        {"road length bound below the road", twoMeshes, bounded(lengthBound, 9.5, 0.5), {}},
        {"road length bound at the road", twoMeshes, bounded(lengthBound, 10, 0.5), {"connector"}},
        {"curvity bound 0.5 over straightness 1", connectorWithSpur, bounded(curvityBound, 0, 0.5), {}},
        {"curvity bound 0.99", connectorWithSpur, bounded(curvityBound, 0, 0.99), {}},
        {"curvity bound 0", connectorWithSpur, bounded(curvityBound, 0, 0), {"connector"}},
        {"curvity bound 1", connectorWithSpur, bounded(curvityBound, 0, 1), {"connector"}},
        {"curvity bound 2", connectorWithSpur, bounded(curvityBound, 0, 2), {"connector"}},
        // The longer connector on the higher layer goes in every order.
        {"higher layer, default order", middleMesh(5, 1, 6, 2), nameMode(0.3), {"at 35"}},
        {"higher layer, touch order", middleMesh(5, 1, 6, 2), nameMode(0.3, 0, RoadMeshDensitySelect::kSortByTouch),
         {"at 35"}},
        {"higher layer, share order", middleMesh(5, 1, 6, 2), nameMode(0.3, shareBound), {"at 35"}},
        {"higher layer, chain order", middleMesh(5, 1, 6, 2), nameMode(0.3, chain), {"at 35"}},
    };
    for (const ThinCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        Watched watched;
        RoadMeshDensitySelect select;
        const std::size_t before = c.setUp(f, watched, select);
        EXPECT_TRUE(select.process());
        c.expectRemoved(f, watched, before);
    }
}

// ---- Candidate orders -------------------------------------------------------------

TEST(RoadMeshDensitySelectTest, EachOrderRanksByItsKeys)
{
    // A base record and variants that differ from it in one key each, all
    // better in that key; each order must rank first the variant of its
    // earliest key, or the base when it reads none of the keys changed (the
    // base's arc is the oldest, which decides among equals).
    RoadFixture f;
    std::vector<TopoArc*> arcs;
    for (int i = 0; i < 7; ++i)
        arcs.push_back(f.road({{10.0 * i, 0}, {10.0 * i + 5, 0}}, i));
    MeshRoadCandidate base;
    base.layerID = 1;
    base.curvityFlag = 1;
    base.roadLength = 100;
    base.touchCount = 6;
    base.mergedCompactness = 0.1;
    base.meshShare = 0.5;
    const auto variant = [&base, &arcs](const std::function<void(MeshRoadCandidate&)>& change, int name) {
        MeshRoadCandidate c = base;
        change(c);
        c.nameID = name;
        c.arcs = {arcs[name]};
        return c;
    };
    const MeshRoadCandidate flag = variant([](MeshRoadCandidate& c) { c.curvityFlag = 0; }, 1);
    const MeshRoadCandidate shorter = variant([](MeshRoadCandidate& c) { c.roadLength = 50; }, 2);
    const MeshRoadCandidate fewer = variant([](MeshRoadCandidate& c) { c.touchCount = 3; }, 3);
    const MeshRoadCandidate compact = variant([](MeshRoadCandidate& c) { c.mergedCompactness = 0.2; }, 4);
    const MeshRoadCandidate share = variant([](MeshRoadCandidate& c) { c.meshShare = 0.9; }, 5);
    const MeshRoadCandidate layer = variant([](MeshRoadCandidate& c) { c.layerID = 2; c.roadLength = 500; }, 6);
    MeshRoadCandidate plain = base;
    plain.nameID = 0;
    plain.arcs = {arcs[0]};
    const struct {
        const char* name;
        MeshCandidateOrder order;
        std::vector<MeshRoadCandidate> candidates;
        int first;
    } cases[] = {
        {"chain: layer", MeshCandidateOrder::Chain, {shorter, layer}, 6},
        {"chain: road length", MeshCandidateOrder::Chain, {flag, fewer, compact, share, shorter}, 2},
        {"chain: reads no other key", MeshCandidateOrder::Chain, {plain, flag, fewer, compact, share}, 0},
        {"share: layer", MeshCandidateOrder::Share, {share, layer}, 6},
        {"share: mesh share", MeshCandidateOrder::Share, {flag, shorter, fewer, share}, 5},
        {"share: curvity flag", MeshCandidateOrder::Share, {shorter, fewer, flag}, 1},
        {"share: road length", MeshCandidateOrder::Share, {fewer, shorter}, 2},
        {"share: touch count", MeshCandidateOrder::Share, {plain, compact, fewer}, 3},
        {"share: not compactness", MeshCandidateOrder::Share, {plain, compact}, 0},
        {"touch: layer", MeshCandidateOrder::Touch, {flag, layer}, 6},
        {"touch: curvity flag", MeshCandidateOrder::Touch, {fewer, compact, shorter, flag}, 1},
        {"touch: touch count", MeshCandidateOrder::Touch, {compact, shorter, fewer}, 3},
        {"touch: compactness", MeshCandidateOrder::Touch, {shorter, share, compact}, 4},
        {"touch: not road length or share", MeshCandidateOrder::Touch, {plain, shorter, share}, 0},
        {"default: layer", MeshCandidateOrder::Default, {flag, layer}, 6},
        {"default: curvity flag", MeshCandidateOrder::Default, {shorter, fewer, compact, flag}, 1},
        {"default: road length", MeshCandidateOrder::Default, {fewer, compact, shorter}, 2},
        {"default: touch count", MeshCandidateOrder::Default, {compact, fewer}, 3},
        {"default: compactness", MeshCandidateOrder::Default, {share, plain, compact}, 4},
        {"default: not share", MeshCandidateOrder::Default, {plain, share}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MeshRoadCandidate> sorted = c.candidates;
        sortMeshCandidates(sorted, c.order);
        EXPECT_EQ(sorted.front().nameID, c.first);
        std::reverse(sorted.begin(), sorted.end());
        sortMeshCandidates(sorted, c.order);
        EXPECT_EQ(sorted.front().nameID, c.first) << "in reverse input order";
    }

    // The bits choose the order: chain mode before the share bound before
    // the sort type.
    EXPECT_EQ(meshCandidateOrder(0x81, 1), MeshCandidateOrder::Chain);
    EXPECT_EQ(meshCandidateOrder(0x80, 1), MeshCandidateOrder::Share);
    EXPECT_EQ(meshCandidateOrder(0x7e, 1), MeshCandidateOrder::Touch);
    EXPECT_EQ(meshCandidateOrder(0x7e, 0xfe), MeshCandidateOrder::Default);
}

// ---- How much of the chosen road goes ----------------------------------------------

// A connector named 5 from (10, 0) to (10, 10) in two arcs, the lower one
// lowerLength long, with an unnamed spur at their joint: a road with a side
// branch. Both meshes are 0.4 (a face lists no dangle), the right one goes
// first; the merged one (0.3) is not dense enough to be visited.
std::function<void(RoadFixture&, Watched&)> branchedConnector(double lowerLength, int lowerLayer)
{
    return [=](RoadFixture& f, Watched& w) {
        roadGrid(f, {0, 20}, {0, 10}, {10});
        w["lower"] = f.road({{10, 0}, {10, lowerLength}}, 5, lowerLayer);
        w["upper"] = f.road({{10, lowerLength}, {10, 10}}, 5);
        w["spur"] = f.road({{10, lowerLength}, {15, lowerLength}}, -1);
    };
}

// Road 5 from (10, 0) to (10, top) across rows at the heights given, which
// bound meshes on both sides of it; each arc is named after its lower end.
std::function<void(RoadFixture&, Watched&)> acrossRows(std::vector<double> heights, bool straightOnBelow)
{
    return [=](RoadFixture& f, Watched& w) {
        roadGrid(f, {0, 20}, heights, {10});
        static const char* const names[] = {"from 0", "from 1", "from 2", "from 3"};
        for (std::size_t i = 0; i + 1 < heights.size(); ++i)
            w[names[i]] = f.road({{10, heights[i]}, {10, heights[i + 1]}}, 5);
        if (straightOnBelow)
            f.road({{10, heights.front()}, {10, heights.front() - 10}}, 7);
    };
}

TEST(RoadMeshDensitySelectTest, HowMuchOfTheChosenRoadGoes)
{
    const auto byStroke = [](double density, std::uint64_t control) {
        return [=](RoadMeshDensitySelect& s) {
            nameMode(density, control)(s);
            s.setIsProcessByStroke(true);
        };
    };
    const auto whole = [](RoadMeshDensitySelect& s) {
        nameMode(0.4)(s);
        s.setPreserveTopology(false);
    };
    const std::uint64_t keep = RoadMeshDensitySelect::kKeepRoadRunningOn;
    const std::uint64_t curvity = RoadMeshDensitySelect::kCurvityInExtent;
    // Rows at 0, 10, 20, 30: every mesh beside road 5 is 0.4; at 0, 10, 40,
    // 50 the middle ones are 0.267.
    const std::vector<double> dense = {0, 10, 20, 30};
    const std::vector<double> sparseMiddle = {0, 10, 40, 50};
    const ThinCase cases[] = {
        {"side branch: the longer end chain", branchedConnector(4, 1), nameMode(0.4), {"upper"}},
        {"side branch: the higher layer's end chain", branchedConnector(4, 2), nameMode(0.4), {"lower"}},
        {"side branch, topology not kept: the mesh part", branchedConnector(4, 1), whole, {"lower", "upper"}},
        {"branch free, not by stroke: the mesh part", acrossRows(dense, false), nameMode(0.35), {"from 2"}},
        {"by stroke, dense all along, ends not straight on: the whole road", acrossRows(dense, false),
         byStroke(0.35, 0), {"from 0", "from 1", "from 2"}},
        {"by stroke, running straight on at an end: the mesh part", acrossRows(dense, true), byStroke(0.35, 0),
         {"from 2"}},
        {"by stroke, running straight on, kept when running on", acrossRows(dense, true), byStroke(0.35, keep),
         {}},
        {"by stroke, running on through sparse meshes: the mesh part", acrossRows(sparseMiddle, false),
         byStroke(0.35, 0), {"from 2"}},
        {"by stroke, running on, kept when running on", acrossRows(sparseMiddle, false), byStroke(0.35, keep), {}},
        {"by stroke, running on, kept by its curvity", acrossRows(sparseMiddle, false), byStroke(0.35, curvity),
         {}},
    };
    for (const ThinCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        Watched watched;
        RoadMeshDensitySelect select;
        const std::size_t before = c.setUp(f, watched, select);
        // Only the densest mesh, so that what goes is this one decision's
        // (the merged meshes are not dense enough to be visited).
        RoadMeshDensitySelect::MeshList all;
        ASSERT_TRUE(select.getMesh(all));
        RoadMeshDensitySelect::MeshList meshes;
        meshes.push(all.entries().front().first, all.entries().front().second);
        RoadArcSet frozen;
        EXPECT_EQ(select.dealMesh(meshes, frozen, 0), !c.removed.empty());
        c.expectRemoved(f, watched, before);
    }
}

// ---- Frozen roads ---------------------------------------------------------------

TEST(RoadMeshDensitySelectTest, RoadsAroundAMergedMeshStayForTheRestOfTheCall)
{
    // Meshes [0, 30] (0.267), [30, 40] and [40, 50] (0.4) along a row
    // pair; connectors 5 at x 30 and 6 at x 40, and a far arc of 6. The
    // right mesh goes first and loses 6; the merged mesh (0.3) is visited
    // in the same call and loses 5 unless the roads around it are frozen.
    for (unsigned char style : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(style));
        RoadFixture f;
        roadGrid(f, {0, 50}, {0, 10}, {30, 40});
        TopoArc* five = f.road({{30, 0}, {30, 10}}, 5);
        TopoArc* six = f.road({{40, 0}, {40, 10}}, 6);
        TopoArc* farSix = f.road({{100, 100}, {110, 100}}, 6);
        f.build();
        RoadMeshDensitySelect select;
        select.setLineTopology(f.topology());
        select.setEndStrokeControlType(0);
        select.setMeshDensity(0.3);
        RoadMeshDensitySelect::MeshList meshes;
        ASSERT_TRUE(select.getMesh(meshes));
        RoadArcSet frozen;
        EXPECT_TRUE(select.dealMesh(meshes, frozen, style));
        EXPECT_FALSE(f.alive(six));
        EXPECT_TRUE(f.alive(farSix));
        EXPECT_EQ(f.alive(five), style != 0);
        if (style == 0) {
            EXPECT_TRUE(frozen.empty());
            continue;
        }
        // The roads around the two merged meshes, not the removed road's.
        std::set<int> names;
        for (const TopoArc* arc : frozen)
            names.insert(arc->getNameID());
        EXPECT_EQ(names, std::set<int>({5, 101, 200, 201}));
        EXPECT_EQ(frozen.count(farSix), 0u);
        EXPECT_TRUE(meshes.empty());
    }
}

// ---- Reset ----------------------------------------------------------------------

TEST(RoadMeshDensitySelectTest, ResetForgetsTheRestrictingLayersAndKeepsEveryParameter)
{
    // The connector's road has an arc on the restricting layer: it stays
    // until reset forgets the layer. The parameters leave it a candidate.
    RoadFixture f;
    roadGrid(f, {0, 20}, {0, 10}, {10});
    TopoArc* connector = f.road({{10, 0}, {10, 10}}, 5);
    f.road({{100, 100}, {110, 100}}, 5, 0);
    f.build();
    MeshProbe select;
    select.setLineTopology(f.topology());
    select.setPreserveTopology(false);
    select.setIsProcessByStroke(true);
    select.setLinkArcLength(1);
    select.setLinkArcLength2(2);
    select.setStrokeLength(3);
    select.setEndStrokeCurvity(0.25);
    select.setEndStrokeLengthRatio(0.75);
    select.setEndStrokeControlType(0);
    select.setEndStrokeSortType(1);
    select.setAngleEpsilon(0.5);
    select.setMeshDensity(0.4);
    select.setDealMeshStyle(1);
    select.addRestrictLayerID(0);
    select.addRestrictLayerID(0);
    EXPECT_EQ(select.m_restrictLayerIDs, std::set<int>({0}));
    ASSERT_TRUE(select.process());
    EXPECT_TRUE(f.alive(connector));
    EXPECT_FALSE(select.m_arcLengths.empty());

    select.reset();
    EXPECT_TRUE(select.m_restrictLayerIDs.empty());
    EXPECT_TRUE(select.m_arcLengths.empty());
    EXPECT_EQ(select.getTopology(), f.topology());
    EXPECT_FALSE(select.m_preserveTopology);
    EXPECT_TRUE(select.m_isProcessByStroke);
    EXPECT_EQ(select.m_linkArcLength, 1);
    EXPECT_EQ(select.m_linkArcLength2, 2);
    EXPECT_EQ(select.m_strokeLength, 3);
    EXPECT_EQ(select.m_endStrokeCurvity, 0.25);
    EXPECT_EQ(select.m_endStrokeLengthRatio, 0.75);
    EXPECT_EQ(select.m_endStrokeControlType, 0u);
    EXPECT_EQ(select.m_endStrokeSortType, 1);
    EXPECT_EQ(select.m_angleEpsilon, 0.5);
    EXPECT_EQ(select.m_meshDensity, 0.4);
    EXPECT_EQ(select.m_dealMeshStyle, 1);
    ASSERT_TRUE(select.process());
    EXPECT_FALSE(f.alive(connector));

    // The defaults.
    MeshProbe fresh;
    EXPECT_TRUE(fresh.m_preserveTopology);
    EXPECT_FALSE(fresh.m_isProcessByStroke);
    EXPECT_EQ(fresh.m_strokeLength, 0);
    EXPECT_EQ(fresh.m_endStrokeCurvity, 0.5);
    EXPECT_EQ(fresh.m_endStrokeLengthRatio, 0);
    EXPECT_EQ(fresh.m_endStrokeControlType, 1u);
    EXPECT_EQ(fresh.m_endStrokeSortType, 0);
    EXPECT_EQ(fresh.m_angleEpsilon, 0.87);
    EXPECT_EQ(fresh.m_meshDensity, 0.25);
    EXPECT_EQ(fresh.m_dealMeshStyle, 0);
    RoadMeshDensitySelect* made = RoadMeshDensitySelect::create();
    ASSERT_NE(made, nullptr);
    RoadMeshDensitySelect::destroy(made);
    EXPECT_EQ(made, nullptr);
    RoadMeshDensitySelect::destroy(made);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
