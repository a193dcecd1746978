/*
 * Keeps a process-wide table from counted handles to cairo surfaces, with one cairo reference held
 * per entry. Registering adds the entry and its reference, unregistering drops both, and the
 * lookups in either direction leave the reference count alone.
 */
#include <DisplayHost/DeviceSurface.h>

#include <cairo.h>

#include <map>

namespace DisplayHost {

namespace {

// Made on first use. Handles are counted up and never reused, so a handle
// kept past its unregistration never reaches a later surface.
struct DeviceSurfaceTable {
    std::map<std::intptr_t, cairo_surface_t*> surfaces;
    // Starts at 1 because 0 is the answer for "no surface".
    std::intptr_t next = 1;
};

DeviceSurfaceTable& deviceSurfaceTable()
{
    // Never deleted, so the table still works for calls made while static objects are being
    // destroyed.
    static DeviceSurfaceTable* table = new DeviceSurfaceTable();
    return *table;
}

} // namespace

std::intptr_t DeviceSurface::registerSurface(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return 0;
    DeviceSurfaceTable& table = deviceSurfaceTable();
    const std::intptr_t handle = table.next++;
    table.surfaces[handle] = cairo_surface_reference(surface);
    return handle;
}

bool DeviceSurface::unregisterSurface(std::intptr_t handle)
{
    DeviceSurfaceTable& table = deviceSurfaceTable();
    const auto found = table.surfaces.find(handle);
    if (found == table.surfaces.end())
        return false;
    // This may be the last reference, which frees the surface.
    cairo_surface_destroy(found->second);
    table.surfaces.erase(found);
    return true;
}

cairo_surface_t* DeviceSurface::surfaceOf(std::intptr_t handle)
{
    DeviceSurfaceTable& table = deviceSurfaceTable();
    const auto found = table.surfaces.find(handle);
    return found == table.surfaces.end() ? nullptr : found->second;
}

std::intptr_t DeviceSurface::handleOf(const cairo_surface_t* surface)
{
    if (!surface)
        return 0;
    // Searches in ascending handle order: a surface registered twice, say as 3 and 5, answers 3
    // until 3 is unregistered.
    for (const auto& entry : deviceSurfaceTable().surfaces)
        if (entry.second == surface)
            return entry.first;
    return 0;
}

} // namespace DisplayHost
