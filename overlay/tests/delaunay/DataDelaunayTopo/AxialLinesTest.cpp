#include "DelaunayTopoTestSupport.h"

#include <Geometries/LineString.h>
#include <StoreCore/Connection.h>

#include <map>

namespace DelaunayTopoTests {

namespace {

// Two 3 x 4 rectangles 3 apart: the gap between them is two 3-4-5
// triangles of mean edge length exactly 4.
std::vector<SourceFeature> axialPair(double y, int code, const char* firstName, const char* secondName,
                                     double gap = 3)
{
    auto box = [y](double x0, double x1) {
        const std::string y0 = std::to_string(y), y1 = std::to_string(y + 4);
        return "POLYGON ((" + std::to_string(x0) + " " + y0 + ", " + std::to_string(x1) + " " + y0 + ", "
            + std::to_string(x1) + " " + y1 + ", " + std::to_string(x0) + " " + y1 + ", " + std::to_string(x0)
            + " " + y0 + "))";
    };
    return {{code, firstName, box(0, 3)}, {code, secondName, box(3 + gap, 6 + gap)}};
}

// Every line lies outside the interiors of the polygons.
void expectAxialOutside(const std::vector<GeometryPtr>& lines, const std::vector<SourceFeature>& polygons)
{
    for (const SourceFeature& p : polygons) {
        GeometryPtr polygon = wkt(p.wkt);
        for (const GeometryPtr& line : lines)
            EXPECT_EQ(GeosBridge::GeometryAlgo::relatePattern(polygon.get(), line.get(), "F********"), 1)
                << toWkt(line.get());
    }
}

} // namespace

class DataDelaunayTopoAxialTest : public DelaunayTopoLayerTest {};

TEST_F(DataDelaunayTopoAxialTest, TheWidthDropsGapTrianglesLongerThanHalfOfItAndKeepsEqualOnes)
{
    struct Case {
        double gap;
        double width;
        bool lines;
    };
    const std::vector<Case> cases = {
        {3, 8, true},     // mean edge 4 = half the width: kept
        {3, 7.9, false},  // mean edge 4 > 3.95: dropped
        {3, 0, true},     // no bound
        {3, -1, true},    // no bound
        {100, 0, true},   // a wide gap without a bound still gives lines
        {100, 8, false},  // and is dropped with one
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::vector<SourceFeature> pair = axialPair(0, 1, "a", "b", c.gap);
        DataStore* in = layer(("gap" + std::to_string(n)).c_str(), Geometries::GeometryType_Polygon, pair);
        DataStore* out = lineOutput(("axis" + std::to_string(n++)).c_str());
        StoreCore::LastError::clear();
        EXPECT_EQ(DataDelaunayTopo::extractAxialSkeletonLines(in, StoreCoreVectorT<int>(), out, c.width), c.lines);
        const std::vector<GeometryPtr> lines = geometriesOf(out);
        EXPECT_EQ(!lines.empty(), c.lines);
        if (!c.lines) {
            EXPECT_TRUE(StoreCore::LastError::has());
        }
        expectAxialOutside(lines, pair);
        for (const GeometryPtr& line : lines) {
            // The lines run in the gap, between the rectangles.
            const Geometries::Envelope box = line->getEnvelope();
            EXPECT_GE(box.getMinX(), 3 - 1e-9);
            EXPECT_LE(box.getMaxX(), 3 + c.gap + 1e-9);
        }
    }
}

TEST_F(DataDelaunayTopoAxialTest, NoWidthMeansTheUndensifiedPolygons)
{
    // Long rectangles 3 apart: a width of 8 densifies their 40-long sides at 4 and
    // gives more line vertices; 0 and -1 give what a width too large to
    // densify or bound anything gives.
    const std::vector<SourceFeature> pair = {{1, "a", "POLYGON ((0 0, 40 0, 40 4, 0 4, 0 0))"},
                                             {1, "b", "POLYGON ((0 7, 40 7, 40 11, 0 11, 0 7))"}};
    DataStore* in = layer("long", Geometries::GeometryType_Polygon, pair);
    std::map<double, std::multiset<std::string> > byWidth;
    std::map<double, size_t> vertices;
    for (double width : {0.0, -1.0, 1e6, 8.0}) {
        DataStore* out = lineOutput(("long" + std::to_string(byWidth.size())).c_str());
        ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(in, StoreCoreVectorT<int>(), out, width)) << width;
        byWidth[width] = wktSet(out);
        for (const GeometryPtr& line : geometriesOf(out))
            vertices[width] += static_cast<const Geometries::LineString*>(line.get())->getPointsCount();
        expectAxialOutside(geometriesOf(out), pair);
    }
    EXPECT_EQ(byWidth[0.0], byWidth[1e6]);
    EXPECT_EQ(byWidth[-1.0], byWidth[1e6]);
    EXPECT_GT(vertices[8.0], vertices[0.0]);
}

TEST_F(DataDelaunayTopoAxialTest, EachFieldGroupCarriesItsFirstFeatureAndAMissingFieldIsTheWholeLayer)
{
    // Interleaved groups: the layer's first feature belongs to group 1 only.
    std::vector<SourceFeature> one = axialPair(0, 1, "a", "b");
    std::vector<SourceFeature> two = axialPair(100, 2, "c", "d");
    const std::vector<SourceFeature> features = {one[0], two[0], one[1], two[1]};
    DataStore* in = layer("groups", Geometries::GeometryType_Polygon, features);
    DataStore* byCode = lineOutput("byCode");
    ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(in, "CODE", byCode, 0));
    std::set<int> groups;
    for (const Written& w : readBack(byCode)) {
        GeometryPtr line = wkt(w.wkt);
        const bool low = line->getEnvelope().getMaxY() < 50;
        EXPECT_EQ(w.code, low ? 1 : 2) << w.wkt;
        EXPECT_EQ(w.name, low ? "a" : "c") << w.wkt;
        groups.insert(w.code);
    }
    EXPECT_EQ(groups, (std::set<int>{1, 2}));

    // A selection's template is its first feature.
    DataStore* selected = lineOutput("selected");
    ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(in, fidList({2, 4}), selected, 0));
    for (const Written& w : readBack(selected))
        EXPECT_EQ(w.name, "c");

    DataStore* missing = lineOutput("missing");
    DataStore* whole = lineOutput("whole");
    ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(in, "NO_SUCH_FIELD", missing, 0));
    ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(in, StoreCoreVectorT<int>(), whole, 0));
    EXPECT_FALSE(wktSet(whole).empty());
    EXPECT_EQ(wktSet(missing), wktSet(whole));
}

TEST_F(DataDelaunayTopoAxialTest, AFieldNameIsFoundInTheDataCodePage)
{
    // A GBK layer whose field name is not ASCII; the caller passes UTF-8.
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
    schema->SetStringEncoding(Encoding_ASCII);
    schema->AddField(4, Field::CreateField("\xb7\xd6\xd7\xe9", "", DataType_Int32, 10, 0, ""), true); // 分组
    DataStore* in = sqliteLayer("gbk", schema.get(), "", SpatialReferenceType_Uknown, false);
    ASSERT_NE(in, nullptr);
    const int groupKey = in->GetFeatureSchema()->GetFieldIndex("\xb7\xd6\xd7\xe9");
    ASSERT_GE(groupKey, 0);
    int group = 0;
    for (const std::vector<SourceFeature>& pair : {axialPair(0, 1, "a", "b"), axialPair(100, 2, "c", "d")}) {
        ++group;
        for (const SourceFeature& source : pair) {
            Feature feature(-1, "", in->GetFeatureSchema());
            feature.AddAttribute(1, Variant(source.code));
            feature.AddAttribute(groupKey, Variant(group));
            feature.SetGeometry(wkt(source.wkt).release(), true);
            ASSERT_GE(in->InsertFeature(&feature), 0);
        }
    }
    in->ResetReading();
    DataStore* out = layer("gbkOut", Geometries::GeometryType_LineString, {}, Encoding_ASCII);
    ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(in, "\xe5\x88\x86\xe7\xbb\x84", out, 0));
    std::set<int> codes;
    for (const Written& w : readBack(out)) {
        GeometryPtr line = wkt(w.wkt);
        EXPECT_EQ(w.code, line->getEnvelope().getMaxY() < 50 ? 1 : 2);
        codes.insert(w.code);
    }
    // Found: two groups, each with its own values (a miss would be one run).
    EXPECT_EQ(codes, (std::set<int>{1, 2}));
}

TEST_F(DataDelaunayTopoAxialTest, AFailingGroupMakesTheFieldFormAnswerFalseAndLeavesNothingOfIt)
{
    // Group 2 is one convex polygon: no gap, no line.
    std::vector<SourceFeature> features = axialPair(0, 1, "a", "b");
    features.push_back({2, "alone", "POLYGON ((0 100, 10 100, 10 110, 0 110, 0 100))"});
    DataStore* in = layer("lonely", Geometries::GeometryType_Polygon, features);
    DataStore* out = lineOutput("lonelyOut");
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataDelaunayTopo::extractAxialSkeletonLines(in, "CODE", out, 0));
    EXPECT_NE(StoreCore::LastError::text().find("no axial line"), std::string::npos);
    // Group 1 is written.
    const std::vector<Written> written = readBack(out);
    EXPECT_FALSE(written.empty());
    for (const Written& w : written)
        EXPECT_EQ(w.code, 1);

    // A write refused mid-way leaves nothing of the run.
    DataStore* filling = lineOutput("fillingAxis");
    ASSERT_TRUE(refuseInsertsAfter("fillingAxis", 0));
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataDelaunayTopo::extractAxialSkeletonLines(in, fidList({1, 2}), filling, 0));
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_TRUE(readBack(filling).empty());

    // A read-only output is refused before anything is grouped.
    DataStore* readOnly = lineOutput("readOnlyAxis");
    readOnly->GetConnection()->SetAccessUpdate(false);
    EXPECT_FALSE(DataDelaunayTopo::extractAxialSkeletonLines(in, "CODE", readOnly, 0));
    readOnly->GetConnection()->SetAccessUpdate(true);
    EXPECT_TRUE(readBack(readOnly).empty());
    EXPECT_FALSE(DataDelaunayTopo::extractAxialSkeletonLines(in, static_cast<const char*>(nullptr), out, 0));
}

TEST_F(DataDelaunayTopoAxialTest, SeveralLayersAreReadFromTheirCurrentPositions)
{
    DataStore* first = layer("firstLayer", Geometries::GeometryType_Polygon, axialPair(100, 5, "first", "other"));
    DataStore* second = layer("secondLayer", Geometries::GeometryType_Polygon, axialPair(0, 6, "x", "y"));
    // The first layer read to its end: it adds nothing but still supplies
    // the template. (Past its last feature, the next read would start the
    // layer over.)
    for (int i = 0; i < first->GetFeatureCount(true); ++i) {
        Feature* feature = first->GetNextFeature();
        ASSERT_NE(feature, nullptr);
        Feature::DestroyFeature(feature);
    }
    DataStore* out = lineOutput("layersOut");
    StoreCoreVectorT<DataStore*> inputs = storeList({first, second});
    ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(inputs, out, 0));
    DataStore* alone = lineOutput("secondAlone");
    ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(second, StoreCoreVectorT<int>(), alone, 0));
    EXPECT_EQ(wktSet(out), wktSet(alone));
    for (const Written& w : readBack(out))
        EXPECT_EQ(w.name, "first");

    // A layer of the wrong type, or a null one, is refused.
    StoreCoreVectorT<DataStore*> wrong = storeList({first, out});
    EXPECT_FALSE(DataDelaunayTopo::extractAxialSkeletonLines(wrong, alone, 0));
    StoreCoreVectorT<DataStore*> withNull = storeList({first, nullptr});
    EXPECT_FALSE(DataDelaunayTopo::extractAxialSkeletonLines(withNull, alone, 0));
    StoreCoreVectorT<DataStore*> none;
    EXPECT_FALSE(DataDelaunayTopo::extractAxialSkeletonLines(none, alone, 0));
}

} // namespace DelaunayTopoTests
