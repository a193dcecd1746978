/*
 * Compares measured values with limits, relates features to a geometry, reads attributes as text
 * or number, and keeps FID selections per store. The selections live in a map owned by the caller
 * and keyed by store pointer: the two add functions fill it and visitSelectedFeatures() reads it.
 * In that map a missing entry means every feature and an empty entry means none, so each function
 * here has to keep the two apart. ensureSelectionField() can leave the caller with another store
 * pointer, and moveSelection() must then rekey the map before the next visit.
 */
#include "SelectionRules.h"

#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"

#include <OverlayOps/DataOverlayStatics.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

namespace Vel {
namespace CartoKernel {

// Example: value 5 with limit 5 passes methods 1, 3 and 4 and fails 0 and 2. A NaN on either side
// makes each of these comparisons false, so it gives Fail, not Neither.
SelectionOutcome compareSelection(int method, double value, double limit)
{
    bool holds = false;
    switch (method) {
    case 0: holds = value < limit; break;
    case 1: holds = value == limit; break;
    case 2: holds = value > limit; break;
    case 3: holds = value <= limit; break;
    case 4: holds = value >= limit; break;
    // Leaves before the Pass or Fail choice: as a Fail, an unknown method would settle an
    // all-criteria combination as false.
    default: return SelectionOutcome::Neither;
    }
    return holds ? SelectionOutcome::Pass : SelectionOutcome::Fail;
}

void SelectionCombination::add(SelectionOutcome outcome)
{
    // Set before the early return and for Neither as well, so anyTookPart() tells that add() was
    // called, not that a criterion passed or failed.
    m_tookPart = true;
    if (m_decided)
        return;
    // The first deciding outcome is final. In a union, Fail then Pass settles true and a later
    // Fail changes nothing; in the all-criteria case, Pass then Fail settles false. Neither
    // settles nothing in both.
    if (m_union && outcome == SelectionOutcome::Pass)
        m_decided = true;
    else if (!m_union && outcome == SelectionOutcome::Fail)
        m_decided = true;
}

StoreCore::StoreCoreVectorT<int> associatedFeatures(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
    int associationType, double areaRatio, double lengthRatio)
{
    if (store == nullptr || geometry == nullptr)
        return {};
    switch (associationType) {
    case 0:
        return StoreTools::DataStoreFilter::spatialFilterQuery(
            store, geometry, StoreCore::SpatialOperations_Contains, true);
    case 1:
        return StoreTools::DataStoreFilter::spatialFilterQuery(
            store, geometry, StoreCore::SpatialOperations_Intersects, true);
    case 2: return OverlayOps::DataOverlayStatics::spatialIntersectPointFilter(store, geometry);
    case 3:
    case 4:
        // Types 3 and 4 make the same call, and it is the only one that reads the two ratios.
        return OverlayOps::DataOverlayStatics::spatialIntersectFilter(store, geometry, areaRatio, lengthRatio, false);
    default: return {};
    }
}

double fieldNumber(const StoreCore::Feature& feature, int fieldIndex)
{
    // The -1 that fieldIndexOf() returns for an unknown field ends here, so callers can pass its
    // result on unchecked. The find() has to come before the at() below.
    if (fieldIndex < 0 || !feature.Attributemap().find(fieldIndex))
        return 0.0;
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(fieldIndex));
    const double value = text != nullptr ? stringToDouble(text) : 0.0;
    StoreTools::DataStoreStream::freeString(text);
    return value;
}

std::string fieldText(const StoreCore::Feature& feature, int fieldIndex)
{
    if (fieldIndex < 0 || !feature.Attributemap().find(fieldIndex))
        return "";
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(fieldIndex));
    // The text is copied into the string before the buffer is released on the next line; returning
    // the pointer's content later would read freed memory.
    std::string value = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return value;
}

int fieldIndexOf(StoreCore::DataStore* store, const std::string& utf8Name)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    if (schema == nullptr || utf8Name.empty())
        return -1;
    // The schema may use another code page than UTF-8, so the name is converted before the lookup.
    // A conversion that yields nothing counts as an unknown field.
    const std::string name = toSchemaText(utf8Name, schema->GetStringEncoding());
    return name.empty() ? -1 : schema->GetFieldIndex(name.c_str());
}

void addPolygonSelection(PolygonSelectionMap& selections, StoreCore::DataStore* store,
    const StoreCore::StoreCoreVectorT<int>& fids)
{
    // An empty list must return before the map is touched, because selections[store] would create
    // an empty entry and turn "all features" into "none".
    if (store == nullptr || fids.size() == 0)
        return;
    // Lists add up and duplicates stay: FIDs 3, 5 followed by 5 give 3, 5, 5.
    StoreCore::StoreCoreVectorT<int>& entry = selections[store];
    for (int fid : fids)
        entry.push_back(fid);
}

void addWhereSelection(PolygonSelectionMap& selections, StoreCore::DataStore* store, const char* where,
    const std::string& operation)
{
    if (store == nullptr)
        return;
    const StoreCore::StoreCoreVectorT<int> fids =
        store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects);
    if (fids.size() == 0) {
        // operator[] creates the entry only when it is missing. FIDs from an earlier selection of
        // the same store are kept, so after 1, 2 a text without a match still leaves 1, 2.
        selections[store];
        StoreCore::Notes::add(operation + ": the selection \"" + std::string(where != nullptr ? where : "")
            + "\" of layer " + selectionLayerName(store) + " selects no feature");
        return;
    }
    addPolygonSelection(selections, store, fids);
}

bool visitSelectedFeatures(StoreCore::DataStore* store, const PolygonSelectionMap& selections,
    const std::function<bool(StoreCore::Feature&)>& visit)
{
    // The block lists outlive the reader, which releases a block it still
    // holds when visit stops the loop early.
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(store);
    const auto entry = selections.find(store);
    if (entry != selections.end()) {
        // An empty entry ends here as a success, without a filter being set or a block being read.
        if (entry->second.size() == 0)
            return true;
        reader.setFilterSelection(entry->second);
    }
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            // Features that are null or lack a geometry are passed over without ending the loop;
            // only a false from visit does that.
            if (feature != nullptr && feature->GetGeometry() != nullptr && !visit(*feature))
                return false;
        }
    }
    return true;
}

int ensureSelectionField(StoreCore::DataStore*& store, const std::string& utf8Name, StoreCore::DataType type,
    int width, const std::string& operation)
{
    // A field that already exists is returned as it is, whatever its type and width; both
    // arguments matter only for a new one.
    int index = fieldIndexOf(store, utf8Name);
    if (index >= 0)
        return index;
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    if (schema == nullptr) {
        StoreCore::LastError::set(operation + " layer " + selectionLayerName(store), "has no schema");
        return -1;
    }
    const std::string name = toSchemaText(utf8Name, schema->GetStringEncoding());
    StoreCore::Field* field = StoreCore::Field::CreateField(name.c_str(), name.c_str(), type, width, 0);
    const bool inserted = StoreTools::DataStoreSchemaModify::dataInsertField(store, field);
    StoreCore::Field::DestroyField(field);
    if (inserted)
        index = fieldIndexOf(store, utf8Name);
    // Reached both when the insertion failed and when the field cannot be found after it.
    if (index < 0)
        StoreCore::LastError::addContext(operation + ": field " + utf8Name + " of layer " + selectionLayerName(store));
    return index;
}

void createdFieldKind(int fieldType, StoreCore::DataType& type, int& width)
{
    if (fieldType == 0) {
        type = StoreCore::DataType_Int32;
        width = 10;
    } else if (fieldType == 1) {
        type = StoreCore::DataType_Double;
        width = 16;
    } else {
        type = StoreCore::DataType_String;
        width = 64;
    }
}

void moveSelection(PolygonSelectionMap& selections, StoreCore::DataStore* original, StoreCore::DataStore* replaced)
{
    if (original == replaced)
        return;
    const auto entry = selections.find(original);
    if (entry == selections.end())
        return;
    // Copied before the erase, which invalidates the iterator. The list then replaces whatever was
    // stored under the new pointer. Without an entry for the original nothing is created, so all
    // features stay selected.
    StoreCore::StoreCoreVectorT<int> fids = entry->second;
    selections.erase(entry);
    selections[replaced] = fids;
}

void setSelectionAttribute(StoreCore::Feature& feature, int key, const StoreCore::Variant& value)
{
    if (feature.Attributemap().find(key))
        feature.ChangeAttribute(key, value);
    else
        feature.AddAttribute(key, value);
}

std::string selectionLayerName(StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

} // namespace CartoKernel
} // namespace Vel
