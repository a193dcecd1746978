#pragma once

namespace Vel {
namespace StoreCore {
class DataStore;
class Field;
} // namespace StoreCore

namespace OverlayOps {

// The door to schema edits of stores. Each member hands its arguments to the
// StoreTools service of the same name and gives back its result.
class DataSchemaModify {
public:
    // Adds a column for the field. The store may be replaced by a new store
    // object: the caller's pointer then names the one to use.
    static bool dataInsertField(StoreCore::DataStore*& store, StoreCore::Field* field);

    DataSchemaModify() = delete;
};

} // namespace OverlayOps
} // namespace Vel
