#pragma once

// PROJ is loaded when a spatial reference is first used, not when the
// program starts: the library and the thirty libraries it needs (network,
// TLS, image formats) would otherwise be mapped and relocated by every
// process of the system, most of which never transform a coordinate.
//
// The PROJ functions this library calls are entries of one table filled
// from the shared library on first use. When it cannot be loaded, every
// entry answers null, 0 or nothing, which the callers already treat as a
// failed PROJ call; projLoadError() says why.
//
// It includes <proj.h> for the types: the names proj_* below are redirected to the
// table, so the calling code reads as plain PROJ calls.

#include <proj.h>

#include <string>

namespace Vel {
namespace RefFrame {

struct ProjApi {
    decltype(&::proj_context_create) context_create;
    decltype(&::proj_log_level) log_level;
    decltype(&::proj_destroy) destroy;
    decltype(&::proj_clone) clone;
    decltype(&::proj_create) create;
    decltype(&::proj_create_from_wkt) create_from_wkt;
    decltype(&::proj_create_from_database) create_from_database;
    decltype(&::proj_create_crs_to_crs_from_pj) create_crs_to_crs_from_pj;
    decltype(&::proj_normalize_for_visualization) normalize_for_visualization;
    decltype(&::proj_string_list_destroy) string_list_destroy;
    decltype(&::proj_get_type) get_type;
    decltype(&::proj_get_id_code) get_id_code;
    decltype(&::proj_get_id_auth_name) get_id_auth_name;
    decltype(&::proj_as_wkt) as_wkt;
    decltype(&::proj_as_proj_string) as_proj_string;
    decltype(&::proj_trans_generic) trans_generic;
    decltype(&::proj_list_get_count) list_get_count;
    decltype(&::proj_list_get) list_get;
    decltype(&::proj_list_destroy) list_destroy;
    decltype(&::proj_is_equivalent_to_with_ctx) is_equivalent_to_with_ctx;
    decltype(&::proj_is_crs) is_crs;
    decltype(&::proj_int_list_destroy) int_list_destroy;
    decltype(&::proj_identify) identify;
    decltype(&::proj_get_source_crs) get_source_crs;
    decltype(&::proj_errno_reset) errno_reset;
    decltype(&::proj_crs_get_sub_crs) crs_get_sub_crs;
};

// The table, loaded once (thread-safe).
const ProjApi& projApi();
// Empty when PROJ was loaded; else what failed.
const std::string& projLoadError();

} // namespace RefFrame
} // namespace Vel

// The file that fills the table names the real functions.
#ifndef VEL_PROJ_API_LOADER
#define proj_context_create ::Vel::RefFrame::projApi().context_create
#define proj_log_level ::Vel::RefFrame::projApi().log_level
#define proj_destroy ::Vel::RefFrame::projApi().destroy
#define proj_clone ::Vel::RefFrame::projApi().clone
#define proj_create ::Vel::RefFrame::projApi().create
#define proj_create_from_wkt ::Vel::RefFrame::projApi().create_from_wkt
#define proj_create_from_database ::Vel::RefFrame::projApi().create_from_database
#define proj_create_crs_to_crs_from_pj ::Vel::RefFrame::projApi().create_crs_to_crs_from_pj
#define proj_normalize_for_visualization ::Vel::RefFrame::projApi().normalize_for_visualization
#define proj_string_list_destroy ::Vel::RefFrame::projApi().string_list_destroy
#define proj_get_type ::Vel::RefFrame::projApi().get_type
#define proj_get_id_code ::Vel::RefFrame::projApi().get_id_code
#define proj_get_id_auth_name ::Vel::RefFrame::projApi().get_id_auth_name
#define proj_as_wkt ::Vel::RefFrame::projApi().as_wkt
#define proj_as_proj_string ::Vel::RefFrame::projApi().as_proj_string
#define proj_trans_generic ::Vel::RefFrame::projApi().trans_generic
#define proj_list_get_count ::Vel::RefFrame::projApi().list_get_count
#define proj_list_get ::Vel::RefFrame::projApi().list_get
#define proj_list_destroy ::Vel::RefFrame::projApi().list_destroy
#define proj_is_equivalent_to_with_ctx ::Vel::RefFrame::projApi().is_equivalent_to_with_ctx
#define proj_is_crs ::Vel::RefFrame::projApi().is_crs
#define proj_int_list_destroy ::Vel::RefFrame::projApi().int_list_destroy
#define proj_identify ::Vel::RefFrame::projApi().identify
#define proj_get_source_crs ::Vel::RefFrame::projApi().get_source_crs
#define proj_errno_reset ::Vel::RefFrame::projApi().errno_reset
#define proj_crs_get_sub_crs ::Vel::RefFrame::projApi().crs_get_sub_crs
#endif
