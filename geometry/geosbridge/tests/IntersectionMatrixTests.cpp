/*
 * Tests the nine-cell intersection matrix and the symbols of its cells: conversion to and from
 * text, pattern matching, raising cells, transposing and the named spatial relations. Matrices are
 * written as nine characters, row by row, and read back through a small helper. Cell values run
 * from 2 down to 0 for dimensions, then -1 for F, -2 for T and -3 for *, and this numeric order
 * decides which value wins when cells are combined.
 */
#include <GeosBridge/Dimension.h>
#include <GeosBridge/IntersectionMatrix.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using Vel::GeosBridge::Dimension;
using Vel::GeosBridge::IntersectionMatrix;

namespace {

std::string text(const IntersectionMatrix& m)
{
    // toString hands over a buffer that has to be released with std::free, so the pointer carries
    // that function as its deleter.
    std::unique_ptr<char, decltype(&std::free)> s(m.toString(), &std::free);
    return s ? std::string(s.get()) : std::string();
}

} // namespace

// The round trip holds for these six pairs. Lower-case letters are also read, an unknown symbol
// becomes -3 like *, and a value outside the range is written as F.
TEST(DimensionTest, SymbolsAndValuesRoundTrip)
{
    const char symbols[] = {'0', '1', '2', 'F', 'T', '*'};
    const int values[] = {0, 1, 2, -1, -2, -3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Dimension::toDimensionValue(symbols[i]), values[i]) << symbols[i];
        EXPECT_EQ(Dimension::toDimensionSymbol(values[i]), symbols[i]) << values[i];
    }
    EXPECT_EQ(Dimension::toDimensionValue('t'), -2);
    EXPECT_EQ(Dimension::toDimensionValue('f'), -1);
    EXPECT_EQ(Dimension::toDimensionValue('x'), -3);
    EXPECT_EQ(Dimension::toDimensionSymbol(7), 'F');
    EXPECT_EQ(Dimension::toDimensionSymbol(-4), 'F');
}

TEST(IntersectionMatrixTest, TextFormRoundTrips)
{
    EXPECT_EQ(text(IntersectionMatrix()), "FFFFFFFFF");
    EXPECT_EQ(text(IntersectionMatrix("2FF1FF212")), "2FF1FF212");
    // The cast selects the constructor that takes text; null text leaves the matrix at its default
    // of F in the nine cells.
    EXPECT_EQ(text(IntersectionMatrix(static_cast<const char*>(nullptr))), "FFFFFFFFF");

    IntersectionMatrix m("012FFF*TF");
    m.set("TT2");  // a short text sets only its own cells
    EXPECT_EQ(text(m), "TT2FFF*TF");
    // Thirteen characters are given: the nine zeros fill the matrix and the four ones are dropped.
    m.set("0000000001111");  // at most nine characters are used
    EXPECT_EQ(text(m), "000000000");
}

// A pattern must have exactly nine characters. T accepts 0, 1, 2 or T, * accepts anything, and a
// digit or F accepts only itself.
TEST(IntersectionMatrixTest, PatternMatching)
{
    struct Case {
        const char* matrix;
        const char* pattern;
        bool expected;
    };
    const Case cases[] = {
        {"2FF1FF212", "2FF1FF212", true},
        {"2FF1FF212", "TFFTFFTTT", true},
        {"2FF1FF212", "FFFTFFTTT", false},
        {"2FF1FF212", "*********", true},
        {"FFFFFFFFF", "*********", true},
        {"2FF1FF212", "TFFTFFTT", false},    // eight characters
        {"2FF1FF212", "TFFTFFTTTT", false},  // ten characters
        {"2FF1FF212", "tFFTFFTTT", false},   // lower case never matches
        {"2FF1FF212", "TfFTFFTTT", false},
        {"TFFTFFTTT", "2FF1FF212", false},   // T is not a particular dimension
        {"TFFTFFTTT", "TFFTFFTTT", true},
        {"0FF1FF2F2", "0F*1F*2F2", true},
        {"1FF1FF2F2", "0F*1F*2F2", false},
        {"2FF1FF212", "2FF1FF21x", false},
    };
    for (const Case& c : cases) {
        // The static form takes the matrix as text and the member form parses it first; both must
        // agree.
        EXPECT_EQ(IntersectionMatrix::matches(c.matrix, c.pattern), c.expected)
            << c.matrix << " against " << c.pattern;
        EXPECT_EQ(IntersectionMatrix(c.matrix).matches(c.pattern), c.expected);
    }
    EXPECT_FALSE(IntersectionMatrix("2FF1FF212").matches(nullptr));

    // Lower-case t is refused as a pattern but accepted as a cell value.
    IntersectionMatrix m;
    m.set("t");
    EXPECT_EQ(m.get(0, 0), -2);
}

// Works on cell values, not symbols: T accepts -2 and the dimensions from 0 up, but neither -1 nor
// -3.
TEST(IntersectionMatrixTest, SingleCellMatching)
{
    EXPECT_TRUE(IntersectionMatrix::matches(-2, 'T'));
    EXPECT_TRUE(IntersectionMatrix::matches(0, 'T'));
    EXPECT_FALSE(IntersectionMatrix::matches(-1, 'T'));
    EXPECT_FALSE(IntersectionMatrix::matches(-3, 'T'));
    EXPECT_TRUE(IntersectionMatrix::matches(-1, 'F'));
    EXPECT_FALSE(IntersectionMatrix::matches(-1, 'f'));
    EXPECT_TRUE(IntersectionMatrix::matches(-3, '*'));
    EXPECT_FALSE(IntersectionMatrix::matches(-2, '1'));
}

TEST(IntersectionMatrixTest, AddAndSetAtLeastTakeTheLargerValue)
{
    IntersectionMatrix a("FFFFFFFFF");
    IntersectionMatrix b("TTTTTTTTT");
    a.add(&b);  // F (-1) outranks T (-2)
    EXPECT_EQ(text(a), "FFFFFFFFF");
    a.add(nullptr);
    EXPECT_EQ(text(a), "FFFFFFFFF");

    IntersectionMatrix c("0120TF*12");
    // Cell by cell the larger value stays: 0 against 1 gives 1, 1 against F stays 1, F against T
    // stays F, and * against 1 becomes 1.
    c.setAtLeast("1F1T1T1T1");
    EXPECT_EQ(text(c), "11201F112");

    IntersectionMatrix d;
    d.setAtLeast(1, 2, 0);
    // -2 is below the 0 already stored, so the cell keeps 0.
    d.setAtLeast(1, 2, -2);
    EXPECT_EQ(d.get(1, 2), 0);
    // A negative row or column makes the call do nothing, so the text below differs from the
    // default only at row 1, column 2.
    d.setAtLeastIfValid(-1, 0, 2);
    d.setAtLeastIfValid(0, -1, 2);
    EXPECT_EQ(text(d), "FFFFF0FFF");
    d.setAtLeastIfValid(2, 2, 2);
    EXPECT_EQ(d.get(2, 2), 2);
}

TEST(IntersectionMatrixTest, IndexesOutsideTheMatrixAreIgnored)
{
    IntersectionMatrix m("012012012");
    // {0, 3} is a telling pair: computed as 3 * row + column it would land on row 1, column 0, so
    // row and column must be checked separately. The final text comparison would reveal such a
    // write.
    const int bad[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {100, 100}, {1, 9}};
    for (const auto& rc : bad) {
        m.set(rc[0], rc[1], 2);
        m.setAtLeast(rc[0], rc[1], 2);
        m.setAtLeastIfValid(rc[0], rc[1], 2);
        // Reading outside gives -1, the same as a cell holding F, so the value alone does not show
        // that an index was bad.
        EXPECT_EQ(m.get(rc[0], rc[1]), -1) << rc[0] << "," << rc[1];
    }
    EXPECT_EQ(text(m), "012012012");
}

TEST(IntersectionMatrixTest, TransposeSwapsAcrossTheDiagonal)
{
    IntersectionMatrix m("012TF*102");
    // Transposes in place and returns the same object, not a copy. Rows 012, TF*, 102 become 0T1,
    // 1F0, 2*2.
    IntersectionMatrix& same = m.transpose();
    EXPECT_EQ(&same, &m);
    EXPECT_EQ(text(m), "0T11F02*2");
    EXPECT_EQ(text(m.transpose()), "012TF*102");
}

// Several relations depend on the dimensions passed in as well as on the cells, so the same matrix
// can give different answers.
TEST(IntersectionMatrixTest, NamedRelations)
{
    // Typical matrices of polygon/polygon, line/line and point/polygon pairs.
    const IntersectionMatrix disjoint("FF2FF1212");
    const IntersectionMatrix touching("FF2F11212");
    const IntersectionMatrix overlapping("212101212");
    const IntersectionMatrix inside("2FF1FF212");
    const IntersectionMatrix equal("2FFF1FFF2");
    const IntersectionMatrix crossingLines("0F1FF0102");
    const IntersectionMatrix pointInPolygon("0FFFFF212");

    EXPECT_TRUE(disjoint.isDisjoint());
    EXPECT_FALSE(disjoint.isIntersects());
    EXPECT_TRUE(touching.isIntersects());
    EXPECT_TRUE(touching.isTouches(2, 2));
    EXPECT_FALSE(overlapping.isTouches(2, 2));
    EXPECT_TRUE(overlapping.isOverlaps(2, 2));
    // Same cells as the line before, but geometries of different dimension cannot overlap.
    EXPECT_FALSE(overlapping.isOverlaps(1, 2));
    EXPECT_TRUE(inside.isWithin());
    EXPECT_TRUE(inside.isCoveredBy());
    EXPECT_FALSE(inside.isContains());
    // Transposing swaps the two geometries, which turns within into contains and covered by into
    // covers. A copy is used because transpose changes its object and inside is const.
    EXPECT_TRUE(IntersectionMatrix(inside).transpose().isContains());
    EXPECT_TRUE(IntersectionMatrix(inside).transpose().isCovers());
    EXPECT_TRUE(equal.isEquals(2, 2));
    EXPECT_FALSE(equal.isEquals(2, 1));
    // The interiors of the two lines meet in a point (0), which counts as crossing; lines overlap
    // only where the shared part has dimension 1.
    EXPECT_TRUE(crossingLines.isCrosses(1, 1));
    EXPECT_FALSE(crossingLines.isOverlaps(1, 1));
    EXPECT_TRUE(pointInPolygon.isWithin());
    // Crossing would need part of the point to lie outside the polygon, but the third cell is F.
    EXPECT_FALSE(pointInPolygon.isCrosses(0, 2));

    // Two points never touch, whatever the cells.
    IntersectionMatrix any;
    // The cells describe a touch, with F for the interiors and 0 elsewhere, so only the dimensions
    // separate the two answers below.
    any.setAll(0);
    any.set(0, 0, -1);
    EXPECT_FALSE(any.isTouches(0, 0));
    EXPECT_TRUE(any.isTouches(0, 1));
    // The order of the dimensions does not matter for touches.
    EXPECT_EQ(touching.isTouches(2, 1), touching.isTouches(1, 2));
}
