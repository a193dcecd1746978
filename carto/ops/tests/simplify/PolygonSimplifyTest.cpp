/*
 * Checks which tolerance reaches the simplifier, that line layers are refused, and which polygons
 * are chosen by area and perimeter. The tests build layers in the fixture's folder and run an
 * operation from an input store into an output store with the same schema. They then pass the
 * output to finish(), which has to close the store before OGR reads the file back. An id list
 * passed in empty stands for the whole layer.
 */
#include "SimplifyTestSupport.h"

#include <CartoOps/simplify/PolygonSimplify.h>

#include <StoreCore/LastError.h>

namespace CartoOpsTests {
namespace {

using CartoKernel::PolygonSimplify;
using StoreCore::StoreCoreVectorT;

// The simplifier is a plain function pointer with no context argument, so the tolerance it saw has
// to leave through a variable out here. The expected tolerances are all positive, so -1 means it
// was not called.
double g_tolerance = -1.0;

// Records the tolerance it was given and hands back a copy.
Geometries::Geometry* recordingSimplifier(const Geometries::Geometry* geometry, double tolerance)
{
    g_tolerance = tolerance;
    return geometry->clone();
}

using PolygonSimplifyTest = SimplifyFolderTest;

TEST_F(PolygonSimplifyTest, ToleranceFromScalesAndSov)
{
    struct Case {
        const char* name;
        bool geographic;
        double sourceScale;
        double targetScale;
        double sov;
        double expected;
    };
    // With these scales the tolerance is the sov times their difference: 0.5 * (50000 - 10000) =
    // 20000. With a source scale of 0 the target scale plays no part and 0.5 arrives as it is. In
    // the last case the factor turns 20000 into about 0.18.
    const std::vector<Case> cases{
        {"scale mode on a projected layer", false, 10000, 50000, 0.5, 20000},
        {"a source scale of 0 uses the sov", false, 0, 50000, 0.5, 0.5},
        {"also on a geographic layer", true, 0, 50000, 0.5, 0.5},
        {"scale mode on a geographic layer takes the sov in metres", true, 10000, 50000, 0.5,
            20000 * 8.983148615910331e-6},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = "source" + std::to_string(run);
        const std::string result = "result" + std::to_string(run++);
        StorePtr input = layer(source, Geometries::GeometryType_Polygon);
        addFeature(input.get(), {7}, c.geographic ? square(9.5, 47.1, 0.01) : square(760000, 240000, 100));
        StorePtr output = resultLike(input.get(), result);
        StoreCoreVectorT<int> fids;
        // The second and third cases both expect 0.5, so without this reset a third run that never
        // called the simplifier would pass on the value left by the second.
        g_tolerance = -1.0;
        ASSERT_TRUE(PolygonSimplify::simplifyPolygon(input.get(), fids, output.get(), c.sourceScale, c.targetScale,
            c.sov, &recordingSimplifier));
        EXPECT_NEAR(g_tolerance, c.expected, c.expected * 1e-12);
        const std::vector<ReadFeature> features = finish(output, result);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].value, 7);
    }
}

TEST_F(PolygonSimplifyTest, RefusesBeforeWriting)
{
    StorePtr polygons = layer("polygons", Geometries::GeometryType_Polygon);
    addFeature(polygons.get(), {1}, square(0, 0, 10));
    StorePtr lines = layer("lines", Geometries::GeometryType_LineString);
    addFeature(lines.get(), {1}, line({{0, 0}, {10, 0}}));
    {
        // The bend simplification keeps a square whole.
        StorePtr output = resultLike(polygons.get(), "bends");
        StoreCoreVectorT<int> fids;
        EXPECT_TRUE(PolygonSimplify::simplifyPolygon(polygons.get(), fids, output.get(), 0, 0, 5));
        EXPECT_EQ(finish(output, "bends").size(), 1u);
    }
    {
        // A line layer is not simplified as polygons.
        StorePtr output = resultLike(lines.get(), "wrongtype");
        StoreCoreVectorT<int> fids;
        // Both calls share one output, so the single read below shows that neither of them wrote a
        // feature before returning false.
        EXPECT_FALSE(
            PolygonSimplify::simplifyPolygon(lines.get(), fids, output.get(), 0, 0, 5, &recordingSimplifier));
        EXPECT_FALSE(PolygonSimplify::simplifyMultiPolygon(lines.get(), fids, output.get(), 5, 4, 0));
        EXPECT_TRUE(finish(output, "wrongtype").empty());
        EXPECT_EQ(PolygonSimplify::simplifyPolygon(lines.get(), fids, 0, 0).size(), 0u);
    }
}

TEST_F(PolygonSimplifyTest, SelectionByAreaAndPerimeter)
{
    StorePtr input = layer("source", Geometries::GeometryType_Polygon);
    addFeature(input.get(), {1}, square(0, 0, 5));        // area 25, perimeter 20
    addFeature(input.get(), {2}, square(20, 0, 11));      // area 121, perimeter 44
    // This strip is above a perimeter limit of 40 but below an area limit of 100, so a selection
    // that took either limit as enough would let it through.
    addFeature(input.get(), {3},                           // area 90, perimeter 182
        Geometries::GeometryFactory::createPolygon(ring({{0, 50}, {90, 50}, {90, 51}, {0, 51}, {0, 50}}), true));
    Geometries::MultiPolygon* members = Geometries::GeometryFactory::createMultiPolygon();
    // The square roots give areas of 50 and 500, one on each side of the limit of 100, so the
    // members have to be judged singly and not by their sum of 550.
    members->addGeometry(square(200, 0, std::sqrt(50.0)), true);
    members->addGeometry(square(300, 0, std::sqrt(500.0)), true);
    addFeature(input.get(), {4}, members);

    struct Case {
        const char* name;
        double area;
        int type;
        double perimeter;
        std::vector<double> codes;
        std::vector<double> areas;
    };
    const std::vector<Case> cases{
        {"type 0 with no perimeter limit copies what is below the area", 100, 0, -1, {1, 3, 4}, {25, 90, 50}},
        {"type 4 copies the multipolygon's large member alone", 100, 4, 0, {2, 4}, {121, 500}},
        {"a negative type acts as type 4", 100, -1, 0, {2, 4}, {121, 500}},
        {"type 5 copies nothing", 100, 5, 0, {}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "result" + std::to_string(run++);
        StorePtr output = resultLike(input.get(), name);
        StoreCoreVectorT<int> fids;
        ASSERT_TRUE(PolygonSimplify::simplifyMultiPolygon(input.get(), fids, output.get(), c.area, c.type,
            c.perimeter));
        // The list went in empty and comes back with the ids of all source features, whatever was
        // copied: type 5 writes nothing and still gives 4.
        EXPECT_EQ(fids.size(), 4u);
        std::vector<double> codes;
        std::vector<double> areas;
        for (const ReadFeature& feature : finish(output, name)) {
            codes.push_back(feature.value);
            areas.push_back(std::round(feature.area));
            EXPECT_EQ(feature.parts, 1);
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(areas, c.areas);
    }

    StoreCoreVectorT<int> all;
    StoreCoreVectorT<int> selected = PolygonSimplify::simplifyPolygon(input.get(), all, 100, 40);
    ASSERT_EQ(all.size(), 4u);
    ASSERT_EQ(selected.size(), 2u);  // the square of 121 and the multipolygon (its member of 500)
    EXPECT_EQ(selected[0], all[1]);
    EXPECT_EQ(selected[1], all[3]);

    // The path form over the same layer, written out first; the caller's
    // empty list stays empty.
    input.reset();
    for (const char* form : {"/source.shp", "\\source.shp"}) {
        SCOPED_TRACE(form);
        StoreCoreVectorT<int> none;
        const std::string file = m_folder + form;
        const StoreCoreVectorT<int> byPath = PolygonSimplify::simplifyPolygon(file.c_str(), none, 100, 40);
        EXPECT_EQ(std::vector<int>(byPath.begin(), byPath.end()), std::vector<int>(selected.begin(), selected.end()));
        EXPECT_EQ(none.size(), 0u);
    }
    StoreCoreVectorT<int> none;
    EXPECT_EQ(PolygonSimplify::simplifyPolygon(path("missing.shp").c_str(), none, 100, 40).size(), 0u);
    // The cast picks the overload that takes a path; a bare nullptr would fit the store pointer
    // equally well and be ambiguous.
    EXPECT_EQ(PolygonSimplify::simplifyPolygon(static_cast<const char*>(nullptr), none, 100, 40).size(), 0u);
}

} // namespace
} // namespace CartoOpsTests
