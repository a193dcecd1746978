#pragma once

// River line codes revised from the river polygons they run through. The
// lines whose code starts with the revised value are cut into topology
// arcs; every arc whose middle-point box meets a polygon of a listed code
// gets a new code: in a main river polygon the polygon's own, or at the
// border the code of the line continuing it outside; in a swag polygon the
// code of the lines continuing the arc at its ends. Revised arcs become
// features of their own, each written once with the code its last pass
// gave; every other arc is rebuilt into the feature it came from.
//
// Arcs are ordered by their creation serial, so the codes one pass hands to
// the next repeat run after run. Layers are the caller's; the topology
// builder and the box index are owned and the class is not copied. Store
// failures answer false with the reason in StoreCore::LastError.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Polygon;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class GeometryRTree;

class RiverAttributeRevise {
public:
    // Arcs by creation serial.
    struct ArcOrder {
        bool operator()(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b) const;
    };
    typedef std::map<Algorithm::TopoArc*, std::string, ArcOrder> ArcCodes;
    typedef std::set<Algorithm::TopoArc*, ArcOrder> ArcSet;

    RiverAttributeRevise();
    ~RiverAttributeRevise();
    RiverAttributeRevise(const RiverAttributeRevise&) = delete;
    RiverAttributeRevise& operator=(const RiverAttributeRevise&) = delete;

    static RiverAttributeRevise* create();
    // Null is fine; clears the pointer.
    static void destroy(RiverAttributeRevise*& op);

    void setRiverLineLayer(StoreCore::DataStore* store) { m_lineLayer = store; }
    void setRiverPolygonLayer(StoreCore::DataStore* store) { m_polygonLayer = store; }
    // Prepared by the caller with the river line layer's fields.
    void setRevisedRiverLineLayer(StoreCore::DataStore* store) { m_resultLayer = store; }
    void setFuzzyTolerance(double value);
    void setIntersectTolerance(double value);
    void setRedundancyVertexTolerance(double value);
    // Null reads as empty.
    void setRivPolygonCodeFieldName(const char* name);
    void setRivLineCodeFieldName(const char* name);
    // Positive lengths cut the codes kept so far and those set later.
    void setRivPolygonCodeFieldLength(int length);
    void setRivLineCodeFieldLength(int length);
    void setRivLineCodeRevisedValue(const char* value);
    // True when the code left after cutting is not empty.
    bool setMainRiverPolygonCodeValue(const char* value);
    // Empty codes are not kept.
    void addRiverPolygonCodeValues(const char* code, bool swag);
    void addExcludeRiverLineCodeValues(const char* code);
    void setApendContent(const char* text);
    void setIsProcessOutPolygonArc(bool value) { m_processOutPolygonArc = value; }
    void setIsSwagMode(bool value) { m_swagMode = value; }
    // Half side of the box around an arc's middle point, data units.
    void setRiverLineBuffer(double value) { m_riverLineBuffer = value; }
    // Non-positive ratios are ignored.
    void setLengthRatioEpsilon(double value);
    // Radians.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }

    // False when a layer or its schema is missing.
    bool cacFieldIndex();
    void reviseProcess();
    // Nothing is written without a line code field. False when the result
    // layer refused features.
    bool outPutResult();
    // Forgets the layers, the topology and everything a run left; the
    // parameters and field indexes stay.
    void reset();
    void resetProUnitPara() { m_mainPolygonIds.clear(); }

    Algorithm::Topology* getTopology() const { return m_topology; }
    // Every revised arc with the code it is written with.
    const ArcCodes& getRevisedArcs() const { return m_revised; }

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct IndexRelease {
        void operator()(GeometryRTree* index) const;
    };
    struct PolygonRelease {
        void operator()(Geometries::Polygon* polygon) const;
    };

    bool initiaToReviseRiverLineIDs();
    bool buildRiverLineTopology();
    bool initializeLineFIDCodeMap();
    bool initiaRiverLinePointMap();
    bool initiaMainRiverPolygonIDs();
    void reviseRiverInMainPolygon();
    void reviseRiverInSwag();
    void revisePolygons(bool swag);
    void processOneRiverPolygon(const Geometries::Polygon* polygon);
    void processOneSwagPolygon(const Geometries::Polygon* polygon);
    ArcSet candidateArcs(const Geometries::Polygon* polygon);
    void classifyRelateArcs1(const ArcSet& arcs, ArcCodes& a, ArcCodes& b);
    void classifyRelateArcs(const ArcSet& arcs, ArcCodes& a, ArcCodes& b, ArcCodes& c);
    bool checkBorderArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, const ArcSet& arcs, ArcCodes& a);
    std::string nodeCode(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, const ArcSet& arcs);
    void addTopoArcReviseResult(const std::string& code, Algorithm::TopoArc* arc);
    void modifyLineCodeValue(int id, const std::string& code);
    std::string getRiverLineAttribute(int id) const;
    std::string cut(const std::string& text, int length) const;
    bool writeRevisedGroups();
    bool rebuildOtherArcs();

    StoreCore::DataStore* m_lineLayer = nullptr;
    StoreCore::DataStore* m_polygonLayer = nullptr;
    StoreCore::DataStore* m_resultLayer = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    Algorithm::Topology* m_topology = nullptr;
    std::string m_polygonField;
    std::string m_lineField;
    int m_polygonFieldIndex = -1;
    int m_lineFieldIndex = -1;
    std::string m_revisedValue;
    std::string m_mainCode;
    std::vector<std::pair<std::string, bool> > m_codeList;
    std::set<std::string> m_excluded;
    std::string m_append;
    int m_polygonFieldLength = 0;
    int m_lineFieldLength = 0;
    std::set<int> m_mainPolygonIds;
    std::set<int> m_reviseLineIds;
    std::vector<std::unique_ptr<Geometries::Polygon, PolygonRelease> > m_boxes;
    std::map<const void*, Algorithm::TopoArc*> m_boxArcs;
    std::unique_ptr<GeometryRTree, IndexRelease> m_index;
    std::map<int, std::string> m_codeMap;
    // An arc reached by several passes keeps the code of the last one.
    ArcCodes m_revised;
    bool m_processOutPolygonArc = true;
    bool m_swagMode = false;
    double m_riverLineBuffer = 0.05;
    double m_lengthRatioEpsilon = 3.0;
    double m_angleEpsilon = 0.174;
};

} // namespace CartoKernel
} // namespace Vel
