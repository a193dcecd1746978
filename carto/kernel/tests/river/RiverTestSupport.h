/*
 * Turns plain numbers into river networks and reads the simplifier's results back as plain numbers
 * that tests can compare directly. makeLine builds a line from coordinates, addReaches and
 * addDisorderReaches hand such lines to the simplifier in list order, and reachById finds a reach
 * again by its arc. writtenRows and rowsById report the structured reaches, remainIds the
 * remaining ones. The helpers keep nothing between calls; all state lies in the simplifier passed
 * in.
 */
#pragma once

// Small river networks for the river system tests: lines from coordinate
// lists, reaches found by their arc id, and the written structured reaches
// as (first id, river, parent, side) rows.

#include <CartoKernel/river/RiverSystemSimplifier.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace RiverTest {

using Vel::CartoKernel::RiverSystemSimplifier;
typedef RiverSystemSimplifier::Reach Reach;
typedef RiverSystemSimplifier::River River;
typedef RiverSystemSimplifier::RiverProperties RiverProperties;
typedef std::vector<std::pair<double, double> > Coords;
typedef std::tuple<int, int, int, int> Row; // first id, river, parent, side

typedef Vel::Algorithm::OwnedGeometry<Vel::Geometries::LineString> OwnedLine;

inline Vel::Geometries::GeoVectorT<Vel::Geometries::Point> outlets(const Vel::Geometries::Point& point)
{
    Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
    points.push_back(point);
    return points;
}

inline Vel::Geometries::LineString* makeLine(const Coords& coords)
{
    Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
    for (const auto& c : coords)
        points.push_back(Vel::Geometries::Point(c.first, c.second));
    return Vel::Geometries::GeometryFactory::createLineString(points);
}

// A reach of a network: its line, its name and its id.
struct ReachSpec {
    Coords line;
    const char* name;
    int id;
};

inline void addReaches(RiverSystemSimplifier& rivers, const std::vector<ReachSpec>& reaches)
{
    for (const ReachSpec& r : reaches)
        rivers.addReach(makeLine(r.line), true, r.name, r.id);
}

inline void addDisorderReaches(RiverSystemSimplifier& rivers, const std::vector<ReachSpec>& reaches)
{
    for (const ReachSpec& r : reaches)
        rivers.addDisorderReach(makeLine(r.line), true, r.name, r.id, 0);
}

inline Reach* reachById(const RiverSystemSimplifier& rivers, int id)
{
    // A linear search: if an id was given twice the first match wins, and an unknown id gives
    // null, so check the result before using it.
    for (Reach* reach : rivers.getReaches())
        if (reach->arc->getID() == id)
            return reach;
    return nullptr;
}

inline std::vector<Row> writtenRows(const RiverSystemSimplifier& rivers)
{
    std::vector<Row> rows;
    for (std::size_t i = 0; i < rivers.getStructuredReachCount(); ++i) {
        const RiverProperties p = rivers.getStructuredReach(i).properties;
        // A reach without ids still gets a row, under -1, so the number of rows equals
        // getStructuredReachCount().
        rows.emplace_back(p.reachIds.empty() ? -1 : p.reachIds.front(), p.riverName, p.parentName, p.sideFlag);
    }
    return rows;
}

// Written rows by first id.
inline std::map<int, Row> rowsById(const RiverSystemSimplifier& rivers)
{
    std::map<int, Row> rows;
    // Assignment lets a later row replace an earlier one with the same first id, so the map can be
    // smaller than the list; use writtenRows to count rows.
    for (const Row& row : writtenRows(rivers))
        rows[std::get<0>(row)] = row;
    return rows;
}

inline std::vector<int> remainIds(const RiverSystemSimplifier& rivers)
{
    std::vector<int> ids;
    // Only the first id is taken, without the -1 fallback of writtenRows, so each remaining reach
    // must carry at least one id.
    for (std::size_t i = 0; i < rivers.getRemainStructuredReachesCount(); ++i)
        ids.push_back(rivers.getReaminStructuredReach(i).properties.reachIds.front());
    return ids;
}

inline RiverProperties properties(int id, int river, int parent, int side)
{
    RiverProperties p;
    p.reachIds.push_back(id);
    p.riverName = river;
    p.parentName = parent;
    p.sideFlag = side;
    return p;
}

} // namespace RiverTest
