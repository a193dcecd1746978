#pragma once

// Spatial index over bare envelopes, each under an unsigned 64-bit id the
// caller chooses (usually a position in its own list), optionally with a
// feature ID and a layer ID (layer -1 without them). Two items are related
// when their envelopes overlap or touch.
//
// Results give each id as its low 32 bits taken as a signed int. One index
// serves one thread at a time: every search writes the R-tree's own result
// list.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Envelope.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
} // namespace Geometries

namespace CartoKernel {

class EnvelopeIndexRecord;

class EnvelopeRTree {
public:
    typedef Algorithm::AlgorithmVectorT<int> IdList;
    typedef Algorithm::AlgorithmVectorT<IdList> GroupList;
    typedef Algorithm::AlgorithmVectorT<int> LayerList;

    static EnvelopeRTree* create();
    static void destroy(EnvelopeRTree*& index);

    EnvelopeRTree(const EnvelopeRTree&) = delete;
    EnvelopeRTree& operator=(const EnvelopeRTree&) = delete;

    // One entry; the envelope is recorded for the id unless one is already.
    void insert(const Geometries::Envelope& envelope, std::uint64_t id);
    // The same; the IDs are recorded unless the id has IDs already.
    void insert(const Geometries::Envelope& envelope, std::uint64_t id, int featureId, int layerId);
    // An envelope and its id, as the two-argument insert takes them.
    struct LoadItem {
        Geometries::Envelope envelope;
        std::uint64_t id;
    };
    // Replaces the contents by the items, packed into the tree at once: far
    // faster to build than one insert at a time, and searches run faster on
    // the fuller nodes. The recorded envelopes are those that clear and the
    // inserts in list order leave; only the tree's shape, and thus the
    // order of envelope hits (and of the groups, which follow it), differs.
    void bulkLoad(const std::vector<LoadItem>& items);
    // Removes one entry of the id found under the envelope; records stay.
    void remove(const Geometries::Envelope& envelope, std::uint64_t id);
    // Removes every entry and every recorded envelope and ID pair.
    void clear();

    bool search(const Geometries::Envelope& envelope, IdList& out);
    bool search(int layerId, const Geometries::Envelope& envelope, IdList& out);
    bool search(const LayerList& layers, const Geometries::Envelope& envelope, IdList& out);
    // Every item of the layer(s).
    bool search(int layerId, IdList& out);
    bool search(const LayerList& layers, IdList& out);

    // True when no item (of the listed layers) meets another; false for an
    // empty index.
    bool isOverlay();
    bool isOverlay(const LayerList& layers);
    // Appends the groups of overlapping items, each in ascending id order.
    void searchOverlayGroup(GroupList& groups);
    void searchOverlayGroup(const LayerList& layers, GroupList& groups);

protected:
    EnvelopeRTree();
    virtual ~EnvelopeRTree();

private:
    std::unique_ptr<EnvelopeIndexRecord> m_index;
};

} // namespace CartoKernel
} // namespace Vel
