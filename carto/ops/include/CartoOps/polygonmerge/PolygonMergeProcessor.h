#pragma once

// Merging of neighbouring polygons across the gaps between them by the
// kernel's triangulation merge (obstacle geometries respected), region by
// region: once for each tool polygon, then once for everything outside the
// tool polygons; within a region the polygons may be split further by the
// values of a cluster field. A district layer can give each tool region its
// own gap tolerance. Either the merged polygons are written, or group
// numbers are written into the features of an output holding the source
// features under the same FIDs.
//
// A polygon belongs to the first tool region (in reading order) that meets
// it; group numbers of one export are distinct across regions and cluster
// groups. Stores are borrowed.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PolygonMerge;

class PolygonMergeProcessor {
public:
    PolygonMergeProcessor() = default;
    PolygonMergeProcessor(const PolygonMergeProcessor&) = default;
    PolygonMergeProcessor& operator=(const PolygonMergeProcessor&) = default;
    ~PolygonMergeProcessor() = default;

    static PolygonMergeProcessor* create();
    static void destroy(PolygonMergeProcessor*& processor);

    // Forgets the source, tool, district and obstacle layers and the
    // current district tolerance.
    void reset();

    void setSourceLayer(StoreCore::DataStore* store) { m_source = store; }
    void setToolLayer(StoreCore::DataStore* store) { m_tool = store; }
    void setDistrictIndexLayer(StoreCore::DataStore* store) { m_district = store; }
    void addObstacleLayer(StoreCore::DataStore* store);

    // The kernel's settings, handed unchanged to every merge.
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setDensityLength(double value) { m_densityLength = value; }
    void setDensityScale(double value) { m_densityScale = value; }
    void setDistanceFilterEpsilon(double value) { m_distanceFilterEpsilon = value; }
    void setObtuseAngleEpsilon(double value) { m_obtuseAngleEpsilon = value; }
    void setIslandAreaEpsilon(double value) { m_islandAreaEpsilon = value; }
    void setIslandRemovedFlag(bool value) { m_islandRemovedFlag = value; }
    void setRectlizeTriangleFlag(bool value) { m_rectlizeTriangleFlag = value; }
    // Whether the polygons outside every tool polygon are merged too.
    void setOutDistrictProcess(bool value) { m_outDistrictProcess = value; }
    void setMergeSelfFlag(bool value) { m_mergeSelfFlag = value; }
    void setAverageLengthThreshold(double value) { m_averageLengthThreshold = value; }
    void setSingleHeightThreshold(double value) { m_singleHeightThreshold = value; }
    void setGapWidthEpsilon(double value) { m_gapWidthEpsilon = value; }
    void setGapLengthWidthRatioEpsilon(double value) { m_gapLengthWidthRatioEpsilon = value; }
    // UTF-8 names; null for none.
    void setClusterFiledName(const char* name) { m_clusterField = name != nullptr ? name : ""; }
    void setDistrictIndexFiledName(const char* name) { m_districtField = name != nullptr ? name : ""; }

    // The merged polygons written to the output, each with the attributes of
    // its largest member and, with a list field, its members' FIDs.
    void exportResultPolygon(StoreCore::DataStore*& output, const char* listField);
    // Group numbers written into the class field of the output's features.
    void exportClassifyPolygons(StoreCore::DataStore*& output, const char* classField);

private:
    using IdList = StoreCore::StoreCoreVectorT<int>;
    // The kernel settings, with the gap tolerance of the run.
    void configureMerge(PolygonMerge& merge, double tolerance) const;
    void drive(StoreCore::DataStore*& output, const char* field, bool classify);
    void runGroups(StoreCore::DataStore*& output, const std::string& field, const IdList& fids,
                   const std::vector<IdList>& obstacles, bool classify, int& group);
    void mergeRun(StoreCore::DataStore*& output, const std::string& listField, const IdList& fids,
                  const std::vector<IdList>& obstacles);
    void classifyRun(StoreCore::DataStore*& output, const std::string& classField, const IdList& fids,
                     const std::vector<IdList>& obstacles, int& group);

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_tool = nullptr;
    StoreCore::DataStore* m_district = nullptr;
    std::vector<StoreCore::DataStore*> m_obstacles;
    double m_collinearAngleEpsilon = -1;
    double m_densityLength = 0;
    double m_densityScale = 0.5;
    double m_distanceFilterEpsilon = 0;
    double m_currentDistrictTolerance = 0;
    double m_obtuseAngleEpsilon = 1.5707963267948966 / 18;
    double m_islandAreaEpsilon = 0;
    bool m_islandRemovedFlag = false;
    bool m_rectlizeTriangleFlag = false;
    bool m_outDistrictProcess = true;
    bool m_mergeSelfFlag = false;
    double m_averageLengthThreshold = 0;
    double m_singleHeightThreshold = 0;
    double m_gapWidthEpsilon = -1;
    double m_gapLengthWidthRatioEpsilon = -1;
    std::string m_clusterField;
    std::string m_districtField;
};

} // namespace CartoKernel
} // namespace Vel
