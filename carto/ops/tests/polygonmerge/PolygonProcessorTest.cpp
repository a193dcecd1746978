// The polygon processing facade over small SQLite layers and shapefiles:
// groups written and returned, merges by class and by overlap, adjoining,
// entity merges with their value pairs, length and width, and path forms
// that leave nothing behind when they fail.

#include "PolygonMergeTestSupport.h"

#include <CartoOps/polygonmerge/PolygonProcessor/PolygonProcessor.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::PolygonProcessor;

// The map from fieldTextsByFid iterates by ascending FID, which gives the order. Equal texts are
// kept, and a null text comes out as an empty string.
std::vector<std::string> fieldTextsInFidOrder(DataStore* store, const char* field)
{
    std::vector<std::string> texts;
    for (const auto& entry : fieldTextsByFid(store, field))
        texts.push_back(entry.second);
    return texts;
}

// Two squares 1 m apart (the gap the aggregation bridges) and a distant
// third.
std::vector<NamedFeature> nearPairAndFar(const std::string& a = "x", const std::string& b = "x",
                                             const std::string& c = "x")
{
    // The squares span x = 0 to 10, 11 to 21 and 100 to 110, so the gaps are 1 m and 79 m. CODE
    // follows the insertion order, and the three arguments become the NAME values used as classes.
    return {{squareWkt(0, 0), 1, a}, {squareWkt(11, 0), 2, b}, {squareWkt(100, 0), 3, c}};
}

class PolygonProcessorTest : public PolygonMergeTest {
protected:
    DataStore* named(const std::string& layer, const std::vector<NamedFeature>& features)
    {
        return namedLayer(layer.c_str(), Geometries::GeometryType_Polygon, features);
    }
};

TEST_F(PolygonProcessorTest, AggregationNamesGroupsByNumberPrefixOrClass)
{
    struct Case {
        const char* what;
        std::vector<NamedFeature> features;
        const char* prefix;
        // Chooses between the overload taking a class field and the one taking an id list and a
        // prefix; prefix is not used when this is set.
        bool byClass;
        std::vector<std::string> expected; // in FID order
    };
    // Numbering starts at 0, and by class it starts anew within each class. The two empty values
    // form class 0 and give "i0_0", while "b" has its own first group "b_0" and not "b_1".
    const Case cases[] = {
        {"near polygons share a group, a distant one has another", nearPairAndFar(), nullptr, false,
         {"0", "0", "1"}},
        {"a prefix names the groups", nearPairAndFar(), "A", false, {"A_0", "A_0", "A_1"}},
        {"by class: the value names a class's groups, an empty value its index", nearPairAndFar("", "", "b"),
         nullptr, true, {"i0_0", "i0_0", "b_0"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case needs a fresh store, since the run writes GRP into the store it reads.
        DataStore* store = named("aggregate" + std::to_string(n++), c.features);
        bool done = false;
        if (c.byClass) {
            done = PolygonProcessor::processPolygonAggregate(store, "NAME", "GRP", 1, 3);
        } else {
            PolygonProcessor::IdList ids;
            done = PolygonProcessor::processPolygonAggregate(store, ids, "GRP", 1, 3, c.prefix);
            // One id is returned per feature, not per group: three here, although there are only
            // two groups.
            EXPECT_EQ(ids.size(), 3u) << c.what;
        }
        EXPECT_TRUE(done) << c.what << ": " << LastError::text();
        EXPECT_EQ(fieldTextsInFidOrder(store, "GRP"), c.expected) << c.what;
    }

    // The groups form writes nothing and counts ordinals over the features
    // with a geometry.
    DataStore* store = named("aggregate_groups", nearPairAndFar());
    PolygonProcessor::IdList ids;
    PolygonProcessor::TextList groups;
    EXPECT_TRUE(PolygonProcessor::processPolygonAggregate(store, ids, groups, 1, 3));
    std::vector<std::string> texts;
    // Each text is handed over to the caller as a malloc-style buffer, so it is copied into a
    // std::string before std::free releases it.
    for (char* text : groups) {
        texts.push_back(text);
        std::free(text);
    }
    // Each text lists the members of one group by ordinal from 0: the near pair is "0,1" and the
    // distant square "2".
    EXPECT_EQ(texts, (std::vector<std::string>{"0,1", "2"}));
    // An index of -1 means there is no such field, which proves that this form left the schema
    // alone.
    EXPECT_EQ(store->GetFeatureSchema()->GetFieldIndex("GRP"), -1);
}

TEST_F(PolygonProcessorTest, MergesByOverlapByClassAndWithRelatedPolygons)
{
    // Overlap merge: three overlapping polygons (the largest is CODE 2) and
    // a lone one.
    DataStore* overlapping = named("overlap_in", {{squareWkt(0, 0), 1, "a"},
                                                  {rectangleWkt(5, 0, 20, 10), 2, "b"},
                                                  {squareWkt(20, 5), 3, "c"},
                                                  {squareWkt(100, 0), 4, "d"}});
    DataStore* merged = polygonResult("overlap_out");
    // The first and third polygons do not touch; they end up together only through the second, so
    // merging has to follow chains of overlaps.
    EXPECT_TRUE(PolygonProcessor::processPolygonMerge(overlapping, merged));
    std::vector<WrittenFeature> written = writtenFeatures(merged);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].code, 2);
    // The first two cover 25 x 10 = 250, and the third adds 100 less the 5 x 5 corner it shares:
    // 250 + 100 - 25 = 325.
    EXPECT_NEAR(written[0].area, 325, 1e-6);
    EXPECT_EQ(written[1].code, 4);
    EXPECT_NEAR(written[1].area, 100, 1e-6);

    // Among equal areas the smallest FID keeps its attributes.
    DataStore* twins = named("twins_in", {{squareWkt(0, 0), 5, "a"}, {squareWkt(5, 0), 6, "b"}});
    DataStore* twinsMerged = polygonResult("twins_out");
    EXPECT_TRUE(PolygonProcessor::processPolygonMerge(twins, twinsMerged));
    written = writtenFeatures(twinsMerged);
    ASSERT_EQ(written.size(), 1u);
    // Both squares measure 100, so area cannot decide. CODE 5 was inserted first and wins over 6.
    EXPECT_EQ(written[0].code, 5);

    // Entity merge: a class value holding a quote still selects its related
    // polygons in the second store.
    DataStore* classes = named("entity_in", {{squareWkt(0, 0), 1, "O'Brien"}, {squareWkt(50, 0), 2, "plain"}});
    DataStore* related = named("entity_related", {{squareWkt(10, 0), 7, "O'Brien"}, {squareWkt(80, 0), 8, "other"}});
    DataStore* target = polygonResult("entity_out");
    PolygonProcessor::ValuePairs pairs;
    // Runs with an empty list of value pairs, so only equal NAME values link the two stores.
    EXPECT_TRUE(PolygonProcessor::polygonEntityMerge(classes, "NAME", target, pairs, related, "NAME"));
    written = writtenFeatures(target);
    // There is one feature per class of the first store; the related polygon "other" matches no
    // class and adds none.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].code, 1);
    // The square at 0 and its related one at 10 share an edge and give 200. CODE stays 1, from the
    // first store, and does not become the 7 of the related polygon.
    EXPECT_NEAR(written[0].area, 200, 1e-6) << written[0].wkt;
    EXPECT_EQ(written[1].code, 2);
    EXPECT_NEAR(written[1].area, 100, 1e-6);

    // An odd number of pair entries is refused before anything is written.
    pairs.push_back("plain");
    DataStore* refused = polygonResult("entity_refused");
    EXPECT_FALSE(PolygonProcessor::polygonEntityMerge(classes, "NAME", refused, pairs, related, "NAME"));
    // The empty layer shows that the check on the pairs precedes the writing, although the same
    // stores merged without trouble above.
    EXPECT_TRUE(writtenFeatures(refused).empty());
}

TEST_F(PolygonProcessorTest, AdjoiningIntoASeparateTargetWritesOnlyMatchedFeatures)
{
    DataStore* source = named("adjoin_in", {{squareWkt(0, 0), 1, "k"}, {squareWkt(11, 0), 2, "k"}});
    DataStore* target = polygonResult("adjoin_out");
    EXPECT_TRUE(PolygonProcessor::processPolygonAdjoin(source, "NAME", target, 2, 1)) << LastError::text();
    std::vector<WrittenFeature> written = writtenFeatures(target);
    // One or two features are accepted, so the test does not fix which of the pair is grown to
    // close the 1 m gap.
    ASSERT_LE(written.size(), 2u);
    ASSERT_FALSE(written.empty());
    // Each written feature is grown over its own source square at least.
    for (const WrittenFeature& feature : written) {
        GeometryPtr shape = wkt(feature.wkt);
        // CODE leads back to the source square, 1 to x = 0 and 2 to x = 11, because the FIDs of
        // the target need not match those of the source.
        GeometryPtr own = wkt(squareWkt(feature.code == 1 ? 0 : 11, 0));
        // Holds when the grown shape covers its square fully, shared edges included; a shape that
        // was moved or cut would fail.
        EXPECT_TRUE(GeosBridge::GeometryAlgo::relatePattern(shape.get(), own.get(), "T*****FF*")) << feature.wkt;
    }
    // The source is not touched.
    EXPECT_EQ(writtenFeatures(source).size(), 2u);
}

TEST_F(PolygonProcessorTest, LengthAndWidthRefuseLinesAndGiveMultipolygonsOnlyALength)
{
    DataStore* lines = layerOf("lw_lines", Geometries::GeometryType_LineString, std::vector<TopoOpsFeature>{{"LINESTRING (0 0, 10 0)", 1}});
    EXPECT_FALSE(PolygonProcessor::cacPolygonLengthWidth(lines, "LEN", "WID"));

    DataStore* multi = layerOf("lw_multi", Geometries::GeometryType_MultiPolygon,
                               std::vector<TopoOpsFeature>{{"MULTIPOLYGON (((0 0, 40 0, 40 4, 0 4, 0 0)), ((0 10, 40 10, 40 14, 0 14, 0 10)))", 1}});
    // Must succeed before the fields are read, as the run is what fills LEN and WID.
    ASSERT_TRUE(PolygonProcessor::cacPolygonLengthWidth(multi, "LEN", "WID")) << LastError::text();
    const std::vector<std::string> lengths = fieldTextsInFidOrder(multi, "LEN");
    const std::vector<std::string> widths = fieldTextsInFidOrder(multi, "WID");
    ASSERT_EQ(lengths.size(), 1u);
    // Only a lower bound is asked: more than half the 40 m length of either strip.
    EXPECT_GT(std::atof(lengths[0].c_str()), 20) << lengths[0];
    // One feature with an empty text: no width is given for the two-part shape, not even a zero.
    EXPECT_EQ(widths, (std::vector<std::string>{""}));

    DataStore* strip = polygons("lw_strip", {{rectangleWkt(0, 0, 40, 4), 1}});
    ASSERT_TRUE(PolygonProcessor::cacPolygonLengthWidth(strip, "LEN", "WID"));
    // std::atof turns an empty text into 0, which lies outside 4 plus or minus 1, so a width that
    // was not written fails here as well.
    EXPECT_NEAR(std::atof(fieldTextsInFidOrder(strip, "WID")[0].c_str()), 4, 1) << fieldTextsInFidOrder(strip, "WID")[0];
}

TEST_F(PolygonProcessorTest, PathFormsPutTheirOutputInPlaceOnlyWhenTheRunSucceeds)
{
    const std::string input = shapefileOf("path_in", Geometries::GeometryType_Polygon,
                                          {{squareWkt(0, 0), 1, "a"}, {squareWkt(5, 0), 2, "a"}, {squareWkt(50, 0), 3, "b"}});
    // shapefileOf returns an empty path when it cannot make the layer, and no later step makes
    // sense without the input.
    ASSERT_FALSE(input.empty());
    const std::string merged = m_folder + "/path_merged.shp";
    EXPECT_TRUE(PolygonProcessor::processPolygonMerge(input.c_str(), "NAME", merged.c_str(), 0, 0))
        << LastError::text();
    // The two "a" squares overlap and become one feature, and "b" stays alone, so three inputs
    // give two.
    EXPECT_EQ(ogrFeatureCount(merged), 2);

    // A class field the input lacks fails the run: no output appears.
    const std::string failed = m_folder + "/path_failed.shp";
    EXPECT_FALSE(PolygonProcessor::processPolygonMerge(input.c_str(), "NO_SUCH", failed.c_str(), 0, 0));
    EXPECT_FALSE(std::filesystem::exists(failed));
    // Counts leftover staging files by name. The folder also served the successful run, so the
    // zero below covers both runs made so far.
    std::size_t staged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        staged += entry.path().filename().string().find("velstage") != std::string::npos ? 1 : 0;
    EXPECT_EQ(staged, 0u);
    // An empty input path is refused through the return value too, without throwing.
    EXPECT_FALSE(PolygonProcessor::processPolygonMerge("", "NAME", failed.c_str(), 0, 0));
}

} // namespace
} // namespace PolygonMergeTests
