/*
 * Checks how sources lying inside constraint polygons are combined and written with the
 * constraint's values. Each test fills the source, constraint and output lists of a
 * PolygonBufferBridger, runs process() and reads the outputs back through bridgerWritten(). Line
 * layers are mixed into the lists on purpose, to show that they do not count as polygon layers.
 * Results are compared by shape, by area or as a multiset of names, so neither vertex order nor,
 * across several features, writing order matters.
 */
#include <RefineOps/PolygonSplit/PolygonBufferBridger.h>

#include "PolygonSplitTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::PolygonBufferBridger;

namespace {

// Hands the operation back to destroy(), also when an ASSERT ends the test early.
struct BridgerDeleter {
    void operator()(PolygonBufferBridger* op) const { PolygonBufferBridger::destroy(op); }
};
using BridgerPtr = std::unique_ptr<PolygonBufferBridger, BridgerDeleter>;

// The written features: (NAME, geometry WKT).
std::vector<std::pair<std::string, std::string>> bridgerWritten(DataStore* store)
{
    std::vector<std::pair<std::string, std::string>> out;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    store->ResetReading();
    while (Feature* f = store->GetNextFeature()) {
        out.emplace_back(f->Attributemap().find(name) ? f->Attributemap().at(name).toString() : "",
                         wktOf(f->GetGeometry()));
        // Frees the feature only after its name and geometry have been copied into strings.
        Feature::DestroyFeature(f);
    }
    store->ResetReading();
    return out;
}

// Two shapes are the same when each covers the other, so a different start vertex or direction
// does not matter.
bool bridgerSameShape(const std::string& a, const std::string& b)
{
    GeometryPtr ga = wkt(a);
    GeometryPtr gb = wkt(b);
    return GeosBridge::GeometryAlgo::covers(ga.get(), gb.get()) && GeosBridge::GeometryAlgo::covers(gb.get(), ga.get());
}

class PolygonBufferBridgerTest : public PolygonSplitFolderTest {
public:
    PolygonBufferBridgerTest() : PolygonSplitFolderTest("vel-bufferbridger") {}
    // An empty polygon layer with the same fields as the sources, ready to be written to.
    DataStore* output(const std::string& name) { return polygons(name, {}); }
};

// Constraint layer i writes into output min(i, outputs - 1); a constraint
// polygon meeting one source yields that source with the constraint's
// values; a multi-polygon constraint works part by part; a source meeting
// two constraints is taken into both.
TEST_F(PolygonBufferBridgerTest, EachConstraintPartYieldsItsSourcesWithItsValues)
{
    DataStore* sources = polygons("s", {{splitBox(10, 10, 20), "s0"},
                                        {splitBox(210, 10, 20), "s1"},
                                        {splitBox(410, 10, 20), "s2"},
                                        {splitBox(610, 10, 20), "s3"},
                                        {splitBox(890, 10, 20), "edge"}});
    DataStore* c0 = polygons("c0", {{splitBox(0, 0, 100), "c0"}});
    DataStore* c1 = polygons("c1", {{splitBox(200, 0, 100), "c1"}});
    // The first feature has two parts, holding s2 and s3, so it should yield two results under one
    // name. The left and right squares share the edge x = 900, which the source spanning 890 to
    // 910 straddles.
    DataStore* c2 = polygons("c2", {{"MULTIPOLYGON ((" + splitSquare(400, 0, 100) + "), (" + splitSquare(600, 0, 100)
                                          + "))",
                                      "c2"},
                                     {splitBox(800, 0, 100), "left"},
                                     {splitBox(900, 0, 100), "right"}});
    DataStore* o0 = output("o0");
    DataStore* o1 = output("o1");
    DataStore* lines = lineLayer("lines", {"LINESTRING (0 0, 100 100)"});
    ASSERT_TRUE(sources && c0 && c1 && c2 && o0 && o1 && lines);
    BridgerPtr op(PolygonBufferBridger::create());
    op->addSourceLayer(sources);
    op->addSourceLayer(lines);
    for (DataStore* c : {c0, c1, c2})
        op->addConstraintLayer(c);
    op->addOutputLayer(o0);
    // The line layer stands between the two polygon outputs. If it took up a place in the list, c1
    // would be sent to it; since it is passed over, c1 goes to o1, and c2 goes to min(2, 1) = 1,
    // also o1.
    op->addOutputLayer(lines);
    op->addOutputLayer(o1);
    ASSERT_TRUE(op->process()) << LastError::text();
    const auto first = bridgerWritten(o0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].first, "c0");
    EXPECT_TRUE(bridgerSameShape(first[0].second, splitBox(10, 10, 20)));
    // A multiset keeps repeated names, so the two results from the parts of c2 are both counted.
    std::multiset<std::string> names;
    for (const auto& written : bridgerWritten(o1))
        names.insert(written.first);
    EXPECT_EQ(names, (std::multiset<std::string>{"c1", "c2", "c2", "left", "right"}));
    EXPECT_TRUE(o1->GetUpdateSpatialIndex());
    // The line layer still holds just its own feature, so nothing was written into it.
    EXPECT_EQ(lines->GetFeatureCount(true), 1);
}

// Several sources inside one constraint are bridged: each bridge written
// lies within the constraint (1 mm), carries its values, touches both
// sources and overlaps neither.
TEST_F(PolygonBufferBridgerTest, SourcesTogetherInsideAConstraintAreBridged)
{
    const std::vector<std::string> shapes = {splitBox(10, 10, 20), splitBox(34, 10, 20)};
    DataStore* sources = polygons("s", {{shapes[0], "a"}, {shapes[1], "b"}});
    // The constraint holds the two sources and the 4-unit gap between.
    const std::string block = "POLYGON ((10 10, 54 10, 54 30, 10 30, 10 10))";
    // The block is 44 by 20, or 880; the sources take 400 each, which leaves a gap of 80 between x
    // = 30 and x = 34.
    DataStore* constraint = polygons("c", {{block, "block"}});
    DataStore* out = output("o");
    DataStore* rough = output("rough");
    ASSERT_TRUE(sources && constraint && out && rough);
    for (DataStore* target : {out, rough}) {
        BridgerPtr op(PolygonBufferBridger::create());
        op->addSourceLayer(sources);
        op->addConstraintLayer(constraint);
        op->addOutputLayer(target);
        // Both runs use the same layers and a fresh operation; only the mode and the target
        // differ.
        op->setRoughMode(target == rough);
        ASSERT_TRUE(op->process()) << LastError::text();
    }
    const auto written = bridgerWritten(out);
    ASSERT_FALSE(written.empty());
    GeometryPtr outline = wkt(block);
    // Without this margin, a bridge vertex rounded slightly past the outline would fail the strict
    // covers test.
    GeometryPtr widened(GeosBridge::GeometryAlgo::buffer(outline.get(), 0.001));
    for (const auto& bridge : written) {
        EXPECT_EQ(bridge.first, "block");
        GeometryPtr g = wkt(bridge.second);
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(widened.get(), g.get())) << bridge.second;
        for (const std::string& shape : shapes) {
            GeometryPtr source = wkt(shape);
            // Sharing just an edge or a point is enough for intersects, so this can hold while the
            // overlap area below stays near zero.
            EXPECT_TRUE(GeosBridge::GeometryAlgo::intersects(g.get(), source.get())) << shape;
            GeometryPtr overlap(GeosBridge::GeometryAlgo::intersection(g.get(), source.get()));
            // A null intersection is counted as no overlap, and the small tolerance allows for
            // slivers from rounding.
            EXPECT_LT(overlap != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(overlap.get()) : 0.0, 1e-6)
                << shape;
        }
    }
    // The rough gaps are the same strip here.
    const auto gaps = bridgerWritten(rough);
    // Rough mode should give one piece here: the constraint less both sources, a strip 4 wide and
    // 20 high.
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_TRUE(bridgerSameShape(gaps[0].second, "POLYGON ((30 10, 34 10, 34 30, 30 30, 30 10))"));
}

TEST_F(PolygonBufferBridgerTest, AnEmptyListIsRefused)
{
    DataStore* sources = polygons("s", {{splitBox(10, 10, 20), "a"}});
    DataStore* out = output("o");
    DataStore* lines = lineLayer("lines", {"LINESTRING (0 0, 100 100)"});
    ASSERT_TRUE(sources && out && lines);
    BridgerPtr op(PolygonBufferBridger::create());
    op->addSourceLayer(sources);
    op->addOutputLayer(out);
    // The only constraint is a line layer, so the list holds no polygon layer and counts as empty,
    // although the source and output lists are usable.
    op->addConstraintLayer(lines);
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(LastError::has());
    // The refusal must also leave the output untouched.
    EXPECT_EQ(out->GetFeatureCount(true), 0);
}

} // namespace
