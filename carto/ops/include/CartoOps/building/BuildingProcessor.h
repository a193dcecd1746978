#pragma once

// Building and polygon operators run straight over feature stores, without a
// topology: the buildings of a class merged into one right-angled outline,
// the polygons of classes merged across narrow gaps into one polygon, and
// outline simplification of building footprints for a target scale.
//
// The stores are borrowed. Failures return false and leave their reason in
// StoreCore::LastError. An empty FID list stands for every feature of the
// input and comes back holding all their FIDs.

#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// What one simplification run did with the features it read.
struct BuildingSimplifyCounts {
    // Features written, simplified or (see below) unchanged.
    long written = 0;
    // Features without a geometry, and those whose simplification failed
    // (every ring dropped, no length threshold): not written.
    long dropped = 0;
    // Features whose simplified outline crossed itself or was otherwise not
    // a valid polygon: written with their source outline instead.
    long keptSource = 0;
};

// What became of one class of a merge.
enum class ClassMergeOutcome {
    // No listed feature had a geometry: nothing to write.
    NoGeometry,
    Written,
    // Nothing polygonal came out, or the output refused the feature.
    Failed,
};

// The settings of the polygon merge across gaps (angles in radians).
struct PolygonClassMergeOptions {
    double densityScale = 0.0;
    // The widest gap bridged; 0 bridges every gap.
    double distanceFilterEpsilon = 0.0;
    double collinearAngleEpsilon = 0.0;
    double obtuseAngleEpsilon = 0.0;
    bool islandRemoved = false;
    bool rectlizeTriangle = false;
};

class BuildingProcessor {
public:
    // Merges the listed buildings (one class) into one right-angled outline
    // and writes it, with the attributes of the largest building (of equal
    // areas the later), as a new feature into output. Features without a
    // geometry are passed over; a class of one building is copied as it is.
    // Only the polygonal parts of the outline are written: a class whose
    // outline has none writes nothing and fails.
    static ClassMergeOutcome mergeBuildingClass(StoreCore::DataStore* input, const std::vector<int>& fids,
        double alphaScale, double shapeScale, StoreCore::DataStore* output);

    // Merges every polygon of every listed class across the narrow gaps
    // between them and writes the union of the merged polygons, with the
    // attributes of the largest polygon (of equal areas the later), as one
    // new feature into output. False, writing nothing, when no listed
    // feature has a geometry or nothing polygonal comes out.
    static bool mergePolygonClasses(StoreCore::DataStore* input, const std::vector<std::vector<int>>& classes,
        const PolygonClassMergeOptions& options, StoreCore::DataStore* output);

    // Squares and simplifies the listed building outlines and writes each
    // with all its attributes and its FID into result. The length threshold
    // is scale x lengthValue, or lengthValue itself for a scale of 0; a
    // length value that is not positive counts as 0.003. Rings below the
    // area threshold are dropped; the flags simplify holes, keep holes in
    // the output and straighten near-parallel edges. A simplified outline
    // that crosses itself is not written: the source outline goes in its
    // place. False, before anything is written, without both stores, for a
    // store without a connection, for a result that does not allow updates,
    // and when the input has no features; false too when the result refuses
    // a feature. counts, when given, receives what the run did.
    static bool processBuildingSimplify(StoreCore::DataStore* input, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double scale, double lengthValue, double areaThreshold, bool holeSimplify,
        bool outputHole, bool regression, BuildingSimplifyCounts* counts = nullptr);
    // The same over every feature of the input.
    static bool processBuildingSimplify(StoreCore::DataStore* input, StoreCore::DataStore* result, double scale,
        double lengthValue, double areaThreshold, bool holeSimplify, bool outputHole, bool regression,
        BuildingSimplifyCounts* counts = nullptr);

    // Groups the listed buildings by the hierarchical aggregation of their
    // triangulation (gaps measured against the region threshold, scaled by
    // the aggregation factor) and writes each building's group number into
    // the group field, created as a 32-character text when missing. A
    // building's position is its index among the listed features that have a
    // geometry; groups are numbered from 0 in the kernel's order and, with a
    // prefix, written as "prefix_number". Features without a geometry are not
    // touched. False, changing nothing, without a group field, for a store
    // without a connection that allows updates or without a schema; false
    // too at the first refused update.
    static bool processBuildingAggregate(StoreCore::DataStore*& store, StoreCore::StoreCoreVectorT<int>& fids,
        const char* groupField, double regionThreshold, double aggregationFactor, const char* prefix);
    // The same over every feature, without a prefix.
    static bool processBuildingAggregate(StoreCore::DataStore*& store, const char* groupField,
        double regionThreshold, double aggregationFactor);
    // The same once per class of the class field: the class value (or "i"
    // and the class index for an empty value) is the prefix, so group numbers
    // restart in every class. True when at least one class ran through.
    static bool processBuildingAggregate(StoreCore::DataStore*& store, const char* classField,
        const char* groupField, double regionThreshold, double aggregationFactor);

    // As processBuildingAggregate, with the groups cut from the minimum
    // spanning tree of the triangulation into clusterCount clusters (method
    // 1, 2 or 3 weighs its edges).
    static bool processBuildingCluster(StoreCore::DataStore*& store, StoreCore::StoreCoreVectorT<int>& fids,
        const char* groupField, int method, int clusterCount, const char* prefix);
    static bool processBuildingCluster(StoreCore::DataStore*& store, const char* groupField, int method,
        int clusterCount);
    static bool processBuildingCluster(StoreCore::DataStore*& store, const char* classField, const char* groupField,
        int method, int clusterCount);

    // The path twins of the grouping forms: the shapefile layer at the path
    // is opened for update, grouped as above and released on every path.
    // False for an empty path or a layer that does not open.
    static bool processBuildingAggregate(const char* path, StoreCore::StoreCoreVectorT<int>& fids,
        const char* groupField, double regionThreshold, double aggregationFactor, const char* prefix);
    static bool processBuildingAggregate(const char* path, const char* groupField, double regionThreshold,
        double aggregationFactor);
    static bool processBuildingAggregate(const char* path, const char* classField, const char* groupField,
        double regionThreshold, double aggregationFactor);
    static bool processBuildingCluster(const char* path, StoreCore::StoreCoreVectorT<int>& fids,
        const char* groupField, int method, int clusterCount, const char* prefix);
    static bool processBuildingCluster(const char* path, const char* groupField, int method, int clusterCount);
    static bool processBuildingCluster(const char* path, const char* classField, const char* groupField,
        int method, int clusterCount);

    // Copies the input into result and merges the overlapping buildings
    // there until none overlap, as PolygonProcessor::processPolygonMerge
    // does; the path twin hands both paths to its path form.
    static bool processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result);
    static bool processBuildingMerge(const char* inputPath, const char* resultPath);

    // Merges the buildings that touch or overlap into one feature per
    // neighbourhood, written into result with the attributes of the member of
    // largest area (of equal areas the first) and the members' FIDs, joined
    // by ",", in the id-list field (created as wide a text as the result
    // keeps when missing; a list that does not fit is cut after its last
    // whole FID, with a note). A neighbourhood the kernel gives no geometry
    // for writes nothing and is counted in a StoreCore::Notes line. False
    // without an id-list field, an input with a connection and a schema, or a
    // result that allows updates; false too at the first refused insert.
    static bool processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result,
        const char* idListField);

    // The path twin: the input shapefile is read, and the result written to
    // a new shapefile at resultPath, after the input's schema with the
    // id-list field appended, that replaces any file there only once the run
    // succeeded. Every layer opened is released on every path.
    static bool processBuildingMerge(const char* inputPath, const char* resultPath, const char* idListField);

    // Merges every class of the class field as mergeBuildingClass does, the
    // outline thresholds going to the outline, and writes one feature per
    // class into result; the fourth argument has no effect. With an id-list
    // field (created as wide a text as the result keeps when missing) the
    // earlier of equal largest members carries the attributes and the field
    // lists the class's FIDs. A class whose outline holds no polygon writes
    // nothing and is counted in a StoreCore::Notes line. False without a
    // class field in the input, an input with a connection and a schema, or
    // a result that allows updates; false too at the first refused insert.
    static bool processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result,
        const char* classField, double unused, double outlineThreshold1, double outlineThreshold2);
    static bool processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result,
        const char* classField, const char* idListField, double unused, double outlineThreshold1,
        double outlineThreshold2);

    // The path twins: the input shapefile is read, and the result written to
    // a new shapefile at resultPath, after the input's schema (with the
    // id-list field appended for the second), that replaces any file there
    // only once the run succeeded. Every layer opened is released on every
    // path.
    static bool processBuildingMerge(const char* inputPath, const char* resultPath, const char* classField,
        double unused, double outlineThreshold1, double outlineThreshold2);
    static bool processBuildingMerge(const char* inputPath, const char* resultPath, const char* classField,
        const char* idListField, double unused, double outlineThreshold1, double outlineThreshold2);

    // Writes into the distance field of every building with a geometry the
    // text "FID,0" followed by ",FID,distance" for each neighbour of its
    // triangulation, in the order the kernel pairs them (distance type 0 the
    // mean gap width, 1 the smallest distance, 2 the distance of centres).
    // The field is created as wide a text as the store keeps when missing; a
    // text that does not fit is cut after its last whole pair, with a note.
    // This form copies the input into result first and writes there.
    // False before anything is written without an input with a connection, a
    // result that allows updates, both schemas or a field name; false too
    // when the copy fails or at the first refused update.
    static bool processBuildingDistance(StoreCore::DataStore* input, StoreCore::DataStore* result,
        const char* distanceField, int distanceType, double densityScale);
    // The same among the listed buildings of the store, written in place.
    static bool processBuildingDistance(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids,
        const char* distanceField, int distanceType, double densityScale);
    // The same among the buildings under each tool feature, one run per tool
    // feature: a building under two tools keeps the text of the later one.
    static bool processBuildingDistanceByTool(StoreCore::DataStore* buildings, StoreCore::DataStore* tools,
        const char* distanceField, int distanceType, double densityScale);
    // The same class by class of the class field; without a class field
    // (null) once over the whole store. Every class runs; false when one
    // failed.
    static bool processBuildingDistanceByClass(StoreCore::DataStore* store, const char* classField,
        const char* distanceField, int distanceType, double densityScale);

    // The width of every polygon written into the width field, as
    // PolygonProcessor::cacPolygonLengthWidth measures it; the double has no
    // effect.
    static bool processBuildingWidth(StoreCore::DataStore* store, const char* widthField, double unused);

    // Merges the listed buildings hierarchically across narrow gaps and
    // writes one feature per merged group into result, with the attributes
    // of the member of largest area (of equal areas the first) and, in the
    // id-list field when it exists or can be created, the members' FIDs
    // joined by "," (cut after the last whole FID that fits, with a note).
    // A group the kernel gives no geometry for writes nothing and is noted.
    // False without both stores with connections or a result that allows
    // updates; false too at the first refused insert.
    static bool processBuildingHierarchicalMerge(StoreCore::DataStore* input, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, const char* idListField, double densityScale, double mergeThreshold,
        char distanceMode, char mergeMode);
    // The same region by region of the region layer: each region's
    // buildings are merged among themselves; buildings outside every region
    // are not written, and a building already merged in an earlier region
    // takes no part in a later one. Every region runs; false when one
    // failed.
    static bool processBuildingHierarchicalMerge(StoreCore::DataStore* input, StoreCore::DataStore* regions,
        StoreCore::DataStore* result, const char* idListField, double densityScale, double mergeThreshold,
        char distanceMode, char mergeMode);

    // The path twins of the distance, width and hierarchical merge forms.
    // Layers written in place are opened for update; a result is a new
    // shapefile at the result path (after the input's schema, with the
    // distance field for the two-store distance) that replaces any file
    // there only once the run succeeded. Every layer opened is released on
    // every path. False for an empty path or a layer that does not open.
    static bool processBuildingDistance(const char* inputPath, const char* resultPath, const char* distanceField,
        int distanceType, double densityScale);
    static bool processBuildingDistance(const char* path, StoreCore::StoreCoreVectorT<int>& fids,
        const char* distanceField, int distanceType, double densityScale);
    static bool processBuildingDistanceByTool(const char* buildingPath, const char* toolPath,
        const char* distanceField, int distanceType, double densityScale);
    static bool processBuildingDistanceByClass(const char* path, const char* classField, const char* distanceField,
        int distanceType, double densityScale);
    static bool processBuildingWidth(const char* path, const char* widthField, double unused);
    static bool processBuildingHierarchicalMerge(const char* inputPath, StoreCore::StoreCoreVectorT<int>& fids,
        const char* resultPath, const char* idListField, double densityScale, double mergeThreshold,
        char distanceMode, char mergeMode);
    static bool processBuildingHierarchicalMerge(const char* inputPath, const char* regionPath,
        const char* resultPath, const char* idListField, double densityScale, double mergeThreshold,
        char distanceMode, char mergeMode);

    // The path twins of the simplification: the result is a new shapefile
    // at resultPath after the input, its layer named after the path, that
    // replaces any file there only once the run succeeded.
    static bool processBuildingSimplify(const char* inputPath, StoreCore::StoreCoreVectorT<int>& fids,
        const char* resultPath, double scale, double lengthValue, double areaThreshold, bool holeSimplify,
        bool outputHole, bool regression);
    static bool processBuildingSimplify(const char* inputPath, const char* resultPath, double scale,
        double lengthValue, double areaThreshold, bool holeSimplify, bool outputHole, bool regression);

    BuildingProcessor() = delete;
};

} // namespace CartoKernel
} // namespace Vel
