#pragma once

namespace Vel {
namespace GeosBridge {

// A DE-9IM matrix: for two geometries a and b, the dimension of the
// intersection of each of a's interior, boundary and exterior (rows 0, 1, 2)
// with each of b's (columns 0, 1, 2). Cells hold the dimension values of
// Dimension and are stored row-major; the text form is the nine symbols in
// that order.
//
// Row and column arguments outside 0..2 are ignored by the setters, and get
// answers -1 (F) for them.
class IntersectionMatrix
{
public:
    // All nine cells -1.
    IntersectionMatrix();
    // All nine cells -1, then set(matrixText).
    explicit IntersectionMatrix(const char* matrixText);
    IntersectionMatrix(const IntersectionMatrix& other) = default;
    IntersectionMatrix& operator=(const IntersectionMatrix& other) = default;

    // Every cell becomes the larger (numerically) of its value and the other
    // matrix's cell. A null matrix changes nothing.
    void add(const IntersectionMatrix* other);

    void set(int row, int col, int dimensionValue);
    // Character i of the text sets cell i; at most nine characters are used and
    // a shorter text leaves the later cells as they were. Null changes nothing.
    void set(const char* dimensionSymbols);

    // The cell becomes the larger of its value and the given value.
    void setAtLeast(int row, int col, int minimumDimensionValue);
    // As setAtLeast when row and column are both at least 0.
    void setAtLeastIfValid(int row, int col, int minimumDimensionValue);
    // As set(text), each cell becoming the larger of its value and the symbol's.
    void setAtLeast(const char* minimumDimensionSymbols);

    void setAll(int dimensionValue);
    int get(int row, int col) const;

    // True when the pattern has exactly nine characters and every cell matches
    // its character.
    bool matches(const char* requiredDimensionSymbols) const;
    // One cell value against one pattern character: '*' always, 'T' a true
    // value (>= 0 or -2), 'F' -1, '0'/'1'/'2' that number; anything else
    // (lower-case letters included) never matches.
    static bool matches(int actualDimensionValue, char requiredDimensionSymbol);
    static bool matches(const char* actualDimensionSymbols, const char* requiredDimensionSymbols);

    bool isDisjoint() const;
    bool isIntersects() const;
    bool isTouches(int dimensionOfGeometryA, int dimensionOfGeometryB) const;
    bool isCrosses(int dimensionOfGeometryA, int dimensionOfGeometryB) const;
    bool isWithin() const;
    bool isContains() const;
    bool isEquals(int dimensionOfGeometryA, int dimensionOfGeometryB) const;
    bool isOverlaps(int dimensionOfGeometryA, int dimensionOfGeometryB) const;
    bool isCovers() const;
    bool isCoveredBy() const;

    // Swaps the matrix across its diagonal in place.
    IntersectionMatrix& transpose();

    // A new nine-character text ended by a zero byte, allocated with malloc;
    // the caller releases it with free.
    char* toString() const;

private:
    static const int firstDim = 3;
    static const int secondDim = 3;

    static bool isInRange(int row, int col);
    int& cell(int row, int col) { return matrix[row * secondDim + col]; }
    int cell(int row, int col) const { return matrix[row * secondDim + col]; }

    int matrix[firstDim * secondDim];
};

} // namespace GeosBridge
} // namespace Vel
