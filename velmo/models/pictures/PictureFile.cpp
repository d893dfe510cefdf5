#include "velmo/models/pictures/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmo {

namespace {

std::uint8_t at(std::string_view b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }
std::uint32_t big16(std::string_view b, std::size_t i) { return (std::uint32_t{at(b, i)} << 8) | at(b, i + 1); }
std::uint32_t big32(std::string_view b, std::size_t i) { return (big16(b, i) << 16) | big16(b, i + 2); }
std::uint32_t little16(std::string_view b, std::size_t i) { return (std::uint32_t{at(b, i + 1)} << 8) | at(b, i); }

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

bool isFrameMarker(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Segments from the start marker to a frame with a size, then the scans, then the end marker: the
// offset just past the end marker, 0 when the bytes are not a whole JPEG. Bytes after the end marker
// (another file appended) are not part of the picture.
std::size_t jpegEnd(std::string_view b) {
  std::size_t pos = 2;
  bool frame = false;
  bool scanned = false;
  while (pos < b.size()) {
    if (at(b, pos) != 0xFF) {
      if (!scanned) return 0;
      ++pos;  // entropy-coded data
      continue;
    }
    while (pos < b.size() && at(b, pos) == 0xFF) ++pos;  // fill bytes
    if (pos >= b.size()) return 0;
    const std::uint8_t marker = at(b, pos++);
    if (marker == 0x00 && scanned) continue;  // a stuffed 0xFF in the data
    if (marker == 0xD9) return scanned ? pos : 0;  // no scan: ends before any picture
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (pos + 2 > b.size()) return 0;
    const std::size_t length = big16(b, pos);
    if (length < 2 || pos + length > b.size()) return 0;
    if (isFrameMarker(marker)) {
      if (length < 8 || big16(b, pos + 3) == 0 || big16(b, pos + 5) == 0) return 0;
      frame = true;
    }
    if (marker == 0xDA) {
      if (!frame) return 0;
      scanned = true;
    }
    pos += length;
  }
  return 0;
}

// Chunks from the header chunk with a size to the end chunk, each within the file.
bool wholePng(std::string_view b) {
  if (b.size() < 8 + 25 || b.substr(12, 4) != "IHDR" || big32(b, 8) != 13) return false;
  if (big32(b, 16) == 0 || big32(b, 20) == 0) return false;
  std::size_t pos = 8;
  while (pos + 12 <= b.size()) {
    const std::uint64_t length = big32(b, pos);
    const std::string_view type = b.substr(pos + 4, 4);
    if (pos + 12 + length > b.size()) return false;
    if (type == "IEND") return true;
    pos += 12 + static_cast<std::size_t>(length);
  }
  return false;
}

// A screen with a size, and the trailer as the last byte.
bool wholeGif(std::string_view b) {
  return b.size() >= 14 && little16(b, 6) > 0 && little16(b, 8) > 0 && at(b, b.size() - 1) == 0x3B;
}

}  // namespace

std::string PictureFile::signatureOf(std::string_view b) {
  if (b.size() >= 3 && at(b, 0) == 0xFF && at(b, 1) == 0xD8 && at(b, 2) == 0xFF) return "jpg";
  if (b.substr(0, 8) == kPngSignature) return "png";
  if (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a") return "gif";
  return {};
}

std::string PictureFile::formatOf(std::string_view b) {
  const std::string format = signatureOf(b);
  if (format == "jpg" && jpegEnd(b) != 0) return format;
  if (format == "png" && wholePng(b)) return format;
  if (format == "gif" && wholeGif(b)) return format;
  return {};
}

PictureFile PictureFile::read(const std::string& path, std::uintmax_t maxBytes) {
  PictureFile file;
  if (path.empty()) return file;
  // No link is followed in place of the chosen file, and a FIFO does not block the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == EISDIR || errno == ENXIO) file.verdict = Verdict::kNotAPicture;
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    file.verdict = Verdict::kNotAPicture;
    return file;
  }
  // The size a file announces is not trusted (a /proc file says 0): reading stops one byte past the cap.
  std::string bytes;
  char buffer[64 * 1024];
  bool failed = false;
  while (bytes.size() <= maxBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (n == 0) break;
    const std::size_t room = static_cast<std::size_t>(maxBytes + 1 - bytes.size());
    bytes.append(buffer, std::min(static_cast<std::size_t>(n), room));
  }
  ::close(fd);
  if (failed) {
    file.verdict = Verdict::kNotFound;
    return file;
  }
  if (bytes.size() > maxBytes) {
    file.format = signatureOf(bytes);
    file.verdict = Verdict::kTooLarge;
    return file;
  }
  file.format = formatOf(bytes);
  if (file.format.empty()) {
    file.verdict = Verdict::kNotAPicture;
    return file;
  }
  // Only the picture's own bytes are kept: whatever follows a JPEG's end marker is not sent.
  if (file.format == "jpg") bytes.resize(jpegEnd(bytes));
  file.verdict = Verdict::kAccepted;
  file.bytes = std::move(bytes);
  return file;
}

}  // namespace velmo
