/*
 * Gives each test a private temporary folder, writes shapefiles into it with shapelib, and opens
 * the provider's connections and stores on them. The fixture keeps every connection and store it
 * makes in two lists and releases them in TearDown, so the pointers that its helpers return are
 * borrowed. Features, schemas and geometries are instead owned by the test through unique_ptr
 * aliases whose deleters call the library's own release functions. The free helpers turn plain
 * vertex lists into rings, records and polygons and back again, so that expected values can be
 * written as literals.
 */
#ifndef VEL_SHAPESTORE_TESTS_SHAPETESTSUPPORT_H
#define VEL_SHAPESTORE_TESTS_SHAPETESTSUPPORT_H

// Fixtures of the shapefile provider's tests: a private folder per test,
// small shapefiles written with shapelib itself, and the provider's
// connection and store opened on them.

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <shapefil.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ShapeStoreTests {

using namespace Vel::StoreCore;
using namespace Vel::Geometries;

// Reads in binary so that table bytes arrive unchanged. A file that cannot be opened gives an
// empty string, the same as an empty file.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool exists(const std::string& path)
{
    // The status is taken without following links, so a symbolic link counts as existing even when
    // its target is gone.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// One part of a shape record: its vertices as x, y pairs.
using Part = std::vector<std::pair<double, double>>;

// A square ring, counter-clockwise unless clockwise is set.
inline Part square(double minX, double minY, double side, bool clockwise = false)
{
    // The first corner is repeated at the end to close the ring, making five vertices: square(4,
    // 4, 2) is (4,4) (6,4) (6,6) (4,6) (4,4). Reversing the list keeps it closed, as both ends are
    // the same corner.
    Part ring = {{minX, minY}, {minX + side, minY}, {minX + side, minY + side}, {minX, minY + side}, {minX, minY}};
    if (clockwise)
        ring = Part(ring.rbegin(), ring.rend());
    return ring;
}

// Writes a record with shapelib; no parts gives a null shape.
inline void writeRecord(SHPHandle shp, int shapeType, const std::vector<Part>& parts,
                        const std::vector<int>& partTypes = {})
{
    std::vector<double> x;
    std::vector<double> y;
    std::vector<int> starts;
    for (const Part& part : parts) {
        // A part starts at the number of vertices collected so far, so this must run before the
        // part's own vertices are added. Two squares give the starts 0 and 5.
        starts.push_back(static_cast<int>(x.size()));
        for (const auto& vertex : part) {
            x.push_back(vertex.first);
            y.push_back(vertex.second);
        }
    }
    SHPObject* object =
        parts.empty() ? SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr)
                      : SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(),
                                        partTypes.empty() ? nullptr : partTypes.data(), static_cast<int>(x.size()),
                                        x.data(), y.data(), nullptr, nullptr);
    // The index -1 appends the record. A failed ASSERT leaves just this function, so the calling
    // test goes on; the macro also requires the function to return void.
    ASSERT_GE(SHPWriteObject(shp, -1, object), 0);
    SHPDestroyObject(object);
}

class ShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place with a unique ending, so it needs a
        // writable buffer, and the finished name is then taken from that same string.
        std::string pattern = (std::filesystem::temp_directory_path() / "shapestore-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
    }

    void TearDown() override
    {
        // Stores go before the connections they are bound to, and the folder is removed last, when
        // the files in it have been closed.
        for (ShpDataStore* store : m_stores)
            store->Dispose();
        for (ShpConnection* connection : m_connections)
            connection->Dispose();
        std::filesystem::remove_all(m_folder);
    }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

    // An open connection on the ".shp"; the fixture releases it.
    ShpConnection* connect(const std::string& shpPath, bool update = false, Encoding encoding = Encoding_ASCII)
    {
        // The path, encoding and access mode are set before Open, so that the connection is opened
        // with them.
        ShpConnection* connection = new ShpConnection();
        connection->SetConnectionString(shpPath.c_str());
        connection->SetEncoding(encoding);
        connection->SetAccessUpdate(update);
        connection->Open();
        m_connections.push_back(connection);
        return connection;
    }

    // A store bound to a new connection on the ".shp"; null when binding
    // fails. The fixture releases both.
    ShpDataStore* open(const std::string& shpPath, bool update = false, Encoding encoding = Encoding_ASCII)
    {
        ShpConnection* connection = connect(shpPath, update, encoding);
        ShpDataStore* store = static_cast<ShpDataStore*>(connection->CreateDataStore());
        // The store is recorded before it is bound, so it is released with the others even when
        // binding fails and the caller receives null.
        m_stores.push_back(store);
        return store->SetConnectionLyrRef(connection, "layer") ? store : nullptr;
    }

    // Releases the stores and connections made so far (closing the files).
    void closeAll()
    {
        for (ShpDataStore* store : m_stores)
            store->Dispose();
        for (ShpConnection* connection : m_connections)
            connection->Dispose();
        // Emptying the lists keeps TearDown from disposing the same objects a second time.
        // Pointers obtained earlier from connect() and open() are invalid from here on, and a test
        // may open the files anew.
        m_stores.clear();
        m_connections.clear();
    }

    // The FIDs of one full pass.
    static std::vector<int> pass(ShpDataStore* store)
    {
        std::vector<int> fids;
        // Starts from the first record wherever an earlier read stopped; afterwards the store
        // stands at the end, so a caller needs its own ResetReading before walking again.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            fids.push_back(feature->FID());
            Feature::DestroyFeature(feature);
        }
        return fids;
    }

    // A copy of a set of the shared data in the test's folder.
    std::string copyShared(const std::string& relativeStem)
    {
        const std::filesystem::path source = std::filesystem::path(VEL_SHARED_DATA_DIR) / relativeStem;
        const std::string title = source.filename().string();
        // Companion files that the source set lacks are skipped. The extension is appended to the
        // stem, not substituted, so a dot within the stem's name does no harm.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const std::filesystem::path from = source.string() + extension;
            if (std::filesystem::exists(from)) {
                const std::filesystem::path to = path(title + extension);
                std::filesystem::copy_file(from, to);
                // The copy can take over a read-only mode from the shared data, which would stop a
                // test from opening it for update, so write permission is added to what is there.
                std::filesystem::permissions(to, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add);
            }
        }
        return path(title + ".shp");
    }

    std::string m_folder;
    std::vector<ShpConnection*> m_connections;
    std::vector<ShpDataStore*> m_stores;
};

// Owns a feature read from a store.
struct FeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<Feature, FeatureDeleter>;

// As with the other deleters here, unique_ptr does not call it for a null pointer, so an empty
// handle needs no special care.
struct SchemaDeleter {
    void operator()(FeatureSchema* schema) const { FeatureSchema::DestroyFeatureSchema(schema); }
};
using SchemaPtr = std::unique_ptr<FeatureSchema, SchemaDeleter>;

struct GeometryDeleter {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using GeometryPtr = std::unique_ptr<Geometry, GeometryDeleter>;

// A schema of the shapefile layout: FEA_UID at key 0, the given fields from
// key 1, GEOMETRY last.
inline SchemaPtr makeSchema(GeometryType type, const std::vector<Field>& fields, Encoding encoding = Encoding_UTF8)
{
    SchemaPtr schema(FeatureSchema::CreateFeatureSchema("layer"));
    schema->SetStringEncoding(encoding);
    schema->SetGeomType(type);
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    // The keys run on from the FID column, so with two fields they take 1 and 2 and GEOMETRY gets
    // 3. Each field is cloned, which leaves the caller's vector usable for another schema.
    uint64_t key = 1;
    for (const Field& field : fields)
        schema->AddField(key++, field.Clone(), true);
    schema->AddField(key, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    return schema;
}

// The first ring becomes the exterior and the others holes, in the order given; containment and
// direction are not examined, so a test can build rings that break the format's convention. An
// empty list gives null. The caller receives a raw pointer and has to wrap it or pass it on.
inline Polygon* makePolygon(const std::vector<Part>& rings)
{
    Polygon* polygon = nullptr;
    for (const Part& part : rings) {
        GeoVectorT<Point> points;
        for (const auto& vertex : part)
            points.push_back(Point(vertex.first, vertex.second));
        LinearRing* ring = GeometryFactory::createLinearRing(points);
        if (!polygon)
            polygon = GeometryFactory::createPolygon(ring, true);
        else
            polygon->addInteriorRing(ring, true);
    }
    return polygon;
}

// Keeps the stored order and the closing vertex, so comparing the result with a Part also checks
// the ring's starting point and direction.
inline std::vector<std::pair<double, double>> vertices(const LineString& line)
{
    std::vector<std::pair<double, double>> result;
    for (uint64_t i = 0; i < line.getPointsCount(); ++i)
        result.emplace_back(line.getPoint(i).getX(), line.getPoint(i).getY());
    return result;
}

}  // namespace ShapeStoreTests

#endif
