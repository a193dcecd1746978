/*
 * Runs the polygon repair, hole filling and pair matching operators against a destination that
 * refuses writes. Each operator is wrapped in a function with one signature, so a single loop can
 * prepare a refusing store, clear LastError, run the operator and check its report and the old
 * output. All cases read the same source and check layers.
 */
#include "PolygonRepairTestSupport.h"

#include <CartoOps/polygonrepair/DoubleLinearRingDisMatch.h>
#include <CartoOps/polygonrepair/PolygonHoleFiller.h>
#include <CartoOps/polygonrepair/PolygonRepair.h>
#include <CartoOps/polygonrepair/PolygonRepairNew.h>

#include <StoreCore/LastError.h>

#include <functional>

namespace PolygonRepairTests {
namespace {

using Vel::CartoKernel::DoubleLinearRingDisMatch;
using Vel::CartoKernel::PolygonHoleFiller;
using Vel::CartoKernel::PolygonRepair;
using Vel::CartoKernel::PolygonRepairNew;

class PolygonRepairRefusedTest : public PolygonSelectTest {};

// Every operator of the family stops at a destination that refuses its
// writes, says so in LastError, and leaves the old output as it was.
TEST_F(PolygonRepairRefusedTest, RefusedWritesFailWithTheirReason)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // The source must give each operator something to write. Its hole of area 100 is below the
    // epsilon of 1000 and the check layer is empty, so the hole can be filled; the second box
    // starts 3 from the first, within the matching distance of 5, so there is a pair to link.
    DataStore* source = referencedLayer("refusedsource", Geometries::GeometryType_Polygon,
        {{"POLYGON((0 0,100 0,100 100,0 100,0 0),(10 10,20 10,20 20,10 20,10 10))", 1}, {boxWkt(103, 0, 113, 10), 2}});
    DataStore* checks = emptyLayer("refusedchecks", Geometries::GeometryType_Point);
    struct Case {
        const char* name;
        std::function<bool(DataStore*)> run;  // the operator's answer, true for a void one
    };
    const std::vector<Case> cases{
        {"line-repair outlines", [&](DataStore* output) {
             PolygonRepair repair;
             repair.setSourcePolygonDataStore(source);
             repair.outPutToDstPolygonDataStore(output);
             // The operator has no answer of its own, so true is returned and its failure has to
             // show in LastError.
             return true;
         }},
        {"right-angle outlines", [&](DataStore* output) {
             PolygonRepairNew repair;
             repair.setSourcePolygonDataStore(source);
             repair.outPutToDstDataStore(output);
             return true;
         }},
        {"filled holes", [&](DataStore* output) {
             PolygonHoleFiller filler;
             filler.addSrsDataStores(source);
             filler.addCheckDataStores(checks);
             filler.addDstDataStores(output);
             filler.setHoleAreaEpsilon(1000);
             filler.setProcessMode(1);
             return filler.process();
         }},
        {"pair links", [&](DataStore* output) {
             DoubleLinearRingDisMatch match;
             match.addOriginDataStore(source);
             match.addResultDataStore(output);
             match.setBufferDis(5);
             match.setOnlyComputeNearest(true);
             return match.process();
         }},
        {"pair links with a flag field to create", [&](DataStore* output) {
             DoubleLinearRingDisMatch match;
             match.addOriginDataStore(source);
             match.addResultDataStore(output);
             match.setBufferDis(5);
             match.setFlagField("MODE");
             match.setOnlyComputeNearest(true);
             const bool ok = match.process();
             // The result store stays in the matcher's list even when the run fails.
             EXPECT_EQ(match.getResultDataStores().size(), 1u);
             return ok;
         }},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusingResult refusing = refusingResult("refused" + std::to_string(run++));
        ASSERT_NE(refusing.store, nullptr);
        // The cases run one after another, and an error left by the previous one would let the
        // next pass without reporting anything.
        StoreCore::LastError::clear();
        // Fails only when an operator claims success and also leaves no error text. The left side
        // runs first, so the text is read after the operator has finished.
        EXPECT_FALSE(c.run(refusing.store) && StoreCore::LastError::text().empty());
        EXPECT_TRUE(StoreCore::LastError::has());
        expectAbandonedUntouched(refusing);
    }
}

} // namespace
} // namespace PolygonRepairTests
