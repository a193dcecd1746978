// The shortest route of wall linking through attachment arcs: every simple
// route from a wall end's node grows arc by arc until the shortest one at a
// building (or else at a wall) is shorter than every route still growing.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <limits>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

enum WallRouteState : char { kWallRouteGrowing = 0, kWallRouteBuilding = 1, kWallRouteWall = 2, kWallRouteDead = 3 };

// head is the node the last arc leaves from, not the one it reaches; the search works out the far
// node from the two in every round. length is the sum over arcs, which stand in walking order.
struct WallRoute {
    TopoNode* head = nullptr;
    double length = 0;
    WallLinkBuilding::ArcList arcs;
    char state = kWallRouteGrowing;
};

double wallRouteArcLength(const TopoArc* arc)
{
    // An arc without a line adds nothing to a route's length.
    const Geometries::LineString* line = arc->getLineString();
    return line != nullptr ? line->getLength() : 0.0;
}

// The record with the smallest length among the indices, the later on ties;
// -1 for none.
long wallRouteBest(const std::vector<WallRoute>& routes, const std::vector<std::size_t>& indices)
{
    long best = -1;
    for (std::size_t i : indices)
        if (best < 0 || routes[i].length <= routes[static_cast<std::size_t>(best)].length)
            best = static_cast<long>(i);
    return best;
}

} // namespace

bool WallLinkBuilding::searchPath3(TopoNode* node, ArcList& path) const
{
    ArcList candidates;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && m_input.isAttachmentLayer(spoke->getLayerID()))
            candidates.push_back(spoke);
    if (candidates.empty())
        return false;
    // A result of 0 means the search gave up on too many routes. A result of 1 also covers the
    // case that every route died, and path is then as the caller passed it, so path itself tells
    // whether there is a link.
    return searchPathToBuilding3(candidates, node, path) == 1;
}

// Each round looks at the far node of every route's last arc, stops the routes that have arrived,
// drops those with no way on and lengthens the rest by one arc. A route never gets shorter by
// growing, which lets a round settle the result before all routes have ended.
int WallLinkBuilding::searchPathToBuilding3(const ArcList& candidates, TopoNode* start, ArcList& path) const
{
    std::vector<WallRoute> routes;
    for (TopoArc* arc : candidates) {
        WallRoute route;
        route.head = start;
        route.length = wallRouteArcLength(arc);
        route.arcs.push_back(arc);
        routes.push_back(route);
    }
    m_largestRouteCount = std::max(m_largestRouteCount, routes.size());
    while (!routes.empty()) {
        // Every fork adds routes, so the count can multiply from round to round. Above the cap the
        // search ends with path untouched.
        if (routes.size() > kMaxShortestPathRoutes)
            return 0;
        std::vector<std::size_t> atBuilding;
        std::vector<std::size_t> atWall;
        std::vector<char> dead(routes.size(), 0);
        std::vector<WallRoute> added;
        ArcList next;
        for (std::size_t i = 0; i < routes.size(); ++i) {
            WallRoute& route = routes[i];
            TopoArc* last = route.arcs.back();
            // A stopped route keeps its head and last arc, so while it waits for the growing ones
            // each later round finds the same node and lists it again.
            TopoNode* far = last->getStartNode() == route.head ? last->getEndNode() : last->getStartNode();
            bool building = false;
            bool wall = false;
            next.clear();
            for (TopoArc* spoke : far->getArcSpokes()) {
                if (spoke == nullptr || spoke == last)
                    continue;
                const int layer = spoke->getLayerID();
                if (m_input.isBuildingLayer(layer))
                    building = true;
                if (m_input.isWallLayer(layer))
                    wall = true;
                if (m_input.isAttachmentLayer(layer))
                    next.push_back(spoke);
            }
            // The building is tested first: a node that meets both a building and a wall counts as
            // a building.
            if (building) {
                route.state = kWallRouteBuilding;
                atBuilding.push_back(i);
                continue;
            }
            if (wall) {
                route.state = kWallRouteWall;
                atWall.push_back(i);
                continue;
            }
            // The test is on arcs, not nodes. A route may pass a node twice but takes an arc once,
            // so its growth is bounded and the rounds end.
            next.erase(std::remove_if(next.begin(), next.end(),
                                      [&route](const TopoArc* arc) {
                                          return std::find(route.arcs.begin(), route.arcs.end(), arc)
                                              != route.arcs.end();
                                      }),
                       next.end());
            if (next.empty()) {
                route.state = kWallRouteDead;
                dead[i] = 1;
                continue;
            }
            // The copies must be taken before the route itself takes next[0]. With three ways on,
            // two copies go to added and the route follows the first way. They wait in added
            // because pushing into routes could move its elements and leave the reference
            // dangling.
            for (std::size_t k = 1; k < next.size(); ++k) {
                WallRoute copy = route;
                copy.head = far;
                copy.arcs.push_back(next[k]);
                copy.length += wallRouteArcLength(next[k]);
                added.push_back(copy);
            }
            route.head = far;
            route.arcs.push_back(next[0]);
            route.length += wallRouteArcLength(next[0]);
        }

        if (!atBuilding.empty() || !atWall.empty()) {
            // open is the shortest route still growing, its newest arc included. With a building
            // at 12, a wall at 5 and open at 8, the building has to wait but the wall is taken at
            // once; with open at 20 the building wins, though the wall is nearer. With nothing
            // growing, open stays at the maximum and the best arrival is taken.
            double open = std::numeric_limits<double>::max();
            for (std::size_t i = 0; i < routes.size(); ++i)
                if (routes[i].state == kWallRouteGrowing)
                    open = std::min(open, routes[i].length);
            for (const WallRoute& route : added)
                open = std::min(open, route.length);
            const long building = wallRouteBest(routes, atBuilding);
            const long wall = wallRouteBest(routes, atWall);
            if (building >= 0 && open > routes[static_cast<std::size_t>(building)].length) {
                path = routes[static_cast<std::size_t>(building)].arcs;
                return 1;
            }
            if (wall >= 0 && open > routes[static_cast<std::size_t>(wall)].length) {
                path = routes[static_cast<std::size_t>(wall)].arcs;
                return 1;
            }
        }

        // Stopped routes are carried over with the growing ones; the forks follow behind them.
        std::vector<WallRoute> kept;
        kept.reserve(routes.size() + added.size());
        for (std::size_t i = 0; i < routes.size(); ++i)
            if (dead[i] == 0)
                kept.push_back(std::move(routes[i]));
        for (WallRoute& route : added)
            kept.push_back(std::move(route));
        routes.swap(kept);
        m_largestRouteCount = std::max(m_largestRouteCount, routes.size());
    }
    return 1;
}

} // namespace RefineKernel
} // namespace Vel
