#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

// The words of one command: options with a value ("--text T"), repeatable options ("--photo F" ...),
// switches ("--draft") and positional words. A command declares what it takes; parse() refuses
// anything else with a message for the usage line, and an option that is not repeatable given twice
// with two values.
class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}

  Args& option(const std::string& name);
  Args& repeated(const std::string& name);
  Args& flag(const std::string& name);
  // How many positional words the command takes.
  Args& positionals(std::size_t min, std::size_t max);

  bool parse(std::string& error);
  // parse() for a command whose first positional word is an id (a whole number, 1 or more), read into
  // `id`. False with the line refusing the words, its first words saying what is wrong: "COMMAND needs
  // WHAT" when the id is missing or is no id, else "COMMAND: " and the fault of the other words.
  bool parseWithId(const std::string& command, const std::string& what, std::int32_t& id, std::string& line);
  // After a failed parse(): whether a positional word was missing (else a word given was refused).
  bool lacksPositional() const { return lacksPositional_; }

  std::optional<std::string> value(const std::string& name) const;
  std::vector<std::string> values(const std::string& name) const;
  bool has(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

  // A whole number in 32 bits, optionally at least `min`; nullopt with a message otherwise.
  static std::optional<std::int32_t> toInt(const std::string& text, std::int32_t min = INT32_MIN);
  // The option's number; false with a message when present but not a number of at least `min`.
  bool intValue(const std::string& name, std::optional<std::int32_t>& into, std::string& error,
                std::int32_t min = 0) const;

 private:
  std::vector<std::string> words_;
  std::set<std::string> options_, repeated_, flags_;
  std::size_t minPositional_ = 0, maxPositional_ = 0;
  std::map<std::string, std::vector<std::string>> values_;
  std::set<std::string> seenFlags_;
  std::vector<std::string> positional_;
  bool lacksPositional_ = false;
};

}  // namespace cli
