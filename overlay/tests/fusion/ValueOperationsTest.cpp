/*
 * Checks the arithmetic behind value fusion in its two forms. Result operations reduce a list of
 * values, with or without constants, to one Variant whose type is set beforehand; in-place
 * operations change each value and keep its type. Both are run from tables through a common
 * function pointer type, with constants given as texts. Separate tests cover what the tables
 * cannot show: conversion to integer and text fields, empty input, and values of mixed types.
 */
#include "../../src/fusion/DataFusion/ValueOperations.h"

#include <StoreTools/DataStoreStream.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::OverlayOps::FusionValueOperations;
using StoreCore::DataType;
using StoreCore::Variant;

Values valuesOf(const std::vector<Variant>& list)
{
    Values values;
    for (const Variant& value : list)
        values.push_back(value);
    return values;
}

// The callers pass string literals, so the texts stay valid after the vector that carried them is
// gone.
Constants constantsOf(const std::vector<const char*>& list)
{
    Constants constants;
    for (const char* text : list)
        constants.push_back(text);
    return constants;
}

using ResultOperation = void (*)(const Values&, const Constants&, Variant&);

// The lambdas adapt operations that take no constants to the common signature; having no captures,
// they convert to the plain function pointer.
TEST(ValueOperationsTest, ResultOperationsComputeLeftToRightAndSkipNearZeroDivisors)
{
    // Constants that come first are also subtracted from one another: 2 - 3 - 10 - 1 = -12.
    // Without constants the first value takes their place: 10 - 3 = 7, and 10 / 4 = 2.5. The
    // percent complement is 100 * (1 - quotient): 30 / 40 gives 25, whatever the constant 7 says,
    // and a single 30 counts as the quotient, giving 100 * (1 - 30) = -2900. A divisor of exactly
    // 1e-9 still divides, while 0 is passed over.
    const struct {
        const char* name;
        ResultOperation operation;
        std::vector<Variant> values;
        std::vector<const char*> constants;
        double expected;
    } cases[] = {
        {"sum", [](const Values& v, const Constants&, Variant& r) { sumValues(v, r); }, {1.5, 2.0, 3.0}, {}, 6.5},
        {"difference", [](const Values& v, const Constants&, Variant& r) { subtractValues(v, r); }, {10.0, 3.0, 2.0},
         {}, 5.0},
        {"difference of one", [](const Values& v, const Constants&, Variant& r) { subtractValues(v, r); }, {7.0}, {},
         7.0},
        {"product", [](const Values& v, const Constants&, Variant& r) { multiplyValues(v, r); }, {2.0, 3.0, 4.0}, {},
         24.0},
        {"quotient skips 0", [](const Values& v, const Constants&, Variant& r) { divideValues(v, r); },
         {10.0, 0.0, 4.0}, {}, 2.5},
        {"sum with constants", sumValuesAndConstants, {1.0, 2.0}, {"3", "4"}, 10.0},
        {"values less constants", subtractConstantsFromValues, {10.0, 1.0}, {"2", "3"}, 4.0},
        {"constants less values", subtractValuesFromConstants, {10.0, 1.0}, {"2", "3"}, -12.0},
        {"constants less values, no constants", subtractValuesFromConstants, {10.0, 3.0}, {}, 7.0},
        {"product with constants", multiplyValuesAndConstants, {2.0, 3.0}, {"4"}, 24.0},
        {"divisor at the threshold divides", divideValuesByConstants, {10.0}, {"1e-9"}, 1e10},
        {"constant divisor 0 skipped", divideValuesByConstants, {8.0}, {"0", "2"}, 4.0},
        {"constants over values", divideConstantsByValues, {4.0, 0.0}, {"100"}, 25.0},
        {"constants over values, no constants", divideConstantsByValues, {10.0, 4.0}, {}, 2.5},
        {"percent complement", percentComplement, {30.0, 40.0}, {"7"}, 25.0},
        {"percent complement of one", percentComplement, {30.0}, {}, -2900.0},
        {"texts read up to their number", sumValuesAndConstants, {Variant(" 12.5 m"), Variant("-3e2")}, {" 12.5 m"},
         -275.0},
        {"texts without a number count 0", sumValuesAndConstants, {Variant("abc"), Variant(5)}, {"", "x1"}, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The type must be set before the call, because the operation converts its result to the
        // type it finds here.
        Variant result(StoreCore::DataType_Double);
        c.operation(valuesOf(c.values), constantsOf(c.constants), result);
        EXPECT_EQ(result.type(), StoreCore::DataType_Double);
        // Allows a few units in the last place, as quotients such as 10 / 1e-9 need not come out
        // exact.
        EXPECT_DOUBLE_EQ(result.toDouble(), c.expected);
    }
}

TEST(ValueOperationsTest, ResultTakesTheTypeItCameWithAndNoValuesLeaveIt)
{
    // 6.5 into an integer field is StoreTools' integer value of 6.5.
    Variant integer(StoreCore::DataType_Int32);
    sumValues(valuesOf({1.5, 2.0, 3.0}), integer);
    // The expected integer is taken from the conversion itself, so the test does not fix whether
    // 6.5 becomes 6 or 7.
    const Variant expected = StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_Int32, 6.5);
    EXPECT_EQ(integer.type(), StoreCore::DataType_Int32);
    EXPECT_EQ(integer.toInt32(), expected.toInt32());

    Variant text(StoreCore::DataType_String);
    sumValues(valuesOf({1.5, 2.0}), text);
    // Stops the test on a wrong type, before the value is read as a text.
    ASSERT_EQ(text.type(), StoreCore::DataType_String);
    EXPECT_STREQ(text.toString(), "3.5");

    Variant untouched(42.0);
    divideValues(Values(), untouched);
    // A constant alone is not enough to produce a result: with no values the 42 stays and does not
    // become 1.
    sumValuesAndConstants(Values(), constantsOf({"1"}), untouched);
    EXPECT_EQ(untouched.toDouble(), 42.0);
}

using InPlaceOperation = void (*)(Values&, const Constants&);

// As many constants as values are applied in pairs; any other count is first folded into one
// constant used for every value.
TEST(ValueOperationsTest, InPlaceOperationsPairOrFoldConstantsAndKeepTypes)
{
    // Folding adds or multiplies, as the operation needs. Adding {1, 2} to three values adds 3 to
    // each; subtracting {4, 6, 1} takes away 11, so 5 becomes -6; multiplying by {2, 5} uses 10.
    // Dividing by {2, 0} in pairs gives 8 / 2 = 4 and leaves 6 alone, but for three values the
    // folded divisor is 0 and all stay. A value of 0 under a constant stays 0. With no constants,
    // the four operations tried leave the values as they are.
    const struct {
        const char* name;
        InPlaceOperation operation;
        std::vector<double> values;
        std::vector<const char*> constants;
        std::vector<double> expected;
    } cases[] = {
        {"add pairwise", addConstantsInPlace, {5, 7}, {"1", "2"}, {6, 9}},
        {"add folded", addConstantsInPlace, {5, 7, 9}, {"1", "2"}, {8, 10, 12}},
        {"constant minus value", constantsMinusValuesInPlace, {5, 7}, {"10"}, {5, 3}},
        {"value minus constants folded", valuesMinusConstantsInPlace, {5, 7}, {"4", "6", "1"}, {-6, -4}},
        {"multiply folded", multiplyByConstantsInPlace, {2, 3, 4}, {"2", "5"}, {20, 30, 40}},
        {"multiply pairwise", multiplyByConstantsInPlace, {2, 3}, {"2", "5"}, {4, 15}},
        {"value over constant, 0 skipped", valuesOverConstantsInPlace, {8, 6}, {"2", "0"}, {4, 6}},
        {"value over folded 0", valuesOverConstantsInPlace, {8, 6, 4}, {"2", "0"}, {8, 6, 4}},
        {"constant over value, 0 kept", constantsOverValuesInPlace, {4, 0}, {"8"}, {2, 0}},
        {"no constants: add", addConstantsInPlace, {5, 7}, {}, {5, 7}},
        {"no constants: constant minus value", constantsMinusValuesInPlace, {5, 7}, {}, {5, 7}},
        {"no constants: multiply", multiplyByConstantsInPlace, {5, 7}, {}, {5, 7}},
        {"no constants: constant over value", constantsOverValuesInPlace, {5, 7}, {}, {5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Values values;
        for (double v : c.values)
            values.push_back(Variant(v));
        c.operation(values, constantsOf(c.constants));
        // Must hold before the loop, which indexes the expected list by the size of the values.
        ASSERT_EQ(values.size(), c.expected.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i].type(), StoreCore::DataType_Double);
            EXPECT_DOUBLE_EQ(values[i].toDouble(), c.expected[i]) << "value " << i;
        }
    }

    // Each value keeps its own type: an integer, a real and a text.
    Values mixed = valuesOf({Variant(5), Variant(7.0), Variant("9")});
    // Three constants for three values, so they pair up: 5 + 1.5 = 6.5 is converted to an integer,
    // 7 + 2 = 9 stays real, and "9" is read as a number and written back as "9.5".
    addConstantsInPlace(mixed, constantsOf({"1.5", "2", "0.5"}));
    ASSERT_EQ(mixed[0].type(), StoreCore::DataType_Int32);
    EXPECT_EQ(mixed[0].toInt32(),
              StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_Int32, 6.5).toInt32());
    ASSERT_EQ(mixed[1].type(), StoreCore::DataType_Double);
    EXPECT_EQ(mixed[1].toDouble(), 9.0);
    ASSERT_EQ(mixed[2].type(), StoreCore::DataType_String);
    EXPECT_STREQ(mixed[2].toString(), "9.5");

    Values kept = valuesOf({Variant(" 3 m"), Variant(4)});
    // The text must keep its leading blank and its unit; a detour through a number would lose
    // both.
    keepValuesInPlace(kept);
    EXPECT_STREQ(kept[0].toString(), " 3 m");
    EXPECT_EQ(kept[1].toInt32(), 4);
}

} // namespace
