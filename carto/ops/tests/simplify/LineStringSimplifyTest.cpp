/*
 * Runs LineStringSimplify between open shapefile stores and reads the results back to see which
 * features were written and with how many vertices. The middle vertex of a test line lies on a
 * known side of the tolerance, which turns a vertex count into a check on how the tolerance was
 * worked out. Other tests cover features that are left out, calls that must fail, and a filter by
 * line length. The list of feature ids works both ways: empty on entry it stands for the whole
 * layer, and the call fills it. Runs within a test share a folder, so their layers are numbered.
 */
#include "SimplifyTestSupport.h"

#include <CartoOps/simplify/LineStringSimplify.h>

#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/SpatialDataStore.h>

namespace CartoOpsTests {
namespace {

using CartoKernel::LineStringSimplify;
using StoreCore::StoreCoreVectorT;

// Three-vertex lines with their middle vertex at the given offsets from the
// chord: Douglas-Peucker keeps that vertex exactly when the offset exceeds
// the tolerance.
class LineStringSimplifyTest : public SimplifyFolderTest {
protected:
    // Builds lines from x0 to x0 + 2 * spacing on y = 0, coded 1, 2, 3 in the order of the
    // offsets. The tests use an x0 of 100000 for a projected layer and 9.5 for a geographic one.
    // The result is null after a fatal failure, so callers assert on it before use.
    StorePtr bumpLayer(const std::string& name, double x0, double spacing, const std::vector<double>& offsets)
    {
        StorePtr store = layer(name, Geometries::GeometryType_LineString);
        double code = 1;
        for (double offset : offsets) {
            addFeature(store.get(), {code++}, line({{x0, 0}, {x0 + spacing, offset}, {x0 + 2 * spacing, 0}}));
            // A fatal assertion inside a helper returns from that helper alone, so the failure has
            // to be looked for here.
            if (HasFatalFailure())
                return nullptr;
        }
        return store;
    }
    std::vector<int> pointCounts(StorePtr& store, const std::string& name)
    {
        std::vector<int> counts;
        for (const ReadFeature& feature : finish(store, name))
            counts.push_back(feature.points);
        return counts;
    }
};

TEST_F(LineStringSimplifyTest, ToleranceFromScalesAndTheGeographicFactor)
{
    struct Case {
        const char* name;
        bool geographic;
        double sourceScale;
        double targetScale;
        double sov;
        int method;
        // Vertex counts per line; 2, 3 shows a tolerance between the two offsets. In the first
        // case, 10 taken as degrees would flatten both lines and give 2, 2. In the unscaled ones,
        // 1e-4 converted from metres would be about 9e-10 degrees and give 3, 3.
        std::vector<int> expected;
    };
    // Geographic lines (coordinates in degrees): offsets 5e-5 and 1.2e-4.
    // Projected lines (x beyond 100 000 m): offsets 5 and 12.
    const std::vector<Case> cases{
        // (20000 - 10000) x 0.001 m = 10 m = 8.98e-5 degrees.
        {"scale mode, geographic: sov taken in metres", true, 10000, 20000, 0.001, 12, {2, 3}},
        {"scale mode, projected: sov in the layer's units", false, 10000, 20000, 0.001, 12, {2, 3}},
        {"a source scale of 0: sov unscaled on a geographic layer", true, 0, 20000, 1e-4, 12, {2, 3}},
        {"no scales: sov unscaled on a geographic layer", true, 0, 0, 1e-4, 12, {2, 3}},
        {"equal scales give tolerance 0, which keeps only the ends", false, 20000, 20000, 5, 12, {2, 2}},
        {"the same for the circle walk: a copy", false, 20000, 20000, 5, 13, {3, 3}},
        {"kernel Douglas-Peucker, scale mode, projected", false, 10000, 20000, 0.001, 3, {2, 3}},
        {"kernel Douglas-Peucker, scale mode, geographic", true, 10000, 20000, 0.001, 3, {2, 3}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = "source" + std::to_string(run);
        const std::string result = "result" + std::to_string(run++);
        StorePtr input = c.geographic ? bumpLayer(source, 9.5, 0.001, {5e-5, 1.2e-4})
                                      : bumpLayer(source, 100000, 100, {5, 12});
        ASSERT_NE(input, nullptr);
        StorePtr output = resultLike(input.get(), result);
        StoreCoreVectorT<int> fids;
        // The step count of -1 leaves method 12 without a limit, so the tolerance alone decides.
        ASSERT_TRUE(LineStringSimplify::simplifyGeneral(input.get(), fids, output.get(), c.sourceScale,
            c.targetScale, c.sov, c.method, false, false, 1e-9, 1e-10, -1, 0));
        EXPECT_EQ(fids.size(), 2u);
        EXPECT_EQ(pointCounts(output, result), c.expected);
    }
}

TEST_F(LineStringSimplifyTest, EmptyListMeansEveryFeatureAndAttributesAreKept)
{
    // At tolerance 10 only the offset of 5 falls below, so the first line alone loses its middle
    // vertex.
    StorePtr input = bumpLayer("source", 100000, 100, {5, 12, 30});
    ASSERT_NE(input, nullptr);
    StorePtr output = resultLike(input.get(), "result");
    StoreCoreVectorT<int> fids;
    ASSERT_TRUE(LineStringSimplify::simplifyDouglasPeucker(input.get(), fids, output.get(), 0, 0, 10));
    EXPECT_EQ(fids.size(), 3u);
    const std::vector<ReadFeature> features = finish(output, "result");
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0].value, 1);
    EXPECT_EQ(features[0].points, 2);
    EXPECT_EQ(features[2].value, 3);
    EXPECT_EQ(features[2].points, 3);

    // A list names the features to handle.
    StorePtr second = resultLike(input.get(), "second");
    StoreCoreVectorT<int> chosen;
    // The id comes from the list the first call filled instead of being assumed from the position;
    // fids[1] belongs to the line coded 2.
    chosen.push_back(fids[1]);
    ASSERT_TRUE(LineStringSimplify::simplifyDouglasPeucker(input.get(), chosen, second.get(), 0, 0, 10));
    const std::vector<ReadFeature> one = finish(second, "second");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].value, 2);
}

TEST_F(LineStringSimplifyTest, FeaturesWithoutResultAreNotWritten)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> dropped;
        int method;
        double sov;
    };
    // The first line is 3 long against a radius of 5. For the loop, 4 rad is more than pi, the
    // largest angle by which two segments can turn, so no corner can exceed it.
    const std::vector<Case> cases{
        {"circle walk: shorter than the radius", {{100000, 0}, {100003, 0}}, 13, 5},
        // A turning angle of 4 rad removes every vertex of a loop; the one
        // point left is no line.
        {"three-point angle: a loop", {{100000, 0}, {100010, 0}, {100010, 10}, {100000, 10}, {100000, 0}}, 7, 4},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = "source" + std::to_string(run);
        const std::string result = "result" + std::to_string(run++);
        StorePtr input = layer(source, Geometries::GeometryType_LineString);
        addFeature(input.get(), {1}, line(c.dropped));
        addFeature(input.get(), {2}, line({{100000, 50}, {100100, 50}}));
        StorePtr output = resultLike(input.get(), result);
        StoreCoreVectorT<int> fids;
        ASSERT_TRUE(LineStringSimplify::simplifyGeneral(input.get(), fids, output.get(), 0, 0, c.sov, c.method, false,
            false, 1e-9, 1e-10, 4, 0));
        const std::vector<ReadFeature> features = finish(output, result);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].value, 2);
    }
}

// A 10 m square and a 3 m one under Douglas-Peucker at 5 m: the small
// square's ring comes back as an out-and-back A, B, A. With short rings
// removed the feature is left out, and noted; without, the ring stays as it
// was instead of bounding no area.
TEST_F(LineStringSimplifyTest, AnOutlineSimplifiedToNoAreaIsLeftOutOrKeptAsItWas)
{
    struct Case {
        bool removeShortRing;
        size_t notes;
        // Vertex counts of the features written. The side corners of the 10 m square lie 7.07 m
        // off its diagonal, more than 5, so it keeps 5 vertices with the closing one; those of the
        // 3 m square lie only 2.12 m off.
        std::vector<int> points;
    };
    int run = 0;
    for (const Case& c : {Case{true, 1, {5}}, Case{false, 0, {5, 5}}}) {
        SCOPED_TRACE(c.removeShortRing);
        const std::string source = "squares" + std::to_string(run);
        const std::string result = "simplified" + std::to_string(run++);
        StorePtr input = layer(source, Geometries::GeometryType_Polygon);
        addFeature(input.get(), {1}, square(100000, 0, 10));
        addFeature(input.get(), {2}, square(100100, 0, 3));
        StorePtr output = resultLike(input.get(), result);
        StoreCoreVectorT<int> fids;
        // Cleared so that the count below covers this call alone.
        StoreCore::Notes::clear();
        ASSERT_TRUE(LineStringSimplify::simplifyGeneral(input.get(), fids, output.get(), 0, 0, 5, 3, c.removeShortRing,
            false, 1e-9, 1e-10, -1, 0));
        EXPECT_EQ(StoreCore::Notes::lines().size(), c.notes);
        std::vector<int> points;
        for (const ReadFeature& feature : finish(output, result))
            points.push_back(feature.points);
        EXPECT_EQ(points, c.points);
    }
}

TEST_F(LineStringSimplifyTest, MethodsThatSimplifyNothingFailBeforeWriting)
{
    StorePtr input = bumpLayer("source", 100000, 100, {5, 12});
    ASSERT_NE(input, nullptr);
    for (int method : {-1, 9, 10, 14, 99}) {
        SCOPED_TRACE(method);
        // Adding 1 keeps the minus sign of method -1 out of the layer name.
        const std::string name = "result" + std::to_string(method + 1);
        StorePtr output = resultLike(input.get(), name);
        StoreCoreVectorT<int> fids;
        StoreCore::LastError::clear();
        EXPECT_FALSE(LineStringSimplify::simplifyGeneral(input.get(), fids, output.get(), 0, 0, 10, method, true,
            false, 1e-9, 1e-10, 4, 0));
        // The text has to mention the method, which tells this refusal from a failure for some
        // other reason.
        EXPECT_NE(StoreCore::LastError::text().find("method"), std::string::npos);
        EXPECT_TRUE(finish(output, name).empty());
    }
}

TEST_F(LineStringSimplifyTest, ARefusedFeatureFailsTheCall)
{
    StorePtr input = bumpLayer("source", 100000, 100, {5, 12});
    ASSERT_NE(input, nullptr);
    // Creates an empty result layer and lets go of it, so that it can be opened again from disk as
    // a store that refuses new features.
    resultLike(input.get(), "result").reset();
    StoreCore::SpatialDataStore* readOnly = OverlayOps::DataStoreImport::importSpatialDataStore(
        path("result.shp").c_str(), "result", StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false);
    auto* result = dynamic_cast<StoreCore::DataStore*>(readOnly);
    ASSERT_NE(result, nullptr);
    StoreCoreVectorT<int> fids;
    StoreCore::LastError::clear();
    // Input, method and tolerance are valid here, so what fails is the writing.
    EXPECT_FALSE(LineStringSimplify::simplifyGeneral(input.get(), fids, result, 0, 0, 10, 3, true, false, 1e-9,
        1e-10, 4, 0));
    EXPECT_TRUE(StoreCore::LastError::has());
    // No smart pointer holds this store, so it is released by hand, through the pointer the import
    // returned and not the cast one.
    OverlayOps::DataStoreImport::releaseSpatialDataStoreAndConnection(readOnly, true);
}

// The length filter over lines of 50, 100 and 150 and a multi-line of parts
// 50 and 150 (code 9), at length 100.
class LengthFilterTest : public SimplifyFolderTest {
protected:
    StorePtr lengthLayer()
    {
        StorePtr store = layer("lines", Geometries::GeometryType_LineString);
        addFeature(store.get(), {1}, line({{0, 0}, {50, 0}}));
        addFeature(store.get(), {2}, line({{0, 10}, {100, 10}}));
        addFeature(store.get(), {3}, line({{0, 20}, {150, 20}}));
        // One part is below 100 and one above, while the total is 200, so the results show whether
        // parts are measured one by one.
        Geometries::MultiLineString* multi = Geometries::GeometryFactory::createMultiLineString();
        multi->addGeometry(line({{0, 30}, {50, 30}}), true);
        multi->addGeometry(line({{0, 40}, {150, 40}}), true);
        addFeature(store.get(), {9}, multi);
        return store;
    }
};

TEST_F(LengthFilterTest, ComparisonTypes)
{
    // Type 0 keeps lengths below 100, 1 equal to it, 2 above, 3 up to and including it, 4 and -1
    // from it upwards; 5 and 7 keep nothing, yet the call returns true. Code 9 turns up under 0
    // for its part of 50 and under 2 for its part of 150.
    const std::vector<std::pair<int, std::vector<double>>> cases{
        {-1, {2, 3, 9}}, {0, {1, 9}}, {1, {2}}, {2, {3, 9}}, {3, {1, 2, 9}}, {4, {2, 3, 9}}, {5, {}}, {7, {}},
    };
    StorePtr input = lengthLayer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string name = "result" + std::to_string(c.first + 1);
        StorePtr output = resultLike(input.get(), name);
        StoreCoreVectorT<int> fids;
        ASSERT_TRUE(LineStringSimplify::simplifyLineString(input.get(), fids, output.get(), 100, c.first));
        std::vector<double> codes;
        for (const ReadFeature& feature : finish(output, name)) {
            codes.push_back(feature.value);
            EXPECT_EQ(feature.parts, 1);  // a multi-line gives single parts
        }
        EXPECT_EQ(codes, c.second);
    }
}

TEST_F(LengthFilterTest, FidFormAndPolygonLayers)
{
    StorePtr input = lengthLayer();
    StoreCoreVectorT<int> fids;
    // Without a comparison type, lengths from 100 upwards are kept, as under type 4. The ids come
    // in layer order, and the multi-line is listed once, under its own id.
    StoreCoreVectorT<int> selected = LineStringSimplify::simplifyLineString(input.get(), fids, 100);
    ASSERT_EQ(fids.size(), 4u);
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0], fids[1]);
    EXPECT_EQ(selected[2], fids[3]);

    StorePtr polygons = layer("polygons", Geometries::GeometryType_Polygon);
    // The outline is 800 long, far above 100, so the layer type and not the length is what gives
    // false and an empty list.
    addFeature(polygons.get(), {1}, square(0, 0, 200));
    StorePtr output = resultLike(polygons.get(), "result");
    StoreCoreVectorT<int> none;
    EXPECT_FALSE(LineStringSimplify::simplifyLineString(polygons.get(), none, output.get(), 100, 4));
    EXPECT_EQ(LineStringSimplify::simplifyLineString(polygons.get(), none, 100).size(), 0u);
}

} // namespace
} // namespace CartoOpsTests
