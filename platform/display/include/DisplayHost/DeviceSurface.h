#pragma once

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace DisplayHost {

// Device handles of the drawing library's window and printing contexts. The
// host registers a cairo surface it owns (a window's surface, or a PDF or
// PostScript surface for printing) and gets a pointer-sized handle for it;
// contexts made on the handle draw on that surface. The registration takes a
// reference of its own, released by unregisterSurface.
class DeviceSurface {
public:
    // 0 for a null surface or one in an error state.
    static std::intptr_t registerSurface(cairo_surface_t* surface);
    // False for a handle that is not registered.
    static bool unregisterSurface(std::intptr_t handle);
    // Null for a handle that is not registered.
    static cairo_surface_t* surfaceOf(std::intptr_t handle);
    // 0 for a surface that is not registered.
    static std::intptr_t handleOf(const cairo_surface_t* surface);

    DeviceSurface() = delete;
};

} // namespace DisplayHost
