#pragma once

// A building layer thinned in two steps: the buildings large or tall enough
// by an area and a floor-count attribute are selected, then buildings that
// share a wall or overlap (or stand in a chosen spatial relation) are merged
// into one feature per group, carrying the outline of the group and the
// attributes of its largest building. The merge works by neighbourhood
// (optionally within classes of equal attribute values) or, in the direct
// mode, unions every class whether its buildings touch or not.
//
// The stores are borrowed. Every building of the origin layer appears in the
// merge result once (merged, or copied), unless it is dropped by the rules:
// not selected, and outside the merge filter and every class. A group whose
// union cannot be formed is written as its buildings, named in a
// StoreCore::Notes line. A refused write answers false with the reason in
// StoreCore::LastError.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class BuildingSelectAndMerge {
public:
    // The values of StoreCore::SpatialOperations, but 2: not disjoint but
    // "shares an edge or overlaps", queried as Intersects and then tested
    // with sharesEdgeOrOverlaps.
    enum MergeSpatialRelation : int {
        MergeSpatialRelation_Contains = 0,
        MergeSpatialRelation_Crosses = 1,
        MergeSpatialRelation_SharesEdgeOrOverlaps = 2,
        MergeSpatialRelation_Equals = 3,
        MergeSpatialRelation_Intersects = 4,
        MergeSpatialRelation_Overlaps = 5,
        MergeSpatialRelation_Touches = 6,
        MergeSpatialRelation_Within = 7,
        MergeSpatialRelation_CoveredBy = 8,
        MergeSpatialRelation_Inside = 9,
        MergeSpatialRelation_EnvelopeIntersects = 10
    };

    BuildingSelectAndMerge() = default;
    ~BuildingSelectAndMerge() = default;

    static BuildingSelectAndMerge* create();
    static void destroy(BuildingSelectAndMerge*& object);

    void setOriginDataStore(StoreCore::DataStore* store) { m_origin = store; }
    StoreCore::DataStore* getOriginDataStore() const { return m_origin; }
    void setMergeResultDataStore(StoreCore::DataStore* store) { m_mergeResult = store; }
    void setSelectResultDataStore(StoreCore::DataStore* store) { m_selectResult = store; }
    // True: a building must reach both thresholds; false: one is enough.
    void setSelectByAreaAndFloor(bool both) { m_selectByAreaAndFloor = both; }
    void setMinAreaTolerance(double value) { m_minArea = value; }
    void setMinFloorTolerance(double value) { m_minFloor = value; }
    // UTF-8 names; null sets an empty name.
    void setAreaField(const char* name) { m_areaField = name != nullptr ? name : ""; }
    void setFloorField(const char* name) { m_floorField = name != nullptr ? name : ""; }
    // Largest floor-count difference adjoinGeometry still joins.
    void setFloorDifference(double value) { m_floorDifference = value; }
    // Holes of a merged outline up to this area are removed; negative: none.
    void setRemoveIslandAreaEpsilon(double value) { m_removeIslandAreaEpsilon = value; }
    void setMergeSpatialRelation(MergeSpatialRelation relation) { m_relation = relation; }
    // The buildings that take part in merging; empty: no filter.
    void setMergeFilter(const StoreCore::StoreCoreVectorT<int>& fids);
    // The origin layer's features satisfying the where text; null, or no
    // origin layer yet, changes nothing.
    void setMergeFilter(const char* where);
    void setDirectUnion(bool direct) { m_directUnion = direct; }
    // Appends a class field (UTF-8); null or empty adds nothing.
    void addClassifyNames(const char* name);

    // Appends the FIDs of the buildings that reach the thresholds, reading
    // the origin layer from where its reading stands. False without an
    // origin layer, connection or schema, and when neither field exists: the
    // selection then becomes every FID of the layer.
    bool selectWithAreaAndFloor();
    void getSelection(StoreCore::StoreCoreVectorT<int>& out) const;
    // Copies the selected buildings into the select result layer when it
    // is set, open for updates and has a schema.
    void exportSelection();

    // The merge into the merge result layer.
    bool mergeTopoClose();

private:
    bool mergeTopoClose_UnDir();
    bool mergeTopoClose_Dir();
    bool mergeTopoClose2();
    static std::uint64_t getMaxAreaFeatrueIndex(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    void adjoinGeometry(StoreCore::Feature* seed, StoreCore::StoreCoreVectorT<int>& group);

    // The merge filter step: buildings outside the filter copied as they
    // are. Whether it ran; false in failed when the copy failed.
    bool copyOutsideMergeFilter(bool& failed);
    StoreCore::StoreCoreVectorT<int> neighbourQuery(const Geometries::Geometry* geometry) const;
    // The classes of the classify names with two members or more, each
    // reduced to the merge filter when there is one.
    std::vector<StoreCore::StoreCoreVectorT<int>> mergeClasses();
    // Inserts the feature with FID -1 into the merge result layer; a refusal
    // is left in LastError and remembered.
    bool insertMerged(StoreCore::Feature& feature);
    // Writes the features of a group whose union failed unchanged and names
    // them in a note.
    void writeUnmerged(const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    // Copies the listed buildings unchanged into the merge result layer.
    bool copyUnchanged(const StoreCore::StoreCoreVectorT<int>& fids);

    StoreCore::DataStore* m_origin = nullptr;
    StoreCore::DataStore* m_mergeResult = nullptr;
    StoreCore::DataStore* m_selectResult = nullptr;
    bool m_selectByAreaAndFloor = false;
    double m_minArea = 0.0;
    double m_minFloor = 0.0;
    std::string m_areaField;
    std::string m_floorField;
    double m_floorDifference = 0.0;
    double m_removeIslandAreaEpsilon = -1.0;
    StoreCore::StoreCoreVectorT<int> m_selection;
    StoreCore::StoreCoreVectorT<int> m_mergeFilter;
    MergeSpatialRelation m_relation = MergeSpatialRelation_SharesEdgeOrOverlaps;
    std::vector<std::string> m_classifyNames;
    bool m_directUnion = false;
    // Set by a write the merge result layer refused during one merge.
    bool m_writeRefused = false;
};

// Whether the boundaries share a line or an interior meets the other's
// interior or boundary: polygons meeting only in points are not neighbours.
// False for a missing geometry.
bool sharesEdgeOrOverlaps(const Geometries::Geometry* a, const Geometries::Geometry* b);

// Removes, from both parallel lists, the candidates that are null, have no
// geometry or are no neighbours of the geometry (sharesEdgeOrOverlaps); the
// removed features are destroyed.
void filterTouchingCandidates(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features,
    StoreCore::StoreCoreVectorT<int>& fids, const Geometries::Geometry* geometry);

// The group of the start FID: every FID reached through the rows of the
// neighbour table (rowIndex maps a FID to its row). FIDs without a row are
// never added.
void collectMergeGroup(int start, const std::map<int, std::uint64_t>& rowIndex,
    const std::vector<std::set<int>>& table, std::set<int>& group);

// Removes the holes of an area up to epsilon from polygons, multipolygons
// and the members of collections; nothing for a negative epsilon.
void removeSmallIslands(Geometries::Geometry* geometry, double epsilon);

} // namespace CartoKernel
} // namespace Vel
