/*
 * Runs the same kinds of overlay through GEOS, on geometries cloned from the stores into a subject
 * list and a clip list that the object owns. execute() loads and repairs the lists, per class if
 * classify fields are set, and execute2() computes the pieces with spatial indexes and prepared
 * geometries. The results are held in m_resultGeometries, are repaired if the selftwine option is
 * on, and wait there for exportResultData(). offsetGeometry() buffers existing results if there
 * are any, otherwise the inputs, so it can follow execute(). Loaded inputs are reused until
 * reset() or reset2() frees them.
 */
#include <OverlayOps/polygonset/DataPolygonOperatorGeos.h>

#include "PolygonSetShared.h"

#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>

#include <new>
#include <unordered_map>

namespace Vel {
namespace OverlayOps {

using CartoKernel::GeometryRTree;
using CartoKernel::PolygonSelftwineProcessor;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;

namespace {

// The interiors of two features meet.
constexpr const char* kGeosOverlapPattern = "T********";

// The union of the list's members of one kind: polygons united, lines
// gathered without union; null for any other kind or without members.
Geometry* geosTypeWiseUnion(const DataPolygonOperatorGeos::GeometryList& list, int kind)
{
    // The requested kind decides which members count: with a polygon kind, lines in the list are
    // left out, and the other way round.
    if (kind == Geometries::GeometryType_Polygon || kind == Geometries::GeometryType_MultiPolygon) {
        DataPolygonOperatorGeos::GeometryList parts;
        Algorithm::GeometryUtil::getPureGeometry(list, Geometries::GeometryType_Polygon, parts);
        if (parts.empty())
            return nullptr;
        // The union takes one geometry, so the parts are gathered first. They go in as clones,
        // which lets gathered be destroyed without touching the caller's list.
        Geometries::MultiPolygon* gathered = GeometryFactory::createMultiPolygon();
        for (Geometry* part : parts)
            gathered->addGeometry(part->clone(), true);
        Geometry* united = GeometryAlgo::unaryUnion(gathered);
        GeometryFactory::destoryGeometry(gathered);
        return united;
    }
    if (kind == Geometries::GeometryType_LineString || kind == Geometries::GeometryType_MultiLineString) {
        DataPolygonOperatorGeos::GeometryList parts;
        Algorithm::GeometryUtil::getPureGeometry(list, Geometries::GeometryType_LineString, parts);
        if (parts.empty())
            return nullptr;
        // Lines that run over each other stay separate members here, so their common stretch is
        // present more than once. The collection itself is returned and belongs to the caller.
        Geometries::MultiLineString* gathered = GeometryFactory::createMultiLineString();
        for (Geometry* part : parts)
            gathered->addGeometry(part->clone(), true);
        return gathered;
    }
    return nullptr;
}

// The first member speaks for the whole list, so in a mixed list its kind decides what
// geosTypeWiseUnion() keeps. An empty list or a null first member counts as polygon.
int geosKindOf(const DataPolygonOperatorGeos::GeometryList& list)
{
    return list.empty() || list[0] == nullptr ? Geometries::GeometryType_Polygon
                                              : static_cast<int>(list[0]->getFlattenGeometryType());
}

// A geometry with neither area nor length is empty here, so points count as empty as well as null.
// A line has no area but passes by its length.
bool geosEmpty(const Geometry* geometry)
{
    return geometry == nullptr || (GeometryAlgo::getArea(geometry) <= 0.0 && GeometryAlgo::getLength(geometry) <= 0.0);
}

// The members of the piece of the basic kind of its subject (a polygon cut
// along a polygon can bring the shared edge along as a line); the piece is
// taken over, null when nothing of the kind is left.
Geometry* geosOfKind(Geometry* piece, const Geometry* subject)
{
    // Just a mixed collection is sorted out; any other piece is returned as it is, without a look
    // at its kind.
    if (piece == nullptr || piece->getFlattenGeometryType() != Geometries::GeometryType_GeometryCollection)
        return piece;
    const int type = subject->getFlattenGeometryType();
    const bool polygonal = type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
    DataPolygonOperatorGeos::GeometryList members;
    Algorithm::GeometryUtil::getPureGeometry(piece,
        polygonal ? Geometries::GeometryType_Polygon : Geometries::GeometryType_LineString, members);
    Geometry* kept = nullptr;
    // One member comes back as a plain geometry, several as a multi geometry. For a polygon
    // subject, a piece made of one polygon and one shared edge becomes that polygon alone.
    if (members.size() == 1) {
        kept = members[0]->clone();
    } else if (!members.empty()) {
        Geometries::GeometryCollection* gathered = polygonal
            ? static_cast<Geometries::GeometryCollection*>(GeometryFactory::createMultiPolygon())
            : static_cast<Geometries::GeometryCollection*>(GeometryFactory::createMultiLineString());
        for (Geometry* member : members)
            gathered->addGeometry(member->clone(), true);
        kept = gathered;
    }
    // The members were cloned above because they belong to piece, which is destroyed here.
    GeometryFactory::destoryGeometry(piece);
    return kept;
}

} // namespace

// Selftwine repair of the results is on from the start, whereas DataPolygonOperator starts with it
// off.
DataPolygonOperatorGeos::DataPolygonOperatorGeos()
    : m_processor(PolygonSelftwineProcessor::create())
    , m_selftwineProcess(true)
{
}

DataPolygonOperatorGeos::DataPolygonOperatorGeos(const DataPolygonOperatorGeos& other) : DataPolygonOperatorGeos()
{
    *this = other;
}

// Takes over stores, classify fields, the selftwine option and tolerances, but no loaded
// geometries and no results; the copy reads the stores again when it executes.
DataPolygonOperatorGeos& DataPolygonOperatorGeos::operator=(const DataPolygonOperatorGeos& other)
{
    if (this == &other)
        return *this;
    reset();
    m_subjectStores = other.m_subjectStores;
    m_clipStores = other.m_clipStores;
    m_resultStores = other.m_resultStores;
    m_selftwineProcess = other.m_selftwineProcess;
    m_subjectClassifyField = other.m_subjectClassifyField;
    m_clipClassifyField = other.m_clipClassifyField;
    if (m_processor != nullptr && other.m_processor != nullptr) {
        m_processor->setFuzzyTolerance(other.m_processor->getFuzzyTolerance());
        m_processor->setIntersectionEpsilon(other.m_processor->getIntersectionEpsilon());
        m_processor->setRedundancyVertexTolerance(other.m_processor->getRedundancyVertexTolerance());
        m_processor->setHoleRate(other.m_processor->getHoleRate());
    }
    return *this;
}

// reset2() must run before the processor is destroyed, because it still resets it.
DataPolygonOperatorGeos::~DataPolygonOperatorGeos()
{
    m_subjectStores.clear();
    m_clipStores.clear();
    m_resultStores.clear();
    reset2();
    PolygonSelftwineProcessor::destroy(m_processor);
}

DataPolygonOperatorGeos* DataPolygonOperatorGeos::create() { return new (std::nothrow) DataPolygonOperatorGeos(); }

void DataPolygonOperatorGeos::destroy(DataPolygonOperatorGeos*& op)
{
    delete op;
    op = nullptr;
}

void DataPolygonOperatorGeos::reset()
{
    m_subjectStores.clear();
    m_clipStores.clear();
    m_resultStores.clear();
    reset2();
}

// Frees inputs and results but keeps the stores, so the next run can read them again. Results that
// are still wanted must be moved out of m_resultGeometries before this call.
void DataPolygonOperatorGeos::reset2()
{
    if (m_processor != nullptr)
        m_processor->reset();
    PolygonSetShared::releaseAll(m_resultGeometries);
    PolygonSetShared::releaseAll(m_subjectGeometries);
    PolygonSetShared::releaseAll(m_clipGeometries);
}

void DataPolygonOperatorGeos::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

DataStore* DataPolygonOperatorGeos::getSubjectDataStore(uint64_t index) const
{
    return index < m_subjectStores.size() ? m_subjectStores[index] : nullptr;
}

DataStore* DataPolygonOperatorGeos::getClipDataStore(uint64_t index) const
{
    return index < m_clipStores.size() ? m_clipStores[index] : nullptr;
}

void DataPolygonOperatorGeos::setFuzzyTolerance(double value) { m_processor->setFuzzyTolerance(value); }
void DataPolygonOperatorGeos::setIntersectionEpsilon(double value) { m_processor->setIntersectionEpsilon(value); }
void DataPolygonOperatorGeos::setRedundancyVertexTolerance(double value)
{
    m_processor->setRedundancyVertexTolerance(value);
}
void DataPolygonOperatorGeos::setHoleRate(double value) { m_processor->setHoleRate(value); }

// Asks about stores, not geometries: a clip store without features still selects the branch with
// clips in execute2().
bool DataPolygonOperatorGeos::hasClipStore() const
{
    for (DataStore* store : m_clipStores)
        if (store != nullptr)
            return true;
    return false;
}

void DataPolygonOperatorGeos::normalizeResGeo(GeometryList& geometries, bool redundancy)
{
    // The namespace is needed to reach the free function, because the member functions of the same
    // name hide it inside the class.
    OverlayOps::normalizeResGeo(*m_processor, geometries, redundancy);
}

// The selftwine option governs the results alone; the inputs are repaired on loading whatever its
// value.
void DataPolygonOperatorGeos::normalizeResGeo()
{
    if (m_selftwineProcess)
        normalizeResGeo(m_resultGeometries, false);
}

// Loads both lists once. If either already holds something, the call returns true without reading,
// so changes in the stores are not seen until the lists have been freed.
bool DataPolygonOperatorGeos::addDataToPolygonSetOperator()
{
    if (m_subjectStores.empty() && m_clipStores.empty())
        return false;
    if (!m_subjectGeometries.empty() || !m_clipGeometries.empty())
        return true;
    for (DataStore* store : m_subjectStores)
        PolygonSetShared::readWhole(store, [&](const Geometry& g) { m_subjectGeometries.push_back(g.clone()); });
    for (DataStore* store : m_clipStores)
        PolygonSetShared::readWhole(store, [&](const Geometry& g) { m_clipGeometries.push_back(g.clone()); });
    normalizeResGeo(m_subjectGeometries, true);
    normalizeResGeo(m_clipGeometries, true);
    return true;
}

// Appends the clones of one class to out and then repairs the whole list, so callers pass a list
// they have emptied. A failing store does not stop the others from being read, and what was read
// is still repaired.
bool DataPolygonOperatorGeos::addDataToPolygonSetOperator(
    const char* field, const char* value, StoreList& stores, GeometryList& out)
{
    if (field == nullptr || *field == '\0')
        return false;
    bool ok = true;
    for (DataStore* store : stores)
        ok = PolygonSetShared::readClass(store, field, value != nullptr ? value : "",
                 [&](const Geometry& g) { out.push_back(g.clone()); })
            && ok;
    normalizeResGeo(out, true);
    return ok;
}

void DataPolygonOperatorGeos::execute(int operateType)
{
    if (m_subjectClassifyField.empty() && m_clipClassifyField.empty()) {
        if (addDataToPolygonSetOperator())
            execute2(operateType);
        return;
    }
    // The class runs fill and free both lists themselves, so they start just when both are empty.
    // After a run without classes, the inputs have to be freed first.
    if ((m_subjectStores.empty() && m_clipStores.empty()) || !m_subjectGeometries.empty()
        || !m_clipGeometries.empty())
        return;
    GeometryList gathered;
    // Read once in advance, because the same subject classes are run again for each clip class.
    const std::vector<std::string> subjectClasses
        = PolygonSetShared::classValues(m_subjectStores, m_subjectClassifyField);
    auto runSubjectClasses = [&]() {
        if (m_subjectClassifyField.empty()) {
            // Only clip classes: each meets the whole subject stores.
            for (DataStore* store : m_subjectStores)
                PolygonSetShared::readWhole(
                    store, [&](const Geometry& g) { m_subjectGeometries.push_back(g.clone()); });
            normalizeResGeo(m_subjectGeometries, true);
            execute2(operateType);
            for (Geometry* g : m_resultGeometries)
                gathered.push_back(g);
            // The geometries belong to gathered now, so the pointers are dropped without freeing.
            // The subjects, in contrast, are freed to make room for the next class.
            m_resultGeometries.clear();
            PolygonSetShared::releaseAll(m_subjectGeometries);
        }
        for (const std::string& subjectClass : subjectClasses) {
            addDataToPolygonSetOperator(
                m_subjectClassifyField.c_str(), subjectClass.c_str(), m_subjectStores, m_subjectGeometries);
            execute2(operateType);
            for (Geometry* g : m_resultGeometries)
                gathered.push_back(g);
            m_resultGeometries.clear();
            PolygonSetShared::releaseAll(m_subjectGeometries);
        }
    };
    if (!m_clipClassifyField.empty()) {
        for (const std::string& clipClass : PolygonSetShared::classValues(m_clipStores, m_clipClassifyField)) {
            // Each clip class replaces the one before it and stays loaded while all subject
            // classes run against it.
            PolygonSetShared::releaseAll(m_clipGeometries);
            addDataToPolygonSetOperator(m_clipClassifyField.c_str(), clipClass.c_str(), m_clipStores, m_clipGeometries);
            runSubjectClasses();
        }
        PolygonSetShared::releaseAll(m_clipGeometries);
    } else {
        runSubjectClasses();
        // Can free the result list along with the inputs, because the lambda has already moved the
        // results to gathered.
        reset2();
    }
    // Frees what an earlier call left behind if no class ran; otherwise the list is already empty.
    PolygonSetShared::releaseAll(m_resultGeometries);
    m_resultGeometries = gathered;
}

// Works on the two loaded lists and appends to m_resultGeometries. With clip stores the overlay
// runs subject by subject; without them, intersection, difference and symmetric difference are
// taken from the overlap between the subjects.
void DataPolygonOperatorGeos::execute2(int op)
{
    if (hasClipStore()) {
        if (op == Union) {
            // Copies pointers, not geometries, so there is nothing to free here. The first subject
            // sets the kind, and clips of another kind drop out of the union.
            GeometryList all = m_subjectGeometries;
            for (Geometry* g : m_clipGeometries)
                all.push_back(g);
            if (Geometry* united = geosTypeWiseUnion(all, geosKindOf(m_subjectGeometries)))
                m_resultGeometries.push_back(united);
        } else if (op == Intersection || op == Difference || op == Xor) {
            // The result cut along a subject g is g's own overlay with the
            // clip union: (Us op Uc) within g is g op Uc for every g inside
            // Us, and Uc near g is the union of the clips whose envelopes
            // meet g's; so the cut never overlays the whole layers again.
            const int clipKind = geosKindOf(m_clipGeometries);
            GeometryRTree* clipIndex = GeometryRTree::create();
            if (clipIndex == nullptr)
                return;
            // The index works on the geometries of m_clipGeometries, which therefore stay in place
            // until it is destroyed.
            clipIndex->bulkLoad(m_clipGeometries);
            GeometryRTree::GeometryList near;
            // A subject under one clip polygon reuses the clip's prepared form.
            std::unordered_map<const Geometry*, GeosBridge::PreparedGeometry*> preparedClips;
            for (Geometry* g : m_subjectGeometries) {
                near.clear();
                clipIndex->search(g->getEnvelope(), near);
                // One nearby clip that is a plain polygon needs no union and is used as it stands.
                // A multipolygon goes through geosTypeWiseUnion() like several clips.
                const bool single = near.size() == 1
                    && near[0]->getFlattenGeometryType() == Geometries::GeometryType_Polygon;
                Geometry* local = near.empty() || single ? nullptr : geosTypeWiseUnion(near, clipKind);
                // Borrowed in both cases: it points to a clip of the list or to local, which is
                // freed below.
                const Geometry* against = single ? near[0] : local;
                GeosBridge::PreparedGeometry* prepared = nullptr;
                if (single) {
                    // Keyed by the clip's address, so 50 subjects under the same clip polygon
                    // prepare it once instead of 50 times.
                    auto found = preparedClips.find(near[0]);
                    if (found == preparedClips.end())
                        found = preparedClips.emplace(near[0], GeometryPreparedAlgo::create(near[0])).first;
                    prepared = found->second;
                } else if (local != nullptr) {
                    prepared = GeometryPreparedAlgo::create(local);
                }
                // The search compared envelopes only, so this is the real test. With no clip
                // nearby, prepared is null and the subject counts as not meeting.
                const bool meets = prepared != nullptr && GeometryPreparedAlgo::preparedintersects(prepared, g);
                Geometry* piece = nullptr;
                // The prepared tests spare the overlay where they can. A covered subject is its
                // own intersection and leaves no difference, and a subject that does not meet is
                // its own difference. Only a partial hit is cut: a subject from 0 to 10 under a
                // clip from 5 to 15 gives 5 to 10 as intersection and 0 to 5 as difference. A
                // symmetric difference takes its subject half from the same branch as the
                // difference.
                if (op == Intersection) {
                    if (meets)
                        piece = GeometryPreparedAlgo::preparedcovers(prepared, g) ? g->clone()
                                                                                  : GeometryAlgo::intersection(g, against);
                } else if (!meets) {
                    piece = g->clone();
                } else if (!GeometryPreparedAlgo::preparedcovers(prepared, g)) {
                    piece = GeometryAlgo::difference(g, against);
                }
                // A form prepared for local ends with this subject, before local itself. One from
                // preparedClips is still wanted by later subjects and is destroyed after the loop.
                if (!single)
                    GeometryPreparedAlgo::destroy(prepared);
                GeometryFactory::destoryGeometry(local);
                // Takes over piece, so the old pointer must not be used after this call.
                piece = geosOfKind(piece, g);
                if (geosEmpty(piece))
                    GeometryFactory::destoryGeometry(piece);
                else
                    m_resultGeometries.push_back(piece);
            }
            for (auto& entry : preparedClips)
                GeometryPreparedAlgo::destroy(entry.second);
            GeometryRTree::destroy(clipIndex);
            // What lies outside every subject (the clip-only half of a
            // symmetric difference) is a result too: each clip less the
            // subjects near it, united.
            if (op == Xor) {
                GeometryRTree* subjectIndex = GeometryRTree::create();
                if (subjectIndex == nullptr)
                    return;
                // Now the roles are turned round: the subjects are indexed and searched with the
                // envelope of each clip.
                subjectIndex->bulkLoad(m_subjectGeometries);
                const int subjectKind = geosKindOf(m_subjectGeometries);
                GeometryList rests;
                for (Geometry* c : m_clipGeometries) {
                    near.clear();
                    subjectIndex->search(c->getEnvelope(), near);
                    Geometry* local = near.empty() ? nullptr : geosTypeWiseUnion(near, subjectKind);
                    // A clip with no subject nearby is kept whole. For a clip from 5 to 15 and a
                    // subject from 0 to 10, the rest is 10 to 15.
                    Geometry* rest = local != nullptr ? geosOfKind(GeometryAlgo::difference(c, local), c) : c->clone();
                    GeometryFactory::destoryGeometry(local);
                    if (geosEmpty(rest))
                        GeometryFactory::destoryGeometry(rest);
                    else
                        rests.push_back(rest);
                }
                GeometryRTree::destroy(subjectIndex);
                // Two clips can overlap outside the subjects, so polygon rests are united to count
                // that area once. Without rests this gives null, which geosEmpty() accepts.
                Geometry* outside = geosTypeWiseUnion(rests, clipKind);
                PolygonSetShared::releaseAll(rests);
                if (geosEmpty(outside))
                    GeometryFactory::destoryGeometry(outside);
                else
                    m_resultGeometries.push_back(outside);
            }
        }
    } else if (op == Union) {
        if (Geometry* united = geosTypeWiseUnion(m_subjectGeometries, geosKindOf(m_subjectGeometries)))
            m_resultGeometries.push_back(united);
    } else if (op == Intersection || op == Difference || op == Xor) {
        GeometryRTree* tree = GeometryRTree::create();
        if (tree == nullptr)
            return;
        // Inserts pointers to the subjects, so the groups found below refer to geometries that
        // m_subjectGeometries still owns.
        for (Geometry* g : m_subjectGeometries)
            tree->insert(g);
        tree->setOverlayMode(StoreCore::SpatialOperations_Disjoint, kGeosOverlapPattern);
        GeometryRTree::GroupList groups;
        const bool grouped = tree->searchOverlayGroup(groups);
        int kind = Geometries::GeometryType_Polygon;
        GeometryList pieces;
        if (grouped) {
            for (const GeometryRTree::GeometryList& group : groups) {
                if (group.size() < 2)
                    continue;
                // Visits each pair once, since k starts behind j: a group of three gives the pairs
                // 0-1, 0-2 and 1-2.
                for (size_t j = 0; j < group.size(); ++j) {
                    for (size_t k = j + 1; k < group.size(); ++k) {
                        kind = group[j]->getFlattenGeometryType();
                        // Geometries whose envelopes do not meet have nothing in common, so the
                        // costlier intersection is spared.
                        if (!group[j]->getEnvelope().intersect(group[k]->getEnvelope()))
                            continue;
                        Geometry* piece = GeometryAlgo::intersection(group[j], group[k]);
                        if (piece != nullptr)
                            pieces.push_back(piece);
                    }
                }
            }
        }
        GeometryRTree::destroy(tree);
        if (!grouped) {
            // No two subjects overlap: nothing is common, nothing is taken away.
            if (op != Intersection)
                for (Geometry* g : m_subjectGeometries)
                    m_resultGeometries.push_back(g->clone());
        } else {
            // An area shared by three subjects turns up in three pairs, so polygon pieces are
            // united into one overlap.
            Geometry* overlap = geosTypeWiseUnion(pieces, kind);
            PolygonSetShared::releaseAll(pieces);
            if (op == Intersection) {
                if (overlap != nullptr)
                    m_resultGeometries.push_back(overlap);
            } else if (overlap != nullptr) {
                // Subjects from 0 to 10 and from 6 to 16 unite to 0 to 16 with the overlap 6 to
                // 10, which leaves 0 to 6 and 10 to 16. Because the overlap lies within the union,
                // both operations describe the same area.
                Geometry* all = geosTypeWiseUnion(m_subjectGeometries, kind);
                Geometry* r = nullptr;
                if (all != nullptr)
                    r = op == Difference ? GeometryAlgo::difference(all, overlap)
                                         : GeometryAlgo::symDifference(all, overlap);
                GeometryFactory::destoryGeometry(all);
                GeometryFactory::destoryGeometry(overlap);
                if (r != nullptr)
                    m_resultGeometries.push_back(r);
            }
        }
    }
    normalizeResGeo();
}

// Splits by the subject classify field alone. Without one, inputs that execute() loaded are
// reused, and its results are what gets buffered.
void DataPolygonOperatorGeos::offsetGeometry(
    double delta, int quadrantSegments, int endCapStyle, int joinStyle, double mitreLimit, bool isUnion)
{
    if (m_subjectClassifyField.empty()) {
        if (addDataToPolygonSetOperator())
            offsetGeometry2(delta, quadrantSegments, endCapStyle, joinStyle, mitreLimit, isUnion);
        return;
    }
    if ((m_subjectStores.empty() && m_clipStores.empty()) || !m_subjectGeometries.empty()
        || !m_clipGeometries.empty())
        return;
    GeometryList gathered;
    for (const std::string& subjectClass : PolygonSetShared::classValues(m_subjectStores, m_subjectClassifyField)) {
        addDataToPolygonSetOperator(
            m_subjectClassifyField.c_str(), subjectClass.c_str(), m_subjectStores, m_subjectGeometries);
        offsetGeometry2(delta, quadrantSegments, endCapStyle, joinStyle, mitreLimit, isUnion);
        for (Geometry* g : m_resultGeometries)
            gathered.push_back(g);
        // Must come before reset2(), which would otherwise free the geometries that gathered has
        // just taken over.
        m_resultGeometries.clear();
        reset2();
    }
    m_resultGeometries = gathered;
}

// Replaces the result list with buffers. Results already present are the source, so an offset
// after execute() grows or shrinks the overlay; with none present, subjects and clips are buffered
// side by side.
void DataPolygonOperatorGeos::offsetGeometry2(
    double delta, int quadrantSegments, int endCapStyle, int joinStyle, double mitreLimit, bool isUnion)
{
    // GEOS draws a diamond at 0 segments; below 1 means its default.
    const int segments = quadrantSegments < 1 ? 8 : quadrantSegments;
    GeometryList buffers;
    auto bufferAll = [&](const GeometryList& list) {
        // A geometry for which no buffer comes back is left out, so the new list can be shorter
        // than its source.
        for (Geometry* g : list)
            if (Geometry* b = GeometryAlgo::buffer(g, delta, segments, endCapStyle, joinStyle, mitreLimit))
                buffers.push_back(b);
    };
    if (m_resultGeometries.empty()) {
        bufferAll(m_subjectGeometries);
        bufferAll(m_clipGeometries);
    } else {
        bufferAll(m_resultGeometries);
        // The old results are freed once all of them have been buffered, since they are the input
        // of that step.
        PolygonSetShared::releaseAll(m_resultGeometries);
    }
    m_resultGeometries = buffers;
    normalizeResGeo();
    // The union follows the repair, so it works on the repaired buffers. It is built from clones,
    // which allows the single buffers to be freed afterwards; if it gives null, they stay as the
    // result.
    if (isUnion) {
        if (Geometry* united = geosTypeWiseUnion(m_resultGeometries, geosKindOf(m_resultGeometries))) {
            PolygonSetShared::releaseAll(m_resultGeometries);
            m_resultGeometries.push_back(united);
        }
    }
}

// All results pass through here, differences included, because execute2() writes nothing to the
// stores itself. The fuzzy tolerance goes along even when selftwine repair is off.
bool DataPolygonOperatorGeos::exportResultData()
{
    return PolygonSetShared::exportResults(
        m_subjectStores, m_resultStores, m_resultGeometries, m_processor->getFuzzyTolerance());
}

// Writes the current results to the given store, without regard to the result stores that were
// added.
bool DataPolygonOperatorGeos::exportResultData(DataStore* store)
{
    return PolygonSetShared::exportToStore(store, m_resultGeometries);
}

// Works on the arguments alone, so it can be called without any store set or run made.
void DataPolygonOperatorGeos::getSingleGeometry(Geometry* geometry, GeometryList& out)
{
    PolygonSetShared::singleParts(geometry, out);
}

void DataPolygonOperatorGeos::getSingleGeometry(const GeometryList& geometries, GeometryList& out)
{
    PolygonSetShared::singleParts(geometries, out);
}

void DataPolygonOperatorGeos::getSinglePolylineLineOrPolygon(Geometry* geometry, GeometryList& out)
{
    PolygonSetShared::singlePolylineLineOrPolygon(geometry, out);
}

} // namespace OverlayOps
} // namespace Vel
