#include "app/startup/LogFile.h"

#include <array>
#include <system_error>
#include <utility>

#include "platform/SafeJson.h"

namespace app {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// An ASCII control character other than tab and newline: written as an escape, not as itself.
constexpr bool isEscapedAscii(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }

// The bytes written as they are without a look at the bytes after them: ASCII but the escaped ones.
constexpr auto kAsItIs = [] {
  std::array<bool, 256> asItIs{};
  for (int c = 0; c < 0x80; ++c) asItIs[static_cast<std::size_t>(c)] = !isEscapedAscii(static_cast<unsigned char>(c));
  return asItIs;
}();

// The length of the UTF-8 sequence a lead byte announces; 0 for a byte that cannot lead one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

LogFile::LogFile(std::filesystem::path file, std::uintmax_t maxBytes) : file_(std::move(file)), maxBytes_(maxBytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_, ec);
  if (!ec && size >= maxBytes_) {
    std::filesystem::rename(file_, previousPath(file_), ec);
  } else if (!ec) {
    size_ = size;
  }
  stream_.open(file_, std::ios::app | std::ios::binary);
}

bool LogFile::ok() const {
  std::lock_guard lock(mutex_);
  return stream_.is_open() && stream_.good();
}

std::filesystem::path LogFile::previousPath(const std::filesystem::path& file) {
  auto previous = file;
  previous += ".1";
  return previous;
}

std::string LogFile::escaped(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      if (isEscapedAscii(c)) {
        appendByteEscape(out, c);
        ++i;
        continue;
      }
      // The run of characters shown as they are goes in at once: a log line is mostly such a run.
      std::size_t end = i + 1;
      while (end < line.size() && kAsItIs[static_cast<unsigned char>(line[end])]) ++end;
      out.append(line.substr(i, end - i));
      i = end;
      continue;
    }
    const std::size_t length = sequenceLength(c);
    if (length == 0 || i + length > line.size() || !platform::isValidUtf8(line.substr(i, length))) {
      // One byte at a time: the bytes after a broken lead may start a sound sequence of their own.
      appendByteEscape(out, c);
      ++i;
      continue;
    }
    const auto second = static_cast<unsigned char>(line[i + 1]);
    if (c == 0xC2 && second <= 0x9F) {
      // U+0080 to U+009F: the C1 controls (CSI and OSC among them).
      out += "\\u00";
      out += kHex[second >> 4];
      out += kHex[second & 15];
    } else {
      out.append(line.substr(i, length));
    }
    i += length;
  }
  return out;
}

void LogFile::write(std::string_view line) {
  std::string text = escaped(line);
  text += '\n';
  std::lock_guard lock(mutex_);
  if (size_ > 0 && size_ + text.size() > maxBytes_) rotateLocked();
  if (!stream_.is_open()) return;
  stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream_.flush();
  size_ += text.size();
}

void LogFile::rotateLocked() {
  stream_.close();
  std::error_code ec;
  // Renamed over the older file in one step; a failed rename (a read-only folder) keeps appending.
  std::filesystem::rename(file_, previousPath(file_), ec);
  stream_.clear();
  stream_.open(file_, std::ios::app | std::ios::binary);
  size_ = ec ? size_ : 0;
}

}  // namespace app
