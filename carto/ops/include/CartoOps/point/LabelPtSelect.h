#pragma once

// Candidate label points thinned to those that keep a label: every polygon
// of at least the limit area keeps one of the candidates inside it (chosen
// by the selection method) when that point's signed distance to the rings
// (negative inside) reaches the limit distance; the candidates outside those
// polygons are covered by a square grid, each cell outside every polygon
// keeping one; last, of the selected points crowding each other within the
// minimum distance, the walk from each remaining point removes up to eight
// of its nearest neighbours (a removed point removes no other, so one of a
// close pair stays).
//
// Layers are the caller's. Nothing is printed; the export answers false
// with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <set>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

enum LabelPtSelectMethod : int {
    LabelPtSelectMethod_InteriorPoint = 0,
    LabelPtSelectMethod_LeastSummedDistance = 1,
    LabelPtSelectMethod_VertexMean = 2,
    LabelPtSelectMethod_Centroid = 3,
    LabelPtSelectMethod_HighestElevation = 4,
    LabelPtSelectMethod_HighestElevation2 = 5,
    LabelPtSelectMethod_LowestElevation = 6,
    LabelPtSelectMethod_First = 7
};

class LabelPtSelect {
public:
    static LabelPtSelect* create();
    // Null is fine; clears the pointer.
    static void destroy(LabelPtSelect*& op);

    void setPolygonDataStore(StoreCore::DataStore* store) { m_polygons = store; }
    void setReduceDataStore(StoreCore::DataStore* store) { m_reduce = store; }
    // The name is copied (UTF-8); null reads as empty.
    void setElevField(const char* name) { m_elevField = name != nullptr ? name : ""; }
    void setSelectMethod(LabelPtSelectMethod method) { m_method = method; }
    void setExThres(double limitArea, double limitDistance, double minDistance, double gridLength);
    void Initialize(StoreCore::DataStore* polygons, StoreCore::DataStore* reduce, const char* elevField,
                    double limitArea, double limitDistance, double minDistance, double gridLength,
                    LabelPtSelectMethod method);
    void Initialize(StoreCore::DataStore* polygons, StoreCore::DataStore* reduce, double limitArea,
                    double limitDistance, double minDistance, double gridLength, LabelPtSelectMethod method);

    // Appends the selection of one run to the result selection.
    void dealSelect();
    StoreCore::StoreCoreVectorT<int>& getResultSelect() { return m_result; }

    // The FID of the largest (smallest) value of the field among the FIDs,
    // the first of equal values; -1 when none has a value, -5 (-6) for a
    // field that is not numeric.
    int findMaxInField(int fieldIndex, const StoreCore::StoreCoreVectorT<int>& fids);
    int findMinInField(int fieldIndex, const StoreCore::StoreCoreVectorT<int>& fids);

    bool exportSelectResult(StoreCore::DataStore* store);
    // A shapefile at the path, of the reduce layer's fields.
    bool exportSelectResult(const char* path);

private:
    int dealPolySelect(const Geometries::Geometry* area, StoreCore::StoreCoreVectorT<int> candidates);
    int byField(StoreCore::StoreCoreVectorT<int>& candidates, bool ascending, int missing);
    int bySummedDistance(const StoreCore::StoreCoreVectorT<int>& candidates);
    int byNearest(StoreCore::StoreCoreVectorT<int>& candidates, const Geometries::Geometry* reference);
    int elevationIndex() const;
    void thin(std::set<int>& selection) const;

    StoreCore::DataStore* m_polygons = nullptr;
    StoreCore::DataStore* m_reduce = nullptr;
    LabelPtSelectMethod m_method = LabelPtSelectMethod_First;
    StoreCore::StoreCoreVectorT<int> m_result;
    std::string m_elevField;
    double m_limitArea = 0.0;
    double m_limitDistance = 0.0;
    double m_gridLength = 0.0;
    double m_minDistance = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
