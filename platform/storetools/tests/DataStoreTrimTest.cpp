/*
 * Trims a grid of nine squares kept in real layers on disk and judges the outcome by total area,
 * feature count, source ids and the files left in the folder. The fixture writes the layers from
 * WKT shapes; each test hands them to a DataStoreTrim, describes the clip region, calls beginTrim
 * and reads the targets back. A store has one reading position shared by whoever reads it, so the
 * reading helpers reset it before and after their pass. Areas are chosen so that a lost, doubled
 * or wrongly cut piece changes the sum.
 */
#include "StoreToolsTestSupport.h"

#include <StoreTools/DataStoreTrim.h>

#include <StoreCore/LastError.h>

#include <set>

namespace VelStoreToolsTests {
namespace {

using StoreTools::DataStoreTrim;

// Sends the object back through destroy, the counterpart of create, also when a failed ASSERT
// leaves the test early.
struct TrimDeleter {
    void operator()(DataStoreTrim* trim) const { DataStoreTrim::destroy(trim); }
};
using TrimPtr = std::unique_ptr<DataStoreTrim, TrimDeleter>;

StoreCoreVectorT<DataStore*> storesOf(std::initializer_list<DataStore*> stores)
{
    StoreCoreVectorT<DataStore*> list;
    for (DataStore* store : stores)
        list.push_back(store);
    return list;
}

// The ring runs counterclockwise and repeats its first point, as WKT wants a polygon ring closed.
// std::to_string writes six decimals, so finer coordinates would be lost.
std::string square(double x, double y, double side)
{
    return "POLYGON ((" + std::to_string(x) + " " + std::to_string(y) + ", " + std::to_string(x + side) + " "
        + std::to_string(y) + ", " + std::to_string(x + side) + " " + std::to_string(y + side) + ", "
        + std::to_string(x) + " " + std::to_string(y + side) + ", " + std::to_string(x) + " " + std::to_string(y)
        + "))";
}

// Sums the areas and counts the features in a single pass. Overlapping features add up twice,
// which lets the tests notice duplicated output.
double areaOf(DataStore* store, long long* count = nullptr)
{
    double area = 0;
    long long features = 0;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        area += GeosBridge::GeometryAlgo::getArea(feature->GetGeometry());
        ++features;
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    if (count != nullptr)
        *count = features;
    return area;
}

// Gives -1 for a feature without the attribute, and for every feature when the layer lacks the
// field. A missing id field therefore shows up as a single distinct value.
std::multiset<int> fieldValues(DataStore* store, const char* field)
{
    std::multiset<int> values;
    const int at = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        values.insert(at >= 0 && feature->Attributemap().find(at) ? feature->Attributemap().at(at).toInt32() : -1);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return values;
}

class DataStoreTrimTest : public StoreToolsTest {
protected:
    // Writes one layer, as a shapefile when that provider is there and as SQLite otherwise, and
    // returns null when it cannot be made, which the tests assert on. An empty list of shapes
    // makes an empty layer to serve as a target.
    DataStore* polygons(const std::string& file, const char* layer, const std::vector<std::string>& shapes,
        Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        std::unique_ptr<FeatureSchema> layerSchema(schema(type));
        const DatastoreType kind = haveShapefiles() ? DatastoreType_SHP : DatastoreType_Sqlite;
        const std::string path = m_folder + "/" + file + (kind == DatastoreType_SHP ? ".shp" : ".sqlite");
        DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(kind, path.c_str(), layer,
            layerSchema.get(), "", SpatialReferenceType_Uknown, true, false);
        if (store == nullptr)
            return nullptr;
        m_stores.push_back(store);
        // Codes count from 1 in the order of the shapes; the filter "CODE <= 3" in a later test
        // depends on this.
        int code = 1;
        for (const std::string& shape : shapes) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(code++));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(shape.c_str()), true);
            // An ASSERT cannot stand here, because it returns without a value and this function
            // returns a pointer.
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    // A 3 x 3 grid of 10 m squares from the origin.
    DataStore* grid()
    {
        // Filled row by row from the bottom, so the first three squares are those with y from 0 to
        // 10.
        std::vector<std::string> shapes;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                shapes.push_back(square(column * 10.0, row * 10.0, 10));
        return polygons("grid", "grid", shapes);
    }

    // Looks for both extensions because the kind of layer depends on the providers that were
    // built.
    bool exists(const std::string& name) const
    {
        return std::filesystem::exists(m_folder + "/" + name + ".shp")
            || std::filesystem::exists(m_folder + "/" + name + ".sqlite");
    }
};

TEST_F(DataStoreTrimTest, ASquareClipCutsTheGridInsideAndLeavesTheRestOutside)
{
    DataStore* source = grid();
    // Covers 5 to 25 on both axes, so it meets all nine squares: the middle one whole (100), four
    // edge squares by half (50 each) and four corner squares by a quarter (25 each), 400 together.
    // Were the source taken twice, the sum would be 800.
    DataStore* clip = polygons("clip", "clip", {square(5, 5, 20)});
    DataStore* inside = polygons("inside", "inside", {});
    DataStore* outside = polygons("outside", "outside", {});
    ASSERT_TRUE(source && clip && inside && outside);
    TrimPtr trim(DataStoreTrim::create());
    trim->setSourceDataStore(storesOf({source}));
    trim->addSourceDataStore(source);  // counted once
    trim->setTargertDataStore(storesOf({inside}));
    trim->setNoClipDataStore(storesOf({outside}));
    trim->setClipDataStore(clip);
    trim->setFIDIdentityFieldName("SRC_FID");
    // Nine features do not divide by four, so a short last batch has to arrive as well.
    trim->setOnceMaxCountTransfer(4);
    ASSERT_TRUE(trim->beginTrim()) << trim->error();
    DataStore* written = trim->getTargertDataStore()[0];
    long long pieces = 0;
    EXPECT_NEAR(areaOf(written, &pieces), 400.0, 1e-9);
    EXPECT_EQ(pieces, 9);
    EXPECT_NEAR(areaOf(outside), 900.0 - 400.0, 1e-9);
    // Every source feature is named by its id in the pieces made of it.
    std::multiset<int> sourceIds = fieldValues(written, "SRC_FID");
    EXPECT_EQ(std::set<int>(sourceIds.begin(), sourceIds.end()).size(), 9u);

    // Several clip polygons make one region: overlapping ones count once.
    DataStore* twoClips = polygons("two", "two", {square(5, 5, 10), square(10, 10, 10)});
    DataStore* united = polygons("united", "united", {});
    TrimPtr byTwo(DataStoreTrim::create());
    byTwo->setSourceDataStore(storesOf({source}));
    byTwo->setTargertDataStore(storesOf({united}));
    byTwo->setClipDataStore(twoClips);
    ASSERT_TRUE(byTwo->beginTrim()) << byTwo->error();
    // Two squares of 100 share the 5 by 5 corner from 10 to 15, hence 100 + 100 - 25. Clipping by
    // each polygon in turn would give 200.
    EXPECT_NEAR(areaOf(united), 175.0, 1e-9);

    // Without cutting, whole squares that meet the clip are copied and the
    // others (none here but the far corner squares meet it too) stay out.
    DataStore* whole = polygons("whole", "whole", {});
    DataStore* rest = polygons("rest", "rest", {});
    // Lies within the first grid square alone, so with cutting off that square is copied whole
    // (100) and the other eight (800) go to the rest.
    DataStore* small = polygons("small", "small", {square(1, 1, 2)});
    TrimPtr copy(DataStoreTrim::create());
    copy->setSourceDataStore(storesOf({source}));
    copy->setTargertDataStore(storesOf({whole}));
    copy->setNoClipDataStore(storesOf({rest}));
    copy->setClipDataStore(small);
    copy->setClip(false);
    ASSERT_TRUE(copy->beginTrim()) << copy->error();
    long long copied = 0, left = 0;
    EXPECT_NEAR(areaOf(whole, &copied), 100.0, 1e-9);
    EXPECT_NEAR(areaOf(rest, &left), 800.0, 1e-9);
    // Each square lands in exactly one of the two targets.
    EXPECT_EQ(copied + left, 9);
}

TEST_F(DataStoreTrimTest, EnvelopeWhereAndWindowsNarrowTheRegion)
{
    DataStore* source = grid();
    DataStore* window = polygons("window", "window", {square(0, 0, 15)});
    DataStore* target = polygons("dst", "dst", {});
    ASSERT_TRUE(source && window && target);
    TrimPtr trim(DataStoreTrim::create());
    trim->setSourceDataStore(storesOf({source}));
    trim->addFilterSelections(source, "CODE <= 3");  // the bottom row
    trim->setTargertDataStore(storesOf({target}));
    // All three limits have to hold together. Without the envelope or without the filter the area
    // would be 150, and without the window 250.
    trim->setClipEnvelope(Geometries::Envelope(5, 0, 30, 30));
    trim->setClipEnvelopeFromDataStore(storesOf({window}));
    ASSERT_TRUE(trim->beginTrim()) << trim->error();
    // Bottom row cut to x 5..15, y 0..10.
    EXPECT_NEAR(areaOf(target), 100.0, 1e-9);
}

TEST_F(DataStoreTrimTest, MultiClipAndGridWriteOneTargetPerRegion)
{
    DataStore* source = grid();
    // The clips match the first and the last grid square, so each region yields exactly 100.
    DataStore* clips = polygons("clips", "clips", {square(0, 0, 10), square(20, 20, 10)});
    DataStore* target = polygons("parts", "parts", {});
    ASSERT_TRUE(source && clips && target);
    TrimPtr trim(DataStoreTrim::create());
    trim->setSourceDataStore(storesOf({source}));
    trim->setTargertDataStore(storesOf({target}));
    trim->setClipDataStore(clips);
    trim->setMultiClip(true);
    ASSERT_TRUE(trim->beginTrim()) << trim->error();
    // The first region goes to the given target and the second to a new one with "_1" added, so
    // this one holds 100 and not 200.
    EXPECT_NEAR(areaOf(target), 100.0, 1e-9);
    ASSERT_TRUE(exists("parts_1"));
    EXPECT_FALSE(exists("parts_2"));

    DataStore* cells = polygons("cells", "cells", {});
    DataStore* gridTarget = polygons("cell", "cell", {});
    ASSERT_TRUE(cells && gridTarget);
    TrimPtr byGrid(DataStoreTrim::create());
    byGrid->setSourceDataStore(storesOf({source}));
    byGrid->setTargertDataStore(storesOf({gridTarget}));
    byGrid->setMultiGridClip(true);
    byGrid->setGridSize(3, 0);
    byGrid->setGridDataStore(cells);
    ASSERT_TRUE(byGrid->beginTrim()) << byGrid->error();
    long long cellCount = 0;
    // The grid layer receives the nine cells themselves, which tile the full extent of the source.
    EXPECT_NEAR(areaOf(cells, &cellCount), 900.0, 1e-9);
    EXPECT_EQ(cellCount, 9);
    EXPECT_NEAR(areaOf(gridTarget), 100.0, 1e-9);
    // Nine regions fill the given target and the numbered ones from 1 to 8.
    EXPECT_TRUE(exists("cell_8"));
    EXPECT_FALSE(exists("cell_9"));
}

TEST_F(DataStoreTrimTest, AFailedTrimLeavesNoTargetItMade)
{
    DataStore* source = grid();
    DataStore* clips = polygons("clips", "clips", {square(0, 0, 10), square(20, 20, 10)});
    // A point layer refuses the cut squares.
    DataStore* target = polygons("points", "points", {}, Geometries::GeometryType_Point);
    ASSERT_TRUE(source && clips && target);
    TrimPtr trim(DataStoreTrim::create());
    trim->setSourceDataStore(storesOf({source}));
    trim->setTargertDataStore(storesOf({target}));
    trim->setClipDataStore(clips);
    trim->setMultiClip(true);
    // Clears any earlier message, so that the text found below comes from this run.
    StoreCore::LastError::clear();
    EXPECT_FALSE(trim->beginTrim());
    EXPECT_NE(StoreCore::LastError::text().find("trim"), std::string::npos);
    // Neither the target for the second region nor a file under a temporary name may outlast the
    // failure.
    EXPECT_FALSE(exists("points_1"));
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        EXPECT_EQ(entry.path().filename().string().find("velstage_"), std::string::npos) << entry.path();

    // Nothing to clip by is refused by name.
    TrimPtr bare(DataStoreTrim::create());
    bare->setSourceDataStore(storesOf({source}));
    bare->setTargertDataStore(storesOf({polygons("bare", "bare", {})}));
    EXPECT_FALSE(bare->beginTrim());
    EXPECT_NE(bare->error().find("no clip region"), std::string::npos);
}

} // namespace
} // namespace VelStoreToolsTests
