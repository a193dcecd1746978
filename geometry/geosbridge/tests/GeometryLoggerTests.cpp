/*
 * Runs a geometry logger against the console and against files in a private temporary folder, then
 * checks the exact text or bytes written and the geometries read back. The fixture's helpers
 * configure loggers, hand out paths and compare squares that differ by their x. File tests keep
 * one order of calls: type, storage and path first, then beginLogger, logGeometry and
 * finishLogger, after which a second logger reads the file back following beginRead.
 */
#include "GeosBridgeTestSupport.h"

#include <GeosBridge/GeometryLogger.h>

#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Vel::Geometries;
using Vel::GeosBridge::GeometryLogger;
using namespace GeosBridgeTest;

namespace {

// Releases through GeometryLogger::destroy, the counterpart of create, on each way out of a test,
// a failed ASSERT included.
struct LoggerDeleter
{
    void operator()(GeometryLogger* logger) const { GeometryLogger::destroy(logger); }
};
using LoggerPtr = std::unique_ptr<GeometryLogger, LoggerDeleter>;

GeometryPtr squareAt(double x)
{
    return GeometryPtr(makeSquare(x, 0, 1));
}

class GeometryLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/geosbridge-logger-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // rmdir removes nothing but an empty folder, so each file must have been registered
        // through path() and goes first. For a registered name that was never created, remove
        // fails and the result is ignored.
        for (const std::string& file : created)
            std::remove(file.c_str());
        rmdir(folder.c_str());
    }

    std::string path(const char* name)
    {
        created.push_back(folder + "/" + name);
        return created.back();
    }

    static LoggerPtr fileLogger(const std::string& file, GeometryLogger::StorageType storage)
    {
        LoggerPtr logger(GeometryLogger::create());
        logger->setLoggerType(GeometryLogger::LoggerFile);
        logger->setStorageType(storage);
        logger->setLoggerFile(file.c_str());
        return logger;
    }

    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool exists(const std::string& file)
    {
        struct stat info;
        return stat(file.c_str(), &info) == 0;
    }

    // Reads the whole file back with getAllGeometry.
    static std::vector<GeometryPtr> readAll(const std::string& file, GeometryLogger::StorageType storage)
    {
        LoggerPtr reader = fileLogger(file, storage);
        reader->beginRead();
        GeoVectorT<Geometry*> geometries;
        reader->getAllGeometry(geometries);
        reader->finishRead();
        // getAllGeometry hands back raw pointers that the caller has to free, so they move into
        // owning pointers before the function returns.
        std::vector<GeometryPtr> owned;
        for (Geometry* g : geometries)
            owned.emplace_back(g);
        return owned;
    }

    // Compares in order with a tolerance of 0.0, so coordinates must survive the file unchanged.
    // On a size mismatch ASSERT_EQ leaves this function, which keeps geometries[i] in range, but
    // the calling test carries on.
    static void expectSquares(const std::vector<GeometryPtr>& geometries, std::vector<double> xs)
    {
        ASSERT_EQ(geometries.size(), xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            GeometryPtr expected = squareAt(xs[i]);
            EXPECT_TRUE(Vel::GeosBridge::GeometryAlgo::equalsexact(geometries[i].get(), expected.get(), 0.0))
                << "geometry " << i << ": " << wktOf(geometries[i].get());
        }
    }

    std::string folder;
    std::vector<std::string> created;
};


} // namespace

// No setter is called, so this pins the defaults: console output as WKT, one line per geometry.
// The null pointer must be passed over just like the unusable line.
TEST_F(GeometryLoggerTest, FreshLoggerPrintsWktLines)
{
    LoggerPtr logger(GeometryLogger::create());
    GeometryPtr square = squareAt(3);
    Owned<LineString> oneVertex(makeLine({{1, 1}}));
    ::testing::internal::CaptureStdout();
    logger->logGeometry(square.get());
    logger->logGeometry(oneVertex.get());  // GEOS cannot take it: nothing is written
    logger->logGeometry(nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    GeometryPtr back = fromWkt(out.substr(0, out.size() - 1).c_str());
    EXPECT_TRUE(Vel::GeosBridge::GeometryAlgo::equalsexact(back.get(), square.get(), 0.0));
}

// A path alone does not make a file logger, and a file logger without a path has nothing to open.
// In both cases the calls must pass quietly, and reading must answer null.
TEST_F(GeometryLoggerTest, BeginLoggerOpensNothingWithoutAFileTarget)
{
    const std::string file = path("console.log");
    LoggerPtr console(GeometryLogger::create());
    console->setLoggerFile(file.c_str());
    console->beginLogger();
    console->finishLogger();
    EXPECT_FALSE(exists(file));

    LoggerPtr noPath = fileLogger("", GeometryLogger::StorageWKT);
    noPath->beginLogger();
    GeometryPtr square = squareAt(0);
    noPath->logGeometry(square.get());
    noPath->finishLogger();
    noPath->setLoggerFile(nullptr);
    noPath->beginRead();
    EXPECT_EQ(noPath->getNextGeometry(), nullptr);
}

TEST_F(GeometryLoggerTest, TwoWktRunsInOneFile)
{
    const std::string file = path("runs.wkt");
    for (double x : {0.0, 10.0}) {
        LoggerPtr logger = fileLogger(file, GeometryLogger::StorageWKT);
        logger->beginLogger();
        GeometryPtr a = squareAt(x);
        GeometryPtr b = squareAt(x + 1);
        Owned<LineString> oneVertex(makeLine({{1, 1}}));
        logger->logGeometry(a.get());
        logger->logGeometry(oneVertex.get());  // writes no line at all
        logger->logGeometry(b.get());
        logger->finishLogger();
    }
    const std::string text = contents(file);
    EXPECT_EQ(text.rfind("version:1.000000\n", 0), 0u);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
        ++count;
    // Two runs of one header and two squares: 2 * (1 + 2) = 6.
    EXPECT_EQ(count, 6);

    expectSquares(readAll(file, GeometryLogger::StorageWKT), {0, 1, 10, 11});

    // getNextGeometry stops at the second run's header line.
    LoggerPtr reader = fileLogger(file, GeometryLogger::StorageWKT);
    reader->beginRead();
    std::vector<GeometryPtr> read;
    while (Geometry* g = reader->getNextGeometry())
        read.emplace_back(g);
    reader->finishRead();
    expectSquares(read, {0, 1});
}

// The layout is an 8-byte version, a 4-byte length before each WKB record, and a 4-byte end mark.
// The 93 bytes are 1 for the byte order, 4 each for the type, the ring count and the point count,
// and 5 points of 16 bytes: 13 + 80.
TEST_F(GeometryLoggerTest, WkbFileIsLittleEndian)
{
    const std::string file = path("one.wkb");
    LoggerPtr logger = fileLogger(file, GeometryLogger::StorageWKB);
    logger->beginLogger();
    GeometryPtr square = squareAt(0);
    logger->logGeometry(square.get());
    logger->finishLogger();

    const std::string bytes = contents(file);
    // The explicit lengths are needed because the bytes contain zeros, at which a plain literal
    // would end.
    const std::string version("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);  // 1.0
    const std::string length("\x5D\x00\x00\x00", 4);                    // 93 bytes of WKB
    const std::string end("\xFF\xFF\xFF\xFF", 4);
    ASSERT_EQ(bytes.size(), 8u + 4 + 93 + 4);
    EXPECT_EQ(bytes.substr(0, 8), version);
    EXPECT_EQ(bytes.substr(8, 4), length);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), end);
    // Four FF bytes read as a signed 32-bit value give -1, which cannot be a length, so the end
    // mark is distinct from a record.
    EXPECT_EQ(GeometryLogger::convertString2Int32(end.data()), -1);
    EXPECT_EQ(GeometryLogger::convertString2Int32(length.data()), 93);
}

// Both runs must end up as one log: the second drops the first run's end record and adds no
// header, giving 8 + 4 * 97 + 4 = 400 bytes. The null entry in each batch leaves no record.
TEST_F(GeometryLoggerTest, WkbRunIntoAnExistingLogIsAppended)
{
    const std::string file = path("runs.wkb");
    for (double x : {0.0, 10.0}) {
        LoggerPtr logger = fileLogger(file, GeometryLogger::StorageWKB);
        logger->beginLogger();
        GeoVectorT<const Geometry*> batch;
        GeometryPtr a = squareAt(x);
        GeometryPtr b = squareAt(x + 1);
        batch.push_back(a.get());
        batch.push_back(nullptr);
        batch.push_back(b.get());
        logger->logGeometry(batch);
        logger->finishLogger();
    }
    expectSquares(readAll(file, GeometryLogger::StorageWKB), {0, 1, 10, 11});
    // One header, four records, one end record.
    EXPECT_EQ(contents(file).size(), 8u + 4 * (4 + 93) + 4);

    // A file that is not a WKB log is left as it was.
    const std::string other = path("other.bin");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the logger opens it.
    std::ofstream(other, std::ios::binary) << "not a log";
    LoggerPtr logger = fileLogger(other, GeometryLogger::StorageWKB);
    logger->beginLogger();
    GeometryPtr square = squareAt(0);
    logger->logGeometry(square.get());
    logger->finishLogger();
    EXPECT_EQ(contents(other), "not a log");
}

TEST_F(GeometryLoggerTest, WkbFileWithoutEndRecordReadsEveryCompleteRecord)
{
    const std::string file = path("torn.wkb");
    {
        LoggerPtr logger = fileLogger(file, GeometryLogger::StorageWKB);
        logger->beginLogger();
        for (double x : {0.0, 1.0, 2.0}) {
            GeometryPtr g = squareAt(x);
            logger->logGeometry(g.get());
        }
        logger->finishLogger();
    }
    // Cut the end record and half of the last record.
    const std::string whole = contents(file);
    // The whole file is 8 + 3 * 97 + 4 = 303 bytes and the cut falls at 249. Two full records end
    // at 202, so 47 bytes of the third remain: its length, which promises 93, and 43 bytes of WKB.
    const std::size_t cut = whole.size() - 4 - 50;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
    expectSquares(readAll(file, GeometryLogger::StorageWKB), {0, 1});

    LoggerPtr reader = fileLogger(file, GeometryLogger::StorageWKB);
    reader->beginRead();
    std::vector<GeometryPtr> read;
    while (Geometry* g = reader->getNextGeometry())
        read.emplace_back(g);
    expectSquares(read, {0, 1});

    // A new run continues after the last complete record.
    LoggerPtr logger = fileLogger(file, GeometryLogger::StorageWKB);
    // The 47 torn bytes must not stay in front of the new record, or the length among them would
    // take in bytes of that record. The square at 2 is lost, and the one at 5 follows the one at
    // 1.
    logger->beginLogger();
    GeometryPtr g = squareAt(5);
    logger->logGeometry(g.get());
    logger->finishLogger();
    expectSquares(readAll(file, GeometryLogger::StorageWKB), {0, 1, 5});
}

TEST_F(GeometryLoggerTest, DestructorEndsTheRunAndCopiesOwnNoFiles)
{
    const std::string file = path("owned.wkb");
    LoggerPtr logger = fileLogger(file, GeometryLogger::StorageWKB);
    logger->beginLogger();
    GeometryPtr a = squareAt(0);
    logger->logGeometry(a.get());
    {
        // Both copies end with this inner scope, before b is logged, so their destructors are
        // tested too: if one of them ended the original's run, the square at 1 would not come
        // back. A write by a copy would show as a square at 100.
        GeometryLogger copy(*logger);
        GeometryPtr stray = squareAt(100);
        copy.logGeometry(stray.get());  // the copy has no open file: nothing is written
        copy.finishLogger();            // and closes nothing of the original
        GeometryLogger assigned;
        assigned = *logger;
        assigned.logGeometry(stray.get());
    }
    GeometryPtr b = squareAt(1);
    logger->logGeometry(b.get());
    logger.reset();  // no finishLogger: the destructor ends the run

    const std::string bytes = contents(file);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\xFF\xFF\xFF\xFF", 4));
    expectSquares(readAll(file, GeometryLogger::StorageWKB), {0, 1});
}

TEST_F(GeometryLoggerTest, LongLinesAreReadWhole)
{
    // A line of more than 10,240,000 characters: the padding is white space
    // inside the WKT, so the line parses only when it is read whole.
    const std::string file = path("long.wkt");
    {
        std::ofstream out(file, std::ios::binary);
        out << "version:1.000000\n";
        out << "LINESTRING (0 0," << std::string(10300000, ' ') << "3 4)\n";
        // A short line after the long one shows that the reader stands at the right place once the
        // long line is consumed.
        out << "POINT (7 8)\n";
    }
    std::vector<GeometryPtr> read = readAll(file, GeometryLogger::StorageWKT);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(sameGeometry(read[0].get(), "LINESTRING (0 0, 3 4)"));
    EXPECT_TRUE(sameGeometry(read[1].get(), "POINT (7 8)"));
}

TEST_F(GeometryLoggerTest, BlockFormOnTheConsole)
{
    Owned<Polygon> polygon(makeSquare(0, 0, 2));
    polygon->addInteriorRing(makeRing({{0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 0.5}}), true);
    Owned<MultiPoint> points(GeometryFactory::createMultiPoint());
    points->addPoint(1, 2);
    LoggerPtr logger(GeometryLogger::create());
    logger->setStorageType(GeometryLogger::StorageText);
    ::testing::internal::CaptureStdout();
    logger->logGeometry(polygon.get());
    logger->logGeometry(points.get());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Polygon_Start:\n"
              "ExteriorRing_Start:\n"
              "0   0.000000 0.000000  \n"
              "1   2.000000 0.000000  \n"
              "2   2.000000 2.000000  \n"
              "3   0.000000 2.000000  \n"
              "4   0.000000 0.000000  \n"
              "ExteriorRing_End:\n"
              "InteriorRing_Start:\n"
              "0   0.500000 0.500000  \n"
              "1   1.000000 0.500000  \n"
              "2   1.000000 1.000000  \n"
              "3   0.500000 0.500000  \n"
              "InteriorRing_End:\n"
              "Polygon_End:\n"
              "\n"
              "MultiPoint_Start:\n"
              "Point_Start:0\n"
              "1.000000 2.000000  \n"
              "Point_End:0\n"
              "MultiPoint_End:\n");
}

// The block form starts with the same version line as the WKT form, so the header does not tell
// them apart. The WKT reader has to pass over the block lines and return an empty list.
TEST_F(GeometryLoggerTest, BlockFormFileIsSkippedByWktReaders)
{
    const std::string file = path("blocks.txt");
    LoggerPtr logger = fileLogger(file, GeometryLogger::StorageText);
    logger->beginLogger();
    Owned<MultiPolygon> polygons(GeometryFactory::createMultiPolygon());
    polygons->addPolygon(makeSquare(0, 0, 1), true);
    const Point point(4, 5);
    logger->logGeometry(polygons.get());
    logger->logGeometry(&point);
    logger->finishLogger();
    const std::string text = contents(file);
    EXPECT_EQ(text.rfind("version:1.000000\nMultiPolygon_Start:\nPolygon_Start:0\nExteriorRing_Start:\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("MultiPolygon_End:\n\nPoint_Start:\n4.000000 5.000000  \nPoint_End:\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(readAll(file, GeometryLogger::StorageWKT).empty());
}
