/*
 * Tests and kernel steps exchange layers here by path instead of by open store. writeLayer()
 * creates a layer, inserts the pieces and releases the store before returning the path;
 * readLayer() opens a path, copies everything into plain structs and releases the store again, so
 * its result stays usable afterwards. Stores from createLayer() are not entered in m_stores, so
 * TearDown does not release them and each needs its own release() call.
 */
#pragma once

// Shapefile layers for the kernel step tests: written by path (ELEV and
// NAME fields, line or other geometries), released so that a step opens
// them by path, and read back by path.

#include "support/ContourLayerBuilder.h"

#include <IsolineKernel/kernel/IsolineKernel.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>

#include <cstdio>

namespace VelIsolineTests {

// One line to write, with the values for its ELEV and NAME fields.
struct Piece {
    Points points;
    double elevation = 0.0;
    std::string name;
};

// One feature as read back. The defaults remain where the feature has no geometry or no value for
// a field.
struct ReadFeature {
    int id = -1;
    Points points;
    int geometryType = 0;
    double elevation = 0.0;
    std::string name;
};

// The opened flag tells a layer that could not be opened from one that opened but holds no
// features.
struct ReadLayer {
    bool opened = false;
    std::vector<ReadFeature> features;
    std::vector<std::string> fieldNames;
};

class KernelLayerTest : public ContourLayerTest {
protected:
    // FEA_UID, ELEV (Real), NAME (String), GEOMETRY.
    static StoreCore::FeatureSchema* pieceSchema()
    {
        using namespace StoreCore;
        // The keys given here, 1 for ELEV and 2 for NAME, are the ones insert() writes to, so a
        // reordering must be made in both places.
        FeatureSchema* result = FeatureSchema::CreateFeatureSchema("");
        result->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        result->SetFIDColumn("FEA_UID");
        result->AddField(1, Field::CreateField("ELEV", "", DataType_Double, 18, 6, ""), true);
        result->AddField(2, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
        result->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        result->SetGeometryColumn("GEOMETRY");
        result->SetGeomType(Geometries::GeometryType_LineString);
        return result;
    }

    static Geometries::GeoVectorT<Point> vertices(const Points& points)
    {
        Geometries::GeoVectorT<Point> result;
        for (const Point& p : points)
            result.push_back(p);
        return result;
    }

    // A new layer at the path (a shapefile, or a SQLite layer for a ".db"
    // path), left open: the caller releases it with release().
    StoreCore::DataStore* createLayer(const std::string& path)
    {
        // The length test keeps size() - 3 from wrapping round on short paths. For "/tmp/a.db",
        // nine characters long, the comparison starts at 6 and matches; a path of just ".db"
        // counts as a shapefile.
        const bool sqlite = path.size() > 3 && path.compare(path.size() - 3, 3, ".db") == 0;
        std::unique_ptr<StoreCore::FeatureSchema> schema(pieceSchema());
        // The layer is named after the file without folder or extension: "/tmp/lines.shp" gives
        // "lines".
        const std::string name = std::filesystem::path(path).stem().string();
        return StoreTools::DataStoreSetup::createConnectionAndDataStore(
            sqlite ? StoreCore::DatastoreType_Sqlite : StoreCore::DatastoreType_SHP, path.c_str(), name.c_str(),
            schema.get(), "", StoreCore::SpatialReferenceType_Uknown, true, false);
    }

    // Takes a geometry of any type, so a test can also store something other than a line in a
    // layer whose schema declares line strings.
    static int insert(StoreCore::DataStore* store, Geometries::Geometry* geometry, double elevation, const std::string& name)
    {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(1, StoreCore::Variant(elevation));
        feature.AddAttribute(2, StoreCore::Variant(name.c_str()));
        feature.SetGeometry(geometry, true);
        return store->InsertFeature(&feature);
    }

    // Takes the pointer by reference and passes it on as such. A failed release is recorded as a
    // test failure without ending the test.
    static void release(StoreCore::DataStore*& store)
    {
        EXPECT_TRUE(StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true));
    }

    // The pieces, then (with frame) the four sides of the frame rectangle,
    // written to a shapefile in the test's folder; its path.
    std::string writeLayer(const std::string& name, const std::vector<Piece>& pieces,
                           const Geometries::Envelope* frame = nullptr)
    {
        const std::string path = m_folder + "/" + name + ".shp";
        StoreCore::DataStore* store = createLayer(path);
        // The path is returned even when nothing was written; the recorded failure is the only
        // sign of it.
        if (store == nullptr) {
            ADD_FAILURE() << "no layer at " << path;
            return path;
        }
        for (const Piece& piece : pieces)
            insert(store, Geometries::GeometryFactory::createLineString(vertices(piece.points)), piece.elevation, piece.name);
        if (frame != nullptr) {
            const Point c0(frame->getMinX(), frame->getMinY()), c1(frame->getMaxX(), frame->getMinY()),
                c2(frame->getMaxX(), frame->getMaxY()), c3(frame->getMinX(), frame->getMaxY());
            // Same corner order as appendFrameSides(), but with a real 0.0 and an empty name. The
            // sides come after the pieces, so they are inserted last.
            for (const Points& side : {Points{c0, c1}, Points{c1, c2}, Points{c2, c3}, Points{c3, c0}})
                insert(store, Geometries::GeometryFactory::createLineString(vertices(side)), 0.0, "");
        }
        release(store);
        return path;
    }

    // Opens the path as a shapefile whatever its extension, so it does not suit the SQLite layers
    // that createLayer() makes for ".db" paths.
    static ReadLayer readLayer(const std::string& path)
    {
        ReadLayer result;
        StoreCore::DataStore* store = StoreTools::DataStoreImport::importDataStore(
            path.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false);
        // No test failure is recorded here, so a test can also check that a layer is absent.
        if (store == nullptr)
            return result;
        result.opened = true;
        const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
        // The bound is inclusive because GetMaxKey() is itself a key; keys without a field are
        // skipped. The names end up in key order.
        for (std::uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
            if (const StoreCore::Field* field = schema->GetField(key))
                result.fieldNames.push_back(field->Name());
        }
        // Looked up by name because a layer written by a step need not have the field order of
        // pieceSchema(). A negative key means the field is absent, and the default value then
        // stays.
        const int elevationKey = schema->GetFieldIndex("ELEV");
        const int nameKey = schema->GetFieldIndex("NAME");
        store->ResetReading();
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            ReadFeature read;
            read.id = feature->FID();
            if (const Geometries::Geometry* g = feature->GetGeometry()) {
                read.geometryType = g->getGeometryType();
                // Points are copied for line strings only; for other geometries the type is kept
                // and the point list stays empty.
                if (const auto* line = dynamic_cast<const Geometries::LineString*>(g))
                    read.points.assign(line->begin(), line->end());
            }
            const StoreCore::AttributeMap& values = feature->Attributemap();
            if (elevationKey >= 0 && values.find(elevationKey))
                read.elevation = values.at(elevationKey).toDouble();
            // A null text must be caught before the assignment, since building a std::string from
            // a null pointer is undefined.
            if (nameKey >= 0 && values.find(nameKey) && values.at(nameKey).toString() != nullptr)
                read.name = values.at(nameKey).toString();
            result.features.push_back(read);
            // The values were copied into read, so nothing in the result points into the feature
            // destroyed here.
            StoreCore::Feature::DestroyFeature(feature);
        }
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
        return result;
    }

    bool layerExists(const std::string& path) const { return std::filesystem::exists(path); }

    // Files in the test's folder other than the registry.
    std::vector<std::string> folderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "dataproviders.xml")
                names.push_back(name);
        }
        // Directory iteration has no defined order; sorting lets a test compare against a fixed
        // list. The files that accompany a shapefile, such as .shx and .dbf, are separate entries.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Works on its own copy, so the caller's points keep their order. A closed ring stays closed and
// changes direction.
inline Points reversed(Points points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

} // namespace VelIsolineTests
