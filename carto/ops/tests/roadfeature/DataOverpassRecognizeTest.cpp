/*
 * Checks both runs of DataOverpassRecognize, which links overpass points to the lines crossing
 * them and later undoes the vertices added there. A flag run writes a key into a text field of
 * each line that passes a point without a vertex, and a copy of the point with the same key for
 * each such link. A restore run matches lines and points by equal field values and removes the
 * line vertices at those points. The flag must therefore run first, with its point copies passed
 * on to the restore, unless the values are already in the layers, as in the last test.
 */
#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/DataOverpassRecognize.h>

#include <set>
#include <type_traits>

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::DataOverpassRecognize;

static_assert(!std::is_copy_constructible<DataOverpassRecognize>::value, "one owner of the store lists");

// The FLAG texts of the store by CODE ("" for a feature without one).
std::map<int, std::string> overpassKeysByCode(DataStore* store)
{
    std::map<int, std::string> keys;
    // The index is negative while the store has no FLAG field, which is the normal state before a
    // flag run; the features then map to an empty text.
    const int flag = store->GetFeatureSchema()->GetFieldIndex("FLAG");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        const char* text = flag >= 0 && values.find(flag) ? values.at(flag).toString() : nullptr;
        // Attribute 1 is read as the code. Codes must differ within a store for this map to be
        // complete, since a later feature with the same code replaces the earlier entry.
        keys[values.find(1) ? values.at(1).toInt32() : 0] = text != nullptr ? text : "";
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return keys;
}

class DataOverpassRecognizeTest : public RoadFeatureTest {
protected:
    // The two references are updated: after the run the caller must go on with the stores the
    // operator reports, which need not be the ones passed in. No mode is set, because flagging is
    // the default.
    bool flag(DataStore*& lines, DataStore* points, DataStore*& result, double width)
    {
        DataOverpassRecognize op;
        op.addSrcLineDataStore(lines);
        op.addPointDataStore(points);
        op.setResPointDataStore(result);
        op.setFlagField("FLAG");
        op.setBufferWidth(width);
        LastError::clear();
        // The outcome is kept first, since the stores are read back from the operator whether the
        // run succeeded or not.
        const bool done = op.process();
        lines = op.getSrcLineDataStores()[0];
        result = op.getResPointDataStore();
        return done;
    }

    // Takes the keyed point copies of a flag run, not the original points, which carry no key. No
    // result layer is set, as the lines are changed in place. The field can be chosen, so a layer
    // with ready-made values can be restored without flagging it first.
    static bool restore(DataStore* lines, DataStore* points, const char* field, double width)
    {
        DataOverpassRecognize op;
        op.addSrcLineDataStore(lines);
        op.addPointDataStore(points);
        op.setFlagField(field);
        op.setBufferWidth(width);
        op.setProcessMode(DataOverpassRecognize::kRestoreMode);
        LastError::clear();
        return op.process();
    }
};

// Which lines each overpass point is linked to: the copies written, the
// keys they carry and the keys the lines hold.
TEST_F(DataOverpassRecognizeTest, FlagLinksEachCrossingLineWithoutAVertexThere)
{
    struct Case {
        const char* what;
        std::vector<TopoOpsFeature> lines;
        std::vector<std::string> points;
        // One copy is expected for each pair of a point and a line crossing it, not for each
        // point.
        std::size_t copies;
        // One key is expected for each linked line, however many points lie on it.
        std::size_t distinctKeys;
        // Codes of the lines that must hold a key afterwards; a line outside this set must have an
        // empty text.
        std::set<int> keyedCodes;
    };
    // Two lines through one point give 2 copies with 2 keys, while one line through two points
    // gives 2 copies sharing 1 key. The single multi-point feature also gives 2 copies, as its
    // point at x = 30 lies on the first line and the one at x = 70 on the second. The point beside
    // the line is 20 away, far beyond the width of 1 used for these runs.
    const Case cases[] = {
        {"a vertex near the point: the line already meets it",
         {{"LINESTRING(0 0,50 1.5,100 0)", 1}}, {"POINT(50 0)"}, 0, 0, {}},
        {"a point crossed by two lines", {{"LINESTRING(0 50,100 50)", 1}, {"LINESTRING(50 0,50 100)", 2}},
         {"POINT(50 50)"}, 2, 2, {1, 2}},
        {"a line crossed by two points", {{"LINESTRING(0 0,100 0)", 1}}, {"POINT(30 0)", "POINT(70 0)"}, 2, 1, {1}},
        {"a multi-point feature links each of its points",
         {{"LINESTRING(0 0,100 0)", 1}, {"LINESTRING(0 9,100 9)", 2}}, {"MULTIPOINT(30 0,70 9)"}, 2, 2, {1, 2}},
        // The part through the point has a vertex there; the other part
        // passes far away and crosses nothing.
        {"a far part of a line that meets the point",
         {{"MULTILINESTRING((0 0,50 0,100 0),(0 60,100 60))", 1}}, {"POINT(50 0)"}, 0, 0, {}},
        {"a point beside every line", {{"LINESTRING(0 0,100 0)", 1}}, {"POINT(50 20)"}, 0, 0, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* lines = layerOf(("dorLines" + tag).c_str(), Geometries::GeometryType_LineString, c.lines);
        DataStore* points = layerOf(("dorPoints" + tag).c_str(), Geometries::GeometryType_Point, c.points);
        DataStore* result = resultLayer(("dorResult" + tag).c_str(), Geometries::GeometryType_Point);
        ASSERT_TRUE(flag(lines, points, result, 1.0)) << c.what << ": " << LastError::text();
        // One text comes back for each copy, so the size is the number of links and the set built
        // from it the number of keys.
        const std::vector<std::string> copyKeys = sortedFieldTexts(result, "FLAG");
        EXPECT_EQ(copyKeys.size(), c.copies) << c.what;
        const std::set<std::string> distinct(copyKeys.begin(), copyKeys.end());
        EXPECT_EQ(distinct.size(), c.distinctKeys) << c.what;
        std::set<int> keyed;
        // This reads the store that flag() put back into the variable, where the keys were
        // written.
        for (const auto& entry : overpassKeysByCode(lines)) {
            if (entry.second.empty())
                continue;
            keyed.insert(entry.first);
            EXPECT_TRUE(isOverpassKey(entry.second)) << c.what << ": " << entry.second;
            // The key is the only tie between a line and its points, so a line key without a copy
            // could never be restored.
            EXPECT_EQ(distinct.count(entry.second), 1u) << c.what << ": a line key no copy holds";
        }
        EXPECT_EQ(keyed, c.keyedCodes) << c.what;
    }
}

// Keys are the line's own: the same lines flagged again give the same
// keys, and separate runs over other layers never repeat them.
TEST_F(DataOverpassRecognizeTest, KeysBelongToTheLineAcrossRuns)
{
    DataStore* lines = layerOf("dorRunLines", Geometries::GeometryType_LineString, std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 1}});
    // Same geometry and code as the first layer, so a key built from those alone would repeat and
    // fail the last comparison.
    DataStore* other = layerOf("dorRunOther", Geometries::GeometryType_LineString, std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 1}});
    DataStore* points = layerOf("dorRunPoints", Geometries::GeometryType_Point, {"POINT(50 0)"});
    DataStore* first = resultLayer("dorRunFirst", Geometries::GeometryType_Point);
    DataStore* second = resultLayer("dorRunSecond", Geometries::GeometryType_Point);
    DataStore* third = resultLayer("dorRunThird", Geometries::GeometryType_Point);
    ASSERT_TRUE(flag(lines, points, first, 1.0)) << LastError::text();
    // The first run already left its key in these lines, and this run must use that key again
    // instead of making a new one.
    ASSERT_TRUE(flag(lines, points, second, 1.0)) << LastError::text();
    ASSERT_TRUE(flag(other, points, third, 1.0)) << LastError::text();
    // Exactly one text is required first, as two empty lists would also compare equal.
    ASSERT_EQ(sortedFieldTexts(first, "FLAG").size(), 1u);
    EXPECT_EQ(sortedFieldTexts(first, "FLAG"), sortedFieldTexts(second, "FLAG"));
    EXPECT_NE(sortedFieldTexts(first, "FLAG"), sortedFieldTexts(third, "FLAG"));
}

// Refusals: modes naming neither run, and missing inputs, change nothing.
TEST_F(DataOverpassRecognizeTest, ModesWithoutARunAndMissingInputsChangeNothing)
{
    DataStore* lines = layerOf("dorModeLines", Geometries::GeometryType_LineString, std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 1}});
    DataStore* points = layerOf("dorModePoints", Geometries::GeometryType_Point, {"POINT(50 0)"});
    DataStore* result = resultLayer("dorModeResult", Geometries::GeometryType_Point);
    // Neither value selects the flag or the restore run. The cast in the messages prints the mode
    // as a number; an unsigned char would be printed as a character.
    for (unsigned char mode : {0, 4}) {
        DataOverpassRecognize op;
        op.addSrcLineDataStore(lines);
        op.addPointDataStore(points);
        op.setResPointDataStore(result);
        op.setFlagField("FLAG");
        op.setProcessMode(mode);
        LastError::clear();
        EXPECT_FALSE(op.process()) << int(mode);
        EXPECT_TRUE(LastError::has()) << int(mode);
    }
    {
        // The mode stays at its default, flagging, which needs a layer for the point copies; the
        // restore helper above does without one.
        DataOverpassRecognize op;
        op.addSrcLineDataStore(lines);
        op.addPointDataStore(points);
        op.setFlagField("FLAG");
        LastError::clear();
        EXPECT_FALSE(op.process()) << "no result point layer";
    }
    {
        DataOverpassRecognize op;
        op.addSrcLineDataStore(lines);
        op.addPointDataStore(points);
        op.setResPointDataStore(result);
        // A null name has to be refused before the layers are touched.
        op.setFlagField(nullptr);
        LastError::clear();
        EXPECT_FALSE(op.process()) << "no flag field";
    }
    // The refused runs used the same stores, so a field added by one of them would show here: a
    // negative index means it does not exist.
    EXPECT_LT(lines->GetFeatureSchema()->GetFieldIndex("FLAG"), 0);
    EXPECT_LT(result->GetFeatureSchema()->GetFieldIndex("FLAG"), 0);
    EXPECT_EQ(featureCountOf(result), 0u);
}

// A flag run, vertices inserted at the points as later processing does,
// and a restore run give back the lines vertex for vertex.
TEST_F(DataOverpassRecognizeTest, RestoreAfterFlagGivesBackTheLines)
{
    struct Case {
        const char* what;
        std::string line;
        std::string processed; // the line with a vertex at each point
        std::vector<std::string> points;
    };
    // Restoring must remove the crossing and nothing else: in the first case the vertices at 20
    // and 70 go, but the line's own one at 40 stays although it lies on the same straight. In the
    // third case the crossing at (50 0) is both start and end of the ring, so dropping it also
    // means closing the ring again at (100 0), where the original began.
    const Case cases[] = {
        {"an open line crossed twice", "LINESTRING(0 0,40 0,100 0)", "LINESTRING(0 0,20 0,40 0,70 0,100 0)",
         {"POINT(20 0)", "POINT(70 0)"}},
        {"a closed ring crossed on its second side", "LINESTRING(0 0,100 0,100 100,0 100,0 0)",
         "LINESTRING(0 0,100 0,100 50,100 100,0 100,0 0)", {"POINT(100 50)"}},
        // The ring as rewritten from the crossing: its first and closing
        // vertices are the crossing.
        {"a closed ring starting at the crossing", "LINESTRING(100 0,100 100,0 100,0 0,100 0)",
         "LINESTRING(50 0,100 0,100 100,0 100,0 0,50 0)", {"POINT(50 0)"}},
        {"a multi-line crossed on its second part", "MULTILINESTRING((0 0,100 0),(0 50,100 50))",
         "MULTILINESTRING((0 0,100 0),(0 50,60 50,100 50))", {"POINT(60 50)"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        // The second line is far from the points in these cases and must come through both runs
        // unchanged.
        DataStore* lines = layerOf(("dorRoundLines" + tag).c_str(), Geometries::GeometryType_LineString,
                                   std::vector<TopoOpsFeature>{{c.line, 1}, {"LINESTRING(500 500,600 500)", 2}});
        DataStore* points = layerOf(("dorRoundPoints" + tag).c_str(), Geometries::GeometryType_Point, c.points);
        DataStore* result = resultLayer(("dorRoundResult" + tag).c_str(), Geometries::GeometryType_Point);
        // Taken before flagging, as the reference for the comparison at the end.
        const std::map<int, std::string> before = wktByFid(lines);
        ASSERT_TRUE(flag(lines, points, result, 1.0)) << c.what << ": " << LastError::text();
        // Each point lies on one line only, so there is one copy for each point.
        ASSERT_EQ(featureCountOf(result), c.points.size()) << c.what;
        // The case's line was added first and has the lowest id. The new shape stands for the
        // later processing, and the restore finds the line by the key the flag run gave it.
        replaceGeometry(lines, before.begin()->first, c.processed);
        // The copies in the result layer are passed here because they hold the keys.
        ASSERT_TRUE(restore(lines, result, "FLAG", 1.0)) << c.what << ": " << LastError::text();
        EXPECT_EQ(wktByFid(lines), before) << c.what;
    }
}

// Restore selects by value: values on points alone change nothing, and a
// value holding a quote restores exactly the lines carrying it.
TEST_F(DataOverpassRecognizeTest, RestoreTouchesOnlyTheLinesOfEachValue)
{
    // The four lines have the same shape with a spare vertex at (50 0), so only the value decides
    // which is straightened. The texts overlap on purpose: matching by part of a value, or cutting
    // "it's" at its quote, would also change the line with "it" or "s".
    const std::vector<NamedFeature> lines = {
        {"LINESTRING(0 0,50 0,100 0)", 1, "it's"},
        {"LINESTRING(0 0,50 0,100 0)", 2, "it"},
        {"LINESTRING(0 0,50 0,100 0)", 3, "s"},
        {"LINESTRING(0 0,50 0,100 0)", 4, ""},
    };
    struct Case {
        const char* what;
        std::vector<NamedFeature> points;
        std::set<int> restoredCodes;
    };
    // In the last case two points lie at the same place with different values, and each must
    // restore its own line while "it's" and the empty value stay as they are.
    const Case cases[] = {
        {"a value on points only", {{"POINT(50 0)", 0, "other"}}, {}},
        {"a value holding a quote", {{"POINT(50 0)", 0, "it's"}}, {1}},
        {"two values", {{"POINT(50 0)", 0, "it"}, {"POINT(50 0)", 0, "s"}}, {2, 3}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* store = namedLayer(("dorValueLines" + tag).c_str(), Geometries::GeometryType_LineString, lines);
        DataStore* points = namedLayer(("dorValuePoints" + tag).c_str(), Geometries::GeometryType_Point, c.points);
        // A value found on no line still counts as success; the first case expects true with
        // nothing changed.
        ASSERT_TRUE(restore(store, points, "NAME", 1.0)) << c.what << ": " << LastError::text();
        // A restored line has lost its middle vertex, so comparing with this text tells it from an
        // untouched one.
        const std::string straight = normalised({"LINESTRING(0 0,100 0)"})[0];
        std::set<int> restored;
        for (const auto& entry : wktByFid(store))
            if (entry.second == straight)
                restored.insert(entry.first);
        std::set<int> expected;
        const std::vector<int> ids = featureIdsOf(store);
        // The lines were added with codes 1 to 4 in order, so code 3 is the third id in the list,
        // at index 2.
        for (int code : c.restoredCodes)
            expected.insert(ids[static_cast<std::size_t>(code - 1)]);
        EXPECT_EQ(restored, expected) << c.what;
    }
}

} // namespace
} // namespace RoadFeatureTests
