#pragma once

// The store-level face of topology work: static functions that put the
// features of stores into a Topology, build a topology over several stores
// with explicit tolerances and clean-up steps, create, open, export and
// import topology stores, split lines at their crossings and join them at
// nodes store to store, and write topology lines, polygons and islands back
// to stores.
//
// Nothing given is taken over: stores, topologies and geometries stay the
// caller's. Every function returns false on failure and leaves the reason in
// StoreCore::LastError; none prints. The class is spread over several source
// files (src/topology/DataStoreTopo/); further families of statics add their
// own files.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}
namespace Algorithm {
class Topology;
}

namespace OverlayOps {

class DataStoreTopo {
public:
    // Positions in the tolerance list of buildTopologyData.
    enum ToleranceIndex {
        kRedundancyVertexTolerance = 0,
        kFuzzyTolerance = 1,
        kShortDangleTolerance = 2,
        kLongDangleTolerance = 3,
        kIntersectionEpsilon = 4,
        kToleranceCount = 5
    };
    // Positions in the step list of buildTopologyData, also the order the
    // steps run in; a step runs when its entry is 1.
    enum StepIndex {
        kStepArcSelfIntersection = 0,
        kStepArcsIntersection = 1,
        kStepRedundancyVertex = 2,
        kStepNodeFitting = 3,
        kStepDuplicateArcs = 4,
        kStepPseudoNode = 5,
        kStepLongDangleExtend = 6,
        kStepShortDangle = 7,
        kStepTopoPolygon = 8,
        kStepCount = 9
    };
    // Mode bits of buildTopologyData over a topology.
    static const char kModeTolerances = 0x1;
    static const char kModeSteps = 0x2;

    // ---- Topology stores (node, arc, net polygon, island polygon, simple
    // node layers, in this order) --------------------------------------------

    // Creates the layers; the simple-node layer only when simpleNodeLayer is
    // set.
    static bool createTopologyDataStore(const char* connection, const char* layerName, StoreCore::DatastoreType type,
                                        StoreCore::Encoding encoding, bool update, bool shared,
                                        const char* spatialRef, StoreCore::SpatialReferenceType spatialRefType,
                                        StoreCore::DataStore*& node, StoreCore::DataStore*& arc,
                                        StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon,
                                        StoreCore::DataStore*& simpleNode, bool simpleNodeLayer);
    static bool importTopologyDataStore(const char* connection, const char* layerName, StoreCore::DatastoreType type,
                                        StoreCore::Encoding encoding, bool update, bool shared,
                                        StoreCore::DataStore*& node, StoreCore::DataStore*& arc,
                                        StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon,
                                        StoreCore::DataStore*& simpleNode);
    static bool topologyExport(const Algorithm::Topology* topology, StoreCore::DataStore* node,
                               StoreCore::DataStore* arc, StoreCore::DataStore* netPolygon,
                               StoreCore::DataStore* islandPolygon, StoreCore::DataStore* simpleNode,
                               bool exportNetPolygonWithIsland, bool exportZeroPolygon);
    static bool topologyImport(Algorithm::Topology* topology, StoreCore::DataStore* node, StoreCore::DataStore* arc,
                               StoreCore::DataStore* netPolygon, StoreCore::DataStore* islandPolygon,
                               StoreCore::DataStore* simpleNode);

    // ---- Stores into a topology ----------------------------------------------

    // Adds the features of the store to the topology, each with its FID, the
    // layer id, the attribute and the id of its name key (the texts of the
    // name fields joined by ","; ids from 0 in order of first appearance,
    // afresh for every call; -1 when no name field exists). An empty FID list
    // reads every feature (or, with a clip geometry, those meeting it); a
    // given list is read as it is (narrowed to the clip geometry's features
    // when one is given). With a clip geometry only the parts of a feature
    // inside it, of the feature's own kind, are added. False for a null
    // store.
    static bool insertTopologyData(Algorithm::Topology* topology, StoreCore::DataStore* store,
                                   const StoreCore::StoreCoreVectorT<int>& fids, int layerId, std::uint64_t attribute,
                                   const Geometries::Geometry* clip);
    static bool insertTopologyData(Algorithm::Topology* topology, StoreCore::DataStore* store,
                                   const StoreCore::StoreCoreVectorT<int>& fids,
                                   const StoreCore::StoreCoreVectorT<const char*>& nameFields, int layerId,
                                   std::uint64_t attribute, const Geometries::Geometry* clip);

    // Mode kModeTolerances copies the five tolerances into the topology,
    // kModeSteps runs the selected steps. False, before the topology is
    // touched, for a null topology or lists of other lengths than five and
    // nine.
    static bool buildTopologyData(Algorithm::Topology* topology, const StoreCore::StoreCoreVectorT<double>& tolerances,
                                  const StoreCore::StoreCoreVectorT<char>& steps, char mode);
    // Copies the tolerances, inserts every store in list order (all
    // features; layer id = position in the list with layerIds, else -1; null
    // entries passed over) and runs the selected steps. False, before the
    // topology is touched, for an empty store list or lists of wrong length.
    static bool buildTopologyData(Algorithm::Topology* topology,
                                  const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores,
                                  const StoreCore::StoreCoreVectorT<double>& tolerances,
                                  const StoreCore::StoreCoreVectorT<char>& steps, bool layerIds);

    // ---- Splitting lines and joining them at nodes ---------------------------

    // Cuts the lines of the stores at their mutual crossings and writes every
    // piece, with the attributes of its source feature, to the result store.
    // False only for a null result store or when the result store refuses a
    // piece.
    static bool topoSplitLine(StoreCore::DataStore* source, StoreCore::DataStore* result);
    static bool topoSplitLine(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                              StoreCore::DataStore* result);
    // For each value of the node field: the lines meeting a node of that
    // value whose line field holds the same value are joined and written in
    // place of their members (a value whose lines form several chains gives
    // several lines); every other line is copied unchanged. False, writing
    // nothing, for a null pointer or a missing field.
    static bool topoLinkWithNode(StoreCore::DataStore* lineStore, const char* lineField,
                                 StoreCore::DataStore* nodeStore, double tolerance, const char* nodeField,
                                 StoreCore::DataStore* result);

    // ---- Joining line features into longer lines ------------------------------
    //
    // Lines whose ends meet within the tolerance are joined; each joined line
    // is written to the result store with the attributes of one of its
    // members (its representative) as a new feature. A closed line passes
    // through as its own line. With optimise the lines are joined along
    // road strokes (straightest continuation through each node, angle
    // epsilon 0.3, near-by buffer 10 or 0.0001 on a geographic store)
    // instead of end to end, so a road runs straight through a T junction
    // and the branch stays its own line. Only features with a geometry take
    // part.

    // Joins every line of the source. False, writing nothing, for a null
    // store or a source without features.
    static bool topolinkLine(StoreCore::DataStore* source, double tolerance, StoreCore::DataStore* result,
                             bool optimise);
    // Joins the lines of each class of the class field apart. A class of one
    // feature is copied unchanged. The class whose value is emptyValue (when
    // an aid field exists) is copied unchanged without linkEmpty, and with it
    // joined per value of the aid field. The minimum (maximum) field of a
    // joined line gets the smallest (largest) number its members hold there;
    // members with an empty value are passed over, and when all are empty
    // the representative's value stays. A null or missing class field joins
    // the whole source as the plain overload without strokes.
    static bool topolinkLine(StoreCore::DataStore* source, double tolerance, const char* classField,
                             StoreCore::DataStore* result, const char* aidField, const char* emptyValue,
                             bool linkEmpty, const char* minField, const char* maxField, bool optimise);
    // The same with classes by several fields and aid keys of several fields
    // (their value texts joined by ","); an empty class-field list falls back
    // to the plain overload without strokes.
    static bool topolinkLine(StoreCore::DataStore* source, double tolerance,
                             const StoreCore::StoreCoreVectorT<const char*>& classFields, StoreCore::DataStore* result,
                             const StoreCore::StoreCoreVectorT<const char*>& aidFields, const char* emptyValue,
                             bool linkEmpty, const char* minField, const char* maxField, bool optimise);
    // Joins per class of the class field and, inside a class, per name and
    // extra-field texts, so lines of different names or extra values are
    // never joined. In a class of non-empty value, lines without a name are
    // gaps: a named line absorbs the unnamed lines that continue it, and the
    // unnamed lines no named line absorbed are joined among themselves. A
    // joined named line is kept when at least one of its members is one of
    // the entry's own named lines and is written with the attributes of the
    // first such member; its unnamed members count as used when they lie in
    // kept lines only (a segment cut into pieces that lie partly outside
    // kept lines stays for the unnamed join). When kept lines of a class
    // share an arc, every kept line of that class is rebuilt from its arcs:
    // a shared stretch is written once, with the first kept line (in key
    // order) that holds it; else every kept line is written whole. In a
    // class of empty value the empty name is a name like any other; in a
    // class where every line is unnamed the lines are grouped by their extra
    // texts. A null class field leaves "\nclass field: not give.\n", a
    // missing class or name field "\n<field>: not exist.\n" in
    // StoreCore::LastError, and both return the plain overload's result
    // without strokes. False for a null store or a source without schema.
    static bool topolinkLine(StoreCore::DataStore* source, double tolerance, const char* classField,
                             const char* nameField, const StoreCore::StoreCoreVectorT<const char*>& extraFields,
                             StoreCore::DataStore* result, bool optimise);

    // ---- Topology results to stores -------------------------------------------

    // The valid net polygons (with their islands as holes): the first list to
    // the first store, the second list to the second store when it is given
    // and may be updated. False when the first store is null or may not be
    // updated.
    static bool topologyExportPolygon(Algorithm::Topology* topology, StoreCore::DataStore* first,
                                      StoreCore::DataStore* second);
    // The outer rings of the boundary islands, to each store given.
    static bool topologyExportIsland(Algorithm::Topology* topology, StoreCore::DataStore* first,
                                     StoreCore::DataStore* second);
    // Each line feature of the layer rebuilt from the arcs that came from it
    // (its own arcs and the arcs it shares), with its attributes.
    static bool topologyLinkLines(const Algorithm::Topology* topology, int layerId, StoreCore::DataStore* source,
                                  StoreCore::DataStore* result);
    // Each point feature (label point; a multipoint by its envelope's minimum
    // corner) with the net polygon holding it, with its attributes.
    static bool topologyLinkPolygons(const Algorithm::Topology* topology, StoreCore::DataStore* points,
                                     StoreCore::DataStore* result, bool withIslands);
    // Each polygon feature with the net polygon holding the interior point of
    // each of its parts: once per part that finds one.
    static bool topologyLinkPolygons2(const Algorithm::Topology* topology, StoreCore::DataStore* polygons,
                                      StoreCore::DataStore* result, bool withIslands);

    DataStoreTopo() = delete;
};

} // namespace OverlayOps
} // namespace Vel
