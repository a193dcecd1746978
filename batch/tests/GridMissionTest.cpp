// Mission 23 branch by branch on one small polygon layer: the cells over
// the layer's extent or a grown box, the offset split lines into the line
// output, the graticule mesh, and the refusals (an output element of
// another name, offset lines without an origin, a grid the generator
// cannot make). What each grid holds is tested with its operator.

#include "MissionTestSupport.h"

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

using Vel::StoreCore::LastError;

class GridMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        // One square, 2-12 in x and y.
        makeLayer("area.shp", "area", {{2, 2, "area", "", 10}});
    }

    // The cases share the name grid.shp, so a file left by one case would break the check that a
    // refused case writes nothing, or be read as the next case's result. The error_code overload
    // keeps files that were not written from raising an exception.
    void removeOutputs()
    {
        for (const char* stem : {"grid", "Note"}) {
            for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
                std::error_code ignored;
                std::filesystem::remove(path(stem) + ext, ignored);
            }
        }
    }

    // Joins the envelopes of all the geometries in the layer. An empty layer gives back the
    // default envelope, the same value the table uses for "no extent to check".
    Vel::Geometries::Envelope extentOf(const std::string& file) const
    {
        Vel::Geometries::Envelope all;
        for (const MissionGeometry& geometry : layerGeometries(path(file)))
            all.expandToInclude(geometry->getEnvelope());
        return all;
    }
};

TEST_F(GridMissionTest, EachBranchWritesItsOwnGridOrFailsByName)
{
    // In the first row 5 by 2 cells over the square make 10 features spanning 2 to 12. In the
    // second the box 0,0 to 4,6 grows by 1 on each side to -1,-1 to 5,7, and 2 by 3 cells make 6.
    struct Case {
        const char* label;
        std::string paraIn; // after the Layers element
        std::string paraOut;
        bool succeeds;
        // Zero in a succeeding row means the count is left open and the output must merely hold
        // something. Failing rows do not get as far as this check or the type.
        size_t features;
        Vel::Geometries::GeometryType type;
        Vel::Geometries::Envelope extent; // checked when valid
        // Text that the last error must contain, such as the element at fault. Null in a failing
        // row means that the refusal is checked but not its wording.
        const char* cause;
    } cases[] = {
        {"cells over the layer's extent", "<Grid horize=\"5\" vertical=\"2\"/><Parameter><Mode>false</Mode></Parameter>",
            "<FilePath>grid.shp</FilePath>", true, 10, Vel::Geometries::GeometryType_Polygon,
            Vel::Geometries::Envelope(2, 2, 12, 12), nullptr},
        {"cells over the box grown by the buffer",
            "<Grid horize=\"2\" vertical=\"3\"/><BoundingBox minx=\"0\" miny=\"0\" maxx=\"4\" maxy=\"6\"/>"
            "<Parameter><BufferDistance>1</BufferDistance><Mode>false</Mode></Parameter>",
            "<DataSource><ConnectionString>grid.shp</ConnectionString></DataSource>", true, 6,
            Vel::Geometries::GeometryType_Polygon, Vel::Geometries::Envelope(-1, -1, 5, 7), nullptr},
        {"cells the generator cannot count", "<Parameter><Mode>false</Mode></Parameter>",
            "<FilePath>grid.shp</FilePath>", false, 0, Vel::Geometries::GeometryType_Unknow,
            Vel::Geometries::Envelope(), nullptr},
        {"offset split lines", "<Parameter><OriginPoint x=\"1\" y=\"1\"/><GridIncrement x=\"5\" y=\"5\"/></Parameter>",
            "<FilePath>grid.shp</FilePath>", true, 0, Vel::Geometries::GeometryType_LineString,
            Vel::Geometries::Envelope(), nullptr},
        {"offset split lines without an origin", "<Parameter><GridIncrement x=\"100\"/></Parameter>",
            "<FilePath>grid.shp</FilePath>", false, 0, Vel::Geometries::GeometryType_Unknow,
            Vel::Geometries::Envelope(), "OriginPoint"},
        {"graticule mesh", "<Grid horize=\"2\" vertical=\"2\"/><Parameter><Mode>true</Mode></Parameter>",
            "<FilePath>grid.shp</FilePath>", true, 0, Vel::Geometries::GeometryType_LineString,
            Vel::Geometries::Envelope(), nullptr},
        {"output element of another name", "<Grid horize=\"2\" vertical=\"2\"/><Parameter><Mode>false</Mode></Parameter>",
            "<Note>grid.shp</Note>", false, 0, Vel::Geometries::GeometryType_Unknow, Vel::Geometries::Envelope(),
            "ParaOut/Note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        removeOutputs();
        // An error text left by an earlier case could otherwise satisfy the search for this case's
        // cause.
        LastError::clear();
        // The layer is named without folder or extension, so it is found through dir_, passed as
        // the base of the run. The row's own elements follow Layers inside ParaIn.
        const std::string text = "<Mission id=\"23\" note=\"格网\"><ParaIn><Layers><FilePath>area</FilePath></Layers>"
            + c.paraIn + "</ParaIn><ParaOut>" + c.paraOut + "</ParaOut></Mission>";
        EXPECT_EQ(run(text, dir_), c.succeeds) << LastError::text();
        if (!c.succeeds) {
            // A refused mission must leave no output behind, including the row where the layer is
            // readable but the grid cannot be made.
            EXPECT_FALSE(exists(path("grid.shp")));
            if (c.cause != nullptr) {
                EXPECT_NE(LastError::text().find(c.cause), std::string::npos) << LastError::text();
            }
            continue;
        }
        EXPECT_EQ(layerGeometryType("grid.shp"), c.type);
        const std::vector<MissionGeometry> written = layerGeometries(path("grid.shp"));
        if (c.features > 0) {
            EXPECT_EQ(written.size(), c.features);
        } else {
            EXPECT_FALSE(written.empty());
        }
        // Rows with a default envelope skip this check, since their lines are not tied to a fixed
        // box.
        if (c.extent.isValid()) {
            // The corners are results of floating-point arithmetic, so they are compared within
            // 1e-9 and not for exact equality.
            EXPECT_TRUE(Vel::Geometries::Envelope::Equal2(extentOf("grid.shp"), c.extent, 1e-9));
        }
    }
}

} // namespace
} // namespace MissionTest
