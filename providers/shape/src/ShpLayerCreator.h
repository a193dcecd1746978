#pragma once

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

class FeatureSchema;

// Makes a new, empty shapefile set from a schema (ShpDataStore::CreateLayer).
// Every file is first written under a temporary name beside the target;
// only when all of them were written do they take the place of an older
// set, whose stale sidecars are removed. A failure leaves the older set as
// it was and no part of the new one behind.
class ShpLayerCreator {
public:
    static bool create(const char* path, const FeatureSchema* schema, const char* spatialRef);

    ShpLayerCreator() = delete;

private:
    struct Column {
        std::string name;
        char letter;
        int width;
        int decimals;
    };

    static int shapeTypeOf(int geometryType);
    static bool planColumns(const FeatureSchema& schema, std::vector<Column>& columns);
    static bool writeFiles(const std::string& stem, int shapeType, const std::vector<Column>& columns,
                           const char* spatialRef, const std::string& codePage, std::string& error);
    // Writes a small text file; false with the cause in error.
    static bool writeText(const std::string& path, const std::string& text, std::string& error);
    static bool commit(const std::string& temporaryStem, const std::string& stem);
    static void removeFiles(const std::string& stem);
};

}  // namespace StoreCore
}  // namespace Vel
