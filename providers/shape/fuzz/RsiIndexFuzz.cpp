// libFuzzer target for the ".rsi" index file form (Algorithm::RTree<int>,
// the tree the shapefile provider keeps beside a layer). Any bytes must be
// refused or loaded into a tree that can be searched and that saves to a
// file which loads back to the same entries.

#include <Algorithm/index/RTree.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<int> everything(Vel::Algorithm::RTree<int>& tree)
{
    const double low[2] = {-DBL_MAX, -DBL_MAX};
    const double high[2] = {DBL_MAX, DBL_MAX};
    std::vector<int> ids = tree.searchRect(low, high);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (in == nullptr)
        return 0;
    Vel::Algorithm::RTree<int> tree;
    const bool loaded = tree.load(in);
    std::fclose(in);
    if (!loaded)
        return 0;
    const std::vector<int> ids = everything(tree);
    const double corner[2] = {0, 0};
    tree.searchRect(corner, corner);

    char* saved = nullptr;
    size_t savedSize = 0;
    FILE* out = open_memstream(&saved, &savedSize);
    if (out == nullptr)
        return 0;
    const bool written = tree.save(out);
    std::fclose(out);
    if (!written) {
        std::free(saved);
        return 0;
    }
    FILE* again = fmemopen(saved, savedSize, "rb");
    Vel::Algorithm::RTree<int> copy;
    const bool reloaded = again != nullptr && copy.load(again);
    if (again != nullptr)
        std::fclose(again);
    std::free(saved);
    if (!reloaded || everything(copy) != ids) {
        std::fprintf(stderr, "a loaded index does not save to a file that loads back to it\n");
        std::abort();
    }
    return 0;
}
