#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace resourcetests {

// The text keys C++ sources look up, found by reading them as tokens (comments and character literals
// skipped, adjacent string literals joined, escapes decoded):
//  - every literal that begins with "apps." or "search." (a literal ending in "." is a prefix the code
//    completes; "%@", "%d" ... stand for a word the code puts in);
//  - every literal that begins with "#" and then a letter, a digit or a non-ASCII character: the
//    screens' fixed texts, which are keys of their own ("#,##0.00" and "#%02X" are formats, not keys);
//  - with `lookupCalls`, the first argument of a lookup call (text, localized, localizedText,
//    localizedTextForKey, localizedTextForOptionalKey, lookup, addText): a literal, or a constant defined
//    as a literal in the same file or in the header or source of the same name. A JSON reader's
//    `reader.text("Title")` reads a field: calls on an object whose name holds "reader" are not lookups.
//    The models (kit, velmo) read JSON with such calls and look no text up: scan them without.
// Key -> the first file it was found in.
std::map<std::string, std::string> scanTextKeys(const std::filesystem::path& dir, bool lookupCalls);

}  // namespace resourcetests
