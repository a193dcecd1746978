/*
 * Builds small topologies of nested, adjacent and separate faces, runs TopologyNormalize over them
 * and compares the areas of the faces it keeps. A face is recognised by the area of its outline,
 * so the nested cases use rings of different sizes. The runs go through one helper that sets the
 * options before the calculation and then reads the flat list and the layers from the same object.
 */
#include <Algorithm/topology/TopologyNormalize.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>

#include "topology/TopologyShapesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;

namespace {

// The area comes from getPolygon(), which takes no account of holes: a 10 by 10 face with a 6 by 6
// hole still counts as 100.
std::vector<double> areas(const AlgorithmVectorT<NetPolygon*>& faces)
{
    std::vector<double> out;
    for (const NetPolygon* f : faces)
        out.push_back(f->getPolygon()->getAera());
    return out;
}

// Each ring becomes one closed arc. The faces are built once, after the last arc is in.
std::unique_ptr<Topology> ringTopology(const std::vector<Coords>& rings)
{
    std::unique_ptr<Topology> topology(new Topology());
    for (const Coords& r : rings) {
        TopoArc* arc = new TopoArc(ringOf(r), true);
        topology->addTopoArc(arc, false, -1, -1);
    }
    topology->buildTopoPolygon();
    return topology;
}

struct Outcome {
    std::vector<double> valid;
    std::vector<std::vector<double> > layers;
};

Outcome normalize(Topology& topology, bool relation, bool commonArc)
{
    TopologyNormalize n;
    n.setTopology(&topology);
    n.setIsCalcRelation(relation);
    n.setIncludeCommonArc(commonArc);
    n.calcValidNetPolygons();
    Outcome o;
    o.valid = areas(n.getValidNetPolygons());
    for (std::uint64_t i = 0; i < n.getNetPolygonLayerCount(); ++i)
        o.layers.push_back(areas(n.getValidNetPolygons(i)));
    // An index one past the last layer must give an empty list. EXPECT is used because a fatal
    // ASSERT needs a function that returns void.
    EXPECT_TRUE(n.getValidNetPolygons(n.getNetPolygonLayerCount()).empty());
    return o;
}

} // namespace

TEST(TopologyNormalizeTest, EvenOddRuleOverNestedRings)
{
    struct Case {
        const char* name;
        std::vector<Coords> rings;
        std::vector<double> valid;
        std::vector<std::vector<double> > layers;
    };
    // From the outside in the rings have areas 100, 36 and 4. The 36 face lies at an odd depth and
    // drops out, while the 4 face inside it counts again and gets a layer of its own. A lone face
    // yields no layers, even with relations on.
    const std::vector<Case> cases = {
        {"one face", {square(0, 0, 10)}, {100}, {}},
        {"a hole filled by a face", {square(0, 0, 10), square(2, 2, 6)}, {100}, {{100}}},
        {"a face in the hole of a face in a hole",
         {square(0, 0, 10), square(2, 2, 6), square(4, 4, 2)},
         {100, 4},
         {{100}, {4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> topology = ringTopology(c.rings);
        const Outcome o = normalize(*topology, true, false);
        EXPECT_EQ(o.valid, c.valid);
        EXPECT_EQ(o.layers, c.layers);
    }
}

TEST(TopologyNormalizeTest, SideBySideFacesAndFacesTouchingTheShell)
{
    // The shared edge has a vertex inside the shell.
    GeometryPtr a = own(polygon({{0, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}, {0, 0}}));
    GeometryPtr b = own(polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0.5}, {1, 0}}));
    std::unique_ptr<Topology> topology = topologyOfPolygons({{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
    const Outcome loose = normalize(*topology, true, false);
    EXPECT_EQ(loose.valid, (std::vector<double>{1, 1}));
    EXPECT_EQ(loose.layers, (std::vector<std::vector<double> >{{1, 1}}));
    // Faces touching the shell's ring are no candidates with the strict test.
    const Outcome strict = normalize(*topology, true, true);
    EXPECT_TRUE(strict.valid.empty());

    // An L-shaped shell wraps round a square one: their envelopes overlap,
    // but no vertex of either lies in the other, so each keeps its own face.
    std::unique_ptr<Topology> apart = ringTopology(
        {square(0, 0, 4), {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {5, 5}, {5, 0}}});
    Outcome two = normalize(*apart, false, false);
    // The order of unrelated faces is not part of the check. The areas are 4 * 4 = 16 and 10 * 10
    // - 5 * 5 = 75.
    std::sort(two.valid.begin(), two.valid.end());
    EXPECT_EQ(two.valid, (std::vector<double>{16, 75}));
}
