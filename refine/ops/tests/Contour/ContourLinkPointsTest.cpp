#include <RefineOps/Contour/DataCrackContourLink.h>
#include <RefineOps/Contour/DataFeatureContourPoint.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataCrackContourLink;
using Vel::RefineOps::DataFeatureContourPoint;

namespace {

struct CrackLinkOpDeleter {
    void operator()(DataCrackContourLink* op) const { DataCrackContourLink::destroy(op); }
};
struct FeaturePointOpDeleter {
    void operator()(DataFeatureContourPoint* op) const { DataFeatureContourPoint::destroy(op); }
};
using CrackLinkOpPtr = std::unique_ptr<DataCrackContourLink, CrackLinkOpDeleter>;
using FeaturePointOpPtr = std::unique_ptr<DataFeatureContourPoint, FeaturePointOpDeleter>;

// A closed ring of a square of half side r around (cx, cy).
std::string contourLinkSquare(double cx, double cy, double r)
{
    auto p = [&](double dx, double dy) { return std::to_string(cx + dx) + " " + std::to_string(cy + dy); };
    return p(-r, -r) + ", " + p(r, -r) + ", " + p(r, r) + ", " + p(-r, r) + ", " + p(-r, -r);
}

class ContourLinkPointsTest : public RefineOpsFolderTest {
public:
    ContourLinkPointsTest() : RefineOpsFolderTest("vel-contour-link") {}

    DataStore* contours(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines,
                        const char* field = "ELEV")
    {
        std::vector<TextRow> rows;
        for (const auto& line : lines)
            rows.push_back({line.first, {line.second}});
        return textLayer(name, Geometries::GeometryType_LineString, {field}, rows);
    }

    static std::multiset<std::string> geometriesOf(DataStore* store)
    {
        std::multiset<std::string> out;
        for (const auto& entry : contentOf(store).geometries)
            out.insert(entry.second);
        return out;
    }

    CrackLinkOpPtr linker(DataStore* source, DataStore* partition, DataStore* output, const char* field)
    {
        CrackLinkOpPtr op(DataCrackContourLink::create());
        op->addSourceDataStore(source);
        op->addRestrictDataStore(partition);
        op->addOutputDataStore(output);
        op->setElevationField(field);
        op->setProcessMode(4);
        op->setContourInterval(10);
        op->setBufferDistance(10);
        op->setPartitionBuffer(1);
        return op;
    }
};

// Two contours of one elevation that end inside a partition polygon become
// one line with the first one's values; a contour of another elevation is
// written back as it was; an elevation field name left empty copies the
// contours through and answers false; a layer of polygons only collects
// nothing and writes nothing.
TEST_F(ContourLinkPointsTest, CrackLinkingJoinsAcrossPartitionsAndCopiesWithoutAnElevation)
{
    DataStore* source = contours("source", {{"LINESTRING (-50 0, -5 0)", "100"},
                                            {"LINESTRING (5 0, 50 0)", "100"},
                                            {"LINESTRING (-50 60, 50 60)", "110"}});
    DataStore* partition = textLayer("partition", Geometries::GeometryType_Polygon, {"ELEV"},
                                     {{"POLYGON ((-10 -10, 10 -10, 10 10, -10 10, -10 -10))", {""}}});
    ASSERT_TRUE(source && partition);

    DataStore* linked = emptyLike(source, m_data + "/linked.shp");
    CrackLinkOpPtr op = linker(source, partition, linked, "ELEV");
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(geometriesOf(linked),
              (std::multiset<std::string>{wktOf(wkt("LINESTRING (-50 0, -5 0, 5 0, 50 0)").get()),
                                          wktOf(wkt("LINESTRING (-50 60, 50 60)").get())}));
    EXPECT_EQ(featureKeysOf(linked, {"ELEV"}), (std::multiset<std::string>{"|100", "|110"}));
    // The input is untouched.
    EXPECT_EQ(source->GetFeatureCount(true), 3);

    DataStore* copied = emptyLike(source, m_data + "/copied.shp");
    CrackLinkOpPtr noField = linker(source, partition, copied, "");
    EXPECT_FALSE(noField->process());
    EXPECT_EQ(geometriesOf(copied), geometriesOf(source));

    DataStore* polygonsOut = emptyLike(partition, m_data + "/polygonsOut.shp");
    CrackLinkOpPtr polygonsOnly = linker(partition, partition, polygonsOut, "ELEV");
    EXPECT_FALSE(polygonsOnly->process());
    EXPECT_EQ(polygonsOut->GetFeatureCount(true), 0);
}

// Three sources and two outputs: the third source writes into the last
// output, and every contour comes out once.
TEST_F(ContourLinkPointsTest, CrackLinkingClampsSourcesOntoTheLastOutput)
{
    DataStore* a = contours("a", {{"LINESTRING (0 0, 10 0)", "100"}});
    DataStore* b = contours("b", {{"LINESTRING (0 20, 10 20)", "110"}});
    DataStore* c = contours("c", {{"LINESTRING (0 40, 10 40)", "120"}});
    ASSERT_TRUE(a && b && c);
    DataStore* out0 = emptyLike(a, m_data + "/out0.shp");
    DataStore* out1 = emptyLike(a, m_data + "/out1.shp");
    CrackLinkOpPtr op = linker(a, nullptr, out0, "ELEV");
    op->addSourceDataStore(b);
    op->addSourceDataStore(c);
    op->addOutputDataStore(out1);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(out0, {"ELEV"}), (std::multiset<std::string>{"|100"}));
    EXPECT_EQ(featureKeysOf(out1, {"ELEV"}), (std::multiset<std::string>{"|110", "|120"}));
}

// On a hill of square rings the summit ring carries the high points: the
// multi-line feature whose second part is that ring is written once, with
// its values, though its first part repeats the foot ring's vertices (which
// the finder drops as duplicates). A layer without the height field writes
// nothing and answers false.
TEST_F(ContourLinkPointsTest, FeaturePointsComeFromEveryVertexOfEveryPart)
{
    DataStore* hill = contours(
        "hill", {{"LINESTRING (" + contourLinkSquare(0, 0, 40) + ")", "100"},
                 {"LINESTRING (" + contourLinkSquare(0, 0, 25) + ")", "110"},
                 {"MULTILINESTRING ((" + contourLinkSquare(0, 0, 40) + "), (" + contourLinkSquare(0, 0, 8) + "))",
                  "120"}},
        "HEIGHT");
    ASSERT_TRUE(hill);
    DataStore* out = emptyLike(hill, m_data + "/out.shp");
    FeaturePointOpPtr op(DataFeatureContourPoint::create());
    op->addSourceDataStore(hill);
    op->addOutputDataStore(out);
    op->setHeightField("HEIGHT");
    op->setRedundancyVertexEpsilon(0.01);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(out, {"HEIGHT"}), (std::multiset<std::string>{"|120"}));

    DataStore* other = contours("other", {{"LINESTRING (0 0, 10 0)", "100"}}, "ELEV");
    DataStore* otherOut = emptyLike(other, m_data + "/otherOut.shp");
    FeaturePointOpPtr missing(DataFeatureContourPoint::create());
    missing->addSourceDataStore(other);
    missing->addOutputDataStore(otherOut);
    missing->setHeightField("HEIGHT");
    EXPECT_FALSE(missing->process());
    EXPECT_NE(LastError::text().find("HEIGHT"), std::string::npos) << LastError::text();
    EXPECT_EQ(otherOut->GetFeatureCount(true), 0);
}

} // namespace
