// Loading PROJ on first use.
#define VEL_PROJ_API_LOADER
#include "ProjApi.h"

#include <dlfcn.h>

namespace Vel {
namespace RefFrame {

namespace {

// What an entry does when PROJ could not be loaded: the value a failed PROJ
// call returns (null, 0, false) and no effect.
template <class F>
struct Missing;
template <class R, class... A>
struct Missing<R (*)(A...)> {
    static R call(A...) { return R(); }
};

struct Loaded {
    ProjApi api;
    std::string error;
};

template <class F>
void resolve(void* library, const char* name, F& entry, std::string& error)
{
    void* symbol = library != nullptr ? dlsym(library, name) : nullptr;
    if (symbol == nullptr) {
        if (library != nullptr && error.empty())
            error = std::string(VEL_PROJ_LIBRARY ": the function ") + name + " is missing";
        entry = &Missing<F>::call;
        return;
    }
    entry = reinterpret_cast<F>(symbol);
}

Loaded load()
{
    Loaded loaded;
    // Kept loaded for the life of the process: objects made by PROJ may be
    // released during shutdown.
    void* library = dlopen(VEL_PROJ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        loaded.error = std::string("PROJ could not be loaded: ") + (reason != nullptr ? reason : VEL_PROJ_LIBRARY);
    }
    ProjApi& api = loaded.api;
    std::string& error = loaded.error;
    resolve(library, "proj_context_create", api.context_create, error);
    resolve(library, "proj_log_level", api.log_level, error);
    resolve(library, "proj_destroy", api.destroy, error);
    resolve(library, "proj_clone", api.clone, error);
    resolve(library, "proj_create", api.create, error);
    resolve(library, "proj_create_from_wkt", api.create_from_wkt, error);
    resolve(library, "proj_create_from_database", api.create_from_database, error);
    resolve(library, "proj_create_crs_to_crs_from_pj", api.create_crs_to_crs_from_pj, error);
    resolve(library, "proj_normalize_for_visualization", api.normalize_for_visualization, error);
    resolve(library, "proj_string_list_destroy", api.string_list_destroy, error);
    resolve(library, "proj_get_type", api.get_type, error);
    resolve(library, "proj_get_id_code", api.get_id_code, error);
    resolve(library, "proj_get_id_auth_name", api.get_id_auth_name, error);
    resolve(library, "proj_as_wkt", api.as_wkt, error);
    resolve(library, "proj_as_proj_string", api.as_proj_string, error);
    resolve(library, "proj_trans_generic", api.trans_generic, error);
    resolve(library, "proj_list_get_count", api.list_get_count, error);
    resolve(library, "proj_list_get", api.list_get, error);
    resolve(library, "proj_list_destroy", api.list_destroy, error);
    resolve(library, "proj_is_equivalent_to_with_ctx", api.is_equivalent_to_with_ctx, error);
    resolve(library, "proj_is_crs", api.is_crs, error);
    resolve(library, "proj_int_list_destroy", api.int_list_destroy, error);
    resolve(library, "proj_identify", api.identify, error);
    resolve(library, "proj_get_source_crs", api.get_source_crs, error);
    resolve(library, "proj_errno_reset", api.errno_reset, error);
    resolve(library, "proj_crs_get_sub_crs", api.crs_get_sub_crs, error);
    return loaded;
}

const Loaded& loaded()
{
    static const Loaded* const instance = new Loaded(load());
    return *instance;
}

} // namespace

const ProjApi& projApi()
{
    return loaded().api;
}

const std::string& projLoadError()
{
    return loaded().error;
}

} // namespace RefFrame
} // namespace Vel
