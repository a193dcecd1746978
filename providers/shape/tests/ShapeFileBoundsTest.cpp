// Headers that claim more than their files hold: opening fails at once with
// a reason naming the file, before anything is allocated for the claim.

#include "ShapeTestSupport.h"

#include <StoreCore/LastError.h>

#include <functional>

namespace ShapeStoreTests {
namespace {

// Bytes from a hexadecimal text.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    // Two digits make one byte, "7f" giving 127; a single digit left at the end is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Overwrites four bytes in place, so at + 4 must lie within the text. It serves the .shx, whose
// header length, offsets and record lengths are big-endian.
void putBigEndian(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// The same for the .dbf, whose record count at byte 4 is little-endian.
void putLittleEndian(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// Writes a small sound layer and lets a test change its bytes on disk. Stores are to be closed
// around a patch, since the file is replaced as a whole.
class ShapeFileBoundsTest : public ShapeTest {
protected:
    // Three points with one integer field.
    std::string writeSet()
    {
        SHPHandle shp = SHPCreate(path("pts.shp").c_str(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(path("pts.dbf").c_str());
        DBFAddField(dbf, "ID", FTInteger, 5, 0);
        for (int i = 0; i < 3; ++i) {
            writeRecord(shp, SHPT_POINT, {{{1.0 * i, 2.0 * i}}});
            DBFWriteIntegerAttribute(dbf, i, 0, i);
        }
        // Closing both handles puts headers and records on disk, which the byte patches depend on.
        DBFClose(dbf);
        SHPClose(shp);
        return path("pts.shp");
    }

    // Loads the file, lets the change edit or resize the bytes in memory and writes them all back.
    void patch(const std::string& name, const std::function<void(std::string&)>& change)
    {
        std::string bytes = readFile(path(name));
        change(bytes);
        writeFile(path(name), bytes);
    }
};

TEST_F(ShapeFileBoundsTest, LyingHeadersFailFastNamingTheFile)
{
    struct Case {
        const char* what;
        const char* file;  // the file the reason names
        std::function<void(std::string&)> change;
        const char* reason;
    };
    // A 65-byte dBASE file whose header claims 2^31-1 records of 11 bytes.
    const std::string lyingDbf = fromHex(
        "037e0c10ffffff7f41000b0000000000000000000000000000000000000000004e414d450000000000000043000000000a000000"
        "0000000000000000000000000d");
    // The .shx has 100 + 3 * 8 = 124 bytes: its length at byte 24, then entry i at 100 + 8 * i
    // with the offset first and the length 4 bytes on. Both count 16-bit words, so 1 << 20 is
    // reported as byte 2097152 and 67 as 134. In the .dbf the count is at byte 4 and the record
    // length at 10 and 11; losing 3 bytes takes the end mark and 2 bytes of the last 6-byte
    // record.
    const std::vector<Case> cases = {
        {"dbf claiming 2^31-1 records", "pts.dbf", [&](std::string& b) { b = lyingDbf; },
         "claims 2147483647 records"},
        {"dbf one record more than it holds", "pts.dbf", [](std::string& b) { putLittleEndian(b, 4, 4); },
         "holds 3 whole records"},
        {"dbf last record cut short", "pts.dbf", [](std::string& b) { b.resize(b.size() - 3); },
         "holds 2 whole records"},
        {"dbf of zero-byte records", "pts.dbf", [](std::string& b) { b[10] = b[11] = 0; }, "records of 0 bytes"},
        {"shx length beyond its file", "pts.shx", [](std::string& b) { putBigEndian(b, 24, 0x7fffffff); },
         "the file of 124 bytes holds 3"},
        {"shx length shorter than a header", "pts.shx", [](std::string& b) { putBigEndian(b, 24, 10); },
         "shorter than the header"},
        {"shx offset past the shp", "pts.shx", [](std::string& b) { putBigEndian(b, 100 + 8, 1 << 20); },
         "entry of record 1 gives a record of 20 bytes at offset 2097152, past the end"},
        {"shx offset inside the shp header", "pts.shx", [](std::string& b) { putBigEndian(b, 100 + 16, 10); },
         "entry of record 2 gives an offset outside the records"},
        {"shx negative length", "pts.shx", [](std::string& b) { putBigEndian(b, 100 + 4, 0xfffffff0u); },
         "entry of record 0 gives a negative length"},
        {"shx length past the shp", "pts.shx", [](std::string& b) { putBigEndian(b, 100 + 20, 1000); },
         "past the end"},
        // Records of 20 bytes at 100, 128 and 156: an entry that points into
        // a record, or gives another length, meets no record header of its
        // length there.
        {"shx offset inside a record", "pts.shx", [](std::string& b) { putBigEndian(b, 100 + 8, 67); },
         "entry of record 1 gives offset 134, where " },
        {"shx length shorter than its record", "pts.shx", [](std::string& b) { putBigEndian(b, 100 + 4, 4); },
         "entry of record 0 gives offset 100, where "},
        // The table and the shapes pair record for record.
        {"dbf with fewer records than shapes", "pts.dbf", [](std::string& b) { putLittleEndian(b, 4, 2); },
         "holds 2 records for the 3 shapes of "},
        {"dbf with more records than shapes", "pts.dbf",
         [](std::string& b) {
             putLittleEndian(b, 4, 4);
             // Six bytes, a blank deletion flag and the five places of ID, go in before the end
             // mark. The table then really holds the 4 records it claims, and the mismatch with
             // the 3 shapes is what remains to be refused.
             b.insert(b.size() - 1, "     3");
         },
         "holds 4 records for the 3 shapes of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's files go, with any index saved beside them, so that no case inherits
        // another's damage.
        closeAll();
        for (const char* extension : {".shp", ".shx", ".dbf", ".rsi"})
            std::remove(path(std::string("pts") + extension).c_str());
        const std::string shp = writeSet();
        // The untouched set must open first; a failure after the patch is then due to the patch.
        ASSERT_EQ(connect(shp)->GetConnectionState(), ConnectionState_Open);
        closeAll();
        patch(c.file, c.change);
        // Empties the last error so that the text read below comes from this connect.
        LastError::clear();
        EXPECT_EQ(connect(shp)->GetConnectionState(), ConnectionState_Busy);
        const std::string reason = LastError::text();
        // The reason must name the layer as well as the file at fault, which is often the .shx or
        // .dbf beside it.
        EXPECT_NE(reason.find("shapefile " + shp + ": cannot be opened: " + path(c.file) + ": "), std::string::npos)
            << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(open(shp), nullptr);
    }
}

TEST_F(ShapeFileBoundsTest, AFileWithoutEndMarkOrWithTrailingBytesOpens)
{
    const std::string shp = writeSet();
    patch("pts.dbf", [](std::string& b) {
        // A failed ASSERT leaves the lambda and not the test, so without the mark no byte is
        // removed and the failure is still recorded.
        ASSERT_EQ(b.back(), '\x1a');
        b.pop_back();
    });
    ShpDataStore* store = open(shp);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(pass(store), (std::vector<int>{0, 1, 2}));
    closeAll();
    // Eight zero bytes have the size of a fourth entry, but the header's length still covers
    // three, so they must not become a record.
    patch("pts.shx", [](std::string& b) { b += std::string(8, '\0'); });
    store = open(shp);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(pass(store), (std::vector<int>{0, 1, 2}));
    closeAll();
    // Records 0 and 1 swapped in the .shp, and their entries with them: the
    // records are out of the order they were written in, yet whole.
    patch("pts.shp", [](std::string& b) { b = b.substr(0, 100) + b.substr(128, 28) + b.substr(100, 28) + b.substr(156); });
    // Each record is 28 bytes long, so record 0 now starts at byte 128, word 64, and record 1 at
    // byte 100, word 50. The lengths in the entries are equal and stay.
    patch("pts.shx", [](std::string& b) {
        putBigEndian(b, 100, 64);
        putBigEndian(b, 108, 50);
    });
    store = open(shp);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(pass(store), (std::vector<int>{0, 1, 2}));
    FeaturePtr second(store->GetFeature(1));
    ASSERT_NE(second, nullptr);
    const Geometry* point = second->GetGeometry();
    ASSERT_NE(point, nullptr);
    // Record 1 was written with x = 1.0. Reading by place in the .shp instead of through the .shx
    // would give record 0's 0.0.
    EXPECT_EQ(static_cast<const Point*>(point)->getX(), 1.0);
}

}  // namespace
}  // namespace ShapeStoreTests
