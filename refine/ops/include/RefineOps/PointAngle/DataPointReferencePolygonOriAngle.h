#pragma once

// Every point of the source layers written with an orientation angle taken
// from the nearest reference polygon or line: towards its nearest boundary
// point (process mode bit 1; a line always gives this direction), into the
// polygon (bits 2 and 4, 4 turned by pi), away from a polygon whose
// boundary the point lies on (bit 8 turns that by pi), or towards an
// interior point of the polygon. With big polygon layers, the big polygons
// are tried first and a point deep inside one falls back to the reference
// polygons, then the lines. The written value runs clockwise, in degrees by
// default (see PointAngleField). A point without an angle is written
// without one; a multi-point feature is written once for each member, with
// the member's angle.
//
// Layers are shared, never owned. process answers false, with the reason in
// StoreCore::LastError, when layers it needs are missing or a layer
// refuses a feature or the angle field.

#include <RefineOps/PointAngle/PointAngleField.h>

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace Geometries {
class Geometry;
class Point;
} // namespace Geometries
namespace CartoKernel {
class GeometryRTree;
class GeometryUtilBufferNormalize;
} // namespace CartoKernel

namespace RefineOps {

class DataPointReferencePolygonOriAngle {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

    static DataPointReferencePolygonOriAngle* create();
    static void destroy(DataPointReferencePolygonOriAngle*& object);

    DataPointReferencePolygonOriAngle() = default;
    DataPointReferencePolygonOriAngle(const DataPointReferencePolygonOriAngle&) = delete;
    DataPointReferencePolygonOriAngle& operator=(const DataPointReferencePolygonOriAngle&) = delete;

    // Null layers keep their place (and are skipped).
    void addSourceLayer(StoreCore::DataStore* store) { m_sourceLayers.push_back(store); }
    void addDstLayer(StoreCore::DataStore* store) { m_dstLayers.push_back(store); }
    // Null layers are ignored.
    void addReferencePolygonLayer(StoreCore::DataStore* store);
    void addBigPolygonLayer(StoreCore::DataStore* store);
    void addReferenceLineLayer(StoreCore::DataStore* store);

    void setBufferEpsilon(double value) { m_bufferEpsilon = value; }
    void setBufferEpsilon_BigPolygon(double value) { m_bigPolygonBuffer = value; }
    void setBufferEpsilon_RefLine(double value) { m_refLineBuffer = value; }
    void setBufferEpsilon_Prior(double value) { m_priorBuffer = value; }
    // Radians.
    void setAddAngle(double value) { m_write.addAngle = value; }
    void setAngleEpsilonArea(double start, double end);
    // Null stores "".
    void setAngleField(const char* field);
    void setAngleDegreeMeasure(bool degrees) { m_write.degrees = degrees; }
    void setNearestPointByExteriorRing(bool value) { m_exteriorRingOnly = value; }
    void setIsRefInnerPoint(bool value) { m_refInnerPoint = value; }
    void setProcessMode(std::uint8_t mode) { m_processMode = mode; }

    bool process();
    // The output layers, as adding the angle field may have replaced them.
    const StoreList& getDstDataStores() const { return m_dstLayers; }
    // Empties the five layer lists; the settings stay.
    void reset();

private:
    struct Search;
    bool processLayers(Search& search);
    bool processLayer(Search& search, std::size_t source);
    bool angleOfPoint(Search& search, const Geometries::Point& point, const Geometries::Geometry* featureArea,
                      Geometries::Geometry*& searchArea, bool& widened, double& angle);
    bool cascade(Search& search, const Geometries::Point& point, double polygonDistance, double bigDistance,
                 double lineDistance, double& angle);
    // The angle of the point against the candidates; false for none.
    bool angleAgainst(Search& search, const Geometries::Point& point, const GeometryList& candidates,
                      double& angle);

    StoreList m_sourceLayers;
    StoreList m_dstLayers;
    StoreList m_referencePolygonLayers;
    StoreList m_bigPolygonLayers;
    StoreList m_referenceLineLayers;
    double m_bufferEpsilon = 0.0;
    double m_bigPolygonBuffer = 0.0;
    double m_refLineBuffer = 0.0;
    double m_priorBuffer = 0.0;
    std::string m_angleField;
    PointAngleSettings m_write;
    bool m_exteriorRingOnly = false;
    bool m_refInnerPoint = false;
    std::uint8_t m_processMode = 1;
    // What gave the last angle (not owned) and how far it lay.
    const Geometries::Geometry* m_nearestPolygon = nullptr;
    double m_nearestDistance = 0.0;
};

} // namespace RefineOps
} // namespace Vel
