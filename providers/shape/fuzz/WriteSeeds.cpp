// Writes the starting corpora of the shapefile fuzz targets:
//   ShapeSeeds <corpus root> [<shared data folder>]
// <root>/ShapeLayerFuzz/ gets the first records of each real layer (and two
// small made-up layers) packed as the target reads them; <root>/RsiIndexFuzz/
// gets their ".rsi" index files. Real layers are cut to a few records so that
// the inputs stay small.

#include "FuzzInput.h"

#include <Algorithm/index/RTree.h>

#include <shapefil.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Vel::Fuzz::ScratchFolder;

namespace {

// The cap applies to the layers read from the shared data folder; a layer with fewer records is
// copied whole.
constexpr int kRecordsKept = 6;

// The index of the layer's shapes, ids being record numbers.
bool writeIndex(SHPHandle shp, const std::string& path)
{
    Vel::Algorithm::RTree<int> tree;
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    // The loop counter is the id, so records that are skipped still use up their number and the
    // ids left in the tree match the record numbers in the file.
    for (int i = 0; i < count; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        if (object == nullptr)
            continue;
        // Null shapes and shapes without vertices have no meaningful bounds, so they get no
        // rectangle. The tree for a made-up layer therefore holds ids 1 and 2 but not 0, its null
        // shape.
        if (object->nSHPType != SHPT_NULL && object->nVertices > 0) {
            const double low[2] = {object->dfXMin, object->dfYMin};
            const double high[2] = {object->dfXMax, object->dfYMax};
            tree.insertRect(low, high, i);
        }
        SHPDestroyObject(object);
    }
    return tree.save(path.c_str());
}

// Copies the first records of the layer at stem into the folder as "cut".
bool cutLayer(const std::string& stem, const ScratchFolder& folder)
{
    SHPHandle in = SHPOpen(stem.c_str(), "rb");
    DBFHandle inDbf = DBFOpen(stem.c_str(), "rb");
    if (in == nullptr || inDbf == nullptr) {
        // One of the two may have opened, so whichever did is closed before giving up.
        if (in != nullptr)
            SHPClose(in);
        if (inDbf != nullptr)
            DBFClose(inDbf);
        return false;
    }
    int count = 0;
    int type = 0;
    SHPGetInfo(in, &count, &type, nullptr, nullptr);
    const std::string outStem = folder.file("cut");
    SHPHandle out = SHPCreate(outStem.c_str(), type);
    DBFHandle outDbf = DBFCreate(outStem.c_str());
    const int fields = DBFGetFieldCount(inDbf);
    for (int f = 0; f < fields; ++f) {
        char name[12] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(inDbf, f, name, &width, &decimals);
        // Passing on the native type letter keeps kinds such as dates and logicals, which the
        // plain field types of shapelib would not all tell apart.
        DBFAddNativeFieldType(outDbf, name, DBFGetNativeFieldType(inDbf, f), width, decimals);
    }
    for (int i = 0; i < count && i < kRecordsKept; ++i) {
        SHPObject* object = SHPReadObject(in, i);
        if (object != nullptr) {
            // A record number of -1 makes shapelib append the shape at the end of the file.
            SHPWriteObject(out, -1, object);
            SHPDestroyObject(object);
        }
        for (int f = 0; f < fields; ++f) {
            // The raw field bytes, padded as they were.
            std::string value = DBFReadStringAttribute(inDbf, i, f);
            // Writes the text into the field without formatting it by column type. The call takes
            // a non-const pointer, hence the address of the first character instead of c_str().
            DBFWriteAttributeDirectly(outDbf, i, f, &value[0]);
        }
    }
    // Shapelib completes the file headers and the ".shx" on closing, so the output must be closed
    // before it is opened again for indexing and before savePacked reads its bytes.
    DBFClose(outDbf);
    SHPClose(out);
    DBFClose(inDbf);
    SHPClose(in);
    SHPHandle written = SHPOpen(outStem.c_str(), "rb");
    const bool indexed = written != nullptr && writeIndex(written, outStem + ".rsi");
    if (written != nullptr)
        SHPClose(written);
    return indexed;
}

// A small layer of the given type: a null shape, then two shapes.
void makeLayer(int type, const ScratchFolder& folder)
{
    const std::string stem = folder.file("cut");
    SHPHandle shp = SHPCreate(stem.c_str(), type);
    DBFHandle dbf = DBFCreate(stem.c_str());
    DBFAddField(dbf, "NAME", FTString, 12, 0);
    DBFAddField(dbf, "VALUE", FTDouble, 12, 3);
    const double x[5] = {0, 10, 10, 0, 0};
    const double y[5] = {0, 0, 10, 10, 0};
    const int start = 0;
    // A point has no parts and one vertex, here (0, 0). The other types get one part starting at
    // vertex 0, with the five vertices of a closed 10 by 10 square. The last object starts one
    // element further into both arrays: (10, 0) for a point, else (10, 0), (10, 10), (0, 10).
    SHPObject* objects[3] = {
        SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
        SHPCreateObject(type, -1, type == SHPT_POINT ? 0 : 1, &start, nullptr, type == SHPT_POINT ? 1 : 5, x, y,
                        nullptr, nullptr),
        SHPCreateSimpleObject(type, type == SHPT_POINT ? 1 : 3, x + 1, y + 1, nullptr)};
    for (int i = 0; i < 3; ++i) {
        SHPWriteObject(shp, -1, objects[i]);
        SHPDestroyObject(objects[i]);
        DBFWriteStringAttribute(dbf, i, 0, i == 1 ? "Vaduz" : "");
        // The three records get the values 0, 1.5 and 3.
        DBFWriteDoubleAttribute(dbf, i, 1, 1.5 * i);
    }
    DBFClose(dbf);
    SHPClose(shp);
    SHPHandle written = SHPOpen(stem.c_str(), "rb");
    if (written != nullptr) {
        writeIndex(written, stem + ".rsi");
        SHPClose(written);
    }
}

// Turns the "cut" set in the folder into three seeds. For the name "points" these are "points" and
// "points-bare" in the layer corpus and "points.rsi" in the index corpus. The writes are chained,
// so the first failure skips the rest and gives false.
bool savePacked(const ScratchFolder& folder, bool utf8, const std::string& layerCorpus,
                const std::string& indexCorpus, const std::string& name)
{
    const std::string stem = folder.file("cut");
    const std::string rsi = Vel::Fuzz::readFile(stem + ".rsi");
    // The first byte is the encoding flag, 1 for UTF-8 and 0 otherwise, and the packed files
    // follow it. The count constructor is what gets a zero byte into the string, since a "\0"
    // literal would convert to an empty one.
    const std::string packed = std::string(1, utf8 ? '\1' : '\0') +
                               Vel::Fuzz::packFiles({Vel::Fuzz::readFile(stem + ".shp"),
                                                     Vel::Fuzz::readFile(stem + ".shx"),
                                                     Vel::Fuzz::readFile(stem + ".dbf"), rsi});
    // Without an index part the provider builds and writes one.
    const std::string bare = std::string(1, utf8 ? '\1' : '\0') +
                             Vel::Fuzz::packFiles({Vel::Fuzz::readFile(stem + ".shp"),
                                                   Vel::Fuzz::readFile(stem + ".shx"),
                                                   Vel::Fuzz::readFile(stem + ".dbf"), ""});
    const bool ok = Vel::Fuzz::writeFile(layerCorpus + "/" + name, packed) &&
                    Vel::Fuzz::writeFile(layerCorpus + "/" + name + "-bare", bare) &&
                    Vel::Fuzz::writeFile(indexCorpus + "/" + name + ".rsi", rsi);
    // The next layer is written under the same stem, so the folder is emptied once the bytes are
    // in memory, whether or not the seeds were written.
    folder.clear();
    return ok;
}

} // namespace

// Exits with 2 for a missing argument, 1 when some layer could not be cut or saved, and 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root> [<shared data folder>]\n", argv[0]);
        return 2;
    }
    const std::string layerCorpus = std::string(argv[1]) + "/ShapeLayerFuzz";
    const std::string indexCorpus = std::string(argv[1]) + "/RsiIndexFuzz";
    std::error_code error;
    fs::create_directories(layerCorpus, error);
    fs::create_directories(indexCorpus, error);
    const ScratchFolder folder;
    bool ok = true;

    const std::pair<int, const char*> madeUp[] = {
        {SHPT_POINT, "points"}, {SHPT_ARC, "lines"}, {SHPT_POLYGON, "polygons"}, {SHPT_MULTIPOINT, "multipoints"}};
    for (const auto& layer : madeUp) {
        makeLayer(layer.first, folder);
        // The call stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round, one bad layer would stop the later ones from being written.
        ok = savePacked(folder, true, layerCorpus, indexCorpus, layer.second) && ok;
    }

    if (argc >= 3 && fs::is_directory(argv[2])) {
        for (const char* set : {"liechtenstein", "cadastre-cz"}) {
            const fs::path dir = fs::path(argv[2]) / set;
            // A set that is not in the shared folder is passed over and does not count as a
            // failure.
            if (!fs::is_directory(dir, error))
                continue;
            std::vector<fs::path> layers;
            for (const auto& entry : fs::directory_iterator(dir, error))
                if (entry.path().extension() == ".shp")
                    layers.push_back(entry.path());
            for (const fs::path& shp : layers) {
                // replace_extension changes the path it is called on, so it works on a copy.
                const fs::path stem = fs::path(shp).replace_extension();
                if (!cutLayer(stem.string(), folder)) {
                    std::fprintf(stderr, "cannot cut %s\n", stem.c_str());
                    ok = false;
                    // savePacked, which normally empties the folder, is not reached on this path.
                    folder.clear();
                    continue;
                }
                // The presence of a ".cpg" file alone sets the flag; its content is not read.
                const bool utf8 = fs::exists(fs::path(stem).replace_extension(".cpg"));
                // The set name in front keeps layers of the same title in different sets from
                // overwriting each other's seeds.
                ok = savePacked(folder, utf8, layerCorpus, indexCorpus,
                                std::string(set) + "-" + stem.filename().string()) && ok;
            }
        }
    }
    return ok ? 0 : 1;
}
