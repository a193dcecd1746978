// Equal-value multiparts and part ratios, shrink-expand cleaning of single
// polygons and aggregated outlines round clusters, over small SQLite layers.

#include "PolygonMergeTestSupport.h"

#include <CartoOps/polygonmerge/DataAggregateGeoOutline.h>
#include <CartoOps/polygonmerge/PolygonShrinkExpandMerge.h>
#include <CartoOps/polygonmerge/SameAttributeMergeToMulti.h>

#include <Geometries/GeometryDestroyer.h>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::DataAggregateGeoOutline;
using Vel::CartoKernel::PolygonShrinkExpandMerge;
using Vel::CartoKernel::SameAttributeMergeToMulti;

// Builds squares along the x axis with their lower edge at y = 0. The starts in xs must lie more
// than side apart to give separate parts, since nothing here merges overlaps. With {0, 20} the
// text is "MULTIPOLYGON (((0 0, ...)), ((20 0, ...)))".
std::string multiSquaresWkt(const std::vector<double>& xs, double side = 10)
{
    std::string text = "MULTIPOLYGON (";
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::string square = squareWkt(xs[i], 0, side);
        // The first 8 characters of squareWkt's text are "POLYGON " with its blank; cutting them
        // leaves the doubled brackets that a part of a multipolygon needs.
        text += (i == 0 ? "" : ", ") + square.substr(8);
    }
    return text + ")";
}

// Two 10 m squares joined by a neck 2 m wide and 6 m long.
std::string dumbbellWkt()
{
    // The neck runs from x = 10 to 16 and y = 4 to 6, so the area is 100 + 100 + 12 = 212, the
    // figure the distance 0 case expects.
    return "POLYGON ((0 0, 10 0, 10 4, 16 4, 16 0, 26 0, 26 10, 16 10, 16 6, 10 6, 10 10, 0 10, 0 0))";
}

class PolygonPartOperatorsTest : public PolygonMergeTest {};

TEST_F(PolygonPartOperatorsTest, EqualValuesMergeIntoMultipartsAndPartRatiosAreWritten)
{
    struct Case {
        const char* what;
        // The rows use 1 to merge equal CODE values, 2 to write the largest part's share and 4 to
        // write every part as a feature of its own.
        std::uint64_t mode;
        std::vector<TopoOpsFeature> sources;
        // Per output feature, by CODE then area: type, parts, area.
        std::vector<std::vector<double>> expected;
        // It also picks the field handed to addField: a negative value passes CODE, the others
        // pass RATIO. One value serves all output features of a row.
        double ratio; // -1: no ratio field asked
    };
    // The areas follow from the squares: two that overlap by 5 m cover 15 x 10 = 150, and the
    // parts of 100 and 300 give 300 / 400 = 0.75. Rows of expected stand in the order
    // writtenFeatures sorts by, so CODE 1 comes before CODE 2.
    const Case cases[] = {
        {"separate equal values give one multipolygon", 1,
         {{squareWkt(0, 0), 1}, {squareWkt(50, 0), 1}, {squareWkt(100, 0), 2}},
         {{7, 2, 200}, {4, 1, 100}}, -1},
        {"overlapping equal values give their union", 1,
         {{squareWkt(0, 0), 1}, {squareWkt(5, 0), 1}},
         {{4, 1, 150}}, -1},
        {"a one-part polygon has the largest-part share 1", 2, {{squareWkt(0, 0), 3}}, {{4, 1, 100}}, 1},
        {"a multipolygon's largest part's share of its area", 2,
         {{"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 50 0, 50 10, 20 10, 20 0)))", 3}},
         {{7, 2, 400}}, 0.75},
        {"each part of a multipolygon written on its own with its ratio", 4,
         {{multiSquaresWkt({0, 20, 40}), 5}},
         {{4, 1, 100}, {4, 1, 100}, {4, 1, 100}}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case layers of its own, so no case reads features another one
        // wrote.
        const std::string name = "same" + std::to_string(n++);
        DataStore* source = polygons((name + "_in").c_str(), c.sources);
        DataStore* output = layerOf((name + "_out").c_str(), Geometries::GeometryType_MultiPolygon,
                                    std::vector<TopoOpsFeature>());
        ASSERT_NE(source, nullptr);
        ASSERT_NE(output, nullptr);
        SameAttributeMergeToMulti* merge = SameAttributeMergeToMulti::create();
        merge->addSourceDataStore(source);
        merge->addDstDataStore(output);
        merge->addField(c.ratio < 0 ? "CODE" : "RATIO");
        merge->setProcessMode(c.mode);
        EXPECT_TRUE(merge->process()) << c.what;
        // From here on the checks read the store the operator reports, not the one passed in. It
        // has to be fetched before destroy, as the list is reached through the operator.
        output = merge->getResDataStores()[0];
        SameAttributeMergeToMulti::destroy(merge);
        const int ratioField = c.ratio < 0 ? -1 : output->GetFeatureSchema()->GetFieldIndex("RATIO");
        std::vector<WrittenFeature> written = writtenFeatures(output);
        // Stops the test on a wrong count, because the loop below indexes expected by the position
        // in written.
        ASSERT_EQ(written.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].type, static_cast<int>(c.expected[i][0])) << c.what << " " << written[i].wkt;
            EXPECT_EQ(written[i].parts, static_cast<int>(c.expected[i][1])) << c.what;
            EXPECT_NEAR(written[i].area, c.expected[i][2], 1e-6) << c.what;
        }
        if (ratioField >= 0) {
            output->ResetReading();
            // This is a second pass over the store, since WrittenFeature keeps no ratio. The
            // reading position is reset before and after it, and each feature fetched is destroyed
            // here.
            while (Feature* feature = output->GetNextFeature()) {
                ASSERT_TRUE(feature->Attributemap().find(ratioField)) << c.what;
                EXPECT_NEAR(feature->Attributemap().at(ratioField).toDouble(), c.ratio, 1e-9) << c.what;
                Feature::DestroyFeature(feature);
            }
            output->ResetReading();
        }
    }
}

TEST_F(PolygonPartOperatorsTest, ShrinkExpandDropsNarrowPartsAndKeepsWhatTheFlagsAsk)
{
    struct Case {
        const char* what;
        // Held as a std::string because rectangleWkt and dumbbellWkt return temporaries; a plain
        // pointer into them would dangle once the array is built.
        std::string wkt;
        double distance;
        // Decides what becomes of a polygon that the shrinking removes altogether: the 50 x 2
        // strip is dropped without it and written whole with it.
        bool small;
        bool multiPart;
        // Per output feature: type and area bounds (area within 5 %).
        std::vector<std::pair<int, double>> expected;
    };
    // With distance 1.5 whatever is narrower than 3 m disappears when shrunk. The 2 m neck goes,
    // while each 10 m square shrinks to 7 m and grows back to about 10 m, hence two pieces near
    // 100. The strip is 2 m wide and leaves nothing.
    const Case cases[] = {
        {"a neck narrower than 2d splits a dumbbell in two features", dumbbellWkt(), 1.5, false, false,
         {{4, 100}, {4, 100}}},
        {"with the multipart flag the two pieces are one feature", dumbbellWkt(), 1.5, false, true, {{7, 200}}},
        {"a polygon narrower than 2d vanishes", rectangleWkt(0, 0, 50, 2), 1.5, false, false, {}},
        {"with small output it is written unchanged", rectangleWkt(0, 0, 50, 2), 1.5, true, false, {{4, 100}}},
        {"distance 0 copies the polygon", dumbbellWkt(), 0, false, false, {{4, 212}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "shrink" + std::to_string(n++);
        // Each run has a single source feature with CODE 7, so every piece written can be checked
        // for having kept the attributes of its source.
        DataStore* source = polygons((name + "_in").c_str(), {{c.wkt, 7}});
        DataStore* result = layerOf((name + "_out").c_str(), Geometries::GeometryType_MultiPolygon,
                                    std::vector<TopoOpsFeature>());
        ASSERT_NE(source, nullptr);
        PolygonShrinkExpandMerge* merge = PolygonShrinkExpandMerge::create();
        merge->addOriginDataStore(source);
        merge->addResultDataStore(result);
        merge->setOffSetDis(c.distance);
        merge->setSmallOutPut(c.small);
        merge->setMultiPart(c.multiPart);
        EXPECT_TRUE(merge->shrinkExpandMerge()) << c.what;
        PolygonShrinkExpandMerge::destroy(merge);
        std::vector<WrittenFeature> written = writtenFeatures(result);
        // For the vanishing strip expected is empty, so this count is the whole check and the loop
        // does not run.
        ASSERT_EQ(written.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].type, c.expected[i].first) << c.what << " " << written[i].wkt;
            // The tolerance scales with the area: 95 to 105 for a piece of 100, and 201.4 to 222.6
            // for the whole dumbbell.
            EXPECT_NEAR(written[i].area, c.expected[i].second, 0.05 * c.expected[i].second) << c.what;
            EXPECT_EQ(written[i].code, 7) << c.what;
        }
    }
}

TEST_F(PolygonPartOperatorsTest, ShrinkExpandRefusesPairedResultsThatLeaveASourceOut)
{
    // Three sources face two results, so pairing them in order would leave pair_c without a layer
    // to go to. The differing CODE values do not matter to the refusal.
    DataStore* a = polygons("pair_a", {{squareWkt(0, 0), 1}});
    DataStore* b = polygons("pair_b", {{squareWkt(0, 0), 2}});
    DataStore* c = polygons("pair_c", {{squareWkt(0, 0), 3}});
    DataStore* ra = polygonResult("pair_ra");
    DataStore* rb = polygonResult("pair_rb");
    PolygonShrinkExpandMerge merge;
    for (DataStore* source : {a, b, c})
        merge.addOriginDataStore(source);
    merge.addResultDataStore(ra);
    merge.addResultDataStore(rb);
    merge.setOffSetDis(1);
    // Clears any text left by earlier calls, so that the message searched for below must come from
    // this run.
    LastError::clear();
    EXPECT_FALSE(merge.shrinkExpandMerge());
    EXPECT_NE(LastError::text().find("result layers"), std::string::npos) << LastError::text();
    // The two sources that do have a partner must not be written either: the refusal comes before
    // any output.
    EXPECT_TRUE(writtenFeatures(ra).empty());
    EXPECT_TRUE(writtenFeatures(rb).empty());
}

TEST_F(PolygonPartOperatorsTest, OutlinesCloseClustersWithinTheBufferDistance)
{
    struct Case {
        const char* what;
        Geometries::GeometryType type;
        std::vector<TopoOpsFeature> sources;
        double distance;
        bool classify;
        // Stays empty for the lone line, which then demands an empty result; the enclosing row
        // leaves it empty too, but is checked by shape instead.
        std::vector<double> areas; // of the outlines, ascending
        bool enclosing = false;    // one outline round every source
    };
    // The gaps decide the outcome against the distance of 5. The far squares are 90 m apart. The
    // three buildings lie 3 m apart along the axes and about 4.24 m across the diagonal, so all
    // are within reach. The last two squares touch at x = 10 and are kept apart by CODE 1 and 2
    // alone.
    const Case cases[] = {
        {"two far polygons are their own outlines", Geometries::GeometryType_Polygon,
         {{squareWkt(0, 0), 1}, {squareWkt(100, 0), 1}}, 5, false, {100, 100}},
        {"three buildings within the distance share one outline", Geometries::GeometryType_Polygon,
         {{squareWkt(0, 0), 1}, {squareWkt(13, 0), 1}, {squareWkt(0, 13), 1}}, 5, false, {}, true},
        {"a lone line makes no outline", Geometries::GeometryType_LineString,
         {{"LINESTRING (0 0, 30 0)", 1}}, 5, false, {}},
        {"a classify field keeps touching polygons of other values apart", Geometries::GeometryType_Polygon,
         {{squareWkt(0, 0), 1}, {squareWkt(10, 0), 2}}, 5, true, {100, 100}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "outline" + std::to_string(n++);
        DataStore* source = layerOf((name + "_in").c_str(), c.type, c.sources);
        DataStore* result = layerOf((name + "_out").c_str(), Geometries::GeometryType_MultiPolygon,
                                    std::vector<TopoOpsFeature>());
        DataAggregateGeoOutline* outline = DataAggregateGeoOutline::create();
        outline->addSrcDataStore(source);
        outline->addResDataStore(result);
        outline->setBufferDistance(c.distance);
        if (c.classify)
            outline->addClassifyFieldName("CODE");
        EXPECT_TRUE(outline->process()) << c.what;
        DataAggregateGeoOutline::destroy(outline);
        std::vector<WrittenFeature> written = writtenFeatures(result);
        if (c.enclosing) {
            // The outline of the three contains every building and the gaps
            // between them, and no attribute reaches it.
            ASSERT_EQ(written.size(), 1u) << c.what;
            // The buildings cover 3 x 100 without overlapping, so anything above 300 means that
            // ground between them was taken in.
            EXPECT_GT(written[0].area, 300);
            GeometryPtr shape = wkt(written[0].wkt);
            for (const TopoOpsFeature& building : c.sources) {
                GeometryPtr inside = wkt(building.wkt);
                // The pattern demands that the interiors meet and that no part of the building
                // lies outside the outline; shared edges are allowed.
                EXPECT_TRUE(GeosBridge::GeometryAlgo::relatePattern(shape.get(), inside.get(), "T*****FF*"))
                    << building.wkt;
            }
            // The sources all have CODE 1, and WrittenFeature starts at 0, so 0 shows that the
            // value was not carried over.
            EXPECT_EQ(written[0].code, 0);
            // Skips the comparison by area, which would otherwise demand zero outlines for this
            // row.
            continue;
        }
        ASSERT_EQ(written.size(), c.areas.size()) << c.what;
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_NEAR(written[i].area, c.areas[i], 1e-6) << c.what;
    }
}

} // namespace
} // namespace PolygonMergeTests
