#pragma once

// Lines redrawn where they come too close to restricting features. Every
// stretch of a source line inside the restricted zone that is long enough
// (symbol length x times + symbol length) is replaced: against restrict
// lines by offset pieces that run alternately on the line's right and left
// at the conflict distance, leaving and rejoining the line at the ends of
// the stretch; against restrict polygons by intermittent pieces along the
// line's own course. Shorter stretches and the parts outside the zone stay.
// The first restrict layer's geometry type chooses the mode.
//
// Source layer k writes into result layer k through a topology of its own,
// each line keeping the feature id of its source feature, so every written
// piece carries its own feature's attributes.
//
// Lengths are set in map millimetres and turned into ground units by the
// scale for one run only. Layers are the caller's. A run that cannot write
// answers false with the reason in StoreCore::LastError; nothing is printed.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <map>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

struct JumpLayout;

class DataJumpDrawing {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataJumpDrawing* create();
    static void destroy(DataJumpDrawing*& drawing);

    DataJumpDrawing();
    ~DataJumpDrawing();
    DataJumpDrawing(const DataJumpDrawing&) = delete;
    DataJumpDrawing& operator=(const DataJumpDrawing&) = delete;

    // Empties the layer lists, the restrict widths and the working lists;
    // the parameters stay.
    void reset();

    // A null store is ignored.
    void addRestrictLayer(StoreCore::DataStore* store);
    // These append, a null store included (its position is skipped).
    void addSourceLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store);
    void addResultErrorLayer(StoreCore::DataStore* store);
    // Append every element (nothing is replaced).
    void setSourceLayers(const StoreList& layers);
    void setResultLayers(const StoreList& layers);
    void setResultErrorLayers(const StoreList& layers);
    // The symbol width of one restrict layer in map millimetres; the first
    // width given for a layer stays.
    void addResLineWidth(StoreCore::DataStore* restrictLayer, double width);

    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setSrsDistanceEpsilon(double value) { m_srsDistanceEpsilon = value; }
    void setResDistanceEpsilon(double value) { m_resDistanceEpsilon = value; }
    void setScale(double value) { m_scale = value; }
    void setSymbolLen(double value) { m_symbolLen = value; }
    double getSymbolLen() const { return m_symbolLen; }
    void setTimes(double value) { m_times = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // The pieces are spread with jump times and jump times - 1 as divisors:
    // a value below 2 is refused (false) and the previous one kept.
    bool setJumpTimes(int value);
    int getJumpTimes() const { return m_jumpTimes; }
    void setRemoveOriginal(bool value) { m_removeOriginal = value; }
    void setChangeSlowFirstOrEnd(bool value) { m_changeSlow = value; }

    // The offset distance of the latest run (ground units).
    double getOffsetDistance() const { return m_offsetDistance; }
    void setOffsetDistance(double value) { m_offsetDistance = value; }

    // The plain offset line of the line at the offset distance, on its
    // right (side true) or left: new, or null for fewer than two points.
    // The input is simplified in place.
    Geometries::LineString* getParallelPolyline(Geometries::LineString* line, bool side) const;
    // The gradual offset line: it starts on the line, reaches the offset
    // distance at a quarter of the line's length and keeps it. New, or null
    // for a null line. The input is simplified in place.
    Geometries::LineString* getParallelPolylineByChangeD2(Geometries::LineString* line, bool side) const;

    // Runs line-line mode for restrict lines, line-polygon mode for restrict
    // polygons. False (nothing written) without restrict layers, for another
    // geometry type, a scale or symbol length not above 0, fewer result than
    // source layers, or when a layer cannot be read or written.
    bool process();

    // One line of the run with the feature id of the source line it comes
    // from.
    struct IdentifiedLine {
        Geometries::LineString* line;
        int fid;
    };

private:
    bool processLineLine();
    bool processLinePolygon();
    // Writes the source layer's lines, redrawn where the zone asks for it,
    // into the result layer of the same position.
    bool processSourceLayer(std::size_t k, const Geometries::Geometry* zone, bool offsetMode);
    // The offset pieces of one long stretch (line-line mode).
    std::vector<Geometries::LineString*> jumpPieces(const Geometries::LineString& stretch, const JumpLayout& layout,
                                                    double unit) const;
    // The pieces along one long stretch's own course (line-polygon mode).
    std::vector<Geometries::LineString*> alongPieces(const Geometries::LineString& stretch,
                                                     const JumpLayout& layout, double unit) const;
    // A piece that leaves the line at the sub-line's start: gradual with the
    // change-slow flag, else a direct step to the offset line.
    Geometries::LineString* transitionPiece(Geometries::LineString* sub, bool side) const;
    // A stretch too short for two pieces: out on the right at its start and
    // back at its end.
    Geometries::LineString* archedPiece(const Geometries::LineString& stretch, double length) const;
    void clearWorkingLists();

    StoreList m_restrictLayers;
    StoreList m_resultLayers;
    StoreList m_sourceLayers;
    StoreList m_resultErrorLayers;
    double m_distanceEpsilon = 0;
    double m_srsDistanceEpsilon = 0;
    double m_resDistanceEpsilon = 0;
    double m_scale = 0;
    double m_symbolLen = 0;
    double m_times = 0;
    int m_jumpTimes = 4;
    double m_offsetDistance = 0;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 0;
    double m_redundancyVertexTolerance = 0;
    std::vector<IdentifiedLine> m_offsetLines;
    std::vector<IdentifiedLine> m_longLines;
    std::vector<IdentifiedLine> m_onLines;
    std::vector<IdentifiedLine> m_shortLines;
    bool m_removeOriginal = false;
    bool m_changeSlow = true;
    double m_simplifyAngle;
    std::map<StoreCore::DataStore*, double> m_resLineWidths;
};

} // namespace RefineOps
} // namespace Vel
