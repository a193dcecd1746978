/*
 * Holds the settings of an iterative merge and drives an IterateMergeJob with them. Stores and
 * options are registered first; process then runs the job for each district feature and once more
 * for the remaining features, or a single time over everything when no district yields a piece. A
 * run loads the pieces, repeats merge passes until one reports false, and exports the result. The
 * job works on its owner's settings through a reference, so they must be complete before process
 * is called, and each object needs a job of its own. Stores are held as plain pointers and are not
 * freed here.
 */
#include <OverlayOps/buffer/DataIterateBufferMerge.h>

#include "IterateMergeJob.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::LastError;

DataIterateBufferMerge::DataIterateBufferMerge() : m_job(new IterateMergeJob(*this)) {}

DataIterateBufferMerge::~DataIterateBufferMerge()
{
    reset();
}

// The settings are copied, but the job is new, because a job is tied to the owner it was built
// with. Pieces and m_merges of the other object are not taken over. A new setting has to be added
// here and in the assignment operator.
DataIterateBufferMerge::DataIterateBufferMerge(const DataIterateBufferMerge& other)
    : m_originStores(other.m_originStores), m_resultStores(other.m_resultStores), m_selections(other.m_selections),
      m_needMergeStores(other.m_needMergeStores), m_needMergeAreas(other.m_needMergeAreas),
      m_districtFids(other.m_districtFids), m_districtStore(other.m_districtStore),
      m_bufferDistance(other.m_bufferDistance), m_areaEpsilon(other.m_areaEpsilon),
      m_fuzzyTolerance(other.m_fuzzyTolerance), m_intersectionEpsilon(other.m_intersectionEpsilon),
      m_redundancyVertexTolerance(other.m_redundancyVertexTolerance), m_processMode(other.m_processMode),
      m_priorMode(other.m_priorMode), m_mergePriorMode(other.m_mergePriorMode),
      m_neighborCount(other.m_neighborCount), m_semanticsFieldNames(other.m_semanticsFieldNames),
      m_semanticsFieldContents(other.m_semanticsFieldContents), m_needMergeFieldName(other.m_needMergeFieldName),
      m_mergeFieldName(other.m_mergeFieldName), m_matchContents(other.m_matchContents),
      m_noMatchContents(other.m_noMatchContents), m_fullPasses(other.m_fullPasses),
      m_job(new IterateMergeJob(*this))
{
}

// The copy is made first, so an exception while copying leaves this object unchanged. The job
// stays, as it already refers to this object, but clear drops its pieces, which were read under
// the old settings.
DataIterateBufferMerge& DataIterateBufferMerge::operator=(const DataIterateBufferMerge& other)
{
    if (this != &other) {
        DataIterateBufferMerge copy(other);
        clear();
        m_originStores = copy.m_originStores;
        m_resultStores = copy.m_resultStores;
        m_selections = copy.m_selections;
        m_needMergeStores = copy.m_needMergeStores;
        m_needMergeAreas = copy.m_needMergeAreas;
        m_districtFids = copy.m_districtFids;
        m_districtStore = copy.m_districtStore;
        m_bufferDistance = copy.m_bufferDistance;
        m_areaEpsilon = copy.m_areaEpsilon;
        m_fuzzyTolerance = copy.m_fuzzyTolerance;
        m_intersectionEpsilon = copy.m_intersectionEpsilon;
        m_redundancyVertexTolerance = copy.m_redundancyVertexTolerance;
        m_processMode = copy.m_processMode;
        m_priorMode = copy.m_priorMode;
        m_mergePriorMode = copy.m_mergePriorMode;
        m_neighborCount = copy.m_neighborCount;
        m_semanticsFieldNames = copy.m_semanticsFieldNames;
        m_semanticsFieldContents = copy.m_semanticsFieldContents;
        m_needMergeFieldName = copy.m_needMergeFieldName;
        m_mergeFieldName = copy.m_mergeFieldName;
        m_matchContents = copy.m_matchContents;
        m_noMatchContents = copy.m_noMatchContents;
        m_fullPasses = copy.m_fullPasses;
    }
    return *this;
}

// Returns null when the object itself cannot be allocated, so callers must check the result. The
// allocation of the job inside the constructor can still throw.
DataIterateBufferMerge* DataIterateBufferMerge::create()
{
    return new (std::nothrow) DataIterateBufferMerge();
}

// The caller's pointer is set to null, so a second call with the same variable does nothing.
void DataIterateBufferMerge::destroy(DataIterateBufferMerge*& op)
{
    delete op;
    op = nullptr;
}

// The position in this list becomes the layer number of the pieces, so the order of the calls
// matters. A store added twice is read as two layers.
void DataIterateBufferMerge::addDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originStores.push_back(store);
}

void DataIterateBufferMerge::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

// Has an effect only for a store that is also an origin store, because the job looks up just the
// origin stores in this set.
void DataIterateBufferMerge::addNeedMergeDataStore(DataStore* store)
{
    if (store != nullptr)
        m_needMergeStores.insert(store);
}

// The first area given for a store stays: after 50, a later 80 for the same store is ignored. Zero
// and negative areas are not recorded.
void DataIterateBufferMerge::addNeedMergeDataStoreArea(DataStore* store, double area)
{
    if (store != nullptr && area > 0.0)
        m_needMergeAreas.emplace(store, area);
}

void DataIterateBufferMerge::addSemanticsFieldName(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_semanticsFieldNames.push_back(name);
}

// The order of the calls sets the priority numbers: the first content gets 0, the second 1.
void DataIterateBufferMerge::addSemanticsFieldContent(const char* content)
{
    if (content != nullptr && *content != '\0')
        m_semanticsFieldContents.push_back(content);
}

// Null is stored as an empty name, for which the field lookup yields -1, and the job then reads no
// value for that side.
void DataIterateBufferMerge::setSemanticsMatchFieldName(const char* needMergeField, const char* mergeField)
{
    m_needMergeFieldName = needMergeField != nullptr ? needMergeField : "";
    m_mergeFieldName = mergeField != nullptr ? mergeField : "";
}

// Values add up under one key: the pairs 1,2 and 1,3 leave both 2 and 3 under 1. A null is
// recorded as empty text.
void DataIterateBufferMerge::addSemanticsMatchFieldContent(const char* needMergeValue, const char* mergeValue)
{
    m_matchContents[needMergeValue != nullptr ? needMergeValue : ""].insert(mergeValue != nullptr ? mergeValue : "");
}

void DataIterateBufferMerge::addSemanticsNoMatchFieldContent(const char* needMergeValue, const char* mergeValue)
{
    m_noMatchContents[needMergeValue != nullptr ? needMergeValue : ""].insert(mergeValue != nullptr ? mergeValue
                                                                                                    : "");
}

// Returns false only for a failure. When nothing was there to merge it returns true with found set
// to false, and the callers decide whether that is an error.
bool DataIterateBufferMerge::runJob(const Geometries::Geometry* district, bool remaining, bool& found)
{
    bool failed = false;
    found = m_job->preProcess(district, remaining, failed);
    if (failed)
        return false;
    if (!found)
        return true;
    // The work happens in the condition: each call is one pass over the pieces, and the first pass
    // to return false ends the loop.
    while (m_job->bufferMergeOnce(m_bufferDistance)) {
    }
    return m_job->exportResult();
}

// Missing stores and a refused selection are reported before a store is read or written.
bool DataIterateBufferMerge::process()
{
    m_merges.clear();
    if (m_originStores.empty() || m_resultStores.empty())
        return LastError::fail("iterative merge", m_originStores.empty() ? "no origin store" : "no result store");
    if (m_selections.refused())
        return LastError::fail("iterative merge", m_selections.refusal());
    m_job->clear();

    bool districtJobRan = false;
    if (m_districtStore != nullptr) {
        bool jobFailed = false;
        // Each district feature is a complete run of its own, with its results exported before the
        // next one is read. The job is cleared in between, because preProcess adds to the pieces
        // already there.
        const bool read = readBlocks(m_districtStore, nullptr, [&](int, StoreCore::Feature& feature) {
            bool found = false;
            const bool done = runJob(feature.GetGeometry(), false, found);
            districtJobRan = districtJobRan || found;
            m_job->clear();
            // A failed job also stops the reading by returning false. This flag tells the two
            // cases apart, so that a job's error does not get the message about reading the
            // district store.
            if (!done)
                jobFailed = true;
            return done;
        });
        if (jobFailed)
            return false;
        if (!read) {
            LastError::addContext("iterative merge: reading the district store");
            return false;
        }
    }
    bool found = false;
    // Handles the features that no district met. Here found is not looked at, since having nothing
    // left over is no error once a district has produced pieces.
    if (districtJobRan)
        return runJob(nullptr, true, found);
    if (!runJob(nullptr, false, found))
        return false;
    if (!found)
        return LastError::fail("iterative merge", "no piece was read from the origin stores");
    return true;
}

// Drops the pieces and working state of the job but keeps the settings, so process can be called
// again.
void DataIterateBufferMerge::clear()
{
    if (m_job)
        m_job->clear();
}

// Empties the registered stores, selections, field names and contents, then the job. Numeric
// settings such as the distance and the tolerances keep their values.
void DataIterateBufferMerge::reset()
{
    m_originStores.clear();
    m_resultStores.clear();
    m_selections.clear();
    m_needMergeStores.clear();
    m_needMergeAreas.clear();
    m_districtFids.clear();
    m_semanticsFieldNames.clear();
    m_semanticsFieldContents.clear();
    m_needMergeFieldName.clear();
    m_mergeFieldName.clear();
    m_matchContents.clear();
    m_noMatchContents.clear();
    clear();
}

// The views point to geometries owned by the job, so they are valid only until the next clear,
// reset or process. After a run with districts they show just the pieces of the final run.
std::vector<DataIterateBufferMerge::PieceView> DataIterateBufferMerge::pieces() const
{
    return m_job->pieces();
}

} // namespace OverlayOps
} // namespace Vel
