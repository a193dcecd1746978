/*
 * Checks two point conflict solvers on real building points, with expectations on counts and
 * distances and not on fixed coordinates. The fixture turns building polygons into two point
 * layers, stored both as shapefiles and in a GeoPackage, and the test parameter picks which of the
 * two is read. Each test runs its solver twice into separate folders, reads the written rows back,
 * checks attributes, distances and file contents, and requires fewer conflicts than before. The
 * rows of both runs are kept in memory and must agree exactly at the end.
 */
#include "../RefineOpsTestSupport.h"
#include "ConflictTestSupport.h"

#include <RefineOps/Conflict/PointConflictSolver.h>
#include <RefineOps/Conflict/PointPolygonConflictSolver.h>

#include <Algorithm/index/RTree.h>
#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The interior points of the Liechtenstein buildings in two point layers
// (residential buildings and the others), read from shapefiles and from a
// GeoPackage: their symbols moved apart at 1:25,000, and moved off the
// land-use polygons.

namespace {

using namespace RefineOpsTestSupport;
using ConflictTestSupport::ConflictRow;
using ConflictTestSupport::conflictRowsOf;
using Vel::RefineOps::PointConflictSolver;
using Vel::RefineOps::PointPolygonConflictSolver;

// Scale denominator. A symbol size in millimetres times this times 0.001 gives ground metres, so 2
// mm become 50 m.
const double kPointRealScale = 25000.0;
// The order matters: SetUp sorts the buildings by the text at index 2, the building field. The
// same list is the schema of the point layers and the set of texts compared later.
const std::vector<std::string> kPointRealFields = {"osm_id", "osm_way_id", "building"};

// The key of a row: its attribute texts.
std::string pointRealKey(const ConflictRow& row)
{
    // The separator in front of each text keeps rows apart whose texts would otherwise run
    // together, such as "1", "23" and "12", "3".
    std::string key;
    for (const std::string& text : row.texts)
        key += "|" + text;
    return key;
}

// The number of boxes round the points that cross the boundary of one of
// the polygons (GEOS, prepared boundaries).
class PointRealBoundaries {
public:
    // Reads the polygons once and keeps its own GEOS copies, so the features can be destroyed at
    // once. Polygons that GEOS cannot read or give a boundary for are left out.
    explicit PointRealBoundaries(DataStore* polygons)
    {
        polygons->ResetReading();
        while (Feature* feature = polygons->GetNextFeature()) {
            GEOSGeometry* g = m_geos.read(wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
            if (g == nullptr)
                continue;
            GEOSGeometry* boundary = GEOSBoundary_r(m_geos.context, g);
            GEOSGeom_destroy_r(m_geos.context, g);
            if (boundary == nullptr)
                continue;
            m_boundaries.push_back(boundary);
        }
        polygons->ResetReading();
        // Position k means the same polygon in m_boundaries, in m_prepared and in the tree, so the
        // three have to be filled in the same order. The tree stores just the number k, packed
        // into the item pointer.
        for (GEOSGeometry* boundary : m_boundaries)
            m_prepared.push_back(GEOSPrepare_r(m_geos.context, boundary));
        m_tree = GEOSSTRtree_create_r(m_geos.context, 10);
        for (std::size_t k = 0; k < m_boundaries.size(); ++k)
            GEOSSTRtree_insert_r(m_geos.context, m_tree, m_boundaries[k], reinterpret_cast<void*>(k));
    }
    ~PointRealBoundaries()
    {
        // The tree and the prepared geometries refer to the boundaries, so the boundaries are
        // destroyed last.
        GEOSSTRtree_destroy_r(m_geos.context, m_tree);
        for (const GEOSPreparedGeometry* prepared : m_prepared)
            GEOSPreparedGeom_destroy_r(m_geos.context, prepared);
        for (GEOSGeometry* boundary : m_boundaries)
            GEOSGeom_destroy_r(m_geos.context, boundary);
    }
    // The members are raw GEOS handles freed by the destructor; a copy would free them a second
    // time.
    PointRealBoundaries(const PointRealBoundaries&) = delete;
    PointRealBoundaries& operator=(const PointRealBoundaries&) = delete;

    // Counts boxes, not polygons: a box that meets three boundaries adds 1. Since boundaries are
    // tested and not areas, a box wholly inside a polygon adds nothing, while one that merely
    // touches the outline does. hx and hy are half sizes.
    std::size_t crossings(const std::vector<ConflictRow>& rows, double hx, double hy)
    {
        std::size_t count = 0;
        for (const ConflictRow& row : rows) {
            // Rows that are not points carry NaN in both coordinates, so checking x is enough.
            if (std::isnan(row.x))
                continue;
            GEOSGeometry* box =
                GEOSGeom_createRectangle_r(m_geos.context, row.x - hx, row.y - hy, row.x + hx, row.y + hy);
            // GEOS takes a plain function pointer, so the lambda cannot capture anything; what it
            // needs travels through this struct as user data.
            struct Query {
                PointRealBoundaries* self;
                GEOSGeometry* box;
                bool hit;
            } query{this, box, false};
            GEOSSTRtree_query_r(
                m_geos.context, m_tree, box,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    const auto k = reinterpret_cast<std::size_t>(item);
                    // The tree reports candidates by their envelopes only, and this is the exact
                    // test. The query runs on after a hit, so the flag spares the remaining tests.
                    // Comparing with 1 keeps the GEOS error value 2 from counting as a hit.
                    if (!q->hit && GEOSPreparedIntersects_r(q->self->m_geos.context, q->self->m_prepared[k], q->box) == 1)
                        q->hit = true;
                },
                &query);
            count += query.hit ? 1 : 0;
            GEOSGeom_destroy_r(m_geos.context, box);
        }
        return count;
    }

private:
    GeosSession m_geos;
    std::vector<GEOSGeometry*> m_boundaries;
    std::vector<const GEOSPreparedGeometry*> m_prepared;
    GEOSSTRtree* m_tree = nullptr;
};

// The parameter chooses the input format: false reads the shapefiles, true the GeoPackage. Both
// hold the same points, and the outputs are shapefiles either way.
class PointConflictRealDataTest : public RefineOpsFolderTest, public ::testing::WithParamInterface<bool> {
public:
    PointConflictRealDataTest() : RefineOpsFolderTest("refineops-pointreal") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        ASSERT_FALSE(HasFatalFailure());
        if (!copySharedLayer("liechtenstein", "buildings", liechtensteinTestWindow())
            || !copySharedLayer("liechtenstein", "landuse", liechtensteinTestWindow()))
            GTEST_SKIP() << "the Liechtenstein layers are not there";
        // The interior point of every building, residential ones apart.
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        ASSERT_NE(buildings, nullptr);
        std::vector<TextRow> residential;
        std::vector<TextRow> others;
        // Looked up once for all features. A field that the layer lacks has a negative index and
        // yields empty texts below.
        std::vector<int> indexes;
        for (const std::string& field : kPointRealFields)
            indexes.push_back(buildings->GetFeatureSchema()->GetFieldIndex(field.c_str()));
        buildings->ResetReading();
        while (Feature* feature = buildings->GetNextFeature()) {
            TextRow row;
            GeometryPtr point(Vel::GeosBridge::GeometryAlgo::getInteriorPoint(feature->GetGeometry()));
            row.wkt = wktOf(point.get());
            for (int index : indexes) {
                const char* text = index >= 0 && feature->Attributemap().find(index)
                                       ? feature->Attributemap().at(index).toString()
                                       : nullptr;
                row.texts.push_back(text != nullptr ? text : "");
            }
            Feature::DestroyFeature(feature);
            // A building for which no interior point was found is dropped from both layers.
            if (row.wkt.empty())
                continue;
            (row.texts[2] == "residential" || row.texts[2] == "house" ? residential : others).push_back(row);
        }
        // The tests work on both layers, so neither may come out empty.
        ASSERT_FALSE(residential.empty());
        ASSERT_FALSE(others.empty());
        textLayer("residential", Geometries::GeometryType_Point, kPointRealFields, residential);
        textLayer("others", Geometries::GeometryType_Point, kPointRealFields, others);
        // The stores are released before ogr2ogr, a separate process, reads their files. sources()
        // opens the layers afresh for each run.
        releaseAll();
        m_gpkg = m_folder + "/points.gpkg";
        // The first layer creates the GeoPackage; for the second the file exists, and -update adds
        // the layer to it.
        for (const char* layer : {"residential", "others"})
            commandOutput("ogr2ogr -q " + std::string(std::filesystem::exists(m_gpkg) ? "-update " : "") + "-f GPKG '"
                          + m_gpkg + "' '" + m_data + "/" + layer + ".shp' -nln " + layer + " 2>&1");
        // The output of ogr2ogr is not looked at, so this count is what reveals a failed
        // conversion of the residential layer.
        ASSERT_EQ(ogrFeatureCount(m_gpkg, "residential"), static_cast<long>(residential.size()));
    }

    // The order is fixed, residential first and the others second. The tests use the position as
    // layer number, in output names and as the priority value.
    std::vector<DataStore*> sources()
    {
        std::vector<DataStore*> stores;
        for (const char* layer : {"residential", "others"})
            stores.push_back(GetParam() ? openDatabaseLayer(m_gpkg, layer)
                                        : openShapefile(m_data + "/" + std::string(layer) + ".shp"));
        return stores;
    }

    // A new output shapefile after the source, at <folder>/<run>/<name>.shp.
    DataStore* output(DataStore* source, const std::string& run, const std::string& name)
    {
        std::filesystem::create_directories(m_folder + "/" + run);
        return emptyLike(source, m_folder + "/" + run + "/" + name + ".shp");
    }

    // Counts the features through OGR and not through the library's own reader. The layer of a
    // shapefile is named after the file without its extension.
    static void expectReadable(const std::string& path, std::size_t count)
    {
        EXPECT_EQ(ogrFeatureCount(path, std::filesystem::path(path).stem().string()), static_cast<long>(count)) << path;
    }

    std::string m_gpkg;
};

TEST_P(PointConflictRealDataTest, BuildingSymbolsAreMovedApartWithinTheirRadius)
{
    // Ground sizes at 1:25,000: the symbol side is 2 * 25000 * 0.001 = 50 and the removal radius 3
    // * 25000 * 0.001 = 75.
    const double side = 2.0 * kPointRealScale * 0.001;
    const double radius = 3.0 * kPointRealScale * 0.001;
    std::vector<std::vector<ConflictRow>> runs[2];
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string run = "symbols" + std::to_string(attempt);
        std::vector<DataStore*> in = sources();
        ASSERT_NE(in[0], nullptr);
        ASSERT_NE(in[1], nullptr);
        ConflictTestSupport::ConflictOperatorPtr<PointConflictSolver> solver(PointConflictSolver::create());
        std::vector<DataStore*> visible;
        std::vector<DataStore*> hidden;
        for (std::size_t n = 0; n < in.size(); ++n) {
            solver->addSourceLayer(in[n]);
            visible.push_back(output(in[n], run, "visible" + std::to_string(n)));
            hidden.push_back(output(in[n], run, "hidden" + std::to_string(n)));
            solver->addVisibleOutputLayer(visible.back());
            solver->addInvisibleOutputLayer(hidden.back());
            solver->setPrior(in[n], static_cast<double>(n));
            solver->setSymbolSize(in[n], side, side);
            solver->setRemoveRadius(in[n], radius);
        }
        // The three steps build on each other: the labels are built from the layers and settings
        // above, then worked on, then written to the output layers.
        ASSERT_TRUE(solver->buildPointLabel()) << LastError::text();
        solver->dealProcess();
        ASSERT_TRUE(solver->exportResultData()) << LastError::text();

        std::vector<ConflictRow> inputs;
        std::vector<ConflictRow> shown;
        for (std::size_t n = 0; n < in.size(); ++n) {
            const std::vector<ConflictRow> before = conflictRowsOf(in[n], kPointRealFields);
            const std::vector<ConflictRow> after = conflictRowsOf(visible[n], kPointRealFields);
            const std::vector<ConflictRow> off = conflictRowsOf(hidden[n], kPointRealFields);
            inputs.insert(inputs.end(), before.begin(), before.end());
            shown.insert(shown.end(), after.begin(), after.end());
            // Every input point written once, with its attributes.
            std::multiset<std::string> expected;
            // Holds pointers into before, which must therefore stay unchanged while this map is in
            // use.
            std::map<std::string, const ConflictRow*> from;
            for (const ConflictRow& row : before) {
                expected.insert(pointRealKey(row));
                from[pointRealKey(row)] = &row;
            }
            // Visible and hidden rows together must give back the input. Multisets compare the
            // number of copies too, so a lost point and one written to both outputs are each
            // noticed.
            std::multiset<std::string> written;
            for (const auto* rows : {&after, &off})
                for (const ConflictRow& row : *rows)
                    written.insert(pointRealKey(row));
            EXPECT_EQ(written, expected) << "layer " << n;
            std::size_t farther = 0;
            for (const ConflictRow& row : after) {
                const auto source = from.find(pointRealKey(row));
                // The small allowance keeps rounding in the coordinates from failing a point that
                // was moved by the full radius.
                if (source != from.end()
                    && std::hypot(row.x - source->second->x, row.y - source->second->y) > radius + 1e-6)
                    ++farther;
            }
            EXPECT_EQ(farther, 0u) << "layer " << n;
            for (DataStore* store : {visible[n], hidden[n]})
                EXPECT_EQ(firstInvalidGeometry(store), "");
            expectReadable(m_folder + "/" + run + "/visible" + std::to_string(n) + ".shp", after.size());
            expectReadable(m_folder + "/" + run + "/hidden" + std::to_string(n) + ".shp", off.size());
            // Visible rows, then hidden rows, for each layer in turn. Both runs fill their lists
            // in this order, which lets the comparison at the end go by position.
            runs[attempt].push_back(after);
            runs[attempt].push_back(off);
        }
        // The function takes half sizes: with 25 each way, two symbols overlap when their centres
        // are less than 50 apart in x and in y. The rows of both layers are counted together, so
        // overlaps between the layers are included.
        const std::size_t overlapsBefore = ConflictTestSupport::conflictBoxOverlaps(inputs, side / 2, side / 2);
        const std::size_t overlapsAfter = ConflictTestSupport::conflictBoxOverlaps(shown, side / 2, side / 2);
        RecordProperty("overlaps_before", std::to_string(overlapsBefore));
        RecordProperty("overlaps_after", std::to_string(overlapsAfter));
        std::printf("[ points ] %zu points, %zu visible; overlapping box pairs %zu before, %zu after\n", inputs.size(),
                    shown.size(), overlapsBefore, overlapsAfter);
        // Fewer overlaps are required, not none. Hidden points are missing from the second count,
        // so hiding lowers it as well as moving does.
        EXPECT_LT(overlapsAfter, overlapsBefore);
        // The solver was given pointers to the stores, so it goes before they are released.
        solver.reset();
        releaseAll();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t k = 0; k < runs[0].size(); ++k) {
        ASSERT_EQ(runs[0][k].size(), runs[1][k].size());
        for (std::size_t i = 0; i < runs[0][k].size(); ++i) {
            // Compared without a tolerance, since the same input must give the same coordinates.
            // NaN equals nothing, so a row that is not a point would fail here as well.
            EXPECT_EQ(runs[0][k][i].x, runs[1][k][i].x);
            EXPECT_EQ(runs[0][k][i].y, runs[1][k][i].y);
            EXPECT_EQ(runs[0][k][i].texts, runs[1][k][i].texts);
        }
    }
}

TEST_P(PointConflictRealDataTest, BuildingSymbolsAreMovedOffTheLandUseBoundaries)
{
    // Half the symbol side, 25. The longest move accepted is twice the half diagonal, 2 *
    // hypot(25, 25), about 70.7.
    const double half = 0.5 * 2.0 * kPointRealScale * 0.001;
    const double reach = 2.0 * std::hypot(half, half);
    std::vector<std::vector<ConflictRow>> runs[2];
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string run = "landuse" + std::to_string(attempt);
        std::vector<DataStore*> in = sources();
        DataStore* landuse = openShapefile(m_data + "/landuse.shp");
        ASSERT_NE(in[0], nullptr);
        ASSERT_NE(in[1], nullptr);
        ASSERT_NE(landuse, nullptr);
        ConflictTestSupport::ConflictOperatorPtr<PointPolygonConflictSolver> solver(
            PointPolygonConflictSolver::create());
        for (std::size_t n = 0; n < in.size(); ++n) {
            solver->addPointSymbol(in[n], half, half);
            solver->addSourcePointLayer(in[n]);
            // Sources and results are added in the same order, and the checks below take
            // results[n] as the output of in[n].
            solver->addResultLayer(output(in[n], run, "result" + std::to_string(n)));
        }
        solver->addRestrictPolygonLayer(landuse);
        solver->setUnifyPointSymbolX(half);
        solver->setUnifyPointSymbolY(half);
        solver->setFlagField("FlagID");
        ASSERT_TRUE(solver->process()) << LastError::text();
        PointPolygonConflictSolver::StoreList results;
        solver->getDstDataStore(results);
        ASSERT_EQ(results.size(), 2u);
        // The solver may hand back stores that the fixture does not hold yet. Those are passed to
        // keep(), and the ones it already holds are not added a second time.
        for (DataStore*& store : results)
            if (std::find(m_stores.begin(), m_stores.end(), store) == m_stores.end())
                keep(store);

        PointRealBoundaries boundaries(landuse);
        std::size_t crossingBefore = 0;
        std::size_t crossingAfter = 0;
        std::size_t movedCount = 0;
        for (std::size_t n = 0; n < in.size(); ++n) {
            std::vector<std::string> fields = kPointRealFields;
            const std::vector<ConflictRow> before = conflictRowsOf(in[n], fields);
            // Added only after the source rows are read, as the flag is a field of the result. It
            // ends up as the last text of each result row.
            fields.push_back("FlagID");
            const std::vector<ConflictRow> after = conflictRowsOf(results[n], fields);
            // The loop below indexes both lists with one counter, so a difference in size has to
            // stop the test here.
            ASSERT_EQ(after.size(), before.size());
            crossingBefore += boundaries.crossings(before, half, half);
            crossingAfter += boundaries.crossings(after, half, half);
            // Written in source order: row i is source row i.
            std::size_t farther = 0;
            std::size_t wrongFlag = 0;
            for (std::size_t i = 0; i < after.size(); ++i) {
                // All texts but the last, the flag, must equal those of the source row.
                EXPECT_EQ(std::vector<std::string>(after[i].texts.begin(), after[i].texts.end() - 1), before[i].texts);
                const double moved = std::hypot(after[i].x - before[i].x, after[i].y - before[i].y);
                farther += moved > reach + 1e-6 ? 1 : 0;
                // The flag must be "1" exactly when the point moved. A point that stayed but is
                // flagged counts as wrong, and so does one that moved by 3 with another flag
                // value.
                wrongFlag += (moved > 0.0) != (after[i].texts.back() == "1") ? 1 : 0;
                movedCount += moved > 0.0 ? 1 : 0;
            }
            EXPECT_EQ(farther, 0u) << "layer " << n;
            EXPECT_EQ(wrongFlag, 0u) << "layer " << n;
            EXPECT_EQ(firstInvalidGeometry(results[n]), "");
            expectReadable(m_folder + "/" + run + "/result" + std::to_string(n) + ".shp", after.size());
            runs[attempt].push_back(after);
        }
        std::printf("[ points ] boxes crossing a land-use boundary %zu before, %zu after; %zu moved\n",
                    crossingBefore, crossingAfter, movedCount);
        EXPECT_LT(crossingAfter, crossingBefore);
        solver.reset();
        releaseAll();
    }
    // Each run stored one list per layer, in layer order, so equal positions belong to the same
    // layer.
    for (std::size_t k = 0; k < runs[0].size(); ++k) {
        ASSERT_EQ(runs[0][k].size(), runs[1][k].size());
        for (std::size_t i = 0; i < runs[0][k].size(); ++i) {
            EXPECT_EQ(runs[0][k][i].x, runs[1][k][i].x);
            EXPECT_EQ(runs[0][k][i].y, runs[1][k][i].y);
            EXPECT_EQ(runs[0][k][i].texts, runs[1][k][i].texts);
        }
    }
}

// Runs both tests once per input format; the last argument puts the format's name into the test
// name in place of a number.
INSTANTIATE_TEST_SUITE_P(Stores, PointConflictRealDataTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("GeoPackage") : std::string("Shapefiles");
                         });

} // namespace
