// Closing the open ends of double lines.

#include <RefineKernel/DoubleLine/DoublePolylineEntity.h>

#include "../RoadShape/RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

// The closing arcs (layer -1) as (start, end) coordinates.
std::vector<std::vector<double> > closingArcs(RoadFixture& f)
{
    // Collects plain coordinates instead of arc pointers, so what hasClosing compares does not
    // depend on arc identity after a further process run.
    std::vector<std::vector<double> > out;
    for (const TopoArc* arc : f.topology()->getTopoArcs())
        if (arc->getLayerID() == -1)
            out.push_back({arc->getStartPoint().getX(), arc->getStartPoint().getY(), arc->getEndPoint().getX(),
                           arc->getEndPoint().getY()});
    return out;
}

// Accepts the closing in either direction, because which bank's end becomes the arc's start is not
// part of the expectation. Coordinates are compared exactly, which suits the whole-number points
// used here; a computed foot with rounding error would not match.
bool hasClosing(RoadFixture& f, const XY& a, const XY& b)
{
    for (const std::vector<double>& c : closingArcs(f)) {
        if (c[0] == a.first && c[1] == a.second && c[2] == b.first && c[3] == b.second)
            return true;
        if (c[0] == b.first && c[1] == b.second && c[2] == a.first && c[3] == a.second)
            return true;
    }
    return false;
}

// Both tolerances matter for pairing: the "angle not set" case passes 0.0 for the angle and
// expects no closing, although its banks are only 3 apart and parallel.
void entitySettings(DoublePolylineEntity& e, double distance, double angle)
{
    e.setDistanceEpsilon(distance);
    e.setAngleEpsilon(angle);
}

TEST(DoublePolylineEntityTest, PartnerEndsClosed)
{
    struct CloseCase {
        std::string name;
        std::vector<std::vector<XY> > banks;
        double angle;
        bool cut;
        std::size_t closings;
        // An empty list skips the face check; it does not claim that the case has no faces.
        std::vector<double> faces;
    };
    // With a distance tolerance of 5, banks 3 apart close into one face of 100 x 3 = 300, and
    // banks 6 apart stay open. In "head to head" the ends (100, 0) and (102, 1) are only about
    // 2.24 apart, so distance alone would allow a closing; the banks lie one after the other, not
    // side by side, and must stay open.
    const std::vector<CloseCase> cases = {
        {"3 apart", {{{0, 0}, {100, 0}}, {{0, 3}, {100, 3}}}, 0.3, false, 2, {300}},
        {"3 apart, reversed", {{{0, 0}, {100, 0}}, {{100, 3}, {0, 3}}}, 0.3, false, 2, {300}},
        // The cut step after the closings leaves the closed ends alone.
        {"3 apart, cut mode", {{{0, 0}, {100, 0}}, {{0, 3}, {100, 3}}}, 0.3, true, 2, {300}},
        {"6 apart", {{{0, 0}, {100, 0}}, {{0, 6}, {100, 6}}}, 0.3, false, 0, {}},
        {"head to head", {{{0, 0}, {100, 0}}, {{200, 1}, {102, 1}}}, 0.3, false, 0, {}},
        {"angle not set", {{{0, 0}, {100, 0}}, {{0, 3}, {100, 3}}}, 0.0, false, 0, {}},
        // The longest bank takes the nearest in angle, then in creation
        // order; the third finds both taken.
        {"three banks", {{{0, 0}, {100, 0}}, {{0, 2}, {99, 2}}, {{0, 4}, {99, 4}}}, 0.3, false, 2, {}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        for (const std::vector<XY>& bank : c.banks)
            f.road(bank, -1, 1);
        f.build();
        // Taken after build, so the later differences count only arcs that process adds.
        const std::size_t before = f.arcCount();
        DoublePolylineEntity e;
        entitySettings(e, 5, c.angle);
        e.isCutMode(c.cut);
        e.setTopology(f.topology());
        e.process();
        EXPECT_EQ(closingArcs(f).size(), c.closings);
        // Together with the count of layer -1 arcs this shows that the closings are the only
        // change: a bank split on the way would raise the total further.
        EXPECT_EQ(f.arcCount(), before + c.closings);
        if (!c.faces.empty()) {
            EXPECT_EQ(f.faceAreas(), c.faces);
            EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        }
        if (c.name == "three banks") {
            EXPECT_TRUE(hasClosing(f, {0, 0}, {0, 2}));
            EXPECT_TRUE(hasClosing(f, {100, 0}, {99, 2}));
        }
        // A second run sees only the ends still open.
        e.process();
        // Still measured from the count before the first run, so a repeated process has to add
        // nothing.
        EXPECT_EQ(f.arcCount(), before + c.closings);
    }
}

TEST(DoublePolylineEntityTest, CutModeJoinsLoneEnds)
{
    RoadFixture f;
    // The banks overlap only from x = 50 to x = 100. The ends (50, 3) and (100, 0) therefore face
    // the inside of the other bank, while (0, 0) and (150, 3) face nothing.
    f.road({{0, 0}, {100, 0}}, -1, 1);
    f.road({{50, 3}, {150, 3}}, -1, 1);
    f.build();
    DoublePolylineEntity e;
    entitySettings(e, 5, 0.3);
    e.setTopology(f.topology());
    e.process();
    // The nearest ends of different banks are about 50 apart, far over the tolerance of 5, so
    // pairing end to end finds no partner.
    EXPECT_TRUE(closingArcs(f).empty());

    e.isCutMode(true);
    e.process();
    // Each end opposite the other bank is joined to its nearest point.
    EXPECT_EQ(closingArcs(f).size(), 2u);
    EXPECT_TRUE(hasClosing(f, {50, 3}, {50, 0}));
    EXPECT_TRUE(hasClosing(f, {100, 0}, {100, 3}));
    // The two closings bound the overlap, 50 long and 3 wide, giving 150.
    EXPECT_EQ(f.faceAreas(), std::vector<double>{150});
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));

    // A closed end is not closed again.
    const std::size_t after = f.arcCount();
    e.process();
    EXPECT_EQ(f.arcCount(), after);
}

TEST(DoublePolylineEntityTest, ParametersAndLifeCycle)
{
    DoublePolylineEntity* e = DoublePolylineEntity::create();
    EXPECT_EQ(e->getLinkArcStyle(), 7);
    e->setLinkArcStyle(3);
    EXPECT_EQ(e->getLinkArcStyle(), 3);
    EXPECT_EQ(e->getTopology(), nullptr);
    // Runs while getTopology is still null, so process has to return without touching a network.
    e->process(); // no topology: nothing to do
    DoublePolylineEntity::destroy(e);
    EXPECT_EQ(e, nullptr);
    // The first destroy set the pointer to null through its reference, so this call checks that
    // null is accepted.
    DoublePolylineEntity::destroy(e);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
