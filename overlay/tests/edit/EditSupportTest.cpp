#include "../../src/edit/DataStoreEdit/EditSupport.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <StoreTools/DataStoreStream.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace Vel;
using namespace Vel::OverlayOps::DataStoreEditSupport;
using StoreCore::Variant;

// Numbers are written in their shortest exact form: a text field of width
// 32 or 80 must not cut 0.1 into 0.1000000000000000055511151231257827...
TEST(EditSupportTest, NumberToTextWritesTheShortestExactText)
{
    const struct {
        double number;
        const char* expected;
    } cases[] = {
        {2.5, "2.5"},       {100, "100"}, {-0.25, "-0.25"},   {1e+300, "1e+300"}, {1.25e-300, "1.25e-300"},
        {0.1, "0.1"},       {0.1 + 0.2, "0.30000000000000004"}, {0, "0"},        {6.5, "6.5"},
        {123456789, "123456789"},
    };
    for (const auto& c : cases) {
        const std::string text = numberToText(c.number);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.number) << text;
        EXPECT_LE(text.size(), 24u) << text;
    }
}

TEST(EditSupportTest, ReplaceAllReplacesEveryOccurrenceOnce)
{
    const struct {
        const char* value;
        const char* search;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"ABCAB", "AB", "", "C"},
        {"AAA", "A", "AA", "AAAAAA"}, // an inserted replacement is not searched again
        {"AAAA", "AA", "B", "BB"},
        {"xyz", "q", "r", "xyz"},
        {"xyz", "", "r", "xyz"},      // an empty search text changes nothing
        {"", "a", "b", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceAll(c.value, c.search, c.replacement), c.expected) << c.value << " " << c.search;
}

// The sum reads each value's number; a text without one adds 0. The result
// keeps the type it came with.
TEST(EditSupportTest, SumStatisticsAddsTheValuesNumbers)
{
    Values values;
    values.push_back(Variant(1.5));
    values.push_back(Variant("2"));
    values.push_back(Variant(3));
    values.push_back(Variant("none"));
    Variant real(StoreCore::DataType_Double);
    sumStatisticsCallback(values, real);
    EXPECT_EQ(real.type(), StoreCore::DataType_Double);
    EXPECT_EQ(OverlayOps::variantToString(real), "6.5");
    Variant text(StoreCore::DataType_String);
    values.clear();
    values.push_back(Variant(0.1));
    values.push_back(Variant(0.2));
    sumStatisticsCallback(values, text);
    EXPECT_EQ(text.type(), StoreCore::DataType_String);
    EXPECT_EQ(OverlayOps::variantToString(text), "0.30000000000000004");
}

} // namespace
