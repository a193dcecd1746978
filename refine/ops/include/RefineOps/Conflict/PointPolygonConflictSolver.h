#pragma once

// Moves point symbols off restricting polygons. A point whose symbol box
// (the point grown by its layer's half width and half height) meets a
// restrict polygon is pushed by the point-polygon kernel off that polygon's
// outline by the box's half diagonal; a point outside the chosen polygon
// whose moved box meets any restrict polygon goes back where it was. Every
// source feature is written to its result layer, moved points marked "1" in
// the flag field.
//
// Life cycle: create, the layer lists, the unified half sizes, one symbol
// a source layer, the flag field, process, getDstDataStore (adding the flag
// field may replace a result store), destroy. With one result layer every
// source writes to it; otherwise source n writes to result n.
//
// process reads the restrict polygons anew every run. Nothing is printed;
// process answers false with the reason in StoreCore::LastError.

#include <Algorithm/index/RTree.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}
namespace RefineKernel {
class PointPolygonConflictSolve;
}

namespace RefineOps {

class PointPolygonConflictSolver {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    PointPolygonConflictSolver();
    ~PointPolygonConflictSolver();
    // The solver owns its kernel, index and polygon copies: one owner.
    PointPolygonConflictSolver(const PointPolygonConflictSolver&) = delete;
    PointPolygonConflictSolver& operator=(const PointPolygonConflictSolver&) = delete;

    static PointPolygonConflictSolver* create();
    static void destroy(PointPolygonConflictSolver*& solver);

    // Appended in order, null stores included (they are skipped).
    void addSourcePointLayer(StoreCore::DataStore* store);
    void setSourcePointLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store);
    void setResultLayers(const StoreList& stores);
    // Held only; nothing is written to them.
    void addResultErrorLayer(StoreCore::DataStore* store);
    void setResultErrorLayers(const StoreList& stores);
    void addRestrictPolygonLayer(StoreCore::DataStore* store);
    void setRestrictPolygonLayers(const StoreList& stores);

    // Ground units; a source layer without a symbol takes these.
    void setUnifyPointSymbolX(double halfWidth) { m_unifiedHalfWidth = halfWidth; }
    void setUnifyPointSymbolY(double halfHeight) { m_unifiedHalfHeight = halfHeight; }
    // A second symbol for the same store is ignored.
    void addPointSymbol(StoreCore::DataStore* store, double halfWidth, double halfHeight);
    // UTF-8; null or "" marks nothing.
    void setFlagField(const char* name) { m_flagField = name != nullptr ? name : ""; }

    // True with nothing done without a source or a restrict layer. False,
    // before anything is written, without a result layer or with two or
    // more but fewer than the sources; false when the flag field cannot be
    // added or a feature cannot be written.
    bool process();
    // Empties the index and the copies, then reads every restrict polygon
    // (the members of multipolygons one by one).
    void buildPolygonTree();
    bool dealDoubtablePos();
    // The list becomes the result layers as they stand now.
    void getDstDataStore(StoreList& stores) const;

    // Empties the symbols, the index and the polygon copies; the layer
    // lists, the unified sizes and the flag field stay.
    void reset();

    std::size_t getPolygonCount() const { return m_polygons.size(); }

private:
    using PolygonIndex = Algorithm::RTree<std::uint64_t>;

    // The polygons whose index boxes meet the box and which intersect the
    // box itself, in index search order.
    void getValidIndex(const Geometries::Envelope& box, std::vector<std::uint64_t>& out) const;
    std::size_t resultIndexOf(std::size_t source) const;
    bool dealSourceLayer(std::size_t source, RefineKernel::PointPolygonConflictSolve& kernel);
    void clearPolygons();

    StoreList m_sourceLayers;
    StoreList m_resultLayers;
    StoreList m_resultErrorLayers;
    StoreList m_restrictLayers;
    double m_unifiedHalfWidth = 0.0;
    double m_unifiedHalfHeight = 0.0;
    std::map<const StoreCore::DataStore*, std::pair<double, double>> m_pointSymbols;
    std::string m_flagField;
    PolygonIndex* m_index;
    std::vector<Geometries::Polygon*> m_polygons;
};

} // namespace RefineOps
} // namespace Vel
