#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Value coding of the query-string form of a search. Every value part is percent-encoded down to the
// unreserved characters (ALPHA, DIGIT, "-", ".", "~") before it is joined with the list separators "_"
// and ",", so a text can never be cut or mangled by the separators "&", "=", "," and "_".
namespace velmo::detail {

std::string percentEncode(std::string_view text);
// Decodes %XX sequences; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

// Splits at every separator, keeping empty pieces ("31_1000_" gives "31", "1000", "").
std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

// A whole-text decimal integer within 32 bits (optional leading "-"); nullopt for anything else.
std::optional<int32_t> parseStrictInt(std::string_view text);
// A whole-text finite decimal number; nullopt for anything else (also "nan", "inf", hex).
std::optional<double> parseStrictDouble(std::string_view text);
// The leading integer of a text, as the query form has always read its numeric keys: leading blanks and
// a sign are skipped, reading stops at the first non-digit, no digits give 0; clamped to 32 bits.
int32_t leadingIntValue(std::string_view text);
// True when the text begins with 1-9, "Y", "y", "T" or "t".
bool leadingBoolValue(std::string_view text);
// The shortest decimal text that reads back as the same double (1500, 2.5).
std::string shortestNumberText(double value);

}  // namespace velmo::detail
