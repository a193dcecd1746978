/*
 * Converts text for the local code page, which here is UTF-8 and so changes nothing, and turns
 * conditions into the encoding of a store's schema, reporting failure through LastError.
 */
#include <TaskRunner/CodePages.h>

#include <IO/StringConvert.h>
#include <OverlayOps/fusion/FusionValues.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

std::string utf8ToLocal(const std::string& text)
{
    return text;
}

std::string localToUtf8(const std::string& text)
{
    return text;
}

bool conditionForStore(const std::string& condition, const StoreCore::DataStore* store, std::string& converted)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    // Preset so that a null store or schema hands the condition back unchanged.
    converted = condition;
    if (schema == nullptr || OverlayOps::conditionInEncoding(condition, schema->GetStringEncoding(), converted))
        return true;
    StoreCore::LastError::set(
        std::string("条件含有图层代码页（") + IO::StringConvert::dataCodePage() + "）无法表示的字符");
    return false;
}

bool utf8ToLocalInPlace(std::string& text, const StoreCore::DataStore* store)
{
    std::string converted;
    if (!conditionForStore(text, store, converted)) {
        // Replaces the general message just set by conditionForStore with one quoting the text;
        // text itself stays untouched on failure.
        StoreCore::LastError::set("“" + text + "”含有图层代码页（" + IO::StringConvert::dataCodePage() + "）无法表示的字符");
        return false;
    }
    text = converted;
    return true;
}

} // namespace TaskRunner
} // namespace Vel
