/*
 * Tests spatial relations, given as a named operation or a nine-character intersection pattern,
 * between two geometries or between the features of two layers. The layer overloads all go through
 * layerRule, which loads the reference layer into a ReferenceSet, narrows each tested feature to
 * the references whose envelopes meet its own, and lets breaksRule judge it against them. Since
 * references outside that envelope are never tested, layerRule first works out whether being
 * disjoint satisfies the relation. The result is the ascending list of FIDs of tested features
 * that break the rule.
 */
#include <StoreTools/DataGeometryRule.h>

#include "EnvelopeIndex.h"
#include "GeometryDimension.h"
#include "StoreRead.h"

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreTools {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using StoreCore::DataStore;
using StoreCore::SpatialOperations;
using StoreCore::StoreCoreVectorT;

namespace {

// The relation of one rule: an operation or a pattern.
struct Relation {
    // Selects which of the two fields below is read: pattern when true, op when false. The other
    // one is only a filler.
    bool isPattern;
    SpatialOperations op;
    // Borrowed from the caller, so it has to stay valid for the whole layer run; null for an
    // operation.
    const char* pattern;
};

bool envelopesMeet(const Geometry* a, const Geometry* b)
{
    return a->getEnvelope().intersect(b->getEnvelope());
}

// a is given, prepared is its prepared form (null when it could not be
// made: the plain predicates answer then).
bool holds(const Geometry* a, const PreparedGeometry* prepared, const Geometry* b, const Relation& relation)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (relation.isPattern) {
        if (prepared != nullptr)
            return GeometryPreparedAlgo::preparedrelatePattern(prepared, b, relation.pattern);
        // Only a return of 1 counts as a match; any other value is taken as no match.
        return GeometryAlgo::relatePattern(a, b, relation.pattern) == 1;
    }
    if (prepared == nullptr)
        return DataGeometryRule::spatialRelation(a, b, relation.op);
    // The prepared overload would convert the prepared form back to a geometry for every
    // candidate. The plain geometry is at hand here, so equality is tested on it directly.
    if (relation.op == StoreCore::SpatialOperations_Equals)
        return GeometryAlgo::equals(a, b);
    return DataGeometryRule::spatialRelation(prepared, b, relation.op);
}

// The reference features of a layer held in memory: geometries and FIDs in
// reading order, with an index of their envelopes.
class ReferenceSet {
public:
    // Reads the whole layer once and keeps clones, because the shapes are needed long after the
    // read has moved on. Features without a geometry are left out, so a position counts only
    // features with a shape and is not a row number of the layer.
    explicit ReferenceSet(DataStore* store)
    {
        std::vector<Geometries::Envelope> envelopes;
        StoreRead::read(store, StoreRead::allIds(store), {}, true, [&](const StoreCore::Feature& feature) {
            const Geometry* shape = feature.GetGeometry();
            if (shape == nullptr)
                return;
            m_fids.push_back(feature.FID());
            m_geometries.push_back(shape->clone());
            // Pushed in step with the FID and the clone: the positions the index returns are used
            // to look up both lists.
            envelopes.push_back(shape->getEnvelope());
        });
        m_index.reset(new EnvelopeIndex(envelopes));
    }
    ~ReferenceSet()
    {
        for (Geometry* geometry : m_geometries)
            Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    // The set owns its clones through raw pointers; a copy would destroy them a second time.
    ReferenceSet(const ReferenceSet&) = delete;
    ReferenceSet& operator=(const ReferenceSet&) = delete;

    // Positions of the features whose envelopes meet the geometry's, in
    // reading order.
    void candidates(const Geometry* geometry, std::vector<size_t>& out) const
    {
        // Emptied first, so that one vector can serve feature after feature without carrying over
        // old positions.
        out.clear();
        m_index->search(geometry->getEnvelope(), out);
        std::sort(out.begin(), out.end());
    }
    int fid(size_t i) const { return m_fids[i]; }
    const Geometry* geometry(size_t i) const { return m_geometries[i]; }
    size_t size() const { return m_fids.size(); }

private:
    std::vector<int> m_fids;
    std::vector<Geometry*> m_geometries;
    std::unique_ptr<EnvelopeIndex> m_index;
};

struct PreparedDeleter {
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
using PreparedPtr = std::unique_ptr<PreparedGeometry, PreparedDeleter>;

// Whether the tested geometry breaks the rule against its candidates. With
// every set the relation must hold with each candidate (disjoint features
// satisfy it), otherwise with one at least.
bool breaksRule(const Geometry* tested, int testedFid, const ReferenceSet& reference,
                const std::vector<size_t>& candidates, bool skipSelf, const Relation& relation, bool forbidden,
                bool every)
{
    PreparedPtr prepared;
    // Kept apart from the pointer because creation may give null. Testing the pointer alone would
    // repeat the failed attempt for each candidate. Preparation also waits for the first real
    // candidate, so a feature that meets only itself costs nothing.
    bool preparedMade = false;
    for (size_t i : candidates) {
        // Within one layer a feature is always among its own candidates and would, for example,
        // intersect itself. It is recognised by FID, not by position.
        if (skipSelf && reference.fid(i) == testedFid)
            continue;
        if (!preparedMade) {
            prepared.reset(GeometryPreparedAlgo::create(tested));
            preparedMade = true;
        }
        const bool met = holds(tested, prepared.get(), reference.geometry(i), relation);
        // A forbidden relation is broken by the first candidate that has it, whatever the value of
        // every.
        if (forbidden && met)
            return true;
        if (!forbidden && every && !met)
            return true;
        if (!forbidden && !every && met)
            return false;
    }
    // Reached when no candidate settled the matter. A required Intersects with no candidates is
    // broken, since nothing met it; a required Disjoint with none is kept, and so is a forbidden
    // relation.
    return !forbidden && !every;
}

// The dimension the reference layer's features have: by its schema's type,
// else by its first geometry.
int layerDimension(DataStore* store, const ReferenceSet& features)
{
    // A negative dimension means that the type does not tell it. In that case the first geometry
    // speaks for the whole layer, and a layer without geometries keeps the negative value, which
    // disjointSatisfies turns into F.
    const int declared = dimensionOfType(store->GetFeatureSchema()->GetGeomType());
    if (declared >= 0 || features.size() == 0)
        return declared;
    return dimensionOf(features.geometry(0));
}

StoreCoreVectorT<int> layerRule(DataStore* tested, DataStore* reference, const Relation& relation, bool forbidden)
{
    StoreCoreVectorT<int> broken;
    // Stores or patterns that cannot be used give an empty list, the same answer as a layer in
    // which nothing breaks the rule.
    if (tested == nullptr || reference == nullptr || tested->GetFeatureSchema() == nullptr
        || reference->GetFeatureSchema() == nullptr)
        return broken;
    if (relation.isPattern && !DataGeometryRule::isRelatePattern(relation.pattern))
        return broken;
    const ReferenceSet references(reference);
    // Compared by pointer: two store objects opened on the same data count as different layers,
    // and a feature is then tested against its own twin as well.
    const bool skipSelf = tested == reference;
    std::vector<int> found;
    std::vector<size_t> candidates;
    const int referenceDimension = layerDimension(reference, references);
    auto visit = [&](int fid, const Geometry* shape) {
        // Decided anew for each feature, because a pattern's answer depends on the dimension of
        // the tested shape. Of the operations only Disjoint is satisfied by features that lie
        // apart.
        const bool every = relation.isPattern
            ? DataGeometryRule::disjointSatisfies(relation.pattern, dimensionOf(shape), referenceDimension)
            : relation.op == StoreCore::SpatialOperations_Disjoint;
        references.candidates(shape, candidates);
        if (breaksRule(shape, fid, references, candidates, skipSelf, relation, forbidden, every))
            found.push_back(fid);
    };
    // A layer tested against itself is already in memory, so the clones are visited and the store
    // is not read again.
    if (skipSelf) {
        for (size_t i = 0; i < references.size(); ++i)
            visit(references.fid(i), references.geometry(i));
    } else {
        StoreRead::read(tested, StoreRead::allIds(tested), {}, true, [&](const StoreCore::Feature& feature) {
            if (feature.GetGeometry() != nullptr)
                visit(feature.FID(), feature.GetGeometry());
        });
    }
    // The read order need not be ascending and an FID may turn up more than once, so the list is
    // sorted before unique, which removes only neighbouring duplicates.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    broken.reserve(found.size());
    for (int fid : found)
        broken.push_back(fid);
    return broken;
}

} // namespace

bool DataGeometryRule::isRelatePattern(const char* pattern)
{
    if (pattern == nullptr || std::strlen(pattern) != 9)
        return false;
    // The loop stops before the terminator, which strchr would otherwise find in the list and
    // accept. "T*F**F***" passes, while a pattern of eight characters has already failed on its
    // length.
    for (const char* c = pattern; *c != '\0'; ++c)
        if (std::strchr("TtFf*012", *c) == nullptr)
            return false;
    return true;
}

bool DataGeometryRule::disjointSatisfies(const char* pattern, int dimensionA, int dimensionB)
{
    if (!isRelatePattern(pattern))
        return false;
    // Writes a dimension as its matrix character: 2 becomes '2', and a negative one becomes F for
    // empty.
    auto dim = [](int d) { return d < 0 ? 'F' : static_cast<char>('0' + d); };
    // The boundary of a point is empty, that of a line its end points, that
    // of an area its rings.
    auto boundary = [](int d) { return d <= 0 ? 'F' : static_cast<char>('0' + d - 1); };
    // The matrix of two geometries that do not touch, row by row: interior, boundary and exterior
    // of A against those of B. An area (2) and a line (1) give "FF2FF1102", which "FF*FF****"
    // matches and "T********" does not.
    const std::string matrix = std::string("FF") + dim(dimensionA) + "FF" + boundary(dimensionA) + dim(dimensionB)
        + boundary(dimensionB) + "2";
    return GeometryAlgo::relatePatternMatch(matrix.c_str(), pattern) == 1;
}

bool DataGeometryRule::spatialRelation(const Geometry* a, const Geometry* b, const SpatialOperations& op)
{
    // A missing geometry satisfies no relation, not even Disjoint.
    if (a == nullptr || b == nullptr)
        return false;
    switch (op) {
    case StoreCore::SpatialOperations_Contains: return GeometryAlgo::contains(a, b);
    case StoreCore::SpatialOperations_Crosses: return GeometryAlgo::crosses(a, b);
    case StoreCore::SpatialOperations_Disjoint: return GeometryAlgo::disjoint(a, b);
    case StoreCore::SpatialOperations_Equals: return GeometryAlgo::equals(a, b);
    case StoreCore::SpatialOperations_Intersects: return GeometryAlgo::intersects(a, b);
    case StoreCore::SpatialOperations_Overlaps: return GeometryAlgo::overlaps(a, b);
    case StoreCore::SpatialOperations_Touches: return GeometryAlgo::touches(a, b);
    case StoreCore::SpatialOperations_Within:
    case StoreCore::SpatialOperations_Inside: return GeometryAlgo::within(a, b);
    case StoreCore::SpatialOperations_CoveredBy: return GeometryAlgo::coveredBy(a, b);
    case StoreCore::SpatialOperations_EnvelopeIntersects: return envelopesMeet(a, b);
    default: return false;
    }
}

bool DataGeometryRule::spatialRelation(const Geometry* a, const Geometry* b, const char* pattern)
{
    if (a == nullptr || b == nullptr || !isRelatePattern(pattern))
        return false;
    return GeometryAlgo::relatePattern(a, b, pattern) == 1;
}

bool DataGeometryRule::spatialRelation(const PreparedGeometry* a, const Geometry* b, const SpatialOperations& op)
{
    if (a == nullptr || b == nullptr)
        return false;
    switch (op) {
    case StoreCore::SpatialOperations_Contains: return GeometryPreparedAlgo::preparedcontains(a, b);
    case StoreCore::SpatialOperations_Crosses: return GeometryPreparedAlgo::preparedcrosses(a, b);
    case StoreCore::SpatialOperations_Disjoint: return GeometryPreparedAlgo::prepareddisjoint(a, b);
    case StoreCore::SpatialOperations_Intersects: return GeometryPreparedAlgo::preparedintersects(a, b);
    case StoreCore::SpatialOperations_Overlaps: return GeometryPreparedAlgo::preparedoverlaps(a, b);
    case StoreCore::SpatialOperations_Touches: return GeometryPreparedAlgo::preparedtouches(a, b);
    case StoreCore::SpatialOperations_Within:
    case StoreCore::SpatialOperations_Inside: return GeometryPreparedAlgo::preparedwithin(a, b);
    case StoreCore::SpatialOperations_CoveredBy: return GeometryPreparedAlgo::preparedcoveredBy(a, b);
    case StoreCore::SpatialOperations_Equals:
    case StoreCore::SpatialOperations_EnvelopeIntersects: {
        // No prepared form: the source is converted back once.
        std::unique_ptr<Geometry, void (*)(Geometry*)> source(
            GeometryPreparedAlgo::convertGeometry(a), [](Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
        // The plain overload answers false if the conversion gave null. The converted copy is
        // destroyed on return, after the result has been computed.
        return spatialRelation(source.get(), b, op);
    }
    default: return false;
    }
}

bool DataGeometryRule::spatialRelation(const PreparedGeometry* a, const Geometry* b, const char* pattern)
{
    if (a == nullptr || b == nullptr || !isRelatePattern(pattern))
        return false;
    return GeometryPreparedAlgo::preparedrelatePattern(a, b, pattern);
}

// With forbidden set, lists the tested features that have the relation with some reference
// feature; otherwise those that lack it. For points tested against polygons with Within, that is
// the points inside some polygon, or the points inside none.
StoreCoreVectorT<int> DataGeometryRule::spatialRelation(
    DataStore* tested, DataStore* reference, const SpatialOperations& op, bool forbidden)
{
    return layerRule(tested, reference, Relation{false, op, nullptr}, forbidden);
}

StoreCoreVectorT<int> DataGeometryRule::spatialRelation(
    DataStore* tested, DataStore* reference, const char* pattern, bool forbidden)
{
    // The operation is a filler that is not read while isPattern is true.
    return layerRule(tested, reference, Relation{true, StoreCore::SpatialOperations_Intersects, pattern}, forbidden);
}

StoreCoreVectorT<int> DataGeometryRule::spatialRelation(DataStore* store, const SpatialOperations& op, bool forbidden)
{
    // Passing the store on both sides is what makes layerRule leave out the comparison of a
    // feature with itself.
    return layerRule(store, store, Relation{false, op, nullptr}, forbidden);
}

StoreCoreVectorT<int> DataGeometryRule::spatialRelation(DataStore* store, const char* pattern, bool forbidden)
{
    return layerRule(store, store, Relation{true, StoreCore::SpatialOperations_Intersects, pattern}, forbidden);
}

} // namespace StoreTools
} // namespace Vel
