/*
 * Checks at compile time that types owning shared state cannot be copied, and at run time that
 * three writers report a refused insert. Each case wraps one operator in a callable that takes the
 * result layer, so a single loop can give it a refusing layer of its own and then check the return
 * value, the error text and the state of the layer.
 */
#include "SettlementTestSupport.h"

#include <CartoOps/settlement/PointGroupNetSimplify.h>
#include <CartoOps/settlement/PointGroupSimplify.h>
#include <CartoOps/settlement/SettlementPointSelect.h>
#include <CartoOps/settlement/SettlementPointSelection.h>
#include <CartoOps/settlement/SettlementSelect.h>

#include <functional>
#include <type_traits>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::PointGroupNetSimplify;
using Vel::CartoKernel::PointGroupSimplify;
using Vel::CartoKernel::SettlementPointSelect;
using Vel::CartoKernel::SettlementPointSelection;
using Vel::CartoKernel::SettlementSelect;

// The owners of a kernel, an index or points are never copied member-wise.
static_assert(!std::is_copy_constructible<PointGroupNetSimplify>::value, "shares its kernel");
// Construction and assignment are separate traits, so ruling out one says nothing about the other.
// A failed assert stops the build before a test can run.
static_assert(!std::is_copy_assignable<PointGroupNetSimplify>::value, "shares its kernel");
static_assert(!std::is_copy_constructible<SettlementPointSelect>::value, "shares its index");
static_assert(!std::is_copy_assignable<SettlementPointSelection>::value, "shares its kernel");

class SettlementRefusedInsertTest : public SettlementTest {};

// A result layer that refuses every insert makes each writer fail with the
// reason, however much it wrote before.
TEST_F(SettlementRefusedInsertTest, RefusedInsertsAreFailures)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* points = pointRows("refusedpts", {SettlementRow(0, 0, 1), SettlementRow(100, 0, 2)});
    DataStore* squares = rowsLayer("refusedsquares", Geometries::GeometryType_Polygon,
                                   {SettlementRow(0, 0, 1, "n", "POLYGON((0 0,10 0,10 10,0 10,0 0))")});
    const struct {
        const char* name;
        std::function<bool(DataStore*)> run;
    } cases[] = {
        {"point group", [&](DataStore* result) {
             StoreCoreVectorT<int> fids;
             return PointGroupSimplify::simplify(points, fids, result, 0.0, 1e30);
         }},
        {"settlement points", [&](DataStore* result) {
             SettlementPointSelection op;
             // One source and one result keep the two lists equal in length; a mismatch would make
             // select() fail before the insert under test.
             op.addSrsSettlementPointLayer(points, "", "", "", false);
             op.addResSettlementPointLayer(result);
             return op.select();
         }},
        {"settlements", [&](DataStore* result) {
             SettlementSelect op;
             const double matrix[9] = {1, 0, 0, 0, 2, 0, 0, 0, 1};
             op.addSrcDataStore(squares);
             op.addResultLayer(result);
             op.setEigen(matrix, 9);
             op.setScale(1, 1);
             return op.process();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop variable is a reference into the array, so the pointer difference is the case's
        // index and the names run from refusing0 to refusing2. A copy of the element would break
        // this.
        RefusingResult refusing = refusingResult(std::string("refusing") + std::to_string(&c - cases));
        ASSERT_NE(refusing.store, nullptr);
        LastError::clear();
        // A false return is not enough: the text must contain "refused", which tells the insert's
        // failure from one with another cause.
        EXPECT_FALSE(c.run(refusing.store));
        EXPECT_NE(LastError::text().find("refused"), std::string::npos) << LastError::text();
        expectAbandonedUntouched(refusing);
    }
}

} // namespace
} // namespace SettlementTests
