// Boundary arcs of triangle groups: folded angles between arcs, chains
// along strips, the neck test at the ends of a chain, and direction labels.

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include "TriangleFilter/TriangleFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::CartoKernel;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using TriangleFilterTest::grid;
using TriangleFilterTest::hexagonRing;
using TriangleFilterTest::listed;
using TriangleFilterTest::lower;
using TriangleFilterTest::Mesh;
using TriangleFilterTest::upper;
using TriangleFilterTest::zigzag;

// The tables below give angles in degrees, while the functions under test take and return radians.
constexpr double kDegree = M_PI / 180;

// The angle is taken between the arcs' lines, not their directions, so it stays within 0 to 90
// degrees, and the two arcs need not share a node.
TEST(TriangleBoundaryArcsTest, AcuteAngleFoldsDirections)
{
    struct Case {
        const char* name;
        Point a0, a1, b0, b1;
        double degrees;
    };
    // Unit vectors from the origin at 100 and 80 degrees to the x axis. Both must give 80, since
    // 100 folds over to 180 - 100 = 80.
    const Point tip100(std::cos(100 * kDegree), std::sin(100 * kDegree));
    const Point tip80(std::cos(80 * kDegree), std::sin(80 * kDegree));
    const std::vector<Case> cases = {
        {"opposite directions on one line", Point(0, 0), Point(2, 0), Point(5, 0), Point(3, 0), 0},
        {"same direction, apart", Point(0, 0), Point(1, 1), Point(4, 0), Point(6, 2), 0},
        {"perpendicular", Point(0, 0), Point(1, 0), Point(3, 3), Point(3, 7), 90},
        {"100 degrees", Point(0, 0), Point(1, 0), Point(0, 0), tip100, 80},
        {"80 degrees", Point(0, 0), Point(1, 0), Point(0, 0), tip80, 80},
        {"zero length", Point(1, 1), Point(1, 1), Point(0, 0), Point(1, 0), 0},
    };
    for (const Case& c : cases) {
        // The nodes are declared before the arcs that receive their addresses, so they are
        // destroyed after them.
        TriTopoNode n[4] = {TriTopoNode(c.a0), TriTopoNode(c.a1), TriTopoNode(c.b0), TriTopoNode(c.b1)};
        TriTopoArc a;
        TriTopoArc b;
        a.setStartNode(&n[0]);
        a.setEndNode(&n[1]);
        b.setStartNode(&n[2]);
        b.setEndNode(&n[3]);
        // The arc cosine loses precision near 0.
        EXPECT_NEAR(cacTriArcAcuteAngle(&a, &b), c.degrees * kDegree, 1e-7) << c.name;
        // Swapping the arcs must not change the angle.
        EXPECT_NEAR(cacTriArcAcuteAngle(&b, &a), c.degrees * kDegree, 1e-7) << c.name;
        // A missing arc gives -1, which no real angle can be, so a caller can tell it from the 0
        // of parallel or zero-length arcs.
        EXPECT_EQ(cacTriArcAcuteAngle(&a, nullptr), -1) << c.name;
    }
}

TEST(TriangleBoundaryArcsTest, ChainRunsAlongStrip)
{
    // Two triangles per turn entry make a strip of ten; the zero turns keep its outline straight.
    const std::unique_ptr<Mesh> strip = zigzag(std::vector<double>(5, 0), std::vector<double>(5, 0));
    ASSERT_TRUE(strip->complete());
    const std::vector<TriTopoPolygon*> forward = strip->triangles;
    const std::vector<TriTopoPolygon*> backward(forward.rbegin(), forward.rend());
    // Starts 0 and 9 are the strip's ends, where the chain can grow one way. From 3 and 5 it has
    // to grow both ways and still come out as one run.
    for (std::size_t start : {0u, 3u, 5u, 9u}) {
        // The group lists the starting triangle first, the others in strip order.
        TriangleList group;
        group.push_back(forward[start]);
        for (std::size_t i = 0; i < forward.size(); ++i) {
            // With start 3 the group reads 3, 0, 1, 2, 4 to 9, so copying its order would not
            // pass.
            if (i != start)
                group.push_back(forward[i]);
        }
        TriangleList chain;
        orderTrianglesAlongGroup(group, chain);
        // Either direction will do, but the whole sequence is compared, so a missing or repeated
        // triangle fails too.
        EXPECT_TRUE(listed(chain) == forward || listed(chain) == backward) << "start " << start;
    }
}

TEST(TriangleBoundaryArcsTest, ChainOfInteriorStartOrClosedStrip)
{
    // A first triangle without boundary arc leaves the list as it was.
    const std::unique_ptr<Mesh> squares = grid(3, 3);
    ASSERT_TRUE(squares->complete());
    // The lower triangle of square (0, 0) has a boundary arc but stands later in the list; the
    // interior triangle in first place decides.
    const TriangleList group = squares->list({lower(3, 1, 1), upper(3, 1, 1), lower(3, 0, 0), upper(3, 2, 2)});
    TriangleList chain;
    // One entry is put in beforehand, so that a list left alone differs from one that was cleared.
    chain.push_back((*squares)[0]);
    orderTrianglesAlongGroup(group, chain);
    EXPECT_EQ(listed(chain), std::vector<TriTopoPolygon*>{(*squares)[0]});

    // A closed strip comes back round to its first triangle from both sides.
    const std::unique_ptr<Mesh> ring = hexagonRing();
    ASSERT_TRUE(ring->complete());
    TriangleList whole;
    for (TriTopoPolygon* t : ring->triangles)
        whole.push_back(t);
    TriangleList closed;
    orderTrianglesAlongGroup(whole, closed);
    std::map<const TriTopoPolygon*, int> count;
    for (const TriTopoPolygon* t : closed)
        count[t] += 1;
    // Together with the counts below, which are at least 1 for each ring triangle, an equal size
    // shows that no other triangle got into the chain.
    ASSERT_EQ(count.size(), ring->triangles.size());
    // The walks from both sides of the first triangle each go all the way round, so a ring of n
    // triangles gives 1 + 2 * (n - 1) entries. A chain may therefore hold duplicates.
    for (const TriTopoPolygon* t : ring->triangles)
        EXPECT_EQ(count[t], t == whole[0] ? 1 : 2);
}

// A chain of ten triangles in the middle of a strip of fourteen: the outline
// goes on beyond both of its ends, straight or turned by 20 degrees.
TEST(TriangleBoundaryArcsTest, NeckTestAtChainEnds)
{
    struct Case {
        const char* name;
        bool turnFirst;
        bool turnLast;
        // Both indexes are inclusive: 2 to 11 takes ten triangles and leaves two beyond each end,
        // 0 to 11 takes twelve and leaves none before the first.
        std::size_t first;
        std::size_t last;
        // Two per end, or none at all: the chain from 0 expects an empty list although the strip
        // goes on beyond its other end.
        std::size_t spokes;
        // One straight end is enough for true; false needs both ends to turn by more than the
        // limit. Without spokes the answer is true as well.
        bool straight;
    };
    const std::vector<Case> cases = {
        {"both ends turn", true, true, 2, 11, 4, false},
        {"first end straight", false, true, 2, 11, 4, true},
        {"last end straight", true, false, 2, 11, 4, true},
        {"both ends straight", false, false, 2, 11, 4, true},
        {"chain reaches the strip's end", true, true, 0, 11, 0, true},
    };
    // Halfway between the two outline angles used, 0 and 20 degrees, so rounding cannot tip a
    // case.
    const double limit = 10 * kDegree;
    for (const Case& c : cases) {
        // Just the outermost entries can turn, and both sides of the strip get the same turns, so
        // the two spokes at one end share one angle.
        std::vector<double> turns(7, 0);
        turns[0] = c.turnFirst ? 20 : 0;
        turns[6] = c.turnLast ? 20 : 0;
        const std::unique_ptr<Mesh> strip = zigzag(turns, turns);
        ASSERT_TRUE(strip->complete()) << c.name;
        TriangleList chain;
        for (std::size_t i = c.first; i <= c.last; ++i)
            chain.push_back((*strip)[i]);
        // Triangle 6 lies in the straight middle of the strip, so its boundary arc gives the
        // direction from which the ends are measured.
        TriTopoArc* reference = nullptr;
        ASSERT_TRUE(getBoundaryTriArc((*strip)[6], reference));
        TriangleArcList spokes;
        getChainEndBoundaryArcs(chain, spokes);
        ASSERT_EQ(spokes.size(), c.spokes) << c.name;
        // The spokes are the outline segments just beyond the chain: two at
        // its first end, then two at its last.
        for (std::size_t k = 0; k < spokes.size(); ++k) {
            // With a straight first end and a turned last one, spokes 0 and 1 are at 0 degrees, 2
            // and 3 at 20.
            const bool turned = k < 2 ? c.turnFirst : c.turnLast;
            EXPECT_NEAR(cacTriArcAcuteAngle(reference, spokes[k]), turned ? 20 * kDegree : 0, 1e-9) << c.name;
        }
        EXPECT_EQ(hasStraightChainEnd(chain, reference, limit), c.straight) << c.name;
    }
    // An empty chain counts as straight, even with a null reference arc.
    EXPECT_TRUE(hasStraightChainEnd(TriangleList(), nullptr, 0.1));
}

// Label 1 marks a boundary arc along the reference direction, 2 one that departs from it, and 0 a
// triangle without boundary arc. An excluded triangle keeps the label it had.
TEST(TriangleBoundaryArcsTest, DirectionLabels)
{
    // In a 3 x 3 grid the lower triangle of square (0, 0) has the bottom
    // outline edge as its only boundary arc, the upper one the left edge;
    // the lower triangle of square (1, 1) has none.
    const std::unique_ptr<Mesh> squares = grid(3, 3);
    ASSERT_TRUE(squares->complete());
    const std::size_t horizontal = lower(3, 0, 0);
    const std::size_t vertical = upper(3, 0, 0);
    const std::size_t interior = lower(3, 1, 1);
    const std::size_t excluded = upper(3, 0, 1); // left edge
    // The last two arguments are column, then row: (1, 0) is still on the bottom edge, while (0,
    // 1) above is on the left one.
    const std::size_t bottom = lower(3, 1, 0);
    // Labels belong to triangles by their position in this list, so the excluded one is the fourth
    // entry in each table row.
    const TriangleList group = squares->list({horizontal, vertical, interior, excluded, bottom});
    TriangleSet exclusion;
    exclusion.insert((*squares)[excluded]);
    struct Case {
        const char* name;
        const TriTopoPolygon* reference;
        const TriangleSet* excluded;
        // The 9 is a value the classification does not hand out, so finding it again shows the
        // entry was left alone. An empty preset must grow to the group's size.
        std::vector<int> preset;
        std::vector<int> labels;
    };
    const TriangleSet none;
    const std::vector<Case> cases = {
        {"first boundary arc of the group", nullptr, &exclusion, {-1, -1, -1, 9, -1}, {1, 2, 0, 9, 1}},
        {"reference triangle", (*squares)[vertical], &exclusion, {-1, -1, -1, 9, -1}, {2, 1, 0, 9, 2}},
        {"short list, nothing excluded", nullptr, &none, {}, {1, 2, 0, 2, 1}},
    };
    const double limit = 10 * kDegree;
    for (const Case& c : cases) {
        DirectionLabels labels;
        for (int label : c.preset)
            labels.push_back(label);
        classifyTrianglesByBoundaryDirection(group, *c.excluded, labels, limit, c.reference);
        EXPECT_EQ(std::vector<int>(labels.begin(), labels.end()), c.labels) << c.name;
    }
    // Without any boundary arc nothing is labelled.
    DirectionLabels untouched;
    untouched.push_back(-1);
    // The interior triangle got 0 in the cases above, but here there is no direction to compare
    // with, so even that is not written and -1 stays.
    classifyTrianglesByBoundaryDirection(squares->list({interior}), none, untouched, limit, nullptr);
    EXPECT_EQ(untouched[0], -1);
}

TEST(TriangleBoundaryArcsTest, LabelCounts)
{
    struct Case {
        std::vector<int> labels;
        // This is not plain equality of the labels: a lone 1 is not uniform, while two 2s beside a
        // -1 are.
        bool uniform;
        // The share is the list size less the rarer of labels 1 and 2, divided by the size. Labels
        // 0 and -1 thus count towards the majority: {0, -1, 0} gives 3 / 3. An empty list has
        // none.
        bool majority; // ratio 0.5
    };
    const std::vector<Case> cases = {
        {{-1, 2, 2}, true, true},
        {{1}, false, true},
        {{1, 1, 2, 0}, false, true}, // (4 - 1) / 4 = 0.75
        {{1, 2}, false, true},       // (2 - 1) / 2 = 0.5
        {{1, 2, 2, 1, 0}, false, true},
        {{0, -1, 0}, false, true},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        DirectionLabels labels;
        std::string name;
        for (int label : c.labels) {
            labels.push_back(label);
            name += std::to_string(label) + " ";
        }
        EXPECT_EQ(isUniformDirectionLabels(labels), c.uniform) << name;
        EXPECT_EQ(isDirectionMajority(labels, 0.5), c.majority) << name;
    }
    // Two 1s against three 2s among six labels: (6 - 2) / 6 = 4 / 6.
    DirectionLabels split;
    for (int label : {1, 1, 2, 2, 2, 0})
        split.push_back(label);
    // The ratio is an inclusive bound: a share equal to it passes, and one just below it fails.
    EXPECT_TRUE(isDirectionMajority(split, 4.0 / 6));
    EXPECT_FALSE(isDirectionMajority(split, 4.0 / 6 + 1e-9));
}

} // namespace
