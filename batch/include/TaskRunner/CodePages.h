#pragma once

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace TaskRunner {

// Moving system text (paths, log lines, the base folder of a mission)
// between UTF-8, as mission files and the host control give it, and the
// local code page, as the file system and the batch log take it.
//
// On this platform system text is UTF-8 through and through, so both are the
// identity: a path converted to a data code page such as GBK would no longer
// name its file. Attribute texts and field names of a store are data text and
// go through IO::StringConvert with the store's encoding instead.
std::string utf8ToLocal(const std::string& text);
std::string localToUtf8(const std::string& text);

// An attribute condition of a mission (UTF-8, as the mission file gives it)
// in the encoding of the store it is run on: a store reads the field names
// and texts of a condition in its own encoding, as it holds them. A store in
// UTF-8, or without a schema, takes the text as it is. False, with the reason
// in LastError, when the condition holds a character that the store's code
// page cannot hold.
bool conditionForStore(const std::string& condition, const StoreCore::DataStore* store, std::string& converted);

// A data text of a mission (a field name, UTF-8) turned in place into the
// encoding of the store it names a field of. False, with the text named in
// LastError, when the store's code page cannot hold it.
bool utf8ToLocalInPlace(std::string& text, const StoreCore::DataStore* store);

} // namespace TaskRunner
} // namespace Vel
