#include <OverlayOps/DataStoreExtract.h>

#include <StoreTools/DataStoreStream.h>

namespace Vel {
namespace OverlayOps {

using StoreCore::StoreCoreVectorT;
using StoreTools::DataStoreFilter;
using StoreTools::DataStoreStream;

StoreCoreVectorT<int> DataStoreExtract::spatialFilterQuery(StoreCore::DataStore* store,
                                                           const Geometries::Geometry* geometry,
                                                           StoreCore::SpatialOperations op, bool flag)
{
    return DataStoreFilter::spatialFilterQuery(store, geometry, op, flag);
}

StoreCoreVectorT<int> DataStoreExtract::attributeFilterQuery(StoreCore::DataStore* store, const char* condition)
{
    return DataStoreFilter::attributeFilterQuery(store, condition);
}

StoreCoreVectorT<int> DataStoreExtract::attributeFilterQuery(StoreCore::DataStore* store, const char* fieldName,
                                                             uint64_t length, int type)
{
    return DataStoreFilter::attributeFilterQuery(store, fieldName, length, type);
}

StoreCoreVectorT<int> DataStoreExtract::filterQuery(StoreCore::DataStore* store, const char* condition,
                                                    const Geometries::Geometry* geometry,
                                                    StoreCore::SpatialOperations op)
{
    return DataStoreFilter::filterQuery(store, condition, geometry, op);
}

StoreCoreVectorT<char*> DataStoreExtract::classifyField(StoreCore::DataStore* store, const char* fieldName,
                                                        int fieldKey)
{
    return DataStoreFilter::classifyField(store, fieldName, fieldKey);
}

StoreCoreVectorT<char*> DataStoreExtract::classifyField(StoreCore::DataStore* store, const char* fieldName,
                                                        StoreCoreVectorT<int>& counts,
                                                        StoreCoreVectorT<char*>& fidTexts, int fieldKey)
{
    return DataStoreFilter::classifyField(store, fieldName, counts, fidTexts, fieldKey);
}

StoreCoreVectorT<char*> DataStoreExtract::classifyField(StoreCore::DataStore* store,
                                                        const StoreCoreVectorT<const char*>& fieldNames,
                                                        StoreCoreVectorT<int>& counts,
                                                        StoreCoreVectorT<char*>& fidTexts)
{
    return DataStoreFilter::classifyField(store, fieldNames, counts, fidTexts);
}

bool DataStoreExtract::layeredLayer(StoreCore::DataStore* store, const char* fieldName, bool keepLayerName,
                                    bool dropWithoutGeometry)
{
    return DataStoreFilter::layeredLayer(store, fieldName, keepLayerName, dropWithoutGeometry, true);
}

bool DataStoreExtract::layeredLayer(StoreCore::DataStore* store, const char* fieldName,
                                    StoreCoreVectorT<const char*>& values, bool keepLayerName,
                                    bool dropWithoutGeometry)
{
    return DataStoreFilter::layeredLayer(store, fieldName, values, keepLayerName, dropWithoutGeometry, true);
}

bool DataStoreExtract::layeredLayer(StoreCore::DataStore* store, StoreCoreVectorT<const char*>& fieldNames,
                                    bool keepLayerName, bool dropWithoutGeometry)
{
    return DataStoreFilter::layeredLayer(store, fieldNames, keepLayerName, dropWithoutGeometry, true);
}

bool DataStoreExtract::aggregateOperate(StoreCoreVectorT<int>& a, StoreCoreVectorT<int>& b,
                                        StoreCoreVectorT<int>& out, StoreTools::AggregateType& type)
{
    // StoreTools takes the type by value: the caller's variable is read here,
    // once.
    return DataStoreFilter::aggregateOperate(a, b, out, type);
}

char* DataStoreExtract::getVariantString(const StoreCore::Variant& value)
{
    return DataStoreStream::getVariantString(value);
}

StoreCore::Variant DataStoreExtract::getVariantValue(StoreCore::DataType type, double value)
{
    return DataStoreStream::getVariantValue(type, value);
}

StoreCore::Variant DataStoreExtract::getVariantValue(StoreCore::DataType type, int value)
{
    return DataStoreStream::getVariantValue(type, value);
}

StoreCore::Variant DataStoreExtract::getVariantValue(StoreCore::DataType type, const char* text)
{
    return DataStoreStream::getVariantValue(type, text);
}

bool DataStoreExtract::moveSpatialData(StoreCore::DataStore* source, StoreCore::DataStore* target, uint64_t blockSize)
{
    return DataStoreFilter::moveData(source, target, blockSize);
}

void DataStoreExtract::freeString(char* text)
{
    // DataStoreFilter and DataStoreStream release their texts alike.
    DataStoreFilter::freeString(text);
}

} // namespace OverlayOps
} // namespace Vel
