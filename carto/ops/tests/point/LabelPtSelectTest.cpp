/*
 * Runs LabelPtSelect on small polygon and point layers built from WKT and compares the FIDs it
 * selects with lists worked out by hand. A table case goes through Initialize, dealSelect and
 * getResultSelect in that order, and the result is copied out before destroy. A second test sets
 * the elevation field by itself, calls the minimum and maximum searches directly and exports the
 * selection. Expected FIDs count from 1 in the order the points were inserted, so they can be read
 * as positions in a case's point list.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/point/LabelPtSelect.h>

#include <cstring>
#include <memory>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::LabelPtSelect;
using Vel::CartoKernel::LabelPtSelectMethod;

struct LabelPoint {
    std::string wkt;
    double elevation;
};

struct LabelCase {
    const char* what;
    std::vector<std::string> polygons;
    std::vector<LabelPoint> points;
    // Cast to LabelPtSelectMethod. In the cases 4 takes the highest elevation of a polygon's
    // points and 6 the lowest.
    int method;
    // When false, Initialize gets the field name "MISSING", which the schema made by labelPoints
    // does not have.
    bool withElevation;
    double limitArea;
    double limitDistance;
    double minDistance;
    double grid;
    std::vector<int> expected;
};

class LabelPtSelectTest : public TopoOpsTest {
protected:
    // FEA_UID, ELEV (Double), NAME (String), GEOMETRY.
    DataStore* labelPoints(const std::string& name, const std::vector<LabelPoint>& points)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("ELEV", "", DataType_Double, 16, 4, ""), true);
        schema->AddField(2, Field::CreateField("NAME", "", DataType_String, 16, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Point);
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << name;
        // EXPECT_NE records the failure but goes on, and a fatal ASSERT cannot be used in a
        // function that returns a value. This return avoids the null dereference, and the callers'
        // ASSERT_TRUE then ends the test.
        if (store == nullptr)
            return nullptr;
        store->SetUpdateSpatialIndex(false);
        for (const LabelPoint& point : points) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // Attributes are set by field key: 1 is ELEV and 2 is NAME. FEA_UID is left unset and
            // the feature starts with FID -1, so numbering is left to the store.
            feature.AddAttribute(1, Variant(point.elevation));
            feature.AddAttribute(2, Variant("p"));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(point.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << point.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    // Copies the selection into a plain vector that EXPECT_EQ can compare and print. Call it after
    // dealSelect and before the operator is destroyed.
    static std::vector<int> labelSelected(LabelPtSelect& op)
    {
        return std::vector<int>(op.getResultSelect().begin(), op.getResultSelect().end());
    }
};

// Small squares around points, one polygon a point.
std::vector<std::string> labelSquaresAround(const std::vector<std::pair<double, double> >& centres, double half)
{
    std::vector<std::string> squares;
    for (const auto& c : centres) {
        const std::string x0 = std::to_string(c.first - half), x1 = std::to_string(c.first + half);
        const std::string y0 = std::to_string(c.second - half), y1 = std::to_string(c.second + half);
        squares.push_back("POLYGON((" + x0 + " " + y0 + "," + x1 + " " + y0 + "," + x1 + " " + y1 + "," + x0 + " " + y1
                          + "," + x0 + " " + y0 + "))");
    }
    return squares;
}

TEST_F(LabelPtSelectTest, PolygonGridAndSpacingPasses)
{
    const std::string square = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    const std::string square2 = "POLYGON((20 0,30 0,30 10,20 10,20 0))";
    const std::vector<LabelPoint> corners{{"POINT(1 1)", 0}, {"POINT(5 1)", 0}, {"POINT(1 5)", 0}, {"POINT(5 5)", 0}};
    std::vector<std::pair<double, double> > row;
    std::vector<LabelPoint> rowPoints;
    // All ten points lie within 1 of the first, and the closest pair is 0.05 apart. With a half
    // width of 0.02 the squares are 0.04 wide, so they do not overlap and each point is the single
    // candidate of its own polygon.
    for (double x : {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.85}) {
        row.emplace_back(x, 0.0);
        rowPoints.push_back({"POINT(" + std::to_string(x) + " 0)", 0});
    }
    // A limit distance of -100 is deeper than any of these polygons, so it lets every inside point
    // be a candidate and leaves the choice to the method or the spacing. With -1 the point at 29.5
    // passes, being 0.5 from the edge at 30, while the point at 5 5 is 5 deep and fails. In the
    // last case FID 1 removes its eight neighbours 2 to 9, so 10 stays although it is only 0.85
    // away.
    const std::vector<LabelCase> cases{
        {"limit distance 0 keeps no point strictly inside", {square}, {{"POINT(5 5)", 0}}, 7, false, 0, 0, 0, 0, {}},
        {"a negative limit keeps a point within its depth of the edge", {square, square2},
         {{"POINT(5 5)", 0}, {"POINT(29.5 5)", 0}}, 7, false, 0, -1, 0, 0, {2}},
        {"points of polygons under the limit area join the grid, cells centred in a polygon are passed over",
         {"POLYGON((0 0,3 0,3 3,0 3,0 0))"}, corners, 7, false, 100, 0, 0, 2, {2, 3, 4}},
        {"a polygon under the limit area away from the cell centres leaves its point to the grid",
         {"POLYGON((0 0,1.5 0,1.5 1.5,0 1.5,0 0))"}, corners, 7, false, 100, 0, 0, 2, {1, 2, 3, 4}},
        {"a single candidate is kept whatever the method", {square}, {{"POINT(5 5)", 3}}, 4, false, 0, -100, 0, 0,
         {1}},
        {"method 4 keeps the highest elevation", {square}, {{"POINT(2 2)", 5}, {"POINT(5 5)", 9}, {"POINT(7 7)", 7}}, 4,
         true, 0, -100, 0, 0, {2}},
        {"method 6 keeps the lowest elevation", {square}, {{"POINT(2 2)", 5}, {"POINT(5 5)", 9}, {"POINT(7 7)", 2}}, 6,
         true, 0, -100, 0, 0, {3}},
        {"method 4 without the field keeps nothing", {square}, {{"POINT(2 2)", 5}, {"POINT(5 5)", 9}}, 4, false, 0,
         -100, 0, 0, {}},
        {"of two close points the lower FID stays", {square, "POLYGON((10 0,20 0,20 10,10 10,10 0))"},
         {{"POINT(9.9 5)", 0}, {"POINT(10.1 5)", 0}}, 7, false, 0, -100, 1, 0, {1}},
        {"a point removes at most eight neighbours", labelSquaresAround(row, 0.02), rowPoints, 7, false, 0, -100, 1, 0,
         {1, 10}},
    };
    int index = 0;
    for (const LabelCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        // The cases share one fixture, so the running number keeps their layer names apart.
        const std::string tag = std::to_string(index++);
        DataStore* polygons = layerOf(("lpsPolygons" + tag).c_str(), Geometries::GeometryType_Polygon, entry.polygons);
        DataStore* points = labelPoints("lpsPoints" + tag, entry.points);
        ASSERT_TRUE(polygons != nullptr && points != nullptr);
        LabelPtSelect* op = LabelPtSelect::create();
        op->Initialize(polygons, points, entry.withElevation ? "ELEV" : "MISSING", entry.limitArea,
                       entry.limitDistance, entry.minDistance, entry.grid, static_cast<LabelPtSelectMethod>(entry.method));
        op->dealSelect();
        EXPECT_EQ(labelSelected(*op), entry.expected);
        LabelPtSelect::destroy(op);
        // destroy also clears the caller's pointer.
        EXPECT_EQ(op, nullptr);
    }
}

TEST_F(LabelPtSelectTest, FieldSearchesAndExport)
{
    DataStore* polygons = layerOf("lpsFieldPolygons", Geometries::GeometryType_Polygon,
                                  {"POLYGON((0 0,10 0,10 10,0 10,0 0))"});
    DataStore* points =
        labelPoints("lpsFieldPoints", {{"POINT(2 2)", -7}, {"POINT(5 5)", -3}, {"POINT(7 7)", -3}, {"POINT(8 8)", -9}});
    ASSERT_TRUE(polygons != nullptr && points != nullptr);
    LabelPtSelect* op = LabelPtSelect::create();
    // This overload takes no field name, so setElevField has to follow before dealSelect.
    op->Initialize(polygons, points, 0, -100, 0, 0, Vel::CartoKernel::LabelPtSelectMethod_HighestElevation);
    {
        // The operator keeps its own copy of the name.
        std::unique_ptr<char[]> name(new char[8]);
        std::strcpy(name.get(), "ELEV");
        op->setElevField(name.get());
        // The buffer is overwritten here and freed at the end of the block, both before dealSelect
        // looks the field up.
        std::strcpy(name.get(), "XXXX");
    }
    op->dealSelect();
    EXPECT_EQ(labelSelected(*op), std::vector<int>{2});
    StoreCoreVectorT<int> all;
    for (int fid : {1, 2, 3, 4})
        all.push_back(fid);
    // The elevations are -7, -3, -3 and -9. FIDs 2 and 3 tie at -3 and the first is returned; a
    // search starting its maximum from 0 would find none. The minimum is -9, at FID 4.
    EXPECT_EQ(op->findMaxInField(1, all), 2) << "no positive value: the largest, first of equals";
    EXPECT_EQ(op->findMinInField(1, all), 4);
    EXPECT_EQ(op->findMaxInField(1, StoreCoreVectorT<int>()), -1);
    // Field 2 is the text field NAME, which has no numbers to rank. The two searches answer with
    // different negative values, neither of which can be taken for a FID or for the -1 of an empty
    // list.
    EXPECT_EQ(op->findMaxInField(2, all), -5);
    EXPECT_EQ(op->findMinInField(2, all), -6);
    if (m_haveShapefiles) {
        const std::string path = m_folder + "/labels.shp";
        EXPECT_TRUE(op->exportSelectResult(path.c_str()));
        // Only FID 2 was selected, so the file holds one feature.
        EXPECT_EQ(ogrFeatureCount(path), 1);
    }
    LabelPtSelect::destroy(op);
}

} // namespace
} // namespace CartoOperatorTests
