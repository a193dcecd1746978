/*
 * Checks which points survive a selection by minimum distance, first on the in-memory kernel and
 * then on the operator that works on layers. The kernel tests add points, run select() and read
 * the survivors back by index, so the order of keeping counts as well as the ids. The layer tests
 * register sources and results as two lists matched by position, run select() and compare the
 * codes in each result layer.
 */
#include "SettlementTestSupport.h"

#include <CartoOps/settlement/SettlementPointSelect.h>
#include <CartoOps/settlement/SettlementPointSelection.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <set>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::SettlementPointSelect;
using Vel::CartoKernel::SettlementPointSelection;
using Vel::Geometries::Point;

// One point handed to the kernel.
struct KernelPoint {
    double x;
    double y;
    int id;
    int group;
    // Passed for both extents, so a footprint is a square of this side centred on the point; 0
    // leaves a bare point.
    double size;
    double priority;
    bool constrained;
};

// The ids the kernel keeps, in the order kept.
std::vector<int> kernelKept(const std::vector<KernelPoint>& points, double minDistance, double band = 0.0,
                            const char* outline = nullptr)
{
    SettlementPointSelect kernel;
    kernel.setMinPointDis(minDistance);
    kernel.setContourBufferDis(band);
    // The kernel is handed a raw pointer, so this owner has to stay in scope through select(). The
    // cast below is unchecked: the outline text must describe a single POLYGON.
    GeometryPtr polygon(outline != nullptr ? GeosBridge::GeometryAlgo::geometryFromWKT(outline) : nullptr);
    kernel.setOutPolygon(static_cast<const Geometries::Polygon*>(polygon.get()));
    for (const KernelPoint& p : points) {
        if (p.constrained)
            kernel.addConstrainSettlementPoint(Point(p.x, p.y), p.id, p.group, p.size, p.size, p.priority);
        else
            kernel.addSettlementPoint(Point(p.x, p.y), p.id, p.group, p.size, p.size, p.priority);
    }
    EXPECT_TRUE(kernel.select());
    std::vector<int> kept;
    for (std::size_t i = 0; i < kernel.getSelectResultCount(); ++i) {
        int group = -1;
        int id = -1;
        EXPECT_TRUE(kernel.getResultPointInfo(i, group, id));
        kept.push_back(id);
    }
    // An index equal to the count is one past the last result: the call must return false and
    // leave both outputs alone, so 77 + 77 is still 154.
    int group = 77;
    int id = 77;
    EXPECT_FALSE(kernel.getResultPointInfo(kernel.getSelectResultCount(), group, id));
    EXPECT_EQ(group + id, 154);
    return kept;
}

const char* const kSquareDistrict = "POLYGON((0 0,1000 0,1000 1000,0 1000,0 0))";

TEST(SettlementPointSelectTest, KeepsFootprintsApartByPriorityBandAndConstraint)
{
    // Distance is judged per axis: (0, 0) and (10, 10) are about 14.1 apart in a straight line yet
    // conflict at 10. Half of each footprint comes off first, so 10 - 4 - 4 = 2 conflicts at 2 and
    // passes at 1.9. In the band cases the offsets are 0 and 450, both within 500, so one point
    // alone can stay and the visiting order decides which.
    const struct {
        const char* name;
        std::vector<KernelPoint> points;
        double minDistance;
        double band;
        const char* outline;
        std::vector<int> kept;
    } cases[] = {
        {"same place, higher priority", {{5, 5, 1, 0, 0, 1, false}, {5, 5, 2, 0, 0, 3, false}}, 0, 0, nullptr, {2}},
        // Both offsets at most d conflict; one offset beyond d does not.
        {"both within d", {{0, 0, 1, 0, 0, 2, false}, {10, 10, 2, 0, 0, 1, false}}, 10, 0, nullptr, {1}},
        {"x beyond d", {{0, 0, 1, 0, 0, 2, false}, {10.5, 3, 2, 0, 0, 1, false}}, 10, 0, nullptr, {1, 2}},
        // Footprints of 8 leave a gap of 2 between centres 10 apart.
        {"footprints and gap", {{0, 0, 1, 0, 8, 2, false}, {10, 0, 2, 0, 8, 1, false}}, 2, 0, nullptr, {1}},
        {"footprints clear", {{0, 0, 1, 0, 8, 2, false}, {10, 0, 2, 0, 8, 1, false}}, 1.9, 0, nullptr, {1, 2}},
        {"constrained overlap", {{0, 0, 1, 0, 4, 1, true}, {1, 1, 2, 0, 4, 1, true}, {2, 2, 3, 0, 0, 9, false}}, 0, 0,
         nullptr, {1, 2}},
        // Lower group numbers go first, whatever the priority.
        {"groups in order", {{0, 0, 1, 1, 0, 9, false}, {1, 0, 2, 0, 0, 1, false}}, 5, 0, nullptr, {2}},
        {"equal priorities in order", {{0, 0, 1, 0, 0, 1, false}, {1, 0, 2, 0, 0, 1, false}}, 5, 0, nullptr, {1}},
        // The band takes the outline point before the interior one of a
        // lower group and higher priority.
        {"band first", {{500, 500, 1, 0, 0, 9, false}, {500, 50, 2, 1, 0, 1, false}}, 500, 100, kSquareDistrict, {2}},
        {"no band", {{500, 500, 1, 0, 0, 9, false}, {500, 50, 2, 1, 0, 1, false}}, 500, 0, kSquareDistrict, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kernelKept(c.points, c.minDistance, c.band, c.outline), c.kept) << c.name;
}

TEST(SettlementPointSelectTest, ResetKeepsTheDistances)
{
    SettlementPointSelect kernel;
    kernel.setMinPointDis(5);
    // A negative distance must leave the 5 in force. The points are 3 apart, so a count of 1 shows
    // it; a distance below 3 would keep both.
    kernel.setMinPointDis(-1);
    kernel.addSettlementPoint(Point(0, 0), 1, 0, 0, 0, 1);
    kernel.addSettlementPoint(Point(3, 0), 2, 0, 0, 0, 2);
    ASSERT_TRUE(kernel.select());
    EXPECT_EQ(kernel.getSelectResultCount(), 1u);
    // The distance is not set again after this, so the second count of 1 depends on the 5
    // outliving reset().
    kernel.reset();
    EXPECT_EQ(kernel.getSelectResultCount(), 0u);
    kernel.addSettlementPoint(Point(0, 0), 1, 0, 0, 0, 1);
    kernel.addSettlementPoint(Point(3, 0), 2, 0, 0, 0, 2);
    ASSERT_TRUE(kernel.select());
    EXPECT_EQ(kernel.getSelectResultCount(), 1u);
}

class SettlementPointSelectionTest : public SettlementTest {};

// CODE is the priority field, NAME the length text; codes name the points.
TEST_F(SettlementPointSelectionTest, SelectsDistrictByDistrict)
{
    // Two parts of one multipolygon district: points 1 and 2 would conflict
    // across the gap if the parts were one district.
    DataStore* districts = rowsLayer(
        "districts", Geometries::GeometryType_MultiPolygon,
        {SettlementRow(0, 0, 0, "d",
                       "MULTIPOLYGON(((0 0,100 0,100 100,0 100,0 0)),((100.5 0,200 0,200 100,100.5 100,100.5 0)))")});
    // Points 1 and 2 are 3 apart in x and level in y, so the distance of 3 set below would make
    // them conflict even as bare points; the strip from 100 to 100.5 separates their parts.
    DataStore* points = pointRows("settlements", {SettlementRow(98, 50, 1, "2"), SettlementRow(101, 50, 2, "2"),
                                                  SettlementRow(12, 50, 3, "2"), SettlementRow(500, 500, 4, "x"),
                                                  SettlementRow(503, 500, 5, "x")});
    DataStore* fixed = pointRows("fixed", {SettlementRow(10, 51, 10, "1")});
    DataStore* result = pointResult("kept");
    DataStore* fixedResult = pointResult("keptfixed");
    SettlementPointSelection op;
    op.setOutPolygonLayer(districts);
    op.addSrsSettlementPointLayer(points, "NAME", nullptr, "CODE", false);
    op.addSrsSettlementPointLayer(fixed, nullptr, nullptr, nullptr, true);
    // Results are matched to sources by the order of adding: the first takes the settlements, the
    // second the fixed points.
    op.addResSettlementPointLayer(result);
    op.addResSettlementPointLayer(fixedResult);
    op.setMinPointDis(3);
    op.setDefaultLength(1);
    LastError::clear();
    ASSERT_TRUE(op.select()) << LastError::text();
    // The constrained point 10 blocks 3; 1 and 2 stand in their own parts;
    // outside, 5 outranks 4 (lengths "x" take the default 1 and conflict at
    // distance 3).
    EXPECT_EQ(codesOf(result, true), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(codesOf(fixedResult, true), (std::vector<int>{10}));
}

TEST_F(SettlementPointSelectionTest, MismatchedListsWriteNothing)
{
    DataStore* points = pointRows("mismatch", {SettlementRow(0, 0, 1), SettlementRow(100, 0, 2)});
    DataStore* result = pointResult("mismatchout");
    for (bool withDistricts : {false, true}) {
        SettlementPointSelection op;
        if (withDistricts)
            op.setOutPolygonLayer(points);
        op.addSrsSettlementPointLayer(points, "", "", "", false);
        op.addSrsSettlementPointLayer(points, "", "", "", false);
        op.addResSettlementPointLayer(result);
        // Cleared in each round, so that an error left by the first round cannot satisfy the check
        // in the second.
        LastError::clear();
        EXPECT_FALSE(op.select());
        EXPECT_TRUE(LastError::has());
    }
    EXPECT_TRUE(codesOf(result, true).empty());
    // One source with one result is accepted, and the layer that the refused runs left empty now
    // takes both points.
    SettlementPointSelection whole;
    whole.addSrsSettlementPointLayer(points, "", "", "CODE", false);
    whole.addResSettlementPointLayer(result);
    ASSERT_TRUE(whole.select()) << LastError::text();
    EXPECT_EQ(codesOf(result, true), (std::vector<int>{1, 2}));
}

} // namespace
} // namespace SettlementTests
