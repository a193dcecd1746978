#include "../../OperatorTestSupport.h"

#include <CartoOps/roadnet/LineSelectNormal.h>
#include <CartoOps/roadnet/RailSelect/RailMeasures.h>
#include <CartoOps/roadnet/RailSelect/RailSelect.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::LineSelectNormal;
using Vel::CartoKernel::RailSelect;
namespace RailMeasures = Vel::CartoKernel::RailMeasures;

typedef std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> RailTopologyPtr;

class RailSelectTest : public TopoOpsTest {
protected:
    // The tracks in one layer, noded and with faces, as the operator builds
    // them (tolerances 0.3).
    RailTopologyPtr tracks(const std::string& name, const std::vector<std::string>& lines)
    {
        LineSelectNormal::StoreList stores;
        stores.push_back(layerOf(name.c_str(), Geometries::GeometryType_LineString, lines));
        return RailTopologyPtr(LineSelectNormal::buildTopology(stores, 0.3, 0.3, 0, true, 3, true, true, 63),
                               [](Algorithm::Topology* t) { Algorithm::Topology::destroyTopology(t); });
    }

    static double totalLength(Algorithm::Topology* topology)
    {
        double total = 0.0;
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getLineString() != nullptr)
                total += arc->getLineString()->getLength();
        return total;
    }

    // FNV-1a over the sorted written lines: one number that changes with any
    // arc written, dropped or reshaped.
    static std::uint64_t digestOf(std::vector<std::string> wkts)
    {
        std::sort(wkts.begin(), wkts.end());
        std::uint64_t hash = 1469598103934665603ull;
        for (const std::string& text : wkts)
            for (const char c : text + "\n") {
                hash ^= static_cast<unsigned char>(c);
                hash *= 1099511628211ull;
            }
        return hash;
    }

    // A generated yard: a grid of long tracks with spurs (some carrying a
    // spur of their own, so that a deletion joins the arcs it leaves) and
    // short isolated pieces, all from one seeded sequence.
    static std::vector<std::string> generatedYard()
    {
        std::uint32_t seed = 313u;
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
        };
        auto line = [](double x0, double y0, double x1, double y1) {
            return "LINESTRING(" + std::to_string(x0) + " " + std::to_string(y0) + "," + std::to_string(x1) + " "
                   + std::to_string(y1) + ")";
        };
        std::vector<std::string> lines;
        for (int i = 0; i < 8; ++i) {
            lines.push_back(line(0, i * 1000.0, 7000, i * 1000.0));
            lines.push_back(line(i * 1000.0, 0, i * 1000.0, 7000));
        }
        for (int k = 0; k < 160; ++k) {
            const double x = 500.0 + 1000.0 * next(7);
            const double y = 1000.0 * next(8);
            const double angle = (5 + next(170)) * 3.14159265358979 / 180.0;
            const double length = 100.0 + next(400);
            const double ex = x + length * std::cos(angle);
            const double ey = y + length * std::sin(angle);
            lines.push_back(line(x, y, ex, ey));
            if (next(3) == 0) {
                const double turn = angle + (next(2) == 0 ? 0.4 : -1.2);
                lines.push_back(line(ex, ey, ex + 150.0 * std::cos(turn), ey + 150.0 * std::sin(turn)));
            }
        }
        for (int k = 0; k < 60; ++k) {
            const double x = 8000.0 + 600.0 * next(10);
            const double y = 400.0 * next(18);
            lines.push_back(line(x, y, x + 50.0 + next(300), y + 10.0));
        }
        return lines;
    }

    // A generated siding yard: rows of long tracks cut by cross tracks into
    // pieces shorter than the siding length limit, sidings off them on
    // either side at spacings inside and outside the group space (some
    // carrying a siding of their own), and second tracks joined to their
    // row at both ends, all from one seeded sequence.
    static std::vector<std::string> generatedSidings(std::uint32_t seed)
    {
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
        };
        auto at = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
        std::vector<std::string> lines;
        for (int row = 0; row < 6; ++row)
            lines.push_back("LINESTRING(" + at(0, row * 300.0) + "," + at(5600, row * 300.0) + ")");
        for (int col = 0; col <= 7; ++col)
            lines.push_back("LINESTRING(" + at(col * 800.0, -100) + "," + at(col * 800.0, 1600) + ")");
        const double spacings[] = {6, 10, 14, 18, 26};
        for (int k = 0; k < 110; ++k) {
            const double y = 300.0 * next(6);
            const double x = 40.0 + next(5300);
            const double side = next(2) == 0 ? 1.0 : -1.0;
            const double off = side * spacings[next(5)];
            const double length = 100.0 + next(800);
            const int kind = next(5);
            if (kind == 0) {
                lines.push_back("LINESTRING(" + at(x, y) + "," + at(x + 30, y + off) + "," + at(x + 30 + length, y + off)
                                + "," + at(x + 60 + length, y) + ")");
                continue;
            }
            lines.push_back("LINESTRING(" + at(x, y) + "," + at(x + 30, y + off) + "," + at(x + 30 + length, y + off)
                            + ")");
            if (kind == 1) {
                const double more = off + side * spacings[next(4)];
                lines.push_back("LINESTRING(" + at(x + 30 + length / 2, y + off) + "," + at(x + 60 + length / 2, y + more)
                                + "," + at(x + 60 + length, y + more) + ")");
            }
        }
        return lines;
    }

    static const Geometries::LineString& lineIn(const GeometryPtr& geometry)
    {
        return *static_cast<const Geometries::LineString*>(geometry.get());
    }
};

// The distances between tracks: feet off every segment give -1, parallel
// tracks their spacing, tracks side by side only in part too few samples.
TEST_F(RailSelectTest, MeasuresOfTrackDistance)
{
    const GeometryPtr trackGeometry = wkt("LINESTRING(0 0,100 0)");
    const Geometries::LineString* track = &lineIn(trackGeometry);
    EXPECT_NEAR(RailMeasures::perpendicularDistance(Geometries::Point(50, 7), *track), 7, 1e-12);
    EXPECT_EQ(RailMeasures::perpendicularDistance(Geometries::Point(150, 7), *track), -1);

    struct Case {
        const char* what;
        const char* other;
        double mean;
        double midpoint;
        bool within10;
    };
    const Case cases[] = {
        {"parallel 15 apart", "LINESTRING(0 15,100 15)", 15, 15, false},
        {"parallel 5 apart", "LINESTRING(0 5,100 5)", 5, 5, true},
        // Samples of each facing the other: 29 of 51 for the long track, all
        // of the short one's.
        {"side by side over its first half", "LINESTRING(-10 5,50 5)", 5, 5, true},
        // No sample has a foot on the other: none lies beyond the distance.
        {"end to end, nothing facing", "LINESTRING(300 5,400 5)", RailMeasures::kNoMutualDistance, -1, true},
    };
    for (const Case& c : cases) {
        const GeometryPtr otherGeometry = wkt(c.other);
        const Geometries::LineString* other = &lineIn(otherGeometry);
        EXPECT_NEAR(RailMeasures::meanMutualDistance(*track, *other), c.mean, 1e-9) << c.what;
        EXPECT_NEAR(RailMeasures::midpointDistance(*track, *other), c.midpoint, 1e-9) << c.what;
        EXPECT_EQ(RailMeasures::withinDistance(*track, *other, 10), c.within10) << c.what;
    }
}

// Pass-through values: a crossover between two straight tracks runs into
// straight lines at both ends; a spur off a bend at neither.
TEST_F(RailSelectTest, PassThroughValueOfCrossoversAndSpurs)
{
    RailTopologyPtr topology = tracks("rsPass", {"LINESTRING(0 0,1000 0)", "LINESTRING(0 30,1000 30)",
                                                 "LINESTRING(400 0,500 30)", "LINESTRING(600 30,700 200)"});
    ASSERT_NE(topology, nullptr);
    const double tolerance = 30.0 * 3.14159265 / 180.0;
    int crossovers = 0, spurs = 0;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const Geometries::Point& s = arc->getStartPoint();
        const int value = RailMeasures::passThroughValue(*arc, tolerance);
        if (s == Geometries::Point(400, 0) && arc->getEndPoint() == Geometries::Point(500, 30)) {
            EXPECT_EQ(value, 0);
            ++crossovers;
        }
        if (s == Geometries::Point(600, 30) && arc->getEndPoint() == Geometries::Point(700, 200)) {
            // Straight through at its junction; its free end counts as straight.
            EXPECT_EQ(value, 0);
            ++spurs;
        }
    }
    EXPECT_EQ(crossovers, 1);
    EXPECT_EQ(spurs, 1);
}

// The passes one by one on small track layouts: the length left afterwards.
TEST_F(RailSelectTest, PassesRemoveShortPiecesSpursParallelTracksCrossoversAndTriangleSides)
{
    enum Pass { AloneBroken, NetPolygon, MainLine, ThreeLines };
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        Pass pass;
        double mainLineTolerance;
        double removed;
    };
    const double bend = 500.0 * std::sqrt(3.0) / 2.0;
    const std::string bentArm = "LINESTRING(-250 " + std::to_string(-bend) + ",0 0)";
    const std::string spur120 = "LINESTRING(0 0,-150 " + std::to_string(300 * std::sqrt(3.0) / 2.0) + ")";
    const std::string spur30 =
        "LINESTRING(0 0," + std::to_string(300 * std::sqrt(3.0) / 2.0) + " 150)";
    const Case cases[] = {
        {"isolated arcs of 200 and 201", {"LINESTRING(0 0,200 0)", "LINESTRING(0 50,201 50)"}, AloneBroken, 400, 200},
        {"a spur at 30 degrees", {"LINESTRING(-500 0,0 0,500 0)", spur30}, AloneBroken, 400, 300},
        {"a spur at a right angle", {"LINESTRING(-500 0,0 0,500 0)", "LINESTRING(0 0,0 300)"}, AloneBroken, 400, 300},
        {"a spur at 120 degrees to both", {bentArm, "LINESTRING(0 0,500 0)", spur120}, AloneBroken, 400, 0},
        {"parallel tracks 15 apart", {"LINESTRING(-100 0,0 0,1000 0,1100 0)", "LINESTRING(0 0,100 15,900 15,1000 0)"}, NetPolygon,
         400, 1000},
        {"parallel tracks 25 apart", {"LINESTRING(-100 0,0 0,1000 0,1100 0)", "LINESTRING(0 0,100 25,900 25,1000 0)"}, NetPolygon,
         400, 0},
        {"a crossover", {"LINESTRING(0 0,1000 0)", "LINESTRING(0 30,1000 30)", "LINESTRING(400 0,500 30)"}, MainLine,
         400, std::hypot(100, 30)},
        {"a crossover, main line tolerance 0",
         {"LINESTRING(0 0,1000 0)", "LINESTRING(0 30,1000 30)", "LINESTRING(400 0,500 30)"}, MainLine, 0, 0},
        {"a triangle whose long sides differ by 5 %", {"LINESTRING(0 0,1000 0)", "LINESTRING(1000 0,950 5)", "LINESTRING(950 5,0 0)", "LINESTRING(-100 0,0 0)",
          "LINESTRING(1000 0,1100 0)", "LINESTRING(950 5,950 100)"}, ThreeLines, 400,
         std::hypot(950, 5)},
        {"a triangle whose long sides differ by 11 %", {"LINESTRING(0 0,1000 0)", "LINESTRING(1000 0,890 5)", "LINESTRING(890 5,0 0)", "LINESTRING(-100 0,0 0)",
          "LINESTRING(1000 0,1100 0)", "LINESTRING(890 5,890 100)"}, ThreeLines, 400, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        RailTopologyPtr topology = tracks("rsPasses" + std::to_string(n++), c.lines);
        ASSERT_NE(topology, nullptr) << c.what;
        const double before = totalLength(topology.get());
        if (c.pass == NetPolygon || c.pass == ThreeLines) {
            EXPECT_EQ(topology->getNetPolygonsSize(), 1u) << c.what;
        }
        RailSelect op;
        op.setMainLineTolerance(c.mainLineTolerance);
        switch (c.pass) {
        case AloneBroken:
            op.dealAloneBrokenLine(topology.get());
            break;
        case NetPolygon:
            op.dealLineOnNetPolygon(topology.get());
            break;
        case MainLine:
            op.dealMainLine(topology.get());
            break;
        case ThreeLines:
            op.dealPolygonWith3Lines(topology.get());
            EXPECT_NE(op.getDiagnosticText().text.find("第0个netPolygon"), std::string::npos) << c.what;
            break;
        }
        EXPECT_NEAR(before - totalLength(topology.get()), c.removed, 1e-6) << c.what;
    }
}

// The whole run writes every rail layer's survivors into the one result
// and reports each node of the dangle sweeps in its text, not on standard
// output; a null result or no rail layer is refused.
TEST_F(RailSelectTest, OutputWritesEveryLayerIntoTheResult)
{
    DataStore* a = layerOf("rsOutA", Geometries::GeometryType_LineString, {"LINESTRING(0 0,1000 0)"});
    DataStore* b = layerOf("rsOutB", Geometries::GeometryType_LineString,
                           std::vector<std::string>{"LINESTRING(0 500,1000 500)", "LINESTRING(3000 0,3100 0)"});
    DataStore* result = resultLayer("rsOutResult", Geometries::GeometryType_LineString);
    RailSelect none;
    LastError::clear();
    EXPECT_FALSE(none.outputResult(result));
    EXPECT_TRUE(LastError::has());
    RailSelect op;
    op.addRailDataStore(a);
    op.addRailDataStore(nullptr);
    op.addRailDataStore(b);
    EXPECT_FALSE(op.outputResult(nullptr));
    testing::internal::CaptureStdout();
    LastError::clear();
    ASSERT_TRUE(op.outputResult(result)) << LastError::text();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The isolated piece of 100 goes (alone tolerance 200); the long ones stay.
    EXPECT_EQ(wktsOf(result), normalised({"LINESTRING(0 0,1000 0)", "LINESTRING(0 500,1000 500)"}));
    EXPECT_NE(op.getDiagnosticText().text.find("第0个节点\n--X = "), std::string::npos);
}

// What each run writes, recorded as digests: a faster walk of the passes
// must find the same arcs in the same order and so write the same lines.
TEST_F(RailSelectTest, RunsWriteTheRecordedRailways)
{
    const double bend = 500.0 * std::sqrt(3.0) / 2.0;
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"short pieces and spurs",
         {"LINESTRING(0 0,200 0)", "LINESTRING(0 50,201 50)", "LINESTRING(-500 1000,0 1000,500 1000)",
          "LINESTRING(0 1000,0 1300)", "LINESTRING(-250 " + std::to_string(3000 - bend) + ",0 3000)",
          "LINESTRING(0 3000,500 3000)", "LINESTRING(0 3000,-150 3260)"},
         4073196379253592018ull},
        {"parallel tracks, a crossover and a triangle",
         {"LINESTRING(-100 0,0 0,1000 0,1100 0)", "LINESTRING(0 0,100 15,900 15,1000 0)",
          "LINESTRING(0 2000,1000 2000)", "LINESTRING(0 2030,1000 2030)", "LINESTRING(400 2000,500 2030)",
          "LINESTRING(0 5000,1000 5000)", "LINESTRING(1000 5000,950 5005)", "LINESTRING(950 5005,0 5000)",
          "LINESTRING(-100 5000,0 5000)", "LINESTRING(1000 5000,1100 5000)", "LINESTRING(950 5005,950 5100)"},
         14690008353639920225ull},
        {"a generated yard", generatedYard(), 15223813071204146877ull},
        {"a generated siding yard", generatedSidings(313u), 16775605996995599997ull},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "rsRecorded" + std::to_string(n++);
        DataStore* rails = layerOf(name.c_str(), Geometries::GeometryType_LineString, c.lines);
        DataStore* result = resultLayer((name + "Result").c_str(), Geometries::GeometryType_LineString);
        RailSelect op;
        op.addRailDataStore(rails);
        LastError::clear();
        ASSERT_TRUE(op.outputResult(result)) << c.what << ": " << LastError::text();
        const std::vector<std::string> written = wktsOf(result);
        EXPECT_EQ(digestOf(written), c.digest) << c.what;
    }

    // The short-piece and spur pass alone on the yard, its arcs in list
    // order: the joins its deletions make leave the same arcs in the same
    // places.
    RailTopologyPtr yard = tracks("rsRecordedYard", generatedYard());
    ASSERT_NE(yard, nullptr);
    const std::size_t before = yard->getTopoArcs().size();
    RailSelect op;
    EXPECT_TRUE(op.dealAloneBrokenLine(yard.get()));
    std::vector<std::string> inOrder;
    for (Algorithm::TopoArc* arc : yard->getTopoArcs()) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(arc->getLineString());
        inOrder.push_back(std::to_string(inOrder.size()) + " " + (text != nullptr ? text : ""));
        GeosBridge::GeometryAlgo::freeBuffer(text);
    }
    EXPECT_EQ(before, 387u);
    EXPECT_EQ(inOrder.size(), 351u);
    EXPECT_EQ(digestOf(inOrder), 6938229292525065684ull);
}

// The siding pass alone, its arcs in list order afterwards, recorded as
// digests: sidings beside a track go, the one at the greatest count first,
// those farther than the group space stay; a faster walk must delete the
// same arcs in the same order.
TEST_F(RailSelectTest, SidingPassLeavesTheRecordedArcs)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::size_t before;
        std::size_t after;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"a siding 10 beside a track", {"LINESTRING(0 0,1000 0)", "LINESTRING(200 0,230 10,700 10)"}, 3, 2, 4413626537803896698ull},
        {"a siding 26 beside a track", {"LINESTRING(0 0,1000 0)", "LINESTRING(200 0,230 26,700 26)"}, 3, 3, 3807466742009747153ull},
        {"sidings on both sides and a siding off a siding",
         {"LINESTRING(0 0,2000 0)", "LINESTRING(200 0,230 10,900 10)", "LINESTRING(400 0,430 -12,1200 -12)",
          "LINESTRING(500 10,530 22,880 22)"},
         7, 5, 8162288433405058011ull},
        {"a generated siding yard", generatedSidings(313u), 629, 538, 6508495624481574504ull},
        {"another generated siding yard", generatedSidings(71u), 657, 551, 14015737610073053294ull},
    };
    int n = 0;
    for (const Case& c : cases) {
        RailTopologyPtr topology = tracks("rsSidings" + std::to_string(n++), c.lines);
        ASSERT_NE(topology, nullptr) << c.what;
        const std::size_t before = topology->getTopoArcs().size();
        RailSelect op;
        EXPECT_TRUE(op.dealTreeLine(topology.get())) << c.what;
        std::vector<std::string> inOrder;
        for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(arc->getLineString());
            inOrder.push_back(std::to_string(inOrder.size()) + " " + (text != nullptr ? text : ""));
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        EXPECT_EQ(before, c.before) << c.what;
        EXPECT_EQ(inOrder.size(), c.after) << c.what;
        EXPECT_EQ(digestOf(inOrder), c.digest) << c.what;
    }
}

} // namespace
} // namespace CartoOperatorTests
