// Both polygon set operators on small layers: the operations with and
// without clip layers, the feature-by-feature run, the export's pairing of
// pieces with subject features, offsets, classes, and the mended cases
// (fill type kept, nested overlaps, clip-only pieces, orphan pieces, the
// export after a feature-by-feature run, refused inserts).

#include "PolygonSetTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <Geometries/Geometry.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataPolygonOperator;
using OverlayOps::DataPolygonOperatorGeos;

// Two 10 by 10 squares that share the strip x = 5..10. Most expected numbers follow from them: the
// common area is 5 * 10 = 50, each square without it is 50, and the union is 15 * 10 = 150.
const char* const kPolySetA = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
const char* const kPolySetB = "POLYGON ((5 0, 15 0, 15 10, 5 10, 5 0))";

// One row of the operation table. A row is run once per entry in kinds, so an outcome on which the
// two operators differ is put in a row naming one kind.
struct PolySetCase {
    // Shown with the kind's name in the trace of a failing check, so it should tell the rows
    // apart.
    const char* name;
    std::vector<PolySetKind> kinds;
    // Pairs of feature name and WKT, in the order the layer is built from. That order matters
    // where two subjects lie under one piece, because the lower FID then gives the name.
    std::vector<std::pair<const char*, const char*> > subjects;
    std::vector<std::pair<const char*, const char*> > clips; // empty: no clip store
    int op;
    // Expected pairs of feature name and area, one per written feature, so two equal parts appear
    // twice. The table lists them by ascending name, with the empty name of a default-valued
    // feature first. The comparison covers the whole list, so a surplus or missing piece fails
    // too.
    PolySetRows written;
};

class DataPolygonOperatorTest : public PolySetLayerTest {
protected:
    // The serial number keeps layer names apart within a test: the first case asks for s1, c2 and
    // r3, or s1 and r2 when it has no clip. GoogleTest builds a new fixture object for each test,
    // so the count starts again there.
    std::string polySetName(const char* stem) { return stem + std::to_string(++m_polySetSerial); }
    int m_polySetSerial = 0;

    // Runs one table row on its kinds. Subject, clip and result layers are built anew for each
    // kind, so rows written by one operator can't turn up in the other's result.
    void polySetCheck(const PolySetCase& c)
    {
        for (PolySetKind kind : c.kinds) {
            SCOPED_TRACE(std::string(c.name) + " / " + polySetKindName(kind));
            PolySetRun run;
            run.subjects.push_back(polySetLayer(polySetName("s").c_str(), c.subjects));
            // Without clips no store is added at all, which is not the same as adding an empty
            // one: the operations then work among the subjects themselves.
            if (!c.clips.empty())
                run.clips.push_back(polySetLayer(polySetName("c").c_str(), c.clips));
            run.results.push_back(polySetEmpty(polySetName("r").c_str()));
            run.op = c.op;
            // A non-fatal check, so the rows below are still compared and the remaining kinds and
            // cases still run.
            EXPECT_TRUE(run.run(kind)) << LastError::text();
            EXPECT_EQ(polySetRowsOf(run.results[0]), c.written);
        }
    }
};

const std::vector<PolySetKind> kPolySetBoth = {PolySetKind::Grid, PolySetKind::Geos};

TEST_F(DataPolygonOperatorTest, OperationsPairPiecesWithTheirSubjects)
{
    // The op numbers are 0 for the intersection, 1 for the difference, 2 for the union and 3 for
    // the symmetric difference. Two rows traced: the clip x = 5..25, y = 2..8 meets the squares at
    // 0..10 and 20..30 in two pieces of 5 * 6 = 30. The overlapping clips cover x = 0..20 of a
    // subject 30 long, which leaves 10 * 10 = 100; an even-odd count would add 8..12, another 40.
    const std::vector<PolySetCase> cases = {
        {"no clip, op 0: the common area", kPolySetBoth, {{"a", kPolySetA}, {"b", kPolySetB}}, {}, 0, {{"a", 50}}},
        {"no clip, op 1: each without the common area", kPolySetBoth, {{"a", kPolySetA}, {"b", kPolySetB}}, {}, 1,
         {{"a", 50}, {"b", 50}}},
        {"no clip, op 2: the union", kPolySetBoth, {{"a", kPolySetA}, {"b", kPolySetB}}, {}, 2, {{"a", 150}}},
        {"clip, op 0: the overlap", kPolySetBoth, {{"a", kPolySetA}}, {{"k", kPolySetB}}, 0, {{"a", 50}}},
        {"clip, op 1: the subject without it", kPolySetBoth, {{"a", kPolySetA}}, {{"k", kPolySetB}}, 1, {{"a", 50}}},
        {"clip, op 2: one union", kPolySetBoth, {{"a", kPolySetA}}, {{"k", kPolySetB}}, 2, {{"a", 150}}},
        {"clip, op 1: one feature per part with the subject's values", kPolySetBoth,
         {{"a", "POLYGON ((0 0, 30 0, 30 10, 0 10, 0 0))"}}, {{"k", "POLYGON ((10 -5, 20 -5, 20 15, 10 15, 10 -5))"}},
         1, {{"a", 100}, {"a", 100}}},
        {"subjects apart and a clip across both: a part in each", kPolySetBoth,
         {{"a", kPolySetA}, {"b", "POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))"}},
         {{"k", "POLYGON ((5 2, 25 2, 25 8, 5 8, 5 2))"}}, 0, {{"a", 30}, {"b", 30}}},
        // The GEOS twin cuts along the subjects; the grid gives one part.
        {"adjacent subjects and a clip across both: a piece in each", {PolySetKind::Geos},
         {{"a", kPolySetA}, {"b", "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"}},
         {{"k", "POLYGON ((5 2, 15 2, 15 8, 5 8, 5 2))"}}, 0, {{"a", 30}, {"b", 30}}},
        {"three separate polygons united give three features", kPolySetBoth,
         {{"a", "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))"}, {"b", "POLYGON ((5 0, 7 0, 7 1, 5 1, 5 0))"},
          {"c", "POLYGON ((10 0, 13 0, 13 1, 10 1, 10 0))"}},
         {}, 2, {{"a", 1}, {"b", 2}, {"c", 3}}},
        // Mended: an area two clips cover is gone after a difference (the
        // even-odd count would keep 8..12).
        {"two overlapping clips under op 1 leave nothing of their common area", kPolySetBoth,
         {{"a", "POLYGON ((0 0, 30 0, 30 10, 0 10, 0 0))"}},
         {{"k", "POLYGON ((0 -1, 12 -1, 12 11, 0 11, 0 -1))"}, {"l", "POLYGON ((8 -1, 20 -1, 20 11, 8 11, 8 -1))"}},
         1, {{"a", 100}}},
        // Mended: a polygon inside another is grouped with it.
        {"a subject inside another, op 1: the outer less the inner", kPolySetBoth,
         {{"o", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"}, {"i", "POLYGON ((2 2, 4 2, 4 4, 2 4, 2 2))"}}, {}, 1,
         {{"o", 96}}},
        // Both lie under the inner piece: the lower FID gives the values.
        {"a subject inside another, op 0: the inner", kPolySetBoth,
         {{"o", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"}, {"i", "POLYGON ((2 2, 4 2, 4 4, 2 4, 2 2))"}}, {}, 0,
         {{"o", 4}}},
        // Mended: with no overlap the subjects come back unchanged.
        {"no overlap, op 1: the subjects unchanged", kPolySetBoth,
         {{"a", "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))"}, {"b", "POLYGON ((1 0, 3 0, 3 1, 1 1, 1 0))"}}, {}, 1,
         {{"a", 1}, {"b", 2}}},
        // Mended: the clip-only half of a symmetric difference stays, with
        // default values (no subject lies under it).
        {"op 3 with a clip keeps the clip-only area", {PolySetKind::Geos}, {{"a", kPolySetA}}, {{"k", kPolySetB}}, 3,
         {{"", 50}, {"a", 50}}},
        // Feature by feature, each part of a subject carries its values; the
        // clip-only area is written once, with default values, however many
        // subjects there are.
        {"op 3 with a clip, feature by feature", {PolySetKind::Grid}, {{"a", kPolySetA}}, {{"k", kPolySetB}}, 3,
         {{"", 50}, {"a", 50}}},
        {"op 3 with a clip and two subjects: the clip-only area once", {PolySetKind::Grid},
         {{"a", kPolySetA}, {"b", "POLYGON ((30 0, 40 0, 40 10, 30 10, 30 0))"}}, {{"k", kPolySetB}}, 3,
         {{"", 50}, {"a", 50}, {"b", 100}}},
    };
    // The trace set inside polySetCheck names the row and the kind, so a plain loop is enough to
    // locate a failure.
    for (const PolySetCase& c : cases)
        polySetCheck(c);
}

// The pairwise overlaps measure 40, 28 and 28, and each holds the triple area of 4 * 4 = 16. Their
// union is 96 - 2 * 16 = 64. Dropping the triple area would give 48, and adding up the pairs would
// give 96.
TEST_F(DataPolygonOperatorTest, TripleOverlapIsKept)
{
    // Three squares meeting in one spot: the overlap area is the union of
    // the pairwise intersections, the triple area included.
    const std::vector<const char*> shapes = {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
        "POLYGON ((6 0, 16 0, 16 10, 6 10, 6 0))", "POLYGON ((3 6, 13 6, 13 16, 3 16, 3 6))"};
    // Holds the parsed inputs for as long as the raw pointers taken from them below are in use.
    std::vector<OverlayTestSupport::GeometryPtr> g;
    for (const char* s : shapes)
        g.push_back(OverlayTestSupport::wkt(s));
    OverlayTestSupport::GeometryPtr ab(GeosBridge::GeometryAlgo::intersection(g[0].get(), g[1].get()));
    OverlayTestSupport::GeometryPtr ac(GeosBridge::GeometryAlgo::intersection(g[0].get(), g[2].get()));
    OverlayTestSupport::GeometryPtr bc(GeosBridge::GeometryAlgo::intersection(g[1].get(), g[2].get()));
    // The union has to be built in two steps, as it takes two geometries at a time. Uniting rather
    // than summing counts the triple area once.
    OverlayTestSupport::GeometryPtr abac(GeosBridge::GeometryAlgo::Union(ab.get(), ac.get()));
    OverlayTestSupport::GeometryPtr all(GeosBridge::GeometryAlgo::Union(abac.get(), bc.get()));
    // Taken from the geometries instead of being written as a number, so the expected value comes
    // from the same shapes that go into the layer.
    const double expected = GeosBridge::GeometryAlgo::getArea(all.get());
    for (PolySetKind kind : kPolySetBoth) {
        SCOPED_TRACE(polySetKindName(kind));
        PolySetRun run;
        run.subjects.push_back(polySetLayer(polySetName("s").c_str(), {{"a", shapes[0]}, {"b", shapes[1]}, {"c", shapes[2]}}));
        run.results.push_back(polySetEmpty(polySetName("r").c_str()));
        run.op = 0;
        ASSERT_TRUE(run.run(kind)) << LastError::text();
        // The areas are summed because the test does not fix how many pieces the overlap comes in.
        // The sum also catches pieces that cover the same ground twice, since it would then exceed
        // the expected area.
        double area = 0;
        for (const auto& row : polySetRowsOf(run.results[0]))
            area += row.second;
        EXPECT_NEAR(area, expected, 1e-6);
    }
}

// The difference is taken for one subject feature at a time, so subjects that overlap each other
// are not merged. Feature b covers x = 0..10 of feature a, and that ground is written for both.
TEST_F(DataPolygonOperatorTest, FeatureByFeatureRunWritesDuringExecute)
{
    DataStore* subject = polySetLayer("s", {{"a", "POLYGON ((0 0, 30 0, 30 10, 0 10, 0 0))"}, {"b", kPolySetA}});
    DataStore* clip = polySetLayer("c", {{"k", "POLYGON ((10 -5, 20 -5, 20 15, 10 15, 10 -5))"}});
    DataStore* result = polySetEmpty("r");
    DataPolygonOperator op;
    op.addSubjectDataStore(subject);
    op.addClipDataStore(clip);
    // The result store has to be known before execute, because this run inserts its pieces there
    // and not in the export.
    op.addResultDataStore(result);
    op.execute(DataPolygonOperator::Difference);
    // The rows are read before exportResultData is called, which shows that execute wrote them.
    // The clip takes x = 10..20 out of a, leaving two parts of 100, and only touches b along x =
    // 10, so b keeps its 100.
    EXPECT_EQ(polySetRowsOf(result), (PolySetRows{{"a", 100}, {"a", 100}, {"b", 100}}));
    // Mended: the export tells that the run wrote its pieces.
    EXPECT_TRUE(op.exportResultData()) << LastError::text();

    // A refused insert fails the export with the reason.
    OperatorRunSupport::RefusingStore refusing(polySetEmpty("r2"), 1);
    DataPolygonOperator failing;
    failing.addSubjectDataStore(subject);
    failing.addClipDataStore(clip);
    failing.addResultDataStore(&refusing);
    // The refusal happens inside execute, whose outcome is not looked at here. The operator has to
    // remember it until the export is asked for.
    failing.execute(DataPolygonOperator::Difference);
    EXPECT_FALSE(failing.exportResultData());
    // The reason must still be in LastError after the export, so a general message put in its
    // place would fail here.
    EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
}

TEST_F(DataPolygonOperatorTest, ExportFailuresAndDefaultValues)
{
    for (PolySetKind kind : kPolySetBoth) {
        SCOPED_TRACE(polySetKindName(kind));
        // Two subject stores into one result store: default values.
        PolySetRun two;
        // With two subject stores and one result store there is no one-to-one pairing to take
        // values from. Both features are written, with areas 100 and 1, but their names stay
        // empty.
        two.subjects = {polySetLayer(polySetName("s").c_str(), {{"a", kPolySetA}}),
            polySetLayer(polySetName("s").c_str(), {{"b", "POLYGON ((20 0, 21 0, 21 1, 20 1, 20 0))"}})};
        two.results.push_back(polySetEmpty(polySetName("r").c_str()));
        EXPECT_TRUE(two.run(kind)) << LastError::text();
        // Both names are empty, so the expected rows stand in order of area, 1 before 100.
        EXPECT_EQ(polySetRowsOf(two.results[0]), (PolySetRows{{"", 1}, {"", 100}}));

        // A refused insert: false, and the reason.
        OperatorRunSupport::RefusingStore refusing(polySetEmpty(polySetName("r").c_str()), 0);
        PolySetRun refused;
        refused.subjects.push_back(polySetLayer(polySetName("s").c_str(), {{"a", kPolySetA}}));
        refused.results.push_back(&refusing);
        EXPECT_FALSE(refused.run(kind));
        // Shows that an insert was really tried. Without this check a run that failed earlier, for
        // some other reason, would pass as well.
        EXPECT_GT(refusing.refusals, 0);

        // No overlap under op 0: no result, nothing to export.
        PolySetRun apart;
        // The two rectangles share only the edge x = 1. Their intersection is a line without area,
        // so no polygon comes out of it.
        apart.subjects.push_back(polySetLayer(polySetName("s").c_str(),
            {{"a", "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))"}, {"b", "POLYGON ((1 0, 3 0, 3 1, 1 1, 1 0))"}}));
        apart.results.push_back(polySetEmpty(polySetName("r").c_str()));
        apart.op = 0;
        // An empty outcome is reported as false, just like a failure. A caller can't tell the two
        // apart by this value alone.
        EXPECT_FALSE(apart.run(kind));
        EXPECT_TRUE(polySetRowsOf(apart.results[0]).empty());

        // More result stores than subject stores: nothing written.
        PolySetRun more;
        more.subjects.push_back(polySetLayer(polySetName("s").c_str(), {{"a", kPolySetA}}));
        // Two result stores stand against one subject store. The mismatch has to be noticed before
        // the first insert, as the first result store must still be empty.
        more.results = {polySetEmpty(polySetName("r").c_str()), polySetEmpty(polySetName("r").c_str())};
        EXPECT_FALSE(more.run(kind));
        EXPECT_TRUE(polySetRowsOf(more.results[0]).empty());
    }
}

// Counts the geometries an offset gives. Kept separate, there is one per subject, even where the
// subjects overlap; united, there is a single one, even where the buffers stay apart.
TEST_F(DataPolygonOperatorTest, Offsets)
{
    const std::vector<std::pair<const char*, const char*> > separate = {{"a", "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))"},
        {"b", "POLYGON ((10 0, 11 0, 11 1, 10 1, 10 0))"}, {"c", "POLYGON ((20 0, 21 0, 21 1, 20 1, 20 0))"}};
    const std::vector<std::pair<const char*, const char*> > overlapping = {{"a", kPolySetA}, {"b", kPolySetB}};
    struct Case {
        // Points at one of the two lists above. The address also tells the loop which list a case
        // uses, so a case must refer to the list itself and not to a copy.
        const std::vector<std::pair<const char*, const char*> >* subjects;
        bool united;
        size_t results;
    };
    for (PolySetKind kind : kPolySetBoth) {
        for (const Case& c : {Case{&separate, false, 3}, Case{&separate, true, 1}, Case{&overlapping, false, 2},
                 Case{&overlapping, true, 1}}) {
            SCOPED_TRACE(std::string(polySetKindName(kind)) + (c.united ? " united" : " separate"));
            PolySetRun run;
            run.subjects.push_back(polySetLayer(polySetName("s").c_str(), *c.subjects));
            run.offset = true;
            // The small squares start 10 apart and are 1 wide, so the gap of 9 shrinks to 7 with
            // an offset of 1. Their buffers don't touch, and a union can't merge them into one
            // polygon.
            run.delta = 1;
            run.offsetUnion = c.united;
            size_t count = 0;
            // This run has no result store. What is checked is the number handed back through
            // count, and the returned flag is left aside.
            run.run(kind, &count);
            if (c.subjects == &separate && c.united && kind == PolySetKind::Geos) {
                // One geometry: the union of three separate buffers.
                EXPECT_EQ(count, 1u);
                continue;
            }
            EXPECT_EQ(count, c.results);
        }
    }
}

// Uses the operator class directly instead of PolySetRun, because the checks need the result
// geometries themselves: their vertices, type, area and length.
TEST_F(DataPolygonOperatorTest, GeosTwinClonesBuffersAndLines)
{
    DataStore* inner = polySetLayer("inner", {{"a", "POLYGON ((2 2, 6 2, 6 6, 2 6, 2 2))"}});
    DataStore* clip = polySetLayer("clip", {{"k", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"}});
    {
        DataPolygonOperatorGeos op;
        op.addSubjectDataStore(inner);
        op.addClipDataStore(clip);
        op.execute(DataPolygonOperatorGeos::Intersection);
        ASSERT_EQ(op.getResultGeometries().size(), 1u);
        OverlayTestSupport::GeometryPtr subject = OverlayTestSupport::wkt("POLYGON ((2 2, 6 2, 6 6, 2 6, 2 2))");
        // The subject lies wholly inside the clip, so the intersection is the subject. Tolerance 0
        // compares vertex by vertex in order. A result with the same area but another starting
        // vertex would fail, so the subject has to come through as a copy.
        EXPECT_TRUE(GeosBridge::GeometryAlgo::equalsexact(op.getResultGeometries()[0], subject.get(), 0));
    }
    {
        // op 0 then an offset of 10 buffers the intersection.
        DataPolygonOperatorGeos op;
        op.addSubjectDataStore(polySetLayer("a", {{"a", kPolySetA}}));
        op.addClipDataStore(polySetLayer("b", {{"b", kPolySetB}}));
        op.execute(DataPolygonOperatorGeos::Intersection);
        // Called after execute, the offset works on the intersection and not on the subject. The 5
        // by 10 lens grows to about 50 + 300 + 312 = 662, while the whole subject square would
        // give about 812.
        op.offsetGeometry(10, 8, 1, 1, 5, false);
        ASSERT_EQ(op.getResultGeometries().size(), 1u);
        OverlayTestSupport::GeometryPtr lens = OverlayTestSupport::wkt("POLYGON ((5 0, 10 0, 10 10, 5 10, 5 0))");
        OverlayTestSupport::GeometryPtr expected(GeosBridge::GeometryAlgo::buffer(lens.get(), 10, 8, 1, 1, 5));
        EXPECT_NEAR(GeosBridge::GeometryAlgo::getArea(op.getResultGeometries()[0]),
            GeosBridge::GeometryAlgo::getArea(expected.get()), 1e-6);
    }
    {
        // Mended: quadrant segments 0 buffer like 8 (not a diamond).
        DataStore* point = polySetLayer("pt", {{"p", "LINESTRING (0 0, 10 0)"}}, Geometries::GeometryType_LineString);
        DataPolygonOperatorGeos zero;
        zero.addSubjectDataStore(point);
        // No execute comes first, so the offset is applied to the subject features themselves.
        zero.offsetGeometry(1, 0, 1, 1, 5, false);
        DataPolygonOperatorGeos eight;
        eight.addSubjectDataStore(point);
        eight.offsetGeometry(1, 8, 1, 1, 5, false);
        ASSERT_EQ(zero.getResultGeometries().size(), 1u);
        ASSERT_EQ(eight.getResultGeometries().size(), 1u);
        // Comparing the two areas alone would not show which shape both have, so the next check
        // adds a lower bound. With 8 segments per quadrant the area is 20 for the strip plus about
        // 3.12 for the caps, just above 23.
        EXPECT_NEAR(GeosBridge::GeometryAlgo::getArea(zero.getResultGeometries()[0]),
            GeosBridge::GeometryAlgo::getArea(eight.getResultGeometries()[0]), 1e-9);
        // A diamond cap would give 20 + 2 = 22.
        EXPECT_GT(GeosBridge::GeometryAlgo::getArea(zero.getResultGeometries()[0]), 23.0);
    }
    {
        // Lines under op 2 are gathered, not united.
        DataStore* lines = polySetLayer("ln", {{"a", "LINESTRING (0 0, 10 0)"}, {"b", "LINESTRING (5 0, 15 0)"}},
            Geometries::GeometryType_LineString);
        DataPolygonOperatorGeos op;
        op.addSubjectDataStore(lines);
        // The lines run along the same axis and share x = 5..10. Uniting them would leave 15 of
        // length, while gathering keeps both in full, 10 + 10 = 20.
        op.execute(DataPolygonOperatorGeos::Union);
        ASSERT_EQ(op.getResultGeometries().size(), 1u);
        // Both lines come back as the members of one geometry, so the result count stays 1.
        EXPECT_EQ(op.getResultGeometries()[0]->getGeometryType(), Geometries::GeometryType_MultiLineString);
        EXPECT_NEAR(GeosBridge::GeometryAlgo::getLength(op.getResultGeometries()[0]), 20, 1e-9);
    }
}

// With a class field named, features are combined only with others of the same class value. The
// apostrophe in the value it's must survive being used to select features.
TEST_F(DataPolygonOperatorTest, ClassesSplitTheWork)
{
    // x and y overlap; united class by class they stay apart.
    const std::vector<std::vector<const char*> > subjects = {{"a", "x", kPolySetA},
        {"b", "x", "POLYGON ((10 0, 25 0, 25 10, 10 10, 10 0))"},
        {"c", "it's", "POLYGON ((0 5, 15 5, 15 20, 0 20, 0 5))"}};
    for (PolySetKind kind : kPolySetBoth) {
        SCOPED_TRACE(polySetKindName(kind));
        {
            PolySetRun run;
            run.subjects.push_back(polySetClassLayer(polySetName("s").c_str(), subjects));
            run.results.push_back(polySetEmpty(polySetName("r").c_str()));
            // Class x unites a and b, which meet at x = 10, into 100 + 150 = 250. The piece spans
            // x = 0..25 and its middle, 12.5, lies in b, hence that name. Feature c is alone in
            // its class and keeps its 225.
            run.subjectClass = "CLS";
            EXPECT_TRUE(run.run(kind)) << LastError::text();
            // A value holding a quote selects exactly its feature.
            EXPECT_EQ(polySetRowsOf(run.results[0]), (PolySetRows{{"b", 250}, {"c", 225}}));
        }
        {
            // A clip class meets each subject class: p lies over a only, q over c only.
            PolySetRun run;
            run.subjects.push_back(polySetClassLayer(polySetName("s").c_str(), subjects));
            run.clips.push_back(polySetClassLayer(polySetName("c").c_str(),
                {{"p", "1", "POLYGON ((0 0, 8 0, 8 2, 0 2, 0 0))"},
                    {"q", "2", "POLYGON ((0 18, 15 18, 15 20, 0 20, 0 18))"}}));
            run.results.push_back(polySetEmpty(polySetName("r").c_str()));
            run.subjectClass = "CLS";
            // Two subject classes and two clip classes make four pairings, of which two share no
            // area. Those empty pairings must not make the whole run fail.
            run.clipClass = "CLS";
            run.op = 0;
            EXPECT_TRUE(run.run(kind)) << LastError::text();
            // Clip p covers 8 * 2 = 16 of a and ends at y = 2, below c, which starts at y = 5.
            // Clip q covers 15 * 2 = 30 of c.
            EXPECT_EQ(polySetRowsOf(run.results[0]), (PolySetRows{{"a", 16}, {"c", 30}}));
        }
        {
            // A null classify name: whole stores.
            PolySetRun run;
            run.subjects.push_back(polySetClassLayer(polySetName("s").c_str(), subjects));
            run.results.push_back(polySetEmpty(polySetName("r").c_str()));
            // The layer still has its class field, but nothing is split by it, so x and it's are
            // united across the class border.
            run.subjectClass = nullptr;
            run.op = 2;
            EXPECT_TRUE(run.run(kind)) << LastError::text();
            const PolySetRows rows = polySetRowsOf(run.results[0]);
            ASSERT_EQ(rows.size(), 1u);
            // The classes measure 250 and 225 and share x = 0..15, y = 5..10, which is 75. Their
            // union is 250 + 225 - 75 = 400.
            EXPECT_NEAR(rows[0].second, 400, 1e-6);
        }
    }
}

} // namespace
} // namespace OverlayOpsTests
