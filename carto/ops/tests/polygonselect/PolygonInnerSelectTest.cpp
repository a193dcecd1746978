#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/PolygonInnerInfo.h>
#include <CartoOps/polygonselect/PolygonInnerSelect.h>

#include <StoreCore/LastError.h>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::PolygonInnerInfo;
using Vel::CartoKernel::PolygonInnerSelect;

// A source square of the side inside the 100 x 100 polygon at x0, its CODE
// the value.
TopoOpsFeature innerSquare(double x0, double offset, double side, int value)
{
    return {boxWkt(x0 + offset, 10, x0 + offset + side, 10 + side), value};
}

class PolygonInnerSelectTest : public PolygonSelectTests::PolygonSelectTest {};

TEST_F(PolygonInnerSelectTest, LargestSmallestAndRunnerUp)
{
    struct Case {
        const char* name;
        std::uint64_t mode;
        double lessAreaRatio;
        std::vector<TopoOpsFeature> sources;  // all inside the polygon
        std::vector<double> areas;             // of the written features, sorted
    };
    const std::vector<Case> cases{
        // The two of value 9 differ in size: the later one read is the
        // largest of the stable order.
        {"mode 1: one of 5, 9, 9, the last 9 read", 1, 0.5,
            {innerSquare(0, 0, 1, 5), innerSquare(0, 10, 2, 9), innerSquare(0, 20, 3, 9)}, {9}},
        {"mode 2: the smallest", 2, 0.5, {innerSquare(0, 0, 1, 5), innerSquare(0, 10, 2, 9)}, {1}},
        {"bit 0x10, ratio 0.5: 10 and 6", 0x10, 0.5, {innerSquare(0, 0, 1, 10), innerSquare(0, 10, 2, 6)}, {1, 4}},
        {"bit 0x10, ratio 0.5: 10 but not 4", 0x10, 0.5, {innerSquare(0, 0, 1, 10), innerSquare(0, 10, 2, 4)}, {1}},
        {"bit 0x20, ratio 0.5: 4 and 6", 0x20, 0.5, {innerSquare(0, 0, 1, 4), innerSquare(0, 10, 2, 6)}, {1, 4}},
        {"no choosing bit writes nothing", 0x40, 0.5, {innerSquare(0, 0, 1, 4)}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* sources = referencedLayer(("sources" + suffix).c_str(), Geometries::GeometryType_Polygon, c.sources);
        DataStore* polygons = referencedLayer(
            ("polygons" + suffix).c_str(), Geometries::GeometryType_Polygon, {{boxWkt(0, 0, 100, 100), 0}});
        DataStore* result = emptyLayer(("result" + suffix).c_str(), Geometries::GeometryType_Polygon);
        PolygonInnerSelect select;
        select.addSrcDataStore(sources);
        select.addPolygonDataStore(polygons);
        select.addResultDataStore(result);
        select.setRefField("CODE");
        select.setProcessMode(c.mode);
        select.setLessAreaRatio(c.lessAreaRatio);
        ASSERT_TRUE(select.process()) << StoreCore::LastError::text();
        std::vector<double> areas;
        for (const WrittenFeature& entry : writtenOf(result))
            areas.push_back(entry.area);
        std::sort(areas.begin(), areas.end());
        EXPECT_EQ(areas, c.areas);
    }
}

TEST_F(PolygonInnerSelectTest, DuplicatesAndPolygonFidMarks)
{
    // The source square lies where the two polygons overlap.
    DataStore* sources =
        referencedLayer("sources", Geometries::GeometryType_Polygon, {{boxWkt(40, 40, 45, 45), 7}});
    std::vector<TopoOpsFeature> polygonRows;
    for (int i = 0; i < 11; ++i)
        polygonRows.push_back({boxWkt(1000 + 10 * i, 0, 1005 + 10 * i, 5), 0});
    polygonRows.push_back({boxWkt(0, 0, 50, 50), 0});
    DataStore* polygons = referencedLayer("polygons", Geometries::GeometryType_Polygon, polygonRows);
    DataStore* second = referencedLayer("second", Geometries::GeometryType_Polygon, {{boxWkt(30, 30, 60, 60), 0}});
    const int lastFid = featureIdsOf(polygons).back();
    for (bool removeDuplicate : {true, false}) {
        SCOPED_TRACE(removeDuplicate ? "duplicates removed" : "duplicates kept");
        DataStore* result = emptyLayer(removeDuplicate ? "once" : "twice", Geometries::GeometryType_Polygon);
        PolygonInnerSelect select;
        select.addSrcDataStore(sources);
        select.addPolygonDataStore(polygons);
        select.addPolygonDataStore(second);
        select.addResultDataStore(result);
        select.setRefField("CODE");
        select.setRemoveDeplicate(removeDuplicate);
        ASSERT_TRUE(select.process()) << StoreCore::LastError::text();
        EXPECT_EQ(codesOf(result), (removeDuplicate ? std::vector<int>{7} : std::vector<int>{7, 7}));
    }
    {
        SCOPED_TRACE("bit 4: the polygon's FID as text in a new field");
        DataStore* result = emptyLayer("marked", Geometries::GeometryType_Polygon);
        PolygonInnerSelect select;
        select.addSrcDataStore(sources);
        select.addPolygonDataStore(polygons);
        select.addResultDataStore(result);
        select.setRefField("POLY");
        select.setProcessMode(PolygonInnerSelect::ProcessMode_MarkPolygonFid);
        ASSERT_TRUE(select.process()) << StoreCore::LastError::text();
        const StoreCoreVectorT<DataStore*>& results = select.getResultDataStores();
        const int index = results[0]->GetFeatureSchema()->GetFieldIndex("POLY");
        ASSERT_GE(index, 0);
        EXPECT_EQ(results[0]->GetFeatureSchema()->GetField(index)->Datatype(), DataType_String);
        const std::vector<int> fids = featureIdsOf(results[0]);
        ASSERT_EQ(fids.size(), 1u);
        Feature* feature = results[0]->GetFeature(fids[0]);
        ASSERT_NE(feature, nullptr);
        const char* text = feature->Attributemap().at(index).toString();
        EXPECT_EQ(std::string(text != nullptr ? text : ""), std::to_string(lastFid));
        Feature::DestroyFeature(feature);
    }
    {
        SCOPED_TRACE("bit 4 into a numeric field: the number");
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
        DataStore* result = sqliteLayer("numeric", schema.get(), "EPSG:3857", SpatialReferenceType_EPSG, false);
        PolygonInnerSelect select;
        select.addSrcDataStore(sources);
        select.addPolygonDataStore(polygons);
        select.addResultDataStore(result);
        select.setRefField("CODE");
        select.setProcessMode(PolygonInnerSelect::ProcessMode_MarkPolygonFid);
        ASSERT_TRUE(select.process()) << StoreCore::LastError::text();
        EXPECT_EQ(codesOf(result), (std::vector<int>{lastFid}));
    }
    PolygonInnerSelect empty;
    EXPECT_FALSE(empty.process());
}

TEST_F(PolygonInnerSelectTest, InnerInfoCountsAndSums)
{
    // Sources of areas 4 and 6 inside the first polygon; the second holds
    // none.
    DataStore* sources = referencedLayer("sources", Geometries::GeometryType_Polygon,
        {{boxWkt(10, 10, 12, 12), 1}, {boxWkt(20, 20, 23, 22), 2}});
    DataStore* polygons = referencedLayer(
        "polygons", Geometries::GeometryType_Polygon, {{boxWkt(0, 0, 50, 50), 1}, {boxWkt(100, 0, 150, 50), 2}});
    PolygonInnerInfo info;
    info.addSrcDataStore(sources);
    info.addPolygonDataStore(polygons);
    info.setProcessMode(PolygonInnerInfo::ProcessMode_Count | PolygonInnerInfo::ProcessMode_Area);
    info.setNumberField("NUM");
    info.setAreaField("AREA");
    ASSERT_TRUE(info.process()) << StoreCore::LastError::text();
    DataStore* result = info.getResultDataStores()[0];
    const int numberIndex = result->GetFeatureSchema()->GetFieldIndex("NUM");
    const int areaIndex = result->GetFeatureSchema()->GetFieldIndex("AREA");
    ASSERT_GE(numberIndex, 0);
    ASSERT_GE(areaIndex, 0);
    std::map<int, std::pair<double, double>> values;
    for (int fid : featureIdsOf(result)) {
        Feature* feature = result->GetFeature(fid);
        const AttributeMap& map = feature->Attributemap();
        values[map.at(1).toInt32()] = {map.at(numberIndex).toDouble(), map.at(areaIndex).toDouble()};
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(values, (std::map<int, std::pair<double, double>>{{1, {2.0, 10.0}}, {2, {0.0, 0.0}}}));
    PolygonInnerInfo empty;
    EXPECT_FALSE(empty.process());
}

} // namespace
} // namespace PolygonSelectTests
