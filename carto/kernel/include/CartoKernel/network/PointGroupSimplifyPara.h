#pragma once

// Which points of a point group are kept because they lie near a feature of
// a road network, in five categories: intersections, dangles, bends, flat
// stretches and pseudo nodes. Each category has a flag, a buffer (half side
// of the search window) and a select count (below 0 all found, 0 none,
// above 0 at most that many, nearest first); bends add a height, flat
// stretches a length. Restricted to clusters it serves one district.

#include <CartoKernel/network/RestrictClusters.h>

namespace Vel {
namespace CartoKernel {

class PointGroupSimplifyPara : public RestrictClusters {
public:
    static PointGroupSimplifyPara* create() { return new PointGroupSimplifyPara(); }
    static void destroy(PointGroupSimplifyPara*& record)
    {
        delete record;
        record = nullptr;
    }
    PointGroupSimplifyPara* clone() const { return new PointGroupSimplifyPara(*this); }

    void setIntersection(bool value) { m_intersection = value; }
    bool getIntersection() const { return m_intersection; }
    void setIntersectionBuffer(double value) { m_intersectionBuffer = value; }
    double getIntersectionBuffer() const { return m_intersectionBuffer; }
    void setIntersectionSelect(int value) { m_intersectionSelect = value; }
    int getIntersectionSelect() const { return m_intersectionSelect; }
    void setDangle(bool value) { m_dangle = value; }
    bool getDangle() const { return m_dangle; }
    void setDangleBuffer(double value) { m_dangleBuffer = value; }
    double getDangleBuffer() const { return m_dangleBuffer; }
    void setDangleSelect(int value) { m_dangleSelect = value; }
    int getDangleSelect() const { return m_dangleSelect; }
    void setBend(bool value) { m_bend = value; }
    bool getBend() const { return m_bend; }
    void setBendBuffer(double value) { m_bendBuffer = value; }
    double getBendBuffer() const { return m_bendBuffer; }
    void setBendHeight(double value) { m_bendHeight = value; }
    double getBendHeight() const { return m_bendHeight; }
    void setBendSelect(int value) { m_bendSelect = value; }
    int getBendSelect() const { return m_bendSelect; }
    void setFlat(bool value) { m_flat = value; }
    bool getFlat() const { return m_flat; }
    void setFlatBuffer(double value) { m_flatBuffer = value; }
    double getFlatBuffer() const { return m_flatBuffer; }
    void setFlatLength(double value) { m_flatLength = value; }
    double getFlatLength() const { return m_flatLength; }
    void setFlatSelect(int value) { m_flatSelect = value; }
    int getFlatSelect() const { return m_flatSelect; }
    void setPsudoNode(bool value) { m_psudoNode = value; }
    bool getPsudoNode() const { return m_psudoNode; }
    void setPsudoNodeBuffer(double value) { m_psudoNodeBuffer = value; }
    double getPsudoNodeBuffer() const { return m_psudoNodeBuffer; }
    void setPsudoNodeSelect(int value) { m_psudoNodeSelect = value; }
    int getPsudoNodeSelect() const { return m_psudoNodeSelect; }

private:
    bool m_intersection = false;
    double m_intersectionBuffer = 0.0;
    int m_intersectionSelect = 0;
    bool m_dangle = false;
    double m_dangleBuffer = 0.0;
    int m_dangleSelect = 0;
    bool m_bend = false;
    double m_bendBuffer = 0.0;
    double m_bendHeight = 0.0;
    int m_bendSelect = 0;
    bool m_flat = false;
    double m_flatBuffer = 0.0;
    double m_flatLength = 0.0;
    int m_flatSelect = 0;
    bool m_psudoNode = false;
    double m_psudoNodeBuffer = 0.0;
    int m_psudoNodeSelect = 0;
};

} // namespace CartoKernel
} // namespace Vel
