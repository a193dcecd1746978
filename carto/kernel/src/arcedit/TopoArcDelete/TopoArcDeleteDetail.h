#pragma once

// The restriction filters and the junction choice behind TopoArcDelete,
// shared by its source files (and reached by the tests by path).

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {
namespace ArcDeleteDetail {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
typedef TopoArcDelete::PointIndex PointIndex;

// Arcs in creation order, so that every pass over them repeats exactly.
typedef std::set<TopoArc*, Algorithm::TopoSerialLess> ArcSet;

inline std::size_t degree(const TopoNode* node) { return node == nullptr ? 0 : node->getArcSpokeSize(); }

inline double lengthOf(const TopoArc* arc)
{
    return arc == nullptr || arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength();
}

// The restrict layers of one deletion call and, per layer, its feature
// whitelist (a layer without an entry has none; an empty set admits all).
struct RestrictionContext {
    std::set<int> layers;
    std::map<int, std::set<int> > whitelists;
};

RestrictionContext buildRestrictionContext(const Algorithm::AlgorithmVectorT<int>& layerIds,
                                           const Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> >* lists);

// name id -> summed length of the arcs carrying it.
typedef std::map<int, double> NameTotals;
typedef std::pair<int, int> NameKey;

// 0 for no restriction, the matched restrict layer id, or -1.
int matchRestrictLayer(const TopoArc* arc, const std::set<int>& layers);
bool passFeatureWhitelist(const TopoArc* arc, int matchedLayer, const RestrictionContext& context);
double cacRestrictedLengthOfDangleArc(const TopoArc* arc, const TopoNode* node, const std::set<int>& layers);
double cacRestrictedLengthOfDangleArc(const TopoArc* arc, const std::set<int>& layers);
bool isWhollyRestricted(const TopoArc* arc, const std::set<int>& layers);
void collectNameKeys(const TopoArc* arc, std::set<NameKey>& keys, bool withLayer);
void countNameKeys(const TopoArc* arc, std::set<NameKey>& keys, bool withLayer, std::map<NameKey, int>& counts);
NameTotals buildNameTotals(Topology* topology);
bool isOnLongStroke(const TopoArc* arc, const NameTotals& totals, double strokeLength);
// The arc, or null when a point of interest spares it.
const TopoArc* passDanglePOITest(const TopoArc* arc, const TopoNode* node, const std::set<int>& layers,
                                 PointIndex* index, double poiLength, bool innerNodes, double knownLength);
template <class Arcs> double sumArcLengths(const Arcs& arcs)
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            sum += arc->getLineString()->getLength();
    return sum;
}

// The angle at the node between the first segments of the two arcs, [0, pi].
double cacAngleAtNode(const TopoArc* first, const TopoNode* node, const TopoArc* second);

struct Choice {
    TopoArc* arc = nullptr;
    double length = 0.0;
};

struct SelectParams {
    const std::set<int>* layers = nullptr;
    double limit = 0.0;
    const NameTotals* totals = nullptr;
    double strokeLength = 0.0;
    double angleEpsilon = 0.0;
    std::uint64_t style = 0;
    PointIndex* index = nullptr;
    double poiLength = 0.0;
};

bool selectDangleAtJunction(Choice& out, const SelectParams& params, TopoArc* arc);
// Candidates sorted by ascending length; the first that yields an arc wins.
Choice selectDangleFromCandidates(const std::vector<std::pair<TopoArc*, double> >& candidates,
                                  const SelectParams& params);
bool isPerpendicularStub(TopoArc* arc, double angleEpsilon);

void collectDangleArcs(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs, std::vector<TopoArc*>& out,
                       const RestrictionContext& context, std::uint64_t style);
void collectDeletableDangleArcs(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs, std::vector<TopoArc*>& out,
                                const RestrictionContext& context, PointIndex* index, double poiLength,
                                std::uint64_t style);
// Clears out, then appends the dangles of the restrict layers whose lines
// stand in the relation to one of the geometries (geometry first), each
// once, in creation order; every dangle of the layers when there are no
// geometries.
void collectDangleArcsByGeometries(Topology* topology, std::vector<TopoArc*>& out,
                                   const RestrictionContext& context,
                                   const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, int relation);

} // namespace ArcDeleteDetail
} // namespace CartoKernel
} // namespace Vel
