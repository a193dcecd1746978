// A destination that refuses every insert fails each writing operator with
// a reason naming the step, and leaves the old output as it was.

#include "AttributeTestSupport.h"

#include <CartoOps/attribute/DataAggregate.h>
#include <CartoOps/attribute/PolygonAttributeMerge.h>
#include <CartoOps/attribute/RegionAttributeMatch.h>
#include <CartoOps/polygonrepair/PolygonBuffer.h>

#include <functional>

namespace AttributeTests {
namespace {

class AttributeRefusalTest : public AttributeTest {};

// Puts four operators through the same demands: the run reports failure, the reason names the
// step, and the output that was there before stays untouched.
TEST_F(AttributeRefusalTest, RefusedInsertsFailTheRun)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* source = referencedLayer("source", Geometries::GeometryType_Polygon, {{boxWkt(0, 0, 1, 1), 110}});
    DataStore* points = referencedLayer("points", Geometries::GeometryType_Point, {{"POINT(0.5 0.5)", 1}});
    // The map covers code 110, the one the source polygon carries, so the recoding has a value to
    // translate.
    const std::string map = writtenFile("map.txt", "110 120\n");
    struct Case {
        // Serves as the trace label and also as the text looked for in LastError, so it must match
        // the operator's own wording.
        const char* name;
        std::function<bool(DataStore*)> run;  // the run writing into the destination
    };
    // The lambdas hold the layers and the map path by reference, which works because they run
    // inside this test while those are still alive.
    const std::vector<Case> cases{
        {"recoding by a code map", [&](DataStore* destination) {
             Vel::CartoKernel::RegionAttributeMatch match;
             match.addOriginDataStore(source);
             match.addResultDataStore(destination);
             match.setCodeName("CODE");
             match.setModeStyle(Vel::CartoKernel::RegionAttributeMatch::ModeStyle_Prefix);
             match.setFilePath(map.c_str());
             return match.process();
         }},
        {"appending by key", [&](DataStore* destination) {
             Vel::CartoKernel::DataAggregate aggregate;
             aggregate.setSrcDataStore(source);
             aggregate.setDstDataStore(destination);
             aggregate.addSrcField("CODE");
             aggregate.addDstField("CODE");
             // No result of exportResult is used here, so success is read from LastError, which
             // has to be empty beforehand.
             LastError::clear();
             aggregate.exportResult();
             return !LastError::has();
         }},
        {"attribute merge by coded values", [&](DataStore* destination) {
             Vel::CartoKernel::PolygonAttributeMerge merge;
             // The point lies inside the source box, so the merge has a pair to work on.
             merge.addSrcDataStore(points);
             merge.addPolygonDataStore(source);
             merge.addResultDataStore(destination);
             merge.setRefField("CODE");
             return merge.process();
         }},
        {"polygon buffering", [&](DataStore* destination) {
             Vel::CartoKernel::PolygonBuffer buffer;
             buffer.setSrcDataStore(source);
             buffer.setDstDataStore(destination);
             buffer.setLimitWidth(1.0);
             return buffer.executePolygonBuffer();
         }},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a destination of its own, refusing0 to refusing3, so one run cannot
        // disturb the check of the next.
        RefusingResult refusing = refusingResult("refusing" + std::to_string(run++));
        ASSERT_NE(refusing.store, nullptr);
        // Cleared after the destination is made, so that a reason left by its preparation is not
        // taken for the operator's.
        LastError::clear();
        EXPECT_FALSE(c.run(refusing.store));
        EXPECT_NE(LastError::text().find(c.name), std::string::npos) << LastError::text();
        expectAbandonedUntouched(refusing);
    }
}

} // namespace
} // namespace AttributeTests
