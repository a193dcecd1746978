// Polygon part split: the cuts and the part of a rectangle, the inputs and
// geometries that give no part, crossing cuts, cuts ending on two rings, an
// out-polygon line inside a hole, and a second source polygon.

#include <CartoKernel/split/PolygonPartSplit.h>

#include "reshape/ReshapeTestSupport.h"
#include "support/OwnedGeometry.h"

#include <Geometries/Envelope.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Reaches the cuts of a split without inserting them.
class PolygonPartSplitProbe {
public:
    static bool cuts(PolygonPartSplit& split, std::vector<std::vector<double>>& out)
    {
        if (!split.initialArcSegments())
            return false;
        std::vector<Geometries::LineString*> lines;
        const bool found = split.calcSplitLines(lines);
        for (Geometries::LineString* line : lines) {
            out.push_back({line->getPoint(0).getX(), line->getPoint(0).getY(), line->getPoint(1).getX(),
                           line->getPoint(1).getY()});
            Geometries::GeometryFactory::destoryGeometry(line);
        }
        return found;
    }
};

} // namespace CartoKernel
} // namespace Vel

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::PolygonPartSplit;
using CartoKernel::PolygonPartSplitProbe;

struct SplitRelease {
    void operator()(PolygonPartSplit* split) const { PolygonPartSplit::destroy(split); }
};
typedef std::unique_ptr<PolygonPartSplit, SplitRelease> SplitPtr;

Owned<Polygon> withHole(Owned<Polygon> shell, Coords hole)
{
    shell->addInteriorRing(GeometryFactory::createLinearRing(points(hole)), true);
    return shell;
}

void expectBox(const Polygon* polygon, double x0, double y0, double x1, double y1)
{
    ASSERT_NE(nullptr, polygon);
    const Geometries::Envelope box = polygon->getEnvelope();
    EXPECT_NEAR(x0, box.getMinX(), 1e-9);
    EXPECT_NEAR(y0, box.getMinY(), 1e-9);
    EXPECT_NEAR(x1, box.getMaxX(), 1e-9);
    EXPECT_NEAR(y1, box.getMaxY(), 1e-9);
    EXPECT_NEAR((x1 - x0) * (y1 - y0), polygon->getAera(), 1e-9);
}

TEST(PolygonPartSplit, RectangleAlongAnOutsideLine)
{
    Owned<Polygon> rectangle = polygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 0}});
    Owned<LineString> outLine = line({{20, 0}, {20, -5}, {40, -5}, {40, 0}});
    SplitPtr split(PolygonPartSplit::create());
    split->setSourcePolygon(rectangle.get());
    split->setOutPolygonLine(outLine.get());
    std::vector<std::vector<double>> cuts;
    ASSERT_TRUE(PolygonPartSplitProbe::cuts(*split, cuts));
    const std::vector<std::vector<double>> expected = {{20, 0, 20, 10}, {40, 0, 40, 10}};
    EXPECT_EQ(expected, cuts);

    ASSERT_TRUE(split->split());
    expectBox(split->getSplitPolygon(), 20, 0, 40, 10);
}

// A ring may repeat a vertex next to an end point; the segment of no length
// there is passed over for the one under the end point, wherever the ring
// starts.
TEST(PolygonPartSplit, RepeatedVertexNearAnEndPoint)
{
    const Coords rings[] = {
        {{20.5, 0}, {20.5, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 0}, {20.5, 0}},
        {{0, 0}, {20.5, 0}, {20.5, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 0}},
        {{100, 0}, {100, 10}, {0, 10}, {0, 0}, {20.5, 0}, {20.5, 0}, {100, 0}},
    };
    Owned<LineString> below = line({{20, 0}, {20, -5}, {40, -5}, {40, 0}});
    for (const Coords& ring : rings) {
        SCOPED_TRACE(ring.begin()->first);
        Owned<Polygon> shape = polygon(ring);
        SplitPtr split(PolygonPartSplit::create());
        split->setSourcePolygon(shape.get());
        split->setOutPolygonLine(below.get());
        ASSERT_TRUE(split->split());
        expectBox(split->getSplitPolygon(), 20, 0, 40, 10);
    }
}

TEST(PolygonPartSplit, CasesWithoutAPart)
{
    Owned<Polygon> rectangle = polygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 0}});
    Owned<LineString> below = line({{20, 0}, {20, -5}, {40, -5}, {40, 0}});
    // Its end points lie more than 1 away from every boundary segment.
    Owned<LineString> far = line({{20, -3}, {20, -5}, {40, -5}, {40, -3}});
    Owned<LineString> dot = line({{20, 0}});
    struct Case {
        const char* name;
        const Polygon* polygon;
        const LineString* line;
        char mode;
        double reach;
    };
    const Case cases[] = {
        {"no out-polygon line", rectangle.get(), nullptr, 0, -1},
        {"no source polygon", nullptr, below.get(), 0, -1},
        {"mode 2", rectangle.get(), below.get(), 2, -1},
        {"end points off the boundary", rectangle.get(), far.get(), 0, -1},
        {"out-polygon line of one point", rectangle.get(), dot.get(), 0, -1},
        // A cross line of reach 5 meets the boundary only at its end point.
        {"cross line too short", rectangle.get(), below.get(), 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitPtr split(PolygonPartSplit::create());
        split->setSplitMode(c.mode);
        split->setMaxSplitLineLength(c.reach);
        split->setSourcePolygon(c.polygon);
        split->setOutPolygonLine(c.line);
        EXPECT_FALSE(split->split());
        EXPECT_EQ(nullptr, split->getSplitPolygon());
    }
    // The reach that falls short above is enough once it spans the width.
    SplitPtr split(PolygonPartSplit::create());
    split->setMaxSplitLineLength(11);
    split->setSourcePolygon(rectangle.get());
    split->setOutPolygonLine(below.get());
    ASSERT_TRUE(split->split());
    expectBox(split->getSplitPolygon(), 20, 0, 40, 10);
}

TEST(PolygonPartSplit, CrossingCuts)
{
    struct Case {
        const char* name;
        Owned<Polygon> polygon;
        Owned<LineString> line;
        char mode;
        std::vector<std::vector<double>> cuts;
        double area;
    };
    Case cases[] = {
        // Slanted end segments aim the cuts across each other, and neither
        // far end is on the other end point's segment: the far ends swap.
        {"far ends exchanged", polygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 0}}),
         line({{20, 0}, {22, -4}, {38, -4}, {40, 0}}), 1, {{20, 0, 20, 10}, {40, 0, 40, 10}}, 200},
        // The cut from the hypotenuse ends on the bottom segment of the
        // other end point: one cut between the end points.
        {"single cut", polygon({{0, 0}, {10, 0}, {0, 10}, {0, 0}}),
         line({{7, 0}, {7, -3}, {12, -3}, {12, 2}, {8, 2}}), 0, {{7, 0, 8, 2}}, 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitPtr split(PolygonPartSplit::create());
        split->setSplitMode(c.mode);
        split->setSourcePolygon(c.polygon.get());
        split->setOutPolygonLine(c.line.get());
        std::vector<std::vector<double>> cuts;
        ASSERT_TRUE(PolygonPartSplitProbe::cuts(*split, cuts));
        ASSERT_EQ(c.cuts.size(), cuts.size());
        for (std::size_t i = 0; i < cuts.size(); ++i)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(c.cuts[i][k], cuts[i][k], 1e-9);
        ASSERT_TRUE(split->split());
        ASSERT_NE(nullptr, split->getSplitPolygon());
        EXPECT_NEAR(c.area, split->getSplitPolygon()->getAera(), 1e-9);
    }
}

TEST(PolygonPartSplit, HolesAndTheirMessages)
{
    // The cut at x = 40 ends on the hole, the one at x = 20 on the shell.
    Owned<Polygon> twoRings = withHole(polygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 0}}),
                                       {{30, 4}, {50, 4}, {50, 6}, {30, 6}, {30, 4}});
    Owned<LineString> below = line({{20, 0}, {20, -5}, {40, -5}, {40, 0}});
    // An out-polygon line running inside a hole, ends on the hole's top.
    Owned<Polygon> holed = withHole(polygon({{0, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 0}}),
                                    {{30, 5}, {70, 5}, {70, 15}, {30, 15}, {30, 5}});
    Owned<LineString> inHole = line({{40, 15}, {40, 10}, {60, 10}, {60, 15}});
    struct Case {
        const char* name;
        const Polygon* polygon;
        const LineString* line;
        const char* message;
        bool found;
    };
    const Case cases[] = {
        {"cuts on two rings", twoRings.get(), below.get(), "ringIndex1 != ringIndex2", false},
        {"line inside a hole", holed.get(), inHole.get(), "outline In interiorRing!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitPtr split(PolygonPartSplit::create());
        split->setSourcePolygon(c.polygon);
        split->setOutPolygonLine(c.line);
        testing::internal::CaptureStdout();
        const bool found = split->split();
        EXPECT_EQ(c.message, split->getLastMessage());
        // The library leaves the note to its caller and prints nothing.
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.found, found);
    }
}

TEST(PolygonPartSplit, SecondSourcePolygonReplacesTheFirst)
{
    Owned<Polygon> first = square(500, 500, 10);
    Owned<Polygon> rectangle = polygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 0}});
    Owned<LineString> below = line({{20, 0}, {20, -5}, {40, -5}, {40, 0}});
    SplitPtr split(PolygonPartSplit::create());
    split->setSourcePolygon(first.get());
    split->setSourcePolygon(rectangle.get());
    split->setSourcePolygon(nullptr);
    split->setOutPolygonLine(below.get());
    ASSERT_TRUE(split->split());
    expectBox(split->getSplitPolygon(), 20, 0, 40, 10);

    // After reset the object splits again.
    split->reset();
    EXPECT_EQ(nullptr, split->getSplitPolygon());
    EXPECT_FALSE(split->split());
    split->setSourcePolygon(rectangle.get());
    split->setOutPolygonLine(below.get());
    ASSERT_TRUE(split->split());
    expectBox(split->getSplitPolygon(), 20, 0, 40, 10);
}

} // namespace
