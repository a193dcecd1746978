#include <RefineOps/Skeleton/DataSkeletonLineExtract.h>
#include <RefineOps/Skeleton/SkeletonLinesOptimizer.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataSkeletonLineExtract;
using Vel::RefineOps::SkeletonLinesOptimizer;

namespace {

template <class Op>
struct SkeletonOpDeleter {
    void operator()(Op* op) const { Op::destroy(op); }
};
template <class Op>
using SkeletonOpPtr = std::unique_ptr<Op, SkeletonOpDeleter<Op>>;

// A 200 x 20 rectangle at (x, y), optionally with a 10 x 10 hole in its
// left half.
std::string skeletonStrip(double x, double y, bool hole = false)
{
    auto p = [&](double px, double py) { return std::to_string(x + px) + " " + std::to_string(y + py); };
    std::string text = "POLYGON ((" + p(0, 0) + ", " + p(200, 0) + ", " + p(200, 20) + ", " + p(0, 20) + ", " + p(0, 0) + ")";
    if (hole)
        text += ", (" + p(40, 5) + ", " + p(40, 15) + ", " + p(50, 15) + ", " + p(50, 5) + ", " + p(40, 5) + ")";
    return text + ")";
}

// An L of arms 100 long and 20 wide at (x, y).
std::string skeletonEll(double x, double y)
{
    auto p = [&](double px, double py) { return std::to_string(x + px) + " " + std::to_string(y + py); };
    return "POLYGON ((" + p(0, 0) + ", " + p(100, 0) + ", " + p(100, 20) + ", " + p(20, 20) + ", " + p(20, 100) + ", "
        + p(0, 100) + ", " + p(0, 0) + "))";
}

class SkeletonOperatorsTest : public RefineOpsFolderTest {
public:
    SkeletonOperatorsTest() : RefineOpsFolderTest("vel-skeleton") {}

    DataStore* polygons(const std::string& name, const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<TextRow> texts;
        for (const auto& row : rows)
            texts.push_back({row.first, {row.second}});
        return textLayer(name, Geometries::GeometryType_Polygon, {"NAME"}, texts);
    }

    // An empty line layer with the polygon layer's fields.
    DataStore* linesLike(DataStore* polygons, const std::string& name)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(polygons->GetFeatureSchema()->Clone(),
                                                                         FeatureSchema::DestroyFeatureSchema);
        schema->SetGeomType(Geometries::GeometryType_LineString);
        return keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false));
    }

    // Every written line lies within the polygon of the same NAME (1 mm).
    void expectLinesWithin(DataStore* lines, DataStore* polygons)
    {
        std::map<std::string, std::string> shapes;
        const int name = polygons->GetFeatureSchema()->GetFieldIndex("NAME");
        polygons->ResetReading();
        while (Feature* f = polygons->GetNextFeature()) {
            shapes[f->Attributemap().at(name).toString()] = wktOf(f->GetGeometry());
            Feature::DestroyFeature(f);
        }
        polygons->ResetReading();
        const int lineName = lines->GetFeatureSchema()->GetFieldIndex("NAME");
        lines->ResetReading();
        while (Feature* f = lines->GetNextFeature()) {
            const std::string key = f->Attributemap().at(lineName).toString();
            GeometryPtr shape = wkt(shapes[key]);
            GeometryPtr widened(GeosBridge::GeometryAlgo::buffer(shape.get(), 0.001));
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(widened.get(), f->GetGeometry())) << key;
            Feature::DestroyFeature(f);
        }
        lines->ResetReading();
    }
};

// Three sources onto two outputs: the third writes into the second; every
// skeleton lies within its polygon.
TEST_F(SkeletonOperatorsTest, SourcesPairWithOutputsByTheClampedRule)
{
    DataStore* s0 = polygons("s0", {{skeletonEll(0, 0), "a"}});
    DataStore* s1 = polygons("s1", {{skeletonEll(200, 0), "b"}});
    DataStore* s2 = polygons("s2", {{skeletonEll(400, 0), "c"}});
    ASSERT_TRUE(s0 && s1 && s2);
    DataStore* o0 = linesLike(s0, "o0");
    DataStore* o1 = linesLike(s0, "o1");
    SkeletonOpPtr<DataSkeletonLineExtract> op(DataSkeletonLineExtract::create());
    for (DataStore* source : {s0, s1, s2})
        op->addSourceLayer(source);
    op->addOutputLayer(o0);
    op->addOutputLayer(o1);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(o0, {"NAME"}), (std::multiset<std::string>{"|a"}));
    EXPECT_EQ(featureKeysOf(o1, {"NAME"}), (std::multiset<std::string>{"|b", "|c"}));
    expectLinesWithin(o0, s0);
    EXPECT_TRUE(o1->GetUpdateSpatialIndex());
}

// The optimiser's rectangle short cut at ratio 0.9: the strip without a
// hole gets its centre line without triangulation (no triangles in the
// Delaunay layer); the strip with a hole is triangulated.
TEST_F(SkeletonOperatorsTest, NearRectanglesWithoutHolesTakeTheCentreLine)
{
    struct Row {
        const char* name;
        bool hole;
        bool shortCut;
    };
    for (const Row& row : {Row{"plain", false, true}, Row{"hole", true, false}}) {
        SCOPED_TRACE(row.name);
        DataStore* source = polygons(std::string("s") + row.name, {{skeletonStrip(0, 0, row.hole), row.name}});
        DataStore* out = linesLike(source, std::string("o") + row.name);
        DataStore* triangles = emptyLike(source, m_data + "/t" + row.name + ".shp");
        ASSERT_TRUE(source && out && triangles);
        SkeletonOpPtr<SkeletonLinesOptimizer> op(SkeletonLinesOptimizer::create());
        op->addSourceLayer(source);
        op->addOutputLayer(out);
        op->setDelaunayLayer(triangles);
        op->setMinRectAreaRatio(0.9);
        ASSERT_TRUE(op->dealOptimizeSkeletonLines()) << LastError::text();
        EXPECT_EQ(triangles->GetFeatureCount(true) == 0, row.shortCut);
        const StoreContent content = contentOf(out);
        ASSERT_EQ(content.geometries.size(), 1u);
        if (row.shortCut) {
            GeometryPtr line = wkt(content.geometries.begin()->second);
            const std::vector<const Geometries::LineString*> parts = linePartsOf(line.get());
            ASSERT_EQ(parts.size(), 1u);
            ASSERT_EQ(parts[0]->getPointsCount(), 2u);
            std::set<std::pair<double, double>> ends;
            for (std::uint64_t k = 0; k < 2; ++k)
                ends.insert({parts[0]->getPoint(k).getX(), parts[0]->getPoint(k).getY()});
            EXPECT_EQ(ends, (std::set<std::pair<double, double>>{{0, 10}, {200, 10}}));
        }
    }
}

// A constraint layer that no feature meets gives the skeleton without
// outlines: the same lines as without constraint (rectangle short cut off).
TEST_F(SkeletonOperatorsTest, AnUntouchedConstraintLayerChangesNothing)
{
    DataStore* source = polygons("source", {{skeletonEll(0, 0), "a"}});
    DataStore* far = polygons("far", {{skeletonStrip(5000, 5000), "far"}});
    ASSERT_TRUE(source && far);
    std::vector<std::string> results;
    for (DataStore* constraint : {static_cast<DataStore*>(nullptr), far}) {
        DataStore* out = linesLike(source, constraint == nullptr ? "plain" : "constrained");
        SkeletonOpPtr<SkeletonLinesOptimizer> op(SkeletonLinesOptimizer::create());
        op->addSourceLayer(source);
        op->addOutputLayer(out);
        op->setConstraintLayer(constraint);
        ASSERT_TRUE(op->dealOptimizeSkeletonLines()) << LastError::text();
        const StoreContent content = contentOf(out);
        ASSERT_EQ(content.geometries.size(), 1u);
        results.push_back(content.geometries.begin()->second);
    }
    EXPECT_EQ(results[0], results[1]);
}

// Whole-layer mode: one feature into the first output, with the values of
// the first feature of the last source layer; an empty last layer gives
// no template, and nothing is written. The Delaunay layer gathers the
// triangles of every feature in feature-by-feature mode.
TEST_F(SkeletonOperatorsTest, WholeLayerModeWritesOneFeatureAfterTheLastLayersFirst)
{
    DataStore* s0 = polygons("s0", {{skeletonEll(0, 0), "a"}});
    DataStore* s1 = polygons("s1", {{skeletonEll(200, 0), "b"}, {skeletonEll(400, 0), "c"}});
    DataStore* none = polygons("none", {});
    ASSERT_TRUE(s0 && s1 && none);
    struct Row {
        const char* name;
        std::vector<DataStore*> sources;
        std::multiset<std::string> first;
    };
    for (const Row& row : {Row{"two", {s0, s1}, {"|b"}}, Row{"empty last", {s0, none}, {}}}) {
        SCOPED_TRACE(row.name);
        DataStore* o0 = linesLike(s0, std::string("w0") + (row.first.empty() ? "e" : "t"));
        DataStore* o1 = linesLike(s0, std::string("w1") + (row.first.empty() ? "e" : "t"));
        SkeletonOpPtr<SkeletonLinesOptimizer> op(SkeletonLinesOptimizer::create());
        for (DataStore* source : row.sources)
            op->addSourceLayer(source);
        op->addOutputLayer(o0);
        op->addOutputLayer(o1);
        op->setSingleEntityDelaunay(false);
        ASSERT_TRUE(op->dealOptimizeSkeletonLines()) << LastError::text();
        EXPECT_EQ(featureKeysOf(o0, {"NAME"}), row.first);
        EXPECT_EQ(o1->GetFeatureCount(true), 0);
    }

    std::vector<int> counts;
    for (const std::vector<DataStore*>& sources : {std::vector<DataStore*>{s0}, {s1}, {s0, s1}}) {
        DataStore* triangles = emptyLike(s0, m_data + "/tri" + std::to_string(counts.size()) + ".shp");
        SkeletonOpPtr<DataSkeletonLineExtract> op(DataSkeletonLineExtract::create());
        for (DataStore* source : sources)
            op->addSourceLayer(source);
        op->addOutputLayer(linesLike(s0, "lines" + std::to_string(counts.size())));
        op->setDelaunayLayer(triangles);
        ASSERT_TRUE(op->process()) << LastError::text();
        counts.push_back(triangles->GetFeatureCount(true));
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(counts[2], counts[0] + counts[1]);
}

// Missing layers and an output that refuses features fail with a reason.
TEST_F(SkeletonOperatorsTest, RefusedRunsFailWithAReason)
{
    DataStore* source = polygons("source", {{skeletonEll(0, 0), "a"}});
    ASSERT_NE(source, nullptr);
    DataStore* readOnly = openShapefile(m_data + "/source.shp", false);
    SkeletonOpPtr<DataSkeletonLineExtract> noOutput(DataSkeletonLineExtract::create());
    noOutput->addSourceLayer(source);
    EXPECT_FALSE(noOutput->process());
    SkeletonOpPtr<DataSkeletonLineExtract> noSource(DataSkeletonLineExtract::create());
    noSource->addOutputLayer(readOnly);
    EXPECT_FALSE(noSource->process());
    SkeletonOpPtr<DataSkeletonLineExtract> refused(DataSkeletonLineExtract::create());
    refused->addSourceLayer(source);
    refused->addOutputLayer(readOnly);
    EXPECT_FALSE(refused->process());
    EXPECT_TRUE(LastError::has());
}

} // namespace
