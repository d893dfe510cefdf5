#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// One command of the program: its name, its usage lines and what runs it. `run` parses the command's
// own words and returns the exit status (2 for a usage error, after printing the message).
struct CommandSpec {
  const char* name;
  const char* usage;
  int (*run)(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
};

const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(const std::string& name);
// The whole usage text: global options, then every command's lines.
std::string usageText();
// The member the demo logs in as: the embedded stand-in's demo member, set by main when it started one.
void setDemoLogin(std::string username, std::string password);
// "kivano-cli: <message>" and the usage text on `err`; returns 2.
int usageError(std::ostream& err, const std::string& message);

}  // namespace cli
