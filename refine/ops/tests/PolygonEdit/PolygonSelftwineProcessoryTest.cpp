/*
 * Runs the self-crossing repair on small layers built from WKT and checks what it writes. Most
 * tests build a source with layer() and hand it to repaired(), which pairs it with one fresh,
 * empty output and runs normalize(). selftwineWritten() then turns the output into rows of NAME
 * and WKT, so the later checks work on plain strings. Shapes are compared through selftwineSame(),
 * or by point count and area where the exact vertices are left open. The last test wires its
 * operations by hand, because repaired() pairs one output with one source and expects success.
 */
#include <RefineOps/PolygonEdit/PolygonSelftwineProcessory.h>

#include "../RefineOpsTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/MultiLineString.h>
#include <StoreCore/LastError.h>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::PolygonSelftwineProcessory;

namespace {

// Pairs create() with destroy(), so the operation is released even when a failed ASSERT leaves the
// test early.
struct SelftwineDeleter {
    void operator()(PolygonSelftwineProcessory* op) const { PolygonSelftwineProcessory::destroy(op); }
};
using SelftwinePtr = std::unique_ptr<PolygonSelftwineProcessory, SelftwineDeleter>;

// NAME and WKT of every written feature, in reading order.
std::vector<std::pair<std::string, std::string>> selftwineWritten(DataStore* store)
{
    std::vector<std::pair<std::string, std::string>> rows;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::string key;
        // Without a NAME field, or without a value for it in this feature, the key stays empty and
        // at() is not asked for a missing entry.
        if (name >= 0 && feature->Attributemap().find(name)) {
            const char* text = feature->Attributemap().at(name).toString();
            // A std::string must not be built from a null pointer, so a null text becomes an empty
            // key.
            key = text != nullptr ? text : "";
        }
        rows.push_back({key, wktOf(feature->GetGeometry())});
        // The loop has to free each feature it is handed; the geometry is already text by now, so
        // no row refers to the freed object.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

// Whether the written WKT is the expected geometry, vertex order aside.
bool selftwineSame(const std::string& written, const std::string& expected)
{
    GeometryPtr a = wkt(written), b = wkt(expected);
    // Text that does not parse counts as a mismatch instead of reaching equals() as a null
    // pointer.
    return a != nullptr && b != nullptr && GeosBridge::GeometryAlgo::equals(a.get(), b.get());
}

class PolygonSelftwineProcessoryTest : public RefineOpsFolderTest {
public:
    PolygonSelftwineProcessoryTest() : RefineOpsFolderTest("vel-selftwine") {}

    // Rows are given as WKT first and NAME second, the reverse of the pairs that
    // selftwineWritten() returns.
    DataStore* layer(const std::string& name, Geometries::GeometryType type,
                     const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<TextRow> texts;
        for (const auto& row : rows)
            texts.push_back({row.first, {row.second}});
        return textLayer(name, type, {"NAME"}, texts);
    }

    // The source repaired into a new output after it; the output.
    DataStore* repaired(DataStore* source)
    {
        // The output takes its schema from the source, and the counter gives each call its own
        // file, so a test can repair several layers without one overwriting another.
        DataStore* output = emptyLike(source, m_data + "/out" + std::to_string(m_outputs++) + ".shp");
        SelftwinePtr op(PolygonSelftwineProcessory::create());
        StoreCoreVectorT<DataStore*> sources, outputs;
        sources.push_back(source);
        outputs.push_back(output);
        op->addSourceLayer(sources);
        op->addOutputLayer(outputs);
        // An ASSERT does not compile in a function that returns a value, so a failed run is only
        // recorded here and the caller still gets the output to examine.
        EXPECT_TRUE(op->normalize()) << LastError::text();
        EXPECT_TRUE(output->GetUpdateSpatialIndex());
        return output;
    }

    // Number of the next output file: out0.shp, out1.shp and so on. It starts again at 0 in each
    // test because gtest builds a new fixture object for each.
    int m_outputs = 0;
};

// A figure-of-eight ring falls apart into two rings: the first stays in
// its feature, the second follows every other feature of the layer.
TEST_F(PolygonSelftwineProcessoryTest, AFigureOfEightRingIsWrittenAsTwoFeatures)
{
    DataStore* source = layer("rings", Geometries::GeometryType_LineString,
                              {{"LINESTRING (0 0, 10 10, 10 0, 0 10, 0 0)", "eight"},
                               {"LINESTRING (20 0, 30 0, 30 10)", "plain"}});
    ASSERT_NE(source, nullptr);
    const auto rows = selftwineWritten(repaired(source));
    // Two features in, three out: the extra row is the second ring, which carries the NAME of the
    // feature it was split from.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, "eight");
    EXPECT_EQ(rows[1].first, "plain");
    EXPECT_EQ(rows[2].first, "eight");
    EXPECT_PRED2(selftwineSame, rows[1].second, "LINESTRING (20 0, 30 0, 30 10)");
    // Each piece a closed triangle on one side of the crossing at (5 5).
    std::set<double> areas;
    // Rows 0 and 2 are the pieces of the eight; row 1 is the plain line already checked above.
    for (std::size_t k : {0u, 2u}) {
        GeometryPtr line = wkt(rows[k].second);
        ASSERT_NE(line, nullptr);
        // The cast is unchecked, so it relies on each piece being written as a single line string
        // and not as a multi line.
        const auto* ring = static_cast<const Geometries::LineString*>(line.get());
        EXPECT_TRUE(ring->isClosed());
        std::string polygon = rows[k].second;
        // Swapping the prefix turns "LINESTRING (...)" into "POLYGON ((...)", and the bracket
        // added below closes it. The area can then be taken of the face the ring encloses.
        polygon.replace(0, std::string("LINESTRING ").size(), "POLYGON (");
        GeometryPtr face = wkt(polygon + ")");
        ASSERT_NE(face, nullptr);
        // Rounding brings both areas to the same double; otherwise a tiny numeric difference would
        // leave two entries in the set.
        areas.insert(std::round(Algorithm::GeometryAlgorithm::cacGeometryArea(face.get())));
        const Geometries::Envelope box = ring->getEnvelope();
        // Each triangle is 5 wide and 10 high, which makes 15; the unsplit eight would give 10 +
        // 10 = 20.
        EXPECT_NEAR(box.getHeight() + box.getWidth(), 15, 1e-9);
    }
    // Equal areas collapse in the set, so a single 25 means both triangles measure 10 * 5 / 2.
    EXPECT_EQ(areas, (std::set<double>{25}));
}

// Open lines lose their loops, members of a multi line are repaired one by
// one and stay together; polygons come out valid; points pass unchanged.
TEST_F(PolygonSelftwineProcessoryTest, EachGeometryKindIsRepairedInItsOwnWay)
{
    DataStore* lines = layer("lines", Geometries::GeometryType_LineString,
                             {{"MULTILINESTRING ((0 0, 10 0, 10 10, 5 -5), (20 0, 30 0))", "multi"},
                              {"LINESTRING (0 20, 10 20, 10 30, 5 15)", "loop"}});
    DataStore* polygons = layer("polygons", Geometries::GeometryType_Polygon,
                                {{"POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))", "bow"},
                                 {"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))", "square"}});
    DataStore* points = layer("points", Geometries::GeometryType_Point, {{"POINT (1 2)", "p"}, {"POINT (3 4)", "q"}});
    ASSERT_TRUE(lines && polygons && points);

    const auto lineRows = selftwineWritten(repaired(lines));
    ASSERT_EQ(lineRows.size(), 2u);
    GeometryPtr multi = wkt(lineRows[0].second);
    ASSERT_NE(multi, nullptr);
    const auto parts = linePartsOf(multi.get());
    ASSERT_EQ(parts.size(), 2u);
    // The last segment, from (10 10) to (5 -5), crosses the first at about (6.67 0). Cutting out
    // the loop through (10 0) and (10 10) leaves the start, the crossing and the end: 3 points
    // instead of 4.
    EXPECT_EQ(parts[0]->getPointsCount(), 3u) << lineRows[0].second;
    EXPECT_PRED2(selftwineSame, wktOf(parts[1]), "LINESTRING (20 0, 30 0)");
    GeometryPtr loop = wkt(lineRows[1].second);
    ASSERT_NE(loop, nullptr);
    // Same shape as the multi line's first part, moved up by 20 with the crossing at about (6.67
    // 20), so again 3 points remain.
    EXPECT_EQ(linePartsOf(loop.get())[0]->getPointsCount(), 3u) << lineRows[1].second;

    DataStore* polygonOut = repaired(polygons);
    EXPECT_EQ(firstInvalidGeometry(polygonOut), "");
    const auto polygonRows = selftwineWritten(polygonOut);
    ASSERT_EQ(polygonRows.size(), 2u);
    EXPECT_EQ(polygonRows[0].first, "bow");
    // The two triangles of 25 stay together in one feature, unlike the pieces of a ring in a line
    // layer. Taken as read, the bow's two lobes run in opposite directions and their signed areas
    // cancel to 0.
    EXPECT_NEAR(Algorithm::GeometryAlgorithm::cacGeometryArea(wkt(polygonRows[0].second).get()), 50, 1e-9);
    EXPECT_PRED2(selftwineSame, polygonRows[1].second, "POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))");

    const auto pointRows = selftwineWritten(repaired(points));
    ASSERT_EQ(pointRows.size(), 2u);
    EXPECT_EQ(pointRows[0].first, "p");
    EXPECT_PRED2(selftwineSame, pointRows[0].second, "POINT (1 2)");
    EXPECT_EQ(pointRows[1].first, "q");
    EXPECT_PRED2(selftwineSame, pointRows[1].second, "POINT (3 4)");
}

// A polygon and a ring that fold back onto themselves cross themselves but
// repair into nothing: each is written as it was read, never lost.
TEST_F(PolygonSelftwineProcessoryTest, WhatRepairsIntoNothingIsWrittenAsRead)
{
    // The path runs out to (10 10) and returns over the same segments, so it encloses no area.
    const std::string folded = "POLYGON ((0 0, 10 0, 10 10, 10 0, 0 0))";
    const std::string foldedRing = "LINESTRING (0 0, 10 0, 10 10, 10 0, 0 0)";
    DataStore* polygons = layer("folded", Geometries::GeometryType_Polygon, {{folded, "fold"}});
    // The folded part sits beside a simple one, so this also checks that falling back to the input
    // keeps both members of the multi line.
    DataStore* rings = layer("foldedrings", Geometries::GeometryType_LineString,
                             {{"MULTILINESTRING ((0 0, 10 0, 10 10, 10 0, 0 0), (20 0, 30 0))", "multi"},
                              {foldedRing, "ring"}});
    ASSERT_TRUE(polygons && rings);
    const auto polygonRows = selftwineWritten(repaired(polygons));
    ASSERT_EQ(polygonRows.size(), 1u);
    EXPECT_EQ(polygonRows[0].first, "fold");
    const auto ringRows = selftwineWritten(repaired(rings));
    ASSERT_EQ(ringRows.size(), 2u);
    EXPECT_PRED2(selftwineSame, ringRows[0].second, "MULTILINESTRING ((0 0, 10 0, 10 10, 10 0, 0 0), (20 0, 30 0))");
    EXPECT_PRED2(selftwineSame, ringRows[1].second, foldedRing);
}

// Fewer outputs than sources: nothing is written. A refusing output: false
// with a reason.
TEST_F(PolygonSelftwineProcessoryTest, UnpairedSourcesDoNothingAndRefusedWritesFail)
{
    DataStore* a = layer("a", Geometries::GeometryType_Polygon, {{"POLYGON ((0 0, 1 0, 1 1, 0 0))", "a"}});
    DataStore* b = layer("b", Geometries::GeometryType_Polygon, {{"POLYGON ((0 0, 1 0, 1 1, 0 0))", "b"}});
    ASSERT_TRUE(a && b);
    DataStore* out = emptyLike(a, m_data + "/out.shp");
    {
        SelftwinePtr op(PolygonSelftwineProcessory::create());
        StoreCoreVectorT<DataStore*> sources, outputs;
        sources.push_back(a);
        sources.push_back(b);
        outputs.push_back(out);
        op->addSourceLayer(sources);
        op->addOutputLayer(outputs);
        // Lists of unequal length are no error: the run reports success, and only the empty output
        // shows that it did nothing.
        EXPECT_TRUE(op->normalize());
        EXPECT_TRUE(selftwineWritten(out).empty());
    }
    // Here the lists do pair, one source to one output, so the failure comes from the output and
    // not from the pairing rule tested above.
    DataStore* readOnly = openShapefile(m_data + "/b.shp", false);
    ASSERT_NE(readOnly, nullptr);
    SelftwinePtr op(PolygonSelftwineProcessory::create());
    StoreCoreVectorT<DataStore*> sources, outputs;
    sources.push_back(a);
    outputs.push_back(readOnly);
    op->addSourceLayer(sources);
    op->addOutputLayer(outputs);
    EXPECT_FALSE(op->normalize());
    EXPECT_TRUE(LastError::has());
}

} // namespace
