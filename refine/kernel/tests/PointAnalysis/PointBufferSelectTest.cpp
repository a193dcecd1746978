#include <RefineKernel/PointAnalysis/PointBufferSelect.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Envelope;
using Geometries::Point;

struct BufferSelectDeleter {
    void operator()(PointBufferSelect* object) const { PointBufferSelect::destroy(object); }
};
typedef std::unique_ptr<PointBufferSelect, BufferSelectDeleter> BufferSelectPtr;

BufferSelectPtr bufferSelectMake(double xMin, double yMin, unsigned char mode)
{
    BufferSelectPtr select(PointBufferSelect::create());
    select->setMinDistance(xMin, yMin);
    select->setProceeMode(mode);
    return select;
}

// A source point with point info.
unsigned long long bufferSelectSource(PointBufferSelect& select, double x, double y, int priority = 0,
                                      int weight = 0)
{
    const unsigned long long index = select.addSrsPoint(Point(x, y));
    select.setPointInfo(index, priority, weight);
    return index;
}

std::vector<unsigned long long> bufferSelectResults(const PointBufferSelect& select)
{
    const auto& results = select.getResIndex();
    return std::vector<unsigned long long>(results.begin(), results.end());
}

struct BufferSelectBoxCase {
    const char* name;
    bool ownSize;     // an own envelope size of 6 x 3, else the min distances 4 x 2
    bool symbol;      // a symbol of 2 x 1
    double c;         // the expected shift in x
    double d;         // the expected shift in y
    double a;         // the expected box width
    double b;         // the expected box height
};

// The label boxes of a point at (10, 20) for every position byte, against
// boxes written out from the shifts by (+-c, +-d).
TEST(PointBufferSelectTest, LableBoxOfEveryPosition)
{
    const BufferSelectBoxCase cases[] = {
        {"min distances", false, false, 2.0, 1.0, 4.0, 2.0},
        {"min distances and symbol", false, true, 3.0, 1.5, 4.0, 2.0},
        {"own size", true, false, 3.0, 1.5, 6.0, 3.0},
        {"own size and symbol", true, true, 4.0, 2.0, 6.0, 3.0},
    };
    // Position byte, then the signs of its shift; bytes with several bits
    // count by their lowest.
    struct Shift {
        unsigned char mode;
        int sx;
        int sy;
    };
    const Shift shifts[] = {{1, 1, 0},   {2, 1, 1},    {4, 0, 1},   {8, -1, 1},  {16, -1, 0},
                            {32, -1, -1}, {64, 0, -1}, {128, 1, -1}, {6, 1, 1},  {255, 1, 0},
                            {192, 0, -1}, {48, -1, 0}};
    for (const BufferSelectBoxCase& c : cases) {
        BufferSelectPtr select = bufferSelectMake(4.0, 2.0, PointBufferSelect::kEightPositionsMode);
        const unsigned long long index = select->addSrsPoint(Point(10.0, 20.0));
        if (c.ownSize)
            select->addEnvelopeSize(index, 6.0, 3.0);
        if (c.symbol)
            select->setSymbolSize(2.0, 1.0);
        for (const Shift& s : shifts) {
            const Envelope box = select->cacEnvelope(index, s.mode);
            const double cx = 10.0 + s.sx * c.c;
            const double cy = 20.0 + s.sy * c.d;
            EXPECT_DOUBLE_EQ(box.getMinX(), cx - c.a / 2) << c.name << " mode " << int(s.mode);
            EXPECT_DOUBLE_EQ(box.getMaxX(), cx + c.a / 2) << c.name << " mode " << int(s.mode);
            EXPECT_DOUBLE_EQ(box.getMinY(), cy - c.b / 2) << c.name << " mode " << int(s.mode);
            EXPECT_DOUBLE_EQ(box.getMaxY(), cy + c.b / 2) << c.name << " mode " << int(s.mode);
        }
        // Position 0 spans the eight: x +- (a + symbol width / 2).
        const Envelope all = select->cacEnvelope(index, 0);
        EXPECT_DOUBLE_EQ(all.getMinX(), 10.0 - c.a / 2 - c.c) << c.name;
        EXPECT_DOUBLE_EQ(all.getMaxX(), 10.0 + c.a / 2 + c.c) << c.name;
        EXPECT_DOUBLE_EQ(all.getMinY(), 20.0 - c.b / 2 - c.d) << c.name;
        EXPECT_DOUBLE_EQ(all.getMaxY(), 20.0 + c.b / 2 + c.d) << c.name;
    }
    // Written out once: own size 6 x 3 with the symbol, position 0.
    BufferSelectPtr select = bufferSelectMake(4.0, 2.0, PointBufferSelect::kEightPositionsMode);
    const unsigned long long index = select->addSrsPoint(Point(10.0, 20.0));
    select->addEnvelopeSize(index, 6.0, 3.0);
    select->setSymbolSize(2.0, 1.0);
    const Envelope all = select->cacEnvelope(index, 0);
    EXPECT_DOUBLE_EQ(all.getMinX(), 3.0);
    EXPECT_DOUBLE_EQ(all.getMaxX(), 17.0);
    EXPECT_DOUBLE_EQ(all.getMinY(), 16.5);
    EXPECT_DOUBLE_EQ(all.getMaxY(), 23.5);
}

struct BufferSelectCase {
    const char* name;
    std::function<void(PointBufferSelect&)> build;
    bool processed;
    std::vector<unsigned long long> selected;
    // The expected position of each selected point, in the same order.
    std::vector<unsigned char> modes;
};

TEST(PointBufferSelectTest, SelectionRules)
{
    const unsigned char fixed = PointBufferSelect::kFixedBoxMode;
    const unsigned char eight = PointBufferSelect::kEightPositionsMode;
    const BufferSelectCase cases[] = {
        {"overlapping fixed boxes keep the smaller x",
         [&](PointBufferSelect& s) {
             s.setMinDistance(2.0, 2.0);
             s.setProceeMode(fixed);
             bufferSelectSource(s, 5.0, 0.0);
             bufferSelectSource(s, 3.0, 0.0);
         },
         true, {1}, {0}},
        {"a point without point info is never selected",
         [&](PointBufferSelect& s) {
             s.setMinDistance(2.0, 2.0);
             s.setProceeMode(fixed);
             s.addSrsPoint(Point(0.0, 0.0));
         },
         true, {}, {}},
        {"blocked on the right, free upper right",
         [&](PointBufferSelect& s) {
             s.setMinDistance(4.0, 2.0);
             s.setProceeMode(eight);
             bufferSelectSource(s, 0.0, 0.0);
             // Its centred box [2.8, 3.2] x [-0.8, -0.4] meets the right
             // box [0, 4] x [-1, 1], not the upper right [0, 4] x [0, 2].
             const unsigned long long r = s.addRestrictPoint(Point(3.0, -0.6));
             s.addEnvelopeSize(r, 0.2, 0.2);
         },
         true, {0}, {2}},
        {"all eight positions blocked",
         [&](PointBufferSelect& s) {
             s.setMinDistance(4.0, 2.0);
             s.setProceeMode(eight);
             bufferSelectSource(s, 0.0, 0.0);
             const unsigned long long r = s.addRestrictPoint(Point(0.0, 0.0));
             s.addEnvelopeSize(r, 10.0, 10.0);
         },
         true, {}, {}},
        {"x min distance 0 in mode 2",
         [&](PointBufferSelect& s) {
             s.setMinDistance(0.0, 2.0);
             s.setProceeMode(eight);
             const unsigned long long i = bufferSelectSource(s, 0.0, 0.0);
             s.addEnvelopeSize(i, 4.0, 2.0);
         },
         false, {}, {}},
        {"y min distance below 0",
         [&](PointBufferSelect& s) {
             s.setMinDistance(2.0, -1.0);
             bufferSelectSource(s, 0.0, 0.0);
         },
         false, {}, {}},
        {"no points", [&](PointBufferSelect& s) { s.setMinDistance(2.0, 2.0); }, false, {}, {}},
        {"neither mode bit selects every point with info",
         [&](PointBufferSelect& s) {
             s.setMinDistance(2.0, 2.0);
             s.setProceeMode(4);
             bufferSelectSource(s, 0.0, 0.0);
             bufferSelectSource(s, 0.0, 0.0);
             s.addSrsPoint(Point(0.0, 0.0));
             bufferSelectSource(s, 0.0, 0.0);
         },
         true, {0, 1, 3}, {0, 0, 0}},
        {"neither mode bit with symbols: the first of coincident points",
         [&](PointBufferSelect& s) {
             s.setMinDistance(2.0, 2.0);
             s.setProceeMode(0);
             s.setSymbolSize(1.0, 1.0);
             bufferSelectSource(s, 0.0, 0.0);
             bufferSelectSource(s, 0.0, 0.0);
             bufferSelectSource(s, 5.0, 0.0);
         },
         true, {0, 2}, {0, 0}},
        {"a restrict point is never selected",
         [&](PointBufferSelect& s) {
             s.setMinDistance(2.0, 2.0);
             s.setProceeMode(4);
             const unsigned long long r = s.addRestrictPoint(Point(50.0, 50.0));
             s.setPointInfo(r, 0, 0);
             bufferSelectSource(s, 0.0, 0.0);
         },
         true, {1}, {0}},
        {"a symbol box blocks a label box",
         [&](PointBufferSelect& s) {
             s.setMinDistance(2.0, 2.0);
             s.setProceeMode(fixed);
             s.setSymbolSize(1.0, 1.0);
             // The symbol of the restrict point at (2.4, 0) reaches back
             // to 1.9, into the fixed box of (0, 0); its own label box
             // lies beyond x = 2.9.
             const unsigned long long r = s.addRestrictPoint(Point(2.4, 0.0));
             s.addEnvelopeSize(r, 0.1, 0.1);
             s.addRestrictEnvelopeMode(r, 1);
             bufferSelectSource(s, 0.0, 0.0);
             bufferSelectSource(s, -10.0, 0.0);
         },
         true, {2}, {0}},
    };
    for (const BufferSelectCase& c : cases) {
        BufferSelectPtr select(PointBufferSelect::create());
        c.build(*select);
        EXPECT_EQ(c.processed, select->process()) << c.name;
        EXPECT_EQ(c.selected, bufferSelectResults(*select)) << c.name;
        for (std::size_t i = 0; i < c.selected.size() && i < c.modes.size(); ++i) {
            unsigned char mode = 99;
            ASSERT_TRUE(select->getPointEnvelopeMode(c.selected[i], mode)) << c.name;
            EXPECT_EQ(c.modes[i], mode) << c.name << " point " << c.selected[i];
        }
        Point p;
        for (unsigned long long index = 0; select->getPoint(index, p); ++index) {
            bool chosen = false;
            for (const unsigned long long s : c.selected)
                chosen = chosen || s == index;
            unsigned char mode = 0;
            if (!chosen) {
                EXPECT_FALSE(select->getPointEnvelopeMode(index, mode)) << c.name << " point " << index;
            }
        }
    }
}

// A restrict point at position 0 reserves the area of all eight positions;
// at position 1 only the box on its right. The candidates are judged by
// their symbol boxes alone (no mode bit).
TEST(PointBufferSelectTest, RestrictPositionReservesItsArea)
{
    struct Probe {
        double x;
        double y;
    };
    const Probe probes[] = {{3.9, 1.9}, {-3.9, -1.9}, {-3.9, 1.9}, {4.2, 0.0}};
    struct RestrictCase {
        unsigned char mode;
        std::vector<unsigned long long> selected;
    };
    const RestrictCase cases[] = {
        {0, {4}},
        // The right box is [0.05, 4.05] x [-1, 1]: (3.9, 1.9) and (4.2, 0)
        // clear it by their 0.1 symbol, the left side is free. The four
        // go by their distance to the centroid (0.075, 0.475).
        {1, {1, 4, 3, 2}},
    };
    for (const RestrictCase& c : cases) {
        BufferSelectPtr select = bufferSelectMake(4.0, 2.0, 4);
        select->setSymbolSize(0.1, 0.1);
        const unsigned long long r = select->addRestrictPoint(Point(0.0, 0.0));
        select->addRestrictEnvelopeMode(r, c.mode);
        // The first mode given stays.
        select->addRestrictEnvelopeMode(r, 16);
        for (const Probe& p : probes)
            bufferSelectSource(*select, p.x, p.y);
        ASSERT_TRUE(select->process());
        EXPECT_EQ(c.selected, bufferSelectResults(*select)) << "restrict mode " << int(c.mode);
    }
}

// A position given for an index that is not a restrict point is dropped,
// even when that index later holds a restrict point.
TEST(PointBufferSelectTest, RestrictModeOnlyForRestrictPoints)
{
    BufferSelectPtr select = bufferSelectMake(2.0, 2.0, PointBufferSelect::kFixedBoxMode);
    const unsigned long long s = bufferSelectSource(*select, -3.0, 0.0);
    select->addRestrictEnvelopeMode(s, 1);
    select->addRestrictEnvelopeMode(1, 1);
    const unsigned long long r = select->addRestrictPoint(Point(0.0, 0.0));
    ASSERT_EQ(1u, r);
    // With its default position 0 the restrict box reaches back to x = -2
    // and meets the source's box [-5, -1]; at position 1 it would start at
    // x = 0 and leave the source free.
    ASSERT_TRUE(select->process());
    EXPECT_TRUE(bufferSelectResults(*select).empty());
}

struct BufferSelectOrderCase {
    const char* name;
    std::vector<Point> points;
    std::vector<int> priorities;
    std::vector<int> weights;
    std::vector<unsigned long long> order;
};

// The order of selection when every candidate is taken (no mode bit).
TEST(PointBufferSelectTest, CandidateOrder)
{
    const BufferSelectOrderCase cases[] = {
        {"lower priority first", {Point(0, 0), Point(1, 0), Point(2, 0)}, {2, 1, -1}, {0, 0, 0}, {2, 1, 0}},
        {"lower weight first", {Point(0, 0), Point(1, 0)}, {0, 0}, {5, 3}, {1, 0}},
        {"priority before weight", {Point(0, 0), Point(1, 0)}, {1, 0}, {0, 9}, {1, 0}},
        {"two by x", {Point(5, 0), Point(3, 0)}, {0, 0}, {0, 0}, {1, 0}},
        {"two by y at equal x", {Point(3, 2), Point(3, 1)}, {0, 0}, {0, 0}, {1, 0}},
        {"three by centroid distance", {Point(0, 0), Point(10, 0), Point(4, 0)}, {0, 0, 0}, {0, 0, 0}, {2, 0, 1}},
        {"equal centroid distances by index",
         {Point(1, 0), Point(-1, 0), Point(0, -1), Point(0, 1)},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {0, 1, 2, 3}},
        {"weight runs joined in weight order",
         {Point(9, 0), Point(0, 0), Point(20, 0), Point(1, 0), Point(2, 0)},
         {0, 0, 0, 0, 0},
         {1, 0, 1, 0, 1},
         // weight 0: (0,0) and (1,0) by x; weight 1: centroid 31/3 of x 9, 20, 2.
         {1, 3, 0, 4, 2}},
    };
    for (const BufferSelectOrderCase& c : cases) {
        BufferSelectPtr select = bufferSelectMake(1.0, 1.0, 4);
        for (std::size_t i = 0; i < c.points.size(); ++i)
            bufferSelectSource(*select, c.points[i].getX(), c.points[i].getY(), c.priorities[i], c.weights[i]);
        ASSERT_TRUE(select->process()) << c.name;
        EXPECT_EQ(c.order, bufferSelectResults(*select)) << c.name;
    }
}

// A second run without reset starts from the boxes kept by the first: the
// points kept stay blocked by their own boxes, a new free point is added.
TEST(PointBufferSelectTest, SecondRunWithoutReset)
{
    BufferSelectPtr select = bufferSelectMake(1.0, 1.0, PointBufferSelect::kFixedBoxMode);
    bufferSelectSource(*select, 0.0, 0.0);
    bufferSelectSource(*select, 10.0, 0.0);
    select->addRestrictPoint(Point(20.0, 0.0));
    ASSERT_TRUE(select->process());
    EXPECT_EQ((std::vector<unsigned long long>{0, 1}), bufferSelectResults(*select));
    bufferSelectSource(*select, 30.0, 0.0);
    bufferSelectSource(*select, 10.5, 0.0);
    ASSERT_TRUE(select->process());
    EXPECT_EQ((std::vector<unsigned long long>{0, 1, 3}), bufferSelectResults(*select));

    // reset empties the points and boxes; the parameters stay.
    select->reset();
    Point p;
    EXPECT_FALSE(select->getPoint(0, p));
    EXPECT_TRUE(bufferSelectResults(*select).empty());
    bufferSelectSource(*select, 10.5, 0.0);
    bufferSelectSource(*select, 10.0, 0.0);
    ASSERT_TRUE(select->process());
    EXPECT_EQ((std::vector<unsigned long long>{1}), bufferSelectResults(*select));
}

// The values carried per point come back unchanged; the first given stays.
TEST(PointBufferSelectTest, CarriedValuesAndPoints)
{
    BufferSelectPtr select = bufferSelectMake(1.0, 1.0, PointBufferSelect::kFixedBoxMode);
    const unsigned long long a = bufferSelectSource(*select, 1.5, 2.5);
    const unsigned long long b = select->addRestrictPoint(Point(-4.0, 8.0));
    select->setPointInfo2(a, 7, 1234567);
    select->setPointInfo2(a, 0, 0);
    int first = 0;
    int second = 0;
    ASSERT_TRUE(select->getPointInfo(a, first, second));
    EXPECT_EQ(7, first);
    EXPECT_EQ(1234567, second);
    EXPECT_FALSE(select->getPointInfo(b, first, second));
    Point p;
    ASSERT_TRUE(select->getPoint(b, p));
    EXPECT_EQ(Point(-4.0, 8.0), p);
    EXPECT_FALSE(select->getPoint(2, p));
    EXPECT_FALSE(select->cacEnvelope(2, 0).getWidth() >= 0.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
