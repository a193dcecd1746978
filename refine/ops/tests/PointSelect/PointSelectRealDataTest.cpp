// The grid point selector on the Liechtenstein buildings, with the land use
// as constraint layer: 100 m cells, rate 0.3. A sanitizer build reads the
// part around Vaduz.

#include "PointSelectTestSupport.h"

#include <RefineOps/PointSelect/DataGridSelector/DataGridSelector.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::DataGridSelector;

// These texts, with the geometry, identify a building when outputs are compared with the source or
// with each other.
const std::vector<std::string> kPointSelectBuildingFields = {"osm_id", "osm_way_id", "name", "building"};

// Each feature as its geometry and attribute texts, in store order.
std::vector<std::string> pointSelectRealRows(DataStore* store)
{
    // Field indices are looked up once, before the walk. A field the store lacks keeps its index
    // below zero and adds an empty text, so rows from different stores still line up part by part.
    std::vector<std::string> rows;
    std::vector<int> indexes;
    for (const std::string& field : kPointSelectBuildingFields)
        indexes.push_back(store->GetFeatureSchema()->GetFieldIndex(field.c_str()));
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::string row = wktOf(feature->GetGeometry());
        for (int index : indexes) {
            // Three cases end as an empty text: the schema lacks the field, the feature has no
            // value for it, or the value gives a null text. Building a std::string from null would
            // be undefined.
            const char* text = index >= 0 && feature->Attributemap().find(index)
                                   ? feature->Attributemap().at(index).toString()
                                   : nullptr;
            row += std::string("|") + (text != nullptr ? text : "");
        }
        rows.push_back(row);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

class PointSelectRealDataTest : public PointSelectTest {
public:
    PointSelectRealDataTest() : PointSelectTest("refineops-pointselect-data") {}

    // The caller fills in the two source layers, and run() adds the outputs, the selector and the
    // result. The layer pointers do not own their stores; only the selector is released with the
    // Run.
    struct Run {
        DataStore* buildings = nullptr;
        DataStore* landuse = nullptr;
        DataStore* buildingsOut = nullptr;
        DataStore* landuseOut = nullptr;
        std::unique_ptr<DataGridSelector> selector;
        bool selected = false;
    };

    // Has to return void, because ASSERT_TRUE leaves with a plain return. That ends only this
    // method, so the outcome is passed on in r.selected, which stays false when an output could
    // not be made.
    void run(const std::string& suffix, Run& r)
    {
        r.buildingsOut = outputOf(r.buildings, "buildings_" + suffix);
        r.landuseOut = outputOf(r.landuse, "landuse_" + suffix);
        ASSERT_TRUE(r.buildingsOut && r.landuseOut);
        r.selector.reset(DataGridSelector::create());
        // The fixed seed makes the random choice repeatable, which the comparison of the two runs
        // depends on.
        r.selector->setRandomSeed(2027u);
        r.selector->setGridSize(100.0);
        r.selector->setSelRate(0.3);
        r.selector->addSourceLayer(r.buildings, 1.0);
        // Land use is added as a source, with its own output, and below as constraint layer too.
        // Outputs follow the order of the sources, so buildings come first in both lists.
        r.selector->addSourceLayer(r.landuse, 1.0);
        r.selector->addOutputLayer(r.buildingsOut);
        r.selector->addOutputLayer(r.landuseOut);
        r.selector->addConstraintLayer(r.landuse);
        r.selected = r.selector->select();
    }
};

TEST_F(PointSelectRealDataTest, LiechtensteinBuildingsThinnedBesideTheLandUse)
{
    const char* window = liechtensteinTestWindow();
    if (!copySharedLayer("liechtenstein", "buildings", window) || !copySharedLayer("liechtenstein", "landuse", window))
        GTEST_SKIP() << "the Liechtenstein layers are not there";
    Run first;
    first.buildings = openShapefile(m_data + "/buildings.shp");
    first.landuse = openShapefile(m_data + "/landuse.shp");
    ASSERT_TRUE(first.buildings && first.landuse);
    // The time is only printed. No limit is set on it, as it depends on the machine and on the
    // window read.
    const auto started = std::chrono::steady_clock::now();
    run("a", first);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(first.selected) << LastError::text();

    const int sources = first.buildings->GetFeatureCount(true);
    const int kept = first.buildingsOut->GetFeatureCount(true);
    const int quota = first.selector->getGridSelNum();
    const int columns = first.selector->getGridWidthNum();
    const int rows = first.selector->getGridHeightNum();
    std::cout << "buildings " << sources << ", kept " << kept << " on " << columns << " x " << rows
              << " cells of quota " << quota << ", " << seconds << " s\n";
    EXPECT_GT(kept, 0);
    // Keeping everything would satisfy most of the checks below, so the test first makes sure that
    // some buildings were dropped and some kept.
    EXPECT_LT(kept, sources);

    // One ordinary layer and no scale bits: a cell keeps at most q.
    Geometries::Envelope extent = first.buildings->GetExtent(false);
    extent.expandToInclude(first.landuse->GetExtent(false));
    // The cell size comes from the joint extent of both layers and the selector's own counts, not
    // from the 100 m asked for. If 1050 m were split into 10 columns, a cell would be 105 m wide,
    // and counting by 100 m would put buildings in the wrong cells.
    const double w = extent.getWidth() / columns;
    const double h = extent.getHeight() / rows;
    std::map<std::pair<int, int>, int> perCell;
    first.buildingsOut->ResetReading();
    while (Feature* feature = first.buildingsOut->GetNextFeature()) {
        // A building counts for the one cell that holds its interior point, even when its outline
        // crosses into others. The extracted point is a new geometry, owned by GeometryPtr.
        GeometryPtr point(Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(
            feature->GetGeometry(), true));
        const auto* p = dynamic_cast<const Geometries::Point*>(point.get());
        if (p != nullptr) {
            // A point on the upper edge of the extent would get an index one too high: with 10
            // columns it computes 10 and is brought back to 9, the last column.
            const int i = std::min(columns - 1, static_cast<int>((p->getX() - extent.getMinX()) / w));
            const int j = std::min(rows - 1, static_cast<int>((p->getY() - extent.getMinY()) / h));
            ++perCell[{i, j}];
        }
        Feature::DestroyFeature(feature);
    }
    first.buildingsOut->ResetReading();
    int fullest = 0;
    for (const auto& cell : perCell)
        fullest = std::max(fullest, cell.second);
    EXPECT_LE(fullest, quota);

    // The constraint layer whole; every kept building one of the sources.
    EXPECT_EQ(first.landuseOut->GetFeatureCount(true), first.landuse->GetFeatureCount(true));
    // A count of exactly 1 asks for two things: the kept building is found unchanged among the
    // sources, and its key is unique there.
    const std::multiset<std::string> sourceKeys = featureKeysOf(first.buildings, kPointSelectBuildingFields);
    for (const std::string& key : featureKeysOf(first.buildingsOut, kPointSelectBuildingFields))
        EXPECT_EQ(sourceKeys.count(key), 1u) << key;

    // One seed, one result.
    Run second;
    // Both runs read the same open source stores and differ only in their outputs, so a difference
    // can come only from the selection. The rows are compared in store order, not as sets.
    second.buildings = first.buildings;
    second.landuse = first.landuse;
    run("b", second);
    ASSERT_TRUE(second.selected) << LastError::text();
    EXPECT_EQ(pointSelectRealRows(second.buildingsOut), pointSelectRealRows(first.buildingsOut));

    const std::vector<std::pair<DataStore*, std::string>> outputs = {
        {first.buildingsOut, "buildings_a"}, {first.landuseOut, "landuse_a"}, {second.buildingsOut, "buildings_b"}};
    // Counts are taken while the stores are open. After releaseAll() the pointers in outputs must
    // not be used, and the loop below reads only the names.
    std::vector<long> counts;
    for (const auto& output : outputs)
        counts.push_back(output.first->GetFeatureCount(true));
    releaseAll();
    for (std::size_t k = 0; k < outputs.size(); ++k)
        EXPECT_EQ(ogrFeatureCount(m_data + "/" + outputs[k].second + ".shp", outputs[k].second), counts[k])
            << outputs[k].second;
}

} // namespace
