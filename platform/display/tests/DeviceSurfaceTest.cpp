/*
 * Checks the surface handles through a whole registration and the code page conversions at their
 * edges. The surface test uses small in-memory image surfaces, so it needs no window or printer.
 * The conversion test has to hold under any data code page, so it finds out by a probe whether
 * that is UTF-8.
 */
#include <DisplayHost/CodePage.h>
#include <DisplayHost/DeviceSurface.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

using DisplayHost::DeviceSurface;

TEST(DeviceSurface, HandlesReachTheirSurfaceUntilUnregisteredAndAreNeverReused)
{
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    const std::intptr_t handle = DeviceSurface::registerSurface(window);
    ASSERT_NE(0, handle);
    cairo_surface_destroy(window); // the registration keeps the surface alive
    EXPECT_EQ(window, DeviceSurface::surfaceOf(handle));
    EXPECT_EQ(handle, DeviceSurface::handleOf(window));
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(DeviceSurface::surfaceOf(handle)));

    EXPECT_TRUE(DeviceSurface::unregisterSurface(handle));
    EXPECT_FALSE(DeviceSurface::unregisterSurface(handle));
    EXPECT_EQ(nullptr, DeviceSurface::surfaceOf(handle));

    // Cairo may place this surface at the address of the one just freed; its handle must differ
    // even so.
    cairo_surface_t* next = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    const std::intptr_t nextHandle = DeviceSurface::registerSurface(next);
    EXPECT_NE(handle, nextHandle);
    EXPECT_TRUE(DeviceSurface::unregisterSurface(nextHandle));
    cairo_surface_destroy(next);

    // For a negative width cairo returns a surface in an error state, not null, so this reaches
    // the status check rather than the null check.
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 4);
    EXPECT_EQ(0, DeviceSurface::registerSurface(broken));
    cairo_surface_destroy(broken);
    EXPECT_EQ(0, DeviceSurface::registerSurface(nullptr));
    EXPECT_EQ(0, DeviceSurface::handleOf(nullptr));
}

TEST(CodePage, NullAndEmptyGiveTheEmptyTextAndUnconvertibleIsReported)
{
    // Filled beforehand so that the empty result shows the call cleared it.
    std::string out = "stale";
    EXPECT_TRUE(DisplayHost::CodePage::localToUtf8(nullptr, out));
    EXPECT_EQ("", out);
    out = "stale";
    EXPECT_TRUE(DisplayHost::CodePage::utf8ToLocal("", out));
    EXPECT_EQ("", out);
    EXPECT_TRUE(DisplayHost::CodePage::utf8ToLocal("plain", out));
    EXPECT_EQ("plain", out);
    // A malformed UTF-8 byte converts to no code page.
    const bool utf8 = DisplayHost::CodePage::utf8ToLocal("\xE5\x8C\x97", out) && out == "\xE5\x8C\x97";
    // The probe comes back byte for byte when the data code page is UTF-8. There the malformed
    // text would be copied unchanged and reported as converted, so the failure is expected only
    // otherwise.
    if (!utf8) {
        EXPECT_FALSE(DisplayHost::CodePage::utf8ToLocal("a\xFF", out));
        EXPECT_EQ("", out);
    }
}
