#include <TaskRunner/CodePages.h>

#include <IO/StringConvert.h>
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
    if (schema == nullptr || schema->GetStringEncoding() == StoreCore::Encoding_UTF8) {
        converted = condition;
        return true;
    }
    char* local = IO::StringConvert::convertUTF8_To_Ascii(condition.c_str());
    const bool done = local != nullptr;
    converted = done ? local : "";
    IO::StringConvert::freeString(local);
    if (!done)
        StoreCore::LastError::set(
            std::string("条件含有图层代码页（") + IO::StringConvert::dataCodePage() + "）无法表示的字符");
    return done;
}

} // namespace TaskRunner
} // namespace Vel
