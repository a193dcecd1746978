// The generators: graticule meshes, random points, points along lines,
// point lists with their origin, and polygons enclosed by lines.

#include "../GeometryOutputTestSupport.h"

#include <OverlayOps/geometry/DataGeometryProcess.h>

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <set>

namespace GeometryOutputTests {

using OverlayOps::DataGeometryProcess;

namespace {

// The points of a read-back layer.
std::vector<std::pair<double, double>> pointsOf(const std::vector<Written>& written)
{
    std::vector<std::pair<double, double>> out;
    for (const Written& w : written) {
        // The parsed geometry is owned by this variable for one round of the loop, and the point
        // below is merely a view of it.
        GeometryPtr g = wkt(w.wkt);
        const auto* p = dynamic_cast<const Geometries::Point*>(g.get());
        // A non-fatal check, because the fatal kind needs a function that returns void. A text
        // that is no point is reported and skipped, so the returned list is then shorter than the
        // input.
        EXPECT_NE(p, nullptr) << w.wkt;
        if (p != nullptr)
            out.emplace_back(p->getX(), p->getY());
    }
    return out;
}

} // namespace

class DataGeometryGenerateTest : public GeometryLayerTest {
protected:
    // The generators start from a layer without features, so the counts read back later are those
    // of the generator alone.
    DataStore* empty(const char* name, Geometries::GeometryType type) { return layer(name, type, {}); }

    // A line layer with double fields XV and YV besides CODE and NAME.
    DataStore* meshLayer(const char* name, bool withX)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        // Keys are handed out in sequence. With XV the fields get 0 to 3 and YV is 2; without it
        // YV moves down to 1. Readers therefore have to look fields up by name.
        int key = 0;
        schema->AddField(key++, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        // The id and geometry columns are named only after the fields of those names have been
        // added.
        schema->SetFIDColumn("FEA_UID");
        if (withX)
            schema->AddField(key++, Field::CreateField("XV", "", DataType_Double, 20, 6, ""), true);
        schema->AddField(key++, Field::CreateField("YV", "", DataType_Double, 20, 6, ""), true);
        schema->AddField(key++, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        // The schema is still owned here and goes away on return, so it is passed as a borrowed
        // pointer.
        return sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
    }

    // The XV and YV values of each feature in reading order (empty when the
    // field is missing or has no value).
    static std::vector<std::pair<Variant, Variant>> fieldValues(DataStore* store)
    {
        std::vector<std::pair<Variant, Variant>> out;
        // A negative index stands for a field the layer does not have, as with XV in the layer
        // made without it.
        const int xKey = store->GetFeatureSchema()->GetFieldIndex("XV");
        const int yKey = store->GetFeatureSchema()->GetFieldIndex("YV");
        // Starts from the first feature, wherever an earlier reader left the cursor.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            // This is a reference into the feature, so the values must be copied out before the
            // feature is destroyed below.
            const AttributeMap& values = feature->Attributemap();
            out.emplace_back(xKey >= 0 && values.find(xKey) ? values.at(xKey) : Variant(),
                             yKey >= 0 && values.find(yKey) ? values.at(yKey) : Variant());
            // Each feature handed out by the loop belongs to the caller and has to be released
            // here.
            Feature::DestroyFeature(feature);
        }
        // Leaves the cursor at the start for the next reader of the same store.
        store->ResetReading();
        return out;
    }
};

// 4 columns and 3 rows over (0 0, 8 6): 4 west-east lines of 5 vertices with
// YV = their y, then 5 south-north lines of 4 vertices with XV = their x
// (YV stays at the last y). Without an XV field all 9 lines are still written.
TEST_F(DataGeometryGenerateTest, MeshWritesRowsThenColumns)
{
    // Four columns over a width of 8 and three rows over a height of 6 both give a step of 2, so
    // all expected coordinates are whole numbers.
    const Geometries::Envelope envelope(0, 0, 8, 6);
    for (bool withX : {true, false}) {
        SCOPED_TRACE(withX ? "with the x-field" : "without the x-field");
        // Both rounds run in one test, so the two layers need different names.
        DataStore* mesh = meshLayer(withX ? "mesh_xy" : "mesh_y", withX);
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(DataGeometryProcess::generateGratituleMesh(mesh, envelope, 4, 3, "XV", "YV"))
            << LastError::text();
        const std::vector<Written> lines = readBack(mesh);
        const std::vector<std::pair<Variant, Variant>> values = fieldValues(mesh);
        // Fatal checks on both lists, because the loop below indexes them up to 8 without looking
        // at their size.
        ASSERT_EQ(lines.size(), 9u);
        ASSERT_EQ(values.size(), 9u);
        for (size_t i = 0; i < 9; ++i) {
            const bool row = i < 4;
            std::string expected = "LINESTRING (";
            const int n = row ? 5 : 4;
            for (int j = 0; j < n; ++j) {
                // For i = 2 the row has y = 4 and x runs 0, 2, 4, 6, 8. For i = 6 the column has x
                // = 2 * (6 - 4) = 4 and y runs 0, 2, 4, 6.
                const int x = row ? 2 * j : 2 * static_cast<int>(i - 4);
                const int y = row ? 2 * static_cast<int>(i) : 2 * j;
                expected += (j ? ", " : "") + std::to_string(x) + " " + std::to_string(y);
            }
            EXPECT_EQ(lines[i].wkt, canonical(expected + ")")) << "line " << i;
            // For the vertical lines the value is 6, the y of the last horizontal line.
            EXPECT_DOUBLE_EQ(values[i].second.toDouble(), row ? 2.0 * i : 6.0) << "line " << i;
            // The condition also keeps i - 4 from wrapping around, as i is unsigned and the
            // difference is valid only from 4 on.
            if (withX && !row) {
                EXPECT_DOUBLE_EQ(values[i].first.toDouble(), 2.0 * (i - 4)) << "line " << i;
            }
        }
    }
}

TEST_F(DataGeometryGenerateTest, MeshRefusesPointLayersAndBadCounts)
{
    const Geometries::Envelope envelope(0, 0, 8, 6);
    DataStore* points = empty("points", Geometries::GeometryType_Point);
    DataStore* lines = empty("lines", Geometries::GeometryType_LineString);
    LastError::clear();
    // Extent and counts are the same as in the successful mesh, so it is the kind of the layer
    // that gets refused.
    EXPECT_FALSE(DataGeometryProcess::generateGratituleMesh(points, envelope, 4, 3, "CODE", "CODE"));
    EXPECT_NE(LastError::text().find("not a line layer"), std::string::npos) << LastError::text();
    // Each pair spoils one count and leaves the other good, so columns and rows are each tested
    // with zero and with a negative number.
    for (auto counts : {std::make_pair(0, 3), std::make_pair(4, 0), std::make_pair(-4, 3), std::make_pair(4, -1)}) {
        // Cleared in each round; otherwise the message of an earlier pair would satisfy the check
        // that an error is set.
        LastError::clear();
        EXPECT_FALSE(DataGeometryProcess::generateGratituleMesh(lines, envelope, counts.first, counts.second, "",
                                                                "")) << counts.first << " " << counts.second;
        EXPECT_TRUE(LastError::has());
    }
    EXPECT_FALSE(DataGeometryProcess::generateGratituleMesh(nullptr, envelope, 4, 3, "", ""));
    // Both layers are still empty, so the arguments are checked before anything is written.
    EXPECT_TRUE(readBack(points).empty());
    EXPECT_TRUE(readBack(lines).empty());
}

// Count 1 is refused; 5 points over a square all lie inside it on the grid
// of 40 steps; a line area, into which almost no grid node falls, ends with
// false after the bounded number of passes.
TEST_F(DataGeometryGenerateTest, RandomPointsFallOnTheGridInsideTheArea)
{
    // The side of 40 makes each of the 40 grid steps exactly 1, so points on the grid have whole
    // coordinates.
    GeometryPtr square = wkt("POLYGON ((0 0, 40 0, 40 40, 0 40, 0 0))");
    DataStore* one = empty("one", Geometries::GeometryType_Point);
    // Area and layer are valid here, which leaves the count of 1 as the reason for the refusal.
    EXPECT_FALSE(DataGeometryProcess::generateRandPoints(one, square.get(), 1));
    EXPECT_TRUE(readBack(one).empty());

    DataStore* five = empty("five", Geometries::GeometryType_Point);
    ASSERT_TRUE(DataGeometryProcess::generateRandPoints(five, square.get(), 5)) << LastError::text();
    const auto points = pointsOf(readBack(five));
    // The count is exact: a generator that stopped early or went past the requested number would
    // fail.
    EXPECT_EQ(points.size(), 5u);
    for (const auto& p : points) {
        EXPECT_TRUE(p.first >= 0 && p.first <= 40 && p.second >= 0 && p.second <= 40);
        // A value equals its own floor only when it is a whole number. The points are random, so
        // their grid position is tested and not their exact place.
        EXPECT_EQ(p.first, std::floor(p.first)) << "on the grid of 40 steps of 1";
        EXPECT_EQ(p.second, std::floor(p.second));
    }

    // No node of the grid (steps of 0.25) lies on either segment.
    GeometryPtr slanted = wkt("LINESTRING (0 0.3, 3.7 10, 10 0)");
    // The extent of the line is 10 by 10, hence the step of 10 / 40 = 0.25.
    DataStore* line = empty("line_area", Geometries::GeometryType_Point);
    LastError::clear();
    EXPECT_FALSE(DataGeometryProcess::generateRandPoints(line, slanted.get(), 5));
    EXPECT_NE(LastError::text().find("passes"), std::string::npos) << LastError::text();
    // Requires fewer than five, not zero, since points found before the generator gives up may
    // already be in the layer.
    EXPECT_LT(readBack(line).size(), 5u);

    // Square and count are those that worked above; only the line layer as target is different.
    DataStore* lines = empty("line_layer", Geometries::GeometryType_LineString);
    EXPECT_FALSE(DataGeometryProcess::generateRandPoints(lines, square.get(), 5));
}

// Distances of the written points from the start of horizontal lines:
// interval 3 on length 10 gives 0, 3, 6; even spacing 0, 10/3, 20/3; length
// 9 with even spacing 0, 3, 6, also right after a line that was adjusted.
TEST_F(DataGeometryGenerateTest, PointsAlongLinesFromTheStart)
{
    // The lines all lie on y = 0, so x alone describes a point. With several lines the expected
    // values are joined in source order.
    struct Case {
        const char* label;
        std::vector<SourceFeature> lines;
        bool even;
        std::vector<double> xs;
    };
    // The number of points is the whole part of length / interval. Length 10 with interval 3 gives
    // 3 points, so there is none at 9; even spacing keeps the 3 points but sets them 10 / 3 apart.
    // In the two-line case a step of 10 / 3 kept from the first line would put the second line's
    // next point at 3.33 instead of 3. Length 2 gives no point, and that still counts as success.
    const std::vector<Case> cases = {
        {"interval", {{1, "a", "LINESTRING (0 0, 10 0)"}}, false, {0, 3, 6}},
        {"even spacing", {{1, "a", "LINESTRING (0 0, 4 0, 10 0)"}}, true, {0, 10.0 / 3, 20.0 / 3}},
        {"exact multiple", {{1, "a", "LINESTRING (0 0, 9 0)"}}, true, {0, 3, 6}},
        {"exact multiple after an adjusted line",
         {{1, "a", "LINESTRING (100 0, 110 0)"}, {2, "b", "LINESTRING (0 0, 9 0)"}},
         true,
         {100, 100 + 10.0 / 3, 100 + 20.0 / 3, 0, 3, 6}},
        {"shorter than the interval", {{1, "a", "LINESTRING (0 0, 2 0)"}}, true, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ++run;
        DataStore* source = layer(("lines" + std::to_string(run)).c_str(), Geometries::GeometryType_LineString,
                                  c.lines);
        DataStore* result = empty(("points" + std::to_string(run)).c_str(), Geometries::GeometryType_Point);
        ASSERT_TRUE(DataGeometryProcess::generatePointsOnPolylines(source, result, 3.0, c.even)) << LastError::text();
        const auto points = pointsOf(readBack(result));
        // Stops the test on a wrong count, as the loop below indexes both lists together.
        ASSERT_EQ(points.size(), c.xs.size());
        for (size_t i = 0; i < points.size(); ++i) {
            // A tolerance is needed because 10 / 3 has no exact binary value.
            EXPECT_NEAR(points[i].first, c.xs[i], 1e-9) << i;
            EXPECT_NEAR(points[i].second, 0.0, 1e-12) << i;
        }
    }
    DataStore* source = layer("zero", Geometries::GeometryType_LineString, {{1, "a", "LINESTRING (0 0, 9 0)"}});
    // An interval of zero gives no usable number of points, and the call returns false.
    EXPECT_FALSE(DataGeometryProcess::generatePointsOnPolylines(source, source, 0.0, false));
}

// Two point layers label their points 0 and 1 (all 0 with one layer); a line
// layer adds nothing; an empty list is refused.
TEST_F(DataGeometryGenerateTest, PointIdsCarryFeatureAndLayer)
{
    DataStore* first = layer("first", Geometries::GeometryType_Point, {{1, "a", "POINT (1 1)"}, {2, "b", "POINT (2 2)"}});
    DataStore* lines = layer("lines", Geometries::GeometryType_LineString, {{1, "l", "LINESTRING (0 0, 1 1)"}});
    // One feature with two members: both points must carry the feature's id 1, which tells the id
    // apart from a running number.
    DataStore* second = layer("second", Geometries::GeometryType_MultiPoint, {{1, "m", "MULTIPOINT ((5 5), (6 6))"}});
    // Every point here has equal x and y, so x is enough to identify it. The comparison operator
    // is what lets whole vectors be compared below.
    struct Seen {
        double x;
        int id;
        int layer;
        bool operator==(const Seen& o) const { return x == o.x && id == o.id && layer == o.layer; }
    };
    for (bool oneLayer : {false, true}) {
        SCOPED_TRACE(oneLayer ? "one layer" : "layer per store");
        // Layer numbers follow the order of this list, where the second point layer comes right
        // after the first.
        StoreCoreVectorT<DataStore*> stores = storeList({first, second, lines});
        Geometries::GeoVectorT<Geometries::PointID*> points;
        ASSERT_TRUE(DataGeometryProcess::extractPointIDs(stores, points, oneLayer));
        std::vector<Seen> seen;
        // The extracted points belong to the caller, so each is deleted once its values have been
        // noted.
        for (Geometries::PointID* p : points) {
            seen.push_back({p->getX(), p->getID(), p->getLayerID()});
            delete p;
        }
        // With one layer for all, the points of the second store get 0 as well instead of 1.
        const int l1 = oneLayer ? 0 : 1;
        EXPECT_EQ(seen, (std::vector<Seen>{{1, 1, 0}, {2, 2, 0}, {5, 1, l1}, {6, 1, l1}}));
    }
    Geometries::GeoVectorT<Geometries::PointID*> none;
    // The overload for a single store reports the line layer with false, whereas the list version
    // above skips the same layer and succeeds.
    EXPECT_FALSE(DataGeometryProcess::extractPointIDs(lines, 0, none));
    StoreCoreVectorT<DataStore*> noStores;
    EXPECT_FALSE(DataGeometryProcess::extractPointIDs(noStores, none, false));
    EXPECT_TRUE(none.empty());
}

// Four lines that close a square give one square polygon with default
// attribute values; the selection is filled with every feature id.
TEST_F(DataGeometryGenerateTest, PolygonsEnclosedByLines)
{
    // Each side starts where the previous one ends, and the last returns to (0 0), so the ring
    // closes without any gap.
    DataStore* source = layer("sides", Geometries::GeometryType_LineString,
                              {{1, "s", "LINESTRING (0 0, 10 0)"},
                               {2, "e", "LINESTRING (10 0, 10 10)"},
                               {3, "n", "LINESTRING (10 10, 0 10)"},
                               {4, "w", "LINESTRING (0 10, 0 0)"}});
    DataStore* result = empty("faces", Geometries::GeometryType_Polygon);
    // Goes in empty and is filled by the call, as the count of four shows.
    StoreCoreVectorT<int> selection;
    ASSERT_TRUE(DataGeometryProcess::extractPolygonFromPolyline(source, selection, result, 1e-6, 1e-9))
        << LastError::text();
    EXPECT_EQ(selection.size(), 4u);
    const std::vector<Written> faces = readBack(result);
    ASSERT_EQ(faces.size(), 1u);
    // Compared as geometries and not as text, so the face may start at another corner or run the
    // other way round.
    EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(wkt(faces[0].wkt).get(),
                                                 wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))").get()))
        << faces[0].wkt;
    // None of the sides has code 0 or an empty name, so the face has taken over no attributes from
    // any of them.
    EXPECT_EQ(faces[0].code, 0);
    EXPECT_EQ(faces[0].name, "");
}

} // namespace GeometryOutputTests
