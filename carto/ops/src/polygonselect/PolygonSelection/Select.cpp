/*
 * Copies features from a source layer to a destination layer, keeping the parts that meet shape
 * limits such as area, length, width, narrowness and vertex count, and optionally a relation to
 * chosen features of other layers. select() reads one feature at a time and passes it to
 * beginFilter(), which splits the geometry into single parts, has the filter methods judge them
 * and rebuilds the feature from what stays. With a mark field set, features that match get a value
 * in that field and the others are written unmarked. Both stores must be set before select(). A
 * refused insert is reported through m_refused, which ends the reading loop.
 */
#include <CartoOps/polygonselect/PolygonSelection.h>

#include "../SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/narrow/GeometryWidth.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kSelectionOperation = "polygon selection";
// The divisor of a closed line's length rate: its ends are 0 apart.
constexpr double kClosedLineEndDistance = 9999.0;

// Island vertices count too, and a missing exterior ring counts as 0 points.
std::uint64_t selectionPointCount(const Geometries::Polygon& polygon)
{
    std::uint64_t count = polygon.getExteriorRing() != nullptr ? polygon.getExteriorRing()->getPointsCount() : 0;
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i)
        count += polygon.getInteriorRing(i)->getPointsCount();
    return count;
}

// Narrowness compared directly, or (reversed) its reciprocal with the
// limit's reciprocal, so that "less" selects the elongated shapes.
SelectionOutcome narrowOutcome(int method, const Geometries::Polygon& polygon, double limit, bool reverse)
{
    // With a narrowness of 4 and a limit of 2, the direct test compares 4 with 2 and the reversed
    // one 0.25 with 0.5, so the order of the two flips. Callers pass only limits above 0, so 1.0 /
    // limit never divides by zero.
    double narrow = PolygonSelection::PolygonNarrow3(&polygon);
    if (!reverse)
        return compareSelection(method, narrow, limit);
    // PolygonNarrow3 returns 0 when it has no ratio to give. The tiny value makes the reciprocal
    // 1e20 instead of dividing by zero.
    if (narrow == 0.0)
        narrow = 1e-20;
    return compareSelection(method, 1.0 / narrow, 1.0 / limit);
}

// The width test knows only narrow or not narrow, so there is no number to compare and the method
// code is mapped here: 0 and 3 pass narrow shapes, 2 and 4 pass the others. For any other code the
// way of combining decides: a union passes narrow shapes, otherwise the shapes that are not narrow
// pass.
SelectionOutcome widthOutcome(int method, bool isUnion, bool narrow)
{
    bool passes = false;
    if (method == 0 || method == 3)
        passes = narrow;
    else if (method == 2 || method == 4)
        passes = !narrow;
    else
        passes = isUnion ? narrow : !narrow;
    return passes ? SelectionOutcome::Pass : SelectionOutcome::Fail;
}

// Half the absolute shoelace sum, the last vertex joined to the first.
double enclosedLineArea(const Geometries::LineString& line)
{
    // A closed triangle that repeats its first point has 4 points, so anything shorter is given no
    // area, even an open line of three corners.
    const std::uint64_t count = line.getPointsCount();
    if (count < 4)
        return 0.0;
    double sum = 0.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const Geometries::Point& a = line.getPoint(i);
        // If the line already repeats its first point at the end, the closing term is 0 and
        // changes nothing. The square (0,0), (2,0), (2,2), (0,2) sums to 0 + 4 + 4 + 0 = 8, which
        // gives an area of 4.
        const Geometries::Point& b = line.getPoint((i + 1) % count);
        sum += a.getX() * b.getY() - b.getX() * a.getY();
    }
    // The sign of the sum depends on the drawing direction; taking the absolute value makes both
    // directions measure the same.
    return std::fabs(sum) / 2.0;
}

bool isPolygonType(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

bool isLineType(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing
        || type == Geometries::GeometryType_MultiLineString;
}

// Copies of the parts that stay: the single part, or a multipolygon or
// multi-line of them.
Geometries::Geometry* keptParts(const std::vector<Geometries::Geometry*>& parts, bool polygons)
{
    // Callers check that parts is not empty; an empty list would yield a collection without
    // members.
    if (parts.size() == 1)
        return parts[0]->clone();
    Geometries::GeometryCollection* multi = polygons
        ? static_cast<Geometries::GeometryCollection*>(Geometries::GeometryFactory::createMultiPolygon())
        : static_cast<Geometries::GeometryCollection*>(Geometries::GeometryFactory::createMultiLineString());
    for (Geometries::Geometry* part : parts)
        multi->addGeometry(part->clone(), true);
    return multi;
}

} // namespace

PolygonSelection* PolygonSelection::create()
{
    // Returns null instead of throwing when the object cannot be allocated, so callers have to
    // check the result.
    return new (std::nothrow) PolygonSelection();
}

void PolygonSelection::destroy(PolygonSelection*& selection)
{
    // Deleting null is harmless, and resetting the caller's pointer makes a second destroy() do
    // nothing.
    delete selection;
    selection = nullptr;
}

void PolygonSelection::setSrcDataStore(StoreCore::DataStore* store)
{
    // Null is ignored and keeps the store set before, so a store can be replaced but not cleared
    // here.
    if (store != nullptr)
        m_source = store;
}

void PolygonSelection::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

void PolygonSelection::addFilterSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    // No map entry is made for an empty id list. This matters because isInFilter() reads an empty
    // map as "no restriction".
    if (store == nullptr || fids.size() == 0)
        return;
    // Repeated calls for the same store add to its set, and ids given twice are held once.
    std::set<int>& selected = m_filterSelections[store];
    selected.insert(fids.begin(), fids.end());
}

void PolygonSelection::addFilterSelections(StoreCore::DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    addFilterSelections(store, store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects));
}

bool PolygonSelection::narrowByWidth(const Geometries::Polygon* polygon, double refWidth) const
{
    // A fresh GeometryWidth is set up for each polygon. The settings and the source polygon have
    // to be in place before calcPolygonWidth(), which works from them.
    GeometryWidth width;
    width.setCollinearAngleEpsilon(m_collinearAngleEpsilon);
    width.setRefWidth(refWidth);
    width.setRefWidthScale(m_refWidthScale);
    width.setValidEpsilon(m_validEpsilon);
    width.setDensityScale(m_densityScale);
    width.setAllTriangleStatistics(m_allTriangleStatistics);
    width.setSourcePolygon(polygon);
    width.calcPolygonWidth();
    // Only the sign matters here: a measured width above 0 counts as narrow with respect to
    // refWidth, and the size of the width is not compared.
    return width.getPolygonWidth() > 0.0;
}

// True means the part passed and is still at index. False has two meanings: either no limit took
// part and the part stays in the list, or it failed and was erased. The caller must therefore not
// use index again after false, and has to look at the list to learn what is left.
bool PolygonSelection::filterPolygon(
    PartList& parts, std::size_t index, const Geometries::Polygon* polygon, bool reverse)
{
    const int method = m_polygonMethod;
    const bool isUnion = m_isUnionPolygon;
    SelectionCombination combination(isUnion);
    // A limit of 0 or less switches its test off. The later tests run only while the combination
    // is undecided, so the costly width measurement is skipped when area or narrowness has settled
    // the result.
    if (m_polygonArea > 0.0)
        combination.add(compareSelection(method, polygon->getAera(), m_polygonArea));
    if (!combination.decided() && m_polygonNarrowLength > 0.0)
        combination.add(narrowOutcome(method, *polygon, m_polygonNarrowLength, reverse));
    if (!combination.decided() && m_polygonAverageWidth > 0.0)
        combination.add(widthOutcome(method, isUnion, narrowByWidth(polygon, m_polygonAverageWidth)));
    if (!combination.decided() && m_polygonLength > 0.0)
        combination.add(
            compareSelection(method, Algorithm::GeometryAlgorithm::cacGeometryLength(polygon), m_polygonLength));
    if (!combination.decided() && m_polygonPointSize > 0)
        combination.add(compareSelection(method, static_cast<double>(selectionPointCount(*polygon)),
            static_cast<double>(m_polygonPointSize)));
    if (!combination.decided() && m_polygonIslandSize > 0)
        combination.add(compareSelection(method, static_cast<double>(polygon->getInteriorRingsCount()),
            static_cast<double>(m_polygonIslandSize)));
    if (!combination.anyTookPart())
        return false;
    if (combination.result())
        return true;
    // Removes just the pointer from the list; the geometry itself is not destroyed.
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index));
    return false;
}

// True means that the island matches, not that it stays: beginFilter() removes matching islands
// from their polygon, or exports them when only islands are wanted. The island arrives as a
// polygon of its own, so it can share the polygon measures.
bool PolygonSelection::filterIsland(const Geometries::Polygon* island, bool reverse)
{
    const int method = m_islandMethod;
    const bool isUnion = m_isUnionIsland;
    SelectionCombination combination(isUnion);
    if (m_islandArea > 0.0)
        combination.add(compareSelection(method, island->getAera(), m_islandArea));
    if (!combination.decided() && m_islandLength > 0.0)
        combination.add(
            compareSelection(method, Algorithm::GeometryAlgorithm::cacGeometryLength(island), m_islandLength));
    if (!combination.decided() && m_islandNarrowLength > 0.0)
        combination.add(narrowOutcome(method, *island, m_islandNarrowLength, reverse));
    if (!combination.decided() && m_islandAverageWidth > 0.0)
        combination.add(widthOutcome(method, isUnion, narrowByWidth(island, m_islandAverageWidth)));
    if (!combination.decided() && m_islandPointSize > 0)
        combination.add(compareSelection(method, static_cast<double>(selectionPointCount(*island)),
            static_cast<double>(m_islandPointSize)));
    return combination.result();
}

// Lines use the polygon limits and method, as there is no separate set for them. The return value
// and the erasing follow the same contract as filterPolygon().
bool PolygonSelection::filterLineString(PartList& parts, std::size_t index, const Geometries::LineString* line)
{
    const int method = m_polygonMethod;
    const bool isUnion = m_isUnionPolygon;
    SelectionCombination combination(isUnion);
    const double length = line->getLength();
    if (m_polygonLength > 0.0)
        combination.add(compareSelection(method, length, m_polygonLength));
    if (!combination.decided() && m_polygonLengthRate > 0.0 && line->getPointsCount() > 0) {
        const double ends = line->isClosed() ? kClosedLineEndDistance
                                             : Algorithm::GeometryAlgorithm::cacPtDist(
                                                 line->getPoint(0), line->getPoint(line->getPointsCount() - 1), true);
        // Ends that meet without the line being closed give no rate; the
        // line counts as infinitely winding.
        const double rate = ends > 0.0 ? length / ends : HUGE_VAL;
        combination.add(compareSelection(method, rate, m_polygonLengthRate));
    }
    // When all tests must hold, an open line skips the area test, so that test cannot fail it. In
    // a union it is measured as if its ends were joined.
    if (!combination.decided() && m_polygonArea > 0.0 && (isUnion || line->isClosed()))
        combination.add(compareSelection(method, enclosedLineArea(*line), m_polygonArea));
    if (!combination.decided() && m_polygonPointSize > 0)
        combination.add(compareSelection(
            method, static_cast<double>(line->getPointsCount()), static_cast<double>(m_polygonPointSize)));
    if (!combination.anyTookPart())
        return false;
    if (combination.result())
        return true;
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index));
    return false;
}

StoreCore::StoreCoreVectorT<int> PolygonSelection::spatialFilterQuery(
    StoreCore::DataStore* store, const Geometries::Geometry* geometry, int filterMethod)
{
    return associatedFeatures(store, geometry, filterMethod, m_areaRatio, m_lengthRatio);
}

bool PolygonSelection::isInFilter(const Geometries::Geometry* geometry)
{
    // Without selections everything is accepted, and m_filterComplementary is not consulted.
    if (m_filterSelections.empty())
        return true;
    bool related = false;
    for (const auto& entry : m_filterSelections) {
        // One hit that is among the selected ids is enough. With ids {3, 7} selected and hits {5,
        // 7}, the 7 relates the geometry, so the result is true, or false when complementary.
        const StoreCore::StoreCoreVectorT<int> hits = spatialFilterQuery(entry.first, geometry, m_filterMethod);
        for (int fid : hits) {
            if (entry.second.count(fid) != 0) {
                related = true;
                break;
            }
        }
        if (related)
            break;
    }
    return m_filterComplementary ? !related : related;
}

bool PolygonSelection::writeFeature(StoreCore::Feature& feature)
{
    // The feature comes from the source layer, so it is given the destination's schema, and -1
    // replaces its source id before the insert.
    feature.SetFeatureSchema(m_destination->GetFeatureSchema());
    feature.SetFID(-1);
    if (m_destination->InsertFeature(&feature) >= 0)
        return true;
    // Several callers ignore the return value, so this flag is what stops select() and makes it
    // return false.
    m_refused = true;
    StoreCore::LastError::setIfNone(
        std::string(kSelectionOperation) + " result layer " + selectionLayerName(m_destination), "refused a feature");
    return false;
}

// Tells whether something matched, not whether something was written. With write false no feature
// is inserted, and select() uses that to decide on the mark. A missing destination, feature or
// geometry gives false.
bool PolygonSelection::beginFilter(StoreCore::Feature* feature, bool write)
{
    if (m_destination == nullptr || feature == nullptr || feature->GetGeometry() == nullptr)
        return false;
    Geometries::Geometry* geometry = feature->GetGeometry();
    const Geometries::GeometryType type = geometry->getGeometryType();
    // Points have no shape to measure, so they pass untested and also skip the spatial filter.
    if (type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint) {
        if (write)
            writeFeature(*feature);
        return true;
    }
    Geometries::GeoVectorT<Geometries::Geometry*> members;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, members);
    // A separate list of pointers, so that parts can be erased while the geometry is being walked.
    PartList parts(members.begin(), members.end());
    const bool restricted = !m_filterSelections.empty();
    bool result = false;

    // Only islands are wanted: each match becomes a feature of its own with the attributes of the
    // original, and the surrounding polygon is not written.
    if (isPolygonType(type) && m_filterOnlyIsland) {
        for (Geometries::Geometry* part : parts) {
            const auto* polygon = dynamic_cast<const Geometries::Polygon*>(part);
            if (polygon == nullptr)
                continue;
            // The index is unsigned, so the test comes before the decrement: 3 rings are visited
            // as 2, 1, 0, and without rings the body never runs.
            for (std::uint64_t h = polygon->getInteriorRingsCount(); h-- > 0;) {
                Geometries::Polygon* island =
                    Geometries::GeometryFactory::createPolygon(polygon->getInteriorRing(h), false);
                std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> owned(island);
                // The spatial query runs only for islands that passed the shape limits and only
                // when selections exist. A rejected island is destroyed by its owner on continue.
                if (!filterIsland(island, m_narrowLengthReverse) || (restricted && !isInFilter(island)))
                    continue;
                result = true;
                if (write) {
                    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
                        feature->Clone(), &StoreCore::Feature::DestroyFeature);
                    // The copy takes the island over; release() keeps it from being freed a second
                    // time.
                    copy->SetGeometry(owned.release(), true);
                    if (!writeFeature(*copy))
                        return result;
                }
            }
        }
        return result;
    }

    if (isPolygonType(type)) {
        bool polygonReverse = m_narrowLengthReverse;
        if (m_polygonMethod < 0) {
            m_polygonMethod = 2;
            polygonReverse = true;
        }
        bool islandReverse = m_narrowLengthReverse;
        if (m_islandMethod < 0) {
            m_islandMethod = 0;
            islandReverse = true;
        }
        // Going backwards keeps the index valid while parts are erased: removing part 1 of 3 moves
        // only part 2, which has been judged already.
        for (std::size_t i = parts.size(); i-- > 0;) {
            auto* polygon = dynamic_cast<Geometries::Polygon*>(parts[i]);
            if (polygon == nullptr) {
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Islands are removed before the polygon is judged, so its limits see the remaining
            // shape. An outline of area 100 with an island of 10 measures 90 before the removal
            // and 100 after it.
            if (m_filterPolygonFilterIsland) {
                for (std::uint64_t h = polygon->getInteriorRingsCount(); h-- > 0;) {
                    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> island(
                        Geometries::GeometryFactory::createPolygon(polygon->getInteriorRing(h), false));
                    if (filterIsland(island.get(), islandReverse) && (!restricted || isInFilter(island.get())))
                        polygon->removeInteriorRing(h, true);
                }
            }
            // After true the part is still at i, so the else branch can erase it. After false it
            // may be gone, and i is not used again for it.
            if (filterPolygon(parts, i, polygon, polygonReverse)) {
                if (!restricted || isInFilter(polygon))
                    result = true;
                else
                    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // What counts is the list, not result: a part that no limit applied to is still in it and
        // gets written, although it does not set result.
        if (write && !parts.empty()) {
            // The copies are made before SetGeometry() is entered, so they do not depend on the
            // geometry being replaced.
            feature->SetGeometry(keptParts(parts, true), true);
            writeFeature(*feature);
        }
        return result;
    }

    if (isLineType(type)) {
        for (std::size_t i = parts.size(); i-- > 0;) {
            auto* line = dynamic_cast<Geometries::LineString*>(parts[i]);
            if (line == nullptr) {
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (filterLineString(parts, i, line)) {
                if (!restricted || isInFilter(line))
                    result = true;
                else
                    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (write && !parts.empty()) {
            feature->SetGeometry(keptParts(parts, false), true);
            writeFeature(*feature);
        }
        return result;
    }
    // Any other geometry type matches nothing and is not written.
    return false;
}

bool PolygonSelection::select()
{
    if (m_source == nullptr || m_destination == nullptr)
        return StoreCore::LastError::fail(kSelectionOperation, "no source or destination layer set");
    // Method 5 is a mode rather than a comparison: it switches to islands only and then compares
    // with method 0. Both members keep these values after the call.
    if (m_islandMethod == 5) {
        m_filterOnlyIsland = true;
        m_islandMethod = 0;
    }
    if (m_source->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(
            std::string(kSelectionOperation) + " source layer " + selectionLayerName(m_source), "has no schema");

    // A negative markIndex means filtering, an index of 0 or more means marking.
    int markIndex = -1;
    bool markIsNew = false;
    StoreCore::Variant markValue;
    if (!m_fieldName.empty()) {
        const StoreCore::FeatureSchema* schema = m_destination->GetFeatureSchema();
        if (schema == nullptr)
            return StoreCore::LastError::fail(std::string(kSelectionOperation) + " result layer "
                    + selectionLayerName(m_destination), "has no schema");
        // Has to be asked before ensureSelectionField(), after which the field exists either way.
        markIsNew = fieldIndexOf(m_destination, m_fieldName) < 0;
        markIndex = ensureSelectionField(
            m_destination, m_fieldName, StoreCore::DataType_String, 64, std::string(kSelectionOperation) + " mark");
        if (markIndex < 0)
            return false;
        // The type is read from the field itself, because a field that was already there need not
        // be a string; the value text is converted to that type.
        const StoreCore::Field* field = m_destination->GetFeatureSchema()->GetField(markIndex);
        markValue = StoreTools::DataStoreStream::getVariantValue(field->Datatype(), m_fieldValue.c_str());
    }

    m_refused = false;
    // Index updates are off during the inserts. The loop ends through its condition or break and
    // not through a return, so the update is switched on again below even after a refusal.
    m_destination->SetUpdateSpatialIndex(false);
    m_source->ResetReading();
    while (!m_refused) {
        // The deleter releases each feature at the end of its pass, also on continue.
        std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> feature(
            m_source->GetNextFeature(), &StoreCore::Feature::DestroyFeature);
        if (feature == nullptr)
            break;
        // When filtering, beginFilter() does the writing, and features without a match or geometry
        // are left out. Its result is not needed, since a refusal shows in m_refused.
        if (markIndex < 0) {
            beginFilter(feature.get(), true);
            continue;
        }
        const Geometries::Geometry* geometry = feature->GetGeometry();
        const bool point = geometry != nullptr
            && (geometry->getGeometryType() == Geometries::GeometryType_Point
                || geometry->getGeometryType() == Geometries::GeometryType_MultiPoint);
        const bool marked = beginFilter(feature.get(), false) || point;
        if (marked) {
            // A value is changed in place only if the field existed before this run and the
            // feature holds an entry at that index; otherwise the attribute is added.
            if (!markIsNew && feature->Attributemap().find(markIndex))
                feature->ChangeAttribute(markIndex, markValue);
            else
                feature->AddAttribute(markIndex, markValue);
        }
        // When marking, every feature read is written, matched or not, including those without
        // geometry.
        writeFeature(*feature);
    }
    m_destination->SetUpdateSpatialIndex(true);
    m_destination->ResetReading();
    m_source->ResetReading();
    return !m_refused;
}

} // namespace CartoKernel
} // namespace Vel
