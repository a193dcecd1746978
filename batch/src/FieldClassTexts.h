#pragma once

// The classification of a layer by field values as DataStoreExtract gives
// it: one text per class listing the class's feature ids, comma-separated.

#include <TaskRunner/TextHelpers.h>

#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// Texts made by DataStoreExtract, released through it when the list goes.
struct ExtractTexts {
    StoreCore::StoreCoreVectorT<char*> texts;

    ExtractTexts() = default;
    ExtractTexts(const ExtractTexts&) = delete;
    ExtractTexts& operator=(const ExtractTexts&) = delete;
    ~ExtractTexts()
    {
        for (char* text : texts)
            OverlayOps::DataStoreExtract::freeString(text);
    }
};

// The feature ids of one class text; items that are no number are skipped.
inline std::vector<int> classIds(const char* text)
{
    std::vector<int> ids;
    if (text == nullptr)
        return ids;
    for (const std::string& item : splitByComma(text)) {
        bool accepted = false;
        const int id = stringToInt(item, &accepted);
        if (accepted)
            ids.push_back(id);
    }
    return ids;
}

} // namespace TaskRunner
} // namespace Vel
