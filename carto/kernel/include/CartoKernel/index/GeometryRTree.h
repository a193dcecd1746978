#pragma once

// Spatial index over caller-owned geometries: envelope searches, searches by
// spatial relation or DE-9IM pattern (optionally restricted to layers, with
// compound patterns combined as sets), overlap tests and the grouping of
// related geometries, optionally within a distance.
//
// Items are geometry pointers; the index never owns, copies or frees them.
// An item may carry a feature ID and a layer ID; an item without them is on
// layer -1. An empty layer list means every layer.
//
// Ordering: wherever a result is "in item order" it is ordered by the serial
// the index gave the pointer at its first insertion (kept until the last
// entry of the pointer is removed, or until clear), so results do not depend
// on where geometries happen to lie in memory.
//
// One index serves one thread at a time: every search writes the R-tree's
// own result list. The static members may run concurrently.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/Enumerations.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
} // namespace Geometries

namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge

namespace CartoKernel {

class GeometryIndexRecord;

class GeometryRTree {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Geometries::GeoVectorT<GeometryList> GroupList;
    typedef Algorithm::AlgorithmVectorT<int> LayerList;
    typedef StoreCore::SpatialOperations SpatialOperations;

    static GeometryRTree* create();
    static void destroy(GeometryRTree*& index);

    GeometryRTree(const GeometryRTree&) = delete;
    GeometryRTree& operator=(const GeometryRTree&) = delete;

    // The relation (or, when pattern is not null and not empty, the DE-9IM
    // pattern) that the grouping operations relate items by.
    void setOverlayMode(const SpatialOperations& mode, const char* pattern);
    // Relation and pattern searches stop after their first hit.
    void setOneResultBreak(bool value) { m_oneResultBreak = value; }

    // One entry with the geometry's present envelope; null is ignored.
    void insert(Geometries::Geometry* geometry);
    // The same; the IDs are recorded unless the pointer has IDs already.
    void insert(Geometries::Geometry* geometry, int featureId, int layerId);
    // A geometry with the IDs the three-argument insert records for it.
    struct LoadItem {
        Geometries::Geometry* geometry;
        int featureId;
        int layerId;
    };
    // Replace the contents by the geometries, packed into the tree at once:
    // far faster to build than one insert at a time, and the fuller nodes
    // make searches faster too. The records (IDs, serials, extent) are those
    // that clear followed by the inserts in list order leaves, so every
    // result "in item order" is the same; only the tree's shape, and thus
    // the order of envelope hits, differs. Nulls are passed over.
    void bulkLoad(const GeometryList& geometries);
    void bulkLoad(const std::vector<LoadItem>& items);
    // An item's envelope as its owner has it at hand.
    struct LoadBox {
        double minX, minY, maxX, maxY;
    };
    // The load of bulkLoad(items) (recordIds true) or of bulkLoad of their
    // geometries alone (false) over the list items[order[0]],
    // items[order[1]], ..., where boxes[i] is the present envelope of
    // items[i]'s geometry: an owner that has just made the geometries and
    // noted their envelopes spares the walk over every vertex again and the
    // copy of its list into the load order. boxes and order are used up
    // (left empty) before the tree is packed, so that their memory is free
    // again for it.
    void bulkLoad(const std::vector<LoadItem>& items, std::vector<LoadBox>& boxes, std::vector<std::size_t>& order,
                  bool recordIds);
    // Removes one entry of the geometry, found under its present envelope.
    // Removing the last entry of a pointer forgets its IDs and serial, so
    // that a new geometry made at the same address starts afresh.
    void remove(Geometries::Geometry* geometry);
    // Removes every entry and record; the configuration stays.
    void clear();
    // The IDs recorded for the pointer; -1, -1 and false when there are none.
    bool search(const Geometries::Geometry* geometry, int& featureId, int& layerId) const;

    // ---- Envelope searches (R-tree order) ----------------------------------
    bool search(const Geometries::Envelope& envelope, GeometryList& out);
    bool search(int layerId, const Geometries::Envelope& envelope, GeometryList& out);
    bool search(const LayerList& layers, const Geometries::Envelope& envelope, GeometryList& out);
    // Every item.
    bool search(GeometryList& out);
    bool search(int layerId, GeometryList& out);
    bool search(const LayerList& layers, GeometryList& out);

    // ---- Relation searches ---------------------------------------------------
    // queryFirst: the query is the relation's first operand (the query
    // contains the candidate); otherwise the candidate is.
    bool search(const Geometries::Geometry* query, SpatialOperations relation, GeometryList& out,
                bool queryFirst);
    bool search(int layerId, const Geometries::Geometry* query, SpatialOperations relation, GeometryList& out,
                bool queryFirst);
    bool search(const LayerList& layers, const Geometries::Geometry* query, SpatialOperations relation,
                GeometryList& out, bool queryFirst);

    bool search(const Geometries::Geometry* query, const char* pattern, GeometryList& out, bool queryFirst);
    bool search(int layerId, const Geometries::Geometry* query, const char* pattern, GeometryList& out,
                bool queryFirst);
    bool search(const LayerList& layers, const Geometries::Geometry* query, const char* pattern,
                GeometryList& out, bool queryFirst);

    // The union over several query geometries, in item order.
    bool search(const GeometryList& queries, SpatialOperations relation, GeometryList& out, bool queryFirst);
    bool search(int layerId, const GeometryList& queries, SpatialOperations relation, GeometryList& out,
                bool queryFirst);
    bool search(const LayerList& layers, const GeometryList& queries, SpatialOperations relation,
                GeometryList& out, bool queryFirst);
    bool search(const GeometryList& queries, const char* pattern, GeometryList& out, bool queryFirst);
    bool search(int layerId, const GeometryList& queries, const char* pattern, GeometryList& out,
                bool queryFirst);
    bool search(const LayerList& layers, const GeometryList& queries, const char* pattern, GeometryList& out,
                bool queryFirst);

    // Patterns joined by "&" (intersection), "+" (union) or "-" (difference).
    bool searchCompound(const Geometries::Geometry* query, const char* pattern, GeometryList& out,
                        bool queryFirst);
    bool searchCompound(int layerId, const Geometries::Geometry* query, const char* pattern, GeometryList& out,
                        bool queryFirst);
    bool searchCompound(const LayerList& layers, const Geometries::Geometry* query, const char* pattern,
                        GeometryList& out, bool queryFirst);
    bool searchCompound(const GeometryList& queries, const char* pattern, GeometryList& out, bool queryFirst);
    bool searchCompound(int layerId, const GeometryList& queries, const char* pattern, GeometryList& out,
                        bool queryFirst);
    bool searchCompound(const LayerList& layers, const GeometryList& queries, const char* pattern,
                        GeometryList& out, bool queryFirst);

    // ---- Layer filters (appended to out, list order kept) -------------------
    bool search(int layerId, const GeometryList& geometries, GeometryList& out) const;
    bool search(const LayerList& layers, const GeometryList& geometries, GeometryList& out) const;

    // ---- Overlap tests and grouping (groups are appended) --------------------
    // True when no item (of the listed layers) meets another item; false for
    // an empty index.
    bool isOverlay();
    bool isOverlay(const LayerList& layers);
    // Groups of items linked by the overlay relation; true when a group has
    // two or more members.
    bool searchOverlayGroup(GroupList& groups);
    bool searchOverlayGroup(const LayerList& layers, GroupList& groups);
    // Groups of items linked by the overlay relation against the buffer of
    // each item at the tolerance. Under Intersects (no pattern), a polygon
    // and a polygonal candidate are linked when they lie within the
    // tolerance of each other, which the round buffer tells only up to its
    // chords (it misses pairs a little under the tolerance). With bit 0 of
    // mode set, each geometry is appended to items and its neighbour set
    // (item order) to neighbours.
    bool searchOverlayGroup(GroupList& groups, double tolerance);
    bool searchOverlayGroup(GroupList& groups, double tolerance, GeometryList& items, GroupList& neighbours,
                            unsigned char mode);
    bool searchOverlayGroup(const GeometryList& geometries, GroupList& groups, double tolerance,
                            GeometryList& items, GroupList& neighbours, unsigned char mode);

    // ---- Static relation tests ---------------------------------------------
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                SpatialOperations relation);
    // Equals, Inside and EnvelopeIntersects have no prepared form: false.
    static bool spatialRelation(const GeosBridge::PreparedGeometry* a, const Geometries::Geometry* b,
                                SpatialOperations relation);
    // False unless the pattern has exactly 9 characters.
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b, const char* pattern);

    // Each candidate tested against the query (Disjoint: the candidates that
    // do not intersect it). False at once for an empty candidate list.
    static bool search(const GeometryList& candidates, const Geometries::Geometry* query,
                       SpatialOperations relation, GeometryList& out, bool queryFirst, bool firstOnly);
    static bool search(const GeometryList& candidates, const Geometries::Geometry* query, const char* pattern,
                       GeometryList& out, bool queryFirst, bool firstOnly);

    // Set operation on two lists, as multisets: mode 0 intersection, 1 union,
    // 2 difference a - b, 3 symmetric difference; mode 4 computes no list and
    // answers whether every element of b occurs in a; other modes give an
    // empty list. The out list is in order of first occurrence (a, then b);
    // a and b are left as given. True except for a failed mode-4 test.
    static bool aggregateOperate(const GeometryList& a, const GeometryList& b, GeometryList& out, char mode);

protected:
    GeometryRTree();
    virtual ~GeometryRTree();

private:
    typedef std::vector<Geometries::Geometry*> Candidates;

    void load(const std::vector<LoadItem>& items, bool recordIds);
    // The load of count items: itemAt(k) and envelopeAt(k) give the k-th,
    // fetch(k) starts loading it from memory; madeBranches() runs once the
    // leaf entries are made, before the packing.
    template <class ItemAt, class EnvelopeAt, class Fetch, class MadeBranches>
    void fillFrom(std::size_t count, ItemAt itemAt, EnvelopeAt envelopeAt, Fetch fetch, bool recordIds,
                  MadeBranches madeBranches);
    bool relationSearch(const LayerList& layers, const Geometries::Geometry* query, SpatialOperations relation,
                        GeometryList& out, bool queryFirst);
    bool patternSearch(const LayerList& layers, const Geometries::Geometry* query, const char* pattern,
                       GeometryList& out, bool queryFirst);
    bool listSearch(const LayerList& layers, const GeometryList& queries, SpatialOperations relation,
                    const char* pattern, GeometryList& out, bool queryFirst);
    bool compoundSearch(const LayerList& layers, const Geometries::Geometry* query, const GeometryList* queries,
                        const char* pattern, GeometryList& out, bool queryFirst);
    // Envelope hits, then the layer filter.
    void candidates(const LayerList& layers, const Geometries::Envelope& envelope, Candidates& out);
    bool isOverlayOf(const LayerList& layers);
    bool groupItems(const LayerList& layers, GroupList& groups);
    bool groupWithin(const GeometryList& geometries, GroupList& groups, double tolerance, GeometryList* items,
                     GroupList* neighbours, unsigned char mode);

    std::unique_ptr<GeometryIndexRecord> m_index;
    bool m_oneResultBreak;
    SpatialOperations m_overlayMode;
    std::string m_overlayPattern;
};

} // namespace CartoKernel
} // namespace Vel
