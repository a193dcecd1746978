#include <RefFrame/VelSpatialReference.h>

#include "ProjContext.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Vel {
namespace RefFrame {

namespace {

using Lock = std::lock_guard<std::mutex>;

PJ* asPj(void* handle)
{
    return static_cast<PJ*>(handle);
}

char* copyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(length));
    if (copy != nullptr)
        memcpy(copy, text, length);
    return copy;
}

// The horizontal part of a system: the source of a bound system (one with
// +towgs84 parameters), the first member of a compound one. A new object,
// or null.
PJ* horizontalPart(PJ_CONTEXT* context, const PJ* crs)
{
    PJ* current = proj_clone(context, crs);
    // Bound and compound systems nest at most a few levels deep.
    for (int depth = 0; current != nullptr && depth < 4; ++depth) {
        PJ* inner = nullptr;
        switch (proj_get_type(current)) {
        case PJ_TYPE_BOUND_CRS:
            inner = proj_get_source_crs(context, current);
            break;
        case PJ_TYPE_COMPOUND_CRS:
            inner = proj_crs_get_sub_crs(context, current, 0);
            break;
        default:
            return current;
        }
        proj_destroy(current);
        current = inner;
    }
    return current;
}

bool horizontalTypeIs(const PJ* crs, PJ_TYPE a, PJ_TYPE b)
{
    if (crs == nullptr)
        return false;
    Lock lock(projLock());
    PJ* part = horizontalPart(projContext(), crs);
    if (part == nullptr)
        return false;
    PJ_TYPE type = proj_get_type(part);
    proj_destroy(part);
    return type == a || type == b;
}

bool exportWkt(const PJ* crs, PJ_WKT_TYPE type, bool multiline, char** out)
{
    const char* const options[] = {multiline ? "MULTILINE=YES" : "MULTILINE=NO", nullptr};
    Lock lock(projLock());
    const char* text = proj_as_wkt(projContext(), crs, type, options);
    if (text == nullptr && type == PJ_WKT1_GDAL)
        text = proj_as_wkt(projContext(), crs, PJ_WKT2_2019, options);
    *out = copyText(text);
    return *out != nullptr;
}

} // namespace

void VelFree(char* text)
{
    free(text);
}

VelSpatialReference* VelSpatialReference::CreateSpatialReference(const char* wkt)
{
    VelSpatialReference* reference = new VelSpatialReference();
    if (wkt != nullptr && *wkt != '\0')
        reference->importFromWkt(wkt);
    return reference;
}

void VelSpatialReference::DestroySpatialReference(VelSpatialReference* reference)
{
    delete reference;
}

VelSpatialReference::~VelSpatialReference()
{
    Clear();
}

void VelSpatialReference::Clear()
{
    if (crs_ == nullptr)
        return;
    Lock lock(projLock());
    proj_destroy(asPj(crs_));
    crs_ = nullptr;
}

bool VelSpatialReference::adopt(void* crs)
{
    Clear();
    if (crs == nullptr)
        return false;
    if (!proj_is_crs(asPj(crs))) {
        Lock lock(projLock());
        proj_destroy(asPj(crs));
        return false;
    }
    crs_ = crs;
    return true;
}

bool VelSpatialReference::importFromEPSG(int code)
{
    if (code <= 0) {
        Clear();
        return false;
    }
    PJ* crs = nullptr;
    {
        Lock lock(projLock());
        crs = proj_create_from_database(projContext(), "EPSG", std::to_string(code).c_str(),
                                        PJ_CATEGORY_CRS, 0, nullptr);
    }
    return adopt(crs);
}

bool VelSpatialReference::importFromWkt(const char* wkt)
{
    if (wkt == nullptr || *wkt == '\0') {
        Clear();
        return false;
    }
    PJ* crs = nullptr;
    {
        Lock lock(projLock());
        PROJ_STRING_LIST warnings = nullptr;
        PROJ_STRING_LIST errors = nullptr;
        crs = proj_create_from_wkt(projContext(), wkt, nullptr, &warnings, &errors);
        proj_string_list_destroy(warnings);
        proj_string_list_destroy(errors);
    }
    return adopt(crs);
}

bool VelSpatialReference::importFromProj4(const char* proj)
{
    if (proj == nullptr || *proj == '\0') {
        Clear();
        return false;
    }
    // proj_create reads any form; only a PROJ string is accepted here.
    const char* start = proj;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
        ++start;
    if (*start != '+' && strncmp(start, "proj=", 5) != 0) {
        Clear();
        return false;
    }
    // Without +type=crs PROJ reads the text as an operation, not a system.
    std::string definition = proj;
    if (definition.find("+type=crs") == std::string::npos)
        definition += " +type=crs";
    PJ* crs = nullptr;
    {
        Lock lock(projLock());
        crs = proj_create(projContext(), definition.c_str());
    }
    return adopt(crs);
}

bool VelSpatialReference::IsEmpty() const
{
    return crs_ == nullptr;
}

int VelSpatialReference::IsGeographic() const
{
    return horizontalTypeIs(asPj(crs_), PJ_TYPE_GEOGRAPHIC_2D_CRS, PJ_TYPE_GEOGRAPHIC_3D_CRS) ? 1 : 0;
}

int VelSpatialReference::IsProjected() const
{
    return horizontalTypeIs(asPj(crs_), PJ_TYPE_PROJECTED_CRS, PJ_TYPE_PROJECTED_CRS) ? 1 : 0;
}

bool VelSpatialReference::IsSame(const VelSpatialReference* other) const
{
    if (other == nullptr)
        return false;
    if (crs_ == nullptr || other->crs_ == nullptr)
        return crs_ == nullptr && other->crs_ == nullptr;
    Lock lock(projLock());
    PJ_CONTEXT* context = projContext();
    // Coordinates are always in GIS order here, so the axis order of a
    // definition does not tell two systems apart (WKT1 drops the northing-
    // first axes of Gauss-Kruger systems, for one).
    PJ* a = proj_normalize_for_visualization(context, asPj(crs_));
    PJ* b = proj_normalize_for_visualization(context, asPj(other->crs_));
    bool same = proj_is_equivalent_to_with_ctx(context, a != nullptr ? a : asPj(crs_),
                                               b != nullptr ? b : asPj(other->crs_),
                                               PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)
        != 0;
    proj_destroy(a);
    proj_destroy(b);
    return same;
}

int VelSpatialReference::GetEPSGCode() const
{
    if (crs_ == nullptr)
        return 0;
    Lock lock(projLock());
    const char* authority = proj_get_id_auth_name(asPj(crs_), 0);
    if (authority != nullptr && strcmp(authority, "EPSG") == 0)
        return atoi(proj_get_id_code(asPj(crs_), 0));

    // No code in the definition (a ".prj" file, a PROJ string): take PROJ's
    // identification only when it is certain.
    int code = 0;
    int* confidence = nullptr;
    PJ_OBJ_LIST* candidates = proj_identify(projContext(), asPj(crs_), "EPSG", nullptr, &confidence);
    if (candidates != nullptr && proj_list_get_count(candidates) > 0 && confidence != nullptr
        && confidence[0] == 100) {
        PJ* best = proj_list_get(projContext(), candidates, 0);
        if (best != nullptr) {
            const char* text = proj_get_id_code(best, 0);
            code = text != nullptr ? atoi(text) : 0;
            proj_destroy(best);
        }
    }
    proj_int_list_destroy(confidence);
    proj_list_destroy(candidates);
    return code;
}

bool VelSpatialReference::exportToWkt(char** out) const
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return crs_ != nullptr && exportWkt(asPj(crs_), PJ_WKT1_GDAL, false, out);
}

bool VelSpatialReference::exportToPrettyWkt(char** out) const
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return crs_ != nullptr && exportWkt(asPj(crs_), PJ_WKT1_GDAL, true, out);
}

bool VelSpatialReference::exportToEsriWkt(char** out) const
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return crs_ != nullptr && exportWkt(asPj(crs_), PJ_WKT1_ESRI, false, out);
}

bool VelSpatialReference::exportToProj4(char** out) const
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (crs_ == nullptr)
        return false;
    Lock lock(projLock());
    *out = copyText(proj_as_proj_string(projContext(), asPj(crs_), PJ_PROJ_4, nullptr));
    return *out != nullptr;
}

VelSpatialReference* VelSpatialReference::Clone() const
{
    VelSpatialReference* copy = new VelSpatialReference();
    if (crs_ != nullptr) {
        Lock lock(projLock());
        copy->crs_ = proj_clone(projContext(), asPj(crs_));
    }
    return copy;
}

} // namespace RefFrame
} // namespace Vel
