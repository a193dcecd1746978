#pragma once

// Information fused between layers and fields: flags by selections and
// spatial relations, geometric measures and orientations written into
// fields (made first when missing), statistics of related features, and
// the features of one layer appended to another with an optional duplicate
// test. Stores are passed by reference wherever a field may be added, since
// adding one may replace the store object. Path forms take shapefile paths
// (either separator) and release every layer they open. Failures answer
// false with the reason in StoreCore::LastError.

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class LayerFusion {
public:
    using TextList = StoreCore::StoreCoreVectorT<const char*>;
    using FidList = StoreCore::StoreCoreVectorT<int>;

    static bool dataUpdate(StoreCore::DataStore* target, StoreCore::DataStore* source, TextList& targetKeys,
        TextList& sourceKeys, TextList& targetFields, TextList& sourceFields);
    static bool dataUpdate(const char* targetPath, const char* sourcePath, TextList& targetKeys, TextList& sourceKeys,
        TextList& targetFields, TextList& sourceFields);
    // The flag field must exist.
    static bool dataFlagWithGeometry(StoreCore::DataStore* target, StoreCore::DataStore* source,
        const char* flagField, const char* flagValue, double tolerance);
    static bool dataFlagWithGeometry(const char* targetPath, const char* sourcePath, const char* flagField,
        const char* flagValue, double tolerance);
    static bool dataFusion(StoreCore::DataStore* store, const TextList& fieldNames, const char* resultField,
        OverlayOps::FusionOperation operation);
    static bool dataFusion(StoreCore::DataStore* store, const TextList& fieldNames, const char* resultField,
        const TextList& constants, OverlayOps::FusionOperationWithConstants operation);
    static bool dataFusion(StoreCore::DataStore* store, const TextList& fieldNames,
        OverlayOps::InPlaceFusionOperation operation);
    static bool dataFusion(StoreCore::DataStore* store, const TextList& fieldNames, const TextList& constants,
        OverlayOps::InPlaceFusionOperationWithConstants operation);
    // The forms with a result field make it (width 32) when missing and stop
    // when that fails.
    static bool dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, const char* resultField,
        int method);
    static bool dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, const char* resultField,
        const TextList& constants, int method, bool fieldsFirst);
    static bool dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, int method);
    static bool dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, const TextList& constants,
        int method, bool constantsFirst);
    // The same on the shapefile at path, opened for updating: dataFusion
    // makes no field, dataArithmetic makes its result field as its store
    // forms do. The result-field form of dataArithmetic with constants takes
    // one constant text (null for none).
    static bool dataFusion(const char* path, const TextList& fieldNames, const char* resultField,
        OverlayOps::FusionOperation operation);
    static bool dataFusion(const char* path, const TextList& fieldNames, const char* resultField,
        const TextList& constants, OverlayOps::FusionOperationWithConstants operation);
    static bool dataFusion(const char* path, const TextList& fieldNames, OverlayOps::InPlaceFusionOperation operation);
    static bool dataFusion(const char* path, const TextList& fieldNames, const TextList& constants,
        OverlayOps::InPlaceFusionOperationWithConstants operation);
    static bool dataArithmetic(const char* path, const TextList& fieldNames, const char* resultField, int method);
    static bool dataArithmetic(const char* path, const TextList& fieldNames, const char* resultField,
        const char* constant, int method, bool fieldsFirst);
    static bool dataArithmetic(const char* path, const TextList& fieldNames, int method);
    static bool dataArithmetic(const char* path, const TextList& fieldNames, const TextList& constants, int method,
        bool constantsFirst);
    static bool dataAttributeMerge(StoreCore::DataStore* target, const char* targetKeyField,
        const char* targetResultField, StoreCore::DataStore* source, const char* sourceKeyField,
        const char* sourceValueField);
    static bool dataAttributeMerge(const char* targetPath, const char* targetKeyField, const char* targetResultField,
        const char* sourcePath, const char* sourceKeyField, const char* sourceValueField);
    // Summary numbers of one field (the mask of the overlay's statistics);
    // the field is read, never added.
    static bool dataStatistics(StoreCore::DataStore* store, const char* fieldName, int mask,
        StoreCore::StoreCoreVectorT<double>& out);

    // The flag field (String, 32) is added first when missing.
    static bool dataFlag(StoreCore::DataStore*& target, StoreCore::DataStore* source, TextList& targetKeys,
        TextList& sourceKeys, const char* flagField, const char* flagValue, bool flagMatched);
    static bool dataFlag(StoreCore::DataStore*& target, FidList& fids, const char* flagField, const char* flagValue);
    static bool dataFlag(StoreCore::DataStore*& target, StoreCore::DataStore* source, const char* flagField,
        const char* flagValue, StoreCore::SpatialOperations op);
    static bool dataFlag(const char* targetPath, const char* sourcePath, TextList& targetKeys, TextList& sourceKeys,
        const char* flagField, const char* flagValue, bool flagMatched);
    // The flag field must exist: the path form adds none.
    static bool dataFlag(const char* targetPath, const char* sourcePath, const char* flagField, const char* flagValue,
        StoreCore::SpatialOperations op);

    // Each non-empty name among the first six made a Double field (32), the
    // point-count name an Int64 field (32), then the measures written. False
    // when the length and the area name are both null.
    static bool dataMeasure(StoreCore::DataStore*& store, const char* lengthField, const char* areaField,
        const char* widthField, const char* longSideField, const char* shortSideField, const char* maxWidthField,
        const char* pointCountField, bool geographic);
    static bool dataMeasure(const char* path, const char* lengthField, const char* areaField, const char* widthField,
        const char* longSideField, const char* shortSideField, const char* maxWidthField,
        const char* pointCountField, bool geographic);

    // The angle field (String, 32) made when missing; a spacing above 0
    // orients by the stretch of line a symbol of that length covers.
    static bool dataOrientation(StoreCore::DataStore* lines, StoreCore::DataStore*& points, const char* angleField,
        double distance, bool clockwise, unsigned char catchPoint, double spacing, int offsetSize);
    static bool dataOrientation(const char* linePath, const char* pointPath, const char* angleField, double distance,
        bool clockwise, unsigned char catchPoint, double spacing);

    // The count field (width 32) made in the target, which is handed back.
    static bool dataStatistics(StoreCore::DataStore* counted, StoreCore::DataStore*& target, const char* countField,
        StoreCore::SpatialOperations op);
    static bool dataStatistics(const char* countedPath, const char* targetPath, const char* countField,
        StoreCore::SpatialOperations op);

    // Appends the listed source features (every one for an empty list) that
    // have a geometry to the target. With the duplicate test a feature is
    // left out when a target feature holding it has exactly its vertices,
    // all parts and both ways. False when the geometry types differ.
    static bool dataMerge(StoreCore::DataStore*& target, StoreCore::DataStore*& source, const FidList& fids,
        bool duplicateTest);
    // The features the where text selects; one selecting none appends none.
    static bool dataMerge(StoreCore::DataStore*& target, StoreCore::DataStore*& source, const char* where,
        bool duplicateTest);
    static bool dataMerge(const char* targetPath, const char* sourcePath, const FidList& fids, bool duplicateTest);
    static bool dataMerge(const char* targetPath, const char* sourcePath, const char* where, bool duplicateTest);

    LayerFusion() = delete;
};

} // namespace CartoKernel
} // namespace Vel
