/*
 * Checks which layers DeleteShpFile removes. One list mixes a layer with a row, an empty
 * shapefile, an empty GeoPackage table, a null and a store whose count fails; afterwards the two
 * empty layers must be gone and the others intact, judged from the folder listing and from OGR. A
 * second test expects an error when the list holds no layer.
 */
#include <CartoOps/layer/DeleteShpFile.h>

#include "../field/FieldTestSupport.h"
#include "../../../../overlay/tests/extract/RecordingStore.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::DeleteShpFile;

namespace {

const std::vector<FieldDef> kDeleteFields = {{"NAME", DataType_String, 10, 0}};

// An empty store whose count fails, as a broken layer's does.
class DeleteCountFailingStore : public OverlayExtractTests::RecordingStore {
public:
    using RecordingStore::RecordingStore;
    // A negative count means unknown, which must not be taken for empty.
    int GetFeatureCount(bool) const override { return -1; }
};

class DeleteShpFileTest : public FieldLayerTest {
protected:
    // The files of the folder whose name begins with the stem and a dot.
    std::vector<std::string> filesOf(const std::string& stem) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            // The dot keeps the stem "empty" from matching "emptytable", while "empty.shp.xml"
            // still matches.
            if (name.rfind(stem + ".", 0) == 0)
                names.push_back(name);
        }
        return names;
    }
};

} // namespace

TEST_F(DeleteShpFileTest, OnlyLayersKnownToBeEmptyGo)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* full = fieldLayer(FieldLayerKind::Shapefile, "full", kDeleteFields, {{{"a"}}});
    DataStore* empty = fieldLayer(FieldLayerKind::Shapefile, "empty", kDeleteFields, {});
    DataStore* emptyTable = fieldLayer(FieldLayerKind::GeoPackage, "emptytable", kDeleteFields, {});
    DataStore* kept = fieldLayer(FieldLayerKind::GeoPackage, "kepttable", kDeleteFields, {});
    ASSERT_NE(nullptr, kept);
    // Sidecars a GIS leaves beside a shapefile go with it.
    for (const char* ending : {".cpg", ".sbn", ".shp.xml"})
        std::ofstream(m_folder + "/empty" + ending) << "x";
    // Wraps a table that really has no rows, so the failing count alone is what keeps it from
    // deletion.
    DeleteCountFailingStore failing(kept);
    const std::vector<std::string> fullFiles = filesOf("full");
    DeleteShpFile* op = DeleteShpFile::create();
    op->addSourceDataStore(full);
    // Sits in the middle of the list, so the entries after it show that a null doesn't end the
    // run.
    op->addSourceDataStore(nullptr);
    op->addSourceDataStore(empty);
    op->addSourceDataStore(emptyTable);
    op->addSourceDataStore(&failing);
    EXPECT_TRUE(op->deleteFile()) << LastError::text();
    DeleteShpFile::destroy(op);
    EXPECT_EQ(nullptr, op);
    EXPECT_TRUE(filesOf("empty").empty());
    EXPECT_EQ(fullFiles, filesOf("full"));
    EXPECT_TRUE(opensInOgrinfo(layerPath(FieldLayerKind::Shapefile, "full")));
    const std::string database = layerPath(FieldLayerKind::GeoPackage, "");
    // Both tables live in one database file; dropping one must leave the file and the other table.
    ASSERT_TRUE(std::filesystem::exists(database));
    const OgrLayerRead gone = readOgrLayer(database, "emptytable");
    EXPECT_FALSE(gone.opened);
    const OgrLayerRead stays = readOgrLayer(database, "kepttable");
    EXPECT_TRUE(stays.opened);
}

TEST_F(DeleteShpFileTest, AnEmptyListIsRefused)
{
    DeleteShpFile op;
    // A null is not counted as an entry, so the list is still empty when deleteFile runs.
    op.addSourceDataStore(nullptr);
    LastError::clear();
    EXPECT_FALSE(op.deleteFile());
    EXPECT_TRUE(LastError::has());
}
