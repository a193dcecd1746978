#pragma once

// Which arcs of a road topology may be deleted, in four passes: isolated
// arcs, dangling arcs, islands and backbone (network) arcs. Restricted to
// clusters it serves one district. Lengths and areas are in data units,
// angles in radians. No value is validated.

#include <CartoKernel/network/RestrictClusters.h>

#include <cstdint>

namespace Vel {
namespace CartoKernel {

class RoadNetSimplifyPara : public RestrictClusters {
public:
    static RoadNetSimplifyPara* create() { return new RoadNetSimplifyPara(); }
    static void destroy(RoadNetSimplifyPara*& record)
    {
        delete record;
        record = nullptr;
    }
    RoadNetSimplifyPara* clone() const { return new RoadNetSimplifyPara(*this); }
    // Removes every restrict cluster; the other fields stay.
    void clear() { clearRestrictClusters(); }

    void setIsolation(bool value) { m_isolation = value; }
    bool getIsolation() const { return m_isolation; }
    void setIsolationTolerance(double value) { m_isolationTolerance = value; }
    double getIsolationTolerance() const { return m_isolationTolerance; }
    void setDangle(bool value) { m_dangle = value; }
    bool getDangle() const { return m_dangle; }
    void setDangleTolerance(double value) { m_dangleTolerance = value; }
    double getDangleTolerance() const { return m_dangleTolerance; }
    void setDangleStyle(std::uint64_t value) { m_dangleStyle = value; }
    std::uint64_t getDangleStyle() const { return m_dangleStyle; }
    void setBackBone(bool value) { m_backBone = value; }
    bool getBackBone() const { return m_backBone; }
    void setBackBoneTolerance(double value) { m_backBoneTolerance = value; }
    double getBackBoneTolerance() const { return m_backBoneTolerance; }
    // 0 or below: no area limit.
    void setBackBoneArea(double value) { m_backBoneArea = value; }
    double getBackBoneArea() const { return m_backBoneArea; }
    // Used by the backbone and by the dangle pass.
    void setBackBoneAngleEpsilon(double value) { m_backBoneAngleEpsilon = value; }
    double getBackBoneAngleEpsilon() const { return m_backBoneAngleEpsilon; }
    void setBackBoneStyle(std::uint64_t value) { m_backBoneStyle = value; }
    std::uint64_t getBackBoneStyle() const { return m_backBoneStyle; }
    void setIsland(bool value) { m_island = value; }
    bool getIsland() const { return m_island; }
    void setIslandLength(double value) { m_islandLength = value; }
    double getIslandLength() const { return m_islandLength; }
    void setIslandArea(double value) { m_islandArea = value; }
    double getIslandArea() const { return m_islandArea; }

private:
    bool m_isolation = false;
    double m_isolationTolerance = 0.0;
    bool m_dangle = false;
    double m_dangleTolerance = 0.0;
    std::uint64_t m_dangleStyle = 1;
    bool m_backBone = false;
    double m_backBoneTolerance = 0.0;
    double m_backBoneArea = 0.0;
    double m_backBoneAngleEpsilon = 0.6;
    std::uint64_t m_backBoneStyle = 0;
    bool m_island = false;
    double m_islandLength = 0.0;
    double m_islandArea = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
