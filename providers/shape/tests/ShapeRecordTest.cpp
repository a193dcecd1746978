// Reading and writing shape records: how rings nest into polygons, the
// other shape types, ring orientation on write, date texts.

#include "ShapeTestSupport.h"

#include "ShapeRecordReader.h"
#include "ShapeRecordWriter.h"

#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <StoreCore/Notes.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <iterator>
#include <set>

namespace ShapeStoreTests {
namespace {

// Builds small shapefiles and attribute tables with shapelib, opens them through the provider's
// store, and checks what comes back, or goes the other way and checks the bytes the store wrote.
// The fixture helpers write a layer, close it, and hand its path to open(), which the base fixture
// supplies. Reading tests compare geometries ring by ring. Writing tests compare against a table
// that shapelib filled with the same values, or look at the raw record through the connection's
// own handle. The tables are compared after both sides have been closed, since the comparison
// reads the files from disk. One test at the end needs no files and checks date texts alone.
class ShapeRecordTest : public ShapeTest {
protected:
    // A layer of the shape type with one record a list of parts, and a
    // table of one column.
    std::string writeLayer(const std::string& name, int shapeType, const std::vector<std::vector<Part>>& records,
                           const std::vector<std::vector<int>>& partTypes = {})
    {
        const std::string shpPath = path(name + ".shp");
        SHPHandle shp = SHPCreate(shpPath.c_str(), shapeType);
        DBFHandle dbf = DBFCreate(path(name + ".dbf").c_str());
        DBFAddField(dbf, "ID", FTInteger, 5, 0);
        for (size_t i = 0; i < records.size(); ++i) {
            // A non-empty partTypes needs one entry per record, since it is indexed by the record
            // number. A record with an empty part list is written as a null shape but still gets
            // its table row, so FIDs and rows stay in step.
            writeRecord(shp, shapeType, records[i], partTypes.empty() ? std::vector<int>() : partTypes[i]);
            DBFWriteIntegerAttribute(dbf, static_cast<int>(i), 0, static_cast<int>(i));
        }
        // Both handles are closed before the path is returned, because shapelib brings the file
        // headers up to date on close and the caller opens the files next.
        DBFClose(dbf);
        SHPClose(shp);
        return shpPath;
    }

    GeometryPtr geometryOf(ShpDataStore* store, int fid)
    {
        // The feature is destroyed when this function returns, so the geometry is cloned to
        // outlive it. An empty result stands both for a record that is not handed out and for a
        // feature without geometry; tests that must tell the two apart call GetFeature themselves.
        FeaturePtr feature(store->GetFeature(fid));
        if (!feature || !feature->GetGeometry())
            return nullptr;
        return GeometryPtr(feature->GetGeometry()->clone());
    }
};

// Side length of a polygon's exterior ring (the rings here are squares).
double side(const Polygon& polygon)
{
    // The envelope's width equals the side because the squares lie along the axes. The one
    // triangle used with it, (0,0) (10,0) (10,10), has a width of 10 as well.
    return polygon.getExteriorRing()->getEnvelope().getWidth();
}

TEST_F(ShapeRecordTest, RingsNestByContainmentWhateverTheirOrientation)
{
    // The same square of side 10 with a hole of side 2, in four variants: both rings
    // counter-clockwise, both clockwise, each ring the reverse of the format's convention, and the
    // convention kept but with the hole stored first. All must give one polygon with one hole, so
    // neither direction nor ring order may decide which ring is the outer one.
    const std::vector<std::vector<Part>> records = {
        {square(0, 0, 10), square(4, 4, 2)},
        {square(0, 0, 10, true), square(4, 4, 2, true)},
        {square(0, 0, 10, false), square(4, 4, 2, true)},
        {square(4, 4, 2), square(0, 0, 10, true)},
    };
    ShpDataStore* store = open(writeLayer("holes", SHPT_POLYGON, records));
    ASSERT_NE(store, nullptr);
    for (int fid = 0; fid < static_cast<int>(records.size()); ++fid) {
        GeometryPtr geometry = geometryOf(store, fid);
        ASSERT_TRUE(geometry) << fid;
        // The type is asserted before the static_cast below, which would be undefined behaviour on
        // another kind of geometry. The other tests keep the same order.
        ASSERT_EQ(geometry->getGeometryType(), GeometryType_Polygon) << fid;
        const Polygon& polygon = static_cast<const Polygon&>(*geometry);
        EXPECT_EQ(side(polygon), 10.0) << fid;
        ASSERT_EQ(polygon.getInteriorRingsCount(), 1u) << fid;
        EXPECT_EQ(polygon.getInteriorRing(0)->getEnvelope().getWidth(), 2.0) << fid;
    }
}

TEST_F(ShapeRecordTest, NestedAndSeparateRingsGiveMultiPolygons)
{
    struct Case {
        const char* what;
        std::vector<Part> rings;
        // Per polygon: exterior side and hole sides.
        std::vector<std::vector<double>> expected;
    };
    // Rings alternate between exterior and hole as they nest: 10 holds 6 as a hole, and 2 inside
    // that hole starts a polygon of its own, giving {10, 6} and {2}. The expected lists fix the
    // order too: of the two disjoint squares, the one of side 4 comes first although it is stored
    // second. The triangle that has its corners on the outer square's corners does not count as a
    // hole, so two polygons of width 10 result.
    const std::vector<Case> cases = {
        {"squares 10, 6 and 2 nested", {square(0, 0, 10), square(2, 2, 6), square(4, 4, 2)}, {{10, 6}, {2}}},
        {"two disjoint squares", {square(0, 0, 2), square(10, 10, 4)}, {{4}, {2}}},
        {"a ring touching the outer one only at vertices",
         {square(0, 0, 10), {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
         {{10}, {10}}},
        {"an island in the hole of a polygon and a second hole",
         {square(0, 0, 20), square(1, 1, 8), square(3, 3, 2), square(11, 11, 3)},
         {{20, 8, 3}, {2}}},
    };
    std::vector<std::vector<Part>> records;
    for (const Case& c : cases)
        records.push_back(c.rings);
    ShpDataStore* store = open(writeLayer("nested", SHPT_POLYGON, records));
    ASSERT_NE(store, nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
        GeometryPtr geometry = geometryOf(store, static_cast<int>(i));
        ASSERT_TRUE(geometry) << cases[i].what;
        ASSERT_EQ(geometry->getGeometryType(), GeometryType_MultiPolygon) << cases[i].what;
        const MultiPolygon& polygons = static_cast<const MultiPolygon&>(*geometry);
        ASSERT_EQ(polygons.getCount(), cases[i].expected.size()) << cases[i].what;
        for (size_t p = 0; p < polygons.getCount(); ++p) {
            const Polygon& polygon = *polygons.getPolygon(p);
            // The exterior side goes first and the holes follow in stored order, the layout of the
            // expected lists, so a hole given to the wrong polygon or in another order fails the
            // comparison.
            std::vector<double> sides = {side(polygon)};
            for (uint64_t h = 0; h < polygon.getInteriorRingsCount(); ++h)
                sides.push_back(polygon.getInteriorRing(h)->getEnvelope().getWidth());
            EXPECT_EQ(sides, cases[i].expected[p]) << cases[i].what << ", polygon " << p;
        }
    }
}

TEST_F(ShapeRecordTest, OtherShapeTypesReadAsTheirGeometries)
{
    // Three multipoint records: one vertex, three vertices, and an empty part list that is written
    // as a null shape. The single vertex must come back as a plain point, the three as a
    // multipoint, and the null shape as no geometry.
    ShpDataStore* points =
        open(writeLayer("multipoints", SHPT_MULTIPOINT, {{{{1, 2}}}, {{{1, 2}, {3, 4}, {5, 6}}}, {}}));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetFeatureSchema()->GetGeomType(), GeometryType_Point);
    EXPECT_EQ(geometryOf(points, 0)->getGeometryType(), GeometryType_Point);
    GeometryPtr three = geometryOf(points, 1);
    ASSERT_EQ(three->getGeometryType(), GeometryType_MultiPoint);
    EXPECT_EQ(static_cast<const MultiPoint&>(*three).getCount(), 3u);
    EXPECT_FALSE(geometryOf(points, 2));

    // One record of two parts with two and three vertices. Each part becomes a line string of its
    // own, and the second is compared vertex by vertex to show that the parts are split at the
    // right index.
    ShpDataStore* arcs = open(writeLayer("arcs", SHPT_ARC, {{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}}}));
    ASSERT_NE(arcs, nullptr);
    GeometryPtr lines = geometryOf(arcs, 0);
    ASSERT_EQ(lines->getGeometryType(), GeometryType_MultiLineString);
    const MultiLineString& multi = static_cast<const MultiLineString&>(*lines);
    ASSERT_EQ(multi.getCount(), 2u);
    EXPECT_EQ(vertices(*multi.getLineString(1)), (Part{{2, 2}, {3, 3}, {4, 4}}));

    // A triangle strip of five vertices gives 5 - 2 = 3 triangles, and the separate outer ring
    // adds one more polygon, hence the count of 4. Triangle 2 uses strip vertices 2, 3 and 4, that
    // is (0,1) (1,1) (0,2), and repeats its first vertex to close the ring.
    ShpDataStore* patches = open(writeLayer("patches", SHPT_MULTIPATCH,
                                            {{{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}, square(5, 5, 1)}},
                                            {{SHPP_TRISTRIP, SHPP_OUTERRING}}));
    ASSERT_NE(patches, nullptr);
    GeometryPtr patch = geometryOf(patches, 0);
    ASSERT_EQ(patch->getGeometryType(), GeometryType_MultiPolygon);
    const MultiPolygon& triangles = static_cast<const MultiPolygon&>(*patch);
    ASSERT_EQ(triangles.getCount(), 4u);
    EXPECT_EQ(vertices(*triangles.getPolygon(2)->getExteriorRing()), (Part{{0, 1}, {1, 1}, {0, 2}, {0, 1}}));
}

// The rings of a polygonal geometry as vertex lists; "none" for null, the
// type number for anything else.
std::string describe(const Geometry* geometry)
{
    // Null is turned into a text of its own so that the absence of a shape can be compared like
    // any other result.
    if (geometry == nullptr)
        return "none";
    std::ostringstream text;
    auto polygon = [&text](const Polygon& p) {
        text << "(";
        // The loop runs one step past the hole count because index 0 stands for the exterior ring
        // and index r for hole r - 1. A polygon with one hole is visited at r = 0 and r = 1.
        for (uint64_t r = 0; r <= p.getInteriorRingsCount(); ++r) {
            const LinearRing* ring = r == 0 ? p.getExteriorRing() : p.getInteriorRing(r - 1);
            text << "[";
            for (const auto& vertex : vertices(*ring))
                text << vertex.first << " " << vertex.second << ",";
            text << "]";
        }
        text << ")";
    };
    if (geometry->getGeometryType() == GeometryType_Polygon) {
        polygon(static_cast<const Polygon&>(*geometry));
    } else if (geometry->getGeometryType() == GeometryType_MultiPolygon) {
        const MultiPolygon& multi = static_cast<const MultiPolygon&>(*geometry);
        for (uint64_t p = 0; p < multi.getCount(); ++p)
            polygon(*multi.getPolygon(p));
    } else {
        text << "type " << geometry->getGeometryType();
    }
    return text.str();
}

// Records read into the handle's reused arrays: damaged records give what
// shapelib's own reading into fresh arrays gives (here no shape), and a
// refused record leaves the next ones readable, whatever the order.
TEST_F(ShapeRecordTest, DamagedRecordsReadAsShapelibReadsThemAndSpareTheOthers)
{
    // Twelve identical records, so a given content offset means the same field in each of them,
    // and every intact record has the same expected text.
    const std::vector<Part> good = {square(0, 0, 10), square(4, 4, 2)};
    const std::vector<std::vector<Part>> records(12, good);
    const std::string shpPath = writeLayer("damaged", SHPT_POLYGON, records);
    // Damage: a field of a record's content set to a value.
    struct Damage {
        int record;
        int offset;  // in the record's content
        int value;
    };
    // A polygon record's content starts with the shape type at 0 and the bounding box at 4, then
    // the part count at 36, the vertex count at 40 and the part starts from 44. With two parts the
    // starts sit at 44 and 48 and the vertices begin at 52. The intact values are 2 parts, 10
    // vertices, and starts 0 and 5; so 100 lies past the vertices, and a second start of 0 does
    // not rise above the first.
    const Damage damages[] = {
        {1, 48, 100},          // the second part starts past the vertices
        {3, 48, 0},            // the part starts do not rise
        {5, 40, 1000},         // more vertices than the record holds
        {7, 36, 0x7fffffff},   // far too many parts
        {8, 36, 0},            // no part at all
        {9, 0, 77},            // a shape type that does not exist
        {10, 44, -1},          // a part starting before the first vertex
    };
    {
        // shapelib is opened here just for its table of record offsets. The enclosing block
        // matters: the stream's destructor flushes and closes the file at its end, before the
        // records are read again below.
        SHPHandle shp = SHPOpen(shpPath.c_str(), "rb");
        ASSERT_NE(shp, nullptr);
        std::fstream file(shpPath, std::ios::binary | std::ios::in | std::ios::out);
        for (const Damage& damage : damages) {
            // The record offset points at the 8-byte record header, so 8 is added to reach the
            // content. Each record takes 8 + 52 + 10 * 16 = 220 bytes after a file header of 100,
            // so record 1 starts at 320 and its second part start lies at 320 + 8 + 48 = 376.
            file.seekp(static_cast<std::streamoff>(shp->panRecOffset[damage.record]) + 8 + damage.offset);
            file.write(reinterpret_cast<const char*>(&damage.value), 4);
        }
        SHPClose(shp);
    }
    // shapelib's own reading, its complaints kept quiet.
    SAHooks quiet;
    // The defaults fill in the file functions first; after that just the error callback is
    // replaced. In the other order the defaults would overwrite it.
    SASetupDefaultHooks(&quiet);
    quiet.Error = [](const char*) {};
    SHPHandle plain = SHPOpenLL(shpPath.c_str(), "rb", &quiet);
    ASSERT_NE(plain, nullptr);
    std::vector<std::string> expected;
    for (int fid = 0; fid < plain->nRecords; ++fid) {
        SHPObject* record = SHPReadObject(plain, fid);
        // A record shapelib cannot read arrives as null and becomes a null geometry, described as
        // "none". The geometry is described after the record has been destroyed, so it must not
        // refer to the record's arrays.
        GeometryPtr geometry(record != nullptr ? ShapeRecordReader::shapeToGeometry(*record) : nullptr);
        SHPDestroyObject(record);
        expected.push_back(describe(geometry.get()));
    }
    SHPClose(plain);
    const std::string intact = describe(GeometryPtr(makePolygon(good)).get());
    // These are the five records the damage list leaves alone. Checking them and the damaged ones
    // first makes sure the reference itself is as assumed before the store is measured against it.
    for (int fid : {0, 2, 4, 6, 11})
        EXPECT_EQ(expected[static_cast<size_t>(fid)], intact) << "record " << fid;
    for (const Damage& damage : damages)
        EXPECT_EQ(expected[static_cast<size_t>(damage.record)], "none") << "record " << damage.record;

    // The layer hands out the intact records and the one without parts (an
    // empty shape); a record shapelib refuses, or of a shape type that does
    // not exist, is passed over and named once in the notes.
    ShpDataStore* store = open(shpPath);
    ASSERT_NE(store, nullptr);
    // Cleared so that the line count below covers just the reads of this test's two passes.
    StoreCore::Notes::clear();
    // The damaged records without number 8: a part count of 0 is a valid empty shape, so that
    // record still yields a feature, one with no geometry.
    const std::set<int> refused = {1, 3, 5, 7, 9, 10};
    // Going through the records in both directions changes what was read just before each one.
    // Record 2 follows refused record 1 on the way up and refused record 3 on the way down, so
    // leftovers in the reused arrays from either neighbour would show.
    for (const bool backwards : {false, true}) {
        for (int k = 0; k < static_cast<int>(records.size()); ++k) {
            const int fid = backwards ? static_cast<int>(records.size()) - 1 - k : k;
            FeaturePtr feature(store->GetFeature(fid));
            if (refused.count(fid) != 0) {
                EXPECT_FALSE(feature) << "record " << fid;
                continue;
            }
            ASSERT_TRUE(feature) << "record " << fid;
            EXPECT_EQ(describe(feature->GetGeometry()), expected[static_cast<size_t>(fid)])
                << "record " << fid << (backwards ? " read backwards" : "");
        }
    }
    // Six refused records are asked for twice each, yet six lines are expected and not twelve. The
    // lines stand in the order of the first refusal, so index 0 is FID 1 and index 4 is FID 9.
    ASSERT_EQ(StoreCore::Notes::lines().size(), refused.size());
    EXPECT_NE(StoreCore::Notes::lines()[0].find("shapefile " + shpPath + ": record FID 1 is not read: its shape record "
                                                 "is damaged"),
              std::string::npos)
        << StoreCore::Notes::lines()[0];
    EXPECT_NE(StoreCore::Notes::lines()[4].find("record FID 9 is not read: shape type 77"), std::string::npos)
        << StoreCore::Notes::lines()[4];
    // A full pass steps over refused records instead of ending at the first one: 12 - 6 = 6
    // features, among them record 8 without a geometry.
    int walked = 0;
    store->ResetReading();
    while (FeaturePtr feature = FeaturePtr(store->GetNextFeature()))
        ++walked;
    EXPECT_EQ(walked, static_cast<int>(records.size() - refused.size()));
}

TEST_F(ShapeRecordTest, WrittenRingsFollowTheFormatsOrientation)
{
    const std::string shpPath = writeLayer("written", SHPT_POLYGON, {});
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    // Exterior counter-clockwise and hole clockwise: the reverse of what
    // the format asks for.
    FeaturePtr feature(Feature::CreateFeature());
    feature->SetGeometry(makePolygon({square(0, 0, 10), square(4, 4, 2, true)}), true);
    // The layer was created without records, so the first insert must return FID 0.
    ASSERT_EQ(store->InsertFeature(feature.get()), 0);
    store->ResetReading();

    // The raw record is read through the connection that open() has just added, because reading
    // through the store would not show the stored ring direction. The connection keeps ownership
    // of the handle, so just the record is destroyed here.
    SHPObject* record = SHPReadObject(static_cast<SHPHandle>(m_connections.back()->GetSHPInfo()), 0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->nParts, 2);
    auto ringOf = [&](int part) {
        GeoVectorT<Point> points;
        // A part ends where the next one starts, and the last part ends at the vertex count. With
        // two squares the ranges are 0 to 5 and 5 to 10.
        const int end = part + 1 < record->nParts ? record->panPartStart[part + 1] : record->nVertices;
        for (int i = record->panPartStart[part]; i < end; ++i)
            points.push_back(Point(record->padfX[i], record->padfY[i]));
        return GeometryPtr(GeometryFactory::createLinearRing(points));
    };
    // The format wants exterior rings clockwise and holes counter-clockwise, so both rings must
    // have been turned round on writing.
    EXPECT_TRUE(static_cast<LinearRing&>(*ringOf(0)).isClockwise());
    EXPECT_TRUE(static_cast<LinearRing&>(*ringOf(1)).isCounterclockwise());
    SHPDestroyObject(record);

    GeometryPtr back = geometryOf(store, 0);
    ASSERT_EQ(back->getGeometryType(), GeometryType_Polygon);
    EXPECT_EQ(static_cast<const Polygon&>(*back).getInteriorRingsCount(), 1u);
}

TEST_F(ShapeRecordTest, NumbersAreWrittenAsShapelibWritesThem)
{
    // Each value into numeric columns of several widths and decimals, once
    // through the store and once through shapelib itself: the tables hold
    // the same bytes (rounding of ties, -0, numbers too wide, not-a-number).
    const double values[] = {0.0, -0.0, 1.0 / 3.0, -2.5, 2.5, 0.5e-6, 1.5e-6, 0.1 + 0.2, 1234567.8912345,
                             -987654.0000005, 123456789012.5, 1e15, 1e300, std::nan(""), -1e-9};
    const std::pair<int, int> columns[] = {{24, 6}, {19, 11}, {10, 3}, {12, 0}, {6, 0}, {33, 15}};
    const int count = static_cast<int>(std::size(values));
    // Both tables get the same columns and row count. The store's table is first filled with 7.0,
    // a number that is not among the test values, so a cell the update failed to write cannot
    // match by chance.
    for (const std::string name : {"ours", "shapelib"}) {
        DBFHandle dbf = DBFCreate(path(name + ".dbf").c_str());
        for (size_t c = 0; c < std::size(columns); ++c)
            DBFAddField(dbf, ("V" + std::to_string(c)).c_str(), FTDouble, columns[c].first, columns[c].second);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < static_cast<int>(std::size(columns)); ++c)
                DBFWriteDoubleAttribute(dbf, i, c, name == "ours" ? 7.0 : values[i]);
        DBFClose(dbf);
    }
    // Just the ".dbf" has been created under this name; the store is expected to open for update
    // on a table that has no ".shp" beside it.
    ShpDataStore* store = open(path("ours.shp"), true);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < count; ++i) {
        FeaturePtr feature(store->GetFeature(i));
        // Key 0 is the FID column, so table column c has attribute key c + 1.
        for (int c = 0; c < static_cast<int>(std::size(columns)); ++c)
            feature->ChangeAttribute(c + 1, Variant(values[i]));
        EXPECT_TRUE(store->UpdateFeature(feature.get())) << i;
    }
    // The table is read from disk next, so the store has to be closed first. The store pointer
    // must not be used after this.
    closeAll();
    // The headers differ only in what the table was last written with.
    const size_t header = 32 + 32 * std::size(columns) + 1;
    const std::string ours = readFile(path("ours.dbf"));
    const std::string theirs = readFile(path("shapelib.dbf"));
    ASSERT_EQ(ours.size(), theirs.size());
    for (int i = 0; i < count; ++i) {
        // The extra byte taken off is the end-of-file mark. A row is the deletion flag plus the
        // column widths, 1 + 24 + 19 + 10 + 12 + 6 + 33 = 105 bytes, so the comparison covers the
        // flag and all six cells.
        const size_t width = (ours.size() - header - 1) / static_cast<size_t>(count);
        EXPECT_EQ(ours.substr(header + i * width, width), theirs.substr(header + i * width, width)) << values[i];
    }
}

TEST_F(ShapeRecordTest, AppendedRecordsHoldTheBytesShapelibWrites)
{
    // Wide records (three text columns of 254 characters and a number)
    // appended through the store, values left out now and then, earlier
    // records rewritten and read between the appends: the table holds the
    // bytes shapelib writes for the same values in the same order, the
    // end-of-file mark included.
    const int count = 40;
    // For each record exactly one of the three columns is empty, column 0 for record 0, column 2
    // for record 1, and so on. Lengths grow from 10 to 10 + 6 * 39 = 244, so the longest text
    // still fits the 254 characters of a column.
    auto textOf = [](int record, int column) {
        return (record + column) % 3 == 0 ? std::string()
                                          : std::string(static_cast<size_t>(10 + 6 * record), "abc"[column]);
    };
    auto makeTable = [&](const std::string& name) {
        DBFHandle dbf = DBFCreate(path(name + ".dbf").c_str());
        for (const char* column : {"A", "B", "C"})
            DBFAddField(dbf, column, FTString, 254, 0);
        DBFAddField(dbf, "N", FTInteger, 9, 0);
        return dbf;
    };
    SHPClose(SHPCreate(path("ours.shp").c_str(), SHPT_POINT));
    // The store's table is closed empty before the store opens it, while the reference table stays
    // open and is filled alongside in the loop.
    DBFClose(makeTable("ours"));
    DBFHandle theirs = makeTable("theirs");
    ShpDataStore* store = open(path("ours.shp"), true);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < count; ++i) {
        FeaturePtr feature(Feature::CreateFeature());
        feature->SetGeometry(GeometryFactory::createPoint(Point(i, i)), true);
        for (int c = 0; c < 3; ++c) {
            const std::string text = textOf(i, c);
            // An empty text is not set on either side, so the cell must hold whatever shapelib
            // puts into a new record's unwritten cells.
            if (!text.empty()) {
                feature->ChangeAttribute(c + 1, Variant(text.c_str()));
                DBFWriteStringAttribute(theirs, i, c, text.c_str());
            }
        }
        feature->ChangeAttribute(4, Variant(i));
        DBFWriteIntegerAttribute(theirs, i, 3, i);
        ASSERT_EQ(store->InsertFeature(feature.get()), i);
        // Happens at i = 6, 13, 20, 27 and 34 and rewrites records 3, 6, 10, 13 and 17. Record 3
        // had no text in the first column, while record 10 had 70 characters there, so the nine
        // letters of the new text must also clear the rest of the old one.
        if (i % 7 == 6) {
            FeaturePtr earlier(store->GetFeature(i / 2));
            ASSERT_NE(earlier, nullptr);
            earlier->ChangeAttribute(1, Variant("rewritten"));
            EXPECT_TRUE(store->UpdateFeature(earlier.get())) << i;
            DBFWriteStringAttribute(theirs, i / 2, 0, "rewritten");
        }
        // Reading the previous record moves the store away from the one just appended; the next
        // append must still land at the end with the right bytes.
        if (i % 5 == 4) {
            FeaturePtr read(store->GetFeature(i - 1));
            ASSERT_NE(read, nullptr);
        }
    }
    DBFClose(theirs);
    closeAll();
    const size_t header = 32 + 32 * 4 + 1;
    const std::string ours = readFile(path("ours.dbf"));
    const std::string shapelib = readFile(path("theirs.dbf"));
    ASSERT_EQ(ours.size(), shapelib.size());
    // The first four bytes hold the version and the date of the last update, which may differ
    // between the files, so the header comparison is limited to the record count in bytes 4 to 7.
    EXPECT_EQ(ours.substr(4, 4), shapelib.substr(4, 4)); // the record count
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, each 40 * 772 + 1 =
    // 30881 bytes long.
    EXPECT_TRUE(ours.substr(header) == shapelib.substr(header));
    EXPECT_EQ(ours.back(), '\x1a');
}

TEST_F(ShapeRecordTest, GeometriesOfAnotherKindAreRefused)
{
    ShpDataStore* arcs = open(writeLayer("refuse", SHPT_ARC, {}), true);
    ASSERT_NE(arcs, nullptr);
    FeaturePtr polygon(Feature::CreateFeature());
    polygon->SetGeometry(makePolygon({square(0, 0, 1)}), true);
    // Insert reports a refusal as -1. The two counts below, one from the store and one from the
    // shapelib handle, show that nothing was appended before the geometry was turned down.
    EXPECT_EQ(arcs->InsertFeature(polygon.get()), -1);
    FeaturePtr point(Feature::CreateFeature());
    point->SetGeometry(GeometryFactory::createPoint(1, 1), true);
    EXPECT_EQ(arcs->InsertFeature(point.get()), -1);
    EXPECT_EQ(arcs->GetFeatureCount(true), 0);
    EXPECT_EQ(static_cast<SHPHandle>(m_connections.back()->GetSHPInfo())->nRecords, 0);
}

TEST(ShapeRecordDates, DateTextsReadAsTheirParts)
{
    struct Case {
        const char* text;
        int year, month, day, hour, minute;
    };
    // A part that the text does not give stays at -1. Dates are accepted compact or separated,
    // with one- or two-digit months and days, and a time may stand alone. Date and time together
    // are read in the 14-digit form, while the separated form with a space yields no part at all,
    // just like empty or meaningless text.
    const Case cases[] = {
        {"20200501", 2020, 5, 1, -1, -1},
        {"2020/5/1", 2020, 5, 1, -1, -1},
        {"2020-05-01", 2020, 5, 1, -1, -1},
        {"9:5:7", -1, -1, -1, 9, 5},
        {"20200501093000", 2020, 5, 1, 9, 30},
        {"2020-05-01 09:30:00", -1, -1, -1, -1, -1},
        {"", -1, -1, -1, -1, -1},
        {"abc", -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        const DateTime value = ShapeRecordReader::parseDateTime(c.text);
        EXPECT_EQ(value.year, c.year) << c.text;
        EXPECT_EQ(value.month, c.month) << c.text;
        EXPECT_EQ(value.day, c.day) << c.text;
        EXPECT_EQ(value.hour, c.hour) << c.text;
        EXPECT_EQ(value.minute, c.minute) << c.text;
    }
    // The integer casts select the date-only constructor, and those on the next line the time-only
    // one. A lone time is written as hour 09, minute 05 and seconds 7.5 without padding, while
    // whole seconds after a date are padded to 05. A date at exactly midnight is written as the
    // date alone, so its time does not survive as a time.
    EXPECT_EQ(ShapeRecordWriter::dateTimeText(Variant(DateTime(int16_t(2020), int8_t(5), int8_t(1)))), "20200501");
    EXPECT_EQ(ShapeRecordWriter::dateTimeText(Variant(DateTime(int8_t(9), int8_t(5), 7.5f))), "09057.5");
    EXPECT_EQ(ShapeRecordWriter::dateTimeText(Variant(DateTime(2020, 5, 1, 0, 0, 0.0f))), "20200501");
    EXPECT_EQ(ShapeRecordWriter::dateTimeText(Variant(DateTime(2020, 5, 1, 9, 30, 5.0f))), "20200501093005");
}

}  // namespace
}  // namespace ShapeStoreTests
