// Writes the starting corpus of the topology reader's fuzz target:
//   TopologySeeds <corpus root>
// <root>/TopologyImportFuzz/ gets a SQLite database holding the topology of
// the overlay tests' data (overlay/data/topostore-plain) under the name
// "topo"; <root>/SqliteStoreFuzz/ gets the same database.

#include "FuzzInput.h"

#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/Topology.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Vel::Algorithm::Topology;
using Vel::OverlayOps::TopologyStoreCore;

namespace {

// Imports the topology at connection and exports it as "topo" into a fresh
// database file at target.
bool convert(const std::string& connection, const std::vector<std::string>& targets,
             const Vel::Fuzz::ScratchFolder& scratch)
{
    Topology* topology = Topology::createTopology();
    const std::string database = scratch.file("seed.sqlite");
    bool ok = TopologyStoreCore::topologyImport(topology, connection.c_str()) &&
              TopologyStoreCore::topologyExport(topology, (database + ";topo").c_str(), true, false, nullptr);
    Topology::destroyTopology(topology);
    // The smallest page size keeps the seed a few kilobytes.
    sqlite3* db = nullptr;
    ok = ok && sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
         sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM", nullptr, nullptr, nullptr) ==
             SQLITE_OK;
    sqlite3_close(db);
    if (!ok)
        std::fprintf(stderr, "cannot convert %s: %s\n", connection.c_str(), TopologyStoreCore::lastError());
    for (const std::string& target : targets)
        ok = ok && Vel::Fuzz::writeFile(target, Vel::Fuzz::readFile(database));
    scratch.clear();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    const std::string corpus = std::string(argv[1]) + "/TopologyImportFuzz";
    const std::string storeCorpus = std::string(argv[1]) + "/SqliteStoreFuzz";
    std::error_code error;
    fs::create_directories(corpus, error);
    fs::create_directories(storeCorpus, error);
    const Vel::Fuzz::ScratchFolder scratch;
    const Vel::Fuzz::ScratchFolder layers;
    // The layers are copied first: opening a layer may write beside it.
    for (const auto& entry : fs::directory_iterator(VEL_TOPOLOGY_TEST_DATA_DIR, error))
        fs::copy_file(entry.path(), layers.file(entry.path().filename().string()), error);
    return convert(layers.file("plain.shp"), {corpus + "/plain.sqlite", storeCorpus + "/topology.sqlite"}, scratch) ? 0 : 1;
}
