#include "app/startup/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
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

// Whether escaped(line) is the line itself, found without making it: eight bytes at a time over plain
// printable ASCII (most of any line), one character at a time elsewhere.
bool nothingToEscape(std::string_view line) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTops = 0x8080808080808080ULL;
  const std::size_t size = line.size();
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, line.data() + i, 8);
      const std::uint64_t del = word ^ (0x7F * kOnes);
      // No byte with its top bit set, none below 0x20 (tabs and line breaks are looked at singly), no 0x7F.
      if (((word | ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del)) & kTops) == 0) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      if (!kAsItIs[c]) return false;
      ++i;
      continue;
    }
    const std::size_t length = sequenceLength(c);
    if (length == 0 || length > size - i || !platform::isValidUtf8(line.substr(i, length))) return false;
    if (c == 0xC2 && static_cast<unsigned char>(line[i + 1]) <= 0x9F) return false;
    i += length;
  }
  return true;
}

}  // namespace

LogFile::LogFile(std::filesystem::path file, std::uintmax_t maxBytes) : file_(std::move(file)), maxBytes_(maxBytes) {
  openLocked();
  if (fd_ >= 0 && size_ >= maxBytes_) rotateLocked();
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Appends to the log's own regular file only. A link in its place (whoever planted it) would have the
// program write wherever it points: the link goes and the log begins anew. Something other than a file
// there (a FIFO would block the open for good) is left alone, and nothing is logged.
int openOwnFile(const std::filesystem::path& file) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), kFlags, 0666);
  if (fd < 0 && errno == ELOOP && ::unlink(file.c_str()) == 0) fd = ::open(file.c_str(), kFlags | O_EXCL, 0666);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void LogFile::openLocked() {
  fd_ = openOwnFile(file_);
  struct stat status {};
  size_ = fd_ >= 0 && ::fstat(fd_, &status) == 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
}

bool LogFile::ok() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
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
  // A line with nothing to escape (most are, replies' dumps among them) is written without a copy.
  std::string escapedLine;
  if (!nothingToEscape(line)) {
    escapedLine = escaped(line);
    line = escapedLine;
  }
  std::lock_guard lock(mutex_);
  if (size_ > 0 && size_ + line.size() + 1 > maxBytes_) rotateLocked();
  if (fd_ < 0) return;
  char lineBreak = '\n';
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&lineBreak, 1}};
  int count = 2;
  iovec* part = parts;
  while (count > 0) {
    const ssize_t n = ::writev(fd_, part, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a full disk or a removed device: the line is lost, as a log line may be
    size_ += static_cast<std::uintmax_t>(n);
    // What a short write left: the rest of the part it stopped in, and the parts after it.
    auto left = static_cast<std::size_t>(n);
    while (count > 0 && left >= part->iov_len) {
      left -= part->iov_len;
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + left;
      part->iov_len -= left;
    }
  }
}

void LogFile::rotateLocked() {
  if (fd_ >= 0) ::close(fd_);
  std::error_code ec;
  // Renamed over the older file in one step (a link there is replaced, not followed); a failed rename
  // (a read-only folder) keeps appending.
  std::filesystem::rename(file_, previousPath(file_), ec);
  openLocked();
}

}  // namespace app
