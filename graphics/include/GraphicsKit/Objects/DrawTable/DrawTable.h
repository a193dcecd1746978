#pragma once

// Ruled tables (kind 19): one line string of the (R + 1) x (C + 1) grid
// nodes, row by row, node (c, r) at r x (C + 1) + c. Merged blocks drop
// their inner rules; coloured blocks paint a translucent fill inside their
// rules. Blocks are pairs of grid nodes (column, row) held as owned records.

#include <GraphicsKit/Objects/DrawObject.h>

#include <memory>
#include <vector>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

struct DrawTableMerge {
    DrawObject::Point from;
    DrawObject::Point to;
};

// The colour point holds a packed A R G B colour in x and in y.
struct DrawTableBackColor {
    DrawObject::Point from;
    DrawObject::Point to;
    DrawObject::Point color;
};

class DrawTable : public DrawObject {
public:
    bool isValid(const Geometry* geometry) const override;
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Table; }
    DrawObject* clone() const override;
    // A row line index r, R + 1 + a column line index, or -1.
    int hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location, double tolerance,
                bool reverse, bool firstHit) override;
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    // Drags a grid line; refuses to leave the row or column before it 5 units
    // high or wide or less.
    int movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                  std::int32_t partIndex) override;
    int removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex) override;
    int insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                    std::int32_t partIndex, bool after) override;
    ~DrawTable() override = default;

    void init(const Point& p1, const Point& p2, int rows, int cols);
    // A new grid the caller owns; out unchanged unless both counts are positive.
    void initGeometry(const Point& p1, const Point& p2, int rows, int cols, Geometry*& out) const;
    int getRowCount() const { return m_rowCount; }
    // The count alone: the grid is not rebuilt.
    void setRowCount(int rows) { m_rowCount = rows; }
    int getColCount() const { return m_colCount; }
    void setColCount(int cols) { m_colCount = cols; }
    // The table's own records, valid until the table next changes.
    std::vector<const DrawTableMerge*> getMergeInfo() const;
    std::vector<const DrawTableBackColor*> getBackColorInfo() const;
    // The records given are copied before the table's own are released, so
    // the table's own answers may be given back.
    void setMergeInfo(const std::vector<const DrawTableMerge*>& info);
    void setBackColorInfo(const std::vector<const DrawTableBackColor*>& info);

protected:
    friend class DrawObjectFactory;
    DrawTable() = default;
    DrawTable(const Point& p1, const Point& p2, int rows, int cols);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    void drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties) override;
    void drawTracker(Context_Vel* context, Geometry* geometry) override
    {
        (void)context;
        (void)geometry;
    }
    Geometry* getDrawGeometry() const override;

    void resizeOneRow(int row, double dy, Geometry* geometry = nullptr);
    void resizeOneCol(int col, double dx, Geometry* geometry = nullptr);
    void appendOneRow(Geometry* geometry = nullptr);
    void appendOneCol(Geometry* geometry = nullptr);
    void insertOneRow(int row, Geometry* geometry = nullptr);
    void insertOneCol(int col, Geometry* geometry = nullptr);
    void deleteOneRow(int row, Geometry* geometry = nullptr);
    void deleteOneCol(int col, Geometry* geometry = nullptr);
    void mergeGrid(const Point& from, const Point& to);
    void splitGrid(const Point& from, const Point& to);
    bool checkMerge(int index, bool rowLine) const;
    bool checkMergeSub(int row, int col) const;
    bool checkInfo(bool mergeList, const Point& from, const Point& to);
    void revalidInfo(bool mergeList, bool remove);

private:
    // The grid of the geometry (the table's own for null) when it holds as
    // many nodes as the counts say; null otherwise.
    Geometries::LineString* grid(Geometry* geometry) const;
    bool validBlock(const Point& from, const Point& to) const;
    // Shifts the blocks of both lists as a row or column edit does.
    void shiftBlocks(bool rows, int index, int delta);

    std::int32_t m_rowCount = 1;
    std::int32_t m_colCount = 1;
    std::vector<std::unique_ptr<DrawTableMerge>> m_merges;
    std::vector<std::unique_ptr<DrawTableBackColor>> m_backColors;
};

} // namespace GraphicsKit
} // namespace Vel
