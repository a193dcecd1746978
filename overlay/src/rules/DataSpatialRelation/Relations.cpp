// Members, the relation forms and the rules that are typed relations.

#include "RuleSupport.h"

#include <StoreTools/DataGeometryRule.h>

#include <new>

namespace Vel {
namespace OverlayOps {

using Geometries::GeometryType;
using StoreCore::DataStore;
using StoreCore::SpatialOperations;
using StoreTools::DataGeometryRule;
using namespace SpatialRules;

namespace {

const GeometryType kRulePoint = Geometries::GeometryType_Point;
const GeometryType kRuleLine = Geometries::GeometryType_LineString;
const GeometryType kRulePolygon = Geometries::GeometryType_Polygon;

// The typed relation for operations and patterns alike.
template <class RelationT>
FidList typedRuleRelation(char*& error, DataStore* tested, GeometryType testedType, DataStore* reference,
                      GeometryType referenceType, const RelationT& relation, bool forbidden)
{
    // The tested layer is checked first, and a failure ends the call, so error describes at most
    // one layer. The comparison is with the exact declared type.
    if (checkLayer(error, tested, testedType, kTestedPrefix) != LayerCheck::Usable)
        return FidList();
    // A missing reference is not an error here: it selects the one-layer form, which relates the
    // tested layer without a second one. Callers that need two layers must rule out null
    // beforehand, as twoLayerRuleOf does.
    if (reference == nullptr)
        return DataGeometryRule::spatialRelation(tested, relation, forbidden);
    if (checkLayer(error, reference, referenceType, kReferencePrefix) != LayerCheck::Usable)
        return FidList();
    // RelationT decides the overload. A pattern given as a literal arrives as a character array
    // and turns into a const char* here, while an operation is passed on as it is.
    return DataGeometryRule::spatialRelation(tested, reference, relation, forbidden);
}

// The two-layer rules first want both layers.
template <class RelationT>
FidList twoLayerRuleOf(char*& error, DataStore* tested, GeometryType testedType, DataStore* reference,
                     GeometryType referenceType, const RelationT& relation, bool forbidden)
{
    // Without this check a null reference would reach typedRuleRelation and quietly run the
    // one-layer form, which answers another question. The empty list returned here leaves error
    // untouched.
    if (tested == nullptr || reference == nullptr)
        return FidList();
    return typedRuleRelation(error, tested, testedType, reference, referenceType, relation, forbidden);
}

} // namespace

// ---- Members -------------------------------------------------------------------

DataSpatialRelation* DataSpatialRelation::create() { return new (std::nothrow) DataSpatialRelation(); }

// The pointer is taken by reference and set to null, so the caller's variable does not dangle and
// a second call does nothing.
void DataSpatialRelation::destroy(DataSpatialRelation*& relation)
{
    delete relation;
    relation = nullptr;
}

// Null stores are dropped without a trace, so the indexes of getOriginDataStore count accepted
// stores and not calls.
void DataSpatialRelation::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originDataStores.push_back(store);
}

// An index past the end gives null; with two stores added, 0 and 1 are valid and 2 gives null.
DataStore* DataSpatialRelation::getOriginDataStore(std::uint64_t index) const
{
    return index < m_originDataStores.size() ? m_originDataStores[index] : nullptr;
}

void DataSpatialRelation::addOriginDataStoreFilter(DataStore* store, FidList& fids)
{
    m_filterSelections.addFirst(store, fids);
}

// Stores and selections are forgotten together, so that no selection outlives the list of stores.
// The stores themselves are not destroyed here.
void DataSpatialRelation::reset()
{
    m_originDataStores.clear();
    m_filterSelections.clear();
}

void DataSpatialRelation::clearDataStores() { reset(); }

// ---- Relation forms ---------------------------------------------------------------

bool DataSpatialRelation::spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                          const SpatialOperations& op)
{
    // The forms without an error argument pass straight on to DataGeometryRule: geometry types are
    // not compared and null is not caught at this level.
    return DataGeometryRule::spatialRelation(a, b, op);
}

bool DataSpatialRelation::spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                          const char* pattern)
{
    // The pattern is a DE-9IM one: nine cells for interior, boundary and exterior of a against
    // those of b, row by row. F demands an empty intersection, a digit its dimension, and *
    // accepts anything.
    return DataGeometryRule::spatialRelation(a, b, pattern);
}

FidList DataSpatialRelation::spatialRelation(DataStore* tested, DataStore* reference, const SpatialOperations& op,
                                             bool forbidden)
{
    return DataGeometryRule::spatialRelation(tested, reference, op, forbidden);
}

FidList DataSpatialRelation::spatialRelation(DataStore* tested, DataStore* reference, const char* pattern,
                                             bool forbidden)
{
    return DataGeometryRule::spatialRelation(tested, reference, pattern, forbidden);
}

FidList DataSpatialRelation::spatialRelation(DataStore* store, const SpatialOperations& op, bool forbidden)
{
    return DataGeometryRule::spatialRelation(store, op, forbidden);
}

FidList DataSpatialRelation::spatialRelation(DataStore* store, const char* pattern, bool forbidden)
{
    return DataGeometryRule::spatialRelation(store, pattern, forbidden);
}

FidList DataSpatialRelation::spatialRelation(char*& error, DataStore* tested, const GeometryType& testedType,
                                             DataStore* reference, const GeometryType& referenceType,
                                             const SpatialOperations& op, bool forbidden)
{
    // As this goes to typedRuleRelation directly, a null reference runs the one-layer form and
    // referenceType is then not looked at.
    return typedRuleRelation(error, tested, testedType, reference, referenceType, op, forbidden);
}

FidList DataSpatialRelation::spatialRelation(char*& error, DataStore* tested, const GeometryType& testedType,
                                             DataStore* reference, const GeometryType& referenceType,
                                             const char* pattern, bool forbidden)
{
    return typedRuleRelation(error, tested, testedType, reference, referenceType, pattern, forbidden);
}

// Features are compared in pairs by reading order and not each with all: a tested feature with
// geometry takes the next reference feature that has one. The FIDs of pairs that do not match the
// pattern are returned in ascending order.
FidList DataSpatialRelation::spatialRelation_MultiToSing(char*& error, DataStore* tested, GeometryType testedType,
                                                         DataStore* reference, GeometryType referenceType,
                                                         const char* pattern)
{
    if (!checkLayers(error, tested, testedType, reference, referenceType))
        return FidList();
    std::set<int> broken;
    {
        // Fields are ignored and filters cleared on the reference alone, which makes its pairing
        // start at its first feature.
        IgnoredFields ignored(reference);
        clearFilters(reference);
        // The tested layer is read as it stands: its filters and reading
        // position are the caller's.
        bool referenceLeft = true;
        // Reading starts wherever the tested layer stands and runs to its end. The position is not
        // reset afterwards, so a caller who wants another pass has to do that.
        while (StoreCore::Feature* feature = tested->GetNextFeature()) {
            // A tested feature without geometry uses up no reference feature and is not listed.
            if (feature->GetGeometry() != nullptr && referenceLeft) {
                StoreCore::Feature* partner = nullptr;
                // Reference features without geometry are destroyed and skipped. With tested
                // features 1, 2, 3 and reference features A (no geometry) and B, feature 1 is
                // compared with B, and 2 finds no partner.
                while ((partner = reference->GetNextFeature()) != nullptr && partner->GetGeometry() == nullptr)
                    StoreCore::Feature::DestroyFeature(partner);
                // Once the reference layer has run out, the flag stops further reads from it. The
                // tested features left over are still read and destroyed, but neither compared nor
                // listed.
                if (partner == nullptr)
                    referenceLeft = false;
                else if (!DataGeometryRule::spatialRelation(feature->GetGeometry(), partner->GetGeometry(), pattern))
                    broken.insert(feature->FID());
                StoreCore::Feature::DestroyFeature(partner);
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
        // The reset comes before the end of the block, where the ignored flags of the reference
        // are restored.
        reference->ResetReading();
    }
    return toFidList(broken);
}

// ---- Typed rules --------------------------------------------------------------------

FidList DataSpatialRelation::pt_touch_polygon(char*& error, DataStore* points, DataStore* polygons)
{
    // A point touches a polygon when it lies on the boundary; one in the interior does not satisfy
    // the relation.
    return twoLayerRuleOf(error, points, kRulePoint, polygons, kRulePolygon, StoreCore::SpatialOperations_Touches, false);
}

FidList DataSpatialRelation::pt_touch_lineStr(char*& error, DataStore* points, DataStore* lines)
{
    // For a line the boundary is its two end points, so a point midway along the line does not
    // touch it. The CoveredBy rule below takes such a point as well.
    return twoLayerRuleOf(error, points, kRulePoint, lines, kRuleLine, StoreCore::SpatialOperations_Touches, false);
}

FidList DataSpatialRelation::pt_coveredBy_lineStr(char*& error, DataStore* points, DataStore* lines)
{
    return twoLayerRuleOf(error, points, kRulePoint, lines, kRuleLine, StoreCore::SpatialOperations_CoveredBy, false);
}

FidList DataSpatialRelation::pt_inside_polygon(char*& error, DataStore* points, DataStore* polygons)
{
    return twoLayerRuleOf(error, points, kRulePoint, polygons, kRulePolygon, StoreCore::SpatialOperations_Inside, false);
}

FidList DataSpatialRelation::lineStr_notOverlap_lineStr(char*& error, DataStore* lines)
{
    if (lines == nullptr)
        return FidList();
    // The layer is passed as both sides, so the two-layer form runs and the features are compared
    // within one layer. A feature does not stand in its own way: equal geometries do not overlap
    // in the standard sense. By the same token, exact duplicates are no overlap.
    return typedRuleRelation(error, lines, kRuleLine, lines, kRuleLine, StoreCore::SpatialOperations_Overlaps, true);
}

FidList DataSpatialRelation::lineStr_notOverlap_lineStr(char*& error, DataStore* lines, DataStore* reference)
{
    return twoLayerRuleOf(error, lines, kRuleLine, reference, kRuleLine, StoreCore::SpatialOperations_Overlaps, true);
}

FidList DataSpatialRelation::lineStr_disjoint_lineStr(char*& error, DataStore* lines, DataStore* reference)
{
    return twoLayerRuleOf(error, lines, kRuleLine, reference, kRuleLine, StoreCore::SpatialOperations_Disjoint, false);
}

FidList DataSpatialRelation::lineStr_coveredBy_lineStr(char*& error, DataStore* lines, DataStore* reference)
{
    return twoLayerRuleOf(error, lines, kRuleLine, reference, kRuleLine, StoreCore::SpatialOperations_CoveredBy, false);
}

// CoveredBy would let a line through a polygon's interior pass: the line
// must lie in the boundary, no point of it in the interior or outside.
FidList DataSpatialRelation::lineStr_coveredByBoundaryOf_poly(char*& error, DataStore* lines, DataStore* polygons)
{
    // The F cells are interior/interior, interior/exterior, boundary/interior and
    // boundary/exterior. A line that cuts across the polygon has an interior/interior intersection
    // of dimension 1 and fails on the first cell.
    return twoLayerRuleOf(error, lines, kRuleLine, polygons, kRulePolygon, "F*FF*F***", false);
}

FidList DataSpatialRelation::lineStr_notIntersOrTouchInterior_lineStr(char*& error, DataStore* lines,
                                                                      DataStore* reference)
{
    // Three cells must be empty: interior/interior, interior/boundary and boundary/interior.
    // Boundary/boundary is left open, so two lines may meet end to end, while an end on the middle
    // of the other line breaks the rule.
    return twoLayerRuleOf(error, lines, kRuleLine, reference, kRuleLine, "FF*F*****", false);
}

FidList DataSpatialRelation::lineStr_coveredBy_pt(char*& error, DataStore* lines, DataStore* points)
{
    // The single fixed cell is boundary/interior: the line's end points must meet the points in
    // dimension 0. Vertices between the ends play no part, and a closed line, which has no
    // boundary, cannot match.
    return twoLayerRuleOf(error, lines, kRuleLine, points, kRulePoint, "***0*****", false);
}

FidList DataSpatialRelation::poly_notOverlap_poly(char*& error, DataStore* polygons)
{
    if (polygons == nullptr)
        return FidList();
    // As with lines, the layer stands on both sides. Polygons sharing no more than an edge pass,
    // since their interiors do not meet.
    return typedRuleRelation(error, polygons, kRulePolygon, polygons, kRulePolygon, StoreCore::SpatialOperations_Overlaps, true);
}

FidList DataSpatialRelation::poly_notOverlap_poly(char*& error, DataStore* polygons, DataStore* reference)
{
    return twoLayerRuleOf(error, polygons, kRulePolygon, reference, kRulePolygon, StoreCore::SpatialOperations_Overlaps, true);
}

FidList DataSpatialRelation::poly_coveredBy_poly(char*& error, DataStore* polygons, DataStore* reference)
{
    return twoLayerRuleOf(error, polygons, kRulePolygon, reference, kRulePolygon, StoreCore::SpatialOperations_CoveredBy,
                        false);
}

FidList DataSpatialRelation::poly_equal_poly(char*& error, DataStore* polygons, DataStore* reference)
{
    // Equality is topological: the start vertex, the direction of the ring and extra vertices on a
    // straight edge make no difference.
    return twoLayerRuleOf(error, polygons, kRulePolygon, reference, kRulePolygon, StoreCore::SpatialOperations_Equals, false);
}

FidList DataSpatialRelation::ploy_BoundaryCoveredBy_lineStr(char*& error, DataStore* polygons, DataStore* lines)
{
    // The pattern keeps the line's interior and its ends out of the polygon's interior (first two
    // cells) and out of its exterior (seventh and eighth), which leaves the boundary. Polygons and
    // lines are paired by reading order.
    return spatialRelation_MultiToSing(error, polygons, kRulePolygon, lines, kRuleLine, "FF****FF*");
}

FidList DataSpatialRelation::poly_contain_pt(char*& error, DataStore* polygons, DataStore* points)
{
    // Contains needs a point in the interior, so a point on the polygon's edge does not count as
    // contained.
    return twoLayerRuleOf(error, polygons, kRulePolygon, points, kRulePoint, StoreCore::SpatialOperations_Contains, false);
}

} // namespace OverlayOps
} // namespace Vel
