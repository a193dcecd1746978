#include "../ObjectTestSupport.h"

#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::LineString;

namespace {

struct TableProbe : DrawTable {
    TableProbe() = default;
    TableProbe(const Point& a, const Point& b, int rows, int cols) : DrawTable(a, b, rows, cols) {}
    using DrawTable::deleteOneRow;
    using DrawTable::draw;
    using DrawTable::insertOneCol;
    using DrawTable::insertOneRow;
    using DrawTable::makePath;
    using DrawTable::mergeGrid;
    using DrawTable::splitGrid;
};

struct TableBlock {
    double c0, r0, c1, r1;
    bool operator==(const TableBlock& o) const { return c0 == o.c0 && r0 == o.r0 && c1 == o.c1 && r1 == o.r1; }
};

std::vector<TableBlock> tableMerges(const DrawTable& t)
{
    std::vector<TableBlock> out;
    for (const DrawTableMerge* m : t.getMergeInfo())
        out.push_back({m->from.getX(), m->from.getY(), m->to.getX(), m->to.getY()});
    return out;
}

std::vector<TableBlock> tableColours(const DrawTable& t)
{
    std::vector<TableBlock> out;
    for (const DrawTableBackColor* b : t.getBackColorInfo())
        out.push_back({b->from.getX(), b->from.getY(), b->to.getX(), b->to.getY()});
    return out;
}

// Row heights measured at column 0.
std::vector<double> tableRowHeights(const DrawTable& t)
{
    std::vector<double> out;
    const int C = t.getColCount();
    for (int r = 0; r < t.getRowCount(); ++r)
        out.push_back(t.getPoint((r + 1) * (C + 1), 0, 0, false).y - t.getPoint(r * (C + 1), 0, 0, false).y);
    return out;
}

// A 1 x 3 table without the constructor's merges: rows 10, 20, 30 high.
TableProbe* tableRows()
{
    auto* t = new TableProbe(Point(0, 0), Point(10, 60), 3, 1);
    t->setMergeInfo({});
    t->setBackColorInfo({});
    static_cast<LineString*>(t->getGeometry())->getPoint(2).setY(10);
    static_cast<LineString*>(t->getGeometry())->getPoint(3).setY(10);
    static_cast<LineString*>(t->getGeometry())->getPoint(4).setY(30);
    static_cast<LineString*>(t->getGeometry())->getPoint(5).setY(30);
    return t;
}

class DrawTableTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
    }
};

TEST_F(DrawTableTest, NewTableHasItsGridMergesAndBands)
{
    TableProbe t(Point(0, 0), Point(40, 30), 3, 4);
    EXPECT_EQ(DrawObjectType_Table, t.getType());
    EXPECT_EQ(20u, static_cast<LineString*>(t.getGeometry())->getPointsCount());
    EXPECT_EQ(Location(40, 30), t.getPoint(19, 0, 0, false));
    EXPECT_EQ((std::vector<TableBlock>{{1, 0, 4, 1}, {0, 1, 1, 3}}), tableMerges(t));
    EXPECT_EQ((std::vector<TableBlock>{{1, 2, 2, 3}, {2, 2, 3, 3}, {3, 2, 4, 3}, {1, 0, 4, 1}, {0, 1, 1, 3}}),
              tableColours(t));
    EXPECT_EQ(1694433280.0, t.getBackColorInfo()[0]->color.getX());
    EXPECT_EQ(1677787135.0, t.getBackColorInfo()[3]->color.getY());

    std::unique_ptr<DrawTable> plain(DrawObjectFactory::createDrawTable());
    EXPECT_EQ(1, plain->getRowCount());
    EXPECT_EQ(1, plain->getColCount());
    EXPECT_EQ(nullptr, plain->getGeometry());

    // Rendered: no rules inside merged blocks, row 2's colour over white.
    FlipView view;
    t.setTransformClientImpl(&view);
    t.setGraphicsProperties(pixelStyle(PaintCheck::kInk, 1.0), true);
    t.scale(2.0, 2.0, true);
    t.move(10, 10, true);
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    RenderCheck::fill(c.get(), Color(255, 255, 255, 255));
    t.draw(c.get());
    RenderCheck::keepRender(c.get());
    // Map (x, y) lands on pixel (x, 100 - y); the grid spans (10, 10)-(90, 70).
    // Row line 1 (map y 30) is drawn whole, across the merged column too.
    // Rules are black under the translucent colours: dark in every channel.
    auto dark = [&c](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Color p = RenderCheck::pixel(c.get(), x, y);
                n += p.red() < 128 && p.green() < 128 && p.blue() < 128 ? 1 : 0;
            }
        return n;
    };
    // Row line 1 (map y 30) is drawn whole.
    EXPECT_GT(dark(33, 67, 87, 72), 40);
    // Row line 2 (map y 50) is cut where the first column is merged.
    EXPECT_EQ(0, dark(13, 47, 27, 53));
    EXPECT_GT(dark(33, 47, 47, 53), 10);
    // Column line 2 (map x 50) leaves out row 0, inside the merged top row.
    EXPECT_EQ(0, dark(47, 73, 53, 88));
    EXPECT_GT(dark(47, 53, 53, 67), 10);
    // Row 2 (map y 50 to 70) from column 1: translucent red over white.
    const Color band = RenderCheck::pixel(c.get(), 40, 40);
    EXPECT_EQ(255, band.red());
    EXPECT_NEAR(155, band.green(), 2);
    EXPECT_NEAR(155, band.blue(), 2);
}

// A block whose two colours differ runs from the x colour to the y colour
// across the grid; equal colours stay one solid colour.
TEST_F(DrawTableTest, ABlockOfTwoColoursIsAGradient)
{
    const double red = 4294901760.0;  // FFFF0000, opaque red
    const double blue = 4278190335.0; // FF0000FF, opaque blue
    struct Case {
        const char* label;
        double x, y;
    };
    for (const Case& k : {Case{"two colours", red, blue}, Case{"one colour", red, red}}) {
        TableProbe t(Point(0, 0), Point(80, 40), 1, 1);
        t.setMergeInfo({});
        const DrawTableBackColor block{Point(0, 0), Point(1, 1), Point(k.x, k.y)};
        t.setBackColorInfo({&block});
        t.setGraphicsProperties(pixelStyle(PaintCheck::kInk, 1.0), true);
        ContextPtr c = PaintCheck::sharpContext(100, 100);
        RenderCheck::fill(c.get(), Color(255, 255, 255, 255));
        t.draw(c.get());
        RenderCheck::keepRender(c.get(), k.label);
        const Color left = RenderCheck::pixel(c.get(), 4, 20);
        const Color middle = RenderCheck::pixel(c.get(), 40, 20);
        const Color right = RenderCheck::pixel(c.get(), 76, 20);
        EXPECT_GT(left.red(), 220) << k.label;
        EXPECT_LT(left.blue(), 35) << k.label;
        if (k.x == k.y) {
            EXPECT_EQ(left.ToArgb(), right.ToArgb()) << k.label;
            EXPECT_EQ(left.ToArgb(), middle.ToArgb()) << k.label;
        } else {
            EXPECT_GT(right.blue(), 220) << k.label;
            EXPECT_LT(right.red(), 35) << k.label;
            EXPECT_NEAR(128, middle.red(), 12) << k.label;
            EXPECT_NEAR(128, middle.blue(), 12) << k.label;
        }
    }
}

TEST_F(DrawTableTest, MergesReplaceInnerBlocksAndRefuseSharedRules)
{
    struct Case {
        TableBlock older, merged;
        std::vector<TableBlock> after;
    };
    const std::vector<Case> cases = {
        {{1, 1, 3, 3}, {0, 0, 4, 4}, {{0, 0, 4, 4}}},
        {{2, 2, 3, 3}, {1, 1, 3, 3}, {{2, 2, 3, 3}}},
        {{1, 1, 3, 3}, {2, 2, 4, 4}, {{1, 1, 3, 3}}},
    };
    for (const Case& k : cases) {
        TableProbe t(Point(0, 0), Point(40, 40), 4, 4);
        t.setMergeInfo({});
        t.mergeGrid(Point(k.older.c0, k.older.r0), Point(k.older.c1, k.older.r1));
        t.mergeGrid(Point(k.merged.c0, k.merged.r0), Point(k.merged.c1, k.merged.r1));
        EXPECT_EQ(k.after, tableMerges(t)) << k.merged.c0;
    }
    // The table's own records given back are copied before they are freed.
    TableProbe t(Point(0, 0), Point(40, 30), 3, 4);
    t.setMergeInfo(t.getMergeInfo());
    EXPECT_EQ((std::vector<TableBlock>{{1, 0, 4, 1}, {0, 1, 1, 3}}), tableMerges(t));
    // A split takes the blocks clear of its border, not those on it.
    t.mergeGrid(Point(2, 1), Point(3, 2));
    t.splitGrid(Point(1, 0), Point(4, 3));
    EXPECT_EQ((std::vector<TableBlock>{{1, 0, 4, 1}, {0, 1, 1, 3}}), tableMerges(t));
    t.mergeGrid(Point(2, 1), Point(4, 3));
    t.splitGrid(Point(1, 0), Point(4, 3));
    EXPECT_EQ((std::vector<TableBlock>{{1, 0, 4, 1}, {0, 1, 1, 3}, {2, 1, 4, 3}}), tableMerges(t));

    std::unique_ptr<DrawObject> copy(t.clone());
    auto* ct = static_cast<DrawTable*>(copy.get());
    EXPECT_EQ(tableColours(t), tableColours(*ct));
    ASSERT_FALSE(t.getBackColorInfo().empty());
    EXPECT_NE(t.getBackColorInfo()[0], ct->getBackColorInfo()[0]);
}

TEST_F(DrawTableTest, RowEditsKeepBlocksInStep)
{
    std::unique_ptr<TableProbe> t(tableRows());
    EXPECT_EQ((std::vector<double>{10, 20, 30}), tableRowHeights(*t));
    t->mergeGrid(Point(0, 0), Point(1, 2));
    t->insertOneRow(1);
    EXPECT_EQ((std::vector<double>{10, 10, 20, 30}), tableRowHeights(*t));
    EXPECT_EQ((std::vector<TableBlock>{{0, 0, 1, 3}}), tableMerges(*t));

    std::unique_ptr<TableProbe> d(tableRows());
    std::vector<const DrawTableBackColor*> none;
    DrawTableBackColor row1{Point(0, 1), Point(1, 2), Point(1, 1)};
    d->setBackColorInfo({&row1});
    d->deleteOneRow(2);
    EXPECT_EQ((std::vector<double>{10, 30}), tableRowHeights(*d));
    EXPECT_TRUE(tableColours(*d).empty());

    // Counts changed alone no longer match the grid: edits do nothing.
    std::unique_ptr<TableProbe> stale(tableRows());
    stale->setRowCount(5);
    stale->insertOneRow(1);
    stale->deleteOneRow(1);
    stale->insertOneCol(0);
    EXPECT_EQ(8u, static_cast<LineString*>(stale->getGeometry())->getPointsCount());
    EXPECT_EQ(-1, stale->movePoint(0, 100, -1, 0, 0));
    EXPECT_EQ(3, stale->movePoint(0, 100, 3, 0, 0));
    EXPECT_EQ(Location(0, 60), stale->getPoint(6, 0, 0, false));
}

TEST_F(DrawTableTest, GridLinesAreHitAndDragged)
{
    std::unique_ptr<TableProbe> t(tableRows());
    DrawObject* hit = nullptr;
    int ring = 0, part = 0;
    EXPECT_EQ(0, t->hitTest(hit, ring, part, Location(5, 0.4), 1.0, false, false));
    EXPECT_EQ(t.get(), hit);
    // Column line 1 of a one-column table is handle R + 1 + 1.
    EXPECT_EQ(5, t->hitTest(hit, ring, part, Location(10.4, 20), 1.0, false, false));
    EXPECT_EQ(-1, t->hitTest(hit, ring, part, Location(5, 20), 1.0, false, false));

    TableProbe wide(Point(0, 0), Point(40, 30), 3, 4);
    // Column line 2 (x 20) below the merged top row.
    EXPECT_EQ(3 + 3, wide.hitTest(hit, ring, part, Location(20.3, 15), 1.0, false, false));
    // Inside the merged top row there is no rule.
    EXPECT_EQ(-1, wide.hitTest(hit, ring, part, Location(20.3, 5), 1.0, false, false));

    // Row line 2 (y 30) towards row line 1 (y 10): refused at 5 units or less.
    EXPECT_EQ(2, t->movePoint(0, 15, 2, 0, 0));
    EXPECT_EQ((std::vector<double>{10, 20, 30}), tableRowHeights(*t));
    EXPECT_EQ(2, t->movePoint(0, 16, 2, 0, 0));
    EXPECT_EQ((std::vector<double>{10, 6, 30}), tableRowHeights(*t));
    EXPECT_EQ(2, t->movePoint(0, 40, 2, 0, 0));
    EXPECT_EQ((std::vector<double>{10, 30, 30}), tableRowHeights(*t));
    EXPECT_EQ(Location(10, 70), t->getPoint(7, 0, 0, false));
}

} // namespace
