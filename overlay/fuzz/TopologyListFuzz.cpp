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

    // Columns of that one width, and columns each as wide as its piece (as
    // an export sizes them), take the same pieces.
    std::vector<std::string> cut;
    if (!TopologyStoreFormat::splitIdListText(written, std::vector<int>(pieces.size(), static_cast<int>(width)), cut)
        || cut != pieces)
        fail("columns of one width do not take the pieces cut at that width");
    std::vector<int> widths;
    for (const std::string& piece : pieces)
        widths.push_back(piece.empty() ? 1 : static_cast<int>(piece.size()));
    if (!TopologyStoreFormat::splitIdListText(written, widths, cut) || cut != pieces)
        fail("columns as wide as the pieces do not take the same pieces");
}

// A list text cut into columns of the given widths: every piece within its
// column, one piece per column, the pieces joined the list again.
void checkColumns(const std::string& text, const std::vector<int>& widths)
{
    std::vector<int> values;
    if (!TopologyStoreFormat::parseIdList(text.c_str(), values))
        return;
    std::vector<std::string> pieces;
    if (!TopologyStoreFormat::splitIdListText(text, widths, pieces))
        return;
    if (pieces.size() != widths.size())
        fail("the pieces are not one per column");
    std::vector<int> joined;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].size() > static_cast<std::size_t>(widths[k]))
            fail("a piece is wider than its own column");
        if (!TopologyStoreFormat::parseIdList(pieces[k].c_str(), joined))
            fail("a piece cut to its own column does not read");
    }
    if (joined != values)
        fail("the pieces cut to their own columns do not read to the list");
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
    // Up to four columns of widths from the second to the fifth byte.
    std::vector<int> widths;
    for (std::size_t i = 1; i < size && i < 5; ++i)
        widths.push_back(1 + data[i] % 64);
    if (!widths.empty())
        checkColumns(std::string(reinterpret_cast<const char*>(data), size).c_str(), widths);

    const std::string name(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    TopologyStoreFormat::overflowFieldIndex(name.c_str(), "VL_ARCLIST");
    TopologyStoreFormat::overflowFieldIndex(name.c_str(), "VL_COMID");
    return 0;
}
