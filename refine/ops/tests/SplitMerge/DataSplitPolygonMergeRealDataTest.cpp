// The split-polygon merge over the Liechtenstein land use cut by the roads
// (noded and polygonized by GEOS), every second piece of a land recoded to
// its top class, and rejoined by class value.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/SplitMerge/DataSplitPolygonMerge.h>

#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

namespace {

using namespace Vel;
using RefineOps::DataSplitPolygonMerge;
using RefineOpsTestSupport::GeosSession;

// Under the sanitizers the first land-use polygons only.
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
constexpr std::size_t kSplitMergeLandLimit = 30;
#else
constexpr std::size_t kSplitMergeLandLimit = 100000;
#endif

// Owns the geometries pushed into items and destroys them with the session's context, so the
// GeosSession has to outlive the list. An item may be null, as a failed read leaves one among the
// outputs, and GEOS destroys null without effect.
struct SplitMergeGeosList {
    GeosSession& geos;
    std::vector<GEOSGeometry*> items;
    ~SplitMergeGeosList()
    {
        for (GEOSGeometry* g : items)
            GEOSGeom_destroy_r(geos.context, g);
    }
};

// The area stays 0 when GEOS cannot measure the geometry, so a failed call counts as no area.
// Callers check for null first.
double splitMergeArea(GeosSession& geos, const GEOSGeometry* g)
{
    double a = 0;
    GEOSArea_r(geos.context, g, &a);
    return a;
}

// The first-level class of the Liechtenstein land-use tree.
std::string topClassOf(const std::string& code)
{
    // A code missing from the table comes back unchanged, so a land with such a code gets the same
    // code on all its pieces. A listed one changes: "meadow" becomes "agricultural".
    static const std::map<std::string, std::string> tops{
        {"residential", "built_up"},     {"commercial", "built_up"},     {"industrial", "built_up"},
        {"construction", "built_up"},    {"quarry", "built_up"},         {"cemetery", "built_up"},
        {"recreation_ground", "built_up"}, {"village_green", "built_up"}, {"grass", "built_up"},
        {"farmland", "agricultural"},    {"farmyard", "agricultural"},   {"meadow", "agricultural"},
        {"vineyard", "agricultural"},    {"allotments", "agricultural"}, {"forest", "natural"},
        {"water", "natural"},            {"basin", "natural"},           {"reservoir", "natural"}};
    const auto top = tops.find(code);
    return top != tops.end() ? top->second : code;
}

class DataSplitPolygonMergeRealDataTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    DataSplitPolygonMergeRealDataTest() : RefineOpsFolderTest("split-merge-li") {}
};

// Lands that do not overlap are collected first, then cut by the roads into pieces, and the pieces
// are written out as layers for the merge. The result is checked for valid geometry, feature
// count, total area, and whether each piece sits whole in one output.
TEST_F(DataSplitPolygonMergeRealDataTest, LandUseCutByTheRoadsIsRejoinedByClass)
{
    if (!copySharedLayer("liechtenstein", "landuse") || !copySharedLayer("liechtenstein", "roads"))
        GTEST_SKIP() << "liechtenstein/landuse or roads is not in the shared data";
    // Declared ahead of every geometry list, because locals are destroyed in reverse order and the
    // lists still need the context, also when an ASSERT leaves the test early.
    GeosSession geos;
    SplitMergeGeosList lands{geos, {}};
    // lands.items, codes and boxes run in parallel: index i means the same land in all three, so
    // they are only ever extended together.
    std::vector<std::string> codes;
    std::vector<std::array<double, 4>> boxes;
    {
        StoreCore::DataStore* source = openShapefile(m_data + "/landuse.shp");
        ASSERT_NE(source, nullptr);
        const int field = source->GetFeatureSchema()->GetFieldIndex("landuse");
        source->ResetReading();
        // Valid polygons that overlap none taken before: the cut pieces
        // then tile the land.
        while (StoreCore::Feature* feature = source->GetNextFeature()) {
            char* text = feature->Attributemap().find(field)
                             ? StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(field))
                             : nullptr;
            // The text is copied before freeString() releases it. A feature without the attribute
            // gives an empty code and is refused below.
            const std::string code = text != nullptr ? text : "";
            StoreTools::DataStoreStream::freeString(text);
            GEOSGeometry* g = geos.read(RefineOpsTestSupport::wktOf(feature->GetGeometry()));
            StoreCore::Feature::DestroyFeature(feature);
            // GEOSisValid_r answers 2 on an exception, hence the comparison with 1. Once the limit
            // is reached the loop still reads on to the last feature, but takes no more.
            bool free = g != nullptr && GEOSisValid_r(geos.context, g) == 1 && !code.empty()
                        && lands.items.size() < kSplitMergeLandLimit;
            double box[4] = {0, 0, 0, 0};
            if (free) {
                GEOSGeom_getXMin_r(geos.context, g, &box[0]);
                GEOSGeom_getYMin_r(geos.context, g, &box[1]);
                GEOSGeom_getXMax_r(geos.context, g, &box[2]);
                GEOSGeom_getYMax_r(geos.context, g, &box[3]);
            }
            for (std::size_t i = 0; free && i < lands.items.size(); ++i) {
                const std::array<double, 4>& other = boxes[i];
                // Boxes are xmin, ymin, xmax, ymax. The comparisons are strict, so boxes that
                // merely touch, such as 0..1 and 1..2, go on to the exact test.
                if (other[0] > box[2] || other[2] < box[0] || other[1] > box[3] || other[3] < box[1])
                    continue;
                GEOSGeometry* both = GEOSIntersection_r(geos.context, g, lands.items[i]);
                // Neighbours sharing just a border intersect in lines or points of area 0 and are
                // both kept. An intersection that fails counts as an overlap and drops the
                // candidate.
                free = both != nullptr && splitMergeArea(geos, both) == 0;
                GEOSGeom_destroy_r(geos.context, both);
            }
            if (!free) {
                GEOSGeom_destroy_r(geos.context, g);
                continue;
            }
            // From here the list owns g; the rejected ones were destroyed above.
            lands.items.push_back(g);
            boxes.push_back({box[0], box[1], box[2], box[3]});
            codes.push_back(code);
        }
    }
    ASSERT_GT(lands.items.size(), 10u);

    SplitMergeGeosList roads{geos, {}};
    {
        StoreCore::DataStore* source = openShapefile(m_data + "/roads.shp");
        ASSERT_NE(source, nullptr);
        source->ResetReading();
        while (StoreCore::Feature* feature = source->GetNextFeature()) {
            if (GEOSGeometry* g = geos.read(RefineOpsTestSupport::wktOf(feature->GetGeometry())))
                roads.items.push_back(g);
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    GEOSSTRtree* roadIndex = GEOSSTRtree_create_r(geos.context, 10);
    // The index stores the road pointers and copies nothing, so roads must stay alive while it is
    // queried. All inserts come before the first query, because an STRtree takes no more items
    // once it has been built.
    for (GEOSGeometry* road : roads.items)
        GEOSSTRtree_insert_r(geos.context, roadIndex, road, road);
    // Each land cut by the roads inside it: the pieces of the polygonized
    // noding that lie in it.
    std::vector<TextRow> pieceRows;
    std::vector<TextRow> cutRows;
    SplitMergeGeosList pieces{geos, {}};
    for (std::size_t i = 0; i < lands.items.size(); ++i) {
        std::vector<GEOSGeometry*> near;
        // The query compares envelopes only, so near can hold roads that never enter the land; the
        // intersection below removes them.
        GEOSSTRtree_query_r(
            geos.context, roadIndex, lands.items[i],
            [](void* item, void* data) {
                static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item));
            },
            &near);
        // The collection takes ownership of its members. Clones are handed over, since the
        // originals still belong to roads and are met again by the next lands.
        for (GEOSGeometry*& road : near)
            road = GEOSGeom_clone_r(geos.context, road);
        GEOSGeometry* nearRoads = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, near.data(),
                                                              static_cast<unsigned>(near.size()));
        GEOSGeometry* inside = GEOSIntersection_r(geos.context, nearRoads, lands.items[i]);
        GEOSGeom_destroy_r(geos.context, nearRoads);
        GEOSGeometry* boundary = GEOSBoundary_r(geos.context, lands.items[i]);
        GEOSGeometry* lines = GEOSUnion_r(geos.context, boundary, inside);
        // Polygonizing needs lines that meet only at their ends. Noding splits the border and the
        // roads wherever they cross; without it a road crossing would close no face.
        GEOSGeometry* noded = GEOSNode_r(geos.context, lines);
        const GEOSGeometry* input[1] = {noded};
        GEOSGeometry* faces = GEOSPolygonize_r(geos.context, input, 1);
        int kept = 0;
        for (int k = 0; faces != nullptr && k < GEOSGetNumGeometries_r(geos.context, faces); ++k) {
            // The face belongs to the collection, so the piece that is kept below is a clone.
            const GEOSGeometry* face = GEOSGetGeometryN_r(geos.context, faces, k);
            GEOSGeometry* point = GEOSPointOnSurface_r(geos.context, face);
            // The land's border is part of the linework, so no face straddles it and one interior
            // point decides for the whole face. This drops the faces that fill the land's holes.
            if (point != nullptr && GEOSContains_r(geos.context, lands.items[i], point) == 1
                && splitMergeArea(geos, face) > 0) {
                // pieces keeps the geometry for the later checks, while pieceRows carries the same
                // face as WKT into the layer. kept counts accepted faces only: a meadow in three
                // pieces gets meadow, agricultural, meadow, and an uncut land keeps its own code.
                pieces.items.push_back(GEOSGeom_clone_r(geos.context, face));
                // Every second piece of a land takes the land's top class:
                // a smaller class value beside a larger one across a road.
                pieceRows.push_back({geos.write(face), {kept++ % 2 == 0 ? codes[i] : topClassOf(codes[i])}});
            }
            GEOSGeom_destroy_r(geos.context, point);
        }
        // A single line counts as a collection of one. Roads that only touch the land leave
        // points, which the type check skips. The lines are borrowed from inside, so this runs
        // before it is destroyed.
        for (int k = 0; inside != nullptr && k < GEOSGetNumGeometries_r(geos.context, inside); ++k) {
            const GEOSGeometry* line = GEOSGetGeometryN_r(geos.context, inside, k);
            if (GEOSGeomTypeId_r(geos.context, line) == GEOS_LINESTRING)
                cutRows.push_back({geos.write(line), {"road"}});
        }
        for (GEOSGeometry* g : {inside, boundary, lines, noded, faces})
            GEOSGeom_destroy_r(geos.context, g);
    }
    GEOSSTRtree_destroy_r(geos.context, roadIndex);
    // Without more pieces than lands there would be nothing to rejoin, and the checks below would
    // prove nothing.
    ASSERT_GT(pieces.items.size(), lands.items.size()) << "the roads cut no land";
    ASSERT_FALSE(cutRows.empty());

    StoreCore::DataStore* cuts = textLayer("cuts", Geometries::GeometryType_LineString, {"KIND"}, cutRows);
    StoreCore::DataStore* split = textLayer("pieces", Geometries::GeometryType_Polygon, {"landuse"}, pieceRows);
    ASSERT_NE(cuts, nullptr);
    ASSERT_NE(split, nullptr);
    StoreCore::DataStore* result = emptyLike(split, m_data + "/joined.shp");
    ASSERT_NE(result, nullptr);

    // The object comes from create(), so the deleter hands it back through destroy() instead of
    // delete.
    std::unique_ptr<DataSplitPolygonMerge, void (*)(DataSplitPolygonMerge*)> op(
        DataSplitPolygonMerge::create(), [](DataSplitPolygonMerge* o) { DataSplitPolygonMerge::destroy(o); });
    ASSERT_NE(op, nullptr);
    op->setSplitLineLayer(cuts);
    op->setSplitPolygonLayer(split);
    op->setResultDataStore(result);
    op->setCodeFieldName("landuse");
    ASSERT_TRUE(op->setTreeFilePath(VEL_LANDUSE_TREE_DIR "/liechtenstein-landuse.xml")) << StoreCore::LastError::text();
    // Values on the codes themselves, the top classes first.
    const char* order[] = {"built_up", "agricultural", "natural", "residential", "commercial", "industrial", "construction", "quarry",  "cemetery",
                           "recreation_ground", "village_green", "grass", "farmland", "farmyard", "meadow",
                           "vineyard", "allotments", "forest", "water", "basin", "reservoir"};
    int value = 0;
    // Counting starts at 1, because a value of 0 counts as no entry. Agricultural gets 2 and
    // meadow 15, so where the two meet across a road the agricultural piece has the smaller value
    // and absorbs the meadow.
    for (const char* code : order)
        op->addCodeValue(code, ++value);
    ASSERT_TRUE(op->dealMerge()) << StoreCore::LastError::text();
    ASSERT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
    op->reset();
    EXPECT_EQ(RefineOpsTestSupport::firstInvalidGeometry(result), "");

    SplitMergeGeosList outputs{geos, {}};
    result->ResetReading();
    while (StoreCore::Feature* feature = result->GetNextFeature()) {
        // A geometry that cannot be read is kept as null, so the list still has one item per
        // feature for the count below. The later loops skip the nulls.
        outputs.items.push_back(geos.read(RefineOpsTestSupport::wktOf(feature->GetGeometry())));
        StoreCore::Feature::DestroyFeature(feature);
    }
    result->ResetReading();
    // The file is counted a second time through OGR, so the features read from the open layer must
    // also have reached the disk.
    EXPECT_EQ(ogrFeatureCount(m_data + "/joined.shp", "joined"), static_cast<long>(outputs.items.size()));
    EXPECT_LT(outputs.items.size(), pieces.items.size());
    double before = 0;
    double after = 0;
    for (GEOSGeometry* g : pieces.items)
        before += splitMergeArea(geos, g);
    for (GEOSGeometry* g : outputs.items)
        after += g != nullptr ? splitMergeArea(geos, g) : 0;
    // Joining may neither lose nor add land. The tolerance is relative: a total of 1,000,000 may
    // differ by 0.001.
    EXPECT_NEAR(after, before, 1e-9 * before);
    RecordProperty("pieces", std::to_string(lands.items.size()) + " lands, " + std::to_string(pieces.items.size())
                                 + " pieces, " + std::to_string(cutRows.size()) + " cut lines -> "
                                 + std::to_string(outputs.items.size()) + " outputs");

    // Every piece lies in exactly one output.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.context, 10);
    // The stored item is the output's index cast to a pointer, not the geometry, so that a hit can
    // be looked up in outputs.items.
    for (std::size_t i = 0; i < outputs.items.size(); ++i)
        if (outputs.items[i] != nullptr)
            GEOSSTRtree_insert_r(geos.context, tree, outputs.items[i], reinterpret_cast<void*>(i));
    std::size_t outside = 0;
    for (GEOSGeometry* piece : pieces.items) {
        std::vector<std::size_t> hits;
        GEOSSTRtree_query_r(
            geos.context, tree, piece,
            [](void* item, void* data) {
                static_cast<std::vector<std::size_t>*>(data)->push_back(reinterpret_cast<std::size_t>(item));
            },
            &hits);
        const double area = splitMergeArea(geos, piece);
        std::size_t holding = 0;
        for (std::size_t hit : hits) {
            GEOSGeometry* both = GEOSIntersection_r(geos.context, piece, outputs.items[hit]);
            // Hits come from envelopes, so the real overlap decides. An output holds the piece if
            // it covers all but a millionth of its area, which leaves room for rounding; a
            // neighbour along a shared edge covers 0.
            if (both != nullptr && splitMergeArea(geos, both) > (1 - 1e-6) * area)
                ++holding;
            GEOSGeom_destroy_r(geos.context, both);
        }
        // No holder means the piece was lost or torn apart, two or more mean that outputs overlap.
        // Both count as a failure.
        outside += holding == 1 ? 0 : 1;
    }
    GEOSSTRtree_destroy_r(geos.context, tree);
    EXPECT_EQ(outside, 0u);
}

} // namespace
