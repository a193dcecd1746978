/*
 * Gives the tests a folder that vanishes with its owner, owning pointers for geometries, and
 * ready-made schemas and connections. A typical test builds a schema with layerSchema, creates a
 * table from it, binds a store to a connection from openConnection and compares results through
 * ids. Everything defined at namespace level is inline or a class, so several test sources can
 * include it.
 */
#ifndef VEL_DBSTORE_TESTS_DBTESTSUPPORT_H
#define VEL_DBSTORE_TESTS_DBTESTSUPPORT_H

// Shared pieces of the DbStore tests: a private folder, geometries from WKT,
// blob comparison and a schema with one field of every kind.

#include <DbStore/SQLiteDBConnection.h>

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/GeometriesStream.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineStringZ.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VelDbStoreTests {

using namespace Vel;
using StoreCore::DataType;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Field;

class TempFolder {
public:
    // mkdtemp creates the folder and writes its final name over the X characters, which is why it
    // gets the string's own buffer; m_path is set only once that has worked.
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dbstore-XXXXXX").string();
        if (mkdtemp(&pattern[0]) != nullptr)
            m_path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Geometries go back through the factory and not through delete, so a GeometryPtr must hold only
// what the factory can destroy.
struct GeometryDeleter {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

inline GeometryPtr wkt(const char* text) { return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text)); }

// Equal geometries have equal blobs.
inline std::string blobOf(const Geometries::Geometry* g)
{
    // The bytes are copied by length, as a blob may contain zeros, and before FreeBlob releases
    // the buffer that GeometryToWkb handed out.
    unsigned char* blob = nullptr;
    uint64_t size = 0;
    StoreCore::GeometriesStream::GeometryToWkb(g, blob, size);
    std::string bytes(reinterpret_cast<const char*>(blob), static_cast<size_t>(size));
    StoreCore::GeometriesStream::FreeBlob(blob);
    return bytes;
}

// FEA_UID at 0, the attribute fields from 1, GEOMETRY last.
inline FeatureSchema* layerSchema(const std::vector<std::pair<const char*, DataType>>& attributes,
    Geometries::GeometryType geometryType = Geometries::GeometryType_Point)
{
    // The caller owns the schema returned. Attributes CODE and NAME, for example, give FEA_UID at
    // 0, CODE at 1, NAME at 2 and GEOMETRY at 3; tests pass these keys to AddAttribute, so a
    // change in the numbering breaks them.
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("layer");
    Field* fid = Field::CreateField("FEA_UID", "", StoreCore::DataType_Int32, 10, 0, "");
    fid->SetPrimaryKey(true);
    schema->AddField(0, fid, true);
    schema->SetFIDColumn("FEA_UID");
    uint64_t key = 1;
    for (const auto& attribute : attributes) {
        const int length = attribute.second == StoreCore::DataType_String ? 20 : 10;
        schema->AddField(key++, Field::CreateField(attribute.first, "", attribute.second, length, 0, ""), true);
    }
    // After the loop key is one past the last attribute, or 1 when there are none, which puts
    // GEOMETRY at the end.
    schema->AddField(key, Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(geometryType);
    return schema;
}

inline std::vector<int> ids(const StoreCore::StoreCoreVectorT<int>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

// An open connection; null (with a test failure) when it cannot open.
inline std::unique_ptr<DbStore::SQLiteDBConnection> openConnection(const std::string& path, bool update,
    StoreCore::Encoding encoding = StoreCore::Encoding_UTF8)
{
    std::unique_ptr<DbStore::SQLiteDBConnection> connection(new DbStore::SQLiteDBConnection());
    // Path, access and encoding are set before Open, which works with them.
    connection->SetConnectionString(path.c_str());
    connection->SetAccessUpdate(update);
    connection->SetEncoding(encoding);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. The connection is handed back either way, so a failed open is
    // seen in the test result and not in the pointer.
    EXPECT_EQ(connection->Open(), StoreCore::ConnectionState_Open) << connection->GetLastError();
    return connection;
}

} // namespace VelDbStoreTests

#endif
