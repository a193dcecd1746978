#pragma once

// Points given a direction from the lines near them, written into a Double
// field of the point layer. Mode 0: the direction of the nearest line at
// the point's snapped position. Mode 1: the direction across the two
// nearest lines from the higher towards the lower one (downhill between
// contours); the search radius grows by the tolerance up to nine times
// until two lines with a readable elevation are hit. Of the two cross
// directions the one nearer, on the circle, to the direction from the
// higher line to the lower (0 for equal elevations) is taken. Angles are
// radians counter-clockwise from the x axis in [0, 2 pi); a point with no
// usable line keeps 0, a direction that cannot be told is -1. One angle is
// kept per point of each feature's geometry; exportResult writes the
// first. Field names are UTF-8, looked up in each layer's code page.

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DirectedPointAngle {
public:
    DirectedPointAngle() = default;
    DirectedPointAngle(const DirectedPointAngle&) = default;
    DirectedPointAngle& operator=(const DirectedPointAngle&) = default;

    static DirectedPointAngle* create();
    // Null is fine; clears the pointer.
    static void destroy(DirectedPointAngle*& op);

    void setOriginalPointLayer(StoreCore::DataStore* store) { m_pointLayer = store; }
    // The point layer, replaced when exportResult added its field.
    StoreCore::DataStore* getOriginalPointLayer() const { return m_pointLayer; }
    void setOriginalLineLayer(StoreCore::DataStore* store) { m_lineLayer = store; }
    void setTolerance(double value) { m_tolerance = value; }
    // Null sets "ELEV".
    void setEleFieldName(const char* name);
    // Null sets "VEL_ANG".
    void setResFieldName(const char* name);
    // Both layers null, tolerance 0, no angles, no result field name.
    void resetAll();

    // Fills the angles; modes 0 and 1 only, both layers needed.
    void calcAngle(int mode);
    const std::map<int, std::vector<double>>& getAngles() const { return m_angles; }
    // False, with the reason in StoreCore::LastError, without a point
    // layer or when the field or an update was refused.
    bool exportResult();

private:
    StoreCore::DataStore* m_pointLayer = nullptr;
    StoreCore::DataStore* m_lineLayer = nullptr;
    std::map<int, std::vector<double>> m_angles;
    double m_tolerance = 0.0;
    std::string m_eleFieldName = "ELEV";
    std::string m_resFieldName = "VELANG";
};

} // namespace CartoKernel
} // namespace Vel
