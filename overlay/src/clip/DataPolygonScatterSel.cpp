/*
 * Cuts polygon features along line features and sorts the pieces into wide and thin layers.
 * processAndExport() runs the whole job: it indexes clones of the lines, builds a small topology
 * for each polygon from its outline and the lines inside it, and takes the faces as pieces. Pieces
 * on the rim that pass the size tests go to the thin layer, the rest to the wide one. Layers,
 * selections and thresholds must be set before the call. The line index and its clones are members
 * that last until cleared, whereas each topology lives for one polygon.
 */
#include <OverlayOps/clip/DataPolygonScatterSel.h>

#include <OverlayOps/DataStoreSetup.h>

#include "../extract/OverlayWriting.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/narrow/GeometryWidth.h>
#include <CartoKernel/split/PolygonWidthSplit.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::GeometryUtil;
using Algorithm::NetPolygon;
using Algorithm::PolygonSetOperator;
using Algorithm::TopoArc;
using Algorithm::Topology;
using CartoKernel::GeometryRTree;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kScatterSubject = "scattered selection";
// Every topology step from self-intersections to net and island polygons.
constexpr std::uint16_t kScatterTopologySteps = 0x1FF;
// Relative difference between the pieces' total area and the polygon's
// above which the pieces are taken not to tile it.
constexpr double kScatterTilingTolerance = 1e-6;

std::string scatterLayer(const DataStore* store)
{
    // Handles a null store and an unnamed layer, so error paths can call it without checks of
    // their own.
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string("layer ") + name : std::string("a layer");
}

DataStore* scatterPick(const DataPolygonScatterSel::StoreList& stores, size_t i)
{
    if (stores.empty())
        return nullptr;
    // An index past the end falls back to the first layer: with two layers, indexes 0, 1 and 2
    // give the first, the second and the first again. Only the plain copy without lines uses this;
    // the cutting pass indexes its layers directly.
    return i < stores.size() ? stores[i] : stores[0];
}

// Lets unique_ptr release a topology through the library's own call instead of delete. The
// geometry and prepared-geometry deleters below serve the same end, so the early returns in
// processAndExport() need no cleanup code.
struct ScatterTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
struct ScatterGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
struct ScatterPreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
using ScatterOwnedGeometry = std::unique_ptr<Geometry, ScatterGeometryRelease>;

// Pieces written as copies of the feature: one by one, or united first and
// then each single part of the union.
void scatterWrite(ResultWriter* writer, const Feature& feature, GeoVectorT<Polygon*>& pieces, bool unite)
{
    // This function takes over the pieces in every case. With no layer to write to, they are
    // destroyed here, and the list is emptied so that the caller keeps no stale pointers.
    if (writer == nullptr || pieces.empty()) {
        for (Polygon* piece : pieces)
            GeometryFactory::destoryGeometry(piece);
        pieces.clear();
        return;
    }
    // A lone piece has nothing to merge with, so it skips the union. The writer takes over each
    // piece it is given.
    if (pieces.size() == 1 || !unite) {
        for (Polygon* piece : pieces)
            writer->add(feature, piece);
        pieces.clear();
        return;
    }
    // Pieces that share an edge merge: if two of three pieces are neighbours, two features come
    // out. The multipolygon takes over the pieces, which is why the list is then cleared without
    // destroying them.
    ScatterOwnedGeometry together(GeometryFactory::createMultiPolygon(pieces, true));
    pieces.clear();
    ScatterOwnedGeometry united(GeometryAlgo::unaryUnion(together.get()));
    if (united == nullptr)
        return;
    GeoVectorT<Geometry*> singles;
    GeometryUtil::getSingleGeometry(united.get(), singles);
    // The singles are parts of the union, which is destroyed on return, so the writer gets clones.
    for (Geometry* single : singles)
        writer->add(feature, single->clone());
}

} // namespace

// With these defaults no piece is ever thin: filter type 1 turns on none of the ratio, narrowness
// and width tests, and with m_isUnion false at least one of them has to pass. All pieces then go
// to the wide layer.
DataPolygonScatterSel::DataPolygonScatterSel()
    : m_areaEpsilon(0.0)
    , m_areaRatio(0.0)
    , m_narrowLength(0.0)
    , m_averageWidth(0.0)
    , m_isUnion(false)
    , m_fuzzyTolerance(1e-9)
    , m_intersectionEpsilon(1e-11)
    , m_redundancyVertexTolerance(0.0)
    , m_filterType(1)
    , m_lineIndex(GeometryRTree::create())
    , m_method(0)
{
}

DataPolygonScatterSel::~DataPolygonScatterSel()
{
    // reset() empties the index and frees the line clones, so it has to run while the index still
    // exists.
    reset();
    GeometryRTree::destroy(m_lineIndex);
}

DataPolygonScatterSel* DataPolygonScatterSel::create() { return new (std::nothrow) DataPolygonScatterSel(); }

void DataPolygonScatterSel::destroy(DataPolygonScatterSel*& op)
{
    delete op;
    op = nullptr;
}

void DataPolygonScatterSel::addLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_lineDataStores.push_back(store);
}

void DataPolygonScatterSel::clearLineIndex()
{
    // The index refers to the clones in m_lineCopies, so it is emptied before they are destroyed.
    if (m_lineIndex != nullptr)
        m_lineIndex->clear();
    for (Geometry* line : m_lineCopies)
        GeometryFactory::destoryGeometry(line);
    m_lineCopies.clear();
}

void DataPolygonScatterSel::reset()
{
    // Only layers, selections and indexed lines are dropped. Thresholds, tolerances, m_method and
    // m_filterType stay in force for the next set of layers, and the layers themselves are not
    // destroyed.
    clearLineIndex();
    m_originDataStores.clear();
    m_lineDataStores.clear();
    m_wideDataStores.clear();
    m_thinDataStores.clear();
    m_originFilters.clear();
    m_lineFilters.clear();
}

bool DataPolygonScatterSel::compare(double measure, double threshold) const
{
    // One m_method serves the area, ratio, narrowness and width tests alike. For a measure of 5
    // against a threshold of 10, methods 0 and 3 pass while 1, 2 and 4 do not. An unknown method
    // passes nothing.
    switch (m_method) {
    case 0: return measure < threshold;
    case 1: return measure == threshold;
    case 2: return measure > threshold;
    case 3: return measure <= threshold;
    case 4: return measure >= threshold;
    default: return false;
    }
}

bool DataPolygonScatterSel::areaEpsilonFilter(const Polygon* polygon) const
{
    return compare(polygon->getAera(), m_areaEpsilon);
}

bool DataPolygonScatterSel::areaRatioFilter(const Polygon* polygon, double wholeArea) const
{
    // The negated form turns away NaN as well as zero and negative areas before the division.
    if (!(wholeArea > 0.0))
        return false;
    // A piece of area 2 from a polygon of area 50 has a ratio of 0.04, which passes a limit of
    // 0.05 under method 0.
    return compare(polygon->getAera() / wholeArea, m_areaRatio);
}

bool DataPolygonScatterSel::narrowLengthFilter(const Polygon* polygon) const
{
    return compare(CartoKernel::PolygonWidthSplit::PolygonNarrow(polygon), m_narrowLength);
}

bool DataPolygonScatterSel::averageWidthFilter(const Polygon* polygon) const
{
    CartoKernel::GeometryWidth width;
    width.setSourcePolygon(polygon);
    // The width has to be calculated after the polygon is set and before the result is read.
    width.calcPolygonWidth();
    return compare(width.getPolygonWidth(), m_averageWidth);
}

bool DataPolygonScatterSel::polygonFilter(const Polygon* polygon, double wholeArea) const
{
    // The area test is a gate in both modes: a piece that fails it is rejected whatever the other
    // tests would say.
    if (m_filterType == 0 || !areaEpsilonFilter(polygon))
        return false;
    const bool ratioBit = (m_filterType & 2) != 0;
    const bool narrowBit = (m_filterType & 4) != 0;
    const bool widthBit = (m_filterType & 8) != 0;
    // Here one passing test is enough, and a test whose threshold is zero or less is ignored. With
    // none of the three bits set nothing passes, whereas the other mode would then select on area
    // alone.
    if (!m_isUnion) {
        if (ratioBit && m_areaRatio > 0.0 && areaRatioFilter(polygon, wholeArea))
            return true;
        if (narrowBit && m_narrowLength > 0.0 && narrowLengthFilter(polygon))
            return true;
        if (widthBit && m_averageWidth > 0.0 && averageWidthFilter(polygon))
            return true;
        return false;
    }
    // Whether a test before the width test ran and passed.
    bool passedBefore = false;
    if (ratioBit) {
        // When every enabled test must pass, a ratio bit without a positive threshold rejects the
        // piece outright.
        if (!(m_areaRatio > 0.0) || !areaRatioFilter(polygon, wholeArea))
            return false;
        passedBefore = true;
    }
    if (narrowBit) {
        // A narrowness bit without a positive threshold is passed over only if the ratio test has
        // already passed; otherwise the piece is rejected.
        if (m_narrowLength > 0.0) {
            if (!narrowLengthFilter(polygon))
                return false;
            passedBefore = true;
        } else if (!passedBefore) {
            return false;
        }
    }
    if (!widthBit)
        return true;
    if (m_averageWidth > 0.0)
        return averageWidthFilter(polygon);
    // Take filter type 14 with a ratio threshold of 0.1 and the other two at 0: a piece that
    // passes area and ratio sets passedBefore, skips the narrowness test and is accepted here.
    // Type 8 with a zero width threshold rejects every piece.
    return passedBefore;
}

bool DataPolygonScatterSel::buildGeometryTree()
{
    if (m_lineIndex == nullptr)
        return LastError::fail(kScatterSubject, "no memory for the line index");
    for (DataStore* store : m_lineDataStores) {
        OverlayWriting::AttributeSwitch geometriesOnly(store);
        const bool read = readBlocks(store, m_lineFilters.find(store), [&](int, Feature& feature) {
            // The clone outlasts the feature being read. m_lineCopies is what frees it later,
            // since the index only refers to it.
            Geometry* copy = feature.GetGeometry()->clone();
            m_lineCopies.push_back(copy);
            m_lineIndex->insert(copy);
            return true;
        });
        if (!read) {
            LastError::addContext("lines", scatterLayer(store));
            return false;
        }
    }
    return true;
}

Topology* DataPolygonScatterSel::buildGeometryTopology(GeoVectorT<Geometry*>& geometries, double fuzzyTolerance,
    double intersectionEpsilon, double redundancyVertexTolerance) const
{
    // The caller owns the topology that is returned and has to release it through destroyTopology.
    Topology* topology = Topology::createTopology();
    if (topology == nullptr)
        return nullptr;
    topology->setFuzzyTolerance(fuzzyTolerance);
    topology->setIntersectionEpsilon(intersectionEpsilon);
    topology->setRedundancyVertexTolerance(redundancyVertexTolerance);
    // Each geometry is passed with its position in the list, so a null entry leaves a gap and does
    // not renumber those after it.
    for (size_t i = 0; i < geometries.size(); ++i) {
        if (geometries[i] != nullptr)
            topology->addGeometry(geometries[i], static_cast<int>(i), 0, 0, -1);
    }
    // The faces are built from what has been added so far, so tolerances and geometries must be in
    // place before this call.
    topology->dealNodeArcTopology(kScatterTopologySteps);
    return topology;
}

bool DataPolygonScatterSel::processAndExport()
{
    // The count of polygons written whole because their pieces did not tile them covers one run
    // only.
    m_untiledPolygons = 0;
    if (m_originDataStores.empty())
        return LastError::fail(kScatterSubject, "no polygon layer");
    if (m_wideDataStores.empty() && m_thinDataStores.empty())
        return LastError::fail(kScatterSubject, "neither a wide nor a thin layer");
    if (m_originFilters.refused())
        return LastError::fail(kScatterSubject, m_originFilters.refusal());
    if (m_lineFilters.refused())
        return LastError::fail(kScatterSubject, m_lineFilters.refusal());

    // Without lines there is nothing to cut, so layers are copied whole, to a wide layer if one is
    // available and otherwise to a thin one. Origin selections are not consulted in this copy.
    if (m_lineDataStores.empty()) {
        for (size_t i = 0; i < m_originDataStores.size(); ++i) {
            DataStore* origin = m_originDataStores[i];
            if (origin == nullptr)
                continue;
            DataStore* target = scatterPick(m_wideDataStores, i);
            if (target == nullptr)
                target = scatterPick(m_thinDataStores, i);
            if (target == nullptr)
                continue;
            if (!DataStoreSetup::convertDataStore(origin, target)) {
                LastError::setIfNone(scatterLayer(target),
                    "the features of " + scatterLayer(origin) + " could not be copied");
                return false;
            }
        }
        return true;
    }

    // Wide and thin layers are paired by index, so two of one and three of the other are refused.
    // Leaving one side out altogether is allowed; the pieces meant for it are then discarded.
    if (!m_wideDataStores.empty() && !m_thinDataStores.empty()
        && m_wideDataStores.size() != m_thinDataStores.size())
        return LastError::fail(kScatterSubject, std::to_string(m_wideDataStores.size()) + " wide and "
            + std::to_string(m_thinDataStores.size()) + " thin layers do not pair");
    if (!buildGeometryTree())
        return false;
    // The shortest list sets how many layers are handled: three origins with two wide and two thin
    // layers give 2, and the third origin is not processed.
    size_t count = m_originDataStores.size();
    if (!m_wideDataStores.empty())
        count = std::min(count, m_wideDataStores.size());
    if (!m_thinDataStores.empty())
        count = std::min(count, m_thinDataStores.size());

    for (size_t i = 0; i < count; ++i) {
        DataStore* origin = m_originDataStores[i];
        if (origin == nullptr)
            continue;
        DataStore* wideStore = m_wideDataStores.empty() ? nullptr : m_wideDataStores[i];
        DataStore* thinStore = m_thinDataStores.empty() ? nullptr : m_thinDataStores[i];
        // A layer that is absent leaves its writer null, so each use below has to test the pointer
        // first.
        std::unique_ptr<ResultWriter> wide(wideStore != nullptr ? new ResultWriter(wideStore) : nullptr);
        std::unique_ptr<ResultWriter> thin(thinStore != nullptr ? new ResultWriter(thinStore) : nullptr);
        GeometryRTree::GeometryList lines;
        const bool read = readBlocks(origin, m_originFilters.find(origin), [&](int, Feature& feature) {
            const Geometry* geometry = feature.GetGeometry();
            m_lineIndex->search(geometry, StoreCore::SpatialOperations_Intersects, lines, true);
            ScatterOwnedGeometry inside;
            if (!lines.empty()) {
                PolygonSetOperator cutter;
                cutter.addGeometry(geometry, 1, 0);
                for (Geometry* line : lines)
                    cutter.addGeometry(line, 0, 0);
                inside.reset(cutter.execute(0));
            }
            // This covers a polygon that no line meets as well as one where the cutter returns
            // nothing. The feature goes out uncut, or nowhere if there is no wide layer.
            if (inside == nullptr) {
                if (wide)
                    wide->add(feature);
                return true;
            }
            const double wholeArea = GeometryAlgorithm::cacGeometryArea(geometry);
            GeoVectorT<Geometry*> parts;
            // The list only borrows both geometries; the cast is there to fit its element type.
            // inside is declared before the topology and is therefore destroyed after it.
            parts.push_back(const_cast<Geometry*>(geometry));
            parts.push_back(inside.get());
            std::unique_ptr<Topology, ScatterTopologyRelease> topology(buildGeometryTopology(
                parts, m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance));
            // Returning false ends the read, and the check after the read then adds the layer to
            // the error message.
            if (topology == nullptr)
                return LastError::fail(kScatterSubject, "no memory for the cutting topology");
            // Prepared once, because the same polygon is tested against a point from each face.
            std::unique_ptr<GeosBridge::PreparedGeometry, ScatterPreparedRelease> prepared(
                GeometryPreparedAlgo::create(geometry));
            GeoVectorT<Polygon*> widePieces;
            GeoVectorT<Polygon*> thinPieces;
            double piecesArea = 0.0;
            for (NetPolygon* face : topology->getNetPolygons()) {
                if (face == nullptr)
                    continue;
                const Polygon* piece = face->getPolygonWithIsland();
                if (piece == nullptr || !(piece->getAera() > 0.0))
                    continue;
                // Faces may also cover ground outside the polygon, such as a hole in it, and a
                // point inside the face tells them apart. If preparation failed, no face is
                // accepted, so the area sum stays 0 and a polygon of ordinary size is written
                // whole further down.
                ScatterOwnedGeometry inner(GeometryAlgo::getInteriorPoint(piece));
                if (inner == nullptr || prepared == nullptr
                    || !GeometryPreparedAlgo::preparedcontains(prepared.get(), inner.get()))
                    continue;
                piecesArea += piece->getAera();
                bool onEdge = false;
                if (m_filterType != 0) {
                    for (TopoArc* arc : face->getTopoArcs()) {
                        // An arc without a polygon on one side puts the face on the rim of the
                        // network. In a grid of three by three faces, the centre one has
                        // neighbours all round and stays wide however small it is; the other eight
                        // go on to the size tests.
                        if (arc != nullptr && (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)) {
                            onEdge = true;
                            break;
                        }
                    }
                }
                if (onEdge && polygonFilter(piece, wholeArea))
                    thinPieces.push_back(piece->clone());
                else
                    widePieces.push_back(piece->clone());
            }
            // Faces that do not tile the polygon (the topology lost some of
            // it) would lose ground: the polygon is then written whole.
            if (std::fabs(piecesArea - wholeArea) > kScatterTilingTolerance * std::max(1.0, wholeArea)) {
                // The clones have not been handed to scatterWrite() on this path, so they must be
                // destroyed here.
                for (Polygon* piece : widePieces)
                    GeometryFactory::destoryGeometry(piece);
                for (Polygon* piece : thinPieces)
                    GeometryFactory::destoryGeometry(piece);
                ++m_untiledPolygons;
                if (wide)
                    wide->add(feature);
                return true;
            }
            // With filter type 0 all pieces are wide and stay separate, which gives a plain cut
            // along the lines. Otherwise neighbouring wide pieces are merged again, so cuts remain
            // only where a thin piece was split off.
            scatterWrite(wide.get(), feature, widePieces, m_filterType != 0);
            scatterWrite(thin.get(), feature, thinPieces, true);
            return true;
        }, [&]() { return (!wide || wide->flush()) && (!thin || thin->flush()); });
        // Writers may be null here too, and a failed write is noticed through failed(), since the
        // calls that add features do not report it.
        if (!read || (wide && wide->failed()) || (thin && thin->failed())) {
            LastError::addContext("polygons", scatterLayer(origin));
            return false;
        }
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
