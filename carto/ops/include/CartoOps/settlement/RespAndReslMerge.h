#pragma once

// Mission 239: residential points (with an optional orientation angle) and
// short residential lines, each inside one residential area, chained into
// residential lines that run through neighbouring areas. Each element is
// related to one area polygon (a part of a polygon feature), each polygon
// keeps one element, and polygons are grouped by the polygons of the tool
// layer (the polygons no tool polygon covers form the last group). Within a
// group the lines grow first, longest first, then lines grow from the points
// left, west to east; candidates must lie off the vertical, near the linking
// axis, ahead of the line end and in a direction close to the element's own.
// Free ends of lines grown from points are carried out to the edge of their
// area or its box. The results are written as copies of their seed
// features: lines to the line output layer, isolated points to the point
// output layer. Every point and line read comes out once: one that stands
// for no area (in no area, in an area another element keeps, a line no area
// holds most of) links with nothing and is written as it was read, after
// the linked results.
//
// Calling order: create, the setters, preProcess, processLink, exportResult,
// destroy. Stores are the caller's. Failures answer false with the reason
// in StoreCore::LastError; the operator's traces go to StoreCore::Notes.

#include <StoreCore/StoreCoreVectorT.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class RespAndReslMerge {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    // Lengths in ground units, angles in radians.
    struct Settings {
        double spaceDistance = 10.0;
        double linkAngle = 0.6;
        double linkParaDis = 10.0;
        // 0 or less: no minimum.
        double minLinkLineLength = 0.0;
        double pointAngleAdjustRatio = 2.0;
        // Outside [0, pi/2]: no vertical test.
        double verticalAngleEpsilon = 0.0;
        // UTF-8; empty: points have no angle.
        std::string pointAngleFieldName;
        bool angleDirection = false;
        bool twoPointLine = false;
        // 0 or less: no simplification.
        double lineSimEpsilon = 0.0;
        // Below 0: no extend-angle test.
        double extendAngle = M_PI / 3.0;
    };

    RespAndReslMerge();
    ~RespAndReslMerge();
    // Copies the settings and the layers, not the elements read.
    RespAndReslMerge(const RespAndReslMerge& other);
    RespAndReslMerge& operator=(const RespAndReslMerge& other);

    static RespAndReslMerge* create();
    // Null is fine; clears the pointer.
    static void destroy(RespAndReslMerge*& op);

    // Forgets the input layer lists, the line output layer and everything
    // read and linked; the other layers and the settings stay.
    void reset();

    void setLineLayers(const StoreList& stores) { m_lineLayers = stores; }
    void setPointLayers(const StoreList& stores) { m_pointLayers = stores; }
    void setPolygonLayer(StoreCore::DataStore* store) { m_polygonLayer = store; }
    void setToolLayer(StoreCore::DataStore* store) { m_toolLayer = store; }
    void setResLineLayer(StoreCore::DataStore* store) { m_resLineLayer = store; }
    void setResPointLayer(StoreCore::DataStore* store) { m_resPointLayer = store; }

    void setSpaceDistance(double value) { m_settings.spaceDistance = value; }
    void setLinkAngle(double value) { m_settings.linkAngle = value; }
    void setLinkParaDis(double value) { m_settings.linkParaDis = value; }
    void setMinLinkLineLength(double value) { m_settings.minLinkLineLength = value; }
    void setPointAngleAdjustRatio(double value) { m_settings.pointAngleAdjustRatio = value; }
    void setVerticalAngleEpsilon(double value) { m_settings.verticalAngleEpsilon = value; }
    // Null reads as empty.
    void setPointAngleFieldName(const char* name) { m_settings.pointAngleFieldName = name != nullptr ? name : ""; }
    void setAngleDirection(bool value) { m_settings.angleDirection = value; }
    void setIsTwoPointLine(bool value) { m_settings.twoPointLine = value; }
    void setLineSimEpsilon(double value) { m_settings.lineSimEpsilon = value; }
    void setExtendAngle(double value) { m_settings.extendAngle = value; }
    void setSettings(const Settings& settings) { m_settings = settings; }
    const Settings& getSettings() const { return m_settings; }

    // Reads the elements and relates them to the polygons. False, with
    // nothing built, without an input layer, an output layer or the polygon
    // layer.
    bool preProcess();
    // Links every element group; true when there was one.
    bool processLink();
    // Writes the lines and the isolated points; false when a layer refuses
    // them.
    bool exportResult();

    // The results (owned by the operator); null for an index past the end.
    std::size_t getResLineFromLineCount() const;
    const Geometries::LineString* getResLineFromLine(std::size_t index) const;
    std::size_t getResLineFromPointCount() const;
    const Geometries::LineString* getResLineFromPoint(std::size_t index) const;
    std::size_t getResPointCount() const;
    const Geometries::Point* getResPoint(std::size_t index) const;
    // The source of a result: its layer (point layers first, then line
    // layers) and feature id; false for an index past the end.
    bool getResLineFromLineSource(std::size_t index, int& layerIndex, int& featureId) const;
    bool getResLineFromPointSource(std::size_t index, int& layerIndex, int& featureId) const;
    bool getResPointSource(std::size_t index, int& layerIndex, int& featureId) const;

    // Everything read, related and linked (the records, the polygon parts,
    // the groups and the linking state).
    struct Work;

private:
    Settings m_settings;
    StoreList m_lineLayers;
    StoreList m_pointLayers;
    StoreCore::DataStore* m_polygonLayer = nullptr;
    StoreCore::DataStore* m_toolLayer = nullptr;
    StoreCore::DataStore* m_resLineLayer = nullptr;
    StoreCore::DataStore* m_resPointLayer = nullptr;
    std::unique_ptr<Work> m_work;
};

} // namespace CartoKernel
} // namespace Vel
