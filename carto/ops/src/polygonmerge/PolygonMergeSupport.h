#pragma once

// What the polygon merging operators share: the updatable-target test, the
// text field that lists the members of a merged polygon (created when
// missing, its text cut to the width the store keeps), hole removal by ring
// area, the district table of per-region settings and the area of a
// feature's geometry.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class GeometryRTree;

// The store exists, has a connection and that connection allows updates.
bool polygonMergeUpdatable(const StoreCore::DataStore* store);

// The index of the UTF-8 named field in the store's schema, the name
// converted to the schema's code page; -1 when there is none.
int polygonMergeFieldIndex(const StoreCore::DataStore* store, const std::string& utf8Name);

// The field of the UTF-8 name, created as a text field of the width when
// missing (the store may be replaced). created tells whether this call made
// it. -1, with the reason in LastError, when it can be neither found nor
// made.
int polygonMergeEnsureTextField(StoreCore::DataStore*& store, const std::string& utf8Name, int width, bool& created);

// The ids joined by ",", cut after the last whole entry that fits the
// field's width in the store (a list the store cannot hold would be cut
// mid-number by the provider); a cut is noted in LastError.
std::string polygonMergeListText(const StoreCore::DataStore* store, int field, const std::vector<int>& ids);

// Removes the holes of polygons, of the polygons of multipolygons and of the
// members of collections whose ring area is below the area (or, with
// inclusive, at most the area); holes are looked at from the last one.
void polygonMergeRemoveHoles(Geometries::Geometry* geometry, double area, bool inclusive);

// The area of a polygonal geometry (0 for others and for null).
double polygonMergeArea(const Geometries::Geometry* geometry);

// Per-region settings read from a district layer: the distance (and hole
// area) that a district gives to the regions whose interior point lies in
// it. Only districts with a positive distance are indexed.
class PolygonMergeDistricts {
public:
    PolygonMergeDistricts();
    ~PolygonMergeDistricts();
    PolygonMergeDistricts(const PolygonMergeDistricts&) = delete;
    PolygonMergeDistricts& operator=(const PolygonMergeDistricts&) = delete;

    // Reads every district feature; a field name that is empty or missing
    // contributes no values. A value is read as text and counts only when
    // it is a number above 0.
    void read(StoreCore::DataStore* districts, const std::string& distanceField, const std::string& holeField);
    bool empty() const { return m_distances.empty() && m_holeAreas.empty(); }
    // The settings of the first indexed district holding the region's
    // interior point; the values stay as given where none applies.
    void lookup(const Geometries::Geometry* region, double& distance, double& holeArea) const;

private:
    std::vector<std::unique_ptr<Geometries::Geometry, void (*)(const Geometries::Geometry*)>> m_clones;
    std::unique_ptr<GeometryRTree, void (*)(GeometryRTree*)> m_index;
    std::map<const Geometries::Geometry*, double> m_distances;
    std::map<const Geometries::Geometry*, double> m_holeAreas;
};

// A GeometryRTree owned by one object.
struct PolygonMergeIndexDeleter {
    void operator()(GeometryRTree* index) const;
};
using PolygonMergeIndex = std::unique_ptr<GeometryRTree, PolygonMergeIndexDeleter>;
PolygonMergeIndex polygonMergeNewIndex();

// The ids of a comma-separated text.
std::vector<int> polygonMergeParseIds(const char* text);

// The ids of the list that are not in used, in list order.
StoreCore::StoreCoreVectorT<int> polygonMergeWithout(const StoreCore::StoreCoreVectorT<int>& ids,
                                                     const std::set<int>& used);

// Every FID of the store, as CriteriaQuery lists them.
StoreCore::StoreCoreVectorT<int> polygonMergeAllIds(StoreCore::DataStore* store);

} // namespace CartoKernel
} // namespace Vel
