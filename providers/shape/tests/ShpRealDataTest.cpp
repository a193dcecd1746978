// Real shapefiles of the shared data: every feature reads, and a copy
// written through the provider reads the same in GDAL's ogrinfo.

#include "ShapeTestSupport.h"

#include "ProviderText.h"

#include <cstdio>
#include <map>

namespace ShapeStoreTests {
namespace {

// Real layers are checked in two ways. The first test reads each layer through the provider and
// compares counts, geometry type and encoding with a table of expected figures. The second copies
// a layer feature by feature into a new one, lets ogrinfo print original and copy, and compares
// the parsed output. Since the two printouts may differ in ring order, ring direction or number
// format without differing in content, geometries are first turned into keys and values are
// compared as numbers where both are numbers. Without ogrinfo the second test is skipped, and
// without the shared data both are.
struct RealLayer {
    const char* stem;
    int features;
    int shapes;  // features that have a shape
    GeometryType type;
    Encoding encoding;
};

// The figures describe the data itself, so changed data needs new figures here. A full pass must
// return the first number of features, a query over the whole extent the second.
const RealLayer REAL_LAYERS[] = {
    {"liechtenstein/roads", 2751, 2751, GeometryType_LineString, Encoding_UTF8},
    {"liechtenstein/waterways", 76, 76, GeometryType_LineString, Encoding_UTF8},
    {"liechtenstein/buildings", 3723, 3723, GeometryType_Polygon, Encoding_UTF8},
    {"liechtenstein/landuse", 180, 180, GeometryType_Polygon, Encoding_UTF8},
    {"liechtenstein/admin", 14, 14, GeometryType_Polygon, Encoding_UTF8},
    {"cadastre-cz/parcely", 644, 644, GeometryType_Polygon, Encoding_ASCII},
    // Two buildings have null shapes: a full pass returns them all the same.
    {"cadastre-cz/budovy", 36, 34, GeometryType_Polygon, Encoding_ASCII},
};

// One feature as ogrinfo prints it: field values by name in their order,
// and the geometry brought to a form that does not depend on the order of
// polygons, of holes or of a ring's direction.
struct OgrFeature {
    std::vector<std::pair<std::string, std::string>> fields;
    // Stays empty for a null shape, for which ogrinfo prints no geometry line.
    std::string geometry;
};

// A WKT list: a leaf holds the text between its parentheses.
struct WktNode {
    std::string text;
    std::vector<WktNode> children;
};

// On entry `at` must stand on a '('; on return it is one past the matching ')', which lets the
// caller go on from there. A comma is skipped once the node has a child, and is otherwise kept as
// part of the leaf's text. So "((0 0,1 1),(2 2,3 3))" gives a root with two children, "0 0,1 1"
// and "2 2,3 3".
WktNode parseWkt(const std::string& wkt, size_t& at)
{
    WktNode node;
    ++at;  // '('
    while (at < wkt.size() && wkt[at] != ')') {
        if (wkt[at] == '(')
            node.children.push_back(parseWkt(wkt, at));
        else if (wkt[at] == ',' && !node.children.empty())
            ++at;
        else
            node.text += wkt[at++];
    }
    ++at;  // ')'
    return node;
}

// Writes the points in both directions and keeps the smaller text, so "0 0,1 0,1 1,0 0" and its
// reverse "0 0,1 1,1 0,0 0" both give "0 0,1 0,1 1,0 0,". The starting point still counts: the
// same ring begun at another vertex has another key.
std::string ringKey(const std::string& ring)
{
    std::vector<std::string> points = splitText(ring, ",");
    std::string forward;
    std::string backward;
    for (size_t i = 0; i < points.size(); ++i) {
        forward += points[i] + ",";
        backward += points[points.size() - 1 - i] + ",";
    }
    return std::min(forward, backward);
}

// The outer ring stays first and the holes are sorted behind it, so an outer ring and a hole that
// change places still give a different key. A node without rings returns early, because
// children[0] is read below.
std::string polygonKey(const WktNode& polygon)
{
    if (polygon.children.empty())
        return "?";
    std::vector<std::string> holes;
    for (size_t i = 1; i < polygon.children.size(); ++i)
        holes.push_back(ringKey(polygon.children[i].text));
    std::sort(holes.begin(), holes.end());
    std::string key = "[" + ringKey(polygon.children[0].text);
    for (const std::string& hole : holes)
        key += "|" + hole;
    return key + "]";
}

// Lines and points keep their text as it is, so their vertex order counts. Both polygon types get
// the same prefix, which makes a MULTIPOLYGON of one part equal to a POLYGON with the same rings.
std::string geometryKey(const std::string& wkt)
{
    const size_t open = wkt.find('(');
    if (open == std::string::npos)
        return wkt;
    const std::string type = wkt.substr(0, wkt.find(' '));
    if (type != "POLYGON" && type != "MULTIPOLYGON")
        return wkt;
    size_t at = open;
    const WktNode root = parseWkt(wkt, at);
    std::vector<std::string> polygons;
    // The root of a POLYGON is the polygon itself, its children being rings; in a MULTIPOLYGON the
    // polygons lie one level deeper.
    if (type == "POLYGON") {
        polygons.push_back(polygonKey(root));
    } else {
        for (const WktNode& polygon : root.children)
            polygons.push_back(polygonKey(polygon));
    }
    std::sort(polygons.begin(), polygons.end());
    std::string key = "polygons";
    for (const std::string& polygon : polygons)
        key += polygon;
    return key;
}

// Appends to `features`, so callers pass an empty list. False means that ogrinfo was not
// configured, did not start or ended with an error.
bool readOgrinfo(const std::string& shpPath, std::vector<OgrFeature>& features)
{
#ifdef VEL_OGRINFO
    const std::string command = std::string(VEL_OGRINFO) + " -ro -al -q '" + shpPath + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string output;
    char buffer[65536];
    size_t read = 0;
    // All output is collected before it is split, since the line of a large geometry can be longer
    // than the buffer.
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    if (pclose(pipe) != 0)
        return false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Starts a new feature; lines before the first one are dropped. The layer name in the
        // parentheses is ignored, as it differs between original and copy.
        if (line.compare(0, 11, "OGRFeature(") == 0) {
            features.emplace_back();
        } else if (!features.empty() && line.compare(0, 2, "  ") == 0) {
            const std::string body = line.substr(2);
            const size_t equals = body.find(" = ");
            const size_t type = body.find(" (");
            // A field line has its type in front of the equals sign: "NAME (String) = Rhein" has "
            // (" at 4 and " = " at 13, giving "NAME" and "Rhein". A geometry such as "POLYGON ((0
            // 0," has no " = " and goes to the other branch.
            if (equals != std::string::npos && type != std::string::npos && type < equals)
                features.back().fields.emplace_back(body.substr(0, type), body.substr(equals + 3));
            else
                features.back().geometry = geometryKey(body);
        }
    }
    return true;
#else
    (void)shpPath;
    (void)features;
    return false;
#endif
}

// Different texts still match if both are numbers to their last character and equal in value, such
// as "12.50" and "12.5". The end pointers rule out empty texts and texts like "12 m".
bool sameValue(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    return endA != a.c_str() && *endA == '\0' && endB != b.c_str() && *endB == '\0' && x == y;
}

class ShpRealDataTest : public ShapeTest {
protected:
    // The real data lies beside the checkout; without it there is nothing to read.
    void SetUp() override
    {
        ShapeTest::SetUp();
        if (!std::filesystem::is_directory(VEL_SHARED_DATA_DIR))
            GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    }

    // Writes every feature of the layer into a new layer made from its
    // schema, through the provider.
    std::string copyThroughProvider(const std::string& sourcePath, const std::string& title)
    {
        ShpDataStore* source = open(sourcePath);
        // ASSERT macros need a function that returns void, so a failure is recorded with EXPECT
        // and reported to the caller as an empty path.
        EXPECT_NE(source, nullptr);
        if (!source)
            return std::string();
        const std::string targetPath = path(title + ".shp");
        EXPECT_TRUE(ShpDataStore::CreateLayer(targetPath.c_str(), source->GetFeatureSchema(),
                                              source->GetSpatialRef(), source->GetRefFrameType()));
        ShpDataStore* target = open(targetPath, true);
        EXPECT_NE(target, nullptr);
        if (!target)
            return std::string();
        // GetNextFeature hands over ownership. This list frees the features when the function
        // returns; the other one holds the plain pointers that the bulk insertion takes.
        std::vector<FeaturePtr> owned;
        StoreCoreVectorT<Feature*> features;
        source->ResetReading();
        while (Feature* feature = source->GetNextFeature()) {
            owned.emplace_back(feature);
            features.push_back(feature);
        }
        target->SetUpdateSpatialIndex(false);
        EXPECT_TRUE(target->InsertFeature(features));
        target->SetUpdateSpatialIndex(true);
        target->ResetReading();
        EXPECT_EQ(target->GetFeatureCount(true), source->GetFeatureCount(true));
        // ogrinfo is a separate process and reads from disk, so the copy has to be complete and
        // closed. Neither store may be used after this.
        closeAll();
        return targetPath;
    }
};

TEST_F(ShpRealDataTest, EveryFeatureOfARealLayerReads)
{
    for (const RealLayer& layer : REAL_LAYERS) {
        ShpDataStore* store = open(copyShared(layer.stem));
        ASSERT_NE(store, nullptr) << layer.stem;
        const FeatureSchema& schema = *store->GetFeatureSchema();
        EXPECT_EQ(schema.GetGeomType(), layer.type) << layer.stem;
        EXPECT_EQ(schema.GetStringEncoding(), layer.encoding) << layer.stem;
        EXPECT_EQ(store->GetFeatureCount(true), layer.features) << layer.stem;
        EXPECT_NE(std::string(store->GetSpatialRef()).find("PROJCS"), std::string::npos) << layer.stem;
        int read = 0;
        int withGeometry = 0;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            ++read;
            // Adds 0 for a null shape and 1 otherwise.
            withGeometry += feature->GetGeometry() != nullptr;
            // The schema counts two fields more than the attribute map holds.
            EXPECT_EQ(feature->Attributemap().size(), schema.GetFieldCount() - 2) << layer.stem;
            Feature::DestroyFeature(feature);
        }
        EXPECT_EQ(read, layer.features) << layer.stem;
        EXPECT_EQ(withGeometry, layer.shapes) << layer.stem;
        // A window as large as the layer's extent must find every feature that has a shape and
        // none without one: 34 of the 36 in budovy.
        const Envelope extent = store->GetExtent(false);
        const GeometryPtr window(extent.toPolygon());
        EXPECT_EQ(static_cast<int>(store->CriteriaQuery(nullptr, window.get(), SpatialOperations_Intersects).size()),
                  layer.shapes)
            << layer.stem;
    }
}

TEST_F(ShpRealDataTest, ACopyReadsTheSameInOgrinfo)
{
#ifndef VEL_OGRINFO
    // Leaves the test here, so the readOgrinfo variant that returns false is not taken for a
    // failure.
    GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed: the cross-check of copies with GDAL is skipped";
#endif
    // The selection has lines and polygons, both encodings, and with budovy also null shapes.
    for (const char* stem : {"liechtenstein/roads", "liechtenstein/buildings", "liechtenstein/admin",
                             "cadastre-cz/parcely", "cadastre-cz/budovy"}) {
        const std::string original = copyShared(stem);
        const std::string copy = copyThroughProvider(original, "copy");
        ASSERT_FALSE(copy.empty()) << stem;
        std::vector<OgrFeature> expected;
        std::vector<OgrFeature> actual;
        ASSERT_TRUE(readOgrinfo(original, expected)) << stem;
        ASSERT_TRUE(readOgrinfo(copy, actual)) << stem;
        // Two empty results would compare as equal, so the original must first have yielded
        // features, fields and a geometry.
        ASSERT_FALSE(expected.empty()) << stem;
        ASSERT_FALSE(expected[0].fields.empty()) << stem;
        ASSERT_FALSE(expected[0].geometry.empty()) << stem;
        // Fatal, because the loop uses the positions of `expected` to index `actual`; the field
        // count below is fatal for the same reason.
        ASSERT_EQ(actual.size(), expected.size()) << stem;
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(actual[i].fields.size(), expected[i].fields.size()) << stem << " feature " << i;
            for (size_t f = 0; f < expected[i].fields.size(); ++f) {
                EXPECT_EQ(actual[i].fields[f].first, expected[i].fields[f].first) << stem;
                EXPECT_TRUE(sameValue(actual[i].fields[f].second, expected[i].fields[f].second))
                    << stem << " feature " << i << " " << expected[i].fields[f].first << ": "
                    << actual[i].fields[f].second << " != " << expected[i].fields[f].second;
            }
            EXPECT_EQ(actual[i].geometry, expected[i].geometry) << stem << " feature " << i;
            // Ends the whole test at the first feature that differs, as one systematic difference
            // would otherwise be reported for thousands of features.
            if (HasFailure())
                return;
        }
        // Each round writes under the same title, so the files have to go before the next layer is
        // created. Removing a file that does not exist is no error.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi"})
            std::filesystem::remove(path(std::string("copy") + extension));
    }
}

}  // namespace
}  // namespace ShapeStoreTests
