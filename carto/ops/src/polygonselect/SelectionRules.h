#pragma once

// The two rules every polygon selection operator shares: how a measured
// value is compared with its limit (methods 0 to 4), and which features of
// a store an association type relates to a geometry (types 0 to 4).

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <map>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
class Variant;
} // namespace StoreCore

namespace CartoKernel {

// A method outside 0 to 4 neither passes nor fails a criterion: the caller
// decides what that means for its combination.
enum class SelectionOutcome { Pass, Fail, Neither };

// value R limit, R by method: 0 <, 1 = (exact), 2 >, 3 <=, 4 >=.
SelectionOutcome compareSelection(int method, double value, double limit);
inline bool selectionPasses(int method, double value, double limit)
{
    return compareSelection(method, value, limit) == SelectionOutcome::Pass;
}

// Any-criterion (union) or all-criteria combination of criteria taken one
// by one: in the union a pass decides true, otherwise a fail decides false.
class SelectionCombination {
public:
    explicit SelectionCombination(bool isUnion) : m_union(isUnion) {}
    void add(SelectionOutcome outcome);
    // Whether the result is settled so the remaining criteria need not run.
    bool decided() const { return m_decided; }
    bool anyTookPart() const { return m_tookPart; }
    // Union: true once a criterion passed. All: false once one failed,
    // true otherwise (also when none took part).
    bool result() const { return m_decided ? m_union : !m_union; }

private:
    bool m_union;
    bool m_decided = false;
    bool m_tookPart = false;
};

// The FIDs of the store's features the association type relates to the
// geometry: 0 contained, 1 intersecting (the store tools' spatial query),
// 2 the point-in-polygon filter, 3 and 4 the area- or length-ratio overlap
// filter; any other type relates none.
StoreCore::StoreCoreVectorT<int> associatedFeatures(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
    int associationType, double areaRatio, double lengthRatio);

// The text of the attribute under the field index read as a decimal number
// (the leading number of the text); 0 for a missing field or value.
double fieldNumber(const StoreCore::Feature& feature, int fieldIndex);

// The text of the attribute under the field index (the store tools' text
// of the value); empty for a missing field or value.
std::string fieldText(const StoreCore::Feature& feature, int fieldIndex);

// The name, handed over as UTF-8, looked up in the store's schema in the
// schema's code page; -1 when the store has no schema or no such field.
int fieldIndexOf(StoreCore::DataStore* store, const std::string& utf8Name);

// The polygon selections of the inner-feature operators: FIDs appended per
// store; a null store or an empty list adds nothing.
using PolygonSelectionMap = std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>>;
void addPolygonSelection(PolygonSelectionMap& selections, StoreCore::DataStore* store,
    const StoreCore::StoreCoreVectorT<int>& fids);

// The features of the store the where text selects, appended as above;
// a text that selects none still makes an (empty) entry, so that no
// feature of the store is visited, and notes the layer and the text.
void addWhereSelection(PolygonSelectionMap& selections, StoreCore::DataStore* store, const char* where,
    const std::string& operation);

// Hands every feature of the store with a geometry to visit, block by
// block: only the selected ones when the map holds an entry for the store
// (none for an empty entry). False as soon as visit returns false.
bool visitSelectedFeatures(StoreCore::DataStore* store, const PolygonSelectionMap& selections,
    const std::function<bool(StoreCore::Feature&)>& visit);

// The field (UTF-8 name) of the store, created with the type and width
// when missing; the store may be replaced by the creation. Its index, or
// -1 with the reason in LastError.
int ensureSelectionField(StoreCore::DataStore*& store, const std::string& utf8Name, StoreCore::DataType type,
    int width, const std::string& operation);

// The kind of a count or sum field an operator creates, by its field type
// setting: 0 Int32 (width 10), 1 Double (16), any other String (64).
void createdFieldKind(int fieldType, StoreCore::DataType& type, int& width);

// A field creation replaced the store: its selection goes with it.
void moveSelection(PolygonSelectionMap& selections, StoreCore::DataStore* original, StoreCore::DataStore* replaced);

// Sets the attribute, adding it when the feature has no value under the key.
void setSelectionAttribute(StoreCore::Feature& feature, int key, const StoreCore::Variant& value);

// The layer name of the store for a reason in LastError.
std::string selectionLayerName(StoreCore::DataStore* store);

} // namespace CartoKernel
} // namespace Vel
