#include "SettlementTestSupport.h"

#include <CartoOps/settlement/PointSample.h>

#include <StoreCore/Notes.h>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::PointSample;

class PointSampleTest : public SettlementTest {
protected:
    static std::vector<double> xsOf(const std::vector<SettlementWritten>& written)
    {
        std::vector<double> xs;
        for (const SettlementWritten& entry : written)
            xs.push_back(entry.x);
        return xs;
    }
};

std::vector<SettlementRow> pointSampleRow(const std::vector<double>& xs, int code = 1)
{
    std::vector<SettlementRow> rows;
    for (double x : xs)
        rows.emplace_back(x, 0.0, code);
    return rows;
}

// One layer classed by CODE: the points kept, by source FID order.
TEST_F(PointSampleTest, ClustersKeepTheirCentralOrSpreadPoints)
{
    struct Case {
        const char* what;
        std::vector<SettlementRow> rows;
        double buffer;
        std::uint64_t pointNum;
        std::vector<double> kept;
    };
    std::vector<SettlementRow> classes = pointSampleRow({0, 0.5});
    classes[1].code = 2;
    const Case cases[] = {
        {"buffer 0 joins identical positions only", pointSampleRow({0, 0, 1}), 0.0, 5, {0, 1}},
        {"three within the buffer keep the one nearest their centroid", pointSampleRow({0, 1, 2.5}), 3.0, 5, {1}},
        // Farthest pair 0 and 5; 2 and 3 balance them equally and 2 comes
        // first; 3, 1 and 4 then find a kept point in their box.
        {"six keep the farthest pair and the balanced ones", pointSampleRow({0, 1, 2, 3, 4, 5}), 1.0, 5, {0, 2, 5}},
        {"the same with member order reversed", pointSampleRow({5, 4, 3, 2, 1, 0}), 1.0, 5, {5, 3, 0}},
        {"a chain is one cluster", pointSampleRow({0, 0.9, 1.8, 2.7, 3.6, 4.5, 5.4}), 1.0, 10, {2.7}},
        {"far points stay", pointSampleRow({0, 10, 20}), 1.0, 5, {0, 10, 20}},
        {"classes never meet", classes, 1.0, 5, {0, 0.5}},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        DataStore* source = pointRows(("sample" + suffix).c_str(), c.rows);
        DataStore* result = pointResult(("sampled" + suffix).c_str());
        PointSample op;
        op.addSrcDataStore(source);
        op.addDstDataStore(result);
        op.addField("CODE");
        op.setBufferDis(c.buffer);
        op.setPointNum(c.pointNum);
        ASSERT_TRUE(op.process()) << c.what << ": " << LastError::text();
        EXPECT_EQ(xsOf(writtenOf(result)), c.kept) << c.what;
    }
}

// The farthest pair of a large cluster comes from its hull; ties go to the
// earliest pair in member order, as a scan of every pair keeps it.
TEST_F(PointSampleTest, SpreadPositionsOfLargeClusters)
{
    // A 3 x 3 grid of spacing 0.5: both diagonals are farthest and the
    // first pair in member order, (0, 8), wins; the other corners balance
    // it equally and are kept in member order while their boxes stay clear.
    std::vector<Geometries::Point> storage;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            storage.emplace_back(0.5 * column, 0.5 * row);
    std::vector<const Geometries::Point*> points;
    for (const Geometries::Point& point : storage)
        points.push_back(&point);
    EXPECT_EQ(PointSample::samplePositions(points, 0.6, 3), std::vector<std::size_t>({0, 8, 2, 6}));
    // Every member at one position: the first pair, and only its second
    // member when closer than the buffer.
    std::vector<const Geometries::Point*> same(4, &storage[4]);
    EXPECT_EQ(PointSample::samplePositions(same, 0.6, 3), std::vector<std::size_t>({1}));
    // Within the point number the member nearest the centroid, the lowest
    // position on a tie.
    std::vector<const Geometries::Point*> pair = {&storage[0], &storage[2]};
    EXPECT_EQ(PointSample::samplePositions(pair, 1.0, 3), std::vector<std::size_t>({0}));
}

// Equal keys of two layers are one class; each copy goes to the
// destination of its own layer, or all to the only destination; every
// sampled member of a multipoint is a feature of its own.
TEST_F(PointSampleTest, LayersShareClassesAndWriteToTheirDestinations)
{
    DataStore* a = pointRows("a", pointSampleRow({0, 1}));
    DataStore* b = pointRows("b", pointSampleRow({0.5, 30}));
    std::vector<SettlementRow> multi(1);
    multi[0].code = 1;
    multi[0].wkt = "MULTIPOINT((100 0),(200 0))";
    DataStore* c = rowsLayer("c", Geometries::GeometryType_MultiPoint, multi);
    DataStore* toA = pointResult("toA");
    DataStore* toB = pointResult("toB");
    {
        PointSample op;
        op.addSrcDataStore(a);
        op.addSrcDataStore(b);
        op.addSrcDataStore(c);
        op.addDstDataStore(toA);
        op.addDstDataStore(toB);
        op.addField("CODE");
        op.setBufferDis(1.0);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_TRUE(writtenOf(toA).empty()) << "the centre of 0, 0.5 and 1 is b's point";
        EXPECT_EQ(xsOf(writtenOf(toB)), std::vector<double>({0.5, 30, 100, 200}));
        // Each copy has a new FID of its destination.
        EXPECT_EQ(featureIdsOf(toB), std::vector<int>({1, 2, 3, 4}));
    }
    DataStore* all = pointResult("all");
    PointSample op;
    op.addSrcDataStore(a);
    op.addSrcDataStore(pointRows("far", pointSampleRow({50})));
    op.addDstDataStore(all);
    op.addField("CODE");
    op.setBufferDis(0.1);
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(xsOf(writtenOf(all)), std::vector<double>({0, 1, 50}));
}

// A class without a key text is left out and counted in a note; missing
// settings and a destination that refuses its points fail with a reason.
TEST_F(PointSampleTest, KeylessClassesAndFailures)
{
    std::vector<SettlementRow> rows = pointSampleRow({0, 10, 20});
    rows[1].name = "";
    DataStore* source = pointRows("named", rows);
    DataStore* result = pointResult("bynames");
    StoreCore::Notes::clear();
    {
        PointSample op;
        op.addSrcDataStore(source);
        op.addDstDataStore(result);
        op.addField("NAME");
        op.setBufferDis(1.0);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(xsOf(writtenOf(result)), std::vector<double>({0, 20}));
        ASSERT_FALSE(StoreCore::Notes::lines().empty());
        EXPECT_NE(StoreCore::Notes::lines().back().find("1 point"), std::string::npos);
    }
    {
        PointSample op;
        op.addSrcDataStore(source);
        op.addDstDataStore(result);
        op.addField("");
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_TRUE(LastError::has());
    }
    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("refusing");
    ASSERT_NE(refusing.store, nullptr);
    {
        PointSample op;
        op.addSrcDataStore(source);
        op.addDstDataStore(refusing.store);
        op.addField("CODE");
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("refused"), std::string::npos) << LastError::text();
    }
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace SettlementTests
