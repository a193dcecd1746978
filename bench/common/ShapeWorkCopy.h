#pragma once

// Shapefile layers for benchmarks that edit them: fresh copies of generated
// layers in a folder of their own (each timed run starts from the same
// files), and an open layer released with its connection.

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace BenchShapes {

inline const char* const kExtensions[] = {".shp", ".shx", ".dbf"};

// Fresh copies of the stems' files in <folder>/<name>, each under its file
// title; whatever the folder held before is removed.
inline std::filesystem::path workCopy(const std::filesystem::path& folder, const std::vector<std::string>& stems,
                                      const char* name)
{
    const std::filesystem::path target = folder / name;
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    for (const std::string& stem : stems) {
        const std::string title = std::filesystem::path(stem).filename().string();
        for (const char* extension : kExtensions)
            std::filesystem::copy_file(stem + extension, target / (title + extension));
    }
    return target;
}

// An open shapefile layer (update access) and its connection, released
// together; the program aborts when the layer does not open.
struct OpenLayer {
    Vel::StoreCore::ShpConnection* connection = nullptr;
    Vel::StoreCore::ShpDataStore* store = nullptr;
    OpenLayer(const std::string& path, const char* layer)
    {
        connection = new Vel::StoreCore::ShpConnection();
        connection->SetConnectionString(path.c_str());
        connection->SetAccessUpdate(true);
        connection->Open();
        store = static_cast<Vel::StoreCore::ShpDataStore*>(connection->CreateDataStore());
        if (!store->SetConnectionLyrRef(connection, layer))
            std::abort();
    }
    ~OpenLayer()
    {
        store->Dispose();
        connection->Dispose();
    }
    OpenLayer(const OpenLayer&) = delete;
    OpenLayer& operator=(const OpenLayer&) = delete;
};

} // namespace BenchShapes
