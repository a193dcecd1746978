#pragma once

namespace Vel {
namespace RefFrame {

// Releases a text returned by an export of this library; null is ignored.
void VelFree(char* text);

// A coordinate reference system, read from an EPSG code, from WKT (WKT1,
// WKT2 or the ESRI dialect of ".prj" files) or from a PROJ string, over PROJ.
//
// A reference is empty until an import succeeds; a failed import leaves it
// empty. Coordinates follow the GIS order whatever the definition says:
// x is easting or longitude, y northing or latitude, angles in degrees.
//
// References are made and released through CreateSpatialReference and
// DestroySpatialReference, never copied. Every PROJ call of this library is
// serialised on one private PROJ context, so references may be used from
// several threads, one call at a time each.
class VelSpatialReference {
public:
    // A new reference from WKT, or an empty one for null (or for a text that
    // is not WKT).
    static VelSpatialReference* CreateSpatialReference(const char* wkt = nullptr);
    static void DestroySpatialReference(VelSpatialReference* reference);

    VelSpatialReference(const VelSpatialReference&) = delete;
    VelSpatialReference& operator=(const VelSpatialReference&) = delete;

    // Each replaces the definition and tells whether it was read; on false
    // the reference is empty.
    bool importFromEPSG(int code);
    bool importFromWkt(const char* wkt);
    bool importFromProj4(const char* proj);
    void Clear();

    bool IsEmpty() const;
    // Nonzero for longitude and latitude coordinates (also under a bound or
    // compound definition).
    int IsGeographic() const;
    // Nonzero for projected (easting and northing) coordinates.
    int IsProjected() const;

    // True when both define the same system (axis order of geographic systems
    // aside); two empty references are the same, an empty and a defined one
    // are not.
    bool IsSame(const VelSpatialReference* other) const;

    // The EPSG code of the system when its definition names one or PROJ
    // identifies it for certain; 0 otherwise.
    int GetEPSGCode() const;

    // New texts for *out, released with VelFree; false (and null) for an
    // empty reference or a system the form cannot express. WKT is the WKT1
    // form that GDAL reads (WKT2 where WKT1 cannot express the system).
    bool exportToWkt(char** out) const;
    bool exportToPrettyWkt(char** out) const;
    bool exportToEsriWkt(char** out) const;
    bool exportToProj4(char** out) const;

    // A new reference with the same definition.
    VelSpatialReference* Clone() const;

    // The PROJ object, for the transformations of this library.
    void* nativeHandle() const { return crs_; }

private:
    VelSpatialReference() = default;
    ~VelSpatialReference();
    bool adopt(void* crs);

    void* crs_ = nullptr; // PJ*, a coordinate reference system or null
};

} // namespace RefFrame
} // namespace Vel
