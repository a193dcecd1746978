/*
 * Holds a table as one line of grid nodes, stored row by row, plus two lists of blocks: merged
 * areas and background colours. Blocks use grid line numbers, not coordinates, so moving a rule
 * leaves them valid, while inserting or deleting a row or column has to renumber them. grid()
 * checks that the node count fits the row and column counts before nodes are indexed, which makes
 * the order of changing points and counts matter. Drawing strokes the rules that merges leave
 * visible and then paints the colours; hitTest numbers the rules and movePoint reads that number
 * back.
 */
#include <GraphicsKit/Objects/DrawTable/DrawTable.h>

#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>

#include <cairo.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

// Both values are packed as alpha, red, green and blue bytes. They are doubles because a block
// keeps its colours in the coordinates of a Point, and a double holds any 32-bit integer exactly.
constexpr double kTableBandColor = 1694433280.0; // 64FF0000
constexpr double kTableMergeColor = 1677787135.0; // 6400FFFF
// Blocks meet on whole grid lines; shrinking by a tenth tells a block that
// shares a rule from one that crosses it.
constexpr double kTableShrink = 0.1;

// The box is measured in grid lines: x counts columns and y counts rows.
template <class Entry>
Envelope tableBox(const Entry& e)
{
    return Envelope(e.from.getX(), e.from.getY(), e.to.getX(), e.to.getY());
}

// Shrinking the one-cell block (1, 0) to (2, 1) by 0.1 gives (1.1, 0.1) to (1.9, 0.9), which no
// longer touches its neighbours.
Envelope tableShrunk(const Envelope& box, double by)
{
    return Envelope(box.getMinX() + by, box.getMinY() + by, box.getMaxX() - by, box.getMaxY() - by);
}

// The copies are finished before the old list is released, so the given pointers may come from
// that same list. Null entries are skipped.
template <class Entry>
void tableCopy(std::vector<std::unique_ptr<Entry>>& own, const std::vector<const Entry*>& given)
{
    std::vector<std::unique_ptr<Entry>> copies;
    for (const Entry* e : given)
        if (e)
            copies.push_back(std::make_unique<Entry>(*e));
    own = std::move(copies);
}

// The pointers stay owned by the table and become invalid once their entries are erased or the
// list is replaced.
template <class Entry>
std::vector<const Entry*> tableView(const std::vector<std::unique_ptr<Entry>>& own)
{
    std::vector<const Entry*> out;
    for (const auto& e : own)
        out.push_back(e.get());
    return out;
}

} // namespace

DrawTable::DrawTable(const Point& p1, const Point& p2, int rows, int cols)
{
    if (rows > 0 && cols > 0) {
        m_rowCount = rows;
        m_colCount = cols;
        Geometry* g = nullptr;
        initGeometry(p1, p2, rows, cols, g);
        setGeometry(g, true);
    }
    // Every second row from row 2 gets one colour block per cell, leaving out column 0. Five rows
    // and three columns give rows 2 and 4 with columns 1 and 2, so four blocks. Equal start and
    // end colours make drawOnce use a flat fill.
    for (int r = 2; r < m_rowCount; r += 2)
        for (int c = 1; c < m_colCount; ++c)
            m_backColors.push_back(std::make_unique<DrawTableBackColor>(DrawTableBackColor{
                Point(c, r), Point(c + 1, r + 1), Point(kTableBandColor, kTableBandColor)}));
    // Row 0 is merged from column 1 onwards and column 0 from row 1 downwards, which leaves the
    // corner cell on its own. In a table with one column the first block has no width, and
    // validBlock refuses it.
    mergeGrid(Point(1, 0), Point(m_colCount, 1));
    mergeGrid(Point(0, 1), Point(1, m_rowCount));
}

void DrawTable::init(const Point& p1, const Point& p2, int rows, int cols)
{
    // Unusable counts leave the present table as it is.
    if (rows <= 0 || cols <= 0)
        return;
    m_rowCount = rows;
    m_colCount = cols;
    Geometry* g = nullptr;
    initGeometry(p1, p2, rows, cols, g);
    replaceGeometry(g);
}

// Builds (rows + 1) * (cols + 1) evenly spaced nodes, with node (c, r) at index r * (cols + 1) +
// c. Two rows and three columns give 12 nodes, and node (1, 2) sits at 2 * 4 + 1 = 9. With a count
// below one, out is not written, so callers set it to null first.
void DrawTable::initGeometry(const Point& p1, const Point& p2, int rows, int cols, Geometry*& out) const
{
    if (rows <= 0 || cols <= 0)
        return;
    const double x0 = std::min(p1.getX(), p2.getX()), y0 = std::min(p1.getY(), p2.getY());
    const double w = std::fabs(p2.getX() - p1.getX()), h = std::fabs(p2.getY() - p1.getY());
    LineString* line = GeometryFactory::createLineString();
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            line->appendPoint(x0 + w / cols * c, y0 + h / rows * r);
    out = line;
}

DrawObject* DrawTable::clone() const
{
    auto* copy = new DrawTable();
    copy->m_rowCount = m_rowCount;
    copy->m_colCount = m_colCount;
    // The setters copy each block, so the clone and this table can change their blocks
    // independently.
    copy->setMergeInfo(getMergeInfo());
    copy->setBackColorInfo(getBackColorInfo());
    fillDrawObjectFields(copy);
    return copy;
}

std::vector<const DrawTableMerge*> DrawTable::getMergeInfo() const { return tableView(m_merges); }
std::vector<const DrawTableBackColor*> DrawTable::getBackColorInfo() const { return tableView(m_backColors); }
void DrawTable::setMergeInfo(const std::vector<const DrawTableMerge*>& info) { tableCopy(m_merges, info); }
void DrawTable::setBackColorInfo(const std::vector<const DrawTableBackColor*>& info)
{
    tableCopy(m_backColors, info);
}

bool DrawTable::isValid(const Geometry* geometry) const
{
    const auto* line = dynamic_cast<const LineString*>(geometry);
    // Four nodes make a table of one cell, the smallest there is. The first and last node are
    // opposite corners, so equal ones mean that the table has no extent.
    return line && line->getPointsCount() >= 4 && !(line->getStart() == line->getEnd());
}

// Takes the given geometry, or the stored one for null, and returns it when its node count matches
// the current counts. Callers rely on this check for their index arithmetic and stop when it
// returns null.
LineString* DrawTable::grid(Geometry* geometry) const
{
    auto* line = dynamic_cast<LineString*>(geometry ? geometry : getGeometry());
    if (!line || m_rowCount < 1 || m_colCount < 1)
        return nullptr;
    // Counts changed alone (setRowCount) no longer describe the nodes.
    const auto nodes = static_cast<std::uint64_t>(m_rowCount + 1) * static_cast<std::uint64_t>(m_colCount + 1);
    return line->getPointsCount() == nodes ? line : nullptr;
}

// A block has to lie within the grid and span at least some width and height. Grid lines run from
// 0 to the count inclusive, so the whole table is (0, 0) to (m_colCount, m_rowCount).
bool DrawTable::validBlock(const Point& from, const Point& to) const
{
    return from.getX() >= 0 && to.getX() <= m_colCount && from.getY() >= 0 && to.getY() <= m_rowCount
           && to.getX() - from.getX() > 0 && to.getY() - from.getY() > 0;
}

// Cell (row, col) covers the lines row to row + 1 and col to col + 1, and it has to fit entirely
// into one merged block.
bool DrawTable::checkMergeSub(int row, int col) const
{
    for (const auto& m : m_merges)
        if (m->from.getX() <= col && col + 1 <= m->to.getX() && m->from.getY() <= row && row + 1 <= m->to.getY())
            return true;
    return false;
}

bool DrawTable::checkMerge(int index, bool rowLine) const
{
    for (const auto& m : m_merges) {
        const double lo = rowLine ? m->from.getY() : m->from.getX();
        const double hi = rowLine ? m->to.getY() : m->to.getX();
        if (lo < index && index < hi)
            return true;
    }
    return false;
}

namespace {

// Clears the way for a new block. For (1, 1) to (4, 4), an entry (2, 2) to (3, 3) lies inside and
// is erased, and a neighbour (4, 1) to (5, 4) is ignored. An entry equal to the new block is
// larger than the shrunk one, so it stays and the answer is false, which prevents duplicates.
template <class Entry>
bool tableCheckInfo(std::vector<std::unique_ptr<Entry>>& list, const Envelope& block)
{
    const Envelope inner = tableShrunk(block, kTableShrink);
    bool clear = true;
    // Walking from the end keeps the indices still to be visited correct after an erase.
    for (std::size_t k = list.size(); k-- > 0;) {
        const Envelope box = tableBox(*list[k]);
        if (inner.contain(box))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        else if (box.intersect(inner) || box.contain(inner))
            clear = false;
    }
    return clear;
}

// Removes entries that fail the validity test and settles overlaps in favour of the entry that
// comes earlier in the list.
template <class Entry, class Valid>
void tableRevalid(std::vector<std::unique_ptr<Entry>>& list, Valid valid)
{
    bool again = true;
    while (again) {
        again = false;
        for (std::size_t k = list.size(); k-- > 0 && !again;) {
            const Entry& e = *list[k];
            if (!valid(e)) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
            // Shrinking one of the two boxes lets blocks that merely share a rule stand side by
            // side.
            const Envelope inner = tableShrunk(tableBox(e), kTableShrink);
            for (std::size_t j = 0; j < k; ++j) {
                if (!valid(*list[j]) || tableBox(*list[j]).intersect(inner)) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                    // The scan starts afresh after an overlap was resolved, and ends when a full
                    // pass resolves none.
                    again = true;
                    break;
                }
            }
        }
    }
}

} // namespace

// Changes the list as well as answering, since entries inside the block are erased on the way. The
// validity test comes first so that an unusable block removes nothing.
bool DrawTable::checkInfo(bool mergeList, const Point& from, const Point& to)
{
    if (!validBlock(from, to))
        return false;
    const Envelope block(from.getX(), from.getY(), to.getX(), to.getY());
    return mergeList ? tableCheckInfo(m_merges, block) : tableCheckInfo(m_backColors, block);
}

void DrawTable::revalidInfo(bool mergeList, bool remove)
{
    if (!remove)
        return;
    // Validity is judged by the present row and column counts, so blocks left outside a reduced
    // grid are dropped here.
    auto valid = [this](const auto& e) { return validBlock(e.from, e.to); };
    if (mergeList)
        tableRevalid(m_merges, valid);
    else
        tableRevalid(m_backColors, valid);
}

// Out-of-date blocks are cleared first, or they could stand in the way of the new one. The two
// lists then decide separately: in a large enough table with banded rows, merging (1, 1) to (3, 3)
// can add the merge while the band colour on (1, 2) to (2, 3) keeps the merge colour out.
void DrawTable::mergeGrid(const Point& from, const Point& to)
{
    revalidInfo(false, true);
    revalidInfo(true, true);
    if (checkInfo(true, from, to))
        m_merges.push_back(std::make_unique<DrawTableMerge>(DrawTableMerge{from, to}));
    if (checkInfo(false, from, to))
        m_backColors.push_back(std::make_unique<DrawTableBackColor>(
            DrawTableBackColor{from, to, Point(kTableMergeColor, kTableMergeColor)}));
}

void DrawTable::splitGrid(const Point& from, const Point& to)
{
    const Envelope inner = tableShrunk(Envelope(from.getX(), from.getY(), to.getX(), to.getY()), kTableShrink);
    auto dropInside = [&inner](auto& list) {
        for (std::size_t k = list.size(); k-- > 0;)
            if (inner.contain(tableBox(*list[k])))
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    };
    revalidInfo(false, true);
    dropInside(m_merges);
    revalidInfo(true, true);
    dropInside(m_backColors);
}

bool DrawTable::makePath(Context_Vel* context, Geometry* geometry) const
{
    if (!pathContextReady(context, geometry))
        return false;
    const LineString* line = grid(geometry);
    if (!line)
        return false;
    cairo_t* cr = context->cairo;
    const int C = m_colCount, R = m_rowCount;
    // The row is widened to 64 bits before the multiplication, following the row-by-row order set
    // by initGeometry.
    auto node = [&](int c, int r) -> const Point& {
        return line->getPoint(static_cast<std::uint64_t>(r) * (C + 1) + static_cast<std::uint64_t>(c));
    };
    auto segment = [cr](const Point& a, const Point& b) {
        cairo_move_to(cr, a.getX(), a.getY());
        cairo_line_to(cr, b.getX(), b.getY());
    };
    // The frame is one closed subpath through the four corner nodes, so its corners are joined
    // instead of being loose line ends.
    cairo_move_to(cr, node(0, 0).getX(), node(0, 0).getY());
    cairo_line_to(cr, node(C, 0).getX(), node(C, 0).getY());
    cairo_line_to(cr, node(C, R).getX(), node(C, R).getY());
    cairo_line_to(cr, node(0, R).getX(), node(0, R).getY());
    cairo_close_path(cr);
    for (int r = 1; r < R; ++r) {
        // A rule that no merged block cuts is one segment across the table. Otherwise it is laid
        // out cell by cell, so that pieces can be left out.
        if (!checkMerge(r, true)) {
            segment(node(0, r), node(C, r));
            continue;
        }
        for (int c = 0; c < C; ++c)
            if (!checkMergeSub(r, c))
                segment(node(c, r), node(c + 1, r));
    }
    for (int c = 1; c < C; ++c) {
        if (!checkMerge(c, false)) {
            segment(node(c, 0), node(c, R));
            continue;
        }
        for (int r = 0; r < R; ++r)
            if (!checkMergeSub(r, c))
                segment(node(c, r), node(c, r + 1));
    }
    return true;
}

void DrawTable::drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties)
{
    DrawObject::drawOnce(context, geometry, properties);
    // The colours are placed on the grid being drawn, in its own space: the
    // stored grid is in map units while this one is in client pixels.
    const LineString* line = grid(geometry);
    if (!context || !context->cairo || !line)
        return;
    const LineProperties* rule = properties ? properties->getLineProperties() : nullptr;
    // Colour areas are inset by half the line width, because a stroke spreads equally to both
    // sides of its rule. With a width of 2, the fill stops 1 short of each bounding rule.
    const double a = rule ? rule->getWidth() * 0.5 : 0.0;
    cairo_t* cr = context->cairo;
    const auto C = static_cast<std::uint64_t>(m_colCount);
    for (const auto& entry : m_backColors) {
        const auto at = [&](const Point& p) -> const Point& {
            const auto row = static_cast<std::uint64_t>(p.getY());
            return line->getPoint(row * (C + 1) + static_cast<std::uint64_t>(p.getX()));
        };
        const Envelope box(at(entry->from), at(entry->to));
        // The x coordinate carries the start colour and the y coordinate the end colour, each as a
        // packed 32-bit value.
        const auto packed = static_cast<std::uint32_t>(entry->color.getX());
        const auto packedTo = static_cast<std::uint32_t>(entry->color.getY());
        if (packed != packedTo) {
            // Two colours: a linear gradient from the x colour to the y
            // colour, set up over the grid being drawn as every fill is.
            GradientFillProperties* gradient = PropertyFactory::createGradientFillProperties();
            gradient->setStartColor(Color(static_cast<int>(packed)));
            gradient->setEndColor(Color(static_cast<int>(packedTo)));
            const bool set = DoDrawObject::setFillProperty(context, gradient, line);
            PropertyFactory::destroyProperties(gradient);
            // Painting rebuilds a cairo context it found in error.
            cr = context->cairo;
            if (!set || !cr)
                continue;
        } else {
            // The top byte is the alpha. 64FF0000 gives red 1.0, green and blue 0, and an alpha of
            // 100 / 255, about 0.39, so what was drawn beneath shows through.
            cairo_set_source_rgba(cr, ((packed >> 16) & 0xFF) / 255.0, ((packed >> 8) & 0xFF) / 255.0,
                                  (packed & 0xFF) / 255.0, ((packed >> 24) & 0xFF) / 255.0);
        }
        // Any path still held by the context is dropped, or it would be filled together with this
        // block.
        cairo_new_path(cr);
        cairo_move_to(cr, box.getMinX() + a, box.getMinY() + a);
        cairo_line_to(cr, box.getMaxX() - a, box.getMinY() + a);
        cairo_line_to(cr, box.getMaxX() - a, box.getMaxY() - a);
        cairo_line_to(cr, box.getMinX() + a, box.getMaxY() - a);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

Geometries::Geometry* DrawTable::getDrawGeometry() const
{
    if (!getGeometry())
        return nullptr;
    const auto* line = dynamic_cast<const LineString*>(getGeometry());
    if (!getTool() || !line || line->getPointsCount() == 0)
        return getGeometry()->clone();
    Geometry* g = nullptr;
    // The preview is an even grid from the stored first node to the mouse, built apart from the
    // stored geometry. If the counts allow no grid, g stays null and a plain copy is returned.
    initGeometry(line->getPoint(0), toolMapLocation(), m_rowCount, m_colCount, g);
    return g ? g : getGeometry()->clone();
}

// Returns a rule number: 0 to R for the horizontal rules, then R + 1 onwards for the vertical
// ones. With three rows and two columns, 0 to 3 are horizontal and 4 to 6 vertical. Horizontal
// rules are tested first, so they win where two rules cross.
int DrawTable::hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                       double tolerance, bool reverse, bool firstHit)
{
    (void)reverse;
    (void)firstHit;
    const auto* own = dynamic_cast<const LineString*>(getGeometry());
    if (!own)
        return -1;
    hitObject = this;
    ringIndex = 0;
    partIndex = 0;
    const LineString* line = grid(nullptr);
    if (!line)
        return -1;
    Point at(location.x, location.y);
    // The location is brought into the space of the stored grid, which avoids transforming all the
    // nodes.
    transformToNoMatrix(at, false);
    Envelope whole = line->getEnvelope();
    whole.expandBy(tolerance);
    if (!whole.contain(at))
        return -1;
    const int C = m_colCount, R = m_rowCount;
    auto node = [&](double c, double r) -> const Point& {
        return line->getPoint(static_cast<std::uint64_t>(r) * (C + 1) + static_cast<std::uint64_t>(c));
    };
    // Rules are hidden inside a merged block, so a location deeper inside than the tolerance hits
    // nothing. The block's borders remain within reach.
    for (const auto& m : m_merges) {
        const Envelope cells(node(m->from.getX(), m->from.getY()), node(m->to.getX(), m->to.getY()));
        const Envelope inner = tableShrunk(cells, tolerance);
        // The tolerance can exceed half the block size: a width of 10 shrunk by 6 runs from 6 to
        // 4. Such a block has no interior and is passed over.
        if (inner.getMinX() <= inner.getMaxX() && inner.getMinY() <= inner.getMaxY() && inner.contain(at))
            return -1;
    }
    for (int r = 0; r <= R; ++r) {
        Envelope band(node(0, r), node(C, r));
        // Half the tolerance on either side makes the band as wide as the tolerance in total.
        band.expandBy(0.0, tolerance * 0.5);
        if (band.contain(at))
            return r;
    }
    for (int c = 0; c <= C; ++c) {
        Envelope band(node(c, 0), node(c, R));
        band.expandBy(tolerance * 0.5, 0.0);
        if (band.contain(at))
            return R + 1 + c;
    }
    return -1;
}

// Resets the outputs and reports no hit; the rules of a table are found through hitTest.
int DrawTable::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                          int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit)
{
    (void)location, (void)tolerance, (void)reverse, (void)firstHit;
    startOutlineHit(hitObject, hitLocation, pointIndex, ringIndex, partIndex);
    return -1;
}

// Taking out a single node would break the match between nodes and counts, so whole rows or
// columns are deleted instead.
int DrawTable::removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex)
{
    (void)pointIndex, (void)ringIndex, (void)partIndex;
    return -1;
}

// Refused for the same reason as removePoint: the grid grows by full rows or columns.
int DrawTable::insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                           std::int32_t partIndex, bool after)
{
    (void)x, (void)y, (void)pointIndex, (void)ringIndex, (void)partIndex, (void)after;
    return -1;
}

int DrawTable::movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                         std::int32_t partIndex)
{
    (void)ringIndex;
    (void)partIndex;
    if (pointIndex < 0)
        return pointIndex;
    const LineString* line = grid(nullptr);
    if (!line)
        return pointIndex;
    Point p(x, y);
    transformToNoMatrix(p, false);
    const int C = m_colCount, R = m_rowCount;
    auto node = [&](int c, int r) -> const Point& {
        return line->getPoint(static_cast<std::uint64_t>(r) * (C + 1) + static_cast<std::uint64_t>(c));
    };
    // Undoes the numbering of hitTest. With three rows, handle 5 is column rule 5 - 3 - 1 = 1. For
    // a vertical rule the value returned is this column number, not the handle passed in.
    if (pointIndex > R) {
        const int c = pointIndex - R - 1;
        if (c > C)
            return c;
        const double dx = p.getX() - node(c, 0).getX();
        // A move to the left must leave the column before the rule wider than 5 units. For a
        // column 40 wide, dx = -34 is accepted and dx = -35 is refused. Rule 0 has no column
        // before it, so no limit applies.
        if (c > 0 && dx < 0 && std::fabs(dx) >= std::fabs(node(c, 0).getX() - node(c - 1, 0).getX()) - 5.0)
            return c;
        resizeOneCol(c, dx);
        return c;
    }
    const int r = pointIndex;
    const double dy = p.getY() - node(0, r).getY();
    if (r > 0 && dy < 0 && std::fabs(dy) >= std::fabs(node(0, r).getY() - node(0, r - 1).getY()) - 5.0)
        return r;
    resizeOneRow(r, dy);
    return r;
}

void DrawTable::resizeOneRow(int row, double dy, Geometry* geometry)
{
    LineString* line = grid(geometry);
    if (!line || row < 0 || row > m_rowCount)
        return;
    // All nodes from this rule to the end of the grid move together. The row above the rule
    // changes its height, the rows below keep theirs, and row 0 moves the whole table.
    for (std::uint64_t i = static_cast<std::uint64_t>(row) * (m_colCount + 1); i < line->getPointsCount(); ++i)
        line->getPoint(i).setY(line->getPoint(i).getY() + dy);
}

void DrawTable::resizeOneCol(int col, double dx, Geometry* geometry)
{
    LineString* line = grid(geometry);
    if (!line || col < 0 || col > m_colCount)
        return;
    // The remainder of the node index is its column, so this rule and those to its right shift in
    // all rows, and just the column to its left changes width.
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        if (static_cast<int>(i % static_cast<std::uint64_t>(m_colCount + 1)) >= col)
            line->getPoint(i).setX(line->getPoint(i).getX() + dx);
}

void DrawTable::appendOneRow(Geometry* geometry)
{
    LineString* line = grid(geometry);
    if (!line)
        return;
    const auto C = static_cast<std::uint64_t>(m_colCount);
    const std::uint64_t n = line->getPointsCount();
    // The new row takes the height of the last one, measured from the end node to the node
    // directly above it, which lies C + 1 places earlier.
    const double h = std::fabs(line->getEnd().getY() - line->getPoint(n - 1 - (C + 1)).getY());
    for (std::uint64_t c = 0; c <= C; ++c) {
        // n was read before the loop, so the index keeps pointing at the old last row while new
        // nodes are appended behind it.
        const Point p = line->getPoint(n - (C + 1) + c);
        line->appendPoint(p.getX(), p.getY() + h);
    }
    ++m_rowCount;
}

void DrawTable::appendOneCol(Geometry* geometry)
{
    LineString* line = grid(geometry);
    if (!line || m_colCount < 1)
        return;
    const auto C = static_cast<std::uint64_t>(m_colCount);
    const double w = std::fabs(line->getEnd().getX() - line->getPoint(line->getPointsCount() - 2).getX());
    // Rows are handled from the last upwards, so that an insertion does not shift the nodes still
    // to be read. With one row and two columns, the new nodes go in at index 6 and then at index
    // 3.
    for (std::int64_t r = m_rowCount; r >= 0; --r) {
        const std::uint64_t last = static_cast<std::uint64_t>(r) * (C + 1) + C;
        const Point p = line->getPoint(last);
        line->insert(last + 1, Point(p.getX() + w, p.getY()));
    }
    // The count follows the points, since grid() would reject the line if the two differed.
    // Existing blocks keep their numbers because the new column lies beyond them.
    ++m_colCount;
}

// Renumbers the blocks after one row or column was inserted or deleted at grid line index. Just
// the sign of delta matters, as the step is one line.
void DrawTable::shiftBlocks(bool rows, int index, int delta)
{
    auto shift = [rows, index, delta](auto& list) {
        for (std::size_t k = list.size(); k-- > 0;) {
            auto& e = *list[k];
            const double lo = rows ? e.from.getY() : e.from.getX();
            const double hi = rows ? e.to.getY() : e.to.getX();
            double nlo = lo, nhi = hi;
            if (delta > 0) {
                if (lo < index && index < hi)
                    nhi = hi + 1;
                else if (index <= lo && index < hi)
                    nlo = lo + 1, nhi = hi + 1;
            } else {
                if (lo == index - 1 && hi == index) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                    continue;
                }
                // For the same deletion, a block from 1 to 3 shrinks to 1 to 2, and one from 2 to
                // 3 moves to 1 to 2.
                if (lo < index && index <= hi)
                    nhi = hi - 1;
                else if (index <= lo)
                    nlo = lo - 1, nhi = hi - 1;
            }
            if (rows) {
                e.from.setY(nlo);
                e.to.setY(nhi);
            } else {
                e.from.setX(nlo);
                e.to.setX(nhi);
            }
        }
    };
    revalidInfo(false, true);
    shift(m_merges);
    revalidInfo(true, true);
    shift(m_backColors);
}

void DrawTable::insertOneRow(int row, Geometry* geometry)
{
    LineString* line = grid(geometry);
    // A row can be inserted before an existing one but not after the last; appendOneRow does that.
    if (!line || row < 0 || row >= m_rowCount)
        return;
    const auto C = static_cast<std::uint64_t>(m_colCount);
    // The new row copies the height of the row above it, or of row 0 when it becomes the first.
    const int before = row == 0 ? 0 : row - 1;
    const double h = line->getPoint((before + 1) * (C + 1)).getY() - line->getPoint(before * (C + 1)).getY();
    const std::uint64_t start = static_cast<std::uint64_t>(row) * (C + 1);
    for (std::uint64_t c = 0; c <= C; ++c) {
        const Point p = line->getPoint(start + c);
        line->insert(start + c, p);
    }
    // The count has to be raised before resizeOneRow, whose grid() check would otherwise fail and
    // leave the rules where they are. With rules at y 0, 10 and 30 and an insertion at 1, h is 10,
    // and the rules from 2 downwards move to 20 and 40.
    ++m_rowCount;
    resizeOneRow(row + 1, h, line);
    shiftBlocks(true, row, +1);
}

void DrawTable::insertOneCol(int col, Geometry* geometry)
{
    LineString* line = grid(geometry);
    if (!line || col < 0 || col >= m_colCount)
        return;
    const auto C = static_cast<std::uint64_t>(m_colCount);
    const int before = col == 0 ? 0 : col - 1;
    const double w = line->getPoint(before + 1).getX() - line->getPoint(before).getX();
    // Each row gets a second node at the column's rule, again from the last row upwards. The new
    // column has no width until resizeOneCol pushes the nodes from col + 1 onwards to the right.
    for (std::int64_t r = m_rowCount; r >= 0; --r) {
        const std::uint64_t at = static_cast<std::uint64_t>(r) * (C + 1) + static_cast<std::uint64_t>(col);
        const Point p = line->getPoint(at);
        line->insert(at, p);
    }
    ++m_colCount;
    resizeOneCol(col + 1, w, line);
    shiftBlocks(false, col, +1);
}

void DrawTable::deleteOneRow(int row, Geometry* geometry)
{
    LineString* line = grid(geometry);
    // row names the rule at the lower edge of the row to delete, so rule 0 is refused, and at
    // least one row has to remain.
    if (!line || row <= 0 || row > m_rowCount || m_rowCount <= 1)
        return;
    const auto C = static_cast<std::uint64_t>(m_colCount);
    const double h = line->getPoint(row * (C + 1)).getY() - line->getPoint((row - 1) * (C + 1)).getY();
    auto& points = line->getPoints();
    const auto first = points.begin() + static_cast<std::ptrdiff_t>(static_cast<std::uint64_t>(row) * (C + 1));
    points.erase(first, first + static_cast<std::ptrdiff_t>(C + 1));
    --m_rowCount;
    // The rules after the deleted one close the gap. With rules at 0, 10, 30 and 60, deleting 2
    // gives h = 20 and removes 30, and the rule at 60 moves to 40. If the last rule was deleted,
    // row exceeds the new count and nothing moves.
    resizeOneRow(row, -h, line);
    shiftBlocks(true, row, -1);
}

void DrawTable::deleteOneCol(int col, Geometry* geometry)
{
    LineString* line = grid(geometry);
    if (!line || col <= 0 || col > m_colCount || m_colCount <= 1)
        return;
    const auto C = static_cast<std::uint64_t>(m_colCount);
    const double w = line->getPoint(col).getX() - line->getPoint(col - 1).getX();
    auto& points = line->getPoints();
    // One node is removed per row, from the last row upwards, so the positions computed with the
    // old width stay correct.
    for (std::int64_t r = m_rowCount; r >= 0; --r)
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(static_cast<std::uint64_t>(r) * (C + 1) + col));
    // The lower count must be in place before the shift, because resizeOneCol uses it both to
    // accept the line and to tell the columns apart.
    --m_colCount;
    resizeOneCol(col, -std::fabs(w), line);
    shiftBlocks(false, col, -1);
}

} // namespace GraphicsKit
} // namespace Vel
