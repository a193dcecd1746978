/*
 * Cuts pieces from several stores against each other, so that the higher-ranking piece keeps the
 * ground and the lower one loses it; rank goes by store order, then by area. process() reads the
 * stores into pieces, finds their neighbours and the pieces inside them, cuts in rank order and
 * writes what is left. The steps share one Run, which owns the geometries, while pieces, index and
 * results only point to them. They depend on each other in that order, and results stay valid
 * until the run is released.
 */
#include <OverlayOps/buffer/DataSpatialReadjust.h>

#include "BufferPieces.h"

#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>
#include <set>
#include <unordered_map>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::LastError;

// geometry is borrowed from Run::owned. A replaced shape stays there until the run is cleared, so
// index and map entries keep pointing to live geometries.
struct ReadjustPiece {
    // The present shape: the piece, later the readjusted geometry.
    Geometry* geometry = nullptr;
    int fid = -1;
    int layer = -1;
    std::uint64_t serial = 0;
    // The area the piece had when read; ranks keep it.
    double area = 0.0;
    // Off until buildSpatialInfo has dealt with the piece, and off again when a container takes
    // it. Pieces without it are not cut and do not cut others.
    bool takesPart = false;
    std::vector<ReadjustPiece*> neighbours;
};

namespace {

struct ReadjustGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, ReadjustGeometryRelease> ReadjustOwned;

// Whether a comes before b in rank: lower layer, then larger area, then
// read first.
bool readjustRanksBefore(const ReadjustPiece* a, const ReadjustPiece* b)
{
    if (a->layer != b->layer)
        return a->layer < b->layer;
    if (a->area != b->area)
        return a->area > b->area;
    return a->serial < b->serial;
}

// Whether n counts as outranking p when p is cut.
bool readjustOutranks(const ReadjustPiece* n, const ReadjustPiece* p)
{
    // Unlike readjustRanksBefore this holds both ways for equal areas on one layer. With two
    // pieces of area 10 sharing 2 and no buffer distance, the first in order shrinks to 8. The
    // second is then cut with that smaller shape, so it keeps its 10 and the shared part is not
    // lost.
    return n->layer < p->layer || (n->layer == p->layer && n->area >= p->area);
}

} // namespace

struct DataSpatialReadjust::Run {
    std::vector<std::unique_ptr<ReadjustPiece> > pieces; // serial order
    std::unordered_map<const Geometry*, ReadjustPiece*> byGeometry;
    std::vector<ReadjustOwned> owned;
    std::vector<Written> isolated;
    std::vector<Written> readjusted;
    std::set<const Geometry*> readjustedKeys;
    CartoKernel::GeometryRTree* index = nullptr;
    CartoKernel::GeometryUtilBufferNormalize* buffer = nullptr;

    Run() : index(CartoKernel::GeometryRTree::create()), buffer(CartoKernel::GeometryUtilBufferNormalize::create()) {}
    ~Run()
    {
        // The body runs before the members are destroyed, so the index goes while the geometries
        // in owned still exist.
        CartoKernel::GeometryRTree::destroy(index);
        CartoKernel::GeometryUtilBufferNormalize::destroy(buffer);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Geometry* keep(Geometry* geometry)
    {
        owned.emplace_back(geometry);
        return geometry;
    }
    void addReadjusted(const Geometry* geometry, int fid, int layer)
    {
        // The key set lets a geometry in once; the fid and layer of the first call win.
        if (readjustedKeys.insert(geometry).second)
            readjusted.push_back({geometry, fid, layer});
    }
    void clear()
    {
        // Whatever points to geometries is emptied first, and owned, which frees them, last.
        index->clear();
        pieces.clear();
        byGeometry.clear();
        isolated.clear();
        readjusted.clear();
        readjustedKeys.clear();
        owned.clear();
    }
};

DataSpatialReadjust::DataSpatialReadjust() : m_selections(new SelectionMap()), m_run(new Run()) {}

DataSpatialReadjust::~DataSpatialReadjust()
{
    reset();
}

// Copies settings and selections but starts with an empty run, since two runs cannot own the same
// geometries. The stores are shared by pointer.
DataSpatialReadjust::DataSpatialReadjust(const DataSpatialReadjust& other)
    : m_originStores(other.m_originStores), m_resultStores(other.m_resultStores),
      m_selections(new SelectionMap(*other.m_selections)), m_bufferDistance(other.m_bufferDistance),
      m_fuzzyTolerance(other.m_fuzzyTolerance), m_intersectionEpsilon(other.m_intersectionEpsilon),
      m_redundancyVertexTolerance(other.m_redundancyVertexTolerance),
      m_removeSmallGeometry(other.m_removeSmallGeometry), m_preContainGeometry(other.m_preContainGeometry),
      m_run(new Run())
{
}

DataSpatialReadjust& DataSpatialReadjust::operator=(const DataSpatialReadjust& other)
{
    if (this != &other) {
        releaseRun();
        m_originStores = other.m_originStores;
        m_resultStores = other.m_resultStores;
        *m_selections = *other.m_selections;
        m_bufferDistance = other.m_bufferDistance;
        m_fuzzyTolerance = other.m_fuzzyTolerance;
        m_intersectionEpsilon = other.m_intersectionEpsilon;
        m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
        m_removeSmallGeometry = other.m_removeSmallGeometry;
        m_preContainGeometry = other.m_preContainGeometry;
    }
    return *this;
}

DataSpatialReadjust* DataSpatialReadjust::create()
{
    return new (std::nothrow) DataSpatialReadjust();
}

void DataSpatialReadjust::destroy(DataSpatialReadjust*& op)
{
    delete op;
    op = nullptr;
}

// The position in this list becomes the layer number, so a store added earlier outranks one added
// later. A null store is ignored and uses up no number.
void DataSpatialReadjust::addDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originStores.push_back(store);
}

void DataSpatialReadjust::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

void DataSpatialReadjust::addFilterSelections(DataStore* store, const FidList& fids)
{
    m_selections->add(store, fids);
}

void DataSpatialReadjust::addFilterSelections(DataStore* store, const char* where)
{
    m_selections->add(store, where);
}

void DataSpatialReadjust::releaseRun()
{
    m_run->clear();
}

void DataSpatialReadjust::reset()
{
    m_originStores.clear();
    m_resultStores.clear();
    m_selections->clear();
    releaseRun();
}

bool DataSpatialReadjust::process()
{
    if (m_originStores.empty() || m_resultStores.empty())
        return LastError::fail("spatial readjustment", m_originStores.empty() ? "no origin store" : "no result store");
    // The add methods return nothing, so a refused selection is reported only here.
    if (m_selections->refused())
        return LastError::fail("spatial readjustment", m_selections->refusal());
    if (!preProcess())
        return false;
    // The result is not checked: false only means that no piece took part, and with nothing
    // gathered exportResult writes nothing and succeeds.
    readjust();
    return exportResult();
}

bool DataSpatialReadjust::preProcess()
{
    if (m_originStores.empty())
        return false;
    Run& run = *m_run;
    const size_t before = run.pieces.size();
    for (size_t i = 0; i < m_originStores.size(); ++i) {
        DataStore* store = m_originStores[i];
        if (store == nullptr)
            continue;
        const int layer = static_cast<int>(i);
        const bool read = readBufferPieces(store, m_selections->find(store), true,
            [&](int fid, StoreCore::Feature&, std::vector<Geometry*>& parts) {
                // Each part of a feature becomes a piece of its own with the same fid, and the run
                // takes over its geometry.
                for (Geometry* part : parts) {
                    std::unique_ptr<ReadjustPiece> piece(new ReadjustPiece());
                    piece->geometry = run.keep(part);
                    piece->fid = fid;
                    piece->layer = layer;
                    piece->serial = run.pieces.size();
                    run.byGeometry[part] = piece.get();
                    run.pieces.push_back(std::move(piece));
                }
            });
        if (!read) {
            LastError::addContext("spatial readjustment: reading origin store", std::to_string(i));
            return false;
        }
    }
    // Pieces from an earlier call come before this position, so only the newly read ones are
    // inserted.
    for (size_t k = before; k < run.pieces.size(); ++k)
        run.index->insert(run.pieces[k]->geometry, run.pieces[k]->fid, run.pieces[k]->layer);
    buildSpatialInfo(m_bufferDistance);
    return true;
}

bool DataSpatialReadjust::buildSpatialInfo(double distance)
{
    Run& run = *m_run;
    CartoKernel::GeometryUtilBufferNormalize& buffer = *run.buffer;
    buffer.setFuzzyTolerance(m_fuzzyTolerance);
    buffer.setIntersectionEpsilon(m_intersectionEpsilon);
    buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // All areas are needed before the main loop, since readjustOutranks also compares a piece with
    // ones that come later.
    for (auto& piece : run.pieces)
        piece->area = Algorithm::GeometryAlgorithm::cacGeometryArea(piece->geometry);

    std::set<const ReadjustPiece*> contained;
    BufferGeometryList near;
    BufferGeometryList inside;
    for (auto& owner : run.pieces) {
        ReadjustPiece* piece = owner.get();
        // Needed for twins as well: when two pieces of equal area on one layer each lie inside the
        // other, the first marks the second as contained. If the second had its turn too, it would
        // mark the first, and both would vanish.
        if (!m_preContainGeometry && contained.count(piece) != 0)
            continue;
        near.clear();
        inside.clear();
        if (distance > 0.0) {
            ReadjustOwned widened(buffer.getBuffer(piece->geometry, distance));
            const Geometry* query = widened ? widened.get() : piece->geometry;
            searchBufferNeighbours(*run.index, buffer, piece->geometry, distance, near);
            run.index->search(query, StoreCore::SpatialOperations_Within, inside, false);
        } else {
            // One relate per pair tells both lists.
            near.push_back(piece->geometry);
            inside.push_back(piece->geometry);
            relatedCandidates(*run.index, piece->geometry, [&](Geometry* candidate, const char* matrix) {
                if (matrixSharesMoreThanPoints(matrix))
                    near.push_back(candidate);
                if (matrixContains(matrix))
                    inside.push_back(candidate);
            });
        }
        if (near.size() == 1)
            near.clear();
        else {
            auto self = std::find(near.begin(), near.end(), piece->geometry);
            if (self != near.end())
                near.erase(self);
        }
        if (inside.size() > 1) {
            auto self = std::find(inside.begin(), inside.end(), piece->geometry);
            if (self != inside.end())
                inside.erase(self);
            for (Geometry* geometry : inside) {
                auto known = run.byGeometry.find(geometry);
                if (known == run.byGeometry.end())
                    continue;
                ReadjustPiece* within = known->second;
                // With m_preContainGeometry an inner piece is listed as it is, under the fid and
                // layer of its container, and still takes part. Without it a container takes only
                // pieces it outranks. A piece of area 5 on layer 0 inside one of area 100 on layer
                // 1 stays, and with no buffer distance it later cuts the container down to 95.
                if (m_preContainGeometry) {
                    run.addReadjusted(within->geometry, piece->fid, piece->layer);
                } else if (readjustOutranks(piece, within)) {
                    // Its container takes all of it: nothing of it is left.
                    contained.insert(within);
                    near.erase(std::remove(near.begin(), near.end(), geometry), near.end());
                }
            }
        }
        piece->neighbours.clear();
        for (Geometry* geometry : near) {
            auto known = run.byGeometry.find(geometry);
            if (known != run.byGeometry.end())
                piece->neighbours.push_back(known->second);
        }
        piece->takesPart = true;
    }
    // A piece may have had its turn before its container was found, so takesPart is taken back at
    // the end. The pieces themselves are not const, which makes the cast valid.
    if (!m_preContainGeometry) {
        for (const ReadjustPiece* piece : contained)
            const_cast<ReadjustPiece*>(piece)->takesPart = false;
    }
    return true;
}

bool DataSpatialReadjust::readjust()
{
    Run& run = *m_run;
    std::vector<ReadjustPiece*> order;
    for (auto& piece : run.pieces) {
        if (piece->takesPart)
            order.push_back(piece.get());
    }
    if (order.empty())
        return false;
    // Higher ranks go first, so that a piece is cut with what the pieces above it have kept.
    std::sort(order.begin(), order.end(), readjustRanksBefore);
    for (ReadjustPiece* piece : order) {
        if (piece->neighbours.empty()) {
            run.isolated.push_back({piece->geometry, piece->fid, piece->layer});
            continue;
        }
        bool changed = false;
        Geometry* result = difGeometry(piece, changed);
        if (result == nullptr)
            continue;
        run.keep(result);
        // Lower pieces are cut with what is left of this one, not with its original shape. area
        // keeps its old value, so ranks do not shift.
        if (changed)
            piece->geometry = result;
        // Covered entirely by the pieces above it: nothing to write.
        if (Algorithm::GeometryAlgorithm::cacGeometryArea(result) <= 0.0 && piece->area > 0.0)
            continue;
        run.addReadjusted(result, piece->fid, piece->layer);
    }
    return true;
}

// Returns a geometry for the caller to own: a clone when nothing outranks the piece, otherwise the
// piece minus the union of the outranking neighbours. changed tells the two apart.
Geometry* DataSpatialReadjust::difGeometry(ReadjustPiece* piece, bool& changed)
{
    changed = false;
    if (piece == nullptr || piece->neighbours.empty())
        return nullptr;
    std::vector<const Geometry*> parts;
    bool anyOutranking = false;
    for (const ReadjustPiece* neighbour : piece->neighbours) {
        if (!neighbour->takesPart || !readjustOutranks(neighbour, piece))
            continue;
        anyOutranking = true;
        Geometries::GeoVectorT<const Geometry*> singles;
        Algorithm::GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(neighbour->geometry), singles);
        parts.insert(parts.end(), singles.begin(), singles.end());
    }
    if (!anyOutranking)
        return piece->geometry->clone();
    if (parts.empty())
        return nullptr;
    // A single part is cloned, since united owns and may replace its geometry while the part still
    // belongs to a neighbour.
    ReadjustOwned united(parts.size() == 1 ? parts[0]->clone() : unitePieces(parts));
    if (!united)
        return nullptr;
    if (m_bufferDistance > 0.0) {
        // The new shape is computed before reset frees the old one. Widening the cutter leaves a
        // gap of about the buffer distance between the pieces.
        united.reset(m_run->buffer->getBuffer(united.get(), m_bufferDistance));
        if (!united)
            return nullptr;
    }
    changed = true;
    return GeosBridge::GeometryAlgo::difference(piece->geometry, united.get());
}

bool DataSpatialReadjust::exportResult()
{
    if (m_originStores.empty() || m_resultStores.empty())
        return false;
    const Run& run = *m_run;
    if (run.isolated.empty() && run.readjusted.empty())
        return true;
    DataGeometryOutput output;
    output.setSourceLayers(m_originStores);
    output.setResultLayers(m_resultStores);
    output.setUniqueGeometryInfo(false);
    for (const Written& entry : written())
        output.addGeometry(entry.geometry, entry.fid, entry.layer);
    if (!output.outPutGeometry()) {
        LastError::setIfNone("spatial readjustment", "writing the readjusted pieces failed");
        LastError::addContext("spatial readjustment: writing the result stores");
        return false;
    }
    return true;
}

// Isolated pieces come first. The entries are copied, but their geometries still belong to the
// run.
std::vector<DataSpatialReadjust::Written> DataSpatialReadjust::written() const
{
    std::vector<Written> all(m_run->isolated);
    all.insert(all.end(), m_run->readjusted.begin(), m_run->readjusted.end());
    return all;
}

} // namespace OverlayOps
} // namespace Vel
