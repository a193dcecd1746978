// The part-count query and the regular-expression field edits of
// DataStoreFilter, over PCRE2.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <StoreTools/DataStoreFilter.h>

#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include "StoreRead.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <IO/StringConvert.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreTools {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;

namespace {

// Gives geometryMultiQuery its count: 0 without a geometry, the collection's own count for a
// GeometryCollection (0 when it is empty), and 1 for anything else.
int regexPartCount(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry))
        return static_cast<int>(collection->getCount());
    return 1;
}

std::string regexQuoted(const std::string& text) { return "\"" + text + "\""; }

// A null store or schema gives an empty name, so regexFail can still build its message when
// regexPrepare rejects exactly those arguments.
std::string regexLayerName(DataStore* store)
{
    const FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    return schema != nullptr ? std::string(schema->GetName()) : std::string();
}

bool regexFail(DataStore* store, const char* step, const std::string& reason)
{
    return StoreCore::LastError::fail(std::string(step) + " on layer " + regexLayerName(store), reason);
}

// A UTF-8 text in the schema's code page; false when it cannot be held.
bool regexToStore(const char* text, const FeatureSchema& schema, std::string& out)
{
    // A null text counts as an empty one, so regexMinusAtrribute given a null replacement removes
    // what matches.
    out = text != nullptr ? text : "";
    if (schema.GetStringEncoding() == StoreCore::Encoding_UTF8 || out.empty())
        return true;
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(out.c_str());
    if (converted == nullptr)
        return false;
    out = converted;
    // The buffer goes back to StringConvert only once out holds its own copy.
    IO::StringConvert::freeString(converted);
    return true;
}

// This struct and the two below let unique_ptr hand each PCRE2 object to the PCRE2 function that
// frees its kind, whichever way a caller returns.
struct RegexCodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct RegexDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct RegexContextFree {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// One compiled pattern with its bounded match context.
class RegexMatcher {
public:
    // False with the reason left when the pattern does not compile.
    bool compile(DataStore* store, const char* step, const std::string& pattern, bool utf, const char* shown)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // PCRE2_MATCH_INVALID_UTF lets a value with broken UTF-8 be searched around the bad bytes.
        // Without it pcre2_match returns a negative code for such a value, which each passes on as
        // a failure that stops the whole edit. In a code page layer neither option is set and one
        // byte is one character.
        const uint32_t options = utf ? (PCRE2_UTF | PCRE2_MATCH_INVALID_UTF) : 0;
        m_code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
            &offset, nullptr));
        if (!m_code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof(message));
            return regexFail(store, step,
                "the pattern " + regexQuoted(shown) + " is not valid at offset " + std::to_string(offset) + ": "
                    + reinterpret_cast<const char*>(message));
        }
        m_utf = utf;
        // Sized from the pattern, the match data has one pair of offsets for the whole match and
        // one for each group. Indexing the offsets by group number, as regexSelectAtrribute does,
        // relies on that room.
        m_data.reset(pcre2_match_data_create_from_pattern(m_code.get(), nullptr));
        m_context.reset(pcre2_match_context_create(nullptr));
        if (!m_data || !m_context)
            return regexFail(store, step, "no memory for the pattern " + regexQuoted(shown));
        // Past this limit pcre2_match gives up with a negative code, so a heavily backtracking
        // pattern ends as a failed edit instead of running on.
        pcre2_set_match_limit(m_context.get(), DataStoreFilter::kRegexMatchLimit);
        // Depth in kibibytes of the backtracking heap: long values with
        // nested groups stay bounded too.
        pcre2_set_heap_limit(m_context.get(), 64 * 1024);
        return true;
    }

    // Group 0, the whole match, is not counted: "(a)(b)" gives 2, so groups 0 to 2 can be asked
    // for.
    uint32_t groupCount() const
    {
        uint32_t count = 0;
        pcre2_pattern_info(m_code.get(), PCRE2_INFO_CAPTURECOUNT, &count);
        return count;
    }

    // The counted matches of value, each as the offsets of its groups
    // (unset groups PCRE2_UNSET), until visit gives false. False when a
    // limit was reached.
    template <typename Visit>
    bool each(const std::string& value, int style, Visit visit)
    {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(value.data());
        PCRE2_SIZE start = 0;
        // The bound is inclusive so that an empty match at the very end, such as that of "$", is
        // still found.
        while (start <= value.size()) {
            // The value is passed whole with an offset, not cut at start, so "^" does not match
            // anew after each match and a lookbehind sees the text before it.
            const int rc = pcre2_match(m_code.get(), subject, value.size(), start, 0, m_data.get(), m_context.get());
            if (rc == PCRE2_ERROR_NOMATCH)
                return true;
            // Matches found earlier have already gone to visit by now, so a caller that gets false
            // must drop what it built from them.
            if (rc < 0)
                return false;
            // The offsets live in m_data and the next pcre2_match overwrites them: visit has to
            // copy out what it needs before it returns.
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data.get());
            const PCRE2_SIZE begin = ovector[0];
            const PCRE2_SIZE end = ovector[1];
            // Example: "abc" in "abcxabcxabc" is found at 0, 4 and 8, which are start, inside and
            // end (8 + 3 is the size, 11). The start test comes first, so a match over the whole
            // value is kRegexAtStart here.
            const int place = begin == 0 ? DataStoreFilter::kRegexAtStart
                : end == value.size()    ? DataStoreFilter::kRegexAtEnd
                                         : DataStoreFilter::kRegexInside;
            // A match that takes the whole value begins and ends it.
            const bool counted = (style & place) != 0
                || (begin == 0 && end == value.size() && (style & DataStoreFilter::kRegexAtEnd) != 0);
            if (counted && !visit(ovector, static_cast<uint32_t>(pcre2_get_ovector_count(m_data.get()))))
                return true;
            // An empty match would be found again at the same offset for ever, so the search steps
            // on by one character. "x*" on "ab" matches empty at 0, 1 and 2; then start is 3 and
            // the loop ends.
            start = end > begin ? end : nextCharacter(value, end);
        }
        return true;
    }

private:
    // In UTF mode continuation bytes (10xxxxxx) are skipped so that no search starts inside a
    // character: from 0 in "é" (C3 A9) the result is 2. At the end of the value it is size + 1,
    // which ends the loop in each.
    PCRE2_SIZE nextCharacter(const std::string& value, PCRE2_SIZE at) const
    {
        PCRE2_SIZE next = at + 1;
        if (m_utf) {
            while (next < value.size() && (static_cast<unsigned char>(value[next]) & 0xC0) == 0x80)
                ++next;
        }
        return next;
    }

    // compile has to succeed before groupCount or each is called, since both pass these pointers
    // to PCRE2 unchecked.
    std::unique_ptr<pcre2_code, RegexCodeFree> m_code;
    std::unique_ptr<pcre2_match_data, RegexDataFree> m_data;
    std::unique_ptr<pcre2_match_context, RegexContextFree> m_context;
    bool m_utf = false;
};

// Group n runs from ovector[2n] up to, not including, ovector[2n + 1]. A number beyond the
// pattern's groups and a group that took no part both give empty text, so such references vanish
// from a replacement.
std::string regexGroupText(const std::string& value, const PCRE2_SIZE* ovector, uint32_t pairs, uint32_t group)
{
    if (group >= pairs || ovector[2 * group] == PCRE2_UNSET)
        return std::string();
    return value.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
}

// The replacement with its group references filled in.
std::string regexExpand(const std::string& replacement, const std::string& value, const PCRE2_SIZE* ovector,
    uint32_t pairs)
{
    std::string result;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != '$' || i + 1 >= replacement.size()) {
            result += c;
            continue;
        }
        const char next = replacement[i + 1];
        // "$$" writes one "$" and skips the second, so "$$1" gives the plain text "$1" and no
        // group.
        if (next == '$') {
            result += '$';
            ++i;
            continue;
        }
        size_t from = i + 1;
        const bool braced = next == '{';
        if (braced)
            ++from;
        size_t to = from;
        // At most six digits are read, so the number stays below 1000000 and neither stoul nor the
        // cast can overflow. "$12" means group 12; "${1}2" is group 1 followed by a "2".
        while (to < replacement.size() && to - from < 6 && replacement[to] >= '0' && replacement[to] <= '9')
            ++to;
        // Without digits or a closing brace this is no reference: the "$" is copied and the loop
        // goes on with the next character, so "$x" and "${1" come out unchanged.
        if (to == from || (braced && (to >= replacement.size() || replacement[to] != '}'))) {
            result += c;
            continue;
        }
        result += regexGroupText(value, ovector, pairs, static_cast<uint32_t>(std::stoul(replacement.substr(from, to - from))));
        // The loop's own ++i then steps past the last character used, which is the "}" at to or
        // the last digit at to - 1.
        i = braced ? to : to - 1;
    }
    return result;
}

// Works out every selected feature's new value (edit gives it and whether
// it changed, or false in ok when a limit was reached), then writes the
// changed ones; nothing is written when one value fails.
template <typename Edit>
bool regexEditField(DataStore* store, StoreCoreVectorT<int>& fids, const char* fieldName, const char* step,
    const std::string& shownPattern, Edit edit, int index)
{
    const FeatureSchema& schema = *store->GetFeatureSchema();
    const StoreCore::Field* field = schema.GetField(static_cast<uint64_t>(index));
    const StoreCore::DataType type = field != nullptr ? field->Datatype() : StoreCore::DataType_String;
    std::map<int, std::string> changed;
    bool limited = false;
    int limitedId = -1;
    StoreRead::read(store, StoreRead::sorted(fids), {static_cast<uint64_t>(index)}, false,
        [&](const Feature& feature) {
            if (limited || !feature.Attributemap().find(index))
                return;
            char* text = DataStoreStream::getVariantString(feature.Attributemap().at(index));
            if (text == nullptr)
                return;
            const std::string value = text;
            DataStoreStream::freeString(text);
            std::string result;
            if (!edit(value, result)) {
                // From now on the callback's first test passes over the remaining features, so
                // limitedId stays the first one that failed.
                limited = true;
                limitedId = feature.FID();
                return;
            }
            // Only texts that differ are kept; if there are none, the function returns before any
            // update.
            if (result != value)
                changed.emplace(feature.FID(), result);
        });
    if (limited)
        return regexFail(store, step,
            "the pattern " + regexQuoted(shownPattern) + " reached its match limit on the field "
                + regexQuoted(fieldName) + " of feature " + std::to_string(limitedId) + "; nothing was written");
    if (changed.empty())
        return true;
    StoreCoreVectorT<int> ids;
    for (const auto& entry : changed)
        ids.push_back(entry.first);
    bool written = true;
    // Only an attribute changes below, so index upkeep is off while the blocks are written. An
    // early return before it is switched on again would leave it off.
    store->SetUpdateSpatialIndex(false);
    {
        // The reader and its blocks go out of scope at the closing brace, before the store's
        // reading is reset.
        StoreCoreVectorT<int> blockIds;
        StoreCoreVectorT<Feature*> block;
        DataStoreRead reader;
        reader.setDataStore(store);
        reader.setFilterSelectionView(ids);
        reader.resetReading(true);
        StoreCoreVectorT<Feature*> edited;
        while (reader.getNextBlock(blockIds, block)) {
            edited.clear();
            for (Feature* feature : block) {
                if (feature == nullptr)
                    continue;
                // The new text is turned back into a value of the field's own type.
                feature->ChangeAttribute(index, DataStoreStream::getVariantValue(type, changed[feature->FID()].c_str()));
                edited.push_back(feature);
            }
            // A refused block only clears the flag and the next blocks are still tried. False from
            // here, unlike after a match limit, does not mean that nothing was written.
            if (!edited.empty() && !store->UpdateFeature(edited))
                written = false;
        }
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    if (!written) {
        StoreCore::LastError::setIfNone(std::string(step) + " on layer " + regexLayerName(store),
            "the layer refused the new values of the field " + regexQuoted(fieldName));
        return false;
    }
    return true;
}

// The checks both edits start with: the field's index, or -1 with the
// reason left; the matcher compiled in the layer's code page.
int regexPrepare(DataStore* store, const char* fieldName, const char* pattern, const char* step,
    RegexMatcher& matcher)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr) {
        regexFail(store, step, "no store or schema given");
        return -1;
    }
    if (fieldName == nullptr || pattern == nullptr) {
        regexFail(store, step, "no field name or pattern given");
        return -1;
    }
    const FeatureSchema& schema = *store->GetFeatureSchema();
    std::string local;
    int index = -1;
    // The name is looked up in the layer's code page first, then as given, which covers a name
    // that does not convert or is not found converted.
    if (regexToStore(fieldName, schema, local))
        index = schema.GetFieldIndex(local.c_str());
    if (index < 0)
        index = schema.GetFieldIndex(fieldName);
    if (index < 0) {
        regexFail(store, step, "the field " + regexQuoted(fieldName) + " is not in the layer");
        return -1;
    }
    // Values are searched in the layer's own encoding, so the pattern must share it: "é" is one
    // byte in Latin-1 but two in UTF-8 and would not match.
    std::string localPattern;
    if (!regexToStore(pattern, schema, localPattern)) {
        regexFail(store, step, "the pattern " + regexQuoted(pattern) + " cannot be written in the layer's code page");
        return -1;
    }
    if (!matcher.compile(store, step, localPattern, schema.GetStringEncoding() == StoreCore::Encoding_UTF8, pattern))
        return -1;
    return index;
}

} // namespace

StoreCoreVectorT<int> DataStoreFilter::geometryMultiQuery(DataStore* store, bool multiPart)
{
    StoreCoreVectorT<int> result;
    if (store == nullptr)
        return result;
    StoreRead::read(store, StoreRead::allIds(store), {}, true, [&](const Feature& feature) {
        const int parts = regexPartCount(feature.GetGeometry());
        // A feature with no geometry or an empty collection has 0 parts and is in neither answer;
        // a collection of one part counts as single.
        if (parts > 0 && (parts > 1) == multiPart)
            result.push_back(feature.FID());
    });
    std::sort(result.begin(), result.end());
    return result;
}

bool DataStoreFilter::regexMinusAtrribute(DataStore* store, StoreCoreVectorT<int>& fids, const char* fieldName,
    const char* pattern, const char* replacement, int matchStyle)
{
    static const char* const kStep = "replacing a pattern in a field";
    RegexMatcher matcher;
    const int index = regexPrepare(store, fieldName, pattern, kStep, matcher);
    if (index < 0)
        return false;
    std::string localReplacement;
    if (!regexToStore(replacement, *store->GetFeatureSchema(), localReplacement))
        return regexFail(store, kStep, "the replacement cannot be written in the layer's code page");
    // Checked after the pattern and replacement, so a bad pattern fails even when no feature is
    // selected.
    if (fids.empty())
        return true;
    return regexEditField(store, fids, fieldName, kStep, pattern,
        [&](const std::string& value, std::string& result) {
            result.clear();
            size_t copied = 0;
            // Example: "a1b22" with "\d+" and "<$0>" becomes "a<1>b<22>" when inside and end both
            // count. With the end alone, "1" is never visited and is copied as plain text:
            // "a1b<22>".
            const bool ok = matcher.each(value, matchStyle, [&](const PCRE2_SIZE* ovector, uint32_t pairs) {
                result.append(value, copied, ovector[0] - copied);
                result += regexExpand(localReplacement, value, ovector, pairs);
                copied = ovector[1];
                return true;
            });
            // Adds the text after the last counted match, or the whole value if there was none.
            result.append(value, std::min(copied, value.size()), std::string::npos);
            return ok;
        },
        index);
}

bool DataStoreFilter::regexSelectAtrribute(DataStore* store, StoreCoreVectorT<int>& fids, const char* fieldName,
    const char* pattern, int group, int matchIndex, int matchStyle)
{
    static const char* const kStep = "selecting a pattern's group in a field";
    RegexMatcher matcher;
    const int index = regexPrepare(store, fieldName, pattern, kStep, matcher);
    if (index < 0)
        return false;
    if (group < 0 || static_cast<uint32_t>(group) > matcher.groupCount())
        return regexFail(store, kStep,
            "the pattern " + regexQuoted(pattern) + " has no group " + std::to_string(group) + " (it has "
                + std::to_string(matcher.groupCount()) + ")");
    if (fids.empty())
        return true;
    // Counts from 0 over the counted matches only, and a negative index means the first. For "\d+"
    // on "12-34-56", index 1 is "34" when all places count, but index 0 when only the inside does.
    const int wanted = matchIndex < 0 ? 0 : matchIndex;
    return regexEditField(store, fids, fieldName, kStep, pattern,
        [&](const std::string& value, std::string& result) {
            // Starting from the value itself leaves the feature unchanged when there are too few
            // matches.
            result = value;
            int seen = 0;
            return matcher.each(value, matchStyle, [&](const PCRE2_SIZE* ovector, uint32_t pairs) {
                if (seen++ < wanted)
                    return true;
                // A group that took no part keeps the old value, while one that matched empty text
                // empties the field.
                if (ovector[2 * group] != PCRE2_UNSET)
                    result = regexGroupText(value, ovector, pairs, static_cast<uint32_t>(group));
                return false;
            });
        },
        index);
}

} // namespace StoreTools
} // namespace Vel
