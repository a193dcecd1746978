/*
 * Places points between contours of known height and checks the angle the operator writes for the
 * slope at each. The fixture builds the contour, point and output layers as small files, op()
 * wires them into a configured operator, and written() reads the result back with its value type.
 * One test walks through directions and units, the other through field types, source geometry
 * kinds and missing contours. Sources and outputs are added in matching order, one output for each
 * source.
 */
#include <RefineOps/Contour/DataOrientedRefContour.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdlib>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataOrientedRefContour;

namespace {

// A deleter type without state lets op() return the pointer by value and lets tests build one from
// create() alone.
struct OrientRefContourDeleter {
    void operator()(DataOrientedRefContour* op) const { DataOrientedRefContour::destroy(op); }
};
using OrientRefContourPtr = std::unique_ptr<DataOrientedRefContour, OrientRefContourDeleter>;

constexpr double kOrientTestPi = 3.14159265358979323846;

// A written point: its angle value (type and number) and position.
struct OrientedPoint {
    // The defaults cannot pass for a result: a point without an angle keeps the invalid type and
    // NaN, and NaN fails every EXPECT_NEAR.
    DataType type = DataType_Invalid;
    double angle = std::nan("");
    double x = 0, y = 0;
};

class DataOrientedRefContourTest : public RefineOpsFolderTest {
public:
    DataOrientedRefContourTest() : RefineOpsFolderTest("vel-orient-contour") {}

    // Three parallel contours along x: 90 at y = -10, 100 at y = 0 and 110
    // at y = 10, or the same turned so that the heights rise towards -x.
    DataStore* contours(const std::string& name, bool alongY = false)
    {
        std::vector<TextRow> rows;
        const double heights[] = {90, 100, 110};
        for (int k = 0; k < 3; ++k) {
            // c runs through -10, 0 and 10. Turned, the x is -c, so height 90 lies at x = 10 and
            // height 110 at x = -10, which makes the heights rise towards -x.
            const double c = -10 + 10 * k;
            const std::string a = alongY ? std::to_string(-c) + " -50" : "-50 " + std::to_string(c);
            const std::string m = alongY ? std::to_string(-c) + " 0" : "0 " + std::to_string(c);
            const std::string b = alongY ? std::to_string(-c) + " 50" : "50 " + std::to_string(c);
            rows.push_back({"LINESTRING (" + a + ", " + m + ", " + b + ")", {numberOf(heights[k])}});
        }
        return textLayer(name, Geometries::GeometryType_LineString, {"HEIGHT"}, rows);
    }

    // Drops any fraction, which is harmless for the whole heights used here: 90.0 becomes "90".
    static std::string numberOf(double v) { return std::to_string(static_cast<int>(v)); }

    // These layers carry NAME but no ANGLE, which the test of a missing angle field relies on.
    DataStore* points(const std::string& name, const std::vector<std::string>& wkts,
                      Geometries::GeometryType type = Geometries::GeometryType_Point)
    {
        std::vector<TextRow> rows;
        for (const std::string& w : wkts)
            rows.push_back({w, {"p"}});
        return textLayer(name, type, {"NAME"}, rows);
    }

    // An empty point layer with NAME and an ANGLE field of the type.
    DataStore* pointOutput(const std::string& name, DataType angleType)
    {
        // The schema is only lent to the call that creates the layer and is freed when this method
        // returns.
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(FeatureSchema::CreateFeatureSchema(""),
                                                                         FeatureSchema::DestroyFeatureSchema);
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("NAME", "", DataType_String, 64, 0, ""), true);
        schema->AddField(2, Field::CreateField("ANGLE", "", angleType, 16, 6, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Point);
        return keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false));
    }

    // Reads each feature into a plain record, so the features can be destroyed at once. The list
    // has one entry per feature, even where the angle or the point is absent, and its size
    // therefore tells how many were written.
    static std::vector<OrientedPoint> written(DataStore* store)
    {
        std::vector<OrientedPoint> out;
        // Found by name, because a field the operator adds itself need not sit at the position
        // pointOutput() uses.
        const int angle = store->GetFeatureSchema()->GetFieldIndex("ANGLE");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            OrientedPoint p;
            // The index is tested first, since a layer without the field gives a negative one.
            if (angle >= 0 && feature->Attributemap().find(angle)) {
                const Variant& v = feature->Attributemap().at(angle);
                p.type = v.type();
                // A text field is parsed back into a number, so both kinds of field can be
                // compared with the same expected angle.
                p.angle = v.type() == DataType_String ? std::atof(v.toString()) : v.toDouble();
            }
            if (const auto* point = dynamic_cast<const Geometries::Point*>(feature->GetGeometry())) {
                p.x = point->getX();
                p.y = point->getY();
            }
            out.push_back(p);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }

    // Wires one source, one contour layer and one output; a test may add further pairs to the
    // returned operator before process().
    OrientRefContourPtr op(DataStore* source, DataStore* contourLayer, DataStore* output, bool downhill, bool degrees)
    {
        OrientRefContourPtr o(DataOrientedRefContour::create());
        o->addSourceDataStore(source);
        o->addRestrictDataStore(contourLayer);
        o->addOutputDataStore(output);
        o->setHeightField("HEIGHT");
        o->setPointAngleField("ANGLE");
        // The points between the contours lie within 10 of one on either side, while (200, 200) is
        // about 242 from the nearest contour end at (50, 10) and so finds none.
        o->setBufferDistance(30);
        o->setHighToLow(downhill);
        o->setAngleDegreeMeasure(degrees);
        return o;
    }
};

// Written angles are clockwise: 360 degrees (2 pi) minus the direction
// towards the lower contour downhill, the higher one uphill, 180 degrees
// apart, and a direction along +x wraps to 0, never to a full turn.
TEST_F(DataOrientedRefContourTest, AnglesFollowTheSlopeBetweenTwoContours)
{
    DataStore* alongX = contours("alongX");
    DataStore* alongY = contours("alongY", true);
    ASSERT_TRUE(alongX && alongY);
    // The expected angle is in the unit that the degrees flag selects.
    struct Row {
        const char* what;
        bool turned;
        const char* point;
        bool downhill;
        bool degrees;
        double expected;
    };
    // (3, 4) lies between 100 at y = 0 and 110 at y = 10. Downhill points to -y, 270
    // counter-clockwise, and is written as 360 - 270 = 90; uphill is 90 and is written as 270. (4,
    // 3) in the turned layer lies between 100 at x = 0 and 90 at x = 10.
    const Row rows[] = {
        // Towards 100 (-y) is 270 counter-clockwise.
        {"downhill, degrees", false, "POINT (3 4)", true, true, 90},
        {"uphill, degrees", false, "POINT (3 4)", false, true, 270},
        {"downhill, radians", false, "POINT (3 4)", true, false, kOrientTestPi / 2},
        {"below the 100 line", false, "POINT (-2 -6)", true, true, 90},
        // Heights rise towards -x: downhill is +x, counter-clockwise 0.
        {"downhill along +x wraps, degrees", true, "POINT (4 3)", true, true, 0},
        {"downhill along +x wraps, radians", true, "POINT (4 3)", true, false, 0},
        {"uphill along -x", true, "POINT (4 3)", false, true, 180},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The layers of earlier rows stay in the data folder, so each run needs names of its own.
        const std::string tag = std::to_string(run++);
        DataStore* source = points("p" + tag, {row.point});
        DataStore* output = pointOutput("o" + tag, DataType_Double);
        ASSERT_TRUE(source && output);
        OrientRefContourPtr o = op(source, row.turned ? alongY : alongX, output, row.downhill, row.degrees);
        ASSERT_TRUE(o->process()) << LastError::text();
        const std::vector<OrientedPoint> out = written(output);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, DataType_Double);
        // The tolerance leaves room for a value kept to six decimals: 1.570796 for pi / 2 is off
        // by about 3.3e-7.
        EXPECT_NEAR(out[0].angle, row.expected, 1e-6);
    }
}

// A Double angle field receives a Double; a missing one is made as a text
// field and holds the number's text; a polygon source layer, and a source
// of lines only, write nothing, the latter answering false.
TEST_F(DataOrientedRefContourTest, FieldTypesAndSourceKinds)
{
    DataStore* contourLayer = contours("contours");
    DataStore* pointLayer = points("points", {"POINT (3 4)", "POINT (200 200)"});
    DataStore* noAngle = emptyLike(pointLayer, m_data + "/noangle.shp");
    ASSERT_TRUE(contourLayer && pointLayer && noAngle);
    OrientRefContourPtr o = op(pointLayer, contourLayer, noAngle, true, true);
    ASSERT_TRUE(o->process()) << LastError::text();
    // The result is looked up through the operator's own list after the run, not through the
    // pointer handed in before it, since the field had to be added to the output.
    DataStore* made = o->getOutputDataStores()[0];
    const int angle = made->GetFeatureSchema()->GetFieldIndex("ANGLE");
    // A negative index would turn into a huge unsigned number in the casts below, so the test
    // stops here first.
    ASSERT_GE(angle, 0);
    EXPECT_EQ(made->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(angle))->Datatype(), DataType_String);
    EXPECT_EQ(made->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(angle))->Length(), 64);
    // The far point finds no contour and is not written.
    const std::vector<OrientedPoint> out = written(made);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, DataType_String);
    EXPECT_NEAR(out[0].angle, 90, 1e-6);
    // The field is added to the output only; the source layer keeps its schema.
    EXPECT_LT(pointLayer->GetFeatureSchema()->GetFieldIndex("ANGLE"), 0);

    DataStore* polygons =
        textLayer("polygons", Geometries::GeometryType_Polygon, {"NAME"}, {{"POLYGON ((0 0, 0 5, 5 5, 0 0))", {"a"}}});
    DataStore* lines = textLayer("lines", Geometries::GeometryType_LineString, {"NAME"},
                                 {{"LINESTRING (1 2, 5 6)", {"a"}}});
    DataStore* polygonOut = pointOutput("polygonOut", DataType_Double);
    DataStore* lineOut = pointOutput("lineOut", DataType_Double);
    ASSERT_TRUE(polygons && lines && polygonOut && lineOut);
    // The polygon layer comes first with its own output, and the point layer second with another.
    // The run must succeed because one source has points, and it must not shift the results into
    // the wrong output.
    OrientRefContourPtr mixed = op(polygons, contourLayer, polygonOut, true, true);
    mixed->addSourceDataStore(pointLayer);
    DataStore* pointOut = pointOutput("pointOut", DataType_Double);
    mixed->addOutputDataStore(pointOut);
    ASSERT_TRUE(mixed->process()) << LastError::text();
    EXPECT_EQ(polygonOut->GetFeatureCount(true), 0);
    // One of the two points is the far one, so a single feature is expected.
    EXPECT_EQ(pointOut->GetFeatureCount(true), 1);

    // With no point layer among the sources the run fails as a whole, and the error text has to
    // mention points.
    OrientRefContourPtr lineOnly = op(lines, contourLayer, lineOut, true, true);
    EXPECT_FALSE(lineOnly->process());
    EXPECT_NE(LastError::text().find("points"), std::string::npos) << LastError::text();
    EXPECT_EQ(lineOut->GetFeatureCount(true), 0);

    // No contour layer is added here, so there is nothing to take a direction from and process()
    // answers false.
    OrientRefContourPtr noContours(DataOrientedRefContour::create());
    noContours->addSourceDataStore(pointLayer);
    noContours->addOutputDataStore(pointOut);
    EXPECT_FALSE(noContours->process());
}

} // namespace
