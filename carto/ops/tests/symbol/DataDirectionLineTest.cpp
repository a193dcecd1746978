/*
 * Checks the drawing of short lines at the vertices of source features, with the direction read
 * from a text field. The tests hand source stores and a line layer for the output to the
 * operation, set the angle field and the line length, run process() and read the output back as
 * start, offset and KIND. KIND is carried over from the source, so it tells which feature a line
 * came from. The stores belong to the test and outlive the operation.
 */
#include <CartoOps/symbol/DataDirectionLine.h>

#include "../field/FieldTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::DataDirectionLine;

namespace {

const std::vector<FieldDef> kDirectionFields = {
    {"ANG", DataType_String, 16, 0},
    {"KIND", DataType_String, 10, 0},
};

// One output line: its start, its offset to the end and its KIND.
struct DirectionDrawn {
    double x;
    double y;
    double dx;
    double dy;
    std::string kind;
};

class DataDirectionLineTest : public FieldLayerTest {
protected:
    // A line layer for the drawn lines.
    DataStore* directionOutput(const std::string& name)
    {
        std::unique_ptr<FeatureSchema> schema(fieldSchema(kDirectionFields, Encoding_UTF8));
        schema->SetGeomType(Geometries::GeometryType_LineString);
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(nullptr, store) << LastError::text();
        return store;
    }

    // Reads the layer from its first feature and rewinds it at the end, so it can be called again
    // on the same store. A geometry that is not a line of two points is left out, so a misshapen
    // result shows up as a wrong count in the callers.
    static std::vector<DirectionDrawn> drawnLines(DataStore* store)
    {
        std::vector<DirectionDrawn> lines;
        const int kind = store->GetFeatureSchema()->GetFieldIndex("KIND");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry());
            if (line != nullptr && line->getPointsCount() == 2) {
                const Geometries::Point& a = line->getPoint(0);
                const Geometries::Point& b = line->getPoint(1);
                const AttributeMap& values = feature->Attributemap();
                lines.push_back({a.X(), a.Y(), b.X() - a.X(), b.Y() - a.Y(),
                    values.find(kind) ? fieldValueText(values.at(kind)) : ""});
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return lines;
    }
};

} // namespace

TEST_F(DataDirectionLineTest, LinesPointTheWayOfTheirAngle)
{
    // NaN marks a case that must draw no line. It compares unequal even to itself, so the loop has
    // to ask isnan.
    const double none = std::nan("");
    // In mode 0 the offset is (2 cos a, -2 sin a), so 90 gives (0, -2); with 0x02 it is (2 sin a,
    // 2 cos a), so 90 gives (2, 0). One turn does not bring the outliers into range: 800 - 360 =
    // 440 and -400 + 360 = -40, and neither feature gets a line.
    const struct {
        const char* what;
        unsigned char mode;
        const char* angle;
        double dx;
        double dy;
    } cases[] = {
        {"a full turn is along +x", 0, "360", 2, 0},
        {"90 clockwise points down", 0, "90", 0, -2},
        {"azimuth 0 points up", 0x02, "0", 0, 2},
        {"azimuth 90 points along +x", 0x02, "90", 2, 0},
        {"800 is still beyond a turn", 0, "800", none, none},
        {"-400 is still below 0", 0, "-400", none, none},
        {"no number, no line", 0, "abc", none, none},
    };
    for (const auto& c : cases) {
        // The first feature's angle is the one a text without number must
        // not repeat.
        DataStore* source = fieldLayer(FieldLayerKind::GeoPackage, "src", kDirectionFields,
            {{{"45", "first"}}, {{c.angle, "case"}}});
        DataStore* output = directionOutput("out");
        ASSERT_NE(nullptr, output) << c.what;
        DataDirectionLine* op = DataDirectionLine::create();
        op->addSourceDataStore(source);
        op->addOutputDataStore(output);
        op->setAngleField("ANG");
        op->setDistanceEpsilon(2);
        op->setMode(c.mode);
        EXPECT_TRUE(op->process()) << c.what << ": " << LastError::text();
        DataDirectionLine::destroy(op);
        EXPECT_EQ(nullptr, op);
        std::vector<DirectionDrawn> lines = drawnLines(output);
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ("first", lines[0].kind) << c.what;
        if (std::isnan(c.dx)) {
            // process() has still returned true: an unusable angle costs only its own feature, and
            // the line of the first one remains.
            EXPECT_EQ(1u, lines.size()) << c.what;
        } else {
            ASSERT_EQ(2u, lines.size()) << c.what;
            EXPECT_EQ("case", lines[1].kind) << c.what;
            // The second point of the source lies at x = 1, which ties this line to the feature
            // with the case's angle.
            EXPECT_NEAR(1.0, lines[1].x, 1e-12) << c.what;
            EXPECT_NEAR(c.dx, lines[1].dx, 1e-9) << c.what;
            EXPECT_NEAR(c.dy, lines[1].dy, 1e-9) << c.what;
        }
        for (DataStore* store : {source, output})
            releaseLayer(store);
        // Each case makes src anew with another angle, so the old file has to go, and only after
        // its store is released.
        std::filesystem::remove(layerPath(FieldLayerKind::GeoPackage, "src"));
    }
}

TEST_F(DataDirectionLineTest, EveryVertexOfEverySourceGetsALine)
{
    std::unique_ptr<FeatureSchema> schema(fieldSchema(kDirectionFields, Encoding_UTF8));
    schema->SetGeomType(Geometries::GeometryType_LineString);
    DataStore* lines = sqliteLayer("lines", schema.get(), "", SpatialReferenceType_Uknown, false);
    ASSERT_NE(nullptr, lines);
    Feature road(-1, "", lines->GetFeatureSchema());
    // In the created layer ANG and KIND have the indexes 1 and 2, not their positions 0 and 1 in
    // kDirectionFields.
    road.AddAttribute(1, StoreTools::DataStoreStream::getVariantValue(DataType_String, "0"));
    road.AddAttribute(2, StoreTools::DataStoreStream::getVariantValue(DataType_String, "road"));
    Geometries::LineString* path = Geometries::GeometryFactory::createLineString();
    // The zigzag makes every segment slant, yet the offset expected at each vertex is (3, 0): the
    // direction comes from ANG and not from the course of the line.
    for (int i = 0; i < 5; ++i)
        path->appendPoint(i * 10.0, i % 2 == 0 ? 0.0 : 5.0);
    road.SetGeometry(path, true);
    ASSERT_GE(lines->InsertFeature(&road), 0) << LastError::text();
    lines->ResetReading();
    DataStore* points = fieldLayer(FieldLayerKind::GeoPackage, "points", kDirectionFields, {{{"180", "point"}}});
    DataStore* output = directionOutput("out");
    ASSERT_NE(nullptr, output);
    DataDirectionLine op;
    op.addSourceDataStore(lines);
    op.addSourceDataStore(points);
    op.addOutputDataStore(output);
    op.setAngleField("ANG");
    op.setDistanceEpsilon(3);
    ASSERT_TRUE(op.process()) << LastError::text();
    const std::vector<DirectionDrawn> drawn = drawnLines(output);
    // Five vertices of the road and then one point, in the order in which the sources were added.
    ASSERT_EQ(6u, drawn.size());
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ("road", drawn[i].kind) << i;
        EXPECT_NEAR(i * 10.0, drawn[i].x, 1e-12) << i;
        EXPECT_NEAR(3, drawn[i].dx, 1e-9) << i;
        EXPECT_NEAR(0, drawn[i].dy, 1e-9) << i;
    }
    EXPECT_EQ("point", drawn[5].kind);
    EXPECT_NEAR(-3, drawn[5].dx, 1e-9);
}

TEST_F(DataDirectionLineTest, MissingSettingsOrFieldsAreRefused)
{
    DataStore* source = fieldLayer(FieldLayerKind::GeoPackage, "src", kDirectionFields, {{{"10", "a"}}});
    DataStore* output = directionOutput("out");
    ASSERT_NE(nullptr, output);
    const struct {
        const char* what;
        const char* field;
        double length;
    } cases[] = {
        {"no line length", "ANG", 0},
        {"no angle field", "", 2},
        {"a field no layer has", "NONE", 2},
    };
    for (const auto& c : cases) {
        DataDirectionLine op;
        op.addSourceDataStore(source);
        op.addOutputDataStore(output);
        op.setAngleField(c.field);
        op.setDistanceEpsilon(c.length);
        // An error left by the previous case would satisfy the has() check below, so the state is
        // cleared before each run.
        LastError::clear();
        EXPECT_FALSE(op.process()) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        EXPECT_TRUE(drawnLines(output).empty()) << c.what;
    }
}
