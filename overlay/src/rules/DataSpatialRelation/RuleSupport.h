#pragma once

// What the spatial rules share: type checks with their error texts, the
// geometry-only reading of a layer, and the FID collections.

#include <OverlayOps/rules/DataSpatialRelation.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace OverlayOps {
namespace SpatialRules {

typedef DataSpatialRelation::FidList FidList;

struct RuleGeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using RuleGeometryPtr = std::unique_ptr<Geometries::Geometry, RuleGeometryDeleter>;

struct RulePreparedDeleter {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};
using RulePreparedPtr = std::unique_ptr<GeosBridge::PreparedGeometry, RulePreparedDeleter>;

struct RuleTopologyDeleter {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};
using RuleTopologyPtr = std::unique_ptr<Algorithm::Topology, RuleTopologyDeleter>;

extern const char* const kTestedPrefix;    // "srsDataStore GeometryType is not "
extern const char* const kReferencePrefix; // "dstDataStore GeometryType is not "

// The outcome of a layer's type check.
enum class LayerCheck { Unusable, WrongType, Usable };

// Null or schema-less layers are unusable; a declared type other than the
// required one points error to a new text (prefix and the type's name).
LayerCheck checkLayer(char*& error, StoreCore::DataStore* store, Geometries::GeometryType required,
                      const char* prefix);
// The tested layer's check, then (when the first passed) the reference's.
bool checkLayers(char*& error, StoreCore::DataStore* tested, Geometries::GeometryType testedType,
                 StoreCore::DataStore* reference, Geometries::GeometryType referenceType);

// A layer's filters cleared (attribute and spatial) and its reading pass
// started afresh.
void clearFilters(StoreCore::DataStore* store);

// The schema's fields ignored for the scope, so that features come without
// attribute values; the flags as they were afterwards.
class IgnoredFields {
public:
    explicit IgnoredFields(StoreCore::DataStore* store);
    ~IgnoredFields();
    IgnoredFields(const IgnoredFields&) = delete;
    IgnoredFields& operator=(const IgnoredFields&) = delete;

private:
    StoreCore::FeatureSchema* m_schema;
    StoreCore::FeatureSchema* m_saved;
};

// Reads every feature of the layer (filters cleared) and hands it to visit,
// which must not keep it; withoutGeometry decides whether features without
// geometry are handed over too. With attributes false the fields are
// ignored meanwhile. The reading pass is reset afterwards.
void readLayer(StoreCore::DataStore* store, bool attributes, bool withoutGeometry,
               const std::function<void(StoreCore::Feature&)>& visit);

// The list of a set (ascending) or of a vector (as it is).
FidList toFidList(const std::set<int>& fids);
FidList toFidList(const std::vector<int>& fids);

} // namespace SpatialRules
} // namespace OverlayOps
} // namespace Vel
