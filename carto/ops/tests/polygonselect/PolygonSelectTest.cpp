/*
 * Exercises PolygonSelect on small layers whose areas and lengths can be worked out by hand. In
 * the first two tests each case configures a selection and passes it to run, which makes an empty
 * output layer, sets source, output and FIDs, executes the selection and reads back what was
 * written. The cases of a test share source layers but write to outputs of different names, so
 * their results stay apart. Results are mostly compared as sorted CODEs, where a repeated CODE
 * means that several members of one source feature were written. The last test calls the operator
 * directly, for a missing source, an export of chosen FIDs and a refusing output.
 */
#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/PolygonSelect.h>

#include <StoreCore/LastError.h>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::DifrentRegionPair;
using Vel::CartoKernel::PolygonSelect;

// Hides the fixture of the same name in the enclosing namespace, which is why the base has to be
// written with its namespace.
class PolygonSelectTest : public PolygonSelectTests::PolygonSelectTest {
protected:
    // Runs the selection over every feature of the source into a new layer.
    std::vector<WrittenFeature> run(PolygonSelect& select, DataStore* source, const char* result, bool isPolygon)
    {
        DataStore* output = emptyLayer(result, source->GetFeatureSchema()->GetGeomType());
        select.setSourceDataStore(source);
        select.setDstDataStore(output);
        select.setSourceSelection(allFids(source));
        // Not fatal, so that the written features are still returned and compared. It also means
        // that a selection that lets nothing through must still report success.
        EXPECT_TRUE(select.selectPolygon(isPolygon)) << StoreCore::LastError::text();
        return writtenOf(output);
    }
    static std::vector<int> codes(const std::vector<WrittenFeature>& written)
    {
        std::vector<int> values;
        for (const WrittenFeature& entry : written)
            values.push_back(entry.code);
        // Sorting makes the comparison independent of the order of writing, while repeated CODEs
        // stay visible.
        std::sort(values.begin(), values.end());
        return values;
    }
};

TEST_F(PolygonSelectTest, SizeLimitsRegionsAndLineRules)
{
    // 1: a 10 x 10 square; 2: a 2 x 2 and a 20 x 20 member; 3: a 100 x 1
    // strip (area 100, perimeter 202); 4: a 3 x 3 square inside both
    // regions.
    DataStore* polygons = referencedLayer("polygons", Geometries::GeometryType_Polygon,
        {{boxWkt(0, 0, 10, 10), 1},
            {"MULTIPOLYGON(((100 0,102 0,102 2,100 2,100 0)),((110 0,130 0,130 20,110 20,110 0)))", 2},
            {boxWkt(200, 0, 300, 1), 3}, {boxWkt(400, 0, 403, 3), 4}});
    ASSERT_NE(polygons, nullptr);

    {
        SCOPED_TRACE("the defaults pass every polygon");
        PolygonSelect select;
        const auto written = run(select, polygons, "defaults", true);
        // CODE 2 appears twice because the two members of the multipolygon are written as features
        // of their own.
        EXPECT_EQ(codes(written), (std::vector<int>{1, 2, 2, 3, 4}));
    }
    {
        SCOPED_TRACE("method 4, limit area between the members: the large member alone");
        PolygonSelect select;
        select.setMethod(4);
        select.setDefaultLimitArea(50);
        const auto written = run(select, polygons, "largeMember", true);
        // The areas are 100, 4 and 400, 100, and 9. Those above 50 are the square, the large
        // member and the strip.
        ASSERT_EQ(codes(written), (std::vector<int>{1, 2, 3}));
        for (const WrittenFeature& entry : written)
            if (entry.code == 2) {
                EXPECT_DOUBLE_EQ(entry.area, 400.0);
                EXPECT_EQ(entry.parts, 1);
            }
    }
    {
        SCOPED_TRACE("the area passes, the perimeter does not");
        PolygonSelect select;
        // Here the limits are upper bounds and include the limit itself: the square passes with
        // area 100 and perimeter 40, the strip fails with 202. CODE 2 is the small member this
        // time, since the large one has area 400.
        select.setMethod(3);
        select.setDefaultLimitArea(100);
        select.setDefaultLimitLength(100);
        EXPECT_EQ(codes(run(select, polygons, "perimeterFails", true)), (std::vector<int>{1, 2, 4}));
    }
    {
        SCOPED_TRACE("a method outside 0 to 4 passes nothing");
        PolygonSelect select;
        select.setMethod(7);
        EXPECT_TRUE(run(select, polygons, "unknownMethod", true).empty());
    }
    {
        SCOPED_TRACE("a feature in two regions is written once, under the region it passes");
        DataStore* regions = referencedLayer("regions", Geometries::GeometryType_Polygon,
            {{boxWkt(390, -10, 420, 20), 1}, {boxWkt(395, -5, 410, 10), 5}});
        ASSERT_NE(regions, nullptr);
        PolygonSelect select;
        select.setMethod(4);
        select.setDefaultLimitArea(1000);  // only regional limits let anything pass
        select.cacDifrentRegionPair(regions, "CODE", "");
        // The square's area of 9 is above both regional limits, 1 and 5, yet its CODE may appear
        // only once. The other polygons lie in no region and stay below 1000.
        EXPECT_EQ(codes(run(select, polygons, "twoRegions", true)), (std::vector<int>{4}));
    }
    {
        SCOPED_TRACE("regions added as a record are cloned; a negative limit counts as 0");
        DataStore* regions = referencedLayer("negative", Geometries::GeometryType_Polygon,
            {{boxWkt(-5, -5, 15, 15), -30}});
        ASSERT_NE(regions, nullptr);
        PolygonSelect reader;
        reader.cacDifrentRegionPair(regions, "CODE", "NAME");
        DifrentRegionPair record;
        record.add(GeosBridge::GeometryAlgo::geometryFromWKT(boxWkt(195, -5, 305, 5).c_str()), 0, 0);
        // An entry without geometry and, below, a null record must both be tolerated and let no
        // further polygon pass.
        record.add(nullptr, 7, 7);
        PolygonSelect select(reader);  // a copy owns its own regions
        select.addDifrentRegionPair(&record);
        select.addDifrentRegionPair(nullptr);
        select.setMethod(4);
        select.setDefaultLimitArea(1000);
        // The square lies in the copied region and the strip in the added one, both with limit 0,
        // so their area of 100 passes although the default is 1000.
        EXPECT_EQ(codes(run(select, polygons, "negativeLimit", true)), (std::vector<int>{1, 3}));
    }
}

TEST_F(PolygonSelectTest, ClosedLineRuleAndSphericalMeasure)
{
    DataStore* lines = referencedLayer("lines", Geometries::GeometryType_LineString,
        {{"LINESTRING(0 0,10 0)", 1}, {"LINESTRING(0 10,10 10,10 20,0 10)", 2},
            {"MULTILINESTRING((0 30,10 30),(0 40,10 40,10 50,0 40))", 3}});
    ASSERT_NE(lines, nullptr);
    {
        SCOPED_TRACE("closed lines only");
        PolygonSelect select;
        select.setDistinguishLineClosed(1);
        const auto written = run(select, lines, "closedOnly", false);
        EXPECT_EQ(codes(written), (std::vector<int>{2, 3}));
        // The open member of feature 3 starts at 0 30, so its coordinates must not turn up beside
        // the closed member's.
        for (const WrittenFeature& entry : written)
            EXPECT_EQ(entry.wkt.find("0 30"), std::string::npos) << entry.wkt;
    }
    {
        SCOPED_TRACE("open lines only, longer than 9");
        PolygonSelect select;
        select.setDistinguishLineClosed(2);
        select.setMethod(2);
        select.setDefaultLimitLength(9);
        // The triangle is about 34 long and would pass the limit, so it is missing only because it
        // is closed. Feature 3 passes with its open member, of length 10.
        EXPECT_EQ(codes(run(select, lines, "openOnly", false)), (std::vector<int>{1, 3}));
    }
    {
        SCOPED_TRACE("a geographic layer is measured on the sphere");
        // 0.01 x 0.01 degrees at the equator: about 1.24e6 square metres,
        // 1e-4 square degrees.
        DataStore* geographic = referencedLayer("geographic", Geometries::GeometryType_Polygon,
            {{boxWkt(0, 0, 0.01, 0.01), 1}}, "EPSG:4326");
        ASSERT_NE(geographic, nullptr);
        PolygonSelect select;
        select.setMethod(4);
        select.setDefaultLimitArea(1e6);
        EXPECT_EQ(codes(run(select, geographic, "sphere", true)), (std::vector<int>{1}));
        PolygonSelect planar;
        planar.setMethod(4);
        planar.setDefaultLimitArea(1e6);
        // Same layer and same limit, but measured in degrees: 1e-4 is far below 1e6, so nothing
        // may be written.
        planar.setDistinguishMeasureStyle(false);
        EXPECT_TRUE(run(planar, geographic, "planar", true).empty());
    }
}

TEST_F(PolygonSelectTest, MissingInputsExportAndRefusedWrites)
{
    DataStore* polygons =
        referencedLayer("polygons", Geometries::GeometryType_Polygon, {{boxWkt(0, 0, 10, 10), 1}, {boxWkt(20, 0, 30, 10), 2}});
    ASSERT_NE(polygons, nullptr);
    PolygonSelect* select = PolygonSelect::create();
    ASSERT_NE(select, nullptr);
    // No source has been set yet, which must be reported as a failure.
    EXPECT_FALSE(select->selectPolygon(true));
    select->setSourceDataStore(polygons);
    DataStore* copied = emptyLayer("copied", Geometries::GeometryType_Polygon);
    StoreCoreVectorT<int> second;
    // The second FID belongs to the feature with CODE 2, so the export must follow the list and
    // not copy the whole layer.
    second.push_back(allFids(polygons)[1]);
    EXPECT_TRUE(select->exportDataStore(copied, second));
    EXPECT_EQ(codesOf(copied), (std::vector<int>{2}));
    EXPECT_FALSE(select->exportDataStore(nullptr, second));
    PolygonSelect::destroy(select);
    // destroy is expected to reset the caller's pointer as well, so that it does not dangle.
    EXPECT_EQ(select, nullptr);

    // A plain return and not a skip, because the checks above have already run and should count.
    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("refused");
    ASSERT_NE(refusing.store, nullptr);
    PolygonSelect refused;
    refused.setSourceDataStore(polygons);
    refused.setDstDataStore(refusing.store);
    refused.setSourceSelection(allFids(polygons));
    // The failed calls above may have left an error behind, which would satisfy the check below
    // without the refused write reporting anything.
    StoreCore::LastError::clear();
    EXPECT_FALSE(refused.selectPolygon(true));
    EXPECT_TRUE(StoreCore::LastError::has());
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace PolygonSelectTests
