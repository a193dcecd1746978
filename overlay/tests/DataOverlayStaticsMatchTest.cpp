// The third filter forms of DataOverlayStatics and its feature match:
// selection, attribute transfer and target update.

#include "FacadeTestSupport.h"
#include "operator/OperatorRunSupport.h"

#include <OverlayOps/DataOverlayStatics.h>

#include <StoreCore/LastError.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreTools/DataStoreFilter.h>

#include <cstring>

#include <functional>
#include <map>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataOverlayStatics;

// One feature of a match layer: KIND and TOOL texts, CODE, and its shape.
struct MatchRow {
    const char* kind;
    const char* tool;
    int code;
    const char* shape;
};

class DataOverlayStaticsMatchTest : public FacadeTest {
protected:
    // FEA_UID, KIND, TOOL, CODE, GEOMETRY; FIDs from 1 in the order given.
    DataStore* matchLayer(const char* name, Geometries::GeometryType type, const std::vector<MatchRow>& rows,
                          Encoding encoding = Encoding_UTF8, const char* extraField = nullptr)
    {
        // The positions are fixed: tests and helpers address KIND as 1, TOOL as 2 and CODE as 3 by
        // number, so a new field must not go before them.
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("KIND", "", DataType_String, 20, 0, ""), true);
        schema->AddField(2, Field::CreateField("TOOL", "", DataType_String, 20, 0, ""), true);
        schema->AddField(3, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(4, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        // An extra field goes behind the geometry, so those numbers hold with and without it.
        if (extraField != nullptr)
            schema->AddField(5, Field::CreateField(extraField, "", DataType_String, 20, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        schema->SetStringEncoding(encoding);
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, true);
        EXPECT_NE(store, nullptr) << LastError::text();
        // An ASSERT cannot stand in a function that returns a value, so the failure is only
        // recorded and null goes back to the test.
        if (store == nullptr)
            return nullptr;
        for (const MatchRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(row.kind));
            feature.AddAttribute(2, Variant(row.tool));
            feature.AddAttribute(3, Variant(row.code));
            feature.SetGeometry(wkt(row.shape).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << row.shape;
        }
        store->ResetReading();
        return store;
    }

    DataStore* polygons(const char* name, const std::vector<MatchRow>& rows, Encoding encoding = Encoding_UTF8)
    {
        return matchLayer(name, Geometries::GeometryType_Polygon, rows, encoding);
    }

    // FID: (KIND, CODE) of every feature.
    static std::map<int, std::pair<std::string, int>> contents(DataStore* store)
    {
        // The entries come out in FID order, which SelectionAndTargetUpdate uses to tell the first
        // written feature from the second. A missing attribute reads as an empty text or 0.
        std::map<int, std::pair<std::string, int>> out;
        OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
            const auto& values = feature.Attributemap();
            out[fid] = {values.find(1) ? std::string(values.at(1).toString()) : std::string(),
                values.find(3) ? values.at(3).toInt32() : 0};
            return true;
        });
        return out;
    }
};

constexpr const char* kMatchSquare = "POLYGON((0 0,10 0,10 10,0 10,0 0))";

void matchMeasuresNear(const StoreCoreVectorT<double>& measures, const std::vector<double>& expected)
{
    // Stops before the loop can read past the end of the measures. The ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(measures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(measures[i], expected[i], 1e-9) << i;
}

// One list of measures passes through several calls, so each check builds on the ones before: the
// list is first added to, then replaced, then left alone.
TEST_F(DataOverlayStaticsMatchTest, ThirdFormsHandBackTheSharedMeasures)
{
    DataStore* areas = polygons("areas", {
        {"in", "", 1, "POLYGON((2 2,4 2,4 4,2 4,2 2))"},      // 1: inside, area 4
        {"half", "", 2, "POLYGON((5 0,15 0,15 10,5 10,5 0))"}, // 2: shares 50
        {"fifth", "", 3, "POLYGON((8 0,18 0,18 10,8 10,8 0))"} // 3: shares 20
    });
    auto square = wkt(kMatchSquare);
    StoreCoreVectorT<double> measures;
    // A marker put in beforehand: as it is still first after the call, the measures were added
    // behind it. The shares are 2 x 2 = 4, 5 x 10 = 50 and 2 x 10 = 20, all above the limit of 3.
    measures.push_back(-1.0);
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter3(areas, square.get(), measures, 3.0, 0.0, false, false)),
        (std::vector<int>{1, 2, 3}));
    matchMeasuresNear(measures, {-1.0, 4.0, 50.0, 20.0});
    // With the last flag true only the largest share is kept, 50 before 20 and 4, and the list
    // then holds that value alone, without the marker.
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectAreaFilter3(areas, square.get(), measures, 3.0, false, true)),
        std::vector<int>{2});
    matchMeasuresNear(measures, {50.0});
    // Early exits leave the list as it was: a single candidate, no candidate.
    DataStore* one = polygons("one", {{"x", "", 1, "POLYGON((8 0,18 0,18 10,8 10,8 0))"}});
    // The share is 2 x 10 = 20 and the limit is 30, yet the feature comes back: a single candidate
    // is returned before its share is compared.
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectAreaFilter3(one, square.get(), measures, 30.0, true, false)),
        std::vector<int>{1});
    auto far = wkt("POLYGON((50 50,60 50,60 60,50 60,50 50))");
    EXPECT_TRUE(DataOverlayStatics::spatialIntersectFilter3(areas, far.get(), measures, 0, 0, false, true).empty());
    matchMeasuresNear(measures, {50.0});

    // A line half inside the square: rejected at half, accepted below, with
    // its shared length.
    DataStore* roads = matchLayer("roads", Geometries::GeometryType_LineString, {{"r", "", 1, "LINESTRING(5 5,15 5)"}});
    StoreCoreVectorT<double> lengths;
    // Of the road's length of 10, 5 lie inside, a ratio of exactly 0.5. The comparison is strict,
    // so a limit of 0.5 refuses it and 0.49 takes it. The third form below is given a length, 4.9,
    // and not a ratio.
    EXPECT_TRUE(DataOverlayStatics::spatialIntersectLengthFilter(roads, square.get(), 0.5, false).empty());
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectLengthFilter(roads, square.get(), 0.49, false)), std::vector<int>{1});
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectLengthFilter3(roads, square.get(), lengths, 4.9, false, false)),
        std::vector<int>{1});
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_NEAR(lengths[0], 5.0, 1e-9);
}

TEST_F(DataOverlayStaticsMatchTest, LifetimeAndGroupingQuery)
{
    DataOverlayStatics* statics = DataOverlayStatics::create();
    ASSERT_NE(statics, nullptr);
    DataStore* areas = polygons("areas", {{"a", "", 1, "POLYGON((2 2,4 2,4 4,2 4,2 2))"}});
    DataStore* target = polygons("target", {{"t", "", 1, kMatchSquare}});
    statics->setTargetDataStore(target);
    statics->setAreaRatio(0.25);
    statics->setFeatureMatchStyle(1);
    // The same store goes in three times. The list keeps repeats, and the grouped query has to
    // answer with one group for each entry, so with 3.
    for (int i = 0; i < 3; ++i)
        statics->addOriginDataStore(areas);
    statics->addResultDataStore(areas);
    statics->addIdentityField("KIND");
    statics->setTargetFilter(idList({1}));
    statics->addFilterSelections(areas, idList({1}));
    auto square = wkt(kMatchSquare);
    StoreCoreVectorT<StoreCoreVectorT<int> > groups;
    statics->spatialFilterQuery(square.get(), groups);
    EXPECT_EQ(groups.size(), 3u);
    // With this association type the query on a single store finds nothing, although the area lies
    // inside the square.
    statics->setAssociationType(7);
    EXPECT_TRUE(statics->spatialFilterQuery(areas, square.get()).empty());

    // Taken before the reset and checked after it: the copy still has its identity field, so it
    // does not share that list with the original.
    DataOverlayStatics copy(*statics);
    EXPECT_EQ(copy.getOriginDataStoreCount(), 3u);
    // Reset empties the lists and selections but keeps the target store, area ratio, match style
    // and association type.
    statics->reset();
    EXPECT_EQ(statics->getOriginDataStoreCount(), 0u);
    EXPECT_EQ(statics->getResultDataStoreCount(), 0u);
    EXPECT_TRUE(statics->getTargetFilter().empty());
    EXPECT_TRUE(statics->getFilterSelections().empty());
    EXPECT_EQ(statics->getIdentityFieldCount(), 0u);
    EXPECT_EQ(statics->getTargetDataStore(), target);
    EXPECT_EQ(statics->getAreaRatio(), 0.25);
    EXPECT_EQ(statics->getFeatureMatchStyle(), 1);
    EXPECT_EQ(statics->getAssociationType(), 7);
    EXPECT_EQ(copy.getIdentityFieldCount(), 1u);

    // Destroy takes the pointer by reference and sets it to null. The second call shows that a
    // null pointer is accepted.
    DataOverlayStatics::destroy(statics);
    EXPECT_EQ(statics, nullptr);
    DataOverlayStatics::destroy(statics);
}

// One attribute-transfer run: the target square's KIND and CODE afterwards.
struct TransferCase {
    const char* name;
    // 1 weighs a group by its summed area, 2 by its number of features.
    int style;
    // Origin features with equal values in all of these fields form one group. With no field
    // listed they all fall into the same group.
    std::vector<const char*> identity;
    std::vector<std::vector<MatchRow>> origins;
    std::string kind;
    int code;
};

// Each case groups the origin features that meet the square, finds the heaviest group and writes
// KIND and CODE of its first read feature into the target. The code therefore shows which feature
// of the group was used, not just which group won.
TEST_F(DataOverlayStaticsMatchTest, AttributeTransferPicksTheLargestGroup)
{
    // The first case shows that whole feature areas are summed, not just the parts inside the
    // target: wood has 9 + 15 + 7.5 = 31.5 against 30 for field. Clipped at the square's edge the
    // last wood area would add only 1.5, and wood would lose with 25.5. In the count case big
    // covers 49 with 2 features, and small wins with 3 features that cover only 3.
    const std::vector<TransferCase> cases{
        {"areas summed across two layers", 1, {"KIND"},
         {{{"wood", "", 1, "POLYGON((0 0,3 0,3 3,0 3,0 0))"}, {"field", "", 2, "POLYGON((4 0,9 0,9 6,4 6,4 0))"}},
          {{"wood", "", 3, "POLYGON((0 4,3 4,3 9,0 9,0 4))"}, {"wood", "", 4, "POLYGON((0 9.5,3 9.5,3 12,0 12,0 9.5))"}}},
         "wood", 1},
        {"two identity fields", 1, {"KIND", "TOOL"},
         {{{"a", "x", 1, "POLYGON((0 0,4 0,4 4,0 4,0 0))"}, {"b", "x", 2, "POLYGON((5 0,10 0,10 5,5 5,5 0))"},
           {"a", "x", 3, "POLYGON((0 5,4 5,4 9,0 9,0 5))"}, {"a", "y", 4, "POLYGON((5 6,6 6,6 7,5 7,5 6))"}}},
         "a", 1},
        {"count", 2, {"KIND"},
         {{{"big", "", 1, "POLYGON((0 0,9 0,9 5,0 5,0 0))"}, {"big", "", 2, "POLYGON((0 6,2 6,2 8,0 8,0 6))"},
           {"small", "", 3, "POLYGON((3 6,4 6,4 7,3 7,3 6))"}, {"small", "", 4, "POLYGON((5 6,6 6,6 7,5 7,5 6))"},
           {"small", "", 5, "POLYGON((7 6,8 6,8 7,7 7,7 6))"}}},
         "small", 3},
        {"no identity field: first read", 1, {},
         {{{"first", "", 1, "POLYGON((8 8,9 8,9 9,8 9,8 8))"}, {"second", "", 2, "POLYGON((0 0,9 0,9 7,0 7,0 0))"}}},
         "first", 1},
        {"missing identity field counts as empty", 1, {"NOSUCH"},
         {{{"p", "", 1, "POLYGON((0 0,1 0,1 1,0 1,0 0))"}, {"q", "", 2, "POLYGON((2 2,9 2,9 9,2 9,2 2))"}}}, "p", 1},
        {"tie: group opened first", 1, {"KIND"},
         {{{"east", "", 1, "POLYGON((6 0,8 0,8 2,6 2,6 0))"}, {"west", "", 2, "POLYGON((0 0,2 0,2 2,0 2,0 0))"}}},
         "east", 1},
    };
    for (const TransferCase& c : cases) {
        DataStore* target = polygons("target", {{"none", "", 0, kMatchSquare}});
        DataOverlayStatics statics;
        std::vector<DataStore*> origins;
        for (size_t i = 0; i < c.origins.size(); ++i)
            statics.addOriginDataStore(polygons(("origin" + std::to_string(i)).c_str(), c.origins[i]));
        statics.setTargetDataStore(target);
        statics.setFeatureMatchStyle(c.style);
        for (const char* field : c.identity)
            statics.addIdentityField(field);
        ASSERT_TRUE(statics.featureMatch()) << c.name << ": " << LastError::text();
        // Without a usable identity field there is a single group, so its first read feature wins
        // even with an area of 1 against 63. In the tie both groups weigh 4, and the one opened
        // first stays in front.
        EXPECT_EQ(contents(target).at(1), std::make_pair(c.kind, c.code)) << c.name;
        // The next case makes its layers anew.
        for (DataStore*& store : m_stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        // Released stores leave the list so that nothing visits them again. The file is removed
        // only after its connections are released, and the next case can use the same layer names.
        m_stores.clear();
        std::filesystem::remove(m_folder + "/data.sqlite");
    }
}

TEST_F(DataOverlayStaticsMatchTest, OneWinnerServesEveryTargetItWonForAndFiltersRestrict)
{
    DataStore* target = polygons("target", {
        {"t1", "", 0, "POLYGON((0 0,4 0,4 4,0 4,0 0))"},
        {"t2", "", 0, "POLYGON((3 0,7 0,7 4,3 4,3 0))"},
        {"t3", "", 0, "POLYGON((20 0,24 0,24 4,20 4,20 0))"},
        {"t4", "", 9, "POLYGON((40 0,44 0,44 4,40 4,40 0))"},
    });
    // The first origin spans X 1 to 6, so it meets t1, from 0 to 4, and t2, from 3 to 7. Winning
    // for one target does not use it up.
    DataStore* origin = polygons("origin", {
        {"shared", "", 5, "POLYGON((1 1,6 1,6 3,1 3,1 1))"},
        {"right", "", 6, "POLYGON((21 1,23 1,23 3,21 3,21 1))"},
    });
    DataOverlayStatics statics;
    statics.addOriginDataStore(origin);
    statics.setTargetDataStore(target);
    // FID 3 is left out although the second origin lies inside t3, so only the filter can explain
    // why t3 stays unchanged. FID 4 is let in but meets nothing, which does not make the run fail.
    statics.setTargetFilter(idList({1, 2, 4}));
    ASSERT_TRUE(statics.featureMatch()) << LastError::text();
    const auto after = contents(target);
    EXPECT_EQ(after.at(1), std::make_pair(std::string("shared"), 5));
    EXPECT_EQ(after.at(2), std::make_pair(std::string("shared"), 5));
    EXPECT_EQ(after.at(3), std::make_pair(std::string("t3"), 0)); // not in the filter
    EXPECT_EQ(after.at(4), std::make_pair(std::string("t4"), 9)); // meets nothing
}

// An origin feature stays a candidate when its TOOL begins with the first bytes of the target's
// TOOL: at most three, cut back to whole characters, with the case of ASCII letters ignored. ROADS
// gives ROA, which takes roa, ROAM and ROADS but not rox.
TEST_F(DataOverlayStaticsMatchTest, ToolLayerNarrowingMatchesPrefixesLiterally)
{
    struct Case {
        const char* name;
        const char* targetTool;
        std::vector<const char*> originTools;
        std::vector<int> kept; // codes of the candidates the narrowing keeps
        Encoding encoding;
    };
    const std::vector<Case> cases{
        {"five letters: three", "ROADS", {"roa", "ROAM", "rox", "ROADS"}, {1, 2, 4}, Encoding_UTF8},
        {"two bytes whole", "RI", {"RIVER", "RX", "R"}, {1}, Encoding_UTF8},
        {"percent is literal", "5%xyz", {"5%xa", "50xa"}, {1}, Encoding_UTF8},
        {"underscore is literal", "A_B", {"A_BC", "AXB"}, {1}, Encoding_UTF8},
        {"quote is literal", "O'Ne", {"O'NEIL", "ONE"}, {1}, Encoding_UTF8},
        // UTF-8 "Ä" is two bytes: the third byte would cut "ö".
        {"UTF-8 cut at a character", "\xC3\x84\xC3\xB6x", {"\xC3\x84z", "\xC3\x84\xC3\xB6"}, {1, 2}, Encoding_UTF8},
        // GBK: "A" then a two-byte character; three bytes hold both.
        {"GBK whole character", "A\xD6\xD0Z", {"A\xD6\xD0", "A\xD6\xD1"}, {1}, Encoding_ASCII},
        // GBK: two two-byte characters; three bytes would cut the second.
        {"GBK cut at a character", "\xD6\xD0\xB9\xFA", {"\xD6\xD0\xD0\xC2", "\xD6\xD1"}, {1}, Encoding_ASCII},
    };
    for (const Case& c : cases) {
        DataStore* target = polygons("target", {{"none", c.targetTool, 0, kMatchSquare}}, c.encoding);
        // If the layer did not keep its encoding, the case would go on to test the wrong rule for
        // where a character ends.
        ASSERT_EQ(target->GetFeatureSchema()->GetStringEncoding(), c.encoding) << c.name;
        std::vector<MatchRow> rows;
        // All candidates share KIND and shape and lie inside the target, so TOOL alone decides
        // which of them stay. The code is the place in the list counted from 1, the same as the
        // FID.
        for (size_t i = 0; i < c.originTools.size(); ++i)
            rows.push_back({"o", c.originTools[i], static_cast<int>(i + 1), "POLYGON((1 1,2 1,2 2,1 2,1 1))"});
        DataStore* origin = polygons("origin", rows, c.encoding);
        // Count style: every kept candidate of the one group adds 1; CODE of
        // the winner is the first kept.
        DataOverlayStatics statics;
        statics.addOriginDataStore(origin);
        statics.setTargetDataStore(target);
        statics.addIdentityField("KIND");
        statics.setToolLayerField("TOOL");
        EXPECT_EQ(statics.getToolLayerFieldIndex(), 2) << c.name;
        statics.setTargetLayFieldUpdate(true);
        // The transfer writes TOOL too: the target gets its own back before
        // each run.
        const auto resetTarget = [&] {
            // CODE goes back to 0 as well, because a value left from the last run could pass for a
            // new match. A failed ASSERT in here leaves only the lambda.
            Feature* feature = target->GetFeature(1);
            ASSERT_NE(feature, nullptr);
            feature->ChangeAttribute(2, Variant(c.targetTool));
            feature->ChangeAttribute(3, Variant(0));
            ASSERT_TRUE(target->UpdateFeature(feature));
            Feature::DestroyFeature(feature);
            target->ResetReading();
        };
        ASSERT_TRUE(statics.featureMatch()) << c.name << ": " << LastError::text();
        EXPECT_EQ(contents(target).at(1).second, c.kept.front()) << c.name;
        resetTarget();

        // An escaped LIKE on the store's read-only condition path keeps the
        // same candidates (UTF-8 layers: the prefix is the text's own).
        if (c.encoding == Encoding_UTF8) {
            // Texts of up to three bytes are taken whole. Longer ones give three bytes, or two
            // when the first byte is 0x80 or above, which is enough for the UTF-8 cases in this
            // table.
            const std::string prefix =
                std::string(c.targetTool).substr(0, std::strlen(c.targetTool) <= 3 ? std::string::npos
                                                    : (static_cast<unsigned char>(c.targetTool[0]) >= 0x80 ? 2 : 3));
            std::string pattern;
            // LIKE reads % and _ as wildcards, so these and the escape sign itself get a ! in
            // front, and a quote is doubled for the SQL text. 5%x becomes 5!%x, and O'N becomes
            // O''N.
            for (char ch : prefix) {
                if (ch == '%' || ch == '_' || ch == '!')
                    pattern += '!';
                pattern += ch == '\'' ? std::string("''") : std::string(1, ch);
            }
            const std::string like = "TOOL LIKE '" + pattern + "%' ESCAPE '!'";
            LastError::clear();
            const std::vector<int> liked = ids(StoreTools::DataStoreFilter::attributeFilterQuery(origin, like.c_str()));
            EXPECT_FALSE(LastError::has()) << like << ": " << LastError::text();
            // FIDs and codes both count from 1 in row order, so the ids found can be compared with
            // the kept codes directly.
            EXPECT_EQ(liked, c.kept) << c.name << ": " << like;
        }

        // The same candidates one at a time: each kept one alone wins.
        for (size_t i = 0; i < c.originTools.size(); ++i) {
            // No other row has the code 100, so finding it in the target proves that this
            // candidate was taken. When the candidate is narrowed away the target keeps its 0, and
            // the run still reports success.
            DataStore* single = polygons(("single" + std::to_string(i)).c_str(),
                {{"o", c.originTools[i], 100, "POLYGON((1 1,2 1,2 2,1 2,1 1))"}}, c.encoding);
            DataOverlayStatics one;
            one.addOriginDataStore(single);
            one.setTargetDataStore(target);
            one.setToolLayerField("TOOL");
            one.setTargetLayFieldUpdate(true);
            ASSERT_TRUE(one.featureMatch()) << c.name;
            const bool kept = contents(target).at(1).second == 100;
            const bool expected = std::find(c.kept.begin(), c.kept.end(), static_cast<int>(i + 1)) != c.kept.end();
            EXPECT_EQ(kept, expected) << c.name << " candidate " << i;
            resetTarget();
        }
        for (DataStore*& store : m_stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        m_stores.clear();
        std::filesystem::remove(m_folder + "/data.sqlite");
    }
}

TEST_F(DataOverlayStaticsMatchTest, SelectionAndTargetUpdate)
{
    DataStore* target = polygons("target", {
        {"t1", "", 1, "POLYGON((0 0,4 0,4 4,0 4,0 0))"},
        {"t2", "", 2, "POLYGON((3 0,7 0,7 4,3 4,3 0))"},
    });
    const std::vector<MatchRow> originRows{
        {"both", "", 10, "POLYGON((2 1,5 1,5 3,2 3,2 1))"},
        {"right", "", 11, "POLYGON((6 1,6.5 1,6.5 2,6 2,6 1))"},
        {"away", "", 12, "POLYGON((30 1,31 1,31 2,30 2,30 1))"},
    };
    DataStore* first = polygons("first", originRows);
    DataStore* second = polygons("second", originRows);
    DataStore* result = polygons("result", {});
    {
        // The flags are not consulted with result stores; only the first
        // origin store has one.
        DataOverlayStatics statics;
        statics.addOriginDataStore(first);
        statics.addOriginDataStore(second);
        statics.addResultDataStore(result);
        statics.setTargetDataStore(target);
        statics.setTargetUpdateOrigin(true);
        ASSERT_TRUE(statics.featureMatch()) << LastError::text();
        const auto written = contents(result);
        // The first origin meets both targets yet is written once, and the last meets none and is
        // left out.
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written.begin()->second, std::make_pair(std::string("both"), 10));
        EXPECT_EQ(std::next(written.begin())->second, std::make_pair(std::string("right"), 11));
        EXPECT_EQ(contents(first).at(1).first, "both");
    }
    {
        // Target update: by field name, fields of the origin's own kept; the first
        // target read that meets an origin feature is written into it.
        DataStore* reordered = matchLayer("reordered", Geometries::GeometryType_Polygon, {}, Encoding_UTF8, "EXTRA");
        const int extra = reordered->GetFeatureSchema()->GetFieldIndex("EXTRA");
        ASSERT_GE(extra, 0);
        Feature feature(-1, "", reordered->GetFeatureSchema());
        // The target layer has no EXTRA field, so this value has to survive the update.
        feature.AddAttribute(extra, Variant("keep"));
        feature.AddAttribute(1, Variant("r"));
        feature.AddAttribute(3, Variant(20));
        feature.SetGeometry(wkt("POLYGON((2 1,5 1,5 3,2 3,2 1))").release(), true);
        ASSERT_GE(reordered->InsertFeature(&feature), 0);
        DataOverlayStatics statics;
        statics.addOriginDataStore(second);
        statics.addOriginDataStore(reordered);
        statics.setTargetDataStore(target);
        statics.setTargetUpdateOrigin(true);
        ASSERT_TRUE(statics.featureMatch()) << LastError::text();
        const auto updated = contents(second);
        // The first origin meets t1 and t2 and takes t1, which is read first. The second starts at
        // X 6, beyond t1, and takes t2. The third meets nothing and keeps its own values.
        EXPECT_EQ(updated.at(1), std::make_pair(std::string("t1"), 1));
        EXPECT_EQ(updated.at(2), std::make_pair(std::string("t2"), 2));
        EXPECT_EQ(updated.at(3), std::make_pair(std::string("away"), 12));
        Feature* written = reordered->GetFeature(1);
        ASSERT_NE(written, nullptr);
        ASSERT_TRUE(written->Attributemap().find(extra));
        EXPECT_EQ(std::string(written->Attributemap().at(1).toString()), "t1");
        EXPECT_EQ(std::string(written->Attributemap().at(extra).toString()), "keep");
        // The shape is carried over together with the attributes: t1 has 4 x 4 = 16, while the
        // origin's own shape had 3 x 2 = 6.
        EXPECT_NEAR(Algorithm::GeometryAlgorithm::cacGeometryArea(written->GetGeometry()), 16.0, 1e-9);
        Feature::DestroyFeature(written);
    }
}

// The blocks use the same two layers one after another and rely on a refused run writing nothing.
// Where a store is wrapped, the contents are read from the store behind the wrapper.
TEST_F(DataOverlayStaticsMatchTest, FailuresAreReported)
{
    DataStore* target = polygons("target", {{"t", "", 1, kMatchSquare}});
    DataStore* origin = polygons("origin", {{"o", "", 2, "POLYGON((1 1,2 1,2 2,1 2,1 1))"}});
    {
        DataOverlayStatics statics;
        statics.addOriginDataStore(origin);
        EXPECT_FALSE(statics.featureMatch());
        EXPECT_NE(LastError::text().find("no target store"), std::string::npos) << LastError::text();
    }
    {
        // A refused where text: the run fails and writes nothing.
        DataOverlayStatics statics;
        statics.addOriginDataStore(origin);
        statics.setTargetDataStore(target);
        // A text that the store cannot parse has to fail the whole run. TopologyOperatorFrame
        // treats such a text differently: there it just selects nothing.
        statics.addFilterSelections(origin, "KIND = = 'o'");
        EXPECT_FALSE(statics.featureMatch());
        EXPECT_NE(LastError::text().find("where text"), std::string::npos) << LastError::text();
        EXPECT_EQ(contents(target).at(1).first, "t");
    }
    {
        // A refused update of the target.
        OperatorRunSupport::RefusingStore refusing(target, 0);
        DataOverlayStatics statics;
        statics.addOriginDataStore(origin);
        statics.setTargetDataStore(&refusing);
        EXPECT_FALSE(statics.featureMatch());
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
        EXPECT_EQ(contents(target).at(1).first, "t");
    }
    {
        // A refused update of an origin layer.
        OperatorRunSupport::RefusingStore refusing(origin, 0);
        DataOverlayStatics statics;
        statics.addOriginDataStore(&refusing);
        statics.setTargetDataStore(target);
        // With this flag the writes go to the origin layer, so that is where the refusal is met.
        statics.setTargetUpdateOrigin(true);
        EXPECT_FALSE(statics.featureMatch());
        EXPECT_EQ(contents(origin).at(1).first, "o");
    }
    {
        // A refused insert into a result layer.
        DataStore* result = polygons("result", {});
        OperatorRunSupport::RefusingStore refusing(result, 0);
        DataOverlayStatics statics;
        statics.addOriginDataStore(origin);
        statics.addResultDataStore(&refusing);
        statics.setTargetDataStore(target);
        EXPECT_FALSE(statics.featureMatch());
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

} // namespace
} // namespace OverlayOpsTests
