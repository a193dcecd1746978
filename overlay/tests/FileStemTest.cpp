// The file stem of a path.

#include <OverlayOps/FileStem.h>

#include <gtest/gtest.h>

namespace {

TEST(FileStemTest, StemOfPathsWithEitherSeparator)
{
    struct Case {
        const char* path;
        const char* stem;
    };
    const Case cases[] = {
        {"D:\\maps\\roads.shp", "roads"},
        {"D:\\maps\\a.tar.gz", "a.tar"},
        {"D:\\maps.2\\roads", "roads"},
        {"D:\\maps\\", ""},
        {"/data/maps/roads.shp", "roads"},
        {"/data/maps.2/roads", "roads"},
        {"/data/maps/", ""},
        {"maps/a.tar.gz", "a.tar"},
        {"maps\\sub/roads.shp", "roads"},
        {"maps/sub\\roads.shp", "roads"},
        // A path without any separator is a file name of its own.
        {"roads.shp", "roads"},
        {"out", "out"},
        {"D:", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vel::OverlayOps::getFileStem(c.path), c.stem) << c.path;
    EXPECT_EQ(Vel::OverlayOps::getFileStem(static_cast<const char*>(nullptr)), "");
}

} // namespace
