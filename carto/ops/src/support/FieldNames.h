#pragma once

// Field names handed to the operators are UTF-8; a store's schema holds
// them in its own code page. These find a field by such a name and add one
// when it is missing.

#include <StoreCore/Enumerations.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
class FeatureSchema;
} // namespace StoreCore

namespace CartoKernel {

// The UTF-8 name in the code page of the schema (empty when the code page
// cannot hold it, or for null).
std::string fieldNameInSchema(const StoreCore::FeatureSchema* schema, const char* utf8Name);
// The index of the field of that name in the store's schema; -1 when it has
// none (or no schema).
int findFieldByName(const StoreCore::DataStore* store, const char* utf8Name);
// Adds the field (precision 0) unless the store has one of that name. The
// insertion may replace the store object: the pointer is handed back. False
// (reason in LastError) for a missing store, schema or name, or a refused
// insertion.
bool addFieldUnlessPresent(StoreCore::DataStore*& store, const char* utf8Name, StoreCore::DataType type, int width);

} // namespace CartoKernel
} // namespace Vel
