#pragma once

#include <CartoOps/contour/GetContourFromDem.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Where the grid nodes of a DEM lie: trace row 0 is the southernmost row of
// the sample buffer (whose row 0 is the northernmost), node (r, c) at
// (originX + c * cellWidth, originY + (rows - 1 - r) * cellHeight), the cell
// height negative.
struct ContourGrid {
    int rows = 0;
    int columns = 0;
    double originX = 0.0;
    double originY = 0.0;
    double cellWidth = 1.0;
    double cellHeight = -1.0;
    bool hasNoData = false;
    double noData = 0.0;
};

// The lines of one level: the vertices of line i are xy[2 * starts[i]] up to
// xy[2 * starts[i + 1]], closed[i] tells a ring (its first vertex repeated
// at its end).
struct ContourLines {
    std::vector<double> xy;
    std::vector<size_t> starts;
    std::vector<uint8_t> closed;

    size_t size() const { return closed.size(); }
    size_t pointCount(size_t line) const { return (line + 1 < starts.size() ? starts[line + 1] : xy.size() / 2) - starts[line]; }
    void clear()
    {
        xy.clear();
        starts.clear();
        closed.clear();
    }
};

// The contour walk over one DEM's samples, one level at a time.
//
// A level crosses a cell edge when its two nodes lie on either side of it
// (a sample equal to the level counts as above it: each node's difference
// is sample - level + 1e-6); a no-data node bounds no crossing edge. Every
// crossing gets one vertex, at the linear interpolation of the level along
// the edge, so lines of different levels never share a point.
//
// In each cell a level joins its crossing edges in pairs: two crossings are
// joined to each other; four (a saddle) are joined so that the two corners
// on the side of the cell's mean stay connected through the cell and the
// other two are cut off. The pairing depends on the cell and the level
// alone, never on the edge a line came in through, so the lines of one
// level never cross each other and lines of two levels, cut off nested
// corners or opposite ones, never cross either.
//
// The scan visits the nodes row by row from the south, each node's
// horizontal edge before its vertical one, and starts a line at every
// crossing edge that no line of the level holds yet (the last two rows and
// columns start none). A line is walked from its start edge into the cell
// on the far side of the edge when that cell holds another crossing, else
// into the near one, and then the other way from the start; a walk ends at
// the grid border, at a cell with a no-data corner, or back at its start
// edge, which closes the line into a ring.
template <class Sample>
class ContourTracer {
public:
    using Edge = GetContourFromDem::DemPointStr;

    ContourTracer(const Sample* samples, const ContourGrid& grid)
        : m_samples(samples), m_grid(grid), m_rows(grid.rows), m_columns(grid.columns),
          m_marks((static_cast<size_t>(grid.rows) * grid.columns * 2 + 63) / 64, 0)
    {
        buildBlockRanges();
    }

    // Appends the lines of the level, in the order the scan meets them, with
    // their vertices. Lines of fewer than two vertices are dropped.
    void trace(double level, ContourLines& lines)
    {
        m_level = level;
        const int scanRows = m_rows - 2;
        const int scanColumns = m_columns - 2;
        const int blockColumns = (std::max(scanColumns, 0) + kBlock - 1) / kBlock;
        std::vector<uint8_t> candidate(static_cast<size_t>(std::max(blockColumns, 0)));
        for (int blockRow = 0; blockRow * kBlock < scanRows; ++blockRow) {
            bool any = false;
            for (int blockColumn = 0; blockColumn < blockColumns; ++blockColumn) {
                const size_t at = static_cast<size_t>(blockRow) * m_blockColumns + blockColumn;
                const bool crosses = difference(m_blockMin[at]) < 0 && difference(m_blockMax[at]) > 0;
                candidate[blockColumn] = crosses ? 1 : 0;
                any = any || crosses;
            }
            if (!any)
                continue;
            const int rowEnd = std::min(scanRows, (blockRow + 1) * kBlock);
            for (int i = blockRow * kBlock; i < rowEnd; ++i) {
                for (int blockColumn = 0; blockColumn < blockColumns; ++blockColumn) {
                    if (candidate[blockColumn] == 0)
                        continue;
                    const int columnEnd = std::min(scanColumns, (blockColumn + 1) * kBlock);
                    for (int j = blockColumn * kBlock; j < columnEnd; ++j)
                        scanNode(i, j, lines);
                }
            }
        }
        // The marks of this level go with it: only the edges its lines took
        // were set.
        for (const Edge& edge : m_taken)
            clearMark(edge);
        m_taken.clear();
    }

private:
    // Scan blocks of kBlock x kBlock nodes, each with the lowest and highest
    // sample that its edges reach: a level outside that range starts no line
    // there.
    static constexpr int kBlock = 16;
    static constexpr int32_t kLineBreak = 0;
    static constexpr int32_t kHorizontal = 1;
    static constexpr int32_t kVertical = 2;

    // Trace row r is buffer row rows - 1 - r.
    double sample(int row, int column) const
    {
        return static_cast<double>(m_samples[static_cast<size_t>(m_rows - 1 - row) * m_columns + column]);
    }
    // A sample that is no number (a NaN block of a floating-point DEM) is no
    // data whether or not the band declares a no-data value: compared with a
    // level it would cross nothing and, taken into a block's range, hide
    // every line of the block.
    bool isNoData(int row, int column) const
    {
        const double value = sample(row, column);
        return std::isnan(value) || (m_grid.hasNoData && value == m_grid.noData);
    }
    double difference(double value) const { return value - m_level + 0.000001; }
    double difference(int row, int column) const { return difference(sample(row, column)); }

    static void otherNode(const Edge& edge, int& row, int& column)
    {
        row = edge.kind == kHorizontal ? edge.row : edge.row - 1;
        column = edge.kind == kHorizontal ? edge.column + 1 : edge.column;
    }

    bool inGrid(const Edge& edge) const
    {
        if (edge.kind == kHorizontal)
            return edge.row >= 0 && edge.row <= m_rows - 1 && edge.column >= 0 && edge.column <= m_columns - 2;
        return edge.row >= 1 && edge.row <= m_rows - 1 && edge.column >= 0 && edge.column <= m_columns - 1;
    }

    // Whether the level crosses the edge, taken or not.
    bool crosses(const Edge& edge) const
    {
        if (!inGrid(edge))
            return false;
        int toRow = 0, toColumn = 0;
        otherNode(edge, toRow, toColumn);
        if (isNoData(edge.row, edge.column) || isNoData(toRow, toColumn))
            return false;
        return difference(edge.row, edge.column) * difference(toRow, toColumn) < 0;
    }

    size_t markBit(const Edge& edge) const
    {
        return (static_cast<size_t>(edge.row) * m_columns + edge.column) * 2 + (edge.kind == kHorizontal ? 0 : 1);
    }
    bool isTaken(const Edge& edge) const
    {
        const size_t bit = markBit(edge);
        return (m_marks[bit / 64] >> (bit % 64) & 1u) != 0;
    }
    void take(const Edge& edge)
    {
        const size_t bit = markBit(edge);
        m_marks[bit / 64] |= uint64_t{1} << (bit % 64);
        m_taken.push_back(edge);
    }
    void clearMark(const Edge& edge)
    {
        const size_t bit = markBit(edge);
        m_marks[bit / 64] &= ~(uint64_t{1} << (bit % 64));
    }

    void scanNode(int i, int j, ContourLines& lines)
    {
        if (isNoData(i, j))
            return;
        const Edge horizontal{i, j, kHorizontal};
        if (!isTaken(horizontal) && crosses(horizontal))
            traceLine(horizontal, lines);
        const Edge vertical{i, j, kVertical};
        if (i > 0 && !isTaken(vertical) && crosses(vertical))
            traceLine(vertical, lines);
    }

    // The six edges beside an edge, in the walk's order: 0-2 the other
    // edges of the cell south of a horizontal edge (east of a vertical one),
    // 3-5 those of the cell north of it (west of it).
    static void candidates(const Edge& edge, Edge (&out)[6])
    {
        const int a = edge.row;
        const int b = edge.column;
        if (edge.kind == kHorizontal) {
            out[0] = {a, b, kVertical};
            out[1] = {a - 1, b, kHorizontal};
            out[2] = {a, b + 1, kVertical};
            out[3] = {a + 1, b + 1, kVertical};
            out[4] = {a + 1, b, kHorizontal};
            out[5] = {a + 1, b, kVertical};
        } else {
            out[0] = {a - 1, b, kHorizontal};
            out[1] = {a, b + 1, kVertical};
            out[2] = {a, b, kHorizontal};
            out[3] = {a, b - 1, kHorizontal};
            out[4] = {a, b - 1, kVertical};
            out[5] = {a - 1, b - 1, kHorizontal};
        }
    }

    // The cell (0: candidates 0-2, 1: candidates 3-5) on the far side of
    // edge from the cell that it was reached through, told by the edge
    // before it as the walk's direction rule does.
    static int farSide(const Edge& edge, const Edge& previous)
    {
        const bool nearSide = edge.kind == kHorizontal ? previous.row > edge.row : previous.column < edge.column;
        return nearSide ? 0 : 1;
    }

    // The edge that the level's line through edge leaves the cell side by,
    // or a line break at the border, at a no-data corner or where the level
    // crosses no other edge of the cell.
    Edge exitEdge(const Edge& edge, int side) const
    {
        Edge around[6];
        candidates(edge, around);
        const int first = side * 3;
        int crossings = 0;
        int chosen = -1;
        for (int i = first; i < first + 3; ++i) {
            if (crosses(around[i])) {
                ++crossings;
                chosen = i;
            }
        }
        if (crossings == 0)
            return Edge{0, 0, kLineBreak};
        if (crossings == 3) {
            // A saddle: the corners on the side of the cell's mean stay
            // joined, so the line cuts off whichever node of its edge lies
            // on the other side, leaving by the other edge at that node.
            int toRow = 0, toColumn = 0;
            otherNode(edge, toRow, toColumn);
            const Edge& far = around[first + 1];
            int farRow = 0, farColumn = 0;
            otherNode(far, farRow, farColumn);
            const double mean = (difference(edge.row, edge.column) + difference(toRow, toColumn)
                                    + difference(far.row, far.column) + difference(farRow, farColumn))
                / 4.0;
            const bool namedNodeJoined = difference(edge.row, edge.column) * mean > 0;
            // The edge of the cell at the node that names the edge, and the
            // one at its other node.
            const bool horizontal = edge.kind == kHorizontal;
            const int atNamed = side == 0 ? (horizontal ? 0 : 2) : (horizontal ? 5 : 3);
            const int atOther = side == 0 ? (horizontal ? 2 : 0) : (horizontal ? 3 : 5);
            chosen = namedNodeJoined ? atOther : atNamed;
        }
        return around[chosen];
    }

    // Walks on from the last edge of m_working until the line ends; true
    // when it came back to start.
    bool walk(const Edge& start, int side)
    {
        for (;;) {
            const Edge current = m_working.back();
            const Edge next = exitEdge(current, side);
            if (next.kind == kLineBreak)
                return false;
            if (isTaken(next))
                return next.row == start.row && next.column == start.column && next.kind == start.kind;
            take(next);
            m_working.push_back(next);
            side = farSide(next, current);
        }
    }

    void traceLine(const Edge& start, ContourLines& lines)
    {
        Edge around[6];
        candidates(start, around);
        const int firstSide = crosses(around[3]) || crosses(around[4]) || crosses(around[5]) ? 1 : 0;
        m_working.clear();
        m_working.push_back(start);
        take(start);
        const bool ring = walk(start, firstSide);
        if (!ring) {
            std::reverse(m_working.begin(), m_working.end());
            walk(start, 1 - firstSide);
        }
        if (m_working.size() < 2)
            return;
        lines.starts.push_back(lines.xy.size() / 2);
        lines.closed.push_back(ring ? 1 : 0);
        for (const Edge& edge : m_working)
            appendVertex(edge, lines.xy);
        if (ring) {
            const size_t first = lines.starts.back() * 2;
            lines.xy.push_back(lines.xy[first]);
            lines.xy.push_back(lines.xy[first + 1]);
        }
    }

    // The level's crossing of the edge, interpolated from the edge's lower
    // (southern or western) node, so that both directions give one point.
    void appendVertex(const Edge& edge, std::vector<double>& xy) const
    {
        int fromRow = edge.row, fromColumn = edge.column, toRow = 0, toColumn = 0;
        otherNode(edge, toRow, toColumn);
        if (edge.kind == kVertical)
            std::swap(fromRow, toRow);
        const double from = difference(fromRow, fromColumn);
        const double to = difference(toRow, toColumn);
        const double t = from / (from - to);
        const double fromX = m_grid.originX + fromColumn * m_grid.cellWidth;
        const double fromY = m_grid.originY + (m_rows - 1 - fromRow) * m_grid.cellHeight;
        if (edge.kind == kHorizontal) {
            xy.push_back(fromX + t * m_grid.cellWidth);
            xy.push_back(fromY);
        } else {
            xy.push_back(fromX);
            xy.push_back(fromY - t * m_grid.cellHeight);
        }
    }

    void buildBlockRanges()
    {
        m_blockColumns = (std::max(m_columns - 2, 0) + kBlock - 1) / kBlock;
        const int blockRows = (std::max(m_rows - 2, 0) + kBlock - 1) / kBlock;
        const size_t count = static_cast<size_t>(blockRows) * m_blockColumns;
        m_blockMin.assign(count, 0.0);
        m_blockMax.assign(count, 0.0);
        for (int blockRow = 0; blockRow < blockRows; ++blockRow) {
            // Edges named at nodes of rows r0 ... r1 - 1 reach the nodes of
            // rows r0 - 1 ... r1 - 1 and of columns c0 ... c1.
            const int rowFirst = std::max(blockRow * kBlock - 1, 0);
            const int rowLast = std::min((blockRow + 1) * kBlock, m_rows) - 1;
            for (int blockColumn = 0; blockColumn < m_blockColumns; ++blockColumn) {
                const int columnFirst = blockColumn * kBlock;
                const int columnLast = std::min((blockColumn + 1) * kBlock, m_columns - 1);
                double low = 0.0, high = 0.0;
                bool any = false;
                for (int r = rowFirst; r <= rowLast; ++r) {
                    for (int c = columnFirst; c <= columnLast; ++c) {
                        if (isNoData(r, c))
                            continue;
                        const double value = sample(r, c);
                        low = any ? std::min(low, value) : value;
                        high = any ? std::max(high, value) : value;
                        any = true;
                    }
                }
                const size_t at = static_cast<size_t>(blockRow) * m_blockColumns + blockColumn;
                // A block of no-data only crosses nothing: its range is empty.
                m_blockMin[at] = any ? low : 1.0;
                m_blockMax[at] = any ? high : 0.0;
            }
        }
    }

    const Sample* m_samples;
    ContourGrid m_grid;
    int m_rows;
    int m_columns;
    double m_level = 0.0;
    // Two bits a node, set while a level is traced: its horizontal edge and
    // its vertical edge held by a line of that level.
    std::vector<uint64_t> m_marks;
    std::vector<Edge> m_taken;
    std::vector<Edge> m_working;
    int m_blockColumns = 0;
    std::vector<double> m_blockMin;
    std::vector<double> m_blockMax;
};

} // namespace CartoKernel
} // namespace Vel
