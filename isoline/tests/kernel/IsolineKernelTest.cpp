// The kernel object and its first steps: settings and the step chain, the
// default layer names, the frame, single-part, connection and orientation
// steps, and bad paths.

#include "support/KernelLayers.h"

#if defined(VEL_SHAPESTORE_PATH)

#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <cmath>

namespace VelIsolineTests {
namespace {

using Vel::IsolineKernel::IsolineKernelType;
using Kernel = Vel::IsolineKernel::IsolineKernel;

// Layers written with this envelope carry four extra features, the frame sides, after the given
// pieces. The checks below therefore add 4 to feature counts and find side k at index
// pieces.size() + k.
const Geometries::Envelope kFrame(0.0, 0.0, 100.0, 100.0);

// Starts at the second point, so an empty or one-point line gives 0.0 without reading outside the
// vector.
double length(const Points& points)
{
    double sum = 0.0;
    for (std::size_t k = 1; k < points.size(); ++k)
        sum += Point::Distance(points[k - 1], points[k], true);
    return sum;
}

class IsolineKernelTest : public KernelLayerTest {};

TEST_F(IsolineKernelTest, NewKernelAndTheStepChainOfEachType)
{
    Kernel fresh;
    // An unset string must come back as an empty C string. EXPECT_STREQ compares the characters
    // and fails on a null pointer, so this also keeps the getters from returning null.
    for (const char* path : {fresh.getSingleFilePath(), fresh.getConnectFilePath(), fresh.getReverseFilePath(),
                             fresh.getValleyLineFilePath(), fresh.getRidgeLineFilePath(), fresh.getGeneralizedFilePath(),
                             fresh.getInsertLinesFilePath(), fresh.getPossibleProblemFilePath(),
                             fresh.getConnectValleyFilePath(), fresh.getConnectRidgeFilePath(),
                             fresh.getPartValleyFilePath(), fresh.getPartRidgeFilePath(),
                             fresh.getResultConnectionString(), fresh.getResultLayerName()})
        EXPECT_STREQ(path, "");
    EXPECT_EQ(fresh.getParameter(), 80.0);
    EXPECT_TRUE(fresh.getFrameFlag());
    EXPECT_EQ(static_cast<int>(fresh.getGeneralizeType()), 0);
    // The default type is 0, which selects no step: the call succeeds with no paths set. The
    // folder has to be checked now, before the input layer below is written into it.
    EXPECT_TRUE(fresh.generalize());
    EXPECT_EQ(folderFiles(), std::vector<std::string>{});

    // Two vertical contours run from the lower to the upper frame side at x = 10 and x = 20. Their
    // elevations 10 and 20 lie one contour interval apart.
    const std::string single = writeLayer("single", {{{{10, 0}, {10, 100}}, 10.0, "a"}, {{{20, 0}, {20, 100}}, 20.0, "b"}},
                                          &kFrame);
    const std::string connect = m_folder + "/connect.shp", reverse = m_folder + "/reverse.shp";
    const std::string generalized = m_folder + "/generalized.shp", problems = m_folder + "/problems.shp";
    // Each row pairs a type number with the layers that must exist afterwards. The numbers are
    // whole values, not flags to combine: 2 writes the connection layer, yet 3, which contains
    // that bit, writes none. From 4 to 256 the chain includes connection and orientation, while
    // 512 writes none of the four.
    struct Case {
        int type;
        bool connection, orientation, valleyChain, problemReport;
    };
    // 128 runs the valley chain up to the generalized contours, 256 also
    // the problem report.
    for (const Case& c : {Case{0, false, false, false, false}, Case{1, false, false, false, false},
                          Case{2, true, false, false, false}, Case{3, false, false, false, false},
                          Case{4, true, true, false, false}, Case{8, true, true, false, false},
                          Case{16, true, true, false, false}, Case{32, true, true, false, false},
                          Case{64, true, true, false, false}, Case{128, true, true, true, false},
                          Case{256, true, true, true, true}, Case{512, false, false, false, false}}) {
        SCOPED_TRACE(c.type);
        // Every type writes to the same paths, so leftovers would be mistaken for new output.
        // After 256 all four layers exist, and 512 would then fail its four false expectations.
        // Removing a file that does not exist is no error here.
        for (const std::string& path : {connect, reverse, generalized, problems})
            std::filesystem::remove(path);
        // A new kernel for each type keeps settings and reversed ids of one pass out of the next.
        Kernel kernel;
        kernel.setValleyLineFilePath((m_folder + "/valley.shp").c_str());
        kernel.setConnectValleyFilePath((m_folder + "/connValley.shp").c_str());
        kernel.setPartValleyFilePath((m_folder + "/partValley.shp").c_str());
        kernel.setGeneralizedFilePath(generalized.c_str());
        kernel.setInsertLinesFilePath((m_folder + "/inserts.shp").c_str());
        kernel.setPossibleProblemFilePath(problems.c_str());
        kernel.setElevationFieldName("ELEV");
        kernel.setContourInterval(10.0);
        kernel.setSingleFilePath(single.c_str());
        kernel.setConnectFilePath(connect.c_str());
        kernel.setReverseFilePath(reverse.c_str());
        kernel.setIsolineKernelType(static_cast<IsolineKernelType>(c.type));
        // GoogleTest allows one stdout capture at a time, so each capture has to be ended before
        // the next begins. The text is dropped because this test judges the layers.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(kernel.generalize());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(layerExists(connect), c.connection);
        EXPECT_EQ(layerExists(reverse), c.orientation);
        EXPECT_EQ(layerExists(generalized), c.valleyChain);
        EXPECT_EQ(layerExists(problems), c.problemReport);
    }

    // The frame flag gates generalize(); generalize(list) sets it first.
    std::filesystem::remove(connect);
    Kernel gated;
    gated.setSingleFilePath(single.c_str());
    gated.setConnectFilePath(connect.c_str());
    gated.setIsolineKernelType(static_cast<IsolineKernelType>(2));
    gated.setFrameFlag(false);
    // A closed gate is not a failure: the call returns true although the connection step did not
    // run. The missing layer is the sole sign of it here.
    EXPECT_TRUE(gated.generalize());
    EXPECT_FALSE(layerExists(connect));
    // The same kernel still has its flag off from the call above, so the layer appearing now shows
    // that this overload turned it on before running the chain.
    EXPECT_TRUE(gated.generalize(std::vector<double>{1.0, 2.0}));
    EXPECT_TRUE(gated.getFrameFlag());
    EXPECT_TRUE(layerExists(connect));
}

TEST_F(IsolineKernelTest, DefaultFilePathsAndCopies)
{
    // Default paths are placed in the working directory, whatever folder the given path names. Of
    // that path just the base name is used.
    const std::string folder = std::filesystem::current_path().string() + "/";
    struct Case {
        const char* path;
        const char* base;
    };
    // The base name starts after the last slash or backslash, whichever comes later, and loses its
    // extension. A path with no separator gives the fixed name "fileName", so "sheet.shp" does not
    // become "sheet". In "/data.v2/sheet" the dot belongs to the folder and must not cut the name.
    for (const Case& c : {Case{"C:\\maps\\sheet.shp", "sheet"}, Case{"/data/sheet", "sheet"},
                          Case{"sheet.shp", "fileName"}, Case{"/data.v2/sheet", "sheet"},
                          Case{"/data/x\\sheet.shp", "sheet"}}) {
        SCOPED_TRACE(c.path);
        Kernel kernel;
        // Set before the defaults are derived, to show that setDefaultFilePath fills in output
        // paths but leaves the input path alone.
        kernel.setSingleFilePath("kept.shp");
        kernel.setDefaultFilePath(c.path);
        // One side is a std::string, so EXPECT_EQ compares text. The check on "kept.shp" has C
        // strings on both sides and needs EXPECT_STREQ, since EXPECT_EQ would compare addresses.
        EXPECT_EQ(kernel.getConnectFilePath(), folder + c.base + "_connect.shp");
        EXPECT_EQ(kernel.getGeneralizedFilePath(), folder + c.base + "_generalizeResult.shp");
        EXPECT_EQ(kernel.getPartRidgeFilePath(), folder + c.base + "_partRidge.shp");
        EXPECT_STREQ(kernel.getSingleFilePath(), "kept.shp");
    }

    // A copy takes the settings and the reversed ids, not the groups; both
    // kernels stay usable and are destroyed on their own.
    const std::string input = writeLayer("ring", {{square(40, 40, 60, 60, true), 10.0, "r"}}, &kFrame);
    Kernel oriented;
    oriented.setElevationFieldName("ELEV");
    oriented.setParameter(12.5);
    testing::internal::CaptureStdout();
    // The ring is clockwise and is the highest contour, so orientation marks it as reversed. The
    // copies below thus have a filled id set to carry over, not just an empty one.
    ASSERT_TRUE(oriented.adjustContoursOrientation(input.c_str(), (m_folder + "/out.shp").c_str()));
    testing::internal::GetCapturedStdout();
    Kernel copy(oriented);
    EXPECT_EQ(copy.getParameter(), 12.5);
    EXPECT_STREQ(copy.getElevationFieldName(), "ELEV");
    EXPECT_EQ(copy.getReverseContourSet(), oriented.getReverseContourSet());
    Kernel assigned;
    assigned = copy;
    // Self-assignment must not clear the id set before copying it; the next line would then find
    // it empty.
    assigned = assigned;
    EXPECT_EQ(assigned.getReverseContourSet(), oriented.getReverseContourSet());
    testing::internal::CaptureStdout();
    // Running the step again on the assigned kernel shows that it works without the groups, which
    // are not copied, and builds what it needs from the input.
    EXPECT_TRUE(assigned.adjustContoursOrientation(input.c_str(), (m_folder + "/out2.shp").c_str()));
    testing::internal::GetCapturedStdout();
}

TEST_F(IsolineKernelTest, FrameAndSingleContours)
{
    // Frame: four sides around the extent, counter-clockwise, after the
    // existing features, with empty attributes.
    const std::string path = writeLayer("framed", {{{{10, 20}, {30, 50}}, 5.0, "a"}, {{{60, 10}, {90, 70}}, 6.0, "b"}});
    // The last argument is true because insertFrame adds features to this store.
    StoreCore::DataStore* store = StoreTools::DataStoreImport::importDataStore(
        path.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, true);
    ASSERT_NE(store, nullptr);
    Kernel kernel;
    EXPECT_TRUE(kernel.insertFrame(store));
    // Released before the layer is read back by path, so the checks see what reached the file.
    release(store);
    const ReadLayer framed = readLayer(path);
    ASSERT_EQ(framed.features.size(), 6u);
    EXPECT_EQ(framed.features[0].name, "a");
    EXPECT_EQ(framed.features[1].name, "b");
    // The extent spans both lines: x from 10 to 90 and y from 10 to 70. The first line alone would
    // give 10 to 30 and 20 to 50, so a frame built from one feature would fail here.
    const std::vector<Points> sides = {{{10, 10}, {90, 10}}, {{90, 10}, {90, 70}}, {{90, 70}, {10, 70}}, {{10, 70}, {10, 10}}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(framed.features[2 + k].points, sides[k]) << k;
        EXPECT_EQ(framed.features[2 + k].name, "") << k;
        EXPECT_EQ(framed.features[2 + k].elevation, 0.0) << k;
    }

    // Single contours from a SQLite layer holding a three-part line, a line
    // and a polygon: three features with the first's attributes, then the
    // line; the polygon gives none.
    StoreCore::DataStore* mixed = createLayer(m_folder + "/mixed.db");
    ASSERT_NE(mixed, nullptr);
    // The parts have two, three and two vertices and do not touch, so a lost, swapped or merged
    // part shows up in the point comparison.
    const std::vector<Points> parts = {{{0, 0}, {1, 0}}, {{2, 0}, {3, 1}, {4, 0}}, {{5, 5}, {6, 6}}};
    Geometries::MultiLineString* multi = Geometries::GeometryFactory::createMultiLineString();
    for (const Points& part : parts)
        multi->addLineString(Geometries::GeometryFactory::createLineString(vertices(part)), true);
    // insert gives a negative value on failure, so zero counts as success.
    ASSERT_GE(insert(mixed, multi, 7.0, "multi"), 0);
    ASSERT_GE(insert(mixed, Geometries::GeometryFactory::createLineString(vertices({{9, 9}, {8, 8}})), 8.0, "line"), 0);
    ASSERT_GE(insert(mixed,
                     Geometries::GeometryFactory::createPolygon(
                         Geometries::GeometryFactory::createLinearRing(vertices(square(0, 0, 1, 1))), true),
                     9.0, "area"),
              0);
    const std::string single = m_folder + "/single.shp";
    // A geometry that yields no contour is skipped without failing the step: the result is true
    // even with the polygon in the store.
    EXPECT_TRUE(kernel.singleContours(mixed, single.c_str()));
    release(mixed);
    const ReadLayer split = readLayer(single);
    // Three parts plus one line make four; the polygon would have been the fifth.
    ASSERT_EQ(split.features.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(split.features[k].points, parts[k]);
        EXPECT_EQ(split.features[k].name, "multi");
        EXPECT_EQ(split.features[k].elevation, 7.0);
    }
    EXPECT_EQ(split.features[3].name, "line");
}

// One connection case: the pieces (feature ids in order), what the output
// must hold before its four frame sides.
struct ConnectionCase {
    const char* name;
    std::vector<Piece> pieces;
    // A joined line takes the name and elevation of its first piece in input order. Pieces are
    // linked by shared end points, not by height: A at 3.0 and B at 7.0 still become one line,
    // named A at 3.0.
    std::vector<Piece> expected;
};

TEST_F(IsolineKernelTest, ConnectionTable)
{
    // Isolated fillers give pieces A and B the ids 3 and 7.
    auto filler = [](int k) { return Piece{{{5.0 + k, 90}, {5.0 + k, 95}}, 100.0 + k, "f" + std::to_string(k)}; };
    // The last point of a is the first point of b. The joined line holds that point once, so 3 + 3
    // vertices give 5.
    const Points a = {{10, 10}, {20, 10}, {30, 15}}, b = {{30, 15}, {40, 20}, {50, 20}};
    const Points joined = {{10, 10}, {20, 10}, {30, 15}, {40, 20}, {50, 20}};
    // filler(3) is left out because A takes position 3; ids count from 0. Eight pieces go in and
    // seven lines come out, because B is absorbed into A and leaves no feature of its own.
    std::vector<Piece> endToStart = {filler(0), filler(1), filler(2), {a, 3.0, "A"}, filler(4), filler(5), filler(6), {b, 7.0, "B"}};
    std::vector<Piece> endToStartExpected = {filler(0), filler(1), filler(2), {joined, 3.0, "A"}, filler(4), filler(5), filler(6)};
    const std::vector<ConnectionCase> cases = {
        {"frame sides only", {}, {}},
        {"end to start", endToStart, endToStartExpected},
        {"start to start", {{reversed(a), 1.0, "A"}, {b, 2.0, "B"}}, {{joined, 1.0, "A"}}},
        // Narrower than the merge's snapping distance: joined exactly, not
        // folded onto itself.
        {"sliver along the frame",
         {{{{50.00005, 100}, {50.00005, 60}}, 1.0, "A"}, {{{50.00005, 60}, {50, 60}}, 1.0, "B"}, {{{50, 60}, {50, 100}}, 1.0, "C"}},
         {{{{50.00005, 100}, {50.00005, 60}, {50, 60}, {50, 100}}, 1.0, "A"}}},
        {"touching nothing", {{a, 1.0, "A"}, {square(60, 60, 70, 70), 2.0, "ring"}},
         {{a, 1.0, "A"}, {square(60, 60, 70, 70), 2.0, "ring"}}},
        // A piece of one vertex or of one repeated point links nothing and
        // is left out; the others are written as usual.
        {"degenerate pieces", {{{{5, 5}}, 1.0, "dot"}, {a, 2.0, "A"}, {{{6, 6}, {6, 6}, {6, 6}}, 3.0, "still"}},
         {{a, 2.0, "A"}}},
    };
    for (const ConnectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The index comes from the distance between addresses, which needs the loop variable to be
        // a reference into the vector. It gives each case its own file names, in_0, in_1 and so
        // on.
        const std::string input = writeLayer(std::string("in_") + std::to_string(&c - &cases[0]), c.pieces, &kFrame);
        const std::string output = m_folder + "/out_" + std::to_string(&c - &cases[0]) + ".shp";
        Kernel kernel;
        ASSERT_TRUE(kernel.connnectContoursUsingTopo(input.c_str(), output.c_str()));
        const ReadLayer result = readLayer(output);
        ASSERT_EQ(result.features.size(), c.expected.size() + 4);
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const Points& got = result.features[k].points;
            // The merge decides the direction of a joined line.
            EXPECT_TRUE(got == c.expected[k].points || got == reversed(c.expected[k].points)) << k;
            EXPECT_EQ(result.features[k].name, c.expected[k].name) << k;
            EXPECT_EQ(result.features[k].elevation, c.expected[k].elevation) << k;
        }
        // Frame sides must come through unturned, so they are compared without the reversed
        // alternative. Their index shifts when pieces merge: in "end to start" side 0 moves from
        // position 8 to 7.
        const ReadLayer source = readLayer(input);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(result.features[c.expected.size() + k].points, source.features[c.pieces.size() + k].points) << "side " << k;
    }
}

// Fewer than four features: no frame to set apart, the layer is copied.
TEST_F(IsolineKernelTest, ConnectionCopiesALayerWithoutFullFrame)
{
    const Points a = {{10, 10}, {20, 10}}, b = {{20, 10}, {30, 10}};
    const std::string input = writeLayer("short", {{a, 1.0, "A"}, {b, 2.0, "B"}});
    const std::string output = m_folder + "/short_out.shp";
    Kernel kernel;
    ASSERT_TRUE(kernel.connnectContoursUsingTopo(input.c_str(), output.c_str()));
    const ReadLayer result = readLayer(output);
    // The two lines share the point (20, 10) and would be joined in a framed layer. Two unchanged
    // features show that the layer was copied and not connected.
    ASSERT_EQ(result.features.size(), 2u);
    EXPECT_EQ(result.features[0].points, a);
    EXPECT_EQ(result.features[1].points, b);
}

// Three pieces meeting at one node: the walk from the third must not take
// the piece that the first chain already wrote, so every piece is written
// exactly once.
TEST_F(IsolineKernelTest, ConnectionWritesEachPieceOnceWhereThreeMeet)
{
    // All three pieces end or start at (50, 50). The first chain takes A and B, which leaves C
    // with a node whose other pieces are both used up.
    const Points a = {{10, 50}, {30, 50}, {50, 50}}, b = {{50, 50}, {70, 60}, {90, 60}}, c = {{50, 50}, {70, 40}, {90, 40}};
    const std::string input = writeLayer("three", {{a, 1.0, "A"}, {b, 1.0, "B"}, {c, 1.0, "C"}}, &kFrame);
    const std::string output = m_folder + "/three_out.shp";
    Kernel kernel;
    ASSERT_TRUE(kernel.connnectContoursUsingTopo(input.c_str(), output.c_str()));
    const ReadLayer result = readLayer(output);
    // Three pieces become two lines, A with B and C alone, followed by the four frame sides.
    ASSERT_EQ(result.features.size(), 2u + 4u);
    double total = 0.0;
    for (std::size_t k = 0; k < 2; ++k)
        total += length(result.features[k].points);
    // Comparing total length catches a piece written twice or dropped, whatever direction the
    // merge chose. The tolerance absorbs rounding from adding the segments in another order.
    EXPECT_NEAR(total, length(a) + length(b) + length(c), 1e-9);
    EXPECT_EQ(result.features[0].name, "A");
    EXPECT_EQ(result.features[1].name, "C");
    EXPECT_EQ(result.features[1].points, c);
}

// What one orientation run leaves behind, copied out of the kernel so that the tests can examine
// it after the kernel is destroyed.
struct Orientation {
    ReadLayer layer;
    std::string timing;
    std::set<int> reversedIds;
};

class IsolineKernelOrientationTest : public KernelLayerTest {
protected:
    // Runs the step on a framed layer and checks what must hold for any input before returning the
    // result. The default interval of 10 matches the step between the elevations 10 and 20 used by
    // the callers.
    Orientation orient(const std::string& name, const std::vector<Piece>& pieces, double interval = 10.0)
    {
        Orientation result;
        const std::string input = writeLayer(name, pieces, &kFrame);
        const std::string output = m_folder + "/" + name + "_reverse.shp";
        Kernel kernel;
        kernel.setElevationFieldName("ELEV");
        kernel.setContourInterval(interval);
        testing::internal::CaptureStdout();
        const bool written = kernel.adjustContoursOrientation(input.c_str(), output.c_str());
        // The step must print nothing; its timings are fetched through getTiming instead.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        result.timing = kernel.getTiming();
        EXPECT_TRUE(written) << kernel.getLastError();
        result.layer = readLayer(output);
        result.reversedIds = kernel.getReverseContourSet();
        // Every input feature, the frame sides included, in input order,
        // reversed where marked.
        const ReadLayer source = readLayer(input);
        // ASSERT macros return without a value and cannot be used in this function, which returns
        // a result. A wrong count therefore does not stop it, and the loop below has to stay
        // within both sizes.
        EXPECT_EQ(result.layer.features.size(), source.features.size());
        for (std::size_t k = 0; k < source.features.size() && k < result.layer.features.size(); ++k) {
            const bool marked = result.reversedIds.count(source.features[k].id) != 0;
            EXPECT_EQ(result.layer.features[k].points, marked ? reversed(source.features[k].points) : source.features[k].points)
                << k;
            EXPECT_EQ(result.layer.features[k].name, source.features[k].name);
        }
        return result;
    }

    // Treats a position in the piece list as a feature id, which holds because ids count from 0 in
    // input order. Position 1 is the second piece.
    static bool reversedAt(const Orientation& o, std::size_t position) { return o.reversedIds.count(static_cast<int>(position)) != 0; }
};

TEST_F(IsolineKernelOrientationTest, HighestContourDecidesAndNeighboursFollow)
{
    // Nested rings: the inner one (20) is the highest; the outer one (10)
    // is a closed lower neighbour, reversed exactly when clockwise.
    for (bool innerClockwise : {true, false}) {
        for (bool outerClockwise : {true, false}) {
            SCOPED_TRACE(std::to_string(innerClockwise) + std::to_string(outerClockwise));
            // The flags are part of the layer name, as in "rings10", so the four combinations
            // write separate files.
            const Orientation o = orient("rings" + std::to_string(innerClockwise) + std::to_string(outerClockwise),
                                         {{square(20, 20, 80, 80, outerClockwise), 10.0, "outer"},
                                          {square(40, 40, 60, 60, innerClockwise), 20.0, "inner"}});
            EXPECT_EQ(reversedAt(o, 1), innerClockwise);
            EXPECT_EQ(reversedAt(o, 0), outerClockwise);
        }
    }

    // An open highest contour across the upper right corner keeps its
    // direction (the corner on its left); the lower one beside it is judged
    // against its polygon: reversed when it runs with the corner on its
    // right.
    const Points high = {{80, 100}, {100, 80}}, low = {{50, 100}, {75, 75}, {100, 50}};
    for (bool lowAgainst : {false, true}) {
        SCOPED_TRACE(lowAgainst);
        const Orientation o = orient(std::string("open") + (lowAgainst ? "1" : "0"),
                                     {{lowAgainst ? reversed(low) : low, 10.0, "low"}, {high, 20.0, "high"}});
        EXPECT_FALSE(reversedAt(o, 1));
        EXPECT_EQ(reversedAt(o, 0), lowAgainst);
    }
}

TEST_F(IsolineKernelOrientationTest, StartContourTimingAndNewIdField)
{
    // Two highest contours, only the second closed: the closed one starts,
    // and being clockwise it is reversed.
    const Orientation o = orient("two", {{{{80, 100}, {100, 80}}, 30.0, "open"}, {square(20, 20, 30, 30, true), 30.0, "ring"}});
    EXPECT_TRUE(reversedAt(o, 1));
    EXPECT_NE(std::find(o.layer.fieldNames.begin(), o.layer.fieldNames.end(), "NEW_ID"), o.layer.fieldNames.end());
    const std::size_t start = o.timing.find("[calculateStartIDs   : "), process = o.timing.find("[process  : "),
                      output = o.timing.find("\n[output all contourLines   : ");
    ASSERT_NE(start, std::string::npos) << o.timing;
    ASSERT_NE(process, std::string::npos) << o.timing;
    ASSERT_NE(output, std::string::npos) << o.timing;
    EXPECT_LT(start, process);
    EXPECT_LT(process, output);
    // Three decimals.
    const std::size_t close = o.timing.find(']', start);
    const std::size_t dot = o.timing.find('.', start);
    EXPECT_EQ(close - dot, 4u);

    // A layer without contours: only its frame sides, copied with the field.
    const Orientation empty = orient("empty", {});
    // With no pieces there is no highest contour to start from, and the step must still succeed
    // and write the four sides.
    EXPECT_EQ(empty.layer.features.size(), 4u);
    EXPECT_TRUE(empty.reversedIds.empty());
}

TEST_F(IsolineKernelTest, BadPathsGiveFalseAndLeaveNoLayer)
{
    const std::string input = writeLayer("good", {{{{10, 0}, {10, 100}}, 10.0, "a"}}, &kFrame);
    // Taken after the good input is written, so that any file a failed call adds or removes
    // changes the listing.
    const std::vector<std::string> before = folderFiles();
    struct Case {
        const char* name;
        std::string input, output;
    };
    // On POSIX systems the colon and backslash are ordinary file name characters. The drive letter
    // case checks that such a path is refused there too and not taken as a name in the working
    // directory.
    for (const Case& c : {Case{"missing input", m_folder + "/none.shp", m_folder + "/out.shp"},
                          Case{"output folder missing", input, m_folder + "/nowhere/out.shp"},
                          Case{"empty input path", "", m_folder + "/out.shp"},
                          Case{"empty output path", input, ""},
                          Case{"drive letter", input, "Z:\\out.shp"}}) {
        SCOPED_TRACE(c.name);
        // Step 0 is the connection and step 1 the orientation; both must refuse every path pair in
        // the same way.
        for (int step = 0; step < 2; ++step) {
            // A new kernel for each call ensures that the error text read below comes from this
            // call and not from an earlier one.
            Kernel kernel;
            kernel.setElevationFieldName("ELEV");
            testing::internal::CaptureStderr();
            testing::internal::CaptureStdout();
            const bool written = step == 0 ? kernel.connnectContoursUsingTopo(c.input.c_str(), c.output.c_str())
                                           : kernel.adjustContoursOrientation(c.input.c_str(), c.output.c_str());
            // Both captures end before the first check, so a failure report is not swallowed by
            // them.
            const std::string printed = testing::internal::GetCapturedStdout();
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(written);
            // The reason names the path and goes to the caller; nothing is printed.
            EXPECT_NE(kernel.getLastError().find("layer "), std::string::npos) << kernel.getLastError();
            EXPECT_EQ(printed + errors, "");
            EXPECT_EQ(folderFiles(), before);
        }
    }
    Kernel kernel;
    // A null store must be refused with false by both steps that take an open store. Unlike the
    // path cases, text on stderr is allowed here and dropped.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(kernel.insertFrame(nullptr));
    EXPECT_FALSE(kernel.singleContours(nullptr, (m_folder + "/s.shp").c_str()));
    testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace VelIsolineTests

#endif
