// Point angles towards, into or away from the nearest reference polygon or
// line: the written value (clockwise, degrees, angle area, add angle), the
// process modes outside, inside and on the boundary, points without a
// reference, multi-points, and the big polygons' fall-back.

#include "../PointSelect/PointSelectTestSupport.h"

#include <RefineOps/PointAngle/DataPointReferencePolygonOriAngle.h>

#include <functional>
#include <memory>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::DataPointReferencePolygonOriAngle;
using Vel::RefineOps::PointAngleSettings;
using Vel::RefineOps::pointAngleValue;

constexpr double kAngleTestPi = 3.14159265358979323846;

// unique_ptr does not call its deleter for a null pointer, so destroy() is reached with a real
// object.
struct OriAngleDeleter {
    void operator()(DataPointReferencePolygonOriAngle* object) const { DataPointReferencePolygonOriAngle::destroy(object); }
};
using OriAnglePtr = std::unique_ptr<DataPointReferencePolygonOriAngle, OriAngleDeleter>;

TEST(PointAngleValueTest, ClockwiseDegreesInRange)
{
    // The settings are, in order, degrees, start and end of the angle area, and the added angle;
    // -1 for both bounds means no area. South is 270, so 90 clockwise; with the area 0-180 that
    // value lies inside and is turned by half a circle to 270. Direction 60 gives 300, and adding
    // 90 makes 390, which wraps to 30.
    struct Case {
        const char* what;
        double direction;
        PointAngleSettings settings;
        double value;
    } cases[] = {
        {"west", kAngleTestPi, {}, 180.0},
        {"east is a full turn", 0.0, {}, 360.0},
        {"south", 1.5 * kAngleTestPi, {}, 90.0},
        {"outside the angle area 0-180", 1.5 * kAngleTestPi, {true, 0.0, kAngleTestPi, 0.0}, 270.0},
        {"add angle 90 on 300", 60.0 * kAngleTestPi / 180.0, {true, -1.0, -1.0, kAngleTestPi / 2}, 30.0},
        {"radians", kAngleTestPi / 2, {false, -1.0, -1.0, 0.0}, 1.5 * kAngleTestPi},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pointAngleValue(c.direction, c.settings), c.value, 1e-9) << c.what;
}

class DataPointReferencePolygonOriAngleTest : public PointSelectTest {
public:
    DataPointReferencePolygonOriAngleTest() : PointSelectTest("refineops-oriangle") {}

    void SetUp() override
    {
        PointSelectTest::SetUp();
        // The road runs 10 below the square, so a point between them can be nearer to either,
        // which the line case of the modes test uses.
        square = rowLayer("square", Geometries::GeometryType_Polygon, {{"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {"q"}}});
        road = rowLayer("road", Geometries::GeometryType_LineString, {{"LINESTRING (0 -10, 10 -10)", {"r"}}});
        ASSERT_TRUE(square && road);
    }

    // The ANGLE texts of the written features ("" for none).
    std::vector<std::string> angles(const std::string& pointWkt, std::uint8_t mode,
                                    const std::function<void(DataPointReferencePolygonOriAngle&)>& more = nullptr)
    {
        // The running number gives each call its own layers, so one test can call this several
        // times.
        const std::string name = "p" + std::to_string(m_runs++);
        const bool multi = pointWkt.rfind("MULTIPOINT", 0) == 0;
        DataStore* points = rowLayer(name, multi ? Geometries::GeometryType_MultiPoint : Geometries::GeometryType_Point,
                                     {{pointWkt, {"a"}}});
        // Both ways of getting the angle field are covered: a copy of the point layer's structure,
        // where the run has to add ANGLE, or a layer that has it from the start. The geometry type
        // has to follow the input in both.
        DataStore* out = m_angleFieldMade ? outputOf(points, name + "out")
                                          : textLayer(name + "out", multi ? Geometries::GeometryType_MultiPoint
                                                                          : Geometries::GeometryType_Point,
                                                      {"NAME", "ANGLE"}, {});
        OriAnglePtr angle(DataPointReferencePolygonOriAngle::create());
        angle->addSourceLayer(points);
        angle->addDstLayer(out);
        angle->addReferencePolygonLayer(square);
        angle->addReferenceLineLayer(road);
        angle->setAngleField("ANGLE");
        angle->setBufferEpsilon(12.0);
        angle->setProcessMode(mode);
        // Comes after the common settings, so a caller can replace them, such as the buffer of 12.
        if (more)
            more(*angle);
        EXPECT_TRUE(angle->process()) << Vel::StoreCore::LastError::text();
        // Adding the field may replace the output store, so the one to read is asked from the
        // processor before it goes out of scope.
        out = adoptReplacedIn(m_stores, out, angle->getDstDataStores()[0]);
        std::vector<std::string> texts;
        const int field = out->GetFeatureSchema()->GetFieldIndex("ANGLE");
        out->ResetReading();
        while (Feature* feature = out->GetNextFeature()) {
            // The text is copied into a string before the feature that holds the attribute is
            // destroyed.
            texts.push_back(field >= 0 && feature->Attributemap().find(field)
                                ? std::string(feature->Attributemap().at(field).toString())
                                : std::string());
            Feature::DestroyFeature(feature);
        }
        return texts;
    }

    DataStore* square = nullptr;
    DataStore* road = nullptr;
    int m_runs = 0;
    // The output lacks the angle field, which the run makes.
    bool m_angleFieldMade = true;
};

TEST_F(DataPointReferencePolygonOriAngleTest, ModesOutsideInsideAndOnTheBoundary)
{
    // Texts are compared, so "0" and "360" are different results although both mean east. (3 5) is
    // nearest to the west edge: towards it is 180, into the polygon is the opposite, 360. (5 -7)
    // is 3 from the road and 7 from the square, so the road decides; it lies south, which is 90
    // clockwise.
    struct Case {
        const char* what;
        const char* point;
        std::uint8_t mode;
        std::string angle;
    } cases[] = {
        {"10 east, towards the boundary", "POINT (20 5)", 1, "180"},
        {"10 east, into the polygon", "POINT (20 5)", 2, "180"},
        {"10 east, out of the polygon", "POINT (20 5)", 4, "0"},
        {"inside, 3 from the west edge, into", "POINT (3 5)", 2, "360"},
        {"inside, 3 from the west edge, towards", "POINT (3 5)", 1, "180"},
        {"on the east edge: away from the polygon", "POINT (10 5)", 1, "360"},
        {"on the east edge, turned", "POINT (10 5)", 9, "180"},
        {"a line nearer than the polygon", "POINT (5 -7)", 1, "90"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(angles(c.point, c.mode), (std::vector<std::string>{c.angle})) << c.what;
}

TEST_F(DataPointReferencePolygonOriAngleTest, PointsWithoutReferenceAndMultiPoints)
{
    // About 127 from the square's nearest corner and far beyond the buffer of 12. The point is
    // still written, with an empty angle.
    EXPECT_EQ(angles("POINT (100 100)", 1), (std::vector<std::string>{""}));
    m_angleFieldMade = false;
    // One multi-point comes back as three features, one angle per member in the order of the
    // input, each the same as for a single point in mode 1.
    EXPECT_EQ(angles("MULTIPOINT ((20 5), (3 5), (5 -7))", 1), (std::vector<std::string>{"180", "180", "90"}));
}

TEST_F(DataPointReferencePolygonOriAngleTest, DeepInsideABigPolygonTheReferencesDecide)
{
    // The block encloses both square and road and reaches from -50 to 60, so its edges are far
    // from theirs and it is clear which layer gave an angle.
    DataStore* block =
        rowLayer("block", Geometries::GeometryType_Polygon, {{"POLYGON ((-50 -50, -50 60, 60 60, 60 -50, -50 -50))", {"b"}}});
    ASSERT_TRUE(block);
    // Lowers the common buffer from 12 to 5 as well. The points near the block's edges are 48 from
    // the square, so no ordinary reference reaches them.
    auto bigMode = [block](DataPointReferencePolygonOriAngle& angle) {
        angle.addBigPolygonLayer(block);
        angle.setBufferEpsilon(5.0);
        angle.setBufferEpsilon_BigPolygon(5.0);
    };
    // 3 inside the square, far inside the block: the square decides.
    EXPECT_EQ(angles("POINT (3 5)", 1, bigMode), (std::vector<std::string>{"180"}));
    // 2 inside the block: the block decides (its west edge).
    EXPECT_EQ(angles("POINT (-48 5)", 1, bigMode), (std::vector<std::string>{"180"}));
    // 2 inside the block's east edge: east, towards it.
    EXPECT_EQ(angles("POINT (58 5)", 1, bigMode), (std::vector<std::string>{"360"}));
}

TEST_F(DataPointReferencePolygonOriAngleTest, MissingLayersAnswerFalse)
{
    // Neither a reference layer nor an angle field is set; the run must answer false and leave a
    // message instead of writing points without angles.
    OriAnglePtr angle(DataPointReferencePolygonOriAngle::create());
    angle->addSourceLayer(square);
    angle->addDstLayer(outputOf(square, "out"));
    EXPECT_FALSE(angle->process());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
}

} // namespace
