/*
 * Checks how lines are simplified with polygons as reference, by building small layers in memory,
 * running the operator over them and comparing the number of points left in each written line. A
 * case fills a Run through makeRun, and process configures the operator, runs it and reads the
 * first result layer back in code order. The helper lines are shaped so that the count tells the
 * outcome: a wiggle from 1 to 9 has 9 points when copied and 2 when simplified. The mode byte
 * picks the method: 0x01 works inside polygons, 0x10 against neighbours, and 0x20 and 0x21 on arcs
 * shared between the lines.
 */
#include "../SimplifyTestSupport.h"

#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>

#include <Geometries/MultiLineString.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <functional>

namespace CartoOpsTests {
namespace {

using CartoKernel::DataLineSimplifyRefPolygon;
using Geometries::GeometryFactory;

// A line along y from x0 to x1 with a small zigzag every unit: 0.05 off the
// axis, so a tolerance of 0.3 straightens it to its two ends.
Geometries::LineString* refWiggle(double x0, double x1, double y)
{
    // The points stand at x0, x0 + 1 and so on, and every second one is raised by 0.05. From 1 to
    // 9 that makes 9 points with both ends on y; from 3 to 8 it makes 6 and the last one is
    // raised.
    Geometries::LineString* line = GeometryFactory::createLineString();
    int step = 0;
    // The small margin keeps the last point when repeated adding leaves x a little above x1.
    for (double x = x0; x <= x1 + 1e-9; x += 1.0, ++step)
        line->appendPoint(x, y + (step % 2 == 0 ? 0.0 : 0.05));
    // Needed only when the length is not a whole number: from 0 to 2.5 the loop stops at 2, and
    // this adds 2.5.
    if (line->getEnd().getX() < x1 - 1e-9)
        line->appendPoint(x1, y);
    return line;
}

Geometries::LineString* refLine(const std::vector<std::pair<double, double>>& points)
{
    Geometries::LineString* line = GeometryFactory::createLineString();
    for (const auto& point : points)
        line->appendPoint(point.first, point.second);
    return line;
}

int refWigglePoints(double x0, double x1)
{
    // The height has no influence on the count, so 0 will do. The line goes into no layer and is
    // therefore destroyed here.
    Geometries::LineString* line = refWiggle(x0, x1, 0);
    const int points = static_cast<int>(line->getPointsCount());
    GeometryFactory::destoryGeometry(line);
    return points;
}

// The square 0..10 with a hole across y = 2 from x = 4 to 5.6.
Geometries::Polygon* refHoledSquare()
{
    // A wiggle from 1 to 9 at y = 2 loses 1.6 of its 8 units to the hole, so 6.4 / 8 = 0.8 of it
    // lies inside. At y = 8 it misses the hole and is wholly inside.
    Geometries::Polygon* polygon = square(0, 0, 10);
    polygon->addInteriorRing(ring({{4, 1}, {4, 3}, {5.6, 3}, {5.6, 1}, {4, 1}}), true);
    return polygon;
}

class DataLineSimplifyRefPolygonTest : public SimplifyFolderTest {
protected:
    // Holds the layers of one run. They must stay alive until process returns, because the
    // operator is given plain pointers to them.
    struct Run {
        StorePtr lines;
        StorePtr polygons;
        std::vector<std::string> results;
        std::vector<StorePtr> outputs;
    };

    // A run over the line layer (code values 1, 2, ... in order of the
    // lines) and one polygon layer of the given kind.
    void makeRun(Run& run, const std::vector<Geometries::Geometry*>& lines,
        const std::vector<Geometries::Geometry*>& polygons,
        Geometries::GeometryType polygonKind = Geometries::GeometryType_Polygon,
        Geometries::GeometryType lineKind = Geometries::GeometryType_LineString)
    {
        // The running number keeps layer names apart when one test makes several runs.
        const std::string id = std::to_string(m_run++);
        run.lines = layer("lines" + id, lineKind);
        // Line codes start at 1 and polygon codes at 100, so a code read back tells which source
        // line a written feature came from.
        for (size_t i = 0; i < lines.size(); ++i)
            addFeature(run.lines.get(), {static_cast<double>(i + 1)}, lines[i]);
        run.polygons = layer("polygons" + id, polygonKind);
        for (size_t i = 0; i < polygons.size(); ++i)
            addFeature(run.polygons.get(), {static_cast<double>(100 + i)}, polygons[i]);
        run.results.push_back("result" + id);
        run.outputs.push_back(resultLike(run.lines.get(), run.results.back()));
    }

    // Configures an operator over the run, lets configure change it, runs it
    // and reads the first result layer back, ordered by code.
    std::vector<ReadFeature> process(Run& run, unsigned char mode, bool expected,
        const std::function<void(DataLineSimplifyRefPolygon&)>& configure = nullptr, bool withPolygons = true)
    {
        // Layers, tolerance and mode are set first and configure is called last, so a case can
        // override any of them or add further layers.
        DataLineSimplifyRefPolygon* simplify = DataLineSimplifyRefPolygon::create();
        simplify->addSrcLineDataStore(run.lines.get());
        if (withPolygons)
            simplify->addPolygonDataStore(run.polygons.get());
        for (StorePtr& output : run.outputs)
            simplify->addResLineDataStore(output.get());
        simplify->setSimplifyEpsilon(0.3);
        simplify->setSimplifyMode(mode);
        if (configure)
            configure(*simplify);
        EXPECT_EQ(simplify->process(), expected) << StoreCore::LastError::text();
        DataLineSimplifyRefPolygon::destroy(simplify);
        // destroy is expected to reset the caller's pointer as well.
        EXPECT_EQ(simplify, nullptr);
        std::vector<ReadFeature> features = finish(run.outputs[0], run.results[0]);
        // Features with the same code keep the order they were read in, which matters when one
        // source line is written as several features.
        std::stable_sort(features.begin(), features.end(),
            [](const ReadFeature& a, const ReadFeature& b) { return a.value < b.value; });
        return features;
    }
    int m_run = 0;
    // Set by a test after makeRun and before process, so that configure functions written before
    // the run exists can name its line layer.
    StoreCore::DataStore* m_lines = nullptr;
    // Owns the additional source layer a configure function adds. It is released only after
    // process has returned.
    StorePtr m_extra;
};

// Points of each written line, in code order: 2 for a simplified wiggle.
std::vector<int> refPointsOf(const std::vector<ReadFeature>& features)
{
    std::vector<int> points;
    for (const ReadFeature& feature : features)
        points.push_back(feature.points);
    return points;
}

TEST_F(DataLineSimplifyRefPolygonTest, InPolygonModeHandsOverTheLinesOfEachPart)
{
    // 9 points for the line from 1 to 9 and 11 for the one from -5 to 5: the counts expected when
    // a line is copied unchanged.
    const int whole = refWigglePoints(1, 9);
    const int half = refWigglePoints(-5, 5);
    struct Case {
        const char* name;
        std::function<void(Run&)> make;
        bool result;
        std::vector<int> points;  // empty: nothing written
        std::function<void(DataLineSimplifyRefPolygon&)> configure = nullptr;
        bool withPolygons = true;
    };
    std::vector<Case> cases;
    cases.push_back({"no polygon layer", [&](Run& run) { makeRun(run, {refWiggle(1, 9, 5)}, {square(0, 0, 10)}); },
        false, {}, nullptr, false});
    // The operator wants a result layer for each source layer: with two sources and one result it
    // answers false and writes nothing.
    cases.push_back({"two sources and one result",
        [&](Run& run) { makeRun(run, {refWiggle(1, 9, 5)}, {square(0, 0, 10)}); }, false, {},
        [this](DataLineSimplifyRefPolygon& simplify) {
            m_extra = layer("extra" + std::to_string(m_run++), Geometries::GeometryType_LineString);
            simplify.addSrcLineDataStore(m_extra.get());
        }});
    cases.push_back({"a line in no polygon is copied",
        [&](Run& run) { makeRun(run, {refWiggle(21, 29, 5)}, {square(0, 0, 10)}); }, true, {whole}});
    // The square begins at x = 0, so 5 of the line's 10 units lie inside; it keeps its 11 points.
    cases.push_back({"a line exactly half inside is not handed over",
        [&](Run& run) { makeRun(run, {refWiggle(-5, 5, 5)}, {square(0, 0, 10)}); }, true, {half}});
    cases.push_back({"of a point-inside line and a four-fifths line only the first goes",
        [&](Run& run) { makeRun(run, {refWiggle(1, 9, 8), refWiggle(1, 9, 2)}, {refHoledSquare()}); }, true,
        {2, whole}});
    // The line from 21 to 29 lies only in the second square, 20 to 30, so it would stay at 9
    // points if the first member alone were looked at.
    cases.push_back({"the second part of a multipolygon",
        [&](Run& run) {
            Geometries::GeoVectorT<Geometries::Polygon*> members;
            members.push_back(square(0, 0, 10));
            members.push_back(square(20, 0, 10));
            makeRun(run, {refWiggle(21, 29, 5)}, {GeometryFactory::createMultiPolygon(members, true)},
                Geometries::GeometryType_MultiPolygon);
        },
        true, {2}});
    // The ring surrounds the line, but its layer holds line strings. The run still succeeds and
    // the line is copied.
    cases.push_back({"a line-string polygon layer is passed over",
        [&](Run& run) {
            makeRun(run, {refWiggle(1, 9, 5)}, {ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})},
                Geometries::GeometryType_LineString);
        },
        true, {whole}});
    // The general tolerance is set to 0 here, so 2 points can come only from the layer's own 0.3:
    // it goes before the general one, and the later 0 is ignored.
    cases.push_back({"the first per-layer epsilon wins (0.3, then 0)",
        [&](Run& run) { makeRun(run, {refWiggle(1, 9, 5)}, {square(0, 0, 10)}); }, true, {2},
        [this](DataLineSimplifyRefPolygon& simplify) {
            simplify.setSimplifyEpsilon(0);
            simplify.addLineDataStoreSimplifyEpsilon(m_lines, 0.3);
            simplify.addLineDataStoreSimplifyEpsilon(m_lines, 0);
        }});
    // The reverse: the general tolerance is still the 0.3 from process, yet the layer's 0 holds
    // and all 9 points stay.
    cases.push_back({"the first per-layer epsilon wins (0, then 0.3)",
        [&](Run& run) { makeRun(run, {refWiggle(1, 9, 5)}, {square(0, 0, 10)}); }, true, {whole},
        [this](DataLineSimplifyRefPolygon& simplify) {
            simplify.addLineDataStoreSimplifyEpsilon(m_lines, 0);
            simplify.addLineDataStoreSimplifyEpsilon(m_lines, 0.3);
        }});
    // The squares cover 0 to 10 and 2 to 12, and the line from 3 to 8 is inside both. One write
    // per polygon would give {2, 2}.
    cases.push_back({"a line in two overlapping parts is written once",
        [&](Run& run) { makeRun(run, {refWiggle(3, 8, 5)}, {square(0, 0, 10), square(2, 2, 10)}); }, true, {2}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run run;
        c.make(run);
        m_lines = run.lines.get();
        const std::vector<ReadFeature> features = process(run, 0x01, c.result, c.configure, c.withPolygons);
        EXPECT_EQ(refPointsOf(features), c.points);
        // Line codes begin at 1, so a smaller value could not have come from a source line.
        for (size_t i = 0; i < features.size(); ++i)
            EXPECT_GE(features[i].value, 1);
        m_extra.reset();
    }
}

TEST_F(DataLineSimplifyRefPolygonTest, NeighbourModeSimplifiesEachLineAgainstItsBand)
{
    const int whole = refWigglePoints(1, 9);
    struct Case {
        const char* name;
        std::function<void(Run&)> make;
        unsigned char mode;
        std::vector<int> points;
    };
    std::vector<Case> cases;
    // The lines are 0.5 apart, less than twice the tolerance, 2 * 0.3 = 0.6. The only polygon
    // starts at x = 40, too far away to play a part.
    cases.push_back({"two lines within twice the tolerance are each simplified once",
        [&](Run& run) { makeRun(run, {refWiggle(1, 9, 5), refWiggle(1, 9, 5.5)}, {square(40, 0, 10)}); }, 0x10,
        {2, 2}});
    // With nothing inside its band the line is not simplified at all, although the tolerance would
    // allow it.
    cases.push_back({"a lone line is copied",
        [&](Run& run) { makeRun(run, {refWiggle(1, 9, 5)}, {square(40, 0, 10)}); }, 0x10, {whole}});
    // A line following a notch in the top of a square: its chord would
    // leave the polygon.
    auto notched = [&](Run& run) {
        // The middle point is 0.2 below the chord, within the tolerance of 0.3, so distance alone
        // would drop it. The chord runs at y = 9.6, and the notch reaches down to 9.5 at x = 5, so
        // between x = 4.8 and 5.2 the chord is outside the polygon.
        makeRun(run, {refLine({{1, 9.6}, {5, 9.4}, {9, 9.6}})},
            {GeometryFactory::createPolygon(
                ring({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 9.5}, {4, 10}, {0, 10}, {0, 0}}), true)});
    };
    // All 3 points stay, because the result has to remain inside the polygon.
    cases.push_back({"mode 0x11: the containing polygon is the in-polygon", notched, 0x11, {3}});
    // As a reference the polygon does not hold the middle point back. It does count as a
    // neighbour: the line is simplified to 2 points, where a line on its own is copied.
    cases.push_back({"mode 0x10: the containing polygon is a reference", notched, 0x10, {2}});
    cases.push_back({"a part without neighbours is written beside the simplified one",
        [&](Run& run) {
            Geometries::GeoVectorT<Geometries::LineString*> parts;
            parts.push_back(refWiggle(1, 9, 5));
            parts.push_back(refWiggle(21, 29, 5));
            makeRun(run, {GeometryFactory::createMultiLineString(parts, true), refWiggle(1, 9, 5.5)},
                {square(40, 0, 10)}, Geometries::GeometryType_Polygon, Geometries::GeometryType_MultiLineString);
        },
        0x10, {2, whole, 2}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run run;
        c.make(run);
        std::vector<int> points = refPointsOf(process(run, c.mode, true));
        EXPECT_EQ(points, c.points);
    }
}

TEST_F(DataLineSimplifyRefPolygonTest, NeighbourModeKernelFailureWritesOneUnchangedCopy)
{
    // Points give the kernel no line to simplify.
    Run run;
    // The points are 0.2 apart, well within the band of 0.6, so they are neighbours and do reach
    // the kernel.
    makeRun(run, {GeometryFactory::createPoint(1, 1), GeometryFactory::createPoint(1.2, 1)}, {square(40, 0, 10)},
        Geometries::GeometryType_Polygon, Geometries::GeometryType_Point);
    const std::vector<ReadFeature> features = process(run, 0x10, true);
    // Exactly one feature per source: the failure neither loses a feature nor writes it twice, and
    // process still answers true.
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0].value, 1);
    EXPECT_EQ(features[1].value, 2);
}

} // namespace
} // namespace CartoOpsTests

namespace CartoOpsTests {
namespace {

using RefTopoArcsTest = DataLineSimplifyRefPolygonTest;

// The notch line, whose chord would leave its polygon; a lone wiggle far
// from everything; two wiggles crossing at (5, 25) inside a second square.
void refTopoArcsLayers(
    const std::function<void(std::vector<Geometries::Geometry*>, std::vector<Geometries::Geometry*>)>& make)
{
    // The layers are handed to a callback because makeRun is a protected member of the fixture,
    // which a free function cannot call. Both crossing lines have a vertex at (5, 25), and the
    // square around them covers x 0 to 10 and y 20 to 30.
    make({refLine({{1, 9.6}, {5, 9.4}, {9, 9.6}}), refWiggle(41, 49, 5), refWiggle(1, 9, 25),
             refLine({{5, 21}, {5.05, 22}, {5, 23}, {5.05, 24}, {5, 25}, {5.05, 26}, {5, 27}, {5.05, 28}, {5, 29}})},
        {GeometryFactory::createPolygon(
             ring({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 9.5}, {4, 10}, {0, 10}, {0, 0}}), true),
            square(0, 20, 10)});
}

TEST_F(RefTopoArcsTest, ArcsInsidePolygonsFirstThenAgainstTheirNeighbours)
{
    // The node at (5, 25) cuts each crossing line of 9 points into two pieces of 5. Straightened
    // to 2 points each and joined at the node they give 2 + 2 - 1 = 3; left alone they give 5 + 5
    // - 1 = 9. The notch line keeps its 3 points in both modes, and the lone wiggle goes to 2 even
    // without a neighbour, unlike in mode 0x10.
    struct Case {
        const char* name;
        unsigned char mode;
        std::vector<int> points;
    };
    // Pieces of the crossing lines meet at their node: in the neighbour
    // pass each keeps the other's end on its line and stays as it is.
    const std::vector<Case> cases{
        {"0x21 simplifies the arcs inside polygons in them, piece by piece", 0x21, {3, 2, 3, 3}},
        {"0x20 has no polygon pass", 0x20, {3, 2, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run run;
        refTopoArcsLayers([&](std::vector<Geometries::Geometry*> lines,
                                     std::vector<Geometries::Geometry*> polygons) { makeRun(run, lines, polygons); });
        EXPECT_EQ(refPointsOf(process(run, c.mode, true)), c.points);
    }
}

TEST_F(RefTopoArcsTest, SecondRunReusesTheTopologyWithoutThePolygonPass)
{
    Run run;
    refTopoArcsLayers([&](std::vector<Geometries::Geometry*> lines,
                                 std::vector<Geometries::Geometry*> polygons) { makeRun(run, lines, polygons); });
    // A result layer of its own for the second run, so that what is read at the end was written by
    // that run alone.
    StorePtr second = resultLike(run.lines.get(), "second");
    DataLineSimplifyRefPolygon* simplify = DataLineSimplifyRefPolygon::create();
    simplify->addSrcLineDataStore(run.lines.get());
    simplify->addPolygonDataStore(run.polygons.get());
    simplify->addResLineDataStore(run.outputs[0].get());
    simplify->setSimplifyEpsilon(0.3);
    simplify->setSimplifyMode(0x21);
    ASSERT_TRUE(simplify->process()) << StoreCore::LastError::text();
    // The first run drops the polygon pass from the mode: 0x21 has become 0x20.
    EXPECT_EQ(simplify->getSimplifyMode(), 0x20);
    // After reset the layers are given again, but neither the tolerance nor the mode is set anew.
    // The source lines are the same as before, so fewer points in the second result must come from
    // the arcs kept from the first run.
    simplify->reset();
    simplify->addSrcLineDataStore(run.lines.get());
    simplify->addPolygonDataStore(run.polygons.get());
    simplify->addResLineDataStore(second.get());
    ASSERT_TRUE(simplify->process()) << StoreCore::LastError::text();
    DataLineSimplifyRefPolygon::destroy(simplify);
    // Built again from the sources with mode 0x20 the crossing lines would
    // keep all their points.
    std::vector<ReadFeature> features = finish(second, "second");
    std::stable_sort(features.begin(), features.end(),
        [](const ReadFeature& a, const ReadFeature& b) { return a.value < b.value; });
    // The same counts as mode 0x21 gives in one run, where mode 0x20 on fresh sources gives {3, 2,
    // 9, 9}.
    EXPECT_EQ(refPointsOf(features), (std::vector<int>{3, 2, 3, 3}));
}

TEST_F(RefTopoArcsTest, RefusesWithoutPolygonLayerOrResults)
{
    Run run;
    makeRun(run, {refWiggle(1, 9, 5)}, {});
    // Mode 0x20 has no polygon pass and still needs a polygon layer to be added; without one it
    // answers false and writes nothing.
    EXPECT_TRUE(process(run, 0x20, false, nullptr, false).empty());
    Run other;
    makeRun(other, {refWiggle(1, 9, 5)}, {square(0, 0, 10)});
    // Here the polygon layer is present, but the second source layer has no result layer to go
    // with it.
    EXPECT_TRUE(process(other, 0x21, false, [this](DataLineSimplifyRefPolygon& simplify) {
        m_extra = layer("extra" + std::to_string(m_run++), Geometries::GeometryType_LineString);
        simplify.addSrcLineDataStore(m_extra.get());
    }).empty());
    m_extra.reset();
}

} // namespace
} // namespace CartoOpsTests
