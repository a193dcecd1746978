#pragma once

// Which neighbours of a contour whose direction is settled must be reversed
// so that the contour lies on the right of each higher neighbour, on the
// left of each lower one, on the right of each neighbour of equal elevation
// (on its left with searchHigherFlag), and closed neighbours run
// counter-clockwise. The current contour is given as a polygon; the
// neighbours as line IDs of a ContourGroup, which is not owned.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace IsolineKernel {

class ContourGroup;

class NeighborContourGroup {
public:
    enum SearchType : int {
        SearchLower = 0,
        SearchEqual = 1,
        SearchHigher = 2,
    };

    NeighborContourGroup() = default;
    NeighborContourGroup(const NeighborContourGroup&) = default;
    NeighborContourGroup& operator=(const NeighborContourGroup&) = default;
    ~NeighborContourGroup();

    // Deletes an object made with new; null is ignored.
    static void Dispose(NeighborContourGroup* group);

    void setContourGroup(ContourGroup* group) { m_contourGroup = group; }
    // Null keeps the polygon set before.
    void setCurPolygon(const Geometries::Polygon* polygon);
    void setSearchType(SearchType type) { m_searchType = type; }
    void setSearchHigherFlag(bool flag) { m_searchHigherFlag = flag; }
    bool getSearchHigherFlag() const { return m_searchHigherFlag; }
    // A non-empty list becomes the neighbours to judge, with zero flags; an
    // empty one changes nothing.
    void setNextContour(const Algorithm::AlgorithmVectorT<int>& lineIDs);
    void setNextContour(int lineID);

    // One flag per neighbour, 1 where it must be reversed; clears
    // searchHigherFlag. Without a current polygon or group the flags stay as
    // they are; a neighbour without a record keeps its flag.
    Algorithm::AlgorithmVectorT<int> getNextRverseFlag();

    // A new polygon of the current contour from its line IDs and reverse
    // flags (the greatest ring of closed contours, else the region of the
    // open ones); null for no ID or no usable record. The caller frees it.
    Geometries::Polygon* getCurContourPolygon(const Algorithm::AlgorithmVectorT<int>& lineIDs,
                                              const Algorithm::AlgorithmVectorT<int>& reverseFlags) const;
    Geometries::Polygon* getCurContourPolygon(int lineID, int reverseFlag) const;

private:
    void calculateReverseFlag();
    Geometries::Polygon* getNextContourPolygon(int lineID) const;

    Algorithm::AlgorithmVectorT<int> m_nextContourIDs;
    Algorithm::AlgorithmVectorT<int> m_reverseFlags;
    bool m_searchHigherFlag = false;
    SearchType m_searchType = SearchLower;
    ContourGroup* m_contourGroup = nullptr;
    const Geometries::Polygon* m_curPolygon = nullptr;
};

} // namespace IsolineKernel
} // namespace Vel
