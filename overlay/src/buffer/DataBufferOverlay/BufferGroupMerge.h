#pragma once

// The steps of the buffer-overlay group merge that work on geometries alone:
// turning one single-part feature geometry into its symbol area, and the
// expand-unite-shrink run over a list of areas. Internal to OverlayOps; the
// operator reads the stores and hands the parts in.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace CartoKernel {
class AggregateGeos;
} // namespace CartoKernel

namespace OverlayOps {

class BufferGroupMerge {
public:
    using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

    // Symbol sizes of one store, already halved and scaled: the point
    // rectangle's half width and half height, the line band's half width
    // and the polygon outline's half width (0 leaves polygons as they are).
    struct SymbolSizes {
        double halfWidth = 0.0;
        double halfHeight = 0.0;
        double lineHalfWidth = 0.0;
        double polygonHalfWidth = 0.0;
    };

    // The operator's own sizes (full widths; 0 means "the group's
    // distance" for the point symbol and the line, "as it is" for polygons).
    struct SizeSettings {
        double pointWidth = 0.0;
        double pointHeight = 0.0;
        double lineWidth = 0.0;
        double polygonLineWidth = 0.0;
    };

    // The entries a store has in the operator's layer maps.
    struct LayerEntries {
        bool hasPointSize = false;
        double pointWidth = 0.0;
        double pointHeight = 0.0;
        bool hasLineWidth = false;
        double lineWidth = 0.0;
        bool hasBufferDis = false;
        double bufferDis = 0.0;
    };

    // The sizes of one store of a group of distance D: the point symbol
    // (both sides D when either setting is 0; a point layer's own entry
    // wins), the line width (D when 0; a line layer's own entry wins) and
    // the polygon outline, all halved; the per-feature expansion
    // (D when perFeature, else 0; the store's own buffer distance wins), not
    // halved. All are multiplied by scale when it is not 1.
    static SymbolSizes storeSizes(Geometries::GeometryType type, const SizeSettings& settings,
                                  const LayerEntries& layer, double distance, bool perFeature, double scale,
                                  double& expansion);

    // The scale of a group's symbol sizes: distance / bufferDis when the two
    // differ and bufferDis is not 0, otherwise 1 (never infinite or NaN).
    static double symbolScale(double groupDistance, double bufferDis);

    // The angle in radians of a rotation text in degrees, 0 when the text is
    // empty or does not read as a number. hasAngle tells whether it read.
    static double rotationRadians(const char* text, bool& hasAngle);

    // Appends to areas the symbol areas of one single part: a point becomes
    // the rectangle of the symbol size centred on it, turned by angle
    // (radians; anticlockwise when antiClockwise is set, clockwise
    // otherwise); a line the band of the line width (square joins, butt
    // ends); a polygon itself, widened by the outline width with mitre joins
    // when it is not 0. Other kinds give nothing. The areas are the caller's.
    static void appendPartAreas(const Geometries::Geometry* part, const SymbolSizes& sizes, bool rotate,
                                double angle, bool antiClockwise, GeometryList& areas);

    // The areas of a list offset together by distance (mitre joins, closed
    // polygons); the list's areas are released and it is emptied. A distance
    // of 0 leaves the list as it is.
    static void expandTogether(GeometryList& areas, double distance, GeometryList& out);

    // The merge of a list of areas under mode flags (1 expand, 2 unite,
    // 4 shrink) with the aggregate configured by the caller: factor 0 and
    // mode 7 run the one expand-unite-shrink pass; otherwise the flags run in
    // order, the shrink by shrinkDis / distance of the delta distance (by the
    // delta distance when that ratio is 0 or less). With a distance of 0 the
    // expand and shrink steps are skipped: an offset of 0 changes nothing,
    // and the ratio would not be a number; with no step left the areas are
    // handed on as they are. Otherwise the areas pass to the aggregate;
    // the merged areas are appended to out and are the caller's.
    static void mergeBufferGeos(CartoKernel::AggregateGeos& aggregate, GeometryList& areas, GeometryList& out,
                                double factor, double distance, unsigned char mode, double shrinkDis);

    BufferGroupMerge() = delete;
};

} // namespace OverlayOps
} // namespace Vel
