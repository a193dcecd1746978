/*
 * Checks how Identifier splits a qualified name into schema, scope and name, how
 * IdentifierCollection finds identifiers by text, and the fixed names of SpatialLayerMeta. The
 * collection tests run the same kinds of lookup on small lists, which are scanned, and on one
 * large enough to build a name index, since both ways must give the same answer. ProbedCollection
 * makes the index state visible, and identifiers are created and disposed by the tests themselves.
 */
#include <StoreCore/Identifier.h>
#include <StoreCore/IdentifierCollection.h>
#include <StoreCore/SpatialLayerMeta.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vel::StoreCore;

namespace {

// An empty scope must come as a null pointer with count 0, not as an empty array. The parts are
// copied into strings, so the result outlives a later SetText.
std::vector<std::string> scopeOf(Identifier& id) {
    int count = -1;
    const char* const* parts = id.GetScope(count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(parts[i]);
    if (count == 0) {
        EXPECT_EQ(nullptr, parts);
    }
    return out;
}

// Shows whether the name index was built.
class ProbedCollection : public IdentifierCollection {
public:
    explicit ProbedCollection(bool caseSensitive) : IdentifierCollection(caseSensitive) {}
    using IdentifierCollection::hasNameIndex;
};

} // namespace

TEST(Identifier, PartsOfQualifiedNames) {
    // The first colon ends the schema, and later colons are ordinary characters. The rest is split
    // at the dots: the last part is the name and those before it are the scope, so "x:y:z.w" gives
    // x, then y:z, then w.
    struct Case {
        const char* text;
        const char* schema;
        std::vector<std::string> scope;
        const char* name;
    } cases[] = {
        {"db:roads.main.width", "db", {"roads", "main"}, "width"},
        {"a.b.c", "", {"a", "b"}, "c"},
        {"s:x", "s", {}, "x"},
        {"plain", "", {}, "plain"},
        {"x:y:z.w", "x", {"y:z"}, "w"},
    };
    for (const Case& c : cases) {
        Identifier* id = Identifier::Create(c.text);
        EXPECT_STREQ(c.schema, id->GetSchemaName()) << c.text;
        EXPECT_EQ(c.scope, scopeOf(*id)) << c.text;
        EXPECT_STREQ(c.name, id->GetName()) << c.text;
        EXPECT_STREQ(c.text, id->ToString());
        id->Dispose();
    }
    // Without a text, the text and the name are null but the schema is an empty string, so callers
    // must check the name before using it.
    Identifier* none = Identifier::Create();
    EXPECT_EQ(nullptr, none->GetText());
    EXPECT_EQ(nullptr, none->GetName());
    EXPECT_STREQ("", none->GetSchemaName());
    none->SetText("t.n");
    EXPECT_STREQ("n", none->GetName());
    none->SetText("t.m");
    EXPECT_STREQ("m", none->GetName()); // recomputed after SetText

    // The copy keeps its own text and parts: it still answers m and t after the source has become
    // "other".
    Identifier copy(*none);
    none->SetText("other");
    EXPECT_STREQ("m", copy.GetName());
    EXPECT_EQ(std::vector<std::string>{"t"}, scopeOf(copy));
    none->Dispose();
}

TEST(IdentifierCollection, LookupByTextWithAndWithoutIndex) {
    Identifier* roads = Identifier::Create("roads");
    Identifier* rivers = Identifier::Create("rivers");
    ProbedCollection sensitive(true), insensitive(false);
    // roads goes in twice, so each collection holds three entries and duplicates are kept.
    for (ProbedCollection* c : {&sensitive, &insensitive}) {
        c->Add(roads);
        c->Add(rivers);
        c->Add(roads);
    }
    EXPECT_EQ(nullptr, sensitive.FindItem("ROADS"));
    EXPECT_EQ(roads, insensitive.FindItem("ROADS"));
    EXPECT_TRUE(insensitive.Contains("Rivers"));
    EXPECT_EQ(1, insensitive.IndexOf("RIVERS"));
    // A null text matches nothing and gives -1. The cast makes it a null text rather than an
    // untyped null.
    EXPECT_EQ(-1, insensitive.IndexOf(static_cast<const char*>(nullptr)));
    EXPECT_EQ(3, sensitive.GetCount());
    sensitive.Remove(roads); // every occurrence
    EXPECT_EQ(1, sensitive.GetCount());
    EXPECT_EQ(nullptr, sensitive.GetItem(5));
    EXPECT_FALSE(sensitive.hasNameIndex());

    // 50 identifiers never build the index; 51 build it on the first lookup.
    std::vector<Identifier*> owned;
    ProbedCollection fifty(false), fiftyOne(false);
    for (int i = 0; i < 51; ++i) {
        owned.push_back(Identifier::Create(("layer" + std::to_string(i)).c_str()));
        if (i < 50)
            fifty.Add(owned.back());
        fiftyOne.Add(owned.back());
    }
    EXPECT_EQ(owned[7], fifty.FindItem("LAYER7"));
    EXPECT_FALSE(fifty.hasNameIndex());
    EXPECT_EQ(owned[50], fiftyOne.FindItem("Layer50"));
    EXPECT_TRUE(fiftyOne.hasNameIndex());

    // The index stays in step and agrees with the list scan on duplicates.
    Identifier* twin = Identifier::Create("LAYER3");
    // twin equals layer3 when case is ignored, and the entry with the lowest position must win.
    // Added at the end it loses to owned[3]; inserted at 0 it wins. Remove takes out both entries
    // of twin, which puts owned[3] back at position 3 for RemoveAt.
    fiftyOne.Add(twin);
    EXPECT_EQ(owned[3], fiftyOne.FindItem("layer3"));
    fiftyOne.Insert(0, twin);
    EXPECT_EQ(twin, fiftyOne.FindItem("layer3"));
    fiftyOne.Remove(twin);
    EXPECT_EQ(owned[3], fiftyOne.FindItem("layer3"));
    fiftyOne.RemoveAt(3);
    EXPECT_EQ(nullptr, fiftyOne.FindItem("layer3"));
    EXPECT_TRUE(fiftyOne.Contains(owned[4]));
    fiftyOne.Clear();
    EXPECT_FALSE(fiftyOne.hasNameIndex());

    // One Dispose for each Create, however often the identifier was added to or removed from a
    // collection.
    for (Identifier* id : owned)
        id->Dispose();
    twin->Dispose();
    roads->Dispose();
    rivers->Dispose();
}

TEST(SpatialLayerMeta, FixedNames) {
    // The comparison is by content and counts case, so any change in the spelling of these names
    // fails here.
    EXPECT_STREQ("FEATURE_LAYER_META", SpatialLayerMeta::GetFeatureMetaTableName());
    EXPECT_STREQ("FEA_UID", SpatialLayerMeta::GetSpatialTableOfFIDField());
    EXPECT_STREQ("GEOMETRY", SpatialLayerMeta::GetSpatialTableOfGeometryField());
    EXPECT_STREQ("IX_", SpatialLayerMeta::GetSpatialIdxTablePreName());
    ASSERT_NE(nullptr, SpatialLayerMeta::GetSpatialIdxTableExtName());
    EXPECT_STREQ("", SpatialLayerMeta::GetSpatialIdxTableExtName());
    EXPECT_STREQ("SPATIAL_REF_SYS_DMP.SQLITE", SpatialLayerMeta::GetRefSysLibName());
}
