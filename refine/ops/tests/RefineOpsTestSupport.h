#pragma once

// What the RefineOps tests share: a private folder with a provider registry
// naming the shapefile and SQLite providers, line layers made from WKT the
// way the system makes them, shared layers copied into the folder (as
// shapefiles, or into a GeoPackage), outputs staged as the mission handlers
// stage them, and the judges of written layers: ogrinfo and GEOSisValid.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>
#include <StoreTools/StagedOutput.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace RefineOpsTestSupport {

using namespace Vel;
using namespace Vel::StoreCore;

struct GeometryDeleter {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

inline GeometryPtr wkt(const std::string& text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()));
}

// The line parts of a geometry (a line, or the lines of a collection, in
// order); they point into the geometry.
inline std::vector<const Geometries::LineString*> linePartsOf(const Geometries::Geometry* geometry)
{
    std::vector<const Geometries::LineString*> lines;
    if (geometry == nullptr)
        return lines;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
        lines.push_back(static_cast<const Geometries::LineString*>(geometry));
    } else if (const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry)) {
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            for (const Geometries::LineString* line : linePartsOf(collection->getGeometry(i)))
                lines.push_back(line);
    }
    return lines;
}

inline std::string wktOf(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return std::string();
    char* text = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
    std::string out = text != nullptr ? text : "";
    GeosBridge::GeometryAlgo::freeBuffer(text);
    return out;
}

// FEA_UID, CODE (Int32), GEOMETRY of the type.
inline FeatureSchema* codeSchema(Geometries::GeometryType type)
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

// The standard output of a shell command; empty when it cannot be started.
inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t read = 0;
        while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        pclose(pipe);
    }
    return output;
}

// Every file of a folder (recursively) with its bytes.
inline std::map<std::string, std::string> folderBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[std::filesystem::relative(entry.path(), folder).string()] = bytes.str();
    }
    return files;
}

// The ".shp" files of a folder, by name.
inline std::vector<std::string> shapefilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".shp")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The features of a store: FID -> geometry WKT, and FID -> CODE (when the
// store has that field).
struct StoreContent {
    std::map<int, std::string> geometries;
    std::map<int, int> codes;
    std::vector<GeometryPtr> owned;
};

inline StoreContent contentOf(DataStore* store)
{
    StoreContent content;
    store->ResetReading();
    const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
    while (Feature* feature = store->GetNextFeature()) {
        const Geometries::Geometry* g = feature->GetGeometry();
        content.geometries[feature->FID()] = wktOf(g);
        if (code >= 0 && feature->Attributemap().find(code))
            content.codes[feature->FID()] = static_cast<int>(feature->Attributemap().at(code).toDouble());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return content;
}

// The window of the Liechtenstein layers a data test reads ("xmin ymin xmax
// ymax"): a sanitizer build reads the part around Vaduz, others all.
// GCC tells of the address sanitizer by a macro, Clang through
// __has_feature only.
#if defined(__SANITIZE_ADDRESS__)
#define VEL_REFINEOPS_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_REFINEOPS_TESTS_SANITIZED 1
#endif
#endif
inline const char* liechtensteinTestWindow()
{
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
    return "538000 5216000 543000 5222000";
#else
    return "";
#endif
}

// The paths as the path forms take them (pointing into the given texts).
inline StoreCoreVectorT<const char*> pathListOf(const std::vector<std::string>& paths)
{
    StoreCoreVectorT<const char*> list;
    for (const std::string& path : paths)
        list.push_back(path.c_str());
    return list;
}

// The features of a store by the text values of the named fields (joined
// by "|"), one entry per feature.
inline std::multiset<std::string> featureKeysOf(DataStore* store, const std::vector<std::string>& fields)
{
    std::multiset<std::string> keys;
    std::vector<int> indexes;
    for (const std::string& field : fields)
        indexes.push_back(store->GetFeatureSchema()->GetFieldIndex(field.c_str()));
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::string key;
        for (int index : indexes) {
            key += "|";
            if (index >= 0 && feature->Attributemap().find(index)) {
                // A value without a text form (a number field) reads as empty.
                const char* text = feature->Attributemap().at(index).toString();
                key += text != nullptr ? text : "";
            }
        }
        keys.insert(key);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return keys;
}

// A written feature of the shared OpenStreetMap layers: its geometry WKT,
// its osm_id and the text of one further field (empty when missing).
struct OsmFeature {
    std::string wkt;
    std::string field;
    std::string osmId;
};

inline std::vector<OsmFeature> osmFeatures(DataStore* store, const char* field)
{
    std::vector<OsmFeature> features;
    const int key = field != nullptr ? store->GetFeatureSchema()->GetFieldIndex(field) : -1;
    const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        OsmFeature f;
        f.wkt = wktOf(feature->GetGeometry());
        for (const auto& pair : {std::make_pair(key, &f.field), std::make_pair(osm, &f.osmId)})
            if (pair.first >= 0 && feature->Attributemap().find(pair.first)) {
                const char* text = feature->Attributemap().at(pair.first).toString();
                *pair.second = text != nullptr ? text : "";
            }
        features.push_back(f);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return features;
}

// Whether GEOS finds every geometry of the store valid; the WKT of the
// first that is not otherwise.
inline std::string firstInvalidGeometry(DataStore* store)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    std::string invalid;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const std::string text = wktOf(feature->GetGeometry());
        Feature::DestroyFeature(feature);
        if (!invalid.empty())
            continue;
        GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, text.c_str());
        if (g == nullptr || GEOSisValid_r(context, g) != 1)
            invalid = text.empty() ? std::string("(no geometry)") : text;
        if (g != nullptr)
            GEOSGeom_destroy_r(context, g);
    }
    store->ResetReading();
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return invalid;
}

// GEOS on one thread for one test: WKT read, lengths measured.
struct GeosSession {
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    GeosSession() = default;
    GeosSession(const GeosSession&) = delete;
    GeosSession& operator=(const GeosSession&) = delete;
    ~GeosSession()
    {
        GEOSWKTReader_destroy_r(context, reader);
        GEOS_finish_r(context);
    }
    GEOSGeometry* read(const std::string& text) { return GEOSWKTReader_read_r(context, reader, text.c_str()); }
    // WKT with every digit that reads back to the same coordinates.
    std::string write(const GEOSGeometry* g)
    {
        GEOSWKTWriter* writer = GEOSWKTWriter_create_r(context);
        GEOSWKTWriter_setRoundingPrecision_r(context, writer, 17);
        GEOSWKTWriter_setTrim_r(context, writer, 1);
        char* text = GEOSWKTWriter_write_r(context, writer, g);
        std::string out = text != nullptr ? text : "";
        GEOSFree_r(context, text);
        GEOSWKTWriter_destroy_r(context, writer);
        return out;
    }
    double length(const std::string& text)
    {
        GEOSGeometry* g = read(text);
        double value = 0;
        if (g != nullptr)
            GEOSLength_r(context, g, &value);
        GEOSGeom_destroy_r(context, g);
        return value;
    }
};

// The same under the name the road-shape tests use.
using TestGeos = GeosSession;

// The store that adding a field put in place of before (which is gone)
// takes its place among the test's stores.
inline DataStore* adoptReplacedIn(std::vector<DataStore*>& stores, DataStore* before, DataStore* after)
{
    std::replace(stores.begin(), stores.end(), before, after);
    return after;
}


// A private folder "<prefix>-XXXXXX" with its provider registry; the stores
// in m_stores are released, and the folder removed, at the end of the test.
class RefineOpsFolderTest : public ::testing::Test {
public:
    explicit RefineOpsFolderTest(const char* prefix) : m_prefix(prefix) {}

    static std::string libraryFolder() { return std::filesystem::path(VEL_DBSTORE_PATH).parent_path().string(); }

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (m_prefix + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        m_data = m_folder + "/data";
        std::filesystem::create_directory(m_data);
        std::ofstream(m_folder + "/dataproviders.xml")
            << "<FeatureProviderRegistry>\n"
            << entry("StoreCore.Sqlite.1.0", VEL_DBSTORE_PATH)
            << entry("StoreCore.SHP.1.0", libraryFolder() + "/libShapeStore.so") << "</FeatureProviderRegistry>\n";
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName((m_folder + "/dataproviders.xml").c_str());
    }

    void TearDown() override
    {
        releaseAll();
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    void releaseAll()
    {
        for (DataStore*& store : m_stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        m_stores.clear();
    }

    static std::string entry(const std::string& name, const std::string& path)
    {
        return "\t<FeatureProvider>\n\t\t<Name>" + name + "</Name>\n\t\t<LibraryPath>" + path
            + "</LibraryPath>\n\t</FeatureProvider>\n";
    }

    DataStore* keep(DataStore* store)
    {
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // A new shapefile line layer (CODE field) at <data>/<name>.shp holding
    // the lines, FIDs from 0 in order, CODE = code base + index.
    DataStore* lineLayer(const std::string& name, const std::vector<std::string>& lines, int codeBase = 0)
    {
        std::vector<std::pair<int, std::string>> coded;
        for (size_t i = 0; i < lines.size(); ++i)
            coded.emplace_back(codeBase + static_cast<int>(i), lines[i]);
        return codedLineLayer(name, coded);
    }

    // The same with the CODE of every line given.
    DataStore* codedLineLayer(const std::string& name, const std::vector<std::pair<int, std::string>>& lines)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(
            codeSchema(Geometries::GeometryType_LineString), FeatureSchema::DestroyFeatureSchema);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        if (store == nullptr)
            return nullptr;
        const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
        for (const auto& line : lines) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(code, Variant(line.first));
            feature.SetGeometry(wkt(line.second).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return keep(store);
    }

    // A new shapefile layer of the geometry type at <data>/<name>.shp with
    // FEA_UID and the text fields named, one feature per row (its WKT, then
    // one text per field, "" for none), FIDs from 0 in order.
    struct TextRow {
        std::string wkt;
        std::vector<std::string> texts;
    };
    DataStore* textLayer(const std::string& name, Geometries::GeometryType type,
                         const std::vector<std::string>& fields, const std::vector<TextRow>& rows)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(FeatureSchema::CreateFeatureSchema(""),
                                                                         FeatureSchema::DestroyFeatureSchema);
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        for (std::size_t i = 0; i < fields.size(); ++i)
            schema->AddField(static_cast<int>(i + 1),
                             Field::CreateField(fields[i].c_str(), "", DataType_String, 64, 0, ""), true);
        schema->AddField(static_cast<int>(fields.size() + 1),
                         Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        if (store == nullptr)
            return nullptr;
        for (const TextRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            for (std::size_t i = 0; i < fields.size() && i < row.texts.size(); ++i)
                feature.AddAttribute(store->GetFeatureSchema()->GetFieldIndex(fields[i].c_str()),
                                     Variant(row.texts[i].c_str()));
            feature.SetGeometry(wkt(row.wkt).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return keep(store);
    }

    // An empty shapefile layer after the template (its schema, geometry
    // type given) at path.
    DataStore* emptyLike(DataStore* templateStore, const std::string& path)
    {
        return keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), std::filesystem::path(path).stem().string().c_str(),
            templateStore->GetFeatureSchema(), templateStore->GetSpatialRef(), templateStore->GetRefFrameType(),
            true, false));
    }

    // The shapefile at path, opened read-only (or writable).
    DataStore* openShapefile(const std::string& path, bool update = false)
    {
        return keep(static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, path.c_str(), update, false, DatastoreType_SHP, Encoding_UTF8)));
    }

    // The layer of a SQLite or GeoPackage database.
    DataStore* openDatabaseLayer(const std::string& database, const std::string& layer, bool update = false)
    {
        return keep(static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (database + ";" + layer).c_str(), update, false, DatastoreType_Sqlite, Encoding_UTF8)));
    }

    // Copies the shared layer <shared>/<area>/<name>.shp into the data
    // folder; with a window ("xmin ymin xmax ymax") only the features
    // meeting it (ogr2ogr -spat). True when the copy is there.
    bool copySharedLayer(const std::string& area, const std::string& name, const std::string& window = "")
    {
        const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/" + area + "/" + name + ".shp";
        if (!std::filesystem::exists(from))
            return false;
        const std::string to = m_data + "/" + name + ".shp";
        if (window.empty()) {
            for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::filesystem::path source = std::string(VEL_SHARED_DATA_DIR) + "/" + area + "/" + name + extension;
                if (!std::filesystem::exists(source))
                    continue;
                const std::filesystem::path target = m_data + "/" + name + extension;
                std::filesystem::copy_file(source, target);
                std::filesystem::permissions(target,
                                             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            }
        } else {
            commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -spat " + window + " '" + to + "' '" + from + "' 2>&1");
        }
        return std::filesystem::exists(to);
    }

    // Copies a shapefile of the data folder into the GeoPackage as a layer.
    bool copyIntoGeoPackage(const std::string& shapefile, const std::string& gpkg, const std::string& layer)
    {
        const std::string append = std::filesystem::exists(gpkg) ? "-update " : "";
        commandOutput("ogr2ogr -q " + append + "-f GPKG '" + gpkg + "' '" + shapefile + "' -nln " + layer
                      + " -nlt PROMOTE_TO_MULTI 2>&1");
        return commandOutput("ogrinfo -ro -so '" + gpkg + "' " + layer + " 2>&1").find("Feature Count") !=
               std::string::npos;
    }

    // A run whose output is staged as the mission handlers stage it: an
    // earlier run's output at <folder>/out/<name>.shp (a copy of the data
    // layer), the staged shapefile made after the template, and a read-only
    // copy of the data layer that refuses every feature.
    struct RefusedRun {
        std::string out;
        std::map<std::string, std::string> before;
        std::unique_ptr<Vel::StoreTools::StagedOutput> staging;
        DataStore* staged = nullptr;
        DataStore* refusing = nullptr;
    };
    void stageRefusedRun(DataStore* templateStore, const std::string& layer, const std::string& name, RefusedRun& run)
    {
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            if (std::filesystem::exists(m_data + "/" + layer + extension))
                std::filesystem::copy_file(m_data + "/" + layer + extension, m_folder + "/refusing" + extension);
        run.out = m_folder + "/out";
        std::filesystem::create_directory(run.out);
        std::filesystem::copy_file(m_data + "/" + layer + ".shp", run.out + "/" + name + ".shp");
        run.before = folderBytes(run.out);
        run.staging.reset(new Vel::StoreTools::StagedOutput());
        const std::string path = run.staging->stageShapefile(run.out + "/" + name + ".shp");
        ASSERT_FALSE(path.empty()) << run.staging->lastError();
        run.staged = emptyLike(templateStore, path);
        run.refusing = openShapefile(m_folder + "/refusing.shp", false);
        ASSERT_NE(run.staged, nullptr);
        ASSERT_NE(run.refusing, nullptr);
    }
    // Once the operator is gone: every store released and the staged
    // output abandoned, the earlier output must be as it was.
    void abandonRefusedRun(RefusedRun& run)
    {
        releaseAll();
        EXPECT_TRUE(run.staging->abandon()) << run.staging->lastError();
        EXPECT_EQ(folderBytes(run.out), run.before);
    }

    // The feature count ogrinfo reads from a layer; -1 when it cannot open
    // it.
    static long ogrFeatureCount(const std::string& path, const std::string& layer)
    {
        const std::string out = commandOutput("ogrinfo -ro -so '" + path + "' '" + layer + "' 2>&1");
        const std::size_t at = out.find("Feature Count: ");
        if (at == std::string::npos)
            return -1;
        return std::strtol(out.c_str() + at + 15, nullptr, 10);
    }

    std::string m_folder;
    std::string m_data;
    std::vector<DataStore*> m_stores;

private:
    std::string m_prefix;
};

} // namespace RefineOpsTestSupport
