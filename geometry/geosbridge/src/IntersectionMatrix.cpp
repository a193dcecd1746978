/*
 * Keeps the nine dimensions of a DE-9IM relation, with rows for the interior, boundary and
 * exterior of geometry A and columns for those of B, and answers named spatial relations from
 * them. Cells start out empty and are filled from a nine-symbol text, one at a time, or by merging
 * that keeps the larger value. The relation methods then only read cells, and some also need the
 * dimensions of the two geometries because the matrix does not hold them. Pattern matching is the
 * general form: every cell is tested against one symbol.
 */
#include <GeosBridge/IntersectionMatrix.h>

#include <GeosBridge/Dimension.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Vel {
namespace GeosBridge {

namespace {

const int Interior = 0;
const int Boundary = 1;
const int Exterior = 2;

// Both markers lie below the real dimensions 0, 1 and 2, so taking a maximum lets a known
// dimension replace an empty cell.
const int DimFalse = -1;
const int DimTrue = -2;

const int CellCount = 9;

// A cell value counts as "true" when the intersection is known to be
// non-empty: any dimension, or the unspecific -2.
bool isTrue(int value) { return value >= 0 || value == DimTrue; }

} // namespace

IntersectionMatrix::IntersectionMatrix()
{
    setAll(DimFalse);
}

IntersectionMatrix::IntersectionMatrix(const char* matrixText)
{
    // The fill must come first: set() leaves cells untouched for null text and for those past the
    // end of a short one.
    setAll(DimFalse);
    set(matrixText);
}

bool IntersectionMatrix::isInRange(int row, int col)
{
    return row >= 0 && row < firstDim && col >= 0 && col < secondDim;
}

void IntersectionMatrix::add(const IntersectionMatrix* other)
{
    if (other == nullptr)
        return;
    // Merging never lowers a cell: 0 with 1 gives 1, and -1 with 0 gives 0.
    for (int i = 0; i < CellCount; ++i)
        matrix[i] = std::max(matrix[i], other->matrix[i]);
}

void IntersectionMatrix::set(int row, int col, int dimensionValue)
{
    // An index outside the matrix is ignored without a sign to the caller; get() likewise answers
    // DimFalse for one.
    if (isInRange(row, col))
        cell(row, col) = dimensionValue;
}

void IntersectionMatrix::set(const char* dimensionSymbols)
{
    if (dimensionSymbols == nullptr)
        return;
    // Stops at the ninth symbol or the end of the text, so "21" changes the first two cells and
    // keeps the other seven.
    for (int i = 0; i < CellCount && dimensionSymbols[i] != '\0'; ++i)
        matrix[i] = Dimension::toDimensionValue(dimensionSymbols[i]);
}

void IntersectionMatrix::setAtLeast(int row, int col, int minimumDimensionValue)
{
    if (isInRange(row, col) && cell(row, col) < minimumDimensionValue)
        cell(row, col) = minimumDimensionValue;
}

void IntersectionMatrix::setAtLeastIfValid(int row, int col, int minimumDimensionValue)
{
    if (row >= 0 && col >= 0)
        setAtLeast(row, col, minimumDimensionValue);
}

void IntersectionMatrix::setAtLeast(const char* minimumDimensionSymbols)
{
    if (minimumDimensionSymbols == nullptr)
        return;
    for (int i = 0; i < CellCount && minimumDimensionSymbols[i] != '\0'; ++i)
        matrix[i] = std::max(matrix[i], Dimension::toDimensionValue(minimumDimensionSymbols[i]));
}

void IntersectionMatrix::setAll(int dimensionValue)
{
    std::fill(matrix, matrix + CellCount, dimensionValue);
}

int IntersectionMatrix::get(int row, int col) const
{
    return isInRange(row, col) ? cell(row, col) : DimFalse;
}

bool IntersectionMatrix::matches(const char* requiredDimensionSymbols) const
{
    // The exact length is what lets the loop index nine symbols; a shorter or longer pattern is no
    // match rather than an error.
    if (requiredDimensionSymbols == nullptr || std::strlen(requiredDimensionSymbols) != CellCount)
        return false;
    for (int i = 0; i < CellCount; ++i) {
        if (!matches(matrix[i], requiredDimensionSymbols[i]))
            return false;
    }
    return true;
}

bool IntersectionMatrix::matches(int actualDimensionValue, char requiredDimensionSymbol)
{
    // Digits demand that exact dimension, so a cell holding -2 satisfies 'T' and '*' but none of
    // '0', '1', '2'. An unknown symbol, lower case included, matches nothing.
    switch (requiredDimensionSymbol) {
    case '*': return true;
    case 'T': return isTrue(actualDimensionValue);
    case 'F': return actualDimensionValue == DimFalse;
    case '0': return actualDimensionValue == 0;
    case '1': return actualDimensionValue == 1;
    case '2': return actualDimensionValue == 2;
    default: return false;
    }
}

bool IntersectionMatrix::matches(const char* actualDimensionSymbols, const char* requiredDimensionSymbols)
{
    IntersectionMatrix m(actualDimensionSymbols);
    return m.matches(requiredDimensionSymbols);
}

bool IntersectionMatrix::isDisjoint() const
{
    // Cells in the exterior row or column say nothing about shared points, so just these four
    // decide.
    return cell(Interior, Interior) == DimFalse && cell(Interior, Boundary) == DimFalse
        && cell(Boundary, Interior) == DimFalse && cell(Boundary, Boundary) == DimFalse;
}

bool IntersectionMatrix::isIntersects() const
{
    return !isDisjoint();
}

bool IntersectionMatrix::isTouches(int dimensionOfGeometryA, int dimensionOfGeometryB) const
{
    // Sorting makes the test symmetric and lets each dimension pair be listed once. Two point sets
    // are left out because points have no boundary to meet at.
    int da = std::min(dimensionOfGeometryA, dimensionOfGeometryB);
    int db = std::max(dimensionOfGeometryA, dimensionOfGeometryB);
    bool canTouch = (da == 0 && (db == 1 || db == 2)) || (da == 1 && (db == 1 || db == 2))
        || (da == 2 && db == 2);
    if (!canTouch)
        return false;
    // Two squares sharing an edge give "FF2F11212": the interiors stay apart while
    // boundary/boundary is 1, so they touch.
    return cell(Interior, Interior) == DimFalse
        && (isTrue(cell(Interior, Boundary)) || isTrue(cell(Boundary, Interior))
            || isTrue(cell(Boundary, Boundary)));
}

bool IntersectionMatrix::isCrosses(int dimensionOfGeometryA, int dimensionOfGeometryB) const
{
    const int da = dimensionOfGeometryA;
    const int db = dimensionOfGeometryB;
    // The argument order matters here. The lower-dimensional geometry must lie partly inside and
    // partly outside the other, so its outside part is in Interior/Exterior when it is A and in
    // Exterior/Interior when it is B.
    if ((da == 0 && db == 1) || (da == 0 && db == 2) || (da == 1 && db == 2))
        return isTrue(cell(Interior, Interior)) && isTrue(cell(Interior, Exterior));
    if ((da == 1 && db == 0) || (da == 2 && db == 0) || (da == 2 && db == 1))
        return isTrue(cell(Interior, Interior)) && isTrue(cell(Exterior, Interior));
    // Lines cross only at isolated points; a shared stretch makes this cell 1, which isOverlaps()
    // takes instead.
    if (da == 1 && db == 1)
        return cell(Interior, Interior) == 0;
    return false;
}

bool IntersectionMatrix::isWithin() const
{
    // Nothing of A may reach the exterior of B. isContains() is the same test with rows and
    // columns exchanged.
    return isTrue(cell(Interior, Interior)) && cell(Interior, Exterior) == DimFalse
        && cell(Boundary, Exterior) == DimFalse;
}

bool IntersectionMatrix::isContains() const
{
    return isTrue(cell(Interior, Interior)) && cell(Exterior, Interior) == DimFalse
        && cell(Exterior, Boundary) == DimFalse;
}

bool IntersectionMatrix::isEquals(int dimensionOfGeometryA, int dimensionOfGeometryB) const
{
    if (dimensionOfGeometryA != dimensionOfGeometryB)
        return false;
    return isTrue(cell(Interior, Interior)) && cell(Interior, Exterior) == DimFalse
        && cell(Boundary, Exterior) == DimFalse && cell(Exterior, Interior) == DimFalse
        && cell(Exterior, Boundary) == DimFalse;
}

bool IntersectionMatrix::isOverlaps(int dimensionOfGeometryA, int dimensionOfGeometryB) const
{
    const int da = dimensionOfGeometryA;
    const int db = dimensionOfGeometryB;
    if ((da == 0 && db == 0) || (da == 2 && db == 2))
        return isTrue(cell(Interior, Interior)) && isTrue(cell(Interior, Exterior))
            && isTrue(cell(Exterior, Interior));
    // For lines the shared part must itself be a line, hence exactly 1 and not merely non-empty.
    if (da == 1 && db == 1)
        return cell(Interior, Interior) == 1 && isTrue(cell(Interior, Exterior))
            && isTrue(cell(Exterior, Interior));
    return false;
}

bool IntersectionMatrix::isCovers() const
{
    // Any common point is enough, unlike isContains(), which needs the interiors to meet. A
    // polygon therefore covers a point on its edge, through Boundary/Interior, without containing
    // it.
    bool hasPointInCommon = isTrue(cell(Interior, Interior)) || isTrue(cell(Interior, Boundary))
        || isTrue(cell(Boundary, Interior)) || isTrue(cell(Boundary, Boundary));
    return hasPointInCommon && cell(Exterior, Interior) == DimFalse
        && cell(Exterior, Boundary) == DimFalse;
}

bool IntersectionMatrix::isCoveredBy() const
{
    bool hasPointInCommon = isTrue(cell(Interior, Interior)) || isTrue(cell(Interior, Boundary))
        || isTrue(cell(Boundary, Interior)) || isTrue(cell(Boundary, Boundary));
    return hasPointInCommon && cell(Interior, Exterior) == DimFalse
        && cell(Boundary, Exterior) == DimFalse;
}

IntersectionMatrix& IntersectionMatrix::transpose()
{
    // Exchanges the roles of A and B in place; the diagonal stays. Afterwards isWithin() gives
    // what isContains() gave before.
    std::swap(cell(Interior, Boundary), cell(Boundary, Interior));
    std::swap(cell(Interior, Exterior), cell(Exterior, Interior));
    std::swap(cell(Boundary, Exterior), cell(Exterior, Boundary));
    return *this;
}

char* IntersectionMatrix::toString() const
{
    // The caller owns the text and releases it with std::free, since it comes from malloc; null
    // means the allocation failed.
    char* text = static_cast<char*>(std::malloc(CellCount + 1));
    if (text == nullptr)
        return nullptr;
    for (int i = 0; i < CellCount; ++i)
        text[i] = Dimension::toDimensionSymbol(matrix[i]);
    text[CellCount] = '\0';
    return text;
}

} // namespace GeosBridge
} // namespace Vel
