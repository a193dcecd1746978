/*
 * Runs TopoLineRepair on small shapefile layers and checks the centre lines it lays through
 * polygons that road lines stop at. A run has a fixed order: origin layers and their ids first,
 * then buildTopology, dealRepairProcess and exportResultData. The operation holds the centre lines
 * between repair and export, so the tests compare that list with what lands in the result layer.
 * The block test skips the repair, fills the list through a probe and reads the insert sizes from
 * a recording store.
 */
#include "LineEditTestSupport.h"

#include "../../../../overlay/tests/extract/RecordingStore.h"

#include <RefineOps/LineEdit/TopoLineRepair.h>

#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace Vel {
namespace RefineOps {
// Fills the centre lines as a repair would, for the block writes.
struct TopoLineRepairProbe {
    // The caller gives the line up: the operation owns what stands in its centre line list, so
    // pass a released heap geometry.
    static void addCenterLine(TopoLineRepair& op, Geometries::Geometry* line) { op.m_centerLines.push_back(line); }
};
} // namespace RefineOps
} // namespace Vel

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::TopoLineRepair;
using Vel::StoreCore::LastError;

// The centre lines are held by pointer, so a copy would leave two operations owning the same
// geometries.
static_assert(!std::is_copy_constructible<TopoLineRepair>::value && !std::is_copy_assignable<TopoLineRepair>::value,
              "one owner of the reader and the centre lines");

// The recording store that also keeps the size of every list insertion.
class RepairBlockStore : public OverlayExtractTests::RecordingStore {
public:
    using RecordingStore::RecordingStore;
    using RecordingStore::InsertFeature;
    std::vector<std::size_t> blocks;
    // Hides the base's other InsertFeature overloads, which is why the class brings them back with
    // a using declaration.
    bool InsertFeature(StoreCoreVectorT<Feature*>& features) override
    {
        blocks.push_back(features.size());
        return RecordingStore::InsertFeature(features);
    }
};

// A 100 m by 20 m field, and the road ends that meet it.
const char* const kRepairField = "POLYGON ((0 0, 100 0, 100 20, 0 20, 0 0))";
// The west road ends and the east road starts at half height on the field's short sides, at (0,
// 10) and (100, 10).
const char* const kRepairWest = "LINESTRING (-50 10, 0 10)";
const char* const kRepairEast = "LINESTRING (100 10, 150 10)";

class TopoLineRepairTest : public RefineOpsFolderTest {
public:
    TopoLineRepairTest() : RefineOpsFolderTest("refineops-linerepair") {}

    // The field layer (layer 0) and the roads (layer 1) through build and
    // repair; the centre lines as WKT.
    std::vector<std::string> repairRun(const std::string& name, const std::vector<std::string>& roads,
                                       DataStore** result = nullptr,
                                       const std::vector<std::string>& fieldShapes = {kRepairField})
    {
        std::vector<TextRow> rows;
        for (const std::string& shape : fieldShapes)
            rows.push_back({shape, {}});
        DataStore* fields = textLayer(name + "_fields", Vel::Geometries::GeometryType_Polygon, {}, rows);
        DataStore* lines = lineLayer(name + "_roads", roads);
        TopoLineRepair* op = TopoLineRepair::create();
        // The order of adding gives the layer ids: fields become 0 and roads 1, as the two setters
        // below expect.
        op->addOriginDataStore(fields);
        op->addOriginDataStore(lines);
        op->setPolygonLayerID(0);
        op->setRepairLineLayerID(1);
        DataStore* out = emptyLike(lines, m_data + "/" + name + "_centre.shp");
        op->setResultDataStore(out);
        // EXPECT rather than ASSERT here, because a fatal assertion can't be used in a function
        // that returns a value.
        EXPECT_TRUE(op->buildTopology()) << LastError::text();
        EXPECT_TRUE(op->dealRepairProcess()) << LastError::text();
        // Copied out as text, since the geometries belong to the operation and are not to be used
        // once it is destroyed.
        std::vector<std::string> centre;
        for (const Vel::Geometries::Geometry* line : op->getCenterLines())
            centre.push_back(wktOf(line));
        // Export must also succeed with no centre lines, as the cases that expect an empty list
        // come through here too.
        EXPECT_TRUE(op->exportResultData()) << LastError::text();
        if (result != nullptr)
            *result = out;
        TopoLineRepair::destroy(op);
        EXPECT_EQ(op, nullptr);
        return centre;
    }
};

TEST_F(TopoLineRepairTest, AFieldTwoRoadsStopAtGetsItsCentreLine)
{
    DataStore* result = nullptr;
    const std::vector<std::string> centre = repairRun("two", {kRepairWest, kRepairEast}, &result);
    ASSERT_FALSE(centre.empty());
    EXPECT_EQ(static_cast<std::size_t>(result->GetFeatureCount(true)), centre.size());
    // The centre lines lie in the field and reach both road ends.
    GeosSession geos;
    GEOSGeometry* field = geos.read(kRepairField);
    // Rounding may put an end point a hair outside the boundary, so the field is widened by 1e-6
    // before the cover test.
    GEOSGeometry* fuzzy = GEOSBuffer_r(geos.context, field, 1e-6, 8);
    // The smallest distance over all lines counts, because a single line need not reach both road
    // ends.
    double nearWest = 1e9;
    double nearEast = 1e9;
    GEOSGeometry* west = geos.read("POINT (0 10)");
    GEOSGeometry* east = geos.read("POINT (100 10)");
    for (const std::string& text : centre) {
        GEOSGeometry* line = geos.read(text);
        // GEOS answers 1 for true, 0 for false and 2 for an error, so comparing with 1 also fails
        // on an error.
        EXPECT_EQ(GEOSCovers_r(geos.context, fuzzy, line), 1) << text;
        double d = 0;
        GEOSDistance_r(geos.context, line, west, &d);
        nearWest = std::min(nearWest, d);
        GEOSDistance_r(geos.context, line, east, &d);
        nearEast = std::min(nearEast, d);
        GEOSGeom_destroy_r(geos.context, line);
    }
    EXPECT_LT(nearWest, 1e-6);
    EXPECT_LT(nearEast, 1e-6);
    for (GEOSGeometry* g : {field, fuzzy, west, east})
        GEOSGeom_destroy_r(geos.context, g);
    EXPECT_EQ(firstInvalidGeometry(result), "");
}

TEST_F(TopoLineRepairTest, FieldsThatDoNotQualifyGetNoCentreLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> roads;
        std::vector<std::string> fields;
    };
    // The first two cases lack road ends: one road touches at (0, 10), and the road at y = 50
    // passes 30 above the field's top edge. The gap spans x 0 to 100 and y 10 to 30, the same 100
    // by 20 as the test field, so its size can't be what rules it out.
    const std::vector<Case> cases = {
        {"one", {kRepairWest}, {kRepairField}},
        {"none", {"LINESTRING (-50 50, 150 50)"}, {kRepairField}},
        // A road through the field bounds both halves: neither is enclosed
        // by the field layer alone.
        {"through", {kRepairWest, kRepairEast, "LINESTRING (50 -30, 50 50)"}, {kRepairField}},
        // Four fields close around a gap, and two roads end at its corners
        // where the fields touch: the gap is no field.
        {"gap",
         {"LINESTRING (-20 -10, 0 10)", "LINESTRING (120 40, 100 30)"},
         {"POLYGON ((0 0, 100 0, 100 10, 0 10, 0 0))", "POLYGON ((0 30, 100 30, 100 40, 0 40, 0 30))",
          "POLYGON ((-10 10, 0 10, 0 30, -10 30, -10 10))", "POLYGON ((100 10, 110 10, 110 30, 100 30, 100 10))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* result = nullptr;
        EXPECT_TRUE(repairRun(c.name, c.roads, &result, c.fields).empty());
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

TEST_F(TopoLineRepairTest, ASecondRepairWritesNoLineTwice)
{
    DataStore* fields = textLayer("again_fields", Vel::Geometries::GeometryType_Polygon, {}, {{kRepairField, {}}});
    DataStore* lines = lineLayer("again_roads", {kRepairWest, kRepairEast});
    DataStore* out = emptyLike(lines, m_data + "/again_centre.shp");
    TopoLineRepair* op = TopoLineRepair::create();
    op->addOriginDataStore(fields);
    op->addOriginDataStore(lines);
    op->setPolygonLayerID(0);
    op->setRepairLineLayerID(1);
    op->setResultDataStore(out);
    // Repair before the topology is built must fail, yet leave the operation fit for the proper
    // order that follows.
    EXPECT_FALSE(op->dealRepairProcess());
    ASSERT_TRUE(op->buildTopology());
    ASSERT_TRUE(op->dealRepairProcess());
    const std::size_t first = op->getCenterLines().size();
    // With no lines at all, the equal counts below would hold without proving anything.
    ASSERT_GT(first, 0u);
    // The second repair has to replace the list; if it appended, the count would be twice the
    // first.
    ASSERT_TRUE(op->dealRepairProcess());
    EXPECT_EQ(op->getCenterLines().size(), first);
    ASSERT_TRUE(op->exportResultData());
    EXPECT_EQ(static_cast<std::size_t>(out->GetFeatureCount(true)), first);
    TopoLineRepair::destroy(op);
}

TEST_F(TopoLineRepairTest, CentreLinesAreWrittenInBlocksOf512)
{
    DataStore* lines = lineLayer("blocks_roads", {kRepairWest});
    DataStore* out = emptyLike(lines, m_data + "/blocks_centre.shp");
    RepairBlockStore recording(out);
    TopoLineRepair* op = TopoLineRepair::create();
    // Without a result layer export refuses. Once one is set, it needs no topology, only the list.
    EXPECT_FALSE(op->exportResultData());
    op->setResultDataStore(&recording);
    for (int i = 0; i < 1000; ++i)
        Vel::RefineOps::TopoLineRepairProbe::addCenterLine(
            *op, wkt("LINESTRING (" + std::to_string(i) + " 0, " + std::to_string(i) + " 5)").release());
    ASSERT_TRUE(op->exportResultData()) << LastError::text();
    // 1000 lines make one full block of 512 and a rest of 488, which must not be lost.
    EXPECT_EQ(recording.blocks, (std::vector<std::size_t>{512, 488}));
    EXPECT_TRUE(recording.batchesArePaused());
    EXPECT_EQ(out->GetFeatureCount(true), 1000);
    // Ids are the store's to give.
    for (int fid : recording.insertedFids)
        EXPECT_EQ(fid, -1);
    // The operation still points at the recording store on the stack, so it goes first.
    TopoLineRepair::destroy(op);
}

} // namespace
