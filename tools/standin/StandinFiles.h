#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace standin::detail {

// The stand-in takes a file it is named (an option, a file of its data folder) only when it is a regular
// file, a link to one counting as one: opening a FIFO by name waits for its other end, for good when none
// comes, and a device may never end. Each gives false with one line for the user naming `what`, the path
// and what is there instead.

// `file` is a regular file, or nothing is there and `absentIsFine` (a file the stand-in makes).
bool isRegularFileOrAbsent(const std::filesystem::path& file, std::string_view what, bool absentIsFine,
                           std::string& error);

// The whole of a regular file of at most `maxBytes`, opened without waiting for a FIFO's writer.
bool readRegularFile(const std::filesystem::path& file, std::string_view what, std::size_t maxBytes,
                     std::string& content, std::string& error);

}  // namespace standin::detail
