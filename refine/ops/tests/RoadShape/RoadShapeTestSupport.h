#pragma once

// What the road-shape operator tests share: small road fixtures whose
// features carry their layer in CODE (layer base + index), a read of the
// CODE values an output holds, and reads of the kernels' settings (their
// fields are protected: a pointer to the member, formed in a class derived
// from the kernel, reads them off the kernel object).

#include "../RefineOpsTestSupport.h"

#include <RefineKernel/RoadShape/RoadBackShapeFrame.h>
#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>
#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include <StoreTools/StagedOutput.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace RoadShapeTestSupport {

using namespace RefineOpsTestSupport;

// CODE bases that tell the layers apart in an output.
constexpr int kRoadCodes = 100;
constexpr int kOtherRoadCodes = 200;
constexpr int kRestrictCodes = 500;
constexpr int kOtherRestrictCodes = 600;

// Roads: a main road, a road across it, and one apart.
const std::vector<std::string> kShapeRoads = {"LINESTRING (0 0, 100 0)", "LINESTRING (50 -40, 50 40)",
                                              "LINESTRING (0 80, 60 80)"};
// Another road layer, apart from the first.
const std::vector<std::string> kShapeOtherRoads = {"LINESTRING (0 200, 100 200)"};
// Restrict roads: one along the west, one along the east, both meeting the
// main road's ends.
const std::vector<std::string> kShapeRestrict = {"LINESTRING (0 -50, 0 100)"};
const std::vector<std::string> kShapeOtherRestrict = {"LINESTRING (100 -50, 100 100)"};

// The CODE values the features of a store carry (a road written arc by arc
// gives its value once for each arc).
inline std::set<int> shapeCodesOf(DataStore* store)
{
    std::set<int> codes;
    for (const auto& code : contentOf(store).codes)
        codes.insert(code.second);
    return codes;
}

// The CODE values of the features a layer of the fixture holds.
inline std::set<int> shapeCodesFrom(int base, std::size_t count)
{
    std::set<int> codes;
    for (std::size_t i = 0; i < count; ++i)
        codes.insert(base + static_cast<int>(i));
    return codes;
}

inline std::string shapeFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private folder holding the four layers of the fixture, and outputs
// made after the road layer.
class RoadShapeLayersTest : public RefineOpsFolderTest {
public:
    explicit RoadShapeLayersTest(const char* prefix) : RefineOpsFolderTest(prefix) {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        m_roads = lineLayer("roads", kShapeRoads, kRoadCodes);
        m_otherRoads = lineLayer("other", kShapeOtherRoads, kOtherRoadCodes);
        m_restrict = lineLayer("restrict", kShapeRestrict, kRestrictCodes);
        m_otherRestrict = lineLayer("restrict2", kShapeOtherRestrict, kOtherRestrictCodes);
        ASSERT_NE(m_otherRestrict, nullptr);
    }

    DataStore* output(const std::string& name) { return emptyLike(m_roads, m_data + "/" + name + ".shp"); }

    DataStore* m_roads = nullptr;
    DataStore* m_otherRoads = nullptr;
    DataStore* m_restrict = nullptr;
    DataStore* m_otherRestrict = nullptr;
};

// The kernels' fields.
struct BackFramePeek : Vel::RefineKernel::RoadBackShapeFrame {
    static constexpr auto restrictIds = &BackFramePeek::m_restrictLayerIDs;
    static constexpr auto backMode = &BackFramePeek::m_backMode;
    static constexpr auto backArcLength = &BackFramePeek::m_backArcLength;
    static constexpr auto iArcLength = &BackFramePeek::m_iArcLength;
    static constexpr auto fArcLength = &BackFramePeek::m_fArcLength;
    static constexpr auto narrowLength = &BackFramePeek::m_polygonNarrowLength;
    static constexpr auto averageWidth = &BackFramePeek::m_polygonAverageWidth;
    static constexpr auto area = &BackFramePeek::m_polygonArea;
    static constexpr auto length = &BackFramePeek::m_polygonLength;
    static constexpr auto isUnion = &BackFramePeek::m_isUnionPolygon;
    static constexpr auto narrowReverse = &BackFramePeek::m_narrowLengthReverse;
    static constexpr auto method = &BackFramePeek::m_polygonMethod;
    static constexpr auto preserve = &BackFramePeek::m_preserveTopology;
    static constexpr auto bqStyle = &BackFramePeek::m_bqStyle;
    static constexpr auto netPolygonStyle = &BackFramePeek::m_netPolygonStyle;
    static constexpr auto byStroke = &BackFramePeek::m_isProcessByStroke;
    static constexpr auto link = &BackFramePeek::m_linkArcLength;
    static constexpr auto link2 = &BackFramePeek::m_linkArcLength2;
    static constexpr auto link3 = &BackFramePeek::m_linkArcLength3;
    static constexpr auto ring = &BackFramePeek::m_ringArcLength;
    static constexpr auto curvity = &BackFramePeek::m_endStrokeCurvity;
    static constexpr auto lengthRatio = &BackFramePeek::m_endStrokeLengthRatio;
    static constexpr auto controlType = &BackFramePeek::m_endStrokeControlType;
    static constexpr auto angle = &BackFramePeek::m_angleEpsilon;
};

struct MeshPeek : Vel::RefineKernel::RoadMeshDensitySelect {
    static constexpr auto restrictIds = &MeshPeek::m_restrictLayerIDs;
    static constexpr auto preserve = &MeshPeek::m_preserveTopology;
    static constexpr auto byStroke = &MeshPeek::m_isProcessByStroke;
    static constexpr auto link = &MeshPeek::m_linkArcLength;
    static constexpr auto link2 = &MeshPeek::m_linkArcLength2;
    static constexpr auto strokeLength = &MeshPeek::m_strokeLength;
    static constexpr auto curvity = &MeshPeek::m_endStrokeCurvity;
    static constexpr auto lengthRatio = &MeshPeek::m_endStrokeLengthRatio;
    static constexpr auto controlType = &MeshPeek::m_endStrokeControlType;
    static constexpr auto sortType = &MeshPeek::m_endStrokeSortType;
    static constexpr auto angle = &MeshPeek::m_angleEpsilon;
    static constexpr auto density = &MeshPeek::m_meshDensity;
    static constexpr auto dealStyle = &MeshPeek::m_dealMeshStyle;
};

struct SmallShapePeek : Vel::RefineKernel::RoadSmallShapeProcessor {
    static constexpr auto restrictIds = &SmallShapePeek::m_restrictLayerIDs;
    static constexpr auto smallArea = &SmallShapePeek::m_smallNetPolygonArea;
    static constexpr auto smallArc = &SmallShapePeek::m_smallArcLength;
    static constexpr auto link = &SmallShapePeek::m_linkArcLength;
    static constexpr auto link2 = &SmallShapePeek::m_linkArcLength2;
    static constexpr auto shortStroke = &SmallShapePeek::m_shortStrokeLength;
    static constexpr auto linkModeStyle = &SmallShapePeek::m_linkModeStyle;
    static constexpr auto noRelate = &SmallShapePeek::m_noRelateRistrictStrokeLength;
    static constexpr auto backArea = &SmallShapePeek::m_backShapeArea;
    static constexpr auto backLength = &SmallShapePeek::m_backShapeLength;
    static constexpr auto bendRatio = &SmallShapePeek::m_backShapeBendRatio;
};

// The restrict ids a kernel holds.
inline std::set<int> shapeRestrictIds(const Vel::RefineKernel::RoadBackShapeFrame& kernel)
{
    return kernel.*BackFramePeek::restrictIds;
}
inline std::set<int> shapeRestrictIds(const Vel::RefineKernel::RoadMeshDensitySelect& kernel)
{
    return kernel.*MeshPeek::restrictIds;
}
inline std::set<int> shapeRestrictIds(const Vel::RefineKernel::RoadSmallShapeProcessor& kernel)
{
    return kernel.*SmallShapePeek::restrictIds;
}

} // namespace RoadShapeTestSupport
