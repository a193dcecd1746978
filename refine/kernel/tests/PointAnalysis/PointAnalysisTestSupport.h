#pragma once

// Fixture builders and result checks of the point-analysis tests and the
// point-conflict benchmark: labels as plain values, a solver run over
// copies of them, and the contract every run must keep.

#include <RefineKernel/PointAnalysis/PointConflictSolve.h>
#include <RefineKernel/PointAnalysis/PointLable.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#ifdef VEL_TEST_HAVE_SHAPELIB
#include "support/ShapeLayerReader.h"

#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#endif

namespace Vel {
namespace RefineKernel {
namespace PointAnalysisTest {

struct SolverDeleter {
    void operator()(PointConflictSolve* solver) const { PointConflictSolve::destroy(solver); }
};
typedef std::unique_ptr<PointConflictSolve, SolverDeleter> SolverPtr;

// A label at (x, y) of the size, priority and removal radius; its tag is
// its position in the fixture, so results can be matched back.
inline PointLable lable(double x, double y, double width, double height, double prior, double radius)
{
    return PointLable(x, y, prior, 0, 0, width, height, false, radius, 0);
}

// Hands clones of the labels to a new solver (tags set to their positions)
// and runs it.
inline SolverPtr solve(const std::vector<PointLable>& lables)
{
    SolverPtr solver(PointConflictSolve::create());
    for (std::size_t i = 0; i < lables.size(); ++i) {
        PointLable* copy = lables[i].clone();
        copy->tag = i;
        solver->addPointLable(copy);
    }
    solver->process();
    return solver;
}

// The results in settling order, as values.
inline std::vector<PointLable> resultsOf(const PointConflictSolve& solver)
{
    std::vector<PointLable> results;
    for (std::uint64_t i = 0; i < solver.getPointLableCount(); ++i)
        results.push_back(*solver.getPointLable(i));
    return results;
}

// The results indexed by tag; a label missing from the results keeps a
// default record (prior -1, tag 0).
inline std::vector<PointLable> resultsByTag(const PointConflictSolve& solver, std::size_t count)
{
    std::vector<PointLable> byTag(count);
    for (std::uint64_t i = 0; i < solver.getPointLableCount(); ++i) {
        const PointLable* found = solver.getPointLable(i);
        if (found->tag < count)
            byTag[found->tag] = *found;
    }
    return byTag;
}

// Interiors overlap: more than edge contact.
inline bool boxesOverlap(const PointLable& a, const PointLable& b)
{
    const Geometries::Envelope ea = getLableEnvelope(a);
    const Geometries::Envelope eb = getLableEnvelope(b);
    return ea.getMinX() < eb.getMaxX() && eb.getMinX() < ea.getMaxX() && ea.getMinY() < eb.getMaxY() &&
           eb.getMinY() < ea.getMaxY();
}

// What breaks the solver's contract for the labels given, or "" when the
// results keep it: every label once, placed boxes apart but for edge
// contact, placed labels within their removal radius of the start (the last
// resort moves by the radius exactly, so a rounding's worth is allowed),
// hidden labels at their start.
inline std::string contractBreach(const std::vector<PointLable>& given, const PointConflictSolve& solver)
{
    if (solver.getPointLableCount() != given.size())
        return "result count " + std::to_string(solver.getPointLableCount()) + " for " +
               std::to_string(given.size()) + " labels";
    if (solver.getPointLable(solver.getPointLableCount()) != nullptr)
        return "a label past the count";
    std::vector<int> seen(given.size(), 0);
    std::vector<const PointLable*> shown;
    for (std::uint64_t i = 0; i < solver.getPointLableCount(); ++i) {
        const PointLable* result = solver.getPointLable(i);
        if (result == nullptr || result->tag >= given.size() || seen[result->tag]++ != 0)
            return "result " + std::to_string(i) + " is null, unknown or repeated";
        const PointLable& start = given[result->tag];
        const double moved = std::hypot(result->x - start.x, result->y - start.y);
        if (result->visible && moved > start.removeRadius * (1.0 + 1e-12) + 1e-12)
            return "label " + std::to_string(result->tag) + " moved " + std::to_string(moved);
        if (!result->visible && moved != 0.0)
            return "hidden label " + std::to_string(result->tag) + " not at its start";
        if (result->visible)
            shown.push_back(result);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (boxesOverlap(*shown[i], *shown[j]))
                return "labels " + std::to_string(shown[i]->tag) + " and " + std::to_string(shown[j]->tag) +
                       " overlap";
    return std::string();
}

#ifdef VEL_TEST_HAVE_SHAPELIB

// Landmarks first, then work places, then homes, then the rest.
inline double buildingPriority(const std::string& building)
{
    if (building == "church" || building == "chapel" || building == "school" || building == "station")
        return 0.0;
    if (building == "commercial" || building == "industrial" || building == "warehouse")
        return 1.0;
    if (building == "residential" || building == "house")
        return 2.0;
    return 3.0;
}

// The area centroid of the exterior ring; the first vertex for a ring
// without area.
inline Geometries::Point ringCentroid(const Geometries::LinearRing& ring)
{
    double area = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    const Geometries::Point& origin = ring.getPoint(0);
    for (std::size_t i = 0; i + 1 < ring.getPointsCount(); ++i) {
        const double x0 = ring.getPoint(i).getX() - origin.getX();
        const double y0 = ring.getPoint(i).getY() - origin.getY();
        const double x1 = ring.getPoint(i + 1).getX() - origin.getX();
        const double y1 = ring.getPoint(i + 1).getY() - origin.getY();
        const double cross = x0 * y1 - x1 * y0;
        area += cross;
        cx += (x0 + x1) * cross;
        cy += (y0 + y1) * cross;
    }
    if (area == 0.0)
        return origin;
    return Geometries::Point(origin.getX() + cx / (3.0 * area), origin.getY() + cy / (3.0 * area));
}

// One label of the size at the centroid of every Liechtenstein building
// polygon, prioritised by building class; empty when the layer is missing.
inline std::vector<PointLable> buildingLables(double width, double height, double radius)
{
    std::vector<PointLable> lables;
    KernelTest::ShapeLayerReader buildings(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    if (!buildings.isOpen())
        return lables;
    for (const auto& entry : buildings.polygons()) {
        const Geometries::LinearRing* ring = entry.second->getExteriorRing();
        if (ring == nullptr || ring->getPointsCount() < 4)
            continue;
        const Geometries::Point centre = ringCentroid(*ring);
        lables.push_back(lable(centre.getX(), centre.getY(), width, height,
                               buildingPriority(buildings.text(entry.first, "building")), radius));
    }
    return lables;
}

#endif

} // namespace PointAnalysisTest
} // namespace RefineKernel
} // namespace Vel
