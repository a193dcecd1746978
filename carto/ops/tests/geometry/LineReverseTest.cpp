/*
 * Runs LineReverse over small hand-made line layers and checks which lines come out turned. A
 * table drives the main test: each case builds its own source, reference and output layers, runs
 * the operator, closes the output and reads the shapefile back through OGR. Results are reduced to
 * strings of name, first vertex and vertex count, so a turned line shows by its changed start. A
 * second test expects a refusal when the source or the output layer is not set.
 */
#include <CartoOps/geometry/LineReverse.h>

#include "GeometryOpsTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

struct ReverseLine {
    const char* name;
    const char* wkt;
};

struct ReverseCase {
    const char* what;
    std::vector<ReverseLine> lines;
    // Reference lines; an empty list sets no reference layer.
    std::vector<const char*> references;
    // Chooses the side that causes a turn: set, a reference to the left of the line's direction
    // reverses it; clear, one to the right does. For a line running east, left is north.
    bool leftReverse;
    // Features the caller reads before the run.
    int readBefore;
    // Per output feature: its name, first vertex and vertex count.
    std::vector<std::string> expected;
};

class LineReverseTest : public LayerFolderTest {
protected:
    // "name x y/n": the feature's name, its first vertex and vertex count.
    std::vector<std::string> lineStarts(const std::string& file)
    {
        std::vector<std::string> out;
        forEachOgrFeature(path(file), [&](OGRFeatureH feature) {
            OGRGeometryH line = OGR_F_GetGeometryRef(feature);
            const int nameIndex = OGR_F_GetFieldIndex(feature, "name");
            std::string text = OGR_F_GetFieldAsString(feature, nameIndex);
            // wkbFlatten drops the Z and M variants of the type, so a line with heights still
            // counts as a line. A multi-line does not, which makes the table insist on separate
            // output features for its parts.
            if (line == nullptr || wkbFlatten(OGR_G_GetGeometryType(line)) != wkbLineString) {
                out.push_back(text + " not a line");
                return;
            }
            out.push_back(text + " " + shortNumber(OGR_G_GetX(line, 0)) + " " + shortNumber(OGR_G_GetY(line, 0)) + "/"
                + std::to_string(OGR_G_GetPointCount(line)));
        });
        return out;
    }
};

} // namespace

TEST_F(LineReverseTest, LinesTurnBySideOfTheirNearestReference)
{
    // Starts at 0 0 when kept and at 20 0 when reversed. With references 1 to the south and 3 to
    // the north and the flag set, the southern one is nearer and lies on the right, so the
    // expected start stays 0 0.
    const char* east = "LINESTRING (0 0, 10 0, 20 0)";
    const std::vector<ReverseCase> cases{
        {"without references every line string comes out reversed, one feature each",
            {{"a", east}, {"m", "MULTILINESTRING ((0 5, 5 5), (0 9, 3 9, 6 9))"}}, {}, true, 0,
            {"a 20 0/3", "m 5 5/2", "m 6 9/3"}},
        {"no reference within the distance: unchanged", {{"a", east}}, {"LINESTRING (0 50, 10 50)"}, true, 0,
            {"a 0 0/3"}},
        {"a reference on the extension of the first segment keeps the direction", {{"a", east}},
            {"LINESTRING (-8 0, -3 0)"}, true, 0, {"a 0 0/3"}},
        {"flag set, reference to the north: reversed", {{"a", east}}, {"LINESTRING (-5 2, 5 2)"}, true, 0,
            {"a 20 0/3"}},
        {"flag set, reference to the south: kept", {{"a", east}}, {"LINESTRING (-5 -2, 5 -2)"}, true, 0,
            {"a 0 0/3"}},
        {"flag clear, reference to the south: reversed", {{"a", east}}, {"LINESTRING (-5 -2, 5 -2)"}, false, 0,
            {"a 20 0/3"}},
        {"the nearer of two references decides", {{"a", east}},
            {"LINESTRING (-5 -1, 5 -1)", "LINESTRING (-5 3, 5 3)"}, true, 0, {"a 0 0/3"}},
        {"a two-part multi-line without a reference near gives two features",
            {{"m", "MULTILINESTRING ((0 5, 5 5), (0 9, 3 9, 6 9))"}}, {"LINESTRING (100 100, 110 100)"}, true, 0,
            {"m 0 5/2", "m 0 9/3"}},
        {"a source the caller has read is still read from its first feature",
            {{"a", east}, {"b", "LINESTRING (0 30, 5 30)"}}, {}, true, 2, {"a 20 0/3", "b 5 30/2"}},
    };
    int index = 0;
    for (const ReverseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A prefix per case gives it files of its own, so no case reads layers left by another.
        const std::string prefix = "rev" + std::to_string(index++);
        StorePtr lines = namedLayer(prefix + "lines", Geometries::GeometryType_LineString);
        for (const ReverseLine& line : c.lines)
            add(lines.get(), line.name, 0, Vel::GeosBridge::GeometryAlgo::geometryFromWKT(line.wkt));
        StorePtr references = namedLayer(prefix + "refs", Geometries::GeometryType_LineString);
        for (const char* reference : c.references)
            add(references.get(), "ref", 0, Vel::GeosBridge::GeometryAlgo::geometryFromWKT(reference));
        StorePtr output = resultLike(lines.get(), prefix + "out");
        lines->ResetReading();
        // Moves the read position on before the run. In the last case both features are consumed,
        // so an operator that didn't rewind would find none. The caller owns the features it reads
        // and gives them back.
        for (int i = 0; i < c.readBefore; ++i)
            StoreCore::Feature::DestroyFeature(lines->GetNextFeature());
        LineReverse* op = LineReverse::create();
        op->setMainLine(lines.get());
        if (!c.references.empty())
            op->addRefLine(references.get());
        // A null reference has to be ignored. In the cases with an empty list it is the sole call,
        // and the result must still be that of having no references.
        op->addRefLine(nullptr);
        op->setOutputMainLine(output.get());
        op->setIsLeftReverse(c.leftReverse);
        // References 1 to 3 units from the line are within reach, the one 50 units off is not.
        op->setMaxDistance(10.0);
        EXPECT_TRUE(op->reverseLine()) << StoreCore::LastError::text();
        LineReverse::destroy(op);
        // destroy also resets the caller's pointer.
        EXPECT_EQ(nullptr, op);
        // The store is closed before OGR opens the same file.
        output.reset();
        EXPECT_EQ(c.expected, lineStarts(prefix + "out.shp"));
    }
}

TEST_F(LineReverseTest, RefusesMissingLayers)
{
    StorePtr lines = namedLayer("lonelylines", Geometries::GeometryType_LineString);
    // One layer serves both halves: here as the source without an output, below as the output
    // without a source.
    LineReverse noOutput;
    noOutput.setMainLine(lines.get());
    EXPECT_FALSE(noOutput.reverseLine());
    LineReverse noMain;
    noMain.setOutputMainLine(lines.get());
    EXPECT_FALSE(noMain.reverseLine());
}
