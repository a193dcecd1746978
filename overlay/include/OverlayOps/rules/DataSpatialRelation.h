#pragma once

// Feature layers checked against spatial rules: points on lines or in
// polygons, lines that must not overlap, cross or dangle, polygons that
// leave no gaps or are tiled by others, redundant and sharp vertices.
//
// Every rule is static and returns the FIDs of the tested layer's features
// that break it: ascending, each once, for the rules that find offenders in
// pairs, in a topology or by polygon parts; in reading order for the
// scanning rules (self-intersection, self-overlap, multi-part and vertex
// checks). A rule tests a layer against itself or a tested layer against a
// reference layer; layers stay the caller's.
//
// Error texts: a rule that takes a char pointer by reference points it to a
// new text (malloc; the caller frees it with free) when a layer has the
// wrong geometry type, and leaves it alone otherwise, so a caller sets it to
// null before the call. Nothing is thrown or printed; the two rules that
// write (the self-intersection repair and the vertex-angle points) clear
// StoreCore::LastError on entry and leave a refused insert's reason in it.

#include <OverlayOps/operator/OperatorFrame.h>

#include <Geometries/Geometry.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// The kind of check a caller records on a DataSpatialRelation; nothing reads it.
enum SpatialCheckType {
    SpatialCheckType_None = 0,
    SpatialCheckType_Relation = 1,
    SpatialCheckType_Line = 2,
    SpatialCheckType_Polygon = 3,
    SpatialCheckType_Vertex = 4,
};

class DataSpatialRelation {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    // Members hold borrowed stores and lists only: copies are member-wise.
    DataSpatialRelation() = default;

    // Null when no memory can be had.
    static DataSpatialRelation* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataSpatialRelation*& relation);

    // ---- Members (no rule reads them) -----------------------------------------

    // Null is ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    // Null when the index is out of range.
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const { return m_originDataStores.size(); }
    // First list wins (SelectionMap::addFirst).
    void addOriginDataStoreFilter(StoreCore::DataStore* store, FidList& fids);
    const SelectionMap& getFilterSelections() const { return m_filterSelections; }
    void setSpatialCheckType(SpatialCheckType type) { m_spatialCheckType = type; }
    SpatialCheckType getSpatialCheckType() const { return m_spatialCheckType; }
    // Both empty the store list and the selections.
    void reset();
    void clearDataStores();
    // Duplicate lines are not handled: both do nothing.
    void dealPolylineDuplicate(bool) {}
    FidList exportPolylineDuplicate(StoreList&) { return FidList(); }

    // ---- Relations --------------------------------------------------------------

    // Whether a stands in the relation to b (StoreTools DataGeometryRule).
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                const StoreCore::SpatialOperations& op);
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b, const char* pattern);
    // The layer forms of StoreTools: forbidden true, the relation must hold
    // with no reference feature.
    static FidList spatialRelation(StoreCore::DataStore* tested, StoreCore::DataStore* reference,
                                   const StoreCore::SpatialOperations& op, bool forbidden);
    static FidList spatialRelation(StoreCore::DataStore* tested, StoreCore::DataStore* reference, const char* pattern,
                                   bool forbidden);
    static FidList spatialRelation(StoreCore::DataStore* store, const StoreCore::SpatialOperations& op,
                                   bool forbidden);
    static FidList spatialRelation(StoreCore::DataStore* store, const char* pattern, bool forbidden);
    // Typed: the layers' declared geometry types checked first; a null
    // reference layer tests the tested layer against itself.
    static FidList spatialRelation(char*& error, StoreCore::DataStore* tested,
                                   const Geometries::GeometryType& testedType, StoreCore::DataStore* reference,
                                   const Geometries::GeometryType& referenceType,
                                   const StoreCore::SpatialOperations& op, bool forbidden);
    static FidList spatialRelation(char*& error, StoreCore::DataStore* tested,
                                   const Geometries::GeometryType& testedType, StoreCore::DataStore* reference,
                                   const Geometries::GeometryType& referenceType, const char* pattern,
                                   bool forbidden);
    // Paired reading: the n-th tested feature with a geometry against the
    // n-th reference feature with one; those whose pair does not match the
    // pattern, ascending. Tested features past the reference layer's end are
    // not reported.
    static FidList spatialRelation_MultiToSing(char*& error, StoreCore::DataStore* tested,
                                               Geometries::GeometryType testedType, StoreCore::DataStore* reference,
                                               Geometries::GeometryType referenceType, const char* pattern);

    // ---- Lines ------------------------------------------------------------------

    // Whether a line part (line strings and polygon rings) crosses itself.
    static bool lineSelfIntersect(const Geometries::Geometry* geometry, double tolerance, double epsilon);
    static FidList lineSelfIntersect(StoreCore::DataStore* store, double tolerance, double epsilon);
    // The same, writing each offender to output: repaired where the repair
    // finds a crossing, unchanged otherwise. A refused insert leaves its
    // reason in LastError (cleared on entry); the list keeps every offender.
    static FidList lineSelfIntersect(StoreCore::DataStore* tested, StoreCore::DataStore* output, double tolerance,
                                     double epsilon);
    // Whether two segments that are not neighbours lie on one line and
    // overlap or touch.
    static bool lineSelfOverlap(const Geometries::LineString* line);
    static bool lineSelfOverlap(const Geometries::Geometry* geometry);
    static FidList lineSelfOverlap(StoreCore::DataStore* store);
    // Multi-part geometries and collections (Z forms included).
    static FidList singleGeometry(StoreCore::DataStore* store);

    // ---- Rules ------------------------------------------------------------------

    static FidList pt_touch_polygon(char*& error, StoreCore::DataStore* points, StoreCore::DataStore* polygons);
    static FidList pt_touch_lineStr(char*& error, StoreCore::DataStore* points, StoreCore::DataStore* lines);
    static FidList pt_coveredBy_lineStr(char*& error, StoreCore::DataStore* points, StoreCore::DataStore* lines);
    static FidList pt_inside_polygon(char*& error, StoreCore::DataStore* points, StoreCore::DataStore* polygons);
    static FidList lineStr_notOverlap_lineStr(char*& error, StoreCore::DataStore* lines);
    static FidList lineStr_notOverlap_lineStr(char*& error, StoreCore::DataStore* lines,
                                              StoreCore::DataStore* reference);
    // One layer: every line that meets another line of the layer.
    static FidList lineStr_disjoint_lineStr(char*& error, StoreCore::DataStore* lines);
    static FidList lineStr_disjoint_lineStr(char*& error, StoreCore::DataStore* lines,
                                            StoreCore::DataStore* reference);
    static FidList lineStr_coveredBy_lineStr(char*& error, StoreCore::DataStore* lines,
                                             StoreCore::DataStore* reference);
    // The line must lie in the polygons' boundary ("F*FF*F***").
    static FidList lineStr_coveredByBoundaryOf_poly(char*& error, StoreCore::DataStore* lines,
                                                    StoreCore::DataStore* polygons);
    static FidList lineStr_withoutDangles(char*& error, StoreCore::DataStore* lines);
    static FidList lineStr_withoutPseudos(char*& error, StoreCore::DataStore* lines);
    static FidList lineStr_noSelfOverlap(char*& error, StoreCore::DataStore* store);
    static FidList lineStr_noSelfIntersect(char*& error, StoreCore::DataStore* store);
    static FidList lineStr_beSinglePart(char*& error, StoreCore::DataStore* store);
    // One layer: both lines of each pair that shares an interior point or
    // where an end lies in the other's interior.
    static FidList lineStr_notIntersOrTouchInterior_lineStr(char*& error, StoreCore::DataStore* lines);
    static FidList lineStr_notIntersOrTouchInterior_lineStr(char*& error, StoreCore::DataStore* lines,
                                                            StoreCore::DataStore* reference);
    static FidList lineStr_coveredBy_pt(char*& error, StoreCore::DataStore* lines, StoreCore::DataStore* points);
    static FidList poly_notOverlap_poly(char*& error, StoreCore::DataStore* polygons);
    static FidList poly_notOverlap_poly(char*& error, StoreCore::DataStore* polygons,
                                        StoreCore::DataStore* reference);
    // The polygons whose edges bound a face that no polygon covers.
    static FidList poly_noGaps_poly(char*& error, StoreCore::DataStore* polygons);
    static FidList poly_coveredBy_poly(char*& error, StoreCore::DataStore* polygons,
                                       StoreCore::DataStore* reference);
    static FidList poly_equal_poly(char*& error, StoreCore::DataStore* polygons, StoreCore::DataStore* reference);
    // Every part of a tested polygon within one reference polygon.
    static FidList poly_coveredBy_onePoly(char*& error, StoreCore::DataStore* polygons,
                                          StoreCore::DataStore* reference);
    static FidList ploy_BoundaryCoveredBy_lineStr(char*& error, StoreCore::DataStore* polygons,
                                                  StoreCore::DataStore* lines);
    // Every tested polygon tiled by the reference polygons inside it; the
    // reference polygons overlapping a tested one are appended, ascending,
    // to overlapping (not cleared first).
    static FidList ploy_BoundaryCoveredByBoundaryOf_poly(char*& error, StoreCore::DataStore* polygons,
                                                         StoreCore::DataStore* reference, FidList& overlapping);
    static FidList poly_contain_pt(char*& error, StoreCore::DataStore* polygons, StoreCore::DataStore* points);

    // ---- Vertices ---------------------------------------------------------------

    // Features without geometry, and those with a vertex closer than the
    // tolerance to its neighbour (GeometryAlgorithm::checkVertex).
    static FidList checkVertexRedundancy(StoreCore::DataStore* store, double tolerance);
    // Features without geometry, and those with a vertex whose angle differs
    // from the angle by less than the tolerance; each such vertex is written
    // as a point to the point layer, made beside the layer ("<name>point")
    // when null and then the caller's. A refused insert leaves its reason in
    // LastError (cleared on entry).
    static FidList checkVertexAngle(StoreCore::DataStore* store, StoreCore::DataStore*& points, double angle,
                                    double tolerance);
    // The same for angles above the limit (above) or below it.
    static FidList checkVertexAngle(StoreCore::DataStore* store, StoreCore::DataStore*& points, double limit,
                                    bool above);

private:
    StoreList m_originDataStores;
    SpatialCheckType m_spatialCheckType = SpatialCheckType_None;
    SelectionMap m_filterSelections;
};

} // namespace OverlayOps
} // namespace Vel
