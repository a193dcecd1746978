#pragma once

// The records and working tables of the residential point and line merge.
// Records are owned by the lists that make them (resPoints, resLines and
// the three result lists); every other table holds plain pointers ordered
// by the record's serial number, so that runs repeat. Polygons are the
// parts of the polygon features, keyed by (FID, part index).

#include <CartoOps/settlement/RespAndReslMerge.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

struct ResL;

struct ResB {
    virtual ~ResB() = default;
    // A record of the same kind with its own serial, the geometry cloned and
    // the element references copied as they are.
    virtual std::unique_ptr<ResB> copy(std::uint64_t newSerial) const = 0;

    std::uint64_t serial = 0;
    int layerIndex = 0;
    int featureId = -1;
    double length = 0.0;
    double angle = -1.0;
    bool isLine = false;
};

struct ResP : ResB {
    std::unique_ptr<ResB> copy(std::uint64_t newSerial) const override;

    Geometries::Point point;
    ResL* ownerLine = nullptr;
};

struct ResL : ResB {
    std::unique_ptr<ResB> copy(std::uint64_t newSerial) const override;

    Algorithm::OwnedGeometry<Geometries::LineString> line;
    ResB* startElement = nullptr;
    ResB* endElement = nullptr;
};

struct ResBySerial {
    bool operator()(const ResB* a, const ResB* b) const { return a->serial < b->serial; }
};

typedef std::pair<int, int> ResPolygonKey;
typedef std::vector<ResB*> ResElementList;
typedef std::map<ResB*, double, ResBySerial> ResScoreMap;
typedef std::set<ResB*, ResBySerial> ResElementSet;

struct RespAndReslMerge::Work {
    typedef RespAndReslMerge::Settings Settings;

    Work(const Settings& settings, const StoreList& pointLayers, const StoreList& lineLayers,
         StoreCore::DataStore* polygonLayer, StoreCore::DataStore* toolLayer)
        : settings(settings), pointLayers(pointLayers), lineLayers(lineLayers), polygonLayer(polygonLayer),
          toolLayer(toolLayer)
    {
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    const Settings& settings;
    StoreList pointLayers;
    StoreList lineLayers;
    StoreCore::DataStore* polygonLayer;
    StoreCore::DataStore* toolLayer;
    double linkDistance2 = 0.0;
    std::uint64_t nextSerial = 0;

    std::vector<ResB*> resElements;
    std::vector<std::unique_ptr<ResP>> resPoints;
    std::vector<std::unique_ptr<ResL>> resLines;
    std::vector<std::unique_ptr<ResL>> resLineFromLine;
    std::vector<std::unique_ptr<ResL>> resLineFromPoint;
    std::vector<std::unique_ptr<ResP>> resIsolatePoint;

    std::map<ResPolygonKey, Algorithm::OwnedGeometry<Geometries::Polygon>> polygonMap;
    std::map<ResPolygonKey, std::set<ResPolygonKey>> polygonNeighbors;
    std::vector<std::vector<ResPolygonKey>> polygonGroups;
    std::vector<ResElementList> elementGroups;
    std::map<ResB*, ResPolygonKey, ResBySerial> linePolygonMap;
    std::map<ResB*, ResPolygonKey, ResBySerial> pointPolygonMap;
    std::map<ResB*, ResPolygonKey, ResBySerial> elementPolygonMap;
    std::map<ResPolygonKey, ResB*> polygonElementMap;
    ResElementSet usedElements;
    ResElementList linkChain;
    std::map<ResB*, std::pair<Geometries::Point, Geometries::Point>, ResBySerial> adjustDirections;
    // The east neighbour of a point seed that the line end refused after the
    // west chain: it is taken, so it comes out isolated when the line stays.
    ResElementList strandedElements;
    // The elements read that went into a result; the rest come out as they
    // were read once linking is done.
    ResElementSet writtenElements;
    std::size_t passedPoints = 0;
    std::size_t passedLines = 0;

    // ---- Input and relations ------------------------------------------------
    bool readInputs();
    ResP* addPoint(const Geometries::Point& point, int layerIndex, int featureId, double angle);
    ResL* addLineString(const Geometries::LineString& line, int layerIndex, int featureId);
    void processInfo();
    void buildPolygonTree();
    void calcPolygonNeighborInfo();
    // The neighbours of each polygon of the group among the group.
    void neighboursWithin(const std::vector<ResPolygonKey>& group);
    void matchLineRelatePolygon();
    void matchPointRelatePolygon();
    // The parts of the feature held, ascending.
    std::vector<ResPolygonKey> partsOf(int fid) const;
    const Geometries::Polygon* polygonOf(const ResPolygonKey& key) const;

    // ---- Linking --------------------------------------------------------------
    bool processLink(const ResElementList& group);
    std::unique_ptr<ResL> extendSingleLineEx(ResL* seed, bool& extended);
    std::unique_ptr<ResB> extendSinglePointEx(ResP* seed);
    bool searchOneEndEx(ResB* from, ResB*& found, ResL* line, bool atStart, ResB* previous);
    void searchRepeated(ResB* from, ResL* line, bool atStart, ResB* previous);
    bool calcNeighborResElement(ResB* element, ResElementList& out);
    bool extendSearchLineGeo(ResB* found, ResL* line, bool atStart);
    bool isAngleDefiniteRight(const ResB* element, Geometries::Point& first, Geometries::Point& second) const;
    void updateLineEnd(ResL* line, const ResB* from, ResB* found, bool atStart) const;
    void markUsed(ResB* element);
    void markWritten(const ResElementList& elements);
    // Every point and line read that no result holds, unchanged: a point in
    // an area kept by another element or in no area, a line that no area
    // holds most of or whose area another line keeps.
    void passUnwritten();
    std::uint64_t serialForCopy() { return nextSerial++; }

    // ---- Filters and repair ---------------------------------------------------
    bool filterResEle(ResB* from, ResL* line, bool atStart, ResElementList& candidates, ResScoreMap& scores,
                      ResB* previous);
    void filterByParaDis(const ResB* from, const ResElementList& candidates, ResElementList& kept,
                         const ResB* previous) const;
    void filterByAngle(const ResB* from, const ResElementList& candidates, ResScoreMap& scores,
                       const ResB* previous);
    void filterByExtendAngle(const ResL* line, bool atStart, ResElementList& candidates) const;
    void removeInvalidPolygons(std::set<ResPolygonKey>& polygons, const ResPolygonKey& own) const;
    void repairResLine(ResL* line);
    bool nearVertical(const Geometries::Point& a, const Geometries::Point& b) const;

    // ---- Export ---------------------------------------------------------------
    bool exportResult(StoreCore::DataStore* lineOutput, StoreCore::DataStore* pointOutput);
};

// The end position of an element at its first end: a point's point, the
// point of a line's start element.
const Geometries::Point& resFirstEnd(const ResB* element);
// The end position at its second end.
const Geometries::Point& resSecondEnd(const ResB* element);
// The difference of two directions, sense ignored: 0 to pi/2.
double resAngleDifference(double a, double b);

} // namespace CartoKernel
} // namespace Vel
