/*
 * Cuts line layers back where different layers cross and compares the written pieces with lengths
 * worked out by hand. A run hands the operator its source layers with three output layers each,
 * two distances per source layer and a map scale; process() then writes the pieces. Lines carry a
 * CODE that tells layer and index, so a written piece can be traced to its source line. The later
 * tests cover repeated runs, refused settings, a reset between two runs and an output layer that
 * refuses a piece.
 */
#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/BoundaryCrossClip.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::BoundaryCrossClip;
using Vel::StoreCore::LastError;

static_assert(!std::is_copy_constructible<BoundaryCrossClip>::value && !std::is_copy_assignable<BoundaryCrossClip>::value,
              "one owner of the reader, its topology and the pieces");

double clipTestLength(const Vertices& vertices)
{
    double length = 0;
    for (std::size_t k = 1; k < vertices.size(); ++k)
        length += std::hypot(vertices[k].first - vertices[k - 1].first, vertices[k].second - vertices[k - 1].second);
    return length;
}

// The written lines of a layer as "CODE:length" (length to 0.01).
std::multiset<std::string> clipPiecesOf(DataStore* store)
{
    // A multiset keeps equal pieces apart and ignores the writing order: a line cut into two
    // halves of 50 must show up as "0:50.00" twice.
    std::multiset<std::string> pieces;
    for (const WrittenLine& line : writtenLines(store)) {
        char text[64];
        std::snprintf(text, sizeof text, "%d:%.2f", line.code, clipTestLength(line.vertices));
        pieces.insert(text);
    }
    return pieces;
}

// The output layers of one run: end pieces, start pieces, normal lines,
// one of each per source layer.
struct ClipOutputs {
    // Index i in each of the three lists belongs to source layer i; clipContent relies on the
    // lists being equally long.
    std::vector<DataStore*> end;
    std::vector<DataStore*> start;
    std::vector<DataStore*> normal;
};

class BoundaryCrossClipTest : public RefineOpsFolderTest {
public:
    BoundaryCrossClipTest() : RefineOpsFolderTest("refineops-crossclip") {}

    // Layer i holds the lines of layers[i], CODE = 100 i + index; its
    // three outputs are added to the operator.
    ClipOutputs clipLayers(BoundaryCrossClip* op, const std::string& name,
                           const std::vector<std::vector<std::string>>& layers)
    {
        ClipOutputs outputs;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const std::string layer = name + "_" + std::to_string(i);
            DataStore* source = lineLayer(layer, layers[i], static_cast<int>(100 * i));
            op->addSourceLayer(source);
            outputs.end.push_back(emptyLike(source, m_data + "/" + layer + "_end.shp"));
            outputs.start.push_back(emptyLike(source, m_data + "/" + layer + "_start.shp"));
            outputs.normal.push_back(emptyLike(source, m_data + "/" + layer + "_normal.shp"));
            // Output layers belong to source layers by the order of adding, so each round adds one
            // source and one layer of each family.
            op->addPartLineLayer(outputs.end.back());
            op->addPartLinePointLayer(outputs.start.back());
            op->addNormalLineLayer(outputs.normal.back());
        }
        return outputs;
    }

    // What the outputs hold: "end0", "start0", "normal0", ... to their
    // pieces; empty layers left out.
    static std::map<std::string, std::multiset<std::string>> clipContent(const ClipOutputs& outputs)
    {
        std::map<std::string, std::multiset<std::string>> content;
        for (std::size_t i = 0; i < outputs.end.size(); ++i) {
            for (const auto& family : {std::make_pair("end", outputs.end[i]), std::make_pair("start", outputs.start[i]),
                                       std::make_pair("normal", outputs.normal[i])}) {
                std::multiset<std::string> pieces = clipPiecesOf(family.second);
                // A case lists just the layers that get pieces. A piece in an unlisted layer still
                // fails the comparison, because that layer then appears as an extra key.
                if (!pieces.empty())
                    content[family.first + std::to_string(i)] = pieces;
            }
        }
        return content;
    }
};

typedef std::map<std::string, std::multiset<std::string>> ClipContent;

struct CrossClipCase {
    const char* name;
    std::vector<std::vector<std::string>> layers;
    // Map mm: end, start distance per layer.
    std::vector<double> epsilons;
    // Turns map millimetres into ground units: distance times scale over 1000, so 1 mm at 10000
    // cuts 10 and 2 mm cuts 20.
    double scale;
    ClipContent expected;
};

TEST_F(BoundaryCrossClipTest, ArcsAreCutBackAtNodesWhereLayersMeet)
{
    const std::vector<double> oneMm = {1, 1, 1, 1};
    // Lines are split into arcs at their crossings. An arc that ends at a node shared with another
    // layer loses an end piece there, one that starts at it loses a start piece, and the rest is
    // normal; free ends stay uncut. In "two_crossings" the middle arc runs from 20 to 80: 10 goes
    // off its start, 20 off its end, and 30 remains. The last arc, 20 long, gives up 10 and keeps
    // 10. An arc whose cuts would use it up stays whole.
    const std::vector<CrossClipCase> cases = {
        // Two lines of layer 0 cross; layer 1 meets nothing.
        {"one_layer",
         {{"LINESTRING (0 0, 100 0)", "LINESTRING (50 -50, 50 50)"}, {"LINESTRING (500 500, 600 500)"}},
         oneMm,
         10000,
         {{"normal0", {"0:50.00", "0:50.00", "1:50.00", "1:50.00"}}, {"normal1", {"100:100.00"}}}},
        // One cut on each of the four arcs at the crossing, 10 m from it.
        {"crossing",
         {{"LINESTRING (0 0, 100 0)"}, {"LINESTRING (50 -50, 50 50)"}},
         oneMm,
         10000,
         {{"end0", {"0:10.00"}},
          {"start0", {"0:10.00"}},
          {"normal0", {"0:40.00", "0:40.00"}},
          {"end1", {"100:10.00"}},
          {"start1", {"100:10.00"}},
          {"normal1", {"100:40.00", "100:40.00"}}}},
        // Two roads on one course share their arcs: each gets its pieces.
        {"shared",
         {{"LINESTRING (0 0, 100 0)", "LINESTRING (0 0, 100 0)"}, {"LINESTRING (50 -50, 50 50)"}},
         oneMm,
         10000,
         {{"end0", {"0:10.00", "1:10.00"}},
          {"start0", {"0:10.00", "1:10.00"}},
          {"normal0", {"0:40.00", "0:40.00", "1:40.00", "1:40.00"}},
          {"end1", {"100:10.00"}},
          {"start1", {"100:10.00"}},
          {"normal1", {"100:40.00", "100:40.00"}}}},
        // The arc between two crossings falls into three pieces; the end
        // and start distances of a layer differ (layer 0: 2 mm at ends, so
        // its 20 m arc that ends at a crossing stays whole).
        {"two_crossings",
         {{"LINESTRING (0 0, 40 0, 100 0)"}, {"LINESTRING (20 -30, 20 30)", "LINESTRING (80 -30, 80 30)"}},
         {2, 1, 1, 1},
         10000,
         {{"end0", {"0:20.00"}},
          {"start0", {"0:10.00", "0:10.00"}},
          {"normal0", {"0:20.00", "0:30.00", "0:10.00"}},
          {"end1", {"100:10.00", "101:10.00"}},
          {"start1", {"100:10.00", "101:10.00"}},
          {"normal1", {"100:20.00", "100:20.00", "101:20.00", "101:20.00"}}}},
        // 15 m between the crossings, 20 m of cuts: that arc stays whole.
        {"overlap",
         {{"LINESTRING (0 0, 100 0)"}, {"LINESTRING (45 -30, 45 30)", "LINESTRING (60 -30, 60 30)"}},
         oneMm,
         10000,
         {{"end0", {"0:10.00"}},
          {"start0", {"0:10.00"}},
          {"normal0", {"0:35.00", "0:15.00", "0:30.00"}},
          {"end1", {"100:10.00", "101:10.00"}},
          {"start1", {"100:10.00", "101:10.00"}},
          {"normal1", {"100:20.00", "100:20.00", "101:20.00", "101:20.00"}}}},
        // An end distance of 20 m on a 15 m arc, a start distance of 30 m
        // on a 15 m arc: no cut there.
        {"too_long",
         {{"LINESTRING (0 0, 30 0)"}, {"LINESTRING (15 -50, 15 50)"}},
         {2, 3, 1, 1},
         10000,
         {{"normal0", {"0:15.00", "0:15.00"}},
          {"end1", {"100:10.00"}},
          {"start1", {"100:10.00"}},
          {"normal1", {"100:40.00", "100:40.00"}}}},
        // A scale of 0 or distances of 0 or below make no cut.
        {"no_scale",
         {{"LINESTRING (0 0, 100 0)"}, {"LINESTRING (50 -50, 50 50)"}},
         oneMm,
         0,
         {{"normal0", {"0:50.00", "0:50.00"}}, {"normal1", {"100:50.00", "100:50.00"}}}},
        {"no_distance",
         {{"LINESTRING (0 0, 100 0)"}, {"LINESTRING (50 -50, 50 50)"}},
         {0, -1, 1, 1},
         10000,
         {{"normal0", {"0:50.00", "0:50.00"}},
          {"end1", {"100:10.00"}},
          {"start1", {"100:10.00"}},
          {"normal1", {"100:40.00", "100:40.00"}}}},
    };
    for (const CrossClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoundaryCrossClip* op = BoundaryCrossClip::create();
        const ClipOutputs outputs = clipLayers(op, c.name, c.layers);
        for (double epsilon : c.epsilons)
            op->addEpsilon(epsilon);
        op->setScale(c.scale);
        // Success is also expected for a zero scale and for zero or negative distances: these
        // switch cutting off and are not errors, and the arcs concerned come out whole as normal
        // lines.
        EXPECT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(clipContent(outputs), c.expected);
        BoundaryCrossClip::destroy(op);
        EXPECT_EQ(op, nullptr);
    }
}

TEST_F(BoundaryCrossClipTest, PiecesFollowTheirArcAndRepeatFromRunToRun)
{
    // Three roads across one river: every piece lies on its road, end to
    // end, and two operators write the same layers.
    const std::vector<std::vector<std::string>> layers = {
        {"LINESTRING (0 0, 30 5, 60 0)", "LINESTRING (0 40, 60 40)", "LINESTRING (0 80, 25 85, 60 80)"},
        {"LINESTRING (30 -20, 28 50, 30 100)"}};
    // Vectors instead of multisets, so the two runs must also agree in the order of the pieces
    // within a layer.
    std::vector<std::map<std::string, std::vector<std::string>>> runs;
    for (int run = 0; run < 2; ++run) {
        BoundaryCrossClip* op = BoundaryCrossClip::create();
        // Both prefixes, repeat0 and repeat1, are seven characters long. The substr(7) further
        // down removes them, which gives the layers of both runs the same keys.
        const ClipOutputs outputs = clipLayers(op, "repeat" + std::to_string(run), layers);
        for (int k = 0; k < 4; ++k)
            op->addEpsilon(0.5);
        op->setScale(10000);
        ASSERT_TRUE(op->process()) << LastError::text();
        std::map<std::string, std::vector<std::string>> written;
        for (std::size_t i = 0; i < 2; ++i)
            for (DataStore* store : {outputs.end[i], outputs.start[i], outputs.normal[i]})
                for (const auto& entry : contentOf(store).geometries)
                    written[std::string(store->GetLayerName()).substr(7)].push_back(entry.second);
        runs.push_back(written);
        // The pieces of each road add up to it and lie on it.
        GeosSession geos;
        for (std::size_t i = 0; i < 2; ++i) {
            std::map<int, double> lengths;
            for (DataStore* store : {outputs.end[i], outputs.start[i], outputs.normal[i]}) {
                for (const WrittenLine& line : writtenLines(store)) {
                    // Undoes the code numbering of clipLayers, where layer i starts at 100 i; the
                    // check after it guards the lookups in layers[i].
                    const std::size_t index = static_cast<std::size_t>(line.code % 100);
                    ASSERT_LT(index, layers[i].size());
                    lengths[line.code] += clipTestLength(line.vertices);
                    GEOSGeometry* source = geos.read(layers[i][index]);
                    // to_string writes six decimals, so a coordinate can be off by up to
                    // 0.0000005. The buffer of 1e-6 around the source line absorbs that; without
                    // it a piece on a sloping road could miss its line by rounding alone.
                    std::string piece = "LINESTRING (";
                    for (std::size_t k = 0; k < line.vertices.size(); ++k)
                        piece += (k ? ", " : "") + std::to_string(line.vertices[k].first) + " "
                                 + std::to_string(line.vertices[k].second);
                    GEOSGeometry* written = geos.read(piece + ")");
                    GEOSGeometry* buffer = GEOSBuffer_r(geos.context, source, 1e-6, 8);
                    // GEOSCovers_r gives 1 for yes, 0 for no and 2 for an error; comparing with 1
                    // makes an error fail too.
                    EXPECT_EQ(GEOSCovers_r(geos.context, buffer, written), 1) << piece;
                    GEOSGeom_destroy_r(geos.context, buffer);
                    GEOSGeom_destroy_r(geos.context, written);
                    GEOSGeom_destroy_r(geos.context, source);
                }
            }
            // A road without a written piece has no entry, so operator[] yields 0 and the check
            // fails. The lengths were summed from the vertices as read, not from the rounded text,
            // which is why a limit of 1e-9 can hold.
            for (std::size_t index = 0; index < layers[i].size(); ++index)
                EXPECT_NEAR(lengths[static_cast<int>(100 * i + index)], geos.length(layers[i][index]), 1e-9);
        }
        BoundaryCrossClip::destroy(op);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(BoundaryCrossClipTest, RefusedSettingsWriteNothing)
{
    const std::vector<std::vector<std::string>> layers = {{"LINESTRING (0 0, 100 0)"},
                                                          {"LINESTRING (50 -50, 50 50)"}};
    {
        SCOPED_TRACE("three epsilons for two layers");
        BoundaryCrossClip* op = BoundaryCrossClip::create();
        const ClipOutputs outputs = clipLayers(op, "epsilons", layers);
        // Two layers need four distances, an end and a start for each; here layer 1 lacks its
        // second.
        for (int k = 0; k < 3; ++k)
            op->addEpsilon(1);
        op->setScale(10000);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("epsilons"), std::string::npos) << LastError::text();
        EXPECT_TRUE(clipContent(outputs).empty());
        EXPECT_EQ(op->getTopology(), nullptr);
        BoundaryCrossClip::destroy(op);
    }
    {
        SCOPED_TRACE("no start-piece layer for layer 1");
        BoundaryCrossClip* op = BoundaryCrossClip::create();
        ClipOutputs outputs;
        // Spelled out here because clipLayers would give each source a full set of outputs. The
        // start layer of source 1 is created but not handed to the operator; it stays in outputs
        // so that clipContent finds three lists of equal length.
        for (std::size_t i = 0; i < 2; ++i) {
            DataStore* source = lineLayer("family_" + std::to_string(i), layers[i], static_cast<int>(100 * i));
            op->addSourceLayer(source);
            outputs.end.push_back(emptyLike(source, m_data + "/family_end" + std::to_string(i) + ".shp"));
            outputs.start.push_back(emptyLike(source, m_data + "/family_start" + std::to_string(i) + ".shp"));
            outputs.normal.push_back(emptyLike(source, m_data + "/family_normal" + std::to_string(i) + ".shp"));
            op->addPartLineLayer(outputs.end[i]);
            op->addNormalLineLayer(outputs.normal[i]);
        }
        op->addPartLinePointLayer(outputs.start[0]);
        // The distances are complete this time, so the absent layer is what the refusal must be
        // about.
        for (int k = 0; k < 4; ++k)
            op->addEpsilon(1);
        op->setScale(10000);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("part line point layer is given for source layer 1"), std::string::npos)
            << LastError::text();
        EXPECT_TRUE(clipContent(outputs).empty());
        BoundaryCrossClip::destroy(op);
    }
}

TEST_F(BoundaryCrossClipTest, ResetStartsOverOnTheLayersAddedSince)
{
    BoundaryCrossClip* op = BoundaryCrossClip::create();
    for (int k = 0; k < 4; ++k)
        op->addEpsilon(1);
    op->setScale(10000);
    clipLayers(op, "first", {{"LINESTRING (0 0, 100 0)"}, {"LINESTRING (50 -50, 50 50)"}});
    ASSERT_TRUE(op->process()) << LastError::text();
    // One entry per cut: each of the two crossing lines has two arcs, and each arc is cut once at
    // the node.
    EXPECT_EQ(op->getCutTable().size(), 4u);
    op->reset();
    EXPECT_TRUE(op->getCutTable().empty());
    // The epsilons and the scale stay; the arcs of the first topology are
    // gone, so a stale entry would be read after its arc was freed.
    const ClipOutputs second =
        clipLayers(op, "second", {{"LINESTRING (0 0, 0 100)"}, {"LINESTRING (-50 20, 50 20)"}});
    ASSERT_TRUE(op->process()) << LastError::text();
    // Again 4 and not 8: the table holds the cuts of the second run alone.
    EXPECT_EQ(op->getCutTable().size(), 4u);
    // The first line is now crossed at 20 of its 100. Its arcs of 20 and 80 lose 10 each, which
    // leaves 10 and 70; the arcs of the other line go from 50 to 40.
    const ClipContent expected = {{"end0", {"0:10.00"}},
                                  {"start0", {"0:10.00"}},
                                  {"normal0", {"0:10.00", "0:70.00"}},
                                  {"end1", {"100:10.00"}},
                                  {"start1", {"100:10.00"}},
                                  {"normal1", {"100:40.00", "100:40.00"}}};
    EXPECT_EQ(clipContent(second), expected);
    BoundaryCrossClip::destroy(op);
}

TEST_F(BoundaryCrossClipTest, ARefusedPieceFailsTheRunAndTheStagedOutputsStayUnwritten)
{
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 100 0)"});
    DataStore* river = lineLayer("river", {"LINESTRING (50 -50, 50 50)"}, 100);
    RefusedRun run;
    stageRefusedRun(roads, "roads", "normal_roads", run);
    BoundaryCrossClip* op = BoundaryCrossClip::create();
    op->addSourceLayer(roads);
    op->addSourceLayer(river);
    // The road's first arc ends at the crossing, so an end piece of 10 is bound for this layer and
    // the run is sure to meet the refusal.
    op->addPartLineLayer(run.refusing);
    op->addPartLineLayer(emptyLike(river, m_data + "/river_end.shp"));
    op->addPartLinePointLayer(emptyLike(roads, m_data + "/roads_start.shp"));
    op->addPartLinePointLayer(emptyLike(river, m_data + "/river_start.shp"));
    op->addNormalLineLayer(run.staged);
    op->addNormalLineLayer(emptyLike(river, m_data + "/river_normal.shp"));
    for (int k = 0; k < 4; ++k)
        op->addEpsilon(1);
    op->setScale(10000);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("part line layers"), std::string::npos) << LastError::text();
    // The road also has two normal pieces of 40 bound for the staged layer; after the failure none
    // of them may be found there.
    EXPECT_EQ(run.staged->GetFeatureCount(true), 0);
    // The operator was given the layers of run, so it is destroyed before run is abandoned.
    BoundaryCrossClip::destroy(op);
    abandonRefusedRun(run);
}

} // namespace
