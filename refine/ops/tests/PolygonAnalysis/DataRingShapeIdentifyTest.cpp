/*
 * Checks how DataRingShapeIdentify sorts polygons by the shape class of their outline into a
 * selected and an other output, and when it writes skeleton lines. The expected classes are not
 * written down as numbers: ringClassOf asks the kernel directly, and the operator has to agree
 * with it. For that both must run with the same mode. Source, output and other-output layers
 * belong together by index, and the tests compare the names found in each layer.
 */
#include <RefineOps/PolygonAnalysis/DataRingShapeIdentify.h>

#include "PolygonAnalysisTestSupport.h"

#include <Geometries/Polygon.h>
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>
#include <StoreCore/LastError.h>

using namespace PolygonAnalysisTestSupport;
using Vel::RefineOps::DataRingShapeIdentify;

namespace {

// Operators come from create() and go back through destroy(), so the smart pointer needs this
// deleter in place of plain delete.
struct RingShapeDeleter {
    void operator()(DataRingShapeIdentify* op) const { DataRingShapeIdentify::destroy(op); }
};
using RingShapePtr = std::unique_ptr<DataRingShapeIdentify, RingShapeDeleter>;

// A square (a quadrangle), an L outline (no simple shape) and a long
// strip (its centre line gives the class and the skeleton).
const std::string kRingSquare = analysisBox(0, 0, 10, 10);
// The foot is 30 by 8 and the leg 8 wide and 30 high, which gives six corners with one pointing
// inwards.
const std::string kRingL = "POLYGON ((20 0, 50 0, 50 8, 28 8, 28 30, 20 30, 20 0))";
// The strip is 4 high throughout, runs level for 100 units and then climbs 20 over the next 100,
// so it is about 202 long with one bend.
const std::string kRingStrip = "POLYGON ((0 40, 100 40, 200 60, 200 64, 100 44, 0 44, 0 40))";

// The class the kernel gives the outline, with the operator's defaults.
char ringClassOf(const std::string& text, unsigned char mode)
{
    // The text must be a single POLYGON, because the cast below is not checked. The geometry lives
    // until after the kernel is destroyed, so the ring stays valid during identify() whether or
    // not the kernel copies it.
    GeometryPtr polygon = wkt(text);
    Vel::RefineKernel::RingShapeIdentify* kernel = Vel::RefineKernel::RingShapeIdentify::create();
    kernel->setLinearRing(static_cast<const Geometries::Polygon*>(polygon.get())->getExteriorRing());
    const char shapeClass = kernel->identify(mode);
    Vel::RefineKernel::RingShapeIdentify::destroy(kernel);
    return shapeClass;
}

class DataRingShapeIdentifyTest : public PolygonAnalysisFolderTest {
public:
    DataRingShapeIdentifyTest() : PolygonAnalysisFolderTest("vel-ringshape") {}
};

TEST_F(DataRingShapeIdentifyTest, PolygonsGoToTheOutputOfTheirClassOrToTheOthers)
{
    const char square = ringClassOf(kRingSquare, 1);
    const char l = ringClassOf(kRingL, 1);
    // If both outlines had the same class, choosing the square's class would select the L too and
    // the rows below could not tell them apart.
    ASSERT_NE(square, l);
    struct Row {
        const char* name;
        std::vector<char> classes;
        std::vector<std::string> selected;
        std::vector<std::string> others;
    };
    // Names are listed in the order of the source: square, L, then "m" once per part of the
    // multipolygon. In the second row the square part of "m" is selected and its L part goes to
    // the others, so "m" appears in both lists.
    const Row rows[] = {
        {"empty set", {}, {}, {"square", "L", "m", "m"}},
        {"square class", {square}, {"square", "m"}, {"L", "m"}},
        {"both classes", {square, l}, {"square", "L", "m", "m"}, {}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        // The multipolygon's parts are a square and an L: each is classed
        // and written on its own.
        DataStore* source = polygons("s" + tag, {{kRingSquare, "square"}, {kRingL, "L"}});
        const std::string multi = "MULTIPOLYGON (((100 0, 110 0, 110 10, 100 10, 100 0)), "
                                  "((120 0, 150 0, 150 8, 128 8, 128 30, 120 30, 120 0)))";
        Feature feature(-1, "", source->GetFeatureSchema());
        feature.AddAttribute(source->GetFeatureSchema()->GetFieldIndex("NAME"), Variant("m"));
        // release() empties the smart pointer, so it does not free the geometry that the feature
        // now carries.
        feature.SetGeometry(wkt(multi).release(), true);
        ASSERT_GE(source->InsertFeature(&feature), 0);
        DataStore* selected = output("o" + tag, Geometries::GeometryType_Polygon);
        DataStore* others = output("x" + tag, Geometries::GeometryType_Polygon);
        ASSERT_TRUE(source && selected && others);
        RingShapePtr op(DataRingShapeIdentify::create());
        op->addSourceLayer(source);
        op->addOutputLayer(selected);
        op->addOtherOutputLayer(others);
        // This has to be the mode given to ringClassOf above, or the classes in the row might not
        // be those the operator finds.
        op->setModeStyle(1);
        for (char c : row.classes)
            op->addOutPutIdentifyType(c);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(analysisNamesOf(selected), row.selected);
        EXPECT_EQ(analysisNamesOf(others), row.others);
    }
}

// Class 0 (not classified) is a class like any other.
TEST_F(DataRingShapeIdentifyTest, UnclassifiedPolygonsGoToTheOutputWhenZeroIsInTheSet)
{
    const char l = ringClassOf(kRingL, 1);
    // The test only makes sense while the kernel leaves the L unclassified; with another class it
    // is skipped and not failed. The int() prints the class as a number, since a char would print
    // as a character.
    if (l != 0)
        GTEST_SKIP() << "the L outline is classed " << int(l);
    DataStore* source = polygons("s", {{kRingSquare, "square"}, {kRingL, "L"}});
    DataStore* selected = output("o", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(source && selected);
    RingShapePtr op(DataRingShapeIdentify::create());
    op->addSourceLayer(source);
    op->addOutputLayer(selected);
    op->setModeStyle(1);
    op->addOutPutIdentifyType(0);
    ASSERT_TRUE(op->process()) << LastError::text();
    // The square has another class and no other-output layer is given, so it appears nowhere.
    EXPECT_EQ(analysisNamesOf(selected), std::vector<std::string>{"L"});
}

// Skeleton lines are written only when bit 0 of the mode is clear.
TEST_F(DataRingShapeIdentifyTest, SkeletonLinesFollowTheModeStyle)
{
    // The class set stays empty in both passes, so the strip goes to the others either way and
    // only the skeleton layer may differ.
    for (unsigned char mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        const std::string tag = std::to_string(mode);
        DataStore* source = polygons("s" + tag, {{kRingStrip, "strip"}});
        DataStore* others = output("x" + tag, Geometries::GeometryType_Polygon);
        DataStore* skeletons = output("k" + tag, Geometries::GeometryType_MultiLineString);
        ASSERT_TRUE(source && others && skeletons);
        RingShapePtr op(DataRingShapeIdentify::create());
        op->addSourceLayer(source);
        op->addOtherOutputLayer(others);
        op->addSkeletonLinesLayer(skeletons);
        op->setModeStyle(mode);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(analysisNamesOf(others), std::vector<std::string>{"strip"});
        // The skeleton carries the name of its source polygon, and one polygon gives one
        // multi-line feature.
        EXPECT_EQ(analysisNamesOf(skeletons),
                  mode == 0 ? std::vector<std::string>{"strip"} : std::vector<std::string>{});
    }
}

TEST_F(DataRingShapeIdentifyTest, OutputListsMustMatchTheSources)
{
    DataStore* s0 = polygons("s0", {{kRingSquare, "a"}});
    DataStore* s1 = polygons("s1", {{kRingL, "b"}});
    DataStore* o0 = output("o0", Geometries::GeometryType_Polygon);
    DataStore* o1 = output("o1", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(s0 && s1 && o0 && o1);
    RingShapePtr op(DataRingShapeIdentify::create());
    op->addSourceLayer(s0);
    op->addSourceLayer(s1);
    // Two sources without any output list are refused. The same operator is then filled up step by
    // step, so a failed run must not spoil the next one.
    EXPECT_FALSE(op->process());
    op->addOutputLayer(o0);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("2 source layers"), std::string::npos) << LastError::text();
    // The list lengths have to be checked before the first write: source 0 has its output here,
    // yet nothing may reach it.
    EXPECT_TRUE(analysisFeaturesOf(o0).empty());
    // Two outputs and no other-outputs: valid, the others are dropped.
    op->addOutputLayer(o1);
    op->setModeStyle(1);
    op->addOutPutIdentifyType(ringClassOf(kRingSquare, 1));
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(analysisNamesOf(o0), std::vector<std::string>{"a"});
    // The second source holds only the L, which is not in the class set, so its output stays empty
    // although the run succeeds.
    EXPECT_TRUE(analysisFeaturesOf(o1).empty());
}

TEST_F(DataRingShapeIdentifyTest, ARefusedWriteAnswersFalse)
{
    DataStore* source = polygons("s", {{kRingSquare, "a"}});
    DataStore* others = refusing("x", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(source && others);
    RingShapePtr op(DataRingShapeIdentify::create());
    op->addSourceLayer(source);
    // With no class chosen the square goes to the others, so its write is the one refused. The
    // error text has to name the source by its index.
    op->addOtherOutputLayer(others);
    op->setModeStyle(1);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("source layer 0"), std::string::npos) << LastError::text();
}

} // namespace
