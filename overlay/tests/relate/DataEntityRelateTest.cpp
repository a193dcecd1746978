// The entity relation: completing the selections, relate and intersect
// modes with their rules, the records, and the four write-backs.

#include "RelateTestSupport.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/relate/DataEntityRelate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <functional>
#include <map>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataEntityRelate;

// One entry per entity that has related features: its id and the ids of the need-entities, in
// recorded order.
typedef std::vector<std::pair<int, std::vector<int> > > EntityRelateRecords;

// The operator returns two parallel lists, where lists[i] belongs to fids[i]. Joining them lets a
// test compare ids and order in a single EXPECT_EQ.
EntityRelateRecords entityRelateRecordsOf(const DataEntityRelate& op)
{
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<StoreCoreVectorT<int> > lists;
    op.getEntityResult(fids, lists);
    EntityRelateRecords records;
    for (size_t i = 0; i < fids.size(); ++i)
        records.push_back({fids[i], ids(lists[i])});
    return records;
}

// The text of the named field of each feature, by FID ("-" without value).
std::map<int, std::string> entityRelateValues(DataStore* store, const char* field)
{
    std::map<int, std::string> values;
    // A field that is not in the layer gives a negative index, and then every feature reads as
    // "-". To tell a missing field from an empty one, a test has to look at the schema itself.
    const int index = store->GetFeatureSchema()->GetFieldIndex(field);
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
        const char* text = index >= 0 && feature.Attributemap().find(index)
            ? feature.Attributemap().at(index).toString() : nullptr;
        values[fid] = text != nullptr ? text : "-";
        return true;
    }));
    return values;
}

class DataEntityRelateTest : public RelateLayerTest {
protected:
    // One entity square 0..10; need-entity squares: 1 inside, 2 half inside
    // on the right, 3 far away, 4 half inside on the left.
    DataStore* entities() { return layer("entity", {{"E", relateRect(0, 0, 10, 10)}}); }
    // Share of each square inside the entity: 4 of 4 for the first, 8 of 16 for the second, 0 for
    // the third and 2 of 4 for the fourth. The two exact halves are what the ratio cases below
    // rest on.
    DataStore* needs()
    {
        return layer("need", {{"inside", relateRect(2, 2, 4, 4)},
                              {"right", relateRect(8, 0, 12, 4)},
                              {"far", relateRect(20, 20, 22, 22)},
                              {"left", relateRect(-1, 5, 1, 7)}});
    }
    // The stores must be set before the filters, which select from them. Where texts, spatial
    // filters and given selections have to be set before this call, or they come too late for the
    // selections made here.
    static void prepare(DataEntityRelate& op, DataStore* entity, DataStore* need)
    {
        op.setDataStore_Entity(entity);
        op.setDataStore_NeedEntity(need);
        op.dealEntityFilter();
        op.dealNeedEntityFilter();
    }
};

TEST_F(DataEntityRelateTest, RelationRules)
{
    struct Case {
        const char* name;
        // Runs on a fresh operator before prepare(), so it can set rules as well as filters.
        std::function<void(DataEntityRelate&)> setup;
        std::vector<int> related; // of entity 1; empty: no record
    };
    // The relation is read from the need-entity to the entity: Contains asks whether a need-entity
    // holds the entity, Within whether it lies inside it. That is why the default finds nothing
    // and Within finds square 1.
    const std::vector<Case> cases = {
        {"default operation Contains: no need-entity holds the entity", [](DataEntityRelate&) {}, {}},
        {"type -1 hands over to the operation",
         [](DataEntityRelate& op) { op.setRelateRule(StoreCore::SpatialOperations_Within); }, {1}},
        {"a pattern beats the association type",
         [](DataEntityRelate& op) {
             op.setRelateRule(DataEntityRelate::SpatialAssociationType_Intersects);
             // This is the DE-9IM pattern for "within": the interiors meet, and neither interior
             // nor boundary of the need-entity reaches outside the entity. The type set just
             // before would give 1, 2 and 4, so a result of 1 alone shows that the pattern
             // decides.
             op.setRelateRule("T*F**F***");
         },
         {1}},
        {"association type Intersects", [](DataEntityRelate& op) {
             op.setRelateRule(DataEntityRelate::SpatialAssociationType_Intersects); }, {1, 2, 4}},
        {"buffer 0 relates the geometry itself",
         [](DataEntityRelate& op) {
             op.setRelateRule(StoreCore::SpatialOperations_Intersects);
             // Zero must behave like no buffer and not leave an empty shape, so the three squares
             // meeting the entity are still found.
             op.setFilterEntityBuffer(0);
         },
         {1, 2, 4}},
        {"a negative buffer is applied",
         [](DataEntityRelate& op) {
             op.setRelateRule(StoreCore::SpatialOperations_Intersects);
             // The entity shrinks to 1.5..8.5. Square 4 ends at x = 1 and drops out, while square
             // 2 starts at x = 8 and still meets it.
             op.setFilterEntityBuffer(-1.5);
         },
         {1, 2}},
        {"type 3 with ratio 0.4", [](DataEntityRelate& op) {
             op.setRelateRule(DataEntityRelate::SpatialAssociationType_Area);
             // The halves have a ratio of 0.5, which passes 0.4.
             op.setIntersectGeoAreaRatio(0.4); }, {1, 2, 4}},
        {"type 4 agrees with type 3", [](DataEntityRelate& op) {
             op.setRelateRule(DataEntityRelate::SpatialAssociationType_Length);
             // For polygons the length type gives the same answer as the area type, and it is the
             // area ratio that is set here too.
             op.setIntersectGeoAreaRatio(0.4); }, {1, 2, 4}},
        {"type 3 with ratio 0.6", [](DataEntityRelate& op) {
             op.setRelateRule(DataEntityRelate::SpatialAssociationType_Area);
             // Now the halves at 0.5 fall short, and square 1 with a ratio of 1 remains.
             op.setIntersectGeoAreaRatio(0.6); }, {1}},
        {"type 5 relates nothing", [](DataEntityRelate& op) {
             // The cast hands over a number in place of a named type. The run is expected to end
             // without records rather than fall back to another rule.
             op.setRelateRule(static_cast<DataEntityRelate::SpatialAssociationType>(5)); }, {}},
        {"intersect mode: every polygon sharing area", [](DataEntityRelate& op) {
             // Square 3 shares no area with the entity and is left out; the other three qualify
             // however small their share.
             op.setIntersectGeometryType(0); }, {1, 2, 4}},
        {"intersect mode, area ratio 0.5: half inside is not more than half", [](DataEntityRelate& op) {
             op.setIntersectGeometryType(0);
             // The comparison is strict: 8 / 16 and 2 / 4 are exactly 0.5 and so are not enough.
             op.setIntersectGeoAreaRatio(0.5); }, {1}},
        {"intersect mode asking for points: polygons share none", [](DataEntityRelate& op) {
             op.setIntersectGeometryType(1); }, {}},
        {"the need-entity where text selects nothing", [](DataEntityRelate& op) {
             op.setRelateRule(StoreCore::SpatialOperations_Intersects);
             // An empty selection must stay empty. If it were taken as "no filter", the record
             // would list 1, 2 and 4.
             op.setAttributeFilter_NeedEntity("TAG = 'none'"); }, {}},
        {"the need-entity where text narrows", [](DataEntityRelate& op) {
             op.setRelateRule(StoreCore::SpatialOperations_Intersects);
             // Square 2 is filtered out, and the record keeps the layer's own ids, 1 and 4, not
             // positions within the selection.
             op.setAttributeFilter_NeedEntity("TAG <> 'right'"); }, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataEntityRelate op;
        // The setup comes before prepare() because the where texts are used when the selections
        // are made.
        c.setup(op);
        prepare(op, entities(), needs());
        op.dealEntityRelate();
        // An entity without related features has no record at all, as opposed to a record with an
        // empty list.
        const EntityRelateRecords expected
            = c.related.empty() ? EntityRelateRecords() : EntityRelateRecords{{1, c.related}};
        EXPECT_EQ(entityRelateRecordsOf(op), expected);
    }
}

TEST_F(DataEntityRelateTest, SelectionsAndRecords)
{
    DataStore* entity = layer("entity", {{"A", relateRect(0, 0, 10, 10)}, {"B", relateRect(20, 20, 30, 30)}});
    DataStore* need = needs();
    DataEntityRelate op;
    op.setRelateRule(StoreCore::SpatialOperations_Intersects);
    // A caller-given selection survives the filter, whatever it asks.
    op.setEntityFilter(idList({2}));
    // This text would select entity 1. Since entity 2 is still selected afterwards, the given
    // selection has precedence over the where text.
    op.setAttributeFilter_Entity("TAG = 'A'");
    prepare(op, entity, need);
    EXPECT_EQ(ids(op.getEntityFilter()), std::vector<int>({2}));
    EXPECT_EQ(ids(op.getNeedEntityFilter()), std::vector<int>({1, 2, 3, 4}));
    op.dealEntityRelate();
    // Entity 2 covers 20..30 and of the four squares meets just the far one, at 20..22.
    EXPECT_EQ(entityRelateRecordsOf(op), EntityRelateRecords({{2, {3}}}));
    // A second run appends a second set.
    op.dealEntityRelate();
    // Records are not cleared between runs, so a caller who runs twice on one operator sees each
    // pair twice.
    EXPECT_EQ(entityRelateRecordsOf(op), EntityRelateRecords({{2, {3}}, {2, {3}}}));

    // A spatial filter of the need-entity layer.
    DataEntityRelate filtered;
    filtered.setRelateRule(StoreCore::SpatialOperations_Intersects);
    // The window spans x 7..13 and y -1..5. It takes in square 2 (8..12, 0..4), while squares 1
    // and 4 end at x = 4 and x = 1, and square 3 starts at x = 20.
    auto window = wkt(relateRect(7, -1, 13, 5));
    // The operator gets a plain pointer, so the window has to outlive the prepare() call that
    // applies it.
    filtered.setSpatialFilter_NeedEntity(window.get(), StoreCore::SpatialOperations_Intersects);
    prepare(filtered, entity, need);
    EXPECT_EQ(ids(filtered.getNeedEntityFilter()), std::vector<int>({2}));
    filtered.dealEntityRelate();
    // Both entities are selected in this run, but B does not meet square 2 and therefore leaves no
    // record.
    EXPECT_EQ(entityRelateRecordsOf(filtered), EntityRelateRecords({{1, {2}}}));

    // No records without a need-entity layer; no selection, no record.
    DataEntityRelate alone;
    // The need-entity store is left unset, and the run must cope with that by recording nothing.
    alone.setDataStore_Entity(entity);
    alone.dealEntityFilter();
    alone.dealEntityRelate();
    EXPECT_TRUE(entityRelateRecordsOf(alone).empty());
}

TEST_F(DataEntityRelateTest, IntersectModeOnLinesAndPoints)
{
    DataStore* entity = entities();
    // Half inside (5 of 10), wholly inside, 8 of 12 inside, zero length.
    DataStore* lines = layer("lines", {{"half", "LINESTRING (5 5, 15 5)"},
                                       {"inside", "LINESTRING (5 2, 9 2)"},
                                       {"most", "LINESTRING (2 8, 14 8)"},
                                       {"zero", "LINESTRING (3 3, 3 3)"}},
        Geometries::GeometryType_LineString);
    {
        DataEntityRelate op;
        op.setIntersectGeometryType(0);
        // The share is inside length over the line's own length: 5 / 10 is exactly 0.5 and not
        // enough, 4 / 4 and 8 / 12 pass. The zero-length line has no usable share and must not be
        // related, although it lies inside the entity.
        op.setIntersectGeoLengthRatio(0.5);
        prepare(op, entity, lines);
        op.dealEntityRelate();
        EXPECT_EQ(entityRelateRecordsOf(op), EntityRelateRecords({{1, {2, 3}}}));
    }
    // A point layer: only the feature of the point nearest the entity's
    // delegate point, though several meet the buffer.
    DataStore* points = layer("points", {{"corner", "POINT (1 1)"},
                                         {"middle", "POINT (5.2 5.1)"},
                                         {"edge", "POINT (9 9)"},
                                         {"outside", "POINT (10.5 5)"}},
        Geometries::GeometryType_Point);
    DataEntityRelate op;
    op.setIntersectGeometryType(0);
    // The buffer carries the entity to x = 11, so "outside" at 10.5 is a candidate as well.
    // Measured from the centre (5, 5), "middle" is about 0.22 away and the others more than 5, so
    // feature 2 is the one recorded.
    op.setFilterEntityBuffer(1);
    prepare(op, entity, points);
    op.dealEntityRelate();
    EXPECT_EQ(entityRelateRecordsOf(op), EntityRelateRecords({{1, {2}}}));
}

TEST_F(DataEntityRelateTest, FlagsOnBothLayers)
{
    // Entity 12 is the only one meeting need-entities 3, 7 and 9.
    RelateRows entityRows;
    // Eleven distant entities come first so that the related one gets id 12. A flag of two digits
    // shows that the id is written in full.
    for (int i = 1; i <= 11; ++i)
        entityRows.push_back({"far", relateRect(100 * i, 100, 100 * i + 1, 101)});
    entityRows.push_back({"E", relateRect(0, 0, 10, 10)});
    RelateRows needRows;
    // Squares 3, 7 and 9 start at x = 1.5, 3.5 and 4.5, are 0.4 wide and lie inside the entity;
    // the others start beyond x = 50.
    for (int i = 1; i <= 9; ++i)
        needRows.push_back({"n", i == 3 || i == 7 || i == 9 ? relateRect(i * 0.5, 1, i * 0.5 + 0.4, 2)
                                                            : relateRect(50 + i, 50, 50.5 + i, 51)});
    // The need-entity side receives the id of its entity, and the entity side the list of its
    // need-entities.
    struct Case {
        const char* prefix;
        const char* needText;
        const char* entityText;
    };
    // The prefix and its underscore stand once before the whole list, not before each id. Null and
    // an empty prefix both leave the bare ids, without an underscore.
    for (const Case& c : std::vector<Case>{{"road", "road_12", "road_3,7,9"}, {nullptr, "12", "3,7,9"},
                                            {"", "12", "3,7,9"}}) {
        SCOPED_TRACE(c.prefix != nullptr ? c.prefix : "null");
        DataStore* entity = layer("entity", entityRows);
        DataStore* need = layer("need", needRows);
        DataEntityRelate op;
        op.setRelateRule(StoreCore::SpatialOperations_Within);
        prepare(op, entity, need);
        op.dealEntityRelate();
        // The flags are written from these records, so the case stops here if they are wrong.
        ASSERT_EQ(entityRelateRecordsOf(op), EntityRelateRecords({{12, {3, 7, 9}}}));
        ASSERT_TRUE(op.flagEntityResult("FLAG", c.prefix)) << LastError::text();
        ASSERT_TRUE(op.flagEntityResult_Entity("FLAGS", c.prefix)) << LastError::text();
        // Reading goes through the store the operator holds now, so the check does not depend on
        // whether the write kept the store object passed in.
        const auto needFlags = entityRelateValues(op.getDataStore_NeedEntity(), "FLAG");
        // Need-entities without a record must stay without a value, not get an empty prefix or a
        // zero.
        for (int fid = 1; fid <= 9; ++fid)
            EXPECT_EQ(needFlags.at(fid), fid == 3 || fid == 7 || fid == 9 ? c.needText : "-") << fid;
        const auto entityFlags = entityRelateValues(op.getDataStore_Entity(), "FLAGS");
        EXPECT_EQ(entityFlags.at(12), c.entityText);
        EXPECT_EQ(entityFlags.at(1), "-");
        // A second write finds the field there and rewrites the same values.
        ASSERT_TRUE(op.flagEntityResult("FLAG", c.prefix)) << LastError::text();
        EXPECT_EQ(entityRelateValues(op.getDataStore_NeedEntity(), "FLAG"), needFlags);
    }
}

TEST_F(DataEntityRelateTest, AttributeCopiesAndGeometryReplacement)
{
    typedef StoreCoreVectorT<std::string> Names;
    auto names = [](std::initializer_list<const char*> list) {
        Names out;
        for (const char* n : list)
            out.push_back(n);
        return out;
    };
    struct Case {
        const char* name;
        // Bit 0 makes the write-back replace entity geometry instead of writing attributes.
        unsigned char mode;
        Names needFields;
        Names entityFields;
        // Whether ETAG is in the need-entity schema afterwards, even if no values were written to
        // it.
        bool fieldsAdded;
        std::string copied; // the ETAG of need-entity 1 ("-": none)
        // Whether entity 1 ends up with the shape of its nearest related need-entity.
        bool replaced;
    };
    // The second case is stopped by the list lengths, 2 against 1, before a field is added. In the
    // third the lists are equally long, but MISSING is not in the entity layer, so the fields
    // found no longer pair up: ETAG is added and stays without values.
    const std::vector<Case> cases = {
        {"the entity value copied", 0, names({"ETAG"}), names({"TAG"}), true, "E", false},
        {"lists of unequal length write nothing", 0, names({"ETAG", "X"}), names({"TAG"}), false, "-", false},
        {"unequal found fields insert the copies and write no values", 0, names({"ETAG", "TAG"}),
         names({"TAG", "MISSING"}), true, "-", false},
        {"mode bit 0 replaces the geometry instead", 1, names({"ETAG"}), names({"TAG"}), false, "-", true},
    };
    // Numbered layer names give each case its own pair, since a case may add a field or replace a
    // geometry.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        DataStore* entity = layer("entity" + std::to_string(round), {{"E", relateRect(0, 0, 10, 10)}});
        DataStore* need = layer("need" + std::to_string(round),
            {{"near", relateRect(4, 4, 6, 6)}, {"off", relateRect(8, 8, 12, 12)}});
        DataEntityRelate op;
        op.setRelateRule(StoreCore::SpatialOperations_Intersects);
        op.setProcessMode(c.mode);
        prepare(op, entity, need);
        op.dealEntityRelate();
        // The case table is const, so the call works on local copies that it may change.
        Names needFields = c.needFields;
        Names entityFields = c.entityFields;
        // True is expected in all four cases: lists or fields that do not pair up lead to nothing
        // being copied, not to a failure.
        EXPECT_TRUE(op.needEntityUpdateEntity(needFields, entityFields)) << LastError::text();
        DataStore* updated = op.getDataStore_NeedEntity();
        EXPECT_EQ(updated->GetFeatureSchema()->GetFieldIndex("ETAG") >= 0, c.fieldsAdded);
        if (c.fieldsAdded) {
            EXPECT_EQ(entityRelateValues(updated, "ETAG").at(1), c.copied);
        }
        // GetFeature() hands out a feature that the caller has to destroy, and the deleter does so
        // even when an ASSERT leaves the test early.
        std::unique_ptr<Feature, void (*)(Feature*)> written(
            op.getDataStore_Entity()->GetFeature(1), Feature::DestroyFeature);
        ASSERT_NE(written, nullptr);
        const double area = Algorithm::GeometryAlgorithm::cacGeometryArea(written->GetGeometry());
        // The nearest related one (by representative points) is "near".
        EXPECT_DOUBLE_EQ(area, c.replaced ? 4.0 : 100.0);
    }
    // The flags under mode bit 0 replace geometries too and add no field.
    DataStore* entity = layer("entity", {{"E", relateRect(0, 0, 10, 10)}});
    DataStore* need = layer("need", {{"near", relateRect(4, 4, 6, 6)}});
    DataEntityRelate op;
    op.setRelateRule(StoreCore::SpatialOperations_Intersects);
    // Mode 1 sets bit 0. Both flag calls still return true, so a caller cannot tell from the
    // result that no flag was written; the schema checks below show it.
    op.setProcessMode(1);
    prepare(op, entity, need);
    op.dealEntityRelate();
    EXPECT_TRUE(op.flagEntityResult("FLAG", nullptr));
    EXPECT_TRUE(op.flagEntityResult_Entity("FLAG", nullptr));
    EXPECT_LT(op.getDataStore_NeedEntity()->GetFeatureSchema()->GetFieldIndex("FLAG"), 0);
    EXPECT_LT(op.getDataStore_Entity()->GetFeatureSchema()->GetFieldIndex("FLAG"), 0);
}

// A need-entity layer in the local code page: the copied entity field goes
// in under the converted need-entity name, where the values are then found.
TEST_F(DataEntityRelateTest, CopiedFieldNamesInTheNeedEntityCodePage)
{
    const std::string name = "\xE5\x90\x8D\xE7\xA7\xB0"; // "name" in Chinese, UTF-8
    const std::string local = OverlayOps::stringFromUTF8(name.c_str(), Encoding_ASCII);
    // If the conversion fails or changes nothing, the two names cannot be told apart and the test
    // would prove nothing, so it is skipped.
    if (local.empty() || local == name)
        GTEST_SKIP() << "the data code page is UTF-8 or cannot hold the name";
    DataStore* entity = layer("entity", {{"E", relateRect(0, 0, 10, 10)}});
    // The shape text comes from a temporary string that lives until the end of this statement.
    // Moving the row into a variable of its own would leave it with a dangling pointer.
    DataStore* need = matchTextLayer("gbkneed", Geometries::GeometryType_Polygon, {"TAG"},
        {{{"n"}, relateRect(4, 4, 6, 6).c_str()}}, Encoding_ASCII);
    ASSERT_NE(need, nullptr);
    DataEntityRelate op;
    op.setRelateRule(StoreCore::SpatialOperations_Intersects);
    prepare(op, entity, need);
    op.dealEntityRelate();
    StoreCoreVectorT<std::string> needFields;
    // The caller passes the UTF-8 name; the conversion to the layer's code page is left to the
    // operator.
    needFields.push_back(name);
    StoreCoreVectorT<std::string> entityFields;
    entityFields.push_back("TAG");
    ASSERT_TRUE(op.needEntityUpdateEntity(needFields, entityFields)) << LastError::text();
    DataStore* updated = op.getDataStore_NeedEntity();
    // The field must exist under the converted name alone. Finding the UTF-8 name here would mean
    // that it was added unconverted.
    EXPECT_LT(updated->GetFeatureSchema()->GetFieldIndex(name.c_str()), 0);
    ASSERT_GE(updated->GetFeatureSchema()->GetFieldIndex(local.c_str()), 0);
    // The value check shows that the write looks the field up by the converted name too; adding it
    // under one name and searching under the other would leave "-".
    EXPECT_EQ(entityRelateValues(updated, local.c_str()).at(1), "E");
}

} // namespace
} // namespace OverlayOpsTests
