#pragma once

// What the river operators share: ownership of their topology builder and
// kernel object, the topology settings an operator keeps until its build,
// the void-name-id list of the origin stores, and the arc-wise export that
// writes copies of the source features with arc geometry and flag fields
// of the operator's own.
//
// Layer ids are the positions of the source layers in the order added.
// With several result layers source i writes into result i; one result
// layer takes every source. Stores are the caller's: nothing here opens,
// closes or releases one. Failures answer false with the reason in
// StoreCore::LastError; nothing is printed.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
class Variant;
}
namespace OverlayOps {
class DataSpatialCheck;
}

namespace HydroOps {

typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
// Ordered by the arcs' creation serials, so two runs walk them alike.
typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;

// Releases an object made by a static create: through its static destroy
// where the class has one, else through its dispose.
template <class T, class = void>
struct HasStaticDestroy : std::false_type {};
template <class T>
struct HasStaticDestroy<T, std::void_t<decltype(T::destroy(std::declval<T*&>()))>> : std::true_type {};

template <class T>
struct DestroyDeleter {
    void operator()(T* object) const
    {
        if constexpr (HasStaticDestroy<T>::value)
            T::destroy(object);
        else if (object != nullptr)
            object->dispose();
    }
};
template <class T>
using OwnedPtr = std::unique_ptr<T, DestroyDeleter<T>>;

// Topology settings an operator keeps and hands to its builder at the
// build, in this order: memory link FIDs, link arc style, topo process type,
// then the name fields (copied texts, so a caller's temporary may go).
struct StoredTopologySettings {
    bool memoryLinkFIDs = true;
    unsigned char linkArcStyle = 3;
    // The builder's own default, for the operators whose callers set none.
    int topoProcessType = 1023;
    std::vector<std::string> nameFields;

    void applyTo(OverlayOps::DataSpatialCheck& check) const;
};

// The topology builder an operator owns: made at construction, or with the
// first source layer. Tolerances given before the builder exists are kept
// and handed to it when it is made.
class RiverTopologyBuilder {
public:
    enum class Made { atConstruction, withFirstSource };

    explicit RiverTopologyBuilder(Made made);
    ~RiverTopologyBuilder();
    RiverTopologyBuilder(const RiverTopologyBuilder&) = delete;
    RiverTopologyBuilder& operator=(const RiverTopologyBuilder&) = delete;

    // Null before the first source where the builder is made then.
    OverlayOps::DataSpatialCheck* get() const { return m_check.get(); }
    // Appends the store (null included: the builder skips it when reading)
    // to the origin stores, making the builder first where it is made then.
    void addSource(StoreCore::DataStore* store);

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    // Switches that reach the builder at once where it exists (the
    // operators made with their builder): before it they are dropped.
    void setTopoProcessType(int value);
    void setLinkArcStyle(unsigned char value);
    void setMemeoryLinkFIDs(bool value);
    // A null or empty name is ignored.
    void addNameField(const char* name);

    // The builder's build over every origin store (no clip geometry); false
    // without a builder or an origin store.
    bool build();
    // The builder's topology; null before a build.
    Algorithm::Topology* topology() const;
    // Drops the origin stores and name fields and empties the topology;
    // tolerances and switches stay.
    void reset();
    // (position, void name id) of every origin store in order, flattened.
    Algorithm::AlgorithmVectorT<int> voidNameIDs() const;

private:
    void make();

    Made m_made;
    OwnedPtr<OverlayOps::DataSpatialCheck> m_check;
    std::optional<double> m_fuzzyTolerance;
    std::optional<double> m_intersectionEpsilon;
    std::optional<double> m_redundancyVertexTolerance;
};

// One arc-wise export: every source feature that owns arcs is written
// again, as one feature of its joined arcs or one feature per arc, each a
// copy of the source feature (result schema, FID -1) carrying the values
// of the operator's fields. An arc shared by several features is written
// once, with the first of them in layer and reading order.
struct ArcWiseExport {
    // Names the operator in the reasons of a failure.
    std::string subject;
    Algorithm::Topology* topology = nullptr;
    const StoreList* sources = nullptr;
    // Entries that adding a field replaced hold the store to use afterwards.
    StoreList* results = nullptr;
    // The operator's fields, UTF-8; an empty name is not written.
    std::vector<std::string> fields;
    // Whether the arcs of a feature are joined into one output feature.
    bool linkArcs = false;
    // Only these arcs are written (indexed by their own filter) instead of
    // every arc of the topology; the topology is then not needed.
    const TopoArcVector* arcs = nullptr;
    // With several result layers, a layer id past the last result layer
    // writes into the last one instead of failing.
    bool overflowToLast = false;
    // How each missing field is made, by field position; a field without an
    // entry is made as String 64 (or by chainFieldTypes).
    std::vector<std::pair<StoreCore::DataType, int> > fieldMakes;
    // A missing field after the first is made with the type of the field
    // before it (String when that one is missing or unnamed), and every
    // value is written in the type of the last named field.
    bool chainFieldTypes = false;
    // Layer ids the operator writes otherwise, in their place among the
    // layers: writeOwnLayer(layer id, source, result) then answers.
    std::set<int> ownLayers;
    std::function<bool(int layer, StoreCore::DataStore* source, StoreCore::DataStore* result)> writeOwnLayer;
    // The values of one output feature made of the arcs, one per field.
    std::function<void(const TopoArcVector& arcs, std::vector<double>& values)> values;
};

// False, with the reason, without a topology, without result layers, for a
// layer whose position has no result layer, or when a field or an insert
// was refused (the first refusal ends the export).
bool exportArcWise(const ArcWiseExport& job);

// The name in the store's code page: converted from UTF-8 unless the
// schema is UTF-8; empty for an empty name or one the code page cannot
// hold.
std::string fieldNameIn(StoreCore::DataStore* store, const std::string& utf8Name);

// The number at the start of the value's text, read as a standard stream
// reads it; false for a text that starts with no number (an empty text
// too), which callers count as a value not given.
bool numberFromValue(const StoreCore::Variant& value, double& number);

// The end of the arc away from the node: its start node when it ends at
// the node, else its end node.
Algorithm::TopoNode* riverFarNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);

// Two continuations whose angles at a confluence differ by less than this
// (radians) are decided by the directions to their far nodes.
constexpr double kRiverAngleTieEpsilon = 0.174;

// The arc that continues a river arriving at the node by arc: the other arc
// at a node of two; else, among the other arcs of the first class that
// holds any (the same feature, the same name, the same layer, the rest),
// the straightest at the node, the far nodes deciding a near tie; the
// arriving arc itself when the node offers no other.
Algorithm::TopoArc* riverContinuation(Algorithm::TopoNode* node, Algorithm::TopoArc* arc);

// Replaces every entry of the list that held before.
void replaceStore(StoreList& list, StoreCore::DataStore* before, StoreCore::DataStore* after);

} // namespace HydroOps
} // namespace Vel
