/*
 * Reads a typed calendar day into a DVDate at midnight UTC of that day, and writes a DVDate's day
 * back as "yyyy-MM-dd" or "dd.MM.yyyy". fromText trims spaces and passes the text to day. day
 * splits the text at its separators, hands each piece to digits with the length limits of its
 * form, and lets std::chrono validate the result. The two writers first floor the date to its day
 * with dayOf, so the time of day never changes the day printed.
 */
#include "app/toolbox/CalendarDate.h"

#include <charconv>
#include <chrono>

#include <fmt/format.h>

namespace app {

namespace {

// The digits of a piece, 1 to `maxDigits` of them and nothing else.
std::optional<int> digits(std::string_view piece, std::size_t minDigits, std::size_t maxDigits) {
  // An empty piece fails the length check. Because the length is checked before parsing, "007" as
  // a month is refused.
  if (piece.size() < minDigits || piece.size() > maxDigits) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // from_chars must consume the whole piece, so "1a" fails here even though it starts with a
  // digit.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

std::optional<std::chrono::year_month_day> day(std::string_view text) {
  // The first '.' or '-' decides the form. The other character then counts as an ordinary
  // character, so "1.2-2027" fails in digits.
  const auto first = text.find_first_of(".-");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  const auto second = text.find(separator, first + 1);
  // Exactly two separators are needed: "1.2" and "1.2.2027.5" both fail here.
  if (second == std::string_view::npos || text.find(separator, second + 1) != std::string_view::npos)
    return std::nullopt;
  // Example: for "31.12.2027", first is 2 and second is 5, which gives a "31", b "12" and c
  // "2027".
  const auto a = text.substr(0, first), b = text.substr(first + 1, second - first - 1),
             c = text.substr(second + 1);
  std::optional<int> y, m, d;
  if (separator == '.') {
    // The dotted form accepts a one-digit day or month; the dashed form needs exactly 2, 2 and 4
    // digits.
    d = digits(a, 1, 2), m = digits(b, 1, 2), y = digits(c, 4, 4);
  } else {
    y = digits(a, 4, 4), m = digits(b, 2, 2), d = digits(c, 2, 2);
  }
  if (!y || !m || !d) return std::nullopt;
  // The constructor does not validate, so 31.02.2027 is built here and then refused by ok() below.
  const std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                        std::chrono::day(static_cast<unsigned>(*d))};
  // Year 0 is no year of the calendar the app and the back-end write.
  if (!ymd.ok() || *y < 1) return std::nullopt;
  return ymd;
}

std::chrono::year_month_day dayOf(kit::DVDate date) {
  // floor picks the start of the date's day, so a time of 23:59 stays on its own day.
  return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(date)};
}

}  // namespace

std::optional<kit::DVDate> CalendarDate::fromText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const auto ymd = day(text);
  if (!ymd) return std::nullopt;
  return kit::DVDate(std::chrono::sys_days(*ymd));
}

std::string CalendarDate::isoText(kit::DVDate date) {
  const auto ymd = dayOf(date);
  // The year is zero-padded to four digits: year 5, 2 January gives "0005-01-02".
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

std::string CalendarDate::shownText(kit::DVDate date) {
  const auto ymd = dayOf(date);
  // The day and month always get two digits (1 February 2027 gives "01.02.2027"), and fromText
  // reads that text back.
  return fmt::format("{:02}.{:02}.{:04}", static_cast<unsigned>(ymd.day()),
                     static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
}

}  // namespace app
