// The neck step of the triangle filter over groups laid out triangle by
// triangle: strips whose outline runs straight or turns by 20 degrees,
// pairs, fans and groups whose chain does not cover them.

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>
#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include "TriangleFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::CartoKernel;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using TriangleFilterTest::accountedFor;
using TriangleFilterTest::grid;
using TriangleFilterTest::hexagonRing;
using TriangleFilterTest::lower;
using TriangleFilterTest::Mesh;
using TriangleFilterTest::upper;
using TriangleFilterTest::zigzag;

typedef std::vector<std::size_t> Indices;

Indices range(std::size_t first, std::size_t last)
{
    Indices out;
    for (std::size_t i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

typedef std::map<std::size_t, double> Turns;

// A strip of seven segments a side; the segments listed on either side rise
// by the given angle (in degrees), the others run straight.
std::unique_ptr<Mesh> strip(const Turns& bottom, const Turns& top)
{
    std::vector<double> b(7, 0);
    std::vector<double> t(7, 0);
    for (const auto& turn : bottom)
        b[turn.first] = turn.second;
    for (const auto& turn : top)
        t[turn.first] = turn.second;
    return zigzag(b, t);
}

// Every segment listed rises by 20 degrees.
Turns turned(const std::set<std::size_t>& segments)
{
    Turns out;
    for (std::size_t i : segments)
        out[i] = 20;
    return out;
}

// Two triangles fanning from (1 1) onto the bottom edge of a square, with
// their boundary arcs on that edge; the triangle at the top is unflagged,
// so the outline turns away at both ends of the pair.
std::unique_ptr<Mesh> fan()
{
    const std::vector<Point> points = {Point(0, 0), Point(1, 0), Point(2, 0), Point(1, 1), Point(0, 2), Point(2, 2)};
    std::unique_ptr<Mesh> mesh(new Mesh(points, std::vector<int>(points.size(), 0),
                                        {{0, 1, 3}, {1, 2, 3}, {0, 3, 4}, {2, 5, 3}, {3, 5, 4}}));
    if (mesh->complete())
        (*mesh)[4]->setFlag(false);
    return mesh;
}

TEST(TriangleFilterNeckTest, Groups)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Mesh>()> build;
        Indices results;
        Indices corners;
        Indices kept;
    };
    const std::vector<Case> cases = {
        {"group holding a corner triangle", [] { return strip(turned({0, 6}), turned({0, 6})); }, range(2, 11), {6}, {}},
        {"one triangle", [] { return strip(turned({2, 4}), turned({2, 4})); }, {6}, {}, {}},
        {"pair, neck", [] { return strip(turned({2, 4}), turned({2, 4})); }, {6, 7}, {}, {6, 7}},
        {"pair, straight end", [] { return strip(turned({2}), turned({2})); }, {6, 7}, {}, {}},
        {"pair turning by more than the limit", [] { return strip({{2, 45}, {3, 20}, {4, 45}}, {{2, 45}, {4, 45}}); }, {6, 7}, {}, {}},
        {"pair sharing its apex", fan, {0, 1}, {}, {}},
        {"long, both ends turn", [] { return strip(turned({0, 6}), turned({0, 6})); }, range(2, 11), {}, range(2, 11)},
        {"long, one straight end", [] { return strip(turned({0}), turned({0})); }, range(2, 11), {}, {}},
        // Chain marks 0 0 1 1 1 1 1 1 0 0: the middle six stay.
        {"marks 0 0 1 1 1 1 1 1 0 0", [] { return strip(turned({1, 5}), turned({1, 5})); }, range(2, 11), {}, range(4, 9)},
        // Chain marks 0 0 0 1 1 1 1 0 0 0: a run of four is not more than half.
        {"marks 0 0 0 1 1 1 1 0 0 0", [] { return strip(turned({1, 2, 5}), turned({1, 4, 5})); }, range(2, 11), {}, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Mesh> mesh = c.build();
        ASSERT_TRUE(mesh->complete()) << c.name;
        mesh->setResults(c.results);
        for (std::size_t i : c.corners)
            mesh->filter.getConnerTriangles().push_back((*mesh)[i]);
        const std::vector<bool> flags = mesh->flags();
        mesh->filter.filterNeckTriangleGroups();
        const std::set<TriTopoPolygon*> kept(mesh->filter.getResultTriangles().begin(),
                                             mesh->filter.getResultTriangles().end());
        const TriangleList expected = mesh->list(c.kept);
        EXPECT_EQ(kept, std::set<TriTopoPolygon*>(expected.begin(), expected.end())) << c.name;
        EXPECT_EQ(mesh->filter.getResultTriangles().size(), c.kept.size()) << c.name;
        const TriangleList listedAtStart = mesh->list(c.results);
        EXPECT_TRUE(accountedFor(mesh->filter, {listedAtStart.begin(), listedAtStart.end()})) << c.name;
        EXPECT_EQ(mesh->flags(), flags) << c.name;
    }
}

// The pairs that go by their turn or their shared apex would pass the neck
// test on their own.
TEST(TriangleFilterNeckTest, PairsThatPassTheNeckTest)
{
    const double limit = 10 * M_PI / 180;
    std::unique_ptr<Mesh> turning = strip({{2, 45}, {3, 20}, {4, 45}}, {{2, 45}, {4, 45}});
    std::unique_ptr<Mesh> apex = fan();
    for (Mesh* mesh : {turning.get(), apex.get()}) {
        ASSERT_TRUE(mesh->complete());
        const TriangleList pair = mesh == apex.get() ? mesh->list({0, 1}) : mesh->list({6, 7});
        TriTopoArc* b0 = nullptr;
        ASSERT_TRUE(getBoundaryTriArc(pair[0], b0));
        EXPECT_FALSE(hasStraightGroupEnd(pair, b0, limit));
    }
}

// Groups whose chain does not hold each triangle once, and pairs lacking a
// boundary arc, cannot be measured along a chain: they are erased whole.
TEST(TriangleFilterNeckTest, GroupsWithoutAWholeChainAreErased)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Mesh>()> build;
        Indices results;
        Indices unflagged;
    };
    const std::vector<Case> cases = {
        // The upper triangles along the bottom row have no outline edge.
        {"interior triangles", [] { return grid(4, 3); },
         {lower(4, 0, 0), upper(4, 0, 0), lower(4, 1, 0), upper(4, 1, 0), lower(4, 2, 0), upper(4, 2, 0)}, {}},
        {"closed strip", hexagonRing, range(0, 11), {}},
        {"no boundary arc", [] { return grid(5, 5); }, {lower(5, 1, 1), upper(5, 1, 1), lower(5, 1, 2)}, {}},
        {"pair without boundary arc", [] { return grid(4, 4); }, {lower(4, 1, 1), upper(4, 1, 1)}, {}},
        // The first triangle has the left outline edge as its boundary arc,
        // the second none; the outline turns away from that edge at the
        // nodes of both ends.
        {"pair, second without boundary arc", [] { return grid(4, 4); }, {upper(4, 0, 0), lower(4, 0, 1)},
         {3, 7, 10, 12, 13, 16, 17, 21, 24}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Mesh> mesh = c.build();
        ASSERT_TRUE(mesh->complete()) << c.name;
        for (std::size_t i : c.unflagged)
            (*mesh)[i]->setFlag(false);
        const TriangleList group = mesh->list(c.results);
        if (group.size() == 2) {
            // The group lists the pair in the triangulation's order: the
            // first given triangle goes first.
            TriangleList& all = mesh->topology->getTriTopoPolygons();
            auto first = std::find(all.begin(), all.end(), group[0]);
            auto second = std::find(all.begin(), all.end(), group[1]);
            if (second < first)
                std::iter_swap(first, second);
            mesh->filter.setDelaunayTopology(mesh->topology.get());
            TriTopoArc* b0 = nullptr;
            if (getBoundaryTriArc(group[0], b0)) {
                ASSERT_FALSE(hasStraightGroupEnd(group, b0, 10 * M_PI / 180)) << c.name;
            }
        } else {
            TriangleList chain;
            orderTrianglesAlongGroup(group, chain);
            EXPECT_NE(chain.size(), group.size()) << c.name;
        }
        mesh->setResults(c.results);
        mesh->filter.filterNeckTriangleGroups();
        EXPECT_TRUE(mesh->filter.getResultTriangles().empty()) << c.name;
        EXPECT_EQ(mesh->filter.getErasedTriangles().size(), c.results.size()) << c.name;
    }
}

} // namespace
