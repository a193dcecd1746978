#pragma once

// One polygon operation over whole feature stores: aggregation of
// neighbouring polygons into numbered groups, merging by class or by
// overlap, adjoining neighbours so that they share boundaries, linking
// line pieces inside polygons, merging the polygons of one class with the
// related polygons of a store, and the length and width of each polygon
// written into fields. No state; every operation exists over open stores
// and over shapefile paths (the path form opens the inputs, stages its
// output beside the path and puts it in place only when the run
// succeeded).
//
// Features are read 512 ids at a time; kernel results name polygons by
// ordinal: the n-th feature with a geometry met in list order. Field names
// are UTF-8. Every failure answers false with the reason in LastError.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PolygonProcessor {
public:
    using DataStore = StoreCore::DataStore;
    using IdList = StoreCore::StoreCoreVectorT<int>;
    using TextList = StoreCore::StoreCoreVectorT<char*>;
    using ValuePairs = StoreCore::StoreCoreVectorT<const char*>;

    PolygonProcessor() = delete;

    // Group numbers of all features written into the result field.
    static bool processPolygonAggregate(DataStore*& store, const char* resultField, double regionThreshold,
                                        double thresholdScale);
    // Group numbers (or "<prefix>_<n>") of the listed features, all of them
    // for an empty list (which then receives the ids).
    static bool processPolygonAggregate(DataStore*& store, IdList& ids, const char* resultField,
                                        double regionThreshold, double thresholdScale, const char* prefix);
    // Aggregation within each class: groups named "<class value>_<n>", or
    // "i<class>_<n>" for an empty value.
    static bool processPolygonAggregate(DataStore*& store, const char* classField, const char* resultField,
                                        double regionThreshold, double thresholdScale);
    // Nothing written: one text of ordinals joined by "," per group, each
    // allocated with malloc for the caller to free.
    static bool processPolygonAggregate(DataStore*& store, IdList& ids, TextList& groups, double regionThreshold,
                                        double thresholdScale);
    // One merged feature per class inserted into the target; the numbers
    // are not used.
    static bool processPolygonMerge(DataStore* source, const char* classField, DataStore* target, double, double);
    // The source copied into the target, where overlapping polygons are
    // merged until none overlap; a merge keeps the largest feature (the
    // smallest FID among equal areas).
    static bool processPolygonMerge(DataStore* source, DataStore* target);
    // Neighbours within each class grown to shared boundaries; into the
    // source itself or inserted into a separate target (matched only).
    static bool processPolygonAdjoin(DataStore* source, const char* classField, DataStore* target,
                                     double regionThreshold, double adjoinDistance);
    // The line pieces inside each polygon linked and written as new lines.
    static bool processLinkLinesWithPolygon(DataStore* lines, DataStore* polygons, DataStore* output, bool oneByOne);
    // Each class merged with its related polygons (the features of the
    // second store, or of the source itself, whose second field holds the
    // class value, mapped through the key and value pairs).
    static bool polygonEntityMerge(DataStore* source, const char* classField, DataStore* target,
                                   ValuePairs& valuePairs, DataStore* secondSource, const char* secondField);
    // The length of the main skeleton line and the width of each polygon.
    static bool cacPolygonLengthWidth(DataStore*& store, const char* lengthField, const char* widthField);

    // Path forms.
    static bool processPolygonAggregate(const char* path, const char* resultField, double regionThreshold,
                                        double thresholdScale);
    static bool processPolygonAggregate(const char* path, IdList& ids, const char* resultField,
                                        double regionThreshold, double thresholdScale, const char* prefix);
    static bool processPolygonAggregate(const char* path, const char* classField, const char* resultField,
                                        double regionThreshold, double thresholdScale);
    static bool processPolygonAggregate(const char* path, IdList& ids, TextList& groups, double regionThreshold,
                                        double thresholdScale);
    static bool processPolygonMerge(const char* path, const char* classField, const char* outPath, double, double);
    static bool processPolygonMerge(const char* path, const char* outPath);
    static bool processPolygonAdjoin(const char* path, const char* classField, const char* outPath,
                                     double regionThreshold, double adjoinDistance);
    static bool processLinkLinesWithPolygon(const char* linePath, const char* polygonPath, const char* outPath,
                                            bool oneByOne);
    static bool polygonEntityMerge(const char* path, const char* classField, const char* outPath,
                                   ValuePairs& valuePairs, const char* secondPath, const char* secondField);
    static bool cacPolygonLengthWidth(const char* path, const char* lengthField, const char* widthField);
};

} // namespace CartoKernel
} // namespace Vel
