/*
 * Exercises the three forms of DataStoreEdit::dataEntity, which write a prefix, an underscore and
 * the id of an overlapping source feature into a text field of the entities. One form takes
 * selections of both layers, one takes whole stores, and one pairs source classes with entity
 * keys. The squares are placed so that each expected name follows from the overlaps alone, with
 * feature ids counting the rows from 1. Results are read back with column after the call; in the
 * form with classes this goes through the caller's pointer, because that call may put another
 * store behind it.
 */
#include "EditTestSupport.h"

#include <OverlayOps/edit/DataStoreEdit.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataStoreEdit;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The lowest corner is (x, y), so square(10, 0, 2) spans (10 0, 12 2). The first corner is
// repeated at the end because a WKT polygon ring has to be closed.
std::string square(double x, double y, double size)
{
    const std::string x0 = std::to_string(x), y0 = std::to_string(y);
    const std::string x1 = std::to_string(x + size), y1 = std::to_string(y + size);
    return "POLYGON ((" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0 + " " + y1 +
           ", " + x0 + " " + y0 + "))";
}

class DataStoreEditEntityTest : public EditTest {
protected:
    DataStoreEditEntityTest() : EditTest("overlayeditentity") {}

    // Seventeen source squares: 17 covers (0 0, 10 10), 3 covers (20 0,
    // 30 10) and 9 (25 0, 35 10), which overlap; the others lie far away.
    DataStore* sources(const std::string& name)
    {
        std::vector<Row> rows;
        // Rows go in by ascending fid, so id and label agree: the ninth row is feature 9 with
        // LABEL "s9". Inserting or reordering rows would change the numbers in the expected names.
        for (int fid = 1; fid <= 17; ++fid) {
            // The default place keeps a source clear of the entities: fid 1 starts at (1000 1000),
            // while the farthest entity ends at (101 101).
            std::string geometry = square(1000.0 * fid, 1000.0, 10);
            if (fid == 17)
                geometry = square(0, 0, 10);
            else if (fid == 3)
                geometry = square(20, 0, 10);
            else if (fid == 9)
                geometry = square(25, 0, 10);
            rows.push_back({geometry, {"s" + std::to_string(fid)}});
        }
        return layer(name.c_str(), Geometries::GeometryType_Polygon, {{"LABEL", DataType_String}}, rows);
    }

    // Entities, each NAME "old": 1 inside source 17, 2 far from every
    // source, 3 inside both 3 and 9, 4 touching 17 along an edge only, 5
    // inside 17 again.
    DataStore* entities(const std::string& name)
    {
        // Entity 3 spans x 27 to 28, within the strip from 25 to 30 that sources 3 and 9 share.
        // Entity 4 meets source 17 only on the line x = 10, from y 0 to 2.
        return layer(name.c_str(), Geometries::GeometryType_Polygon, {{"NAME", DataType_String}},
                     {{square(1, 1, 1), {"old"}},
                      {square(100, 100, 1), {"old"}},
                      {square(27, 1, 1), {"old"}},
                      {square(10, 0, 2), {"old"}},
                      {square(5, 5, 1), {"old"}}});
    }
};

// The form with selections: which source names which selected entity, the
// last source taken wins, and a geometry kind asks the overlap for it.
TEST_F(DataStoreEditEntityTest, SelectionsNameOverlappingEntities)
{
    const struct {
        const char* what;
        std::vector<int> entitySelection;
        // The order of this list decides the name. Entity 3 lies in sources 3 and 9, so {17, 3, 9}
        // ends with R_9 and {9, 3} with R_3.
        std::vector<int> sourceSelection;
        // A null prefix and an empty one give the same name, and the underscore stays: "_17".
        const char* prefix;
        // Kind 0 accepts the area overlap of entity 1 as well as the edge contact of entity 4.
        // With source 17 alone, kind 4 names only entity 1, kind 2 only entity 4, and kind 1
        // neither; that last call still returns true.
        int kind;
        // Holds one text for each of the five entities in id order, selected or not, so a write
        // outside the selection shows up as a changed "old".
        Texts expected;
    } cases[] = {
        {"kind 0", {1, 2, 3, 4}, {17, 3, 9}, "R", 0, {"R_17", "old", "R_9", "R_17", "old"}},
        {"the last source taken wins", {1, 2, 3, 4, 5}, {9, 3}, "R", 0, {"old", "old", "R_3", "old", "old"}},
        {"a line overlap asked for", {1, 2, 3, 4}, {17}, "R", 2, {"old", "old", "old", "R_17", "old"}},
        {"an area overlap asked for", {1, 2, 3, 4}, {17}, "R", 4, {"R_17", "old", "old", "old", "old"}},
        {"a point overlap asked for", {1, 2, 3, 4}, {17}, "R", 1, {"old", "old", "old", "old", "old"}},
        {"empty prefix", {1, 4}, {17}, "", 0, {"_17", "old", "old", "_17", "old"}},
        {"null prefix", {1, 4}, {17}, nullptr, 0, {"_17", "old", "old", "_17", "old"}},
    };
    DataStore* source = sources("sources");
    ASSERT_NE(source, nullptr);
    int round = 0;
    for (const auto& c : cases) {
        // Each case needs a new entity layer, because the names written by one round would hide
        // the "old" that the next one expects. The source layer is shared by all rounds.
        DataStore* entity = entities("entities" + std::to_string(round++));
        ASSERT_NE(entity, nullptr);
        Ids entitySelection;
        for (int id : c.entitySelection)
            entitySelection.push_back(id);
        Ids sourceSelection;
        for (int id : c.sourceSelection)
            sourceSelection.push_back(id);
        // Capturing has to be ended by GetCapturedStdout before the next round starts it again,
        // since only one capture of stdout can be active at a time.
        CaptureStdout();
        EXPECT_TRUE(DataStoreEdit::dataEntity(entity, entitySelection, "NAME", source, sourceSelection, c.prefix,
                                              c.kind))
            << c.what;
        EXPECT_EQ(GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(column(entity, "NAME"), c.expected) << c.what;
        // The caller's selection must come back with as many ids as it went in with.
        EXPECT_EQ(entitySelection.size(), c.entitySelection.size()) << c.what;
    }
}

// The whole-stores form names every entity, by the sources in ascending id
// order; more than 512 sources are all taken, batch after batch.
TEST_F(DataStoreEditEntityTest, WholeStoresNameEveryEntityBatchAfterBatch)
{
    DataStore* source = sources("sources");
    DataStore* entity = entities("entities");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(entity, nullptr);
    ASSERT_TRUE(DataStoreEdit::dataEntity(entity, "NAME", source, "R", 0));
    // Ascending source order gives entity 3 the name R_9, since 9 comes after 3. Entity 5 is named
    // here too, as no selection leaves it out.
    EXPECT_EQ(column(entity, "NAME"), (Texts{"R_17", "old", "R_9", "R_17", "R_17"}));

    // 600 nested squares all cover the one entity.
    std::vector<Row> rows;
    // Square i spans (-i -i, i+1 i+1), so even the smallest, (0 0, 1 1), contains the entity at
    // (0.25 0.25, 0.75 0.75). With each source matching, the name tells which one was taken last.
    for (int i = 0; i < 600; ++i)
        rows.push_back({square(-i, -i, 2 * i + 1), {"n"}});
    DataStore* many = layer("many", Geometries::GeometryType_Polygon, {{"LABEL", DataType_String}}, rows);
    DataStore* one = layer("one", Geometries::GeometryType_Polygon, {{"NAME", DataType_String}},
                           {{square(0.25, 0.25, 0.5), {"old"}}});
    ASSERT_NE(many, nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(DataStoreEdit::dataEntity(one, "NAME", many, "N", 0));
    // Stopping after the first batch of 512 would leave N_512.
    EXPECT_EQ(column(one, "NAME"), (Texts{"N_600"}));
    Ids all = one->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
    Ids reversed;
    // Descending ids separate the order of the selection from the order of the ids: source 1 is
    // now last, in the second batch. Sorting the ids on the way would give M_600 instead of M_1.
    for (int id = 600; id >= 1; --id)
        reversed.push_back(id);
    ASSERT_TRUE(DataStoreEdit::dataEntity(one, all, "NAME", many, reversed, "M", 0));
    EXPECT_EQ(column(one, "NAME"), (Texts{"M_1"}));
}

// Every refusal gives false, prints nothing, says why and writes nothing.
TEST_F(DataStoreEditEntityTest, RefusalsLeaveTheStoreUnchanged)
{
    DataStore* source = sources("sources");
    DataStore* entity = entities("entities");
    DataStore* empty = layer("empty", Geometries::GeometryType_Polygon, {{"LABEL", DataType_String}}, {});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(empty, nullptr);
    DataStore* none = nullptr;
    Ids all = idRange(1, 5);
    Ids allSources = idRange(1, 17);
    Ids nothing;
    Names pairs = names({"s17", "x"});
    Names noPairs;
    const struct {
        const char* what;
        // The lambdas capture by reference and run only inside the loop, so all cases work on the
        // same stores and a stray write by one of them remains visible until the checks after the
        // loop.
        std::function<bool()> run;
    } cases[] = {
        {"no entity store", [&] { return DataStoreEdit::dataEntity(none, all, "NAME", source, allSources, "R", 0); }},
        {"no source store", [&] { return DataStoreEdit::dataEntity(entity, all, "NAME", nullptr, allSources, "R", 0); }},
        {"empty entity selection",
         [&] { return DataStoreEdit::dataEntity(entity, nothing, "NAME", source, allSources, "R", 0); }},
        {"empty source selection", [&] { return DataStoreEdit::dataEntity(entity, all, "NAME", source, nothing, "R", 0); }},
        {"missing field", [&] { return DataStoreEdit::dataEntity(entity, all, "Q", source, allSources, "R", 0); }},
        {"whole stores, missing field", [&] { return DataStoreEdit::dataEntity(entity, "Q", source, "R", 0); }},
        {"whole stores, no entity store", [&] { return DataStoreEdit::dataEntity(none, "NAME", source, "R", 0); }},
        {"whole stores, source without features", [&] { return DataStoreEdit::dataEntity(entity, "NAME", empty, "R", 0); }},
        {"classes, no pairs",
         [&] { return DataStoreEdit::dataEntity(entity, "NAME", "NAME", source, "LABEL", noPairs, 0); }},
        {"classes, no source store",
         [&] { return DataStoreEdit::dataEntity(entity, "NAME", "NAME", nullptr, "LABEL", pairs, 0); }},
    };
    for (const auto& c : cases) {
        // Clearing first makes sure that the message found below comes from this case and not from
        // the one before.
        StoreCore::LastError::clear();
        CaptureStdout();
        EXPECT_FALSE(c.run()) << c.what;
        EXPECT_EQ(GetCapturedStdout(), "") << c.what;
        EXPECT_NE(StoreCore::LastError::text().find(" on layer "), std::string::npos)
            << c.what << ": " << StoreCore::LastError::text();
    }
    EXPECT_EQ(column(entity, "NAME"), (Texts{"old", "old", "old", "old", "old"}));
    // An index of -1 means there is no such field: refusing the unknown name must not add it to
    // the schema.
    EXPECT_EQ(entity->GetFeatureSchema()->GetFieldIndex("Q"), -1);
}

// The form with classes: each class of the source names the entities whose
// key holds the value paired with it, with the class text as prefix. The
// entity field does not exist yet and is added first.
TEST_F(DataStoreEditEntityTest, ClassesNameTheEntitiesOfTheirKey)
{
    // Sources: 1 class A at (0 0), 2 class B at (20 0), 3 class C at (40 0),
    // 4 class A at (60 0).
    DataStore* source = layer("classes", Geometries::GeometryType_Polygon, {{"CLASS", DataType_String}},
                              {{square(0, 0, 10), {"A"}},
                               {square(20, 0, 10), {"B"}},
                               {square(40, 0, 10), {"C"}},
                               {square(60, 0, 10), {"A"}}});
    ASSERT_NE(source, nullptr);
    const struct {
        const char* what;
        // Texts alternate between class and key, and a class left without a key at the end, such
        // as "C", names nothing. For {"A", "1", "A", "5"} the first pair of a class counts: entity
        // 5 has key 5 and lies in source 4 of class A, yet stays "-". Both key and place must fit,
        // so entity 4, key 1 but inside class B, is not named by A. The quoted key must be
        // compared as plain text; read as a condition, it would name entities 2, 4 and 7, which
        // lie in source 2.
        std::vector<const char*> pairs;
        Texts expected;
    } cases[] = {
        // Entities by key: 1 in source 1, 2 in 2, 3 in 3, 1 in 2, 5 in 4,
        // 1 in 4, it's in 2.
        {"A, 1, B, 2, C", {"A", "1", "B", "2", "C"}, {"A_1", "B_2", "-", "-", "-", "A_4", "-"}},
        {"A, 1, A, 5", {"A", "1", "A", "5"}, {"A_1", "-", "-", "-", "-", "A_4", "-"}},
        {"a key with an apostrophe", {"B", "it's"}, {"-", "-", "-", "-", "-", "-", "B_2"}},
        {"a key made to match every entity", {"B", "x' OR '1'='1"}, {"-", "-", "-", "-", "-", "-", "-"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        DataStore* created = layer(("entities" + std::to_string(round++)).c_str(), Geometries::GeometryType_Polygon,
                                   {{"KEY", DataType_String}},
                                   {{square(1, 1, 1), {"1"}},
                                    {square(21, 1, 1), {"2"}},
                                    {square(41, 1, 1), {"3"}},
                                    {square(23, 1, 1), {"1"}},
                                    {square(61, 1, 1), {"5"}},
                                    {square(63, 1, 1), {"1"}},
                                    {square(25, 1, 1), {"it's"}}});
        ASSERT_NE(created, nullptr);
        // A reference to the fixture's own slot, not a copy of the pointer: if the call replaces
        // the store, m_stores follows. From here on the store is used through held and no longer
        // through created.
        DataStore*& held = m_stores.back();
        Names pairs;
        for (const char* text : c.pairs)
            pairs.push_back(text);
        CaptureStdout();
        ASSERT_TRUE(DataStoreEdit::dataEntity(held, "KEY", "ENTITY", source, "CLASS", pairs, 0)) << c.what;
        EXPECT_EQ(GetCapturedStdout(), "") << c.what;
        // Fetched after the call, because the call adds the ENTITY field.
        const FeatureSchema* schema = held->GetFeatureSchema();
        const int added = schema->GetFieldIndex("ENTITY");
        // This has to come before the casts below, which would turn an index of -1 into a huge
        // unsigned number.
        ASSERT_GE(added, 0) << c.what;
        EXPECT_EQ(schema->GetField(static_cast<uint64_t>(added))->Datatype(), DataType_String);
        EXPECT_EQ(schema->GetField(static_cast<uint64_t>(added))->Length(), 32);
        EXPECT_EQ(column(held, "ENTITY"), c.expected) << c.what;
    }
}

// Adding the name field to a shapefile rewrites its table and opens the
// layer again: the names go into the store the caller's pointer now names.
TEST_F(DataStoreEditEntityTest, ClassesFollowAShapefileReplacedByTheAddedField)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* source = layer("classes", Geometries::GeometryType_Polygon, {{"CLASS", DataType_String}},
                              {{square(0, 0, 10), {"A"}}, {square(20, 0, 10), {"B"}}});
    ASSERT_NE(source, nullptr);
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
    DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, (m_folder + "/entities.shp").c_str(), "entities", schema.get(), "",
        SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(store, nullptr);
    m_stores.push_back(store);
    // Taken after push_back, so that it names the slot of the shapefile store and not that of the
    // source layer.
    DataStore*& held = m_stores.back();
    for (const auto& entity : {std::make_pair(1.0, "1"), std::make_pair(21.0, "2")}) {
        Feature feature(-1, "", held->GetFeatureSchema());
        // Key 2 is the NAME field, as the last check of this test confirms by reading "1" and "2"
        // from it.
        feature.AddAttribute(2, Variant(entity.second));
        // The release() call ends the smart pointer's ownership, so the geometry is not deleted at
        // the end of this statement while the feature still uses it.
        feature.SetGeometry(wkt(square(entity.first, 1, 1)).release(), true);
        ASSERT_GE(held->InsertFeature(&feature), 0);
    }
    Names pairs = names({"A", "1", "B", "2"});
    ASSERT_TRUE(DataStoreEdit::dataEntity(held, "NAME", "ENTITY", source, "CLASS", pairs, 0));
    EXPECT_EQ(column(held, "ENTITY"), (Texts{"A_1", "B_2"}));
    // The values that were in the table before the rewrite must still be there afterwards.
    EXPECT_EQ(column(held, "NAME"), (Texts{"1", "2"}));
}

} // namespace
