/*
 * Reads the words of one command: the builder calls (option, repeated, flag, positionals) declare
 * what the command takes, then parse() sorts the words once into option values, seen switches and
 * positional words, and value(), values(), has() and intValue() read the result. parseWithId()
 * wraps parse() for commands whose first positional word is an id and turns each failure into one
 * usage line. toInt() is shared by both id and option number checks.
 */
#include "tools/cli/Args.h"

#include <cerrno>
#include <cstdlib>

#include "tools/cli/CliSession.h"

namespace cli {

Args& Args::option(const std::string& name) {
  options_.insert(name);
  return *this;
}
Args& Args::repeated(const std::string& name) {
  repeated_.insert(name);
  return *this;
}
Args& Args::flag(const std::string& name) {
  flags_.insert(name);
  return *this;
}
Args& Args::positionals(std::size_t min, std::size_t max) {
  minPositional_ = min;
  maxPositional_ = max;
  return *this;
}

bool Args::parse(std::string& error) {
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const auto& word = words_[i];
    // Only a word longer than two characters that starts with "--" is an option, so "--" alone and
    // "-5" go to the positional words.
    if (word.size() > 2 && word.rfind("--", 0) == 0) {
      if (flags_.count(word)) {
        seenFlags_.insert(word);
        continue;
      }
      if (options_.count(word) || repeated_.count(word)) {
        if (i + 1 >= words_.size()) {
          error = word + " needs a value";
          return false;
        }
        auto& kept = values_[word];
        const std::string& given = words_[++i];
        // A repeatable option collects every value in order; a plain option given twice keeps one
        // value when both agree, so "--pages 2 --pages 2" passes and "--pages 2 --pages 3" is
        // refused.
        if (options_.count(word) && !kept.empty()) {
          // Given twice: the same value once, two values refused (the last would win without a word).
          if (kept.front() == given) continue;
          error = word + " " + printable(kept.front()) + " and " + word + " " + printable(given) +
                  " contradict each other";
          return false;
        }
        kept.push_back(given);
        continue;
      }
      error = "unknown option " + word;
      return false;
    }
    positional_.push_back(word);
  }
  // The only place lacksPositional_ is set, so parseWithId can tell a missing word from a refused
  // one.
  if (positional_.size() < minPositional_) {
    lacksPositional_ = true;
    error = "missing argument";
    return false;
  }
  if (positional_.size() > maxPositional_) {
    // The first word past the limit is named: with at most one positional, "5 6" gives "unexpected
    // argument 6".
    error = "unexpected argument " + positional_[maxPositional_];
    return false;
  }
  return true;
}

bool Args::parseWithId(const std::string& command, const std::string& what, std::int32_t& id, std::string& line) {
  std::string error;
  if (!parse(error)) {
    line = lacksPositional_ ? command + " needs " + what : command + ": " + error;
    return false;
  }
  // A minimum of 1 refuses "0", "-3" and "12abc" alike.
  const auto read = positional_.empty() ? std::nullopt : toInt(positional_[0], 1);
  if (!read) {
    line = command + " needs " + what + " (a whole number, 1 or more), not \"" +
           printable(positional_.empty() ? std::string() : positional_[0]) + "\"";
    return false;
  }
  id = *read;
  return true;
}

std::optional<std::string> Args::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> Args::values(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

bool Args::has(const std::string& name) const { return seenFlags_.count(name) > 0 || values_.count(name) > 0; }

std::optional<std::int32_t> Args::toInt(const std::string& text, std::int32_t min) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // `end` must reach the terminator, so trailing characters fail; errno catches values beyond long
  // long, and the bounds keep the result in [min, INT32_MAX].
  if (*end != '\0' || errno != 0 || v < min || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

bool Args::intValue(const std::string& name, std::optional<std::int32_t>& into, std::string& error,
                    std::int32_t min) const {
  auto text = value(name);
  // An absent option leaves `into` as it was and succeeds, so the caller's value_or default
  // applies.
  if (!text) return true;
  into = toInt(*text, min);
  if (!into) {
    error = name + " needs a whole number" + (min == 0 ? " (0 or more)" : "");
    return false;
  }
  return true;
}

}  // namespace cli
