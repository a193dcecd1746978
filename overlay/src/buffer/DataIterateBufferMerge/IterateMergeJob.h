#pragma once

// One job of the iterative merge: the pieces read for it, their neighbour
// lists and per-piece values, the merge passes and the export. Internal to
// DataIterateBufferMerge; the settings are the operator's.

#include <OverlayOps/buffer/DataIterateBufferMerge.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace Algorithm {
class Topology;
class PolygonSetOperator;
} // namespace Algorithm
namespace CartoKernel {
class AggregateGeos;
class CriticMethodWeight;
class GeometryRTree;
class GeometryUtilBufferNormalize;
} // namespace CartoKernel
namespace RefineKernel {
class PolygonAdjoinRecognize;
}

namespace OverlayOps {

struct MergePiece {
    Geometries::Geometry* geometry = nullptr;
    int fid = -1;
    int layer = -1;
    std::uint64_t serial = 0;
    double area = 0.0;
    // The piece itself and each neighbour once.
    std::vector<MergePiece*> neighbours;
    bool hasNeedMergeValue = false;
    bool hasMergeValue = false;
    bool hasPriority = false;
    std::string needMergeValue;
    std::string mergeValue;
    std::uint64_t priority = 0;
};

class IterateMergeJob {
public:
    explicit IterateMergeJob(DataIterateBufferMerge& owner);
    ~IterateMergeJob();
    IterateMergeJob(const IterateMergeJob&) = delete;
    IterateMergeJob& operator=(const IterateMergeJob&) = delete;

    // Reads the job's pieces and finds their neighbours. False when no
    // piece was read, or (with the reason) when a read failed (failed set).
    bool preProcess(const Geometries::Geometry* district, bool remaining, bool& failed);
    // One pass; true when it merged.
    bool bufferMergeOnce(double distance);
    // Writes every piece to its layer's result store; false, with the
    // reason, when the output refused them.
    bool exportResult();
    // Releases the pieces; the tools stay.
    void clear();

    std::vector<DataIterateBufferMerge::PieceView> pieces() const;

    typedef std::pair<MergePiece*, double> Measured;
    typedef std::vector<Measured> MeasuredList;

private:
    struct CandidateOrder {
        int mode = 0; // 1 area ascending, 2 descending, 0 serial
        bool operator()(const MergePiece* a, const MergePiece* b) const;
    };
    typedef std::set<MergePiece*, CandidateOrder> CandidateSet;

    bool isNeedMerge(const MergePiece* piece) const { return m_needMergeLayers.count(piece->layer) != 0; }
    double layerThreshold(int layer, double fallback) const;
    MergePiece* addPiece(Geometries::Geometry* geometry, int fid, int layer);
    bool buildSpatialInfo(double distance);
    void setUpAggregate(double distance);

    // Candidate bookkeeping: the full ordered set and those whose outcome
    // may have changed since they last failed.
    void startPasses(bool similar);
    bool isCandidate(const MergePiece* piece, bool similar) const;
    void markFailed(MergePiece* piece);

    bool bufferMergeOnceSimilar(double distance);
    bool tryCandidate(MergePiece* candidate, double distance, bool keepCandidate);
    bool trySimilarCandidate(MergePiece* candidate, double distance);

    void cacInitialNeighborGeo(MergePiece* candidate, MeasuredList& out) const;
    bool cacMatchFieldContent(MergePiece* candidate, MeasuredList& list) const;
    bool cacMergeGeoConcave(MergePiece* candidate, MeasuredList& list, bool keepCandidate);
    bool cacMergeGeoSameEdge(MergePiece* candidate, MeasuredList& list, bool keepCandidate) const;
    bool sortMergeGeometry(MergePiece* candidate, MeasuredList& list);
    bool cacCommonEdgeLength(MergePiece* candidate, MeasuredList& list);
    Geometries::Geometry* unitePair(MergePiece* candidate, MergePiece* neighbour, double distance);
    MergePiece* cacUnionGeometry(MergePiece* candidate, MeasuredList& list, double distance, bool keepCandidate);
    MergePiece* updateGeometryInfo(MergePiece* candidate, MergePiece* neighbour, Geometries::Geometry* united,
                                   bool keepCandidate);

    DataIterateBufferMerge& m_owner;
    std::map<std::uint64_t, std::unique_ptr<MergePiece> > m_pieces;
    std::unordered_map<const Geometries::Geometry*, MergePiece*> m_byGeometry;
    std::uint64_t m_nextSerial = 0;
    std::set<int> m_needMergeLayers;
    std::map<int, double> m_layerAreaEpsilons;

    bool m_passesStarted = false;
    bool m_similarPasses = false;
    CandidateSet m_candidates;
    CandidateSet m_pending;

    struct Tools;
    std::unique_ptr<Tools> m_tools;
};

} // namespace OverlayOps
} // namespace Vel
