/*
 * Runs union, intersection, difference and symmetric difference over whole stores, with one shared
 * set operator for the geometry and a processor for selftwine repair. Stores are set first;
 * execute() then loads their geometries and passes to execute2(), which chooses between the
 * operator as a whole, overlap among the subjects, and a feature by feature run. Results gather in
 * m_resultGeometries, owned here, but the feature by feature run inserts its pieces directly into
 * the result stores and leaves just clip-only area for exportResultData(). With classify fields
 * set, the run repeats per class. reset() frees the results and forgets the stores.
 */
#include <OverlayOps/polygonset/DataPolygonOperator.h>

#include "PolygonSetShared.h"
#include "../extract/OverlayWriting.h"

#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometrySearch.h>

#include <memory>
#include <new>

namespace Vel {
namespace OverlayOps {

using Algorithm::PolygonSetOperator;
using CartoKernel::PolygonSelftwineProcessor;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreTools::DataGeometrySearch;

namespace {

// Names this operator in the error that exportResultData() raises after a failed feature by
// feature run.
constexpr const char* kGridSubject = "polygon set operator";
// The interiors of two features meet.
constexpr const char* kGridOverlapPattern = "T********";

} // namespace

// Starts with non-zero filling, no normalizing and no selftwine repair. The set operator and the
// processor made here belong to the object until its destructor.
DataPolygonOperator::DataPolygonOperator()
    : m_setOperator(PolygonSetOperator::create())
    , m_processor(PolygonSelftwineProcessor::create())
    , m_selftwineProcess(false)
    , m_fillType(NonZero)
    , m_normalize(false)
    , m_perFeatureRan(false)
    , m_perFeatureFailed(false)
{
}

// Delegating to the default constructor gives the copy its own set operator and processor, so the
// assignment has something to write the settings into.
DataPolygonOperator::DataPolygonOperator(const DataPolygonOperator& other) : DataPolygonOperator() { *this = other; }

// Copies the configuration: store pointers, classify fields, fill type and tolerances. Loaded
// polygons, results and the state of a feature by feature run are not taken over, so the copy has
// to execute for itself.
DataPolygonOperator& DataPolygonOperator::operator=(const DataPolygonOperator& other)
{
    // Without this test, reset() would empty the very lists that are about to be copied.
    if (this == &other)
        return *this;
    reset();
    m_subjectStores = other.m_subjectStores;
    m_clipStores = other.m_clipStores;
    m_resultStores = other.m_resultStores;
    m_selftwineProcess = other.m_selftwineProcess;
    m_subjectClassifyField = other.m_subjectClassifyField;
    m_clipClassifyField = other.m_clipClassifyField;
    // Goes through the setters because both values must reach the member and this object's own set
    // operator.
    setPolyFillType(other.m_fillType);
    setNormalize(other.m_normalize);
    if (m_processor != nullptr && other.m_processor != nullptr) {
        m_processor->setFuzzyTolerance(other.m_processor->getFuzzyTolerance());
        m_processor->setIntersectionEpsilon(other.m_processor->getIntersectionEpsilon());
        m_processor->setRedundancyVertexTolerance(other.m_processor->getRedundancyVertexTolerance());
        m_processor->setHoleRate(other.m_processor->getHoleRate());
    }
    return *this;
}

// reset() comes first because it still calls the set operator and the processor. The stores are
// not destroyed; their pointers are dropped.
DataPolygonOperator::~DataPolygonOperator()
{
    reset();
    PolygonSetOperator::destroy(m_setOperator);
    PolygonSelftwineProcessor::destroy(m_processor);
}

// The allocation does not throw, so the caller gets null when there is no memory for the object.
DataPolygonOperator* DataPolygonOperator::create() { return new (std::nothrow) DataPolygonOperator(); }

// Nulls the caller's pointer, so a second call with the same variable deletes null, which does
// nothing.
void DataPolygonOperator::destroy(DataPolygonOperator*& op)
{
    delete op;
    op = nullptr;
}

// Frees the results and drops the stores, while fill type and classify fields stay. The
// per-feature flags must go too: if m_perFeatureRan stayed set, a later export could return an old
// failure, or return success for an empty list without reaching exportResults().
void DataPolygonOperator::reset()
{
    m_subjectStores.clear();
    m_clipStores.clear();
    m_resultStores.clear();
    if (m_setOperator != nullptr)
        m_setOperator->clear();
    if (m_processor != nullptr)
        m_processor->reset();
    PolygonSetShared::releaseAll(m_resultGeometries);
    m_perFeatureRan = false;
    m_perFeatureFailed = false;
    m_perFeatureReason.clear();
}

// A null is not stored, so the next store takes its position. That position counts, because
// perFeature() pairs subject and result stores by index.
void DataPolygonOperator::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

DataStore* DataPolygonOperator::getSubjectDataStore(uint64_t index) const
{
    return index < m_subjectStores.size() ? m_subjectStores[index] : nullptr;
}

DataStore* DataPolygonOperator::getClipDataStore(uint64_t index) const
{
    return index < m_clipStores.size() ? m_clipStores[index] : nullptr;
}

// The value is also kept in m_fillType because execute2() sets it again before each run and the
// operators made in perFeature() and addClipOnlyArea() need it.
void DataPolygonOperator::setPolyFillType(int fillType)
{
    m_fillType = fillType;
    m_setOperator->setPolyFillType(fillType);
}

// Kept in m_normalize as well, since perFeature() hands it to the operator it makes for a
// difference.
void DataPolygonOperator::setNormalize(bool normalize)
{
    m_normalize = normalize;
    m_setOperator->setNormalize(normalize);
}

// The tolerances are held by the processor. The fuzzy tolerance matters even with selftwine repair
// off, because exportResultData() passes it on.
void DataPolygonOperator::setFuzzyTolerance(double value) { m_processor->setFuzzyTolerance(value); }
void DataPolygonOperator::setIntersectionEpsilon(double value) { m_processor->setIntersectionEpsilon(value); }
void DataPolygonOperator::setRedundancyVertexTolerance(double value)
{
    m_processor->setRedundancyVertexTolerance(value);
}
void DataPolygonOperator::setHoleRate(double value) { m_processor->setHoleRate(value); }

// Null entries do not count, so a clip list holding nothing but nulls sends execute2() down the
// path without clips.
bool DataPolygonOperator::hasClipStore() const
{
    for (DataStore* store : m_clipStores)
        if (store != nullptr)
            return true;
    return false;
}

// Loads the subject and clip geometries under their roles. False means that no store was set at
// all; stores that turn out to be empty still give true.
bool DataPolygonOperator::addDataToPolygonSetOperator()
{
    if (m_subjectStores.empty() && m_clipStores.empty())
        return false;
    for (DataStore* store : m_subjectStores)
        PolygonSetShared::readWhole(store, [&](const Geometry& g) { m_setOperator->addGeometry(&g, Subject, 0); });
    for (DataStore* store : m_clipStores)
        PolygonSetShared::readWhole(store, [&](const Geometry& g) { m_setOperator->addGeometry(&g, Clip, 0); });
    return true;
}

// Loads one class for one role. Polygons already loaded for that role are not removed here, so
// callers clear the role first. A missing field gives false before anything is read, and a null
// value is read as the empty string.
bool DataPolygonOperator::addDataToPolygonSetOperator(
    const char* field, const char* value, StoreList& stores, bool asSubject)
{
    if (field == nullptr || *field == '\0')
        return false;
    bool ok = true;
    // The read stands before the && so that a failing store does not keep the remaining ones from
    // being read; the failure still shows in the return value.
    for (DataStore* store : stores)
        ok = PolygonSetShared::readClass(store, field, value != nullptr ? value : "",
                 [&](const Geometry& g) { m_setOperator->addGeometry(&g, asSubject ? Subject : Clip, 0); })
            && ok;
    return ok;
}

// Without classify fields everything runs once. With both set, each clip class meets each subject
// class: 2 clip classes and 3 subject classes make 6 calls of execute2(), whose results are joined
// in one list.
void DataPolygonOperator::execute(int operateType)
{
    if (m_subjectClassifyField.empty() && m_clipClassifyField.empty()) {
        if (addDataToPolygonSetOperator())
            execute2(operateType);
        return;
    }
    if (m_subjectStores.empty() && m_clipStores.empty())
        return;
    // Takes over the results after each run, so that the repair at the end of execute2() sees the
    // geometries of its own run and not those of earlier classes.
    GeometryList gathered;
    auto runSubjectClasses = [&]() {
        if (m_subjectClassifyField.empty()) {
            // Only clip classes: each meets the whole subject stores.
            m_setOperator->clearPolygon(Subject);
            for (DataStore* store : m_subjectStores)
                PolygonSetShared::readWhole(
                    store, [&](const Geometry& g) { m_setOperator->addGeometry(&g, Subject, 0); });
            execute2(operateType);
        } else {
            for (const std::string& subjectClass :
                PolygonSetShared::classValues(m_subjectStores, m_subjectClassifyField)) {
                m_setOperator->clearPolygon(Subject);
                addDataToPolygonSetOperator(m_subjectClassifyField.c_str(), subjectClass.c_str(), m_subjectStores, true);
                execute2(operateType);
            }
        }
        for (Geometry* g : m_resultGeometries)
            gathered.push_back(g);
        // Drops the pointers without freeing them, because gathered owns the geometries from here
        // on.
        m_resultGeometries.clear();
    };
    if (!m_clipClassifyField.empty()) {
        for (const std::string& clipClass : PolygonSetShared::classValues(m_clipStores, m_clipClassifyField)) {
            // The clip class stays loaded while the subject classes change, so the clip role is
            // cleared once per clip class and the subject role before each run.
            m_setOperator->clearPolygon(Clip);
            addDataToPolygonSetOperator(m_clipClassifyField.c_str(), clipClass.c_str(), m_clipStores, false);
            runSubjectClasses();
        }
    } else {
        runSubjectClasses();
    }
    // Once a class has run the list is empty here. If no class was found it may still hold the
    // results of an earlier call, which are freed before the list is replaced.
    PolygonSetShared::releaseAll(m_resultGeometries);
    m_resultGeometries = gathered;
}

// Expects the polygons of the run to be loaded in m_setOperator already, and appends to
// m_resultGeometries without clearing it.
void DataPolygonOperator::execute2(int op)
{
    // The fill type stays the one set: an area two clips cover is covered,
    // not left over by an even-odd count.
    m_setOperator->setPolyFillType(m_fillType);
    const bool clips = hasClipStore();
    // Without clips a union is still the operator's plain union, while the other operations are
    // taken among the subjects. With clips, union and intersection give one geometry for the whole
    // run, whereas difference and symmetric difference keep each piece with its source feature.
    if (!clips && op != Union) {
        selfOverlap(op);
    } else if (clips && (op == Difference || op == Xor)) {
        perFeature(op);
    } else if (Geometry* result = m_setOperator->execute(op)) {
        m_resultGeometries.push_back(result);
    }
    normalizeResGeo();
}

// Finds the area that at least two subjects cover. Intersection returns it; difference and
// symmetric difference return the subjects without it. Along one axis, subjects from 0 to 10 and
// from 6 to 16 overlap from 6 to 10, which leaves 0 to 6 and 10 to 16.
void DataPolygonOperator::selfOverlap(int op)
{
    std::unique_ptr<DataGeometrySearch, void (*)(DataGeometrySearch*)> search(
        DataGeometrySearch::create(), [](DataGeometrySearch* p) { DataGeometrySearch::destroy(p); });
    std::unique_ptr<PolygonSetOperator, void (*)(PolygonSetOperator*)> local(
        PolygonSetOperator::create(), [](PolygonSetOperator* p) { PolygonSetOperator::destroy(p); });
    if (!search || !local)
        return;
    for (DataStore* store : m_subjectStores)
        search->addDataStore(store);
    search->setOverlayMode(StoreCore::SpatialOperations_Disjoint, kGridOverlapPattern);
    DataGeometrySearch::GroupList groups;
    if (!search->searchOverlayGroup(groups)) {
        // No two subjects overlap: nothing in common, nothing taken away.
        if (op == Difference || op == Xor)
            for (DataStore* store : m_subjectStores)
                PolygonSetShared::readWhole(store, [&](const Geometry& g) { m_resultGeometries.push_back(g.clone()); });
        return;
    }
    // Non-zero keeps an area covered three times as overlap.
    local->setPolyFillType(NonZero);
    GeometryList pieces;
    // A group is a flat list of store index and feature id in turn, so fewer than four entries
    // means fewer than two features and no overlap.
    for (const DataGeometrySearch::PairList& group : groups) {
        if (group.size() < 4)
            continue;
        local->clear();
        // Counts the geometries the operator accepted, not the group's members: the loop below
        // uses the count as a range of subject indices, and a skipped feature has none.
        size_t added = 0;
        for (size_t p = 0; p + 1 < group.size(); p += 2) {
            DataStore* store = m_subjectStores[group[p]];
            Feature* feature = store != nullptr ? store->GetFeature(group[p + 1]) : nullptr;
            if (feature != nullptr && feature->GetGeometry() != nullptr && local->addGeometry(feature->GetGeometry(), Subject, 0))
                ++added;
            Feature::DestroyFeature(feature);
        }
        // Sets one member at a time against the others. With three members n runs 2, 1, 0, and
        // each time the intersection gives what that member shares with the other two. The clip
        // side was empty before, so index 0 is the member just moved and goes back.
        for (size_t n = added; n-- > 0;) {
            local->moveSubjectToClip(n);
            if (Geometry* piece = local->execute(Intersection))
                pieces.push_back(piece);
            local->moveClipToSubject(0);
        }
    }
    // A pair yields its common area twice, once from each side, so the pieces are united into one
    // overlap before use.
    local->clear();
    for (Geometry* piece : pieces)
        local->addGeometry(piece, Subject, 0);
    PolygonSetShared::releaseAll(pieces);
    Geometry* overlap = local->execute(Union);
    if (overlap == nullptr)
        return;
    if (op == Intersection) {
        m_resultGeometries.push_back(overlap);
        return;
    }
    // The overlap becomes the clip against the subjects already loaded. It lies within them, so
    // difference and symmetric difference come to the same area here.
    m_setOperator->addGeometry(overlap, Clip, 0);
    GeometryFactory::destoryGeometry(overlap);
    if (Geometry* result = m_setOperator->execute(op))
        m_resultGeometries.push_back(result);
    // Takes the overlap out again, so that a further run on the same operator does not meet it as
    // a clip.
    m_setOperator->clearPolygon(Clip);
}

// Inserts each piece into a result store together with its source feature, so these pieces do not
// enter m_resultGeometries. The method returns nothing, so a failed insert is recorded in members
// for exportResultData() to report.
void DataPolygonOperator::perFeature(int op)
{
    // A difference depends only on the clips near the feature: those are
    // found in an index of the clip geometries and run in an operator of
    // their own (a symmetric difference takes every clip).
    std::unique_ptr<PolygonSetOperator, void (*)(PolygonSetOperator*)> local(
        op == Difference ? PolygonSetOperator::create() : nullptr,
        [](PolygonSetOperator* p) { PolygonSetOperator::destroy(p); });
    // Used just together with local: if either cannot be made, the difference runs through
    // m_setOperator instead.
    std::unique_ptr<CartoKernel::GeometryRTree, void (*)(CartoKernel::GeometryRTree*)> clipIndex(
        local ? CartoKernel::GeometryRTree::create() : nullptr,
        [](CartoKernel::GeometryRTree* p) { CartoKernel::GeometryRTree::destroy(p); });
    GeometryList clipGeometries;
    if (local && clipIndex) {
        local->setPolyFillType(m_fillType);
        local->setNormalize(m_normalize);
        for (DataStore* store : m_clipStores)
            PolygonSetShared::readWhole(store, [&](const Geometry& g) { clipGeometries.push_back(g.clone()); });
        // The searches hand back geometries from this list, so the clones are kept until the last
        // subject store is done.
        clipIndex->bulkLoad(clipGeometries);
    }
    CartoKernel::GeometryRTree::GeometryList near;
    // A symmetric difference feature by feature: each feature less the clips
    // with the feature's values, and the clips less every subject once at the
    // end (run per feature, that clip-only area came once per feature).
    const bool symmetric = op == Xor && !local;
    GeometryList subjectGeometries;
    for (size_t i = 0; i < m_subjectStores.size(); ++i) {
        DataStore* subject = m_subjectStores[i];
        // A single result store takes the pieces of all subjects; with two or more, subject i
        // writes to result i. With three subjects and two results the third subject has no target
        // and is skipped, as are all of them when no result store is set.
        DataStore* target = m_resultStores.size() < 2 ? (m_resultStores.empty() ? nullptr : m_resultStores[0])
            : i < m_resultStores.size()                ? m_resultStores[i]
                                                       : nullptr;
        if (subject == nullptr || target == nullptr)
            continue;
        OverlayWriting::IndexPause pause(target);
        // Filters left from an earlier read would hide features, so both are removed before the
        // pass.
        subject->SetAttributeFilter(nullptr);
        subject->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        subject->ResetReading();
        m_perFeatureRan = true;
        while (Feature* next = subject->GetNextFeature()) {
            OverlayWriting::OwnedFeature feature(next);
            // After a failed insert the remaining features are read but not processed, in later
            // stores too, so the first reason is the one kept.
            if (m_perFeatureFailed || feature->GetGeometry() == nullptr)
                continue;
            Geometry* result = nullptr;
            if (local && clipIndex) {
                local->clear();
                local->addGeometry(feature->GetGeometry(), Subject, 0);
                near.clear();
                // The search goes by envelope, so near can include clips that do not touch the
                // feature; they take nothing away from it.
                clipIndex->search(feature->GetGeometry()->getEnvelope(), near);
                for (Geometry* clip : near)
                    local->addGeometry(clip, Clip, 0);
                result = local->execute(op);
            } else {
                m_setOperator->clearPolygon(Subject);
                m_setOperator->addGeometry(feature->GetGeometry(), Subject, 0);
                result = m_setOperator->execute(symmetric ? Difference : op);
                // The feature is gone after this iteration, while addClipOnlyArea() needs all
                // subjects at once, so a clone is kept.
                if (symmetric)
                    subjectGeometries.push_back(feature->GetGeometry()->clone());
            }
            if (result != nullptr && m_selftwineProcess) {
                m_processor->reset();
                m_processor->setSourcePolygon(result);
                if (m_processor->isSelftwine()) {
                    m_processor->normalize();
                    // The repaired geometry is cloned because the processor is reset for the next
                    // feature, while result must be owned here and freed below. Without a repaired
                    // geometry the feature yields no piece.
                    const Geometry* repaired = m_processor->getResultGeometry();
                    GeometryFactory::destoryGeometry(result);
                    result = repaired != nullptr ? repaired->clone() : nullptr;
                }
            }
            if (result != nullptr && !PolygonSetShared::insertParts(target, *feature, result)) {
                m_perFeatureFailed = true;
                // Copied at once, since a later failure could replace the last error before the
                // export asks for it.
                m_perFeatureReason = LastError::text();
            }
            GeometryFactory::destoryGeometry(result);
        }
        subject->ResetReading();
    }
    PolygonSetShared::releaseAll(clipGeometries);
    if (symmetric && !m_perFeatureFailed)
        addClipOnlyArea(subjectGeometries);
    PolygonSetShared::releaseAll(subjectGeometries);
}

// The clips less every subject: the symmetric difference of all subjects and
// the clips, less the subjects. It goes to the results to export, where it
// lies under no subject and takes default values.
void DataPolygonOperator::addClipOnlyArea(const GeometryList& subjects)
{
    // The clips of the run are still loaded, so just the subject side is rebuilt, this time with
    // all subjects together.
    m_setOperator->clearPolygon(Subject);
    for (Geometry* g : subjects)
        m_setOperator->addGeometry(g, Subject, 0);
    // With a subject from 0 to 10 and a clip from 5 to 15 this gives 0 to 5 and 10 to 15. Taking
    // the subject away in rest then leaves 10 to 15, the part of the clip under no subject.
    std::unique_ptr<Geometry, void (*)(Geometry*)> both(
        m_setOperator->execute(Xor), [](Geometry* g) { GeometryFactory::destoryGeometry(g); });
    m_setOperator->clearPolygon(Subject);
    if (!both)
        return;
    std::unique_ptr<PolygonSetOperator, void (*)(PolygonSetOperator*)> rest(
        PolygonSetOperator::create(), [](PolygonSetOperator* p) { PolygonSetOperator::destroy(p); });
    if (!rest)
        return;
    rest->setPolyFillType(m_fillType);
    rest->addGeometry(both.get(), Subject, 0);
    for (Geometry* g : subjects)
        rest->addGeometry(g, Clip, 0);
    if (Geometry* clipOnly = rest->execute(Difference))
        m_resultGeometries.push_back(clipOnly);
}

// Splits by the subject classify field; the clip classify field plays no part. Without a subject
// field, subjects and clips are loaded together and offset in one go.
void DataPolygonOperator::offsetGeometry(double delta, int joinType, int endType, bool isUnion)
{
    if (m_subjectClassifyField.empty()) {
        if (addDataToPolygonSetOperator())
            offsetGeometry2(delta, joinType, endType, isUnion);
        return;
    }
    if (m_subjectStores.empty() && m_clipStores.empty())
        return;
    GeometryList gathered;
    for (const std::string& subjectClass : PolygonSetShared::classValues(m_subjectStores, m_subjectClassifyField)) {
        m_setOperator->clearPolygon(Subject);
        addDataToPolygonSetOperator(m_subjectClassifyField.c_str(), subjectClass.c_str(), m_subjectStores, true);
        offsetGeometry2(delta, joinType, endType, isUnion);
        for (Geometry* g : m_resultGeometries)
            gathered.push_back(g);
        m_resultGeometries.clear();
    }
    m_resultGeometries = gathered;
}

void DataPolygonOperator::offsetGeometry2(double delta, int joinType, int endType, bool isUnion)
{
    // The geometries returned are taken over and later freed with the other results; null entries
    // are left out so that the list holds none.
    for (Geometry* g : m_setOperator->offsetGeometry(delta, joinType, endType, isUnion))
        if (g != nullptr)
            m_resultGeometries.push_back(g);
    normalizeResGeo();
}

// Applies to results still held in memory. Pieces inserted by perFeature() went through the
// processor there, under the same option.
void DataPolygonOperator::normalizeResGeo()
{
    if (m_selftwineProcess)
        normalizeResGeoRetained(*m_processor, m_resultGeometries);
}

// After a feature by feature run an empty list is no failure, because the pieces are in the result
// stores already. In other runs the list goes to exportResults() even when it is empty.
bool DataPolygonOperator::exportResultData()
{
    if (m_perFeatureRan) {
        if (m_perFeatureFailed)
            return LastError::fail(kGridSubject, m_perFeatureReason);
        // What is left to export is the clip-only area of a symmetric
        // difference.
        if (m_resultGeometries.empty())
            return true;
    }
    return PolygonSetShared::exportResults(
        m_subjectStores, m_resultStores, m_resultGeometries, m_processor->getFuzzyTolerance());
}

// Writes what m_resultGeometries holds to the given store; pieces that perFeature() has inserted
// are not among it.
bool DataPolygonOperator::exportResultData(DataStore* store)
{
    return PolygonSetShared::exportToStore(store, m_resultGeometries);
}

void DataPolygonOperator::getSingleGeometry(Geometry* geometry, GeometryList& out)
{
    PolygonSetShared::singleParts(geometry, out);
}

void DataPolygonOperator::getSingleGeometry(const GeometryList& geometries, GeometryList& out)
{
    PolygonSetShared::singleParts(geometries, out);
}

void DataPolygonOperator::getSinglePolylineLineOrPolygon(Geometry* geometry, GeometryList& out)
{
    PolygonSetShared::singlePolylineLineOrPolygon(geometry, out);
}

} // namespace OverlayOps
} // namespace Vel
