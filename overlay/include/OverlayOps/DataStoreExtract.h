#pragma once

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// The door to queries over stores, combinations of feature-id lists,
// classification by field values and value texts. Each member hands its
// arguments to the StoreTools service of the same name (DataStoreFilter,
// DataStoreStream for values) and gives back its result; vectors and values
// come back by value.
//
// Texts returned, also those inside returned vectors, are released one by one
// with freeString.
class DataStoreExtract {
public:
    // The ids of the features that stand in the relation op to the geometry.
    static StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
                                                               const Geometries::Geometry* geometry,
                                                               StoreCore::SpatialOperations op, bool flag);
    // The ids of the features that satisfy the condition.
    static StoreCore::StoreCoreVectorT<int> attributeFilterQuery(StoreCore::DataStore* store, const char* condition);
    // The ids of the features that satisfy the condition and, with a
    // geometry, stand in the relation op to it.
    static StoreCore::StoreCoreVectorT<int> filterQuery(StoreCore::DataStore* store, const char* condition,
                                                        const Geometries::Geometry* geometry,
                                                        StoreCore::SpatialOperations op);

    // One text for each distinct value of the field (fieldKey -1: by name).
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const char* fieldName,
                                                            int fieldKey);
    // The same, with the number of features of each class and their ids
    // joined by ",".
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const char* fieldName,
                                                            StoreCore::StoreCoreVectorT<int>& counts,
                                                            StoreCore::StoreCoreVectorT<char*>& fidTexts,
                                                            int fieldKey);
    // Classes by several fields at once.
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store,
                                                            const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                                                            StoreCore::StoreCoreVectorT<int>& counts,
                                                            StoreCore::StoreCoreVectorT<char*>& fidTexts);

    // out becomes a and b combined by type: 1 the union, 2 the ids in both,
    // 3 the ids of a not in b. The type is read once, when called.
    static bool aggregateOperate(StoreCore::StoreCoreVectorT<int>& a, StoreCore::StoreCoreVectorT<int>& b,
                                 StoreCore::StoreCoreVectorT<int>& out, StoreTools::AggregateType& type);

    // The text of a value, or null for an empty one.
    static char* getVariantString(const StoreCore::Variant& value);
    // A value of the type holding the number or the text.
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, double value);
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, int value);
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, const char* text);

    // Releases a text returned by this class; null is ignored.
    static void freeString(char* text);

    DataStoreExtract() = delete;
};

} // namespace OverlayOps
} // namespace Vel
