// libFuzzer target for the text and BLOB forms of the topology's id lists
// (TopologyStoreFormat). The input is read as a BLOB list and as a list
// text; whatever reads must write back to a text that reads to the same
// numbers, and the pieces a text column holds (overflow columns) must read,
// joined again, to the same numbers too.

#include <OverlayOps/TopologyStoreFormat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Vel::OverlayOps::TopologyStoreFormat;

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkText(const std::string& text, std::size_t width)
{
    std::vector<int> values;
    if (!TopologyStoreFormat::parseIdList(text.c_str(), values))
        return;
    const std::string written = TopologyStoreFormat::formatIdList(values);
    std::vector<int> again;
    if (!TopologyStoreFormat::parseIdList(written.c_str(), again) || again != values)
        fail("a list does not read back from the text it writes");

    const std::vector<unsigned char> blob = TopologyStoreFormat::encodeIdListBlob(written);
    std::string decoded;
    if (!TopologyStoreFormat::decodeIdListBlob(blob.data(), blob.size(), decoded) || decoded != written)
        fail("a list text does not read back from the BLOB it writes");

    std::vector<std::string> pieces;
    const std::size_t columns = TopologyStoreFormat::idListColumnCount(written, width);
    if (!TopologyStoreFormat::splitIdListText(written, width, pieces)) {
        if (columns != 0)
            fail("a list that does not split has a column count");
        return;
    }
    std::vector<int> joined;
    for (const std::string& piece : pieces) {
        if (piece.size() > width)
            fail("a piece is wider than its column");
        if (!TopologyStoreFormat::parseIdList(piece.c_str(), joined))
            fail("a piece of a list does not read");
    }
    if (joined != values)
        fail("the pieces of a list do not read to the list");
    if (columns != (pieces.empty() ? 1 : pieces.size()))
        fail("the column count differs from the pieces");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string blobText;
    TopologyStoreFormat::decodeIdListBlob(data, size, blobText);
    // Column widths from a few characters up to the dBASE width.
    const std::size_t width = size > 0 ? 4 + data[0] % (TopologyStoreFormat::kFolderListWidth - 3) : 255;
    checkText(blobText, width);
    checkText(std::string(reinterpret_cast<const char*>(data), size).c_str(), width);

    const std::string name(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    TopologyStoreFormat::overflowFieldIndex(name.c_str(), "VL_ARCLIST");
    TopologyStoreFormat::overflowFieldIndex(name.c_str(), "VL_COMID");
    return 0;
}
