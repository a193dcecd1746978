/*
 * Runs the fusion operations on copies of real road, building and parcel shapefiles and compares
 * the results with values worked out independently. Roads get their names back by key, points
 * inside buildings take the direction of the nearest road segment, and parcel areas are converted
 * into an added field. The tests write only to copies in the fixture's folder and are skipped when
 * the data or the shapefile provider is missing. Fixed feature counts guard against comparisons
 * that pass because little or nothing was compared.
 */
#include "../OverlayTestSupport.h"

#include <OverlayOps/DataSchemaModify.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/fusion/DataFusion.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;
using OverlayOps::DataFusion;

class DataFusionRealDataTest : public ProviderFolderTest {
protected:
    DataFusionRealDataTest() : ProviderFolderTest("overlayfusion-real", true) {}

    static std::filesystem::path liechtenstein()
    {
        return std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
    }

    // A writable copy of <liechtenstein>/<layer>.* named <name>.*, opened for
    // update and released at the end of the test.
    DataStore* copy(const char* layer, const std::string& name)
    {
        // A missing part makes copy_file throw and so fails the test. The permissions are replaced
        // afterwards, because a copy of a read-only file may itself be read-only and could not be
        // opened for update.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const std::filesystem::path to = std::filesystem::path(m_folder) / (name + extension);
            std::filesystem::copy_file(liechtenstein() / (std::string(layer) + extension), to);
            std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/" + name + ".shp").c_str(), true, false, DatastoreType_SHP, Encoding_UTF8));
        // Only a store that was opened goes on the release list; the caller gets null otherwise
        // and has to check for it.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The text of the field of every feature, in id order.
    static std::vector<std::string> texts(DataStore* store, const char* field)
    {
        const int key = store->GetFeatureSchema()->GetFieldIndex(field);
        std::vector<std::string> out;
        // Reading is reset before and after the loop, so the result does not depend on an earlier
        // reader and a later one starts at the first feature.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const AttributeMap& attributes = feature->Attributemap();
            // A missing attribute and an empty text both come out as "", so the comparisons do not
            // tell them apart.
            out.push_back(attributes.find(key) ? OverlayOps::variantToString(attributes.at(key)) : std::string());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }
};

// Features and geometries are given back through their own factory functions, not with plain
// delete; the deleters do this also when a failed ASSERT leaves the test early.
struct FeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<Feature, FeatureDeleter>;
struct GeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using OwnedGeometry = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

TEST_F(DataFusionRealDataTest, RoadNamesAreRestoredByOsmId)
{
    if (!m_haveShapefiles || !std::filesystem::exists(liechtenstein() / "roads.shp"))
        GTEST_SKIP() << "road data or the shapefile provider missing";
    DataStore* source = copy("roads", "roads");
    DataStore* target = copy("roads", "roads_target");
    ASSERT_TRUE(source != nullptr && target != nullptr);
    const std::vector<std::string> names = texts(source, "name");
    const std::vector<std::string> osmIds = texts(source, "osm_id");
    const size_t n = names.size();
    ASSERT_EQ(n, 2751u);

    // The target's names are emptied and its keys moved one feature on, so
    // that feature i holds the key of feature i + 1: copying by position
    // instead of by key gives other names.
    const FeatureSchema* schema = target->GetFeatureSchema();
    const int name = schema->GetFieldIndex("name");
    const int osmId = schema->GetFieldIndex("osm_id");
    // Uses the index as feature id, so ids must run from 0 to n - 1 in reading order. Feature 0
    // gets the key of feature 1, and the last one, 2750, wraps round to the key of feature 0.
    for (size_t i = 0; i < n; ++i) {
        FeaturePtr feature(target->GetFeature(static_cast<int>(i)));
        ASSERT_NE(feature, nullptr);
        feature->ChangeAttribute(name, Variant(""));
        feature->ChangeAttribute(osmId, Variant(osmIds[(i + 1) % n].c_str()));
        ASSERT_TRUE(target->UpdateFeature(feature.get()));
    }
    target->ResetReading();
    // Proves that the names are really gone; otherwise an update that did nothing could leave
    // names behind and blur the result.
    ASSERT_EQ(texts(target, "name"), std::vector<std::string>(n));

    StoreCoreVectorT<const char*> keys;
    keys.push_back("osm_id");
    StoreCoreVectorT<const char*> fields;
    fields.push_back("name");
    ASSERT_TRUE(DataFusion::dataUpdate(target, source, keys, keys, fields, fields)) << DataFusion::getMessages();

    const std::vector<std::string> restored = texts(target, "name");
    ASSERT_EQ(restored.size(), n);
    size_t named = 0;
    size_t accented = 0;
    for (size_t i = 0; i < n; ++i) {
        // Feature i now holds the key of feature i + 1 and must therefore carry that feature's
        // name.
        const std::string& expected = names[(i + 1) % n];
        EXPECT_EQ(restored[i], expected) << "feature " << i;
        named += expected.empty() ? 0 : 1;
        // A byte of 0x80 or more belongs to a multi-byte UTF-8 character. The break counts a name
        // once, however many such bytes it has.
        for (unsigned char c : expected)
            if (c >= 0x80) {
                ++accented;
                break;
            }
    }
    // The two counts show that the comparison covered real names and names outside ASCII, not just
    // empty texts.
    EXPECT_EQ(named, 1212u);
    EXPECT_EQ(accented, 247u);
}

// The start and end of one segment of a road.
struct Segment {
    Geometries::Point from;
    Geometries::Point to;
};

// Projects the point on the segment's line and clamps the position t to 0..1, so that beyond an
// end the distance to that end counts. For the segment (0 0, 10 0) and the point (13 4), t is 1.3,
// becomes 1, and the distance is 5. A segment of length 0 would divide by zero; t = 0 then gives
// the distance to its start.
double segmentDistance(const Geometries::Point& p, const Segment& s)
{
    const double dx = s.to.getX() - s.from.getX();
    const double dy = s.to.getY() - s.from.getY();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.getX() - s.from.getX()) * dx + (p.getY() - s.from.getY()) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.getX() - (s.from.getX() + t * dx), p.getY() - (s.from.getY() + t * dy));
}

TEST_F(DataFusionRealDataTest, BuildingPointsTakeTheDirectionOfTheNearestRoadSegment)
{
    if (!m_haveShapefiles || !std::filesystem::exists(liechtenstein() / "roads.shp"))
        GTEST_SKIP() << "road data or the shapefile provider missing";
    DataStore* roads = copy("roads", "roads");
    DataStore* buildings = copy("buildings", "buildings");
    ASSERT_TRUE(roads != nullptr && buildings != nullptr);

    // Every road's segments with its envelope, for the reference search.
    struct Road {
        // The feature is kept because its geometry is handed to GEOS again once the road has been
        // found nearest.
        FeaturePtr feature;
        Geometries::Envelope box;
        std::vector<Segment> segments;
    };
    std::vector<Road> allRoads;
    roads->ResetReading();
    while (Feature* feature = roads->GetNextFeature()) {
        Road road{FeaturePtr(feature), feature->GetGeometry()->getEnvelope(), {}};
        Geometries::GeoVectorT<const Geometries::LineString*> parts;
        Algorithm::GeometryUtil::getLineString(feature->GetGeometry(), parts);
        // A multi-part road contributes the segments of its parts without joining one part to the
        // next. Writing i + 1 < count instead of i < count - 1 keeps an empty part from wrapping
        // the unsigned count.
        for (const Geometries::LineString* part : parts)
            for (std::uint64_t i = 0; i + 1 < part->getPointsCount(); ++i)
                road.segments.push_back({part->getPoint(i), part->getPoint(i + 1)});
        // Pointers to roads and segments are taken in the search below, so allRoads must not grow
        // or change after this loop.
        allRoads.push_back(std::move(road));
    }
    roads->ResetReading();
    ASSERT_EQ(allRoads.size(), 2751u);

    // The interior points of the buildings within 20 m of a road, each with
    // the direction of its nearest segment where that one is nearer than any
    // other by a centimetre; the segment is the one GEOS's nearest point on
    // the nearest road lies on.
    std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    // The index 1 given to ANGLE here is the one used for writing and reading the attribute
    // further down.
    schema->AddField(1, Field::CreateField("ANGLE", "", DataType_Double, 24, 15, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_Point);
    DataStore* points = sqliteLayer("points", schema.get(), "", SpatialReferenceType_Uknown, false);
    ASSERT_NE(points, nullptr);
    const double reach = 20.0;
    std::map<int, double> expected;
    int inserted = 0;
    buildings->ResetReading();
    while (Feature* building = buildings->GetNextFeature()) {
        FeaturePtr owned(building);
        // A building without an interior point, or with a result of another type, is passed over
        // and not counted as inserted.
        OwnedGeometry inside(GeosBridge::GeometryAlgo::getInteriorPoint(building->GetGeometry()));
        if (inside == nullptr || inside->getGeometryType() != Geometries::GeometryType_Point)
            continue;
        const Geometries::Point p = *static_cast<const Geometries::Point*>(inside.get());
        const Road* nearestRoad = nullptr;
        const Segment* nearest = nullptr;
        // Both distances start at the reach, so segments 20 m away or more never count. With a
        // single segment at 12 m, best is 12 and second stays 20.
        double best = reach;
        double second = reach;
        for (const Road& road : allRoads) {
            // A cheap test first: a point more than the reach outside a road's envelope is also
            // more than that from its segments.
            if (road.box.getMinX() - reach > p.getX() || road.box.getMaxX() + reach < p.getX()
                || road.box.getMinY() - reach > p.getY() || road.box.getMaxY() + reach < p.getY())
                continue;
            for (const Segment& segment : road.segments) {
                const double d = segmentDistance(p, segment);
                // The old best moves down to second before it is replaced. Distances 9, 5, 7 give
                // best 9 and second 20, then 5 and 9, then 5 and 7.
                if (d < best) {
                    second = best;
                    best = d;
                    nearest = &segment;
                    nearestRoad = &road;
                } else if (d < second) {
                    second = d;
                }
            }
        }
        // Points near the edge of the search are left out: within it the
        // operation and the reference see the same roads.
        if (nearest == nullptr || best > reach - 0.01)
            continue;
        Feature feature(-1, "", points->GetFeatureSchema());
        // No direction is negative, so -1 marks a point the operation has not turned.
        feature.AddAttribute(1, Variant(-1.0));
        feature.SetGeometry(Geometries::GeometryFactory::createPoint(p), true);
        const int fid = points->InsertFeature(&feature);
        ASSERT_GE(fid, 0);
        ++inserted;
        // The point stays in the layer but gets no expected angle. This also leaves out points
        // nearest to a vertex shared by two segments: both are equally far away, and either
        // direction would be right.
        if (second - best < 0.01)
            continue;
        OwnedGeometry probe(Geometries::GeometryFactory::createPoint(p));
        OwnedGeometry pair(GeosBridge::GeometryAlgo::nearestPoints(probe.get(), nearestRoad->feature->GetGeometry()));
        ASSERT_NE(pair, nullptr);
        // If GEOS does not return two points, q stays at p; the distance check below then passes
        // only when the building point lies on the road.
        Geometries::Point q = p;
        if (pair->getGeometryType() == Geometries::GeometryType_MultiPoint) {
            const auto* multi = static_cast<const Geometries::MultiPoint*>(pair.get());
            ASSERT_EQ(multi->getCount(), 2u);
            // The pair follows the order of the arguments, so point 1 is the one on the road.
            q = multi->getPoint(1);
        }
        // GEOS's nearest point lies on the segment found.
        ASSERT_LT(segmentDistance(q, *nearest), 1e-6) << "building " << building->FID();
        ASSERT_NEAR(std::hypot(q.getX() - p.getX(), q.getY() - p.getY()), best, 1e-6);
        // atan2 gives -180 to 180 degrees, counted counterclockwise from east; negative values are
        // lifted by a full turn, so due south becomes 270 and not -90.
        double angle = std::atan2(nearest->to.getY() - nearest->from.getY(), nearest->to.getX() - nearest->from.getX())
            * 180.0 / M_PI;
        if (angle < 0)
            angle += 360.0;
        expected[fid] = angle;
    }
    buildings->ResetReading();
    points->ResetReading();
    ASSERT_GT(inserted, 1000);
    // At least nine tenths of the points need a clear nearest segment, or the angle comparison
    // would say little about the layer. With 2000 inserted, more than 1800 are required.
    ASSERT_GT(expected.size(), static_cast<size_t>(inserted) * 9 / 10);

    DataStore* held = points;
    ASSERT_TRUE(DataFusion::dataOrientation(roads, held, "ANGLE", reach, false, 0, 0)) << DataFusion::getMessages();
    int checked = 0;
    int turned = 0;
    points->ResetReading();
    while (Feature* feature = points->GetNextFeature()) {
        FeaturePtr owned(feature);
        const double angle = feature->Attributemap().at(1).toDouble();
        // Counted before the lookup, so points without a clear nearest segment are included: their
        // angle is not compared, but they must have been turned.
        turned += angle >= 0 ? 1 : 0;
        const auto found = expected.find(feature->FID());
        if (found == expected.end())
            continue;
        double difference = std::fabs(angle - found->second);
        // Takes the short way round, so that 359.9 and 0.1 differ by 0.2 and not by 359.8.
        difference = std::min(difference, 360.0 - difference);
        const auto* at = static_cast<const Geometries::Point*>(feature->GetGeometry());
        EXPECT_LT(difference, 1e-9) << "point " << feature->FID() << " at " << std::setprecision(12) << at->getX()
                                    << " " << at->getY() << ": " << angle << " against " << found->second;
        ++checked;
    }
    points->ResetReading();
    EXPECT_EQ(checked, static_cast<int>(expected.size()));
    // Every point within reach of a road is turned.
    EXPECT_EQ(turned, inserted);
    RecordProperty("points", inserted);
    RecordProperty("checked", checked);
}


TEST_F(DataFusionRealDataTest, ParcelAreasInHectaresGoIntoAnAddedField)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
    if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    // Copied separately from copy(), which is bound to the liechtenstein folder, requires a .cpg
    // file and opens as UTF-8.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        const std::filesystem::path target = std::filesystem::path(m_folder) / (std::string("parcely") + extension);
        std::filesystem::copy_file(data / (std::string("parcely") + extension), target);
        std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    const std::string path = m_folder + "/parcely.shp";
    DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), true, false, DatastoreType_SHP, Encoding_ASCII));
    ASSERT_NE(store, nullptr);
    m_stores.push_back(store);
    // A reference to the list entry, so that inserting the field and releasing the store work on
    // the same pointer the fixture holds.
    DataStore*& held = m_stores.back();
    std::unique_ptr<Field, void (*)(Field*)> field(Field::CreateField("HEKTARY", "", DataType_Double, 19, 6, ""),
                                                  Field::DestroyField);
    ASSERT_TRUE(OverlayOps::DataSchemaModify::dataInsertField(held, field.get()));
    // Taken again from the list entry after the insertion, so that the calls below use the pointer
    // it holds now.
    store = held;
    ASSERT_EQ(store->GetFeatureCount(true), 644);

    StoreCoreVectorT<const char*> fields;
    fields.push_back("VymeraParc");
    StoreCoreVectorT<const char*> constants;
    constants.push_back("10000");
    // The result has to be the area divided by the constant: a parcel of 25000 gets 2.5 in
    // HEKTARY.
    ASSERT_TRUE(DataFusion::dataArithmetic(store, fields, "HEKTARY", constants, 4, true));

    const FeatureSchema* schema = store->GetFeatureSchema();
    const int area = schema->GetFieldIndex("VymeraParc");
    const int hectares = schema->GetFieldIndex("HEKTARY");
    ASSERT_GE(area, 0);
    ASSERT_GE(hectares, 0);
    int checked = 0;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& attributes = feature->Attributemap();
        // Features lacking one of the two values are passed over here, but the count of 644 below
        // then fails, so none may lack them.
        if (attributes.find(area) && attributes.find(hectares)) {
            EXPECT_NEAR(attributes.at(hectares).toDouble(), attributes.at(area).toDouble() / 10000.0, 1e-6)
                << "feature " << feature->FID();
            ++checked;
        }
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(checked, 644);
    // The store is closed before another program reads the file, so the check sees what was
    // written to disk. Neither store nor schema may be used after this.
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(held, true));

    // GDAL reads the new field back from the written file.
    const std::string report = commandOutput(
        "ogrinfo -ro -q -sql \"SELECT COUNT(*) AS n FROM parcely WHERE HEKTARY * 10000 - VymeraParc BETWEEN -0.01 AND 0.01\" '"
        + path + "' 2>&1");
    // The command's error output is part of the report, so a shell that can't find ogrinfo is
    // recognised by its message. Both texts must be present; another ogrinfo error does not skip
    // and fails below.
    if (report.find("not found") != std::string::npos && report.find("ogrinfo") != std::string::npos)
        GTEST_SKIP() << "ogrinfo missing";
    // The query's margin of 0.01 matches the field's six decimals: rounding moves a value by at
    // most 0.0000005, which is 0.005 after multiplying by 10000.
    EXPECT_NE(report.find(") = 644"), std::string::npos) << report;
}

} // namespace
