/*
 * Groups the features of a layer by the elevation they hold and returns the groups in ascending
 * order. classifyField answers with two parallel lists of texts, one of values and one of feature
 * ids. Each pair is parsed into a ContourClass, the texts are freed, and the classes are sorted by
 * number.
 */
#include "ContourClasses.h"

#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>

#include <algorithm>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace Vel {
namespace CartoKernel {

namespace {

// Whatever strtol cannot read is stepped over one byte at a time, so any separator works:
// "3,17;x20" gives 3, 17 and 20.
std::vector<int> contourClassFids(const char* text)
{
    std::vector<int> fids;
    if (text == nullptr)
        return fids;
    const char* at = text;
    while (*at != '\0') {
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        if (end == at) {
            ++at;
            continue;
        }
        fids.push_back(static_cast<int>(value));
        at = end;
    }
    return fids;
}

// A decimal value text read the same whatever the process locale.
double contourClassValue(const char* text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    // A text that does not begin with a number leaves 0.
    stream >> value;
    return value;
}

} // namespace

std::vector<ContourClass> readContourClasses(StoreCore::DataStore* store, const std::string& field)
{
    std::vector<ContourClass> classes;
    if (store == nullptr)
        return classes;
    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    StoreCore::StoreCoreVectorT<char*> values =
        OverlayOps::DataStoreExtract::classifyField(store, field.c_str(), counts, fidTexts, -1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == nullptr)
            continue;
        ContourClass item;
        item.value = contourClassValue(values[i]);
        // The id list may be shorter than the value list; such a class is kept with no features.
        item.fids = contourClassFids(i < fidTexts.size() ? fidTexts[i] : nullptr);
        classes.push_back(std::move(item));
    }
    for (char* text : values)
        OverlayOps::DataStoreExtract::freeString(text);
    for (char* text : fidTexts)
        OverlayOps::DataStoreExtract::freeString(text);
    // Sorted as numbers, since as texts "1000" would come before "200".
    std::stable_sort(classes.begin(), classes.end(),
        [](const ContourClass& a, const ContourClass& b) { return a.value < b.value; });
    return classes;
}

} // namespace CartoKernel
} // namespace Vel
