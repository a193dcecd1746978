/*
 * Runs the three forms of dataAttributeMerge on small layers and checks the field written, the
 * returned result and the text left in LastError. A table drives the forms that take a key list or
 * a flat list of alternating keys and values; a second test copies values from one layer to
 * another. LastError is shared state, so it is cleared before a check that it is empty.
 */
#include "FusionLayersSupport.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using namespace FusionLayersSupport;
using Vel::OverlayOps::DataFusion;
using Vel::StoreCore::LastError;
using Texts = std::vector<std::string>;
using Names = StoreCoreVectorT<const char*>;

class DataFusionMergeTest : public FusionLayersTest {
protected:
    DataStore* keyed(const char* name)
    {
        // The key A stands twice, so a merge has to write to both features holding it: the keys A,
        // C and Z of the first case give x, -, x, x.
        return layer(name, {{"A", 7, "", ""}, {"B", 7, "", ""}, {"A", 8, "", ""}, {"C", 9, "", ""}});
    }
};

TEST_F(DataFusionMergeTest, KeyListsAndPairTables)
{
    const struct {
        const char* name;
        std::function<bool(DataStore*)> run;
        bool result;
        // Contents of FLAG after the call, in feature order; "-" is what a feature keeps when
        // nothing was written to it.
        Texts flags;
        // What LastError holds after the call, beside the layer's name;
        // nothing when the merge wrote.
        const char* reason;
    } cases[] = {
        {"key list",
         [](DataStore* s) {
             Names keys = names({"A", "C", "Z"});
             return DataFusion::dataAttributeMerge(s, "KEY", keys, "FLAG", "x");
         },
         true, {"x", "-", "x", "x"}, ""},
        {"key list, empty value",
         [](DataStore* s) {
             Names keys = names({"A"});
             return DataFusion::dataAttributeMerge(s, "KEY", keys, "FLAG", "");
         },
         false, {"-", "-", "-", "-"}, "the value is an empty text"},
        {"key list, no key matches",
         [](DataStore* s) {
             // A list without a single match fails, while in the first case the same Z does no
             // harm because A and C match.
             Names keys = names({"Z"});
             return DataFusion::dataAttributeMerge(s, "KEY", keys, "FLAG", "x");
         },
         false, {"-", "-", "-", "-"}, "no feature has one of the 1 keys in KEY"},
        {"pair table of three entries",
         [](DataStore* s) { return DataFusion::dataAttributeMerge(s, "KEY", "FLAG", names({"A", "1", "B"})); },
         false, {"-", "-", "-", "-"}, "holds 3 texts"},
        {"pair table, repeated key keeps its first value",
         [](DataStore* s) {
             // Read as the pairs A-1, B-3 and A-2: both A features get 1, B gets 3, and C, which
             // has no pair, keeps "-".
             return DataFusion::dataAttributeMerge(s, "KEY", "FLAG", names({"A", "1", "B", "3", "A", "2"}));
         },
         true, {"1", "3", "1", "-"}, ""},
        {"pair table, no key matches",
         [](DataStore* s) { return DataFusion::dataAttributeMerge(s, "KEY", "FLAG", names({"Y", "1", "Z", "2"})); },
         false, {"-", "-", "-", "-"}, "no feature has one of the 2 keys in KEY"},
        {"pair table, missing result field",
         [](DataStore* s) { return DataFusion::dataAttributeMerge(s, "KEY", "NOPE", names({"A", "1"})); }, false,
         {"-", "-", "-", "-"}, "the field NOPE does not exist"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A layer of its own keeps one case's writes out of the next, and its name must appear in
        // the error text.
        const std::string name = "merge" + std::to_string(index++);
        DataStore* store = keyed(name.c_str());
        ASSERT_NE(store, nullptr);
        LastError::clear();
        EXPECT_EQ(c.run(store), c.result);
        EXPECT_EQ(column(store, kFlag), c.flags);
        const std::string error = LastError::text();
        if (*c.reason == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_NE(error.find(name), std::string::npos) << error;
        }
    }
}

TEST_F(DataFusionMergeTest, StoreToStoreWritesEveryKeysClass)
{
    // Keys are integers here, classes texts, one with an apostrophe.
    DataStore* source = layer("source", {{"", 7, "X", ""}, {"", 8, "Y's", ""}});
    // The source gives X for 7 and Y's for 8, so both features with 7 get X, and the one with 9
    // stays "-".
    DataStore* target = layer("target", {{"", 7, "", ""}, {"", 7, "", ""}, {"", 8, "", ""}, {"", 9, "", ""}});
    ASSERT_TRUE(source && target);
    LastError::clear();
    EXPECT_TRUE(DataFusion::dataAttributeMerge(target, "NUM", "FLAG", source, "NUM", "VAL"));
    EXPECT_EQ(column(target, kFlag), (Texts{"X", "X", "Y's", "-"}));
    EXPECT_EQ(LastError::text(), "");
    EXPECT_FALSE(DataFusion::dataAttributeMerge(target, "NUM", "FLAG", source, "NOPE", "VAL"));
    EXPECT_NE(LastError::text().find("source layer source: the field NOPE does not exist"), std::string::npos)
        << LastError::text();
    EXPECT_FALSE(DataFusion::dataAttributeMerge(target, "NUM", "NOPE", source, "NUM", "VAL"));
    EXPECT_NE(LastError::text().find("layer target: the field NOPE does not exist"), std::string::npos)
        << LastError::text();
}

} // namespace
