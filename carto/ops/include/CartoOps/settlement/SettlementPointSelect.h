#pragma once

// The in-memory settlement point selector: points with rectangular
// footprints kept greedily so that no two kept footprints come within the
// minimum distance of each other. Constrained points are always kept,
// points in the band along the district outline go before interior ones,
// groups go in ascending number and within a group the higher priority
// wins (equal priorities in the order added). No store is touched.

#include <Geometries/Point.h>

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class SettlementPointSelect {
public:
    SettlementPointSelect();
    ~SettlementPointSelect();
    // Owns its selection index: not copied.
    SettlementPointSelect(const SettlementPointSelect&) = delete;
    SettlementPointSelect& operator=(const SettlementPointSelect&) = delete;

    // Deletes this object (made with new).
    void dispose();
    // Clears the outline, the points, the results and the index; the
    // distances stay.
    void reset();
    // Not owned; null means none.
    void setOutPolygon(const Geometries::Polygon* polygon) { m_outPolygon = polygon; }
    // Negative values are ignored.
    void setContourBufferDis(double value);
    void setMinPointDis(double value);
    // width is the footprint's extent along y, length along x.
    void addSettlementPoint(const Geometries::Point& point, int id, int group, double width, double length,
                            double priority);
    void addConstrainSettlementPoint(const Geometries::Point& point, int id, int group, double width,
                                     double length, double priority);
    // With an outline the band run, else the plain one; false when the band
    // cannot be made.
    bool select();
    std::size_t getSelectResultCount() const { return m_results.size(); }
    // False, references untouched, when i is not below the result count.
    bool getResultPointInfo(std::size_t i, int& group, int& id) const;

private:
    struct SettlementPointRecord {
        int id;
        int group;
        Geometries::Point position;
        double priority;
        double width;
        double length;
        bool constrained;
    };
    struct SelectionIndex;

    bool getSettlementPointEnve(std::size_t index, Geometries::Envelope& envelope) const;
    void keepPoint(std::size_t index);
    void keepConstrainedPoints();
    void filterPoints(const std::set<std::size_t>& group);
    bool selectWithPolygon();
    void selectWithNoPolygon();

    const Geometries::Polygon* m_outPolygon = nullptr;
    double m_contourBufferDis = 0.0;
    double m_minPointDis = 0.0;
    std::vector<SettlementPointRecord> m_points;
    std::vector<std::size_t> m_results;
    std::unique_ptr<SelectionIndex> m_index;
};

} // namespace CartoKernel
} // namespace Vel
