#pragma once

// Store-to-store line simplification: every line and polygon outline of the
// listed features is simplified by a method number and written, with its
// attributes and FID, into a result layer; and the length filter that keeps
// lines by their length.
//
// Method numbers: 0 to 8 are the kernel's (LineStringSimplifier: 0 bend
// tree, 1 circle, 2 gradual, 3 Douglas-Peucker, 4 Li-Openshaw, 5 three-point
// length, 6 three-length ratio, 7 three-point angle, 8 Douglas-Peucker with
// Li-Openshaw), 11 to 13 the operator's own (LineSimplifyMethods: spike
// removal, vertex-limited Douglas-Peucker, circle walk). Any other number is
// refused before anything is written.
//
// Scale mode: when both scales are non-zero the size sov of the smallest
// visible object becomes the tolerance for the target scale (and is taken
// in metres and turned into degrees on a geographic source layer);
// otherwise sov is the tolerance itself, never rescaled.
//
// The layers are borrowed. Failures return false and leave their reason in
// StoreCore::LastError. An empty FID list stands for every feature of the
// source and comes back holding all their FIDs.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class LineStringSimplify {
public:
    // Whether simplifyGeneral serves the method number.
    static bool isKnownMethod(int method);

    // Features whose result is empty are not written. False without both
    // layers, for an unknown method, for a source without features, or when
    // the result layer refused a feature.
    static bool simplifyGeneral(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov, int method,
        bool removeShortRing, bool removeShortLine, double fuzzyTolerance, double intersectionEpsilon, int stepCount,
        double acuteAngle);

    // The same into a new shapefile at the result path (with the source's
    // schema), and from the shapefile at the source path, without an acute
    // angle; the result is put in place only once written in full, and
    // nothing is left when the run fails. A path may use either separator.
    static bool simplifyGeneral(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        const char* resultPath, double sourceScale, double targetScale, double sov, int method, bool removeShortRing,
        bool removeShortLine, double fuzzyTolerance, double intersectionEpsilon, int stepCount);
    static bool simplifyGeneral(const char* sourcePath, StoreCore::StoreCoreVectorT<int>& fids,
        const char* resultPath, double sourceScale, double targetScale, double sov, int method, bool removeShortRing,
        bool removeShortLine, double fuzzyTolerance, double intersectionEpsilon, int stepCount);

    // simplifyGeneral with method 0, 1, 2, 3 or 4 and the fixed settings:
    // short rings removed, short lines kept, fuzzy tolerance 1e-9,
    // intersection epsilon 1e-10, step count 0, acute angle 0.
    static bool simplify(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov);
    static bool simplifyUsingCircle(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov);
    static bool simplifyUsingGradual(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov);
    static bool simplifyDouglasPeucker(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov);
    static bool simplifyUsingLiOpenShaw(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov);
    // The facades in the store-to-path and path-to-path forms.
    static bool simplify(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplify(const char* sourcePath, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyUsingCircle(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyUsingCircle(const char* sourcePath, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyUsingGradual(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyUsingGradual(const char* sourcePath, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyDouglasPeucker(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyDouglasPeucker(const char* sourcePath, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyUsingLiOpenShaw(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);
    static bool simplifyUsingLiOpenShaw(const char* sourcePath, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
        double sourceScale, double targetScale, double sov);

    // The FIDs of the lines at least length long (a multi-line when one of
    // its parts is), in reading order; empty without a source or for a
    // layer of other than line or multi-line geometry. Attributes are not
    // read.
    static StoreCore::StoreCoreVectorT<int> simplifyLineString(StoreCore::DataStore* source,
        StoreCore::StoreCoreVectorT<int>& fids, double length);

    // Copies the lines whose length L compares with length as the type says:
    // 0 L < length, 1 L = length, 2 L > length, 3 L <= length, 4 and any
    // negative type L >= length, 5 and above never. A line keeps its FID; a
    // multi-line gives each passing part as a new feature. False without
    // both layers, for a layer of other than line geometry, for a source
    // without features, or when the result layer refused a feature.
    static bool simplifyLineString(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double length, int type);

    // Bit of the interval flags: the grid starts at the lowest elevation.
    static const unsigned char kIntervalFromLowest = 2;

    // Copies to the destination (as new features) the contours whose
    // elevation class lies in the range from lowest to highest (narrowed to
    // the classes present), not below the base and, for an interval above
    // 0, on the grid base + k * interval; after each selected class the
    // absolute skip count of classes is passed over. The field name is
    // UTF-8. False without source, field or destination, when the source
    // holds no classes, or when the destination refused a contour.
    static bool extractIntervalContours(StoreCore::DataStore* source, const char* field,
        StoreCore::DataStore* destination, double lowest, double highest, int skip, double interval, double base,
        unsigned char flags);
    // The same from the shapefile at the source path into a new shapefile
    // at the destination path, written in full before it is put in place.
    static bool extractIntervalContours(const char* sourcePath, const char* field, const char* destinationPath,
        double lowest, double highest, int skip, double interval, double base, unsigned char flags);

    // The steps of the contour generalization chain, one contour kernel
    // call each, answering what the kernel answered (a refused call leaves
    // the kernel's reason). The frame step adds the four sides of the
    // layer's extent to the layer at the path in place and releases it, so
    // the next step reads them; its four values are not read.
    static bool simplifyContours_StepInsertFrame(const char* path, double left, double bottom, double right,
        double top);
    static bool simplifyContours_StepMulti2Single(const char* inputPath, const char* outputPath);
    static bool simplifyContours_StepConnectContour(const char* inputPath, const char* outputPath);
    static bool simplifyContours_StepAdjustOrientation(const char* inputPath, const char* outputPath);
    static bool simplifyContours_StepValleyOrRidgePoints(const char* inputPath, const char* outputPath, bool valley);
    static bool simplifyContours_StepValleyOrRidgeLines(const char* inputPath, const char* outputPath, bool valley);
    static bool simplifyContours_StepConnectTerrainLines(const char* inputPath, const char* outputPath);
    static bool simplifyContours_StepSelectTerrainLines(const char* inputPath, const char* outputPath,
        bool firstVariant);
    static bool simplifyContours_StepGeneralizeContours(const char* firstPath, const char* secondPath,
        const char* outputPath, bool firstVariant);

    LineStringSimplify() = delete;
};

} // namespace CartoKernel
} // namespace Vel
