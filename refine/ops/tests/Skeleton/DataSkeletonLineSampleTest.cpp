#include <RefineOps/Skeleton/DataSkeletonLineSample.h>

#include "SkeletonTestSupport.h"


#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <cmath>

using namespace SkeletonTestSupport;
using Vel::RefineOps::DataSkeletonLineSample;

namespace {

struct SampleOpDeleter {
    void operator()(DataSkeletonLineSample* op) const { DataSkeletonLineSample::destroy(op); }
};
using SampleOpPtr = std::unique_ptr<DataSkeletonLineSample, SampleOpDeleter>;

// The line of the length from the origin at the angle (degrees).
std::string sampleRay(double length, double degrees)
{
    const double r = degrees * 3.14159265358979323846 / 180;
    return "LINESTRING (0 0, " + numberText(length * std::cos(r)) + " " + numberText(length * std::sin(r)) + ")";
}

// The vertices of a line rounded to 1e-9, as "x y" joined by ", ".
std::string sampleRounded(const Geometries::Geometry* geometry)
{
    const auto* line = static_cast<const Geometries::LineString*>(geometry);
    std::string text;
    for (std::size_t i = 0; i < line->getPointsCount(); ++i)
        text += (i != 0 ? ", " : "") + numberText(std::round(line->getPoint(i).getX() * 1e9) / 1e9) + " "
            + numberText(std::round(line->getPoint(i).getY() * 1e9) / 1e9);
    return text;
}

class DataSkeletonLineSampleTest : public SkeletonLayersTest {
public:
    DataSkeletonLineSampleTest() : SkeletonLayersTest("vel-skeletonsample") {}

    // An empty point layer with the Int32 CODE field.
    DataStore* codedPoints(const std::string& name)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(Geometries::GeometryType_Point),
                                                                         FeatureSchema::DestroyFeatureSchema);
        return keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false));
    }
};

// Point mode along a straight line: the distances of the points from its
// start, each point on the line and carrying the line's NAME.
TEST_F(DataSkeletonLineSampleTest, PointsStandAtEvenSpacingInsideTheBlankEnds)
{
    struct Row {
        const char* name;
        double length, blank, spacing;
        std::vector<double> distances;
    };
    const Row rows[] = {
        {"blank ends", 100, 10, 20, {10, 30, 50, 70, 90}},
        {"too short for one step", 15, 10, 20, {7.5}},
        {"no blank, two ends become the middle", 100, 0, 60, {50}},
        {"no blank, ends kept", 100, 0, 25, {0, 25, 50, 75, 100}},
        {"count rounded up within a fifth", 100, 10, 21, {10, 30, 50, 70, 90}},
    };
    int layer = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(layer++);
        DataStore* source = lines("s" + tag, {{sampleRay(row.length, 30), "ray"}});
        DataStore* output = empty("o" + tag, Geometries::GeometryType_Point);
        ASSERT_TRUE(source && output);
        SampleOpPtr op(DataSkeletonLineSample::create());
        op->addSourceDataStore(source);
        op->addOutputDataStore(output);
        op->setPointSampleLength(row.spacing);
        op->setBlankLength(row.blank);
        ASSERT_TRUE(op->extract()) << LastError::text();
        const std::vector<NamedGeometry> points = namedGeometriesOf(output);
        ASSERT_EQ(points.size(), row.distances.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto* p = static_cast<const Geometries::Point*>(points[i].geometry.get());
            EXPECT_EQ(points[i].name, "ray");
            EXPECT_NEAR(std::hypot(p->getX(), p->getY()), row.distances[i], 1e-9) << i;
            if (row.distances[i] > 0) {
                EXPECT_NEAR(std::atan2(p->getY(), p->getX()) * 180 / 3.14159265358979323846, 30, 1e-6) << i;
            }
        }
    }
}

// Horizontal mode: equal pieces separated by gaps, the ends of the line
// kept; a line too short for two pieces is written whole.
TEST_F(DataSkeletonLineSampleTest, PiecesAreEqualAndSeparatedByTheGap)
{
    EXPECT_EQ(DataSkeletonLineSample::pieceRanges(100, 20, 5),
              (std::vector<std::pair<double, double>>{{0, 21.25}, {26.25, 47.5}, {52.5, 73.75}, {78.75, 100}}));
    EXPECT_EQ(DataSkeletonLineSample::pieceRanges(30, 20, 5), (std::vector<std::pair<double, double>>{{0, 30}}));
    // Seven pieces by the count, but the gaps leave them no length.
    EXPECT_EQ(DataSkeletonLineSample::pieceRanges(10, -3, 5), (std::vector<std::pair<double, double>>{{0, 10}}));

    DataStore* source = lines("s", {{"LINESTRING (0 0, 50 0, 50 50)", "bend"}});
    DataStore* output = empty("o", Geometries::GeometryType_LineString);
    ASSERT_TRUE(source && output);
    SampleOpPtr op(DataSkeletonLineSample::create());
    op->addSourceDataStore(source);
    op->addOutputDataStore(output);
    op->setHorizontal(true);
    op->setLineSampleLength(20);
    op->setLineBlankLength(5);
    ASSERT_TRUE(op->extract()) << LastError::text();
    std::vector<std::string> pieces;
    for (const NamedGeometry& piece : namedGeometriesOf(output)) {
        EXPECT_EQ(piece.name, "bend");
        pieces.push_back(sampleRounded(piece.geometry.get()));
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"0 0, 21.25 0", "26.25 0, 47.5 0", "50 2.5, 50 23.75", "50 28.75, 50 50"}))
        << "the bend vertex lies in a gap";
}

// The angle of each point: the direction from the segment's end to its
// start, or 360 minus it; a field the output has keeps its type, a new one
// is a text.
TEST_F(DataSkeletonLineSampleTest, TheAngleFieldTakesTheSegmentDirection)
{
    struct Row {
        const char* name;
        double degrees;
        bool direction;
        bool integerField;
        double expected;
    };
    const Row rows[] = {
        {"new text field", 30, false, false, 210},
        {"new text field, 360 minus", 30, true, false, 150},
        {"existing integer field", 300, false, true, 120},
    };
    int layer = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(layer++);
        DataStore* source = lines("s" + tag, {{sampleRay(100, row.degrees), "ray"}});
        DataStore* output = row.integerField ? codedPoints("o" + tag) : empty("o" + tag, Geometries::GeometryType_Point);
        ASSERT_TRUE(source && output);
        const int before = output->GetFeatureSchema()->GetFieldIndex("CODE");
        const DataType typeBefore =
            before >= 0 ? output->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(before))->Datatype()
                        : DataType_String;
        SampleOpPtr op(DataSkeletonLineSample::create());
        op->addSourceDataStore(source);
        op->addOutputDataStore(output);
        op->setPointSampleLength(40);
        op->setBlankLength(10);
        op->setAngleField(row.integerField ? "CODE" : "ANGLE");
        op->setAngleDirection(row.direction);
        ASSERT_TRUE(op->extract()) << LastError::text();
        DataStore* written = op->getOutputDataStores()[0];
        const int field = written->GetFeatureSchema()->GetFieldIndex(row.integerField ? "CODE" : "ANGLE");
        ASSERT_GE(field, 0);
        EXPECT_EQ(written->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(field))->Datatype(),
                  typeBefore);
        int count = 0;
        written->ResetReading();
        while (Feature* f = written->GetNextFeature()) {
            ++count;
            const Variant& value = f->Attributemap().at(field);
            EXPECT_NEAR(row.integerField ? static_cast<double>(value.toInt64()) : std::stod(value.toString()), row.expected,
                        row.integerField ? 1 : 1e-9);
            Feature::DestroyFeature(f);
        }
        written->ResetReading();
        EXPECT_EQ(count, 3);
    }
}

// Settings that leave no step, and an angle field that would have to be
// added to an input layer, are refused before anything is written.
TEST_F(DataSkeletonLineSampleTest, UnusableSettingsAreRefused)
{
    struct Row {
        const char* name;
        bool horizontal;
        double spacing, piece, gap;
        bool outputIsSource;
    };
    const Row rows[] = {
        {"spacing 0", false, 0, 0, 0, false},
        {"negative spacing", false, -5, 0, 0, false},
        {"piece plus gap 0", true, 10, 5, -5, false},
        {"field on an input layer", false, 10, 0, 0, true},
    };
    int layer = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(layer++);
        DataStore* source = lines("s" + tag, {{"LINESTRING (0 0, 100 0)", "a"}});
        DataStore* output = row.outputIsSource ? source : empty("o" + tag, Geometries::GeometryType_Point);
        ASSERT_TRUE(source && output);
        SampleOpPtr op(DataSkeletonLineSample::create());
        op->addSourceDataStore(source);
        op->addOutputDataStore(output);
        op->setHorizontal(row.horizontal);
        op->setPointSampleLength(row.spacing);
        op->setLineSampleLength(row.piece);
        op->setLineBlankLength(row.gap);
        op->setAngleField("ANGLE");
        EXPECT_FALSE(op->extract());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(output->GetFeatureCount(true), row.outputIsSource ? 1 : 0);
        EXPECT_LT(source->GetFeatureSchema()->GetFieldIndex("ANGLE"), 0);
    }
}

} // namespace
