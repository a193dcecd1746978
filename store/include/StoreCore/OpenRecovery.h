#pragma once

namespace Vel {
namespace StoreCore {

// Work that runs before a store is opened: the staged outputs of StoreTools
// register the recovery of commits that killed processes left in the store's
// folder, so that a reader sees the old or the new outputs whole even when no
// writer has run there since the kill. The connection string is the one
// given to DataDriverManager::createConnection. A failing hook does not stop
// the open.
class OpenRecovery {
public:
    using Hook = void (*)(const char* connectionString);
    // Null for none (the default).
    static void setHook(Hook hook);
    static void run(const char* connectionString);

    OpenRecovery() = delete;
};

} // namespace StoreCore
} // namespace Vel
