// The operators' common frame: selections, block reading, the result writer
// and the repair pass of result geometries.

#include "../FacadeTestSupport.h"
#include "../extract/RecordingStore.h"
#include "OperatorRunSupport.h"

#include <OverlayOps/operator/OperatorFrame.h>

#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::ResultWriter;
using OverlayOps::RoleSelection;
using OverlayOps::SelectionMap;

class OperatorFrameTest : public FacadeTest {};

// Gives {-1} when the map has no entry for the store, which is different from {}: no entry means
// the store is read whole, an empty entry means nothing is read.
std::vector<int> operatorFrameEntry(const SelectionMap& map, DataStore* store)
{
    const StoreCoreVectorT<int>* list = map.find(store);
    return list != nullptr ? ids(*list) : std::vector<int>{-1};
}

// The FIDs the frame's block reading gives under a selection (null: whole).
std::vector<int> operatorFrameRead(DataStore* store, const StoreCoreVectorT<int>* selection)
{
    std::vector<int> read;
    EXPECT_TRUE(OverlayOps::readBlocks(store, selection, [&](int fid, Feature&) {
        read.push_back(fid);
        return true;
    }));
    return read;
}

TEST_F(OperatorFrameTest, SelectionFormsAsTabled)
{
    DataStore* store = create("points");
    // The codes belong to FIDs 1 to 9 in this order, so "CODE > 75" picks FIDs 8 and 9 (codes 80
    // and 90).
    fill(store, {10, 20, 30, 40, 50, 60, 70, 80, 90});
    const std::vector<int> none{-1}; // no entry: the store is read whole
    struct Case {
        const char* name;
        std::function<void(SelectionMap&)> apply;
        std::vector<int> entry;
    };
    // Emptiness has two meanings here. An empty list given to add() leaves no entry, while an
    // empty list given to addFirst(), or a where text without a match, makes an empty entry. Lists
    // are appended as they come, without sorting or removing duplicates.
    const std::vector<Case> cases{
        {"two lists append", [&](SelectionMap& m) { m.add(store, idList({3, 5})); m.add(store, idList({5, 9})); },
         {3, 5, 5, 9}},
        {"empty list", [&](SelectionMap& m) { m.add(store, idList({})); }, none},
        {"null store", [&](SelectionMap& m) { m.add(nullptr, idList({1})); m.add(nullptr, "CODE = 10"); }, none},
        {"where text", [&](SelectionMap& m) { m.add(store, "CODE > 75"); m.add(store, "CODE = 10"); }, {8, 9, 1}},
        {"where matching nothing selects nothing", [&](SelectionMap& m) { m.add(store, "CODE = 99"); }, {}},
        {"where matching nothing, then one matching", [&](SelectionMap& m) { m.add(store, "CODE = 99"); m.add(store, "CODE = 20"); },
         {2}},
        {"first list wins", [&](SelectionMap& m) { m.addFirst(store, idList({2})); m.addFirst(store, idList({3})); },
         {2}},
        {"first list empty", [&](SelectionMap& m) { m.addFirst(store, idList({})); m.addFirst(store, idList({3})); },
         {}},
    };
    for (const Case& c : cases) {
        SelectionMap map;
        c.apply(map);
        EXPECT_EQ(operatorFrameEntry(map, store), c.entry) << c.name;
        EXPECT_FALSE(map.refused()) << c.name;
        // What the block reader gives for the store.
        const std::vector<int> read = operatorFrameRead(store, map.find(store));
        // An entry is read just as it is listed: FID 5 comes twice in the first case, and 8 and 9
        // come before 1 in the where case.
        if (c.entry == none)
            EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.name;
        else
            EXPECT_EQ(read, c.entry) << c.name;
    }

    RoleSelection role;
    role.replace(idList({2, 3}));
    EXPECT_EQ(ids(*role.selection()), (std::vector<int>{2, 3}));
    // Replacing with an empty list goes back to no selection at all, so the null pointer stands
    // for the whole store.
    role.replace(idList({}));
    EXPECT_EQ(role.selection(), nullptr);
    // With the same empty list, this call leaves a selection that exists and is empty, and the
    // reader then gives no feature.
    role.appendAndFlag(idList({}));
    ASSERT_NE(role.selection(), nullptr);
    EXPECT_TRUE(role.selection()->empty());
    EXPECT_TRUE(operatorFrameRead(store, role.selection()).empty());
}

TEST_F(OperatorFrameTest, RefusedWhereTextIsRecorded)
{
    std::unique_ptr<FeatureSchema> schema(pointSchema());
    schema->SetStringEncoding(Encoding_ASCII);
    DataStore* store = sqliteLayer("points", schema.get(), "", SpatialReferenceType_Uknown, true);
    ASSERT_NE(store, nullptr);
    // The third text below is refused because of the layer's code page, so the encoding must have
    // survived the making of the layer.
    ASSERT_EQ(store->GetFeatureSchema()->GetStringEncoding(), Encoding_ASCII);
    fill(store, {10, 20});
    // Text that no condition reader takes, one that would write, and one
    // that the layer's code page (GBK) cannot hold.
    for (const char* where : {"CODE = = 1", "1; DELETE FROM points", "NAME = '\xF0\x9F\x98\x80'"}) {
        SelectionMap map;
        map.add(store, where);
        EXPECT_TRUE(map.refused()) << where;
        EXPECT_NE(map.refusal().find("where text"), std::string::npos) << map.refusal();
        // A refused text leaves no entry, which by itself looks like "read the whole store".
        // Callers therefore have to ask refused() before they use the selection.
        EXPECT_EQ(map.find(store), nullptr) << where;
        map.clear();
        EXPECT_FALSE(map.refused());
    }
    // Both features are still there, so the text with the DELETE was not run.
    EXPECT_EQ(store->GetFeatureCount(true), 2);
}

TEST_F(OperatorFrameTest, WriterCopiesPerBlockAndStopsAfterARefusal)
{
    DataStore* source = create("source");
    fill(source, {10, 20, 30});
    DataStore* target = create("target");
    // A negative limit switches the refusing off, and the store only records.
    OperatorRunSupport::RefusingStore recorded(target, -1);
    {
        ResultWriter writer(&recorded);
        // The second callback flushes the writer as the reading goes on. The test makes no flush
        // of its own here, so the count of three shows that the last block was flushed too.
        ASSERT_TRUE(OverlayOps::readBlocks(source, nullptr, [&](int, Feature& feature) {
            writer.add(feature);
            return true;
        }, [&] { return writer.flush(); }));
        EXPECT_EQ(writer.written(), 3u);
    }
    EXPECT_TRUE(recorded.batchesArePaused());
    // The features go in with FID -1 and not with the FIDs they had in the source.
    EXPECT_EQ(recorded.insertedFids, (std::vector<int>{-1, -1, -1}));
    std::vector<int> codes;
    ASSERT_TRUE(OverlayOps::readBlocks(target, nullptr, [&](int, Feature& feature) {
        codes.push_back(feature.Attributemap().at(1).toInt32());
        return true;
    }));
    EXPECT_EQ(codes, (std::vector<int>{10, 20, 30}));

    // A store that takes one feature: the second block is refused, with the
    // reason, and nothing after it is written.
    OperatorRunSupport::RefusingStore refusing(target, 1);
    ResultWriter writer(&refusing);
    Feature feature(-1, "", source->GetFeatureSchema());
    feature.SetGeometry(Geometries::GeometryFactory::createPoint(1, 1), true);
    writer.add(feature);
    EXPECT_TRUE(writer.flush());
    writer.add(feature);
    writer.add(feature);
    // The block of two would bring the count to 1 + 2 = 3, over the limit of 1, and is refused
    // whole: its first feature is not written either.
    EXPECT_FALSE(writer.flush());
    EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
    writer.add(feature);
    EXPECT_FALSE(writer.flush());
    EXPECT_TRUE(writer.failed());
    // Still one after the last flush, so the failed writer gave up without asking the store again.
    // The target holds the 3 features from before and the 1 accepted here.
    EXPECT_EQ(refusing.refusals, 1);
    EXPECT_EQ(target->GetFeatureCount(true), 4);
}

using OperatorFrameList = Geometries::GeoVectorT<Geometries::Geometry*>;

// The list holds raw pointers that nobody frees by themselves; operatorFrameTexts() has to be
// called on it in the end.
OperatorFrameList operatorFrameList(const std::vector<const char*>& shapes)
{
    OperatorFrameList list;
    for (const char* shape : shapes)
        list.push_back(wkt(shape).release());
    return list;
}

// Describes each geometry by validity and type number and destroys it, so a list can be described
// only once. The numbers are the library's own: in the cases below, 2 is a LINESTRING, 4 a polygon
// and 6 a MULTILINESTRING.
std::vector<std::string> operatorFrameTexts(OperatorFrameList& list)
{
    std::vector<std::string> texts;
    for (Geometries::Geometry* geometry : list) {
        texts.push_back(GeosBridge::GeometryAlgo::isValid(geometry) == 1 ? "valid " : "invalid ");
        texts.back() += std::to_string(geometry->getGeometryType());
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    list.clear();
    return texts;
}

TEST_F(OperatorFrameTest, NormalizeResGeoRepairsAndDropsAsTabled)
{
    CartoKernel::PolygonSelftwineProcessor processor;
    // The tolerances decide what collapses: the ring in the cases below, with sides of 0.0001, is
    // dropped under them.
    OverlayOps::RepairTolerances::projected().applyTo(processor);
    const char* line = "LINESTRING(0 0,10 0)";
    const char* square = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    // The two diagonals cross at (5,5), which makes the ring intersect itself.
    const char* bowTie = "POLYGON((0 0,10 10,10 0,0 10,0 0))";
    struct Case {
        const char* name;
        std::vector<const char*> shapes;
        bool redundancy;
        std::vector<std::string> expected;
    };
    // Lines stay only while the list has no polygon in it; next to a polygon, lines and points are
    // dropped.
    const std::vector<Case> cases{
        {"lines pass", {line, "MULTILINESTRING((0 0,1 1),(2 2,3 3))"}, false, {"valid 2", "valid 6"}},
        {"lines pass the redundancy pass", {line}, true, {"valid 2"}},
        {"polygon and line", {square, line}, false, {"valid 4"}},
        {"a point leaves", {square, "POINT(1 1)"}, true, {"valid 4"}},
        {"a collapsing ring leaves", {"POLYGON((0 0,0.0001 0,0.0001 0.0001,0 0))", square}, true, {"valid 4"}},
        {"bow-tie repaired", {bowTie}, false, {"valid 7"}},
    };
    for (const Case& c : cases) {
        OperatorFrameList list = operatorFrameList(c.shapes);
        // Works on the list in place and may shorten it, so the texts are taken from the same list
        // afterwards.
        OverlayOps::normalizeResGeo(processor, list, c.redundancy);
        EXPECT_EQ(operatorFrameTexts(list), c.expected) << c.name;
    }

    // The set operators' form keeps the list when nothing was retained.
    OperatorFrameList lines = operatorFrameList({line});
    OverlayOps::normalizeResGeoRetained(processor, lines);
    EXPECT_EQ(operatorFrameTexts(lines), std::vector<std::string>{"valid 2"});
    // The repaired bow-tie is retained here, so the line beside it leaves, unlike in the list of
    // lines alone.
    OperatorFrameList mixed = operatorFrameList({bowTie, line});
    OverlayOps::normalizeResGeoRetained(processor, mixed);
    EXPECT_EQ(operatorFrameTexts(mixed), std::vector<std::string>{"valid 7"});
}

} // namespace
} // namespace OverlayOpsTests
