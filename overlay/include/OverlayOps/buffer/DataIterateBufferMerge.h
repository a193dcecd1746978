#pragma once

// Polygons of several layers merged with their neighbours one pair at a
// time until no pair qualifies.
//
// Every origin feature is cut into pieces (its single parts); a piece keeps
// its source's FID and the position of its origin store (its layer). A pass
// walks the candidates in priority order and unites the first that
// qualifies with one of its neighbours; the union replaces both and takes
// the identity of one of them. Passes repeat until one merges nothing; then
// every piece is written to the result store of its layer as a copy of its
// source feature.
//
// Steering: need-merge stores (whose pieces are absorbed by the others'),
// area thresholds (general and per store), semantic match and priority
// fields, concavity and same-edge tests, and a buffer distance under which
// pieces within the distance are neighbours and are united by expanding,
// merging and shrinking back.
//
// An optional district store splits the run into jobs: the features meeting
// one district feature form a job; the features that met none form the last.
//
// Identity of a union: without need-merge stores the larger of the two
// pieces (the candidate's on equal areas), so that a sliver never hands its
// attributes to the polygon that absorbs it; with need-merge stores the
// candidate's, unless bit 0x02 makes the need-merge piece the candidate, in
// which case the absorbing neighbour's.
//
// Order: every piece carries a creation serial. "The order of the pieces"
// is serial order; ties of area or measure, and the neighbour list of a
// union, follow serials, so runs repeat exactly.
//
// A pass keeps the meaning of a full walk over the candidates, but a
// candidate whose tests failed is tried again only once its neighbour list
// has changed: nothing else can change its outcome.
//
// Stores are the caller's. Names and contents are UTF-8 and are put into
// each store's code page.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class IterateMergeJob;

class DataIterateBufferMerge {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    // Process mode bits.
    static constexpr unsigned char kOthersAbsorb = 0x01;
    static constexpr unsigned char kNeedMergeAbsorbed = 0x02;
    static constexpr unsigned char kNoLayerTest = 0x04;
    static constexpr unsigned char kOtherLayersOnly = 0x08;
    static constexpr unsigned char kSemanticMatch = 0x10;
    static constexpr unsigned char kConcaveTest = 0x20;
    static constexpr unsigned char kSameEdgeTest = 0x40;
    static constexpr unsigned char kSimilarPass = 0x80;

    DataIterateBufferMerge();
    virtual ~DataIterateBufferMerge();
    // Copies take the configuration (stores, selections, settings); the
    // pieces of a run and the tools stay with each object.
    DataIterateBufferMerge(const DataIterateBufferMerge& other);
    DataIterateBufferMerge& operator=(const DataIterateBufferMerge& other);

    static DataIterateBufferMerge* create();
    static void destroy(DataIterateBufferMerge*& op);

    // ---- Stores ---------------------------------------------------------------
    // Null is ignored by every adder.
    void addDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_selections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_selections.add(store, where); }
    void addNeedMergeDataStore(StoreCore::DataStore* store);
    // A positive area for a non-null store; a store keeps its first area.
    void addNeedMergeDataStoreArea(StoreCore::DataStore* store, double area);
    void setDistrictDataStore(StoreCore::DataStore* store) { m_districtStore = store; }

    // ---- Settings -------------------------------------------------------------
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setAreaEpsilon(double value) { m_areaEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setProcessMode(unsigned char value) { m_processMode = value; }
    void setPriorMode(unsigned char value) { m_priorMode = value; }
    void setMergePriorMode(unsigned char value) { m_mergePriorMode = value; }
    void setNeighborCount(std::uint64_t value) { m_neighborCount = value; }
    // Null and empty texts are ignored.
    void addSemanticsFieldName(const char* name);
    void addSemanticsFieldContent(const char* content);
    // Null gives empty text.
    void setSemanticsMatchFieldName(const char* needMergeField, const char* mergeField);
    // Null gives empty text; empty texts are stored.
    void addSemanticsMatchFieldContent(const char* needMergeValue, const char* mergeValue);
    void addSemanticsNoMatchFieldContent(const char* needMergeValue, const char* mergeValue);

    double getBufferDistance() const { return m_bufferDistance; }
    double getAreaEpsilon() const { return m_areaEpsilon; }
    unsigned char getProcessMode() const { return m_processMode; }
    const std::vector<std::string>& getSemanticsFieldNames() const { return m_semanticsFieldNames; }
    const std::vector<std::string>& getSemanticsFieldContents() const { return m_semanticsFieldContents; }
    const std::map<std::string, std::set<std::string> >& getMatchFieldContents() const { return m_matchContents; }
    const std::map<StoreCore::DataStore*, double>& getNeedMergeDataStoreAreas() const { return m_needMergeAreas; }

    // ---- Running --------------------------------------------------------------
    // Runs the jobs. False, with the reason in LastError, without origin or
    // result stores, after a refused where selection, when the job that runs
    // without districts finds no piece, when a store could not be read, or
    // when writing failed.
    bool process();
    // Forgets stores, selections, need-merge settings, semantics and the
    // last job; the district store and the numeric settings stay.
    void reset();
    // Ends a job: its pieces are released.
    void clear();

    // What the last job left (for callers that inspect it): per piece in
    // serial order, its FID, layer and geometry (the operator's).
    struct PieceView {
        int fid;
        int layer;
        const Geometries::Geometry* geometry;
        // Position of the piece's semantics key among the contents; -1 for
        // none.
        long long priority;
    };
    std::vector<PieceView> pieces() const;
    // The FIDs of each store that took part in a district job.
    const std::map<StoreCore::DataStore*, FidList>& getDistrictFids() const { return m_districtFids; }
    // The merges of the last run, in order: the identities of the two
    // pieces (candidate first) before the union, and the union's area.
    struct MergeRecord {
        int candidateFid;
        int candidateLayer;
        int neighbourFid;
        int neighbourLayer;
        double area;
    };
    const std::vector<MergeRecord>& getMerges() const { return m_merges; }

    // A check of the pass bookkeeping: with true every pass walks all
    // candidates from the start, as a literal pass would.
    void setFullPasses(bool value) { m_fullPasses = value; }

private:
    friend class IterateMergeJob;

    bool runJob(const Geometries::Geometry* district, bool remaining, bool& found);

    StoreList m_originStores;
    StoreList m_resultStores;
    SelectionMap m_selections;
    std::set<StoreCore::DataStore*> m_needMergeStores;
    std::map<StoreCore::DataStore*, double> m_needMergeAreas;
    std::map<StoreCore::DataStore*, FidList> m_districtFids;
    StoreCore::DataStore* m_districtStore = nullptr;
    double m_bufferDistance = 0.0;
    double m_areaEpsilon = 0.0;
    double m_fuzzyTolerance = 1e-9;
    double m_intersectionEpsilon = 1e-11;
    double m_redundancyVertexTolerance = 1e-9;
    unsigned char m_processMode = 0;
    unsigned char m_priorMode = 1;
    unsigned char m_mergePriorMode = 1;
    std::uint64_t m_neighborCount = 0;
    std::vector<std::string> m_semanticsFieldNames;
    std::vector<std::string> m_semanticsFieldContents;
    std::string m_needMergeFieldName;
    std::string m_mergeFieldName;
    std::map<std::string, std::set<std::string> > m_matchContents;
    std::map<std::string, std::set<std::string> > m_noMatchContents;
    bool m_fullPasses = false;
    std::vector<MergeRecord> m_merges;
    std::unique_ptr<IterateMergeJob> m_job;
};

} // namespace OverlayOps
} // namespace Vel
