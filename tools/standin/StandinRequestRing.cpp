#include "tools/standin/StandinRequestRing.h"

#include <httplib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace standin {
namespace {

constexpr std::size_t kSmallestBuffer = 512;

// A packed request: its fields one after another, each a 4-byte length and its bytes, in the order
// method, path, query, body (as kept), the body's whole size, header count, the headers' names and
// values, part count, each part's name, file name, content type, content (as kept) and whole size.
class Packer {
 public:
  Packer(std::string& into, std::size_t size) : bytes_(into) {
    bytes_.clear();
    // Whole powers of two: the buffers pass from worker to worker through the ring, and one made to the
    // exact size of a short request had to be made again for the next longer one, by a worker whose
    // allocator then grew while the buffer's own went on holding freed memory.
    if (bytes_.capacity() < size) bytes_.reserve(std::bit_ceil(std::max(size, kSmallestBuffer)));
  }
  void field(std::string_view text) {
    number(text.size());
    bytes_.append(text.data(), text.size());
  }
  void number(std::size_t n) {
    const auto value = static_cast<std::uint32_t>(n);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }

 private:
  std::string& bytes_;
};

class Unpacker {
 public:
  explicit Unpacker(const std::string& bytes) : at_(bytes.data()) {}
  std::size_t number() {
    std::uint32_t value = 0;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::string field() {
    const std::size_t size = number();
    std::string text(at_, size);
    at_ += size;
    return text;
  }

 private:
  const char* at_;
};

constexpr std::size_t kLength = sizeof(std::uint32_t);
constexpr std::size_t kLargestReusedBuffer = 64 * 1024;
constexpr std::size_t kMaxKeptHeaderBytes = 64 * 1024;

std::string_view queryOf(const httplib::Request& req) {
  const auto question = req.target.find('?');
  return question == std::string::npos ? std::string_view() : std::string_view(req.target).substr(question + 1);
}

// Keeps at most `maxBody` bytes of the body and the parts' contents together, in their order, and the
// headers up to kMaxKeptHeaderBytes.
void pack(const httplib::Request& req, std::string& into, std::size_t maxBody) {
  const std::string_view query = queryOf(req);
  std::size_t bodyLeft = maxBody;
  const auto keep = [&bodyLeft](std::string_view content) {
    const std::string_view kept = content.substr(0, std::min(content.size(), bodyLeft));
    bodyLeft -= kept.size();
    return kept;
  };
  const std::string_view body = keep(req.body);
  std::size_t size = 7 * kLength + req.method.size() + req.path.size() + query.size() + body.size();
  std::size_t headers = 0, headerBytes = 0;
  for (const auto& [key, value] : req.headers) {
    if (headerBytes + key.size() + value.size() > kMaxKeptHeaderBytes) break;
    headerBytes += key.size() + value.size();
    ++headers;
  }
  size += 2 * kLength * headers + headerBytes;
  std::vector<std::string_view> contents;
  contents.reserve(req.files.size());
  for (const auto& [name, file] : req.files) {
    contents.push_back(keep(file.content));
    size += 5 * kLength + file.name.size() + file.filename.size() + file.content_type.size() + contents.back().size();
  }
  Packer packer(into, size);
  packer.field(req.method);
  packer.field(req.path);
  packer.field(query);
  packer.field(body);
  packer.number(req.body.size());
  packer.number(headers);
  auto header = req.headers.begin();
  for (std::size_t i = 0; i < headers; ++i, ++header) {
    packer.field(header->first);
    packer.field(header->second);
  }
  packer.number(req.files.size());
  auto content = contents.begin();
  for (const auto& [name, file] : req.files) {
    packer.field(file.name);
    packer.field(file.filename);
    packer.field(file.content_type);
    packer.field(*content++);
    packer.number(file.content.size());
  }
}

RecordedRequest unpack(const std::string& packed) {
  Unpacker in(packed);
  RecordedRequest r;
  r.method = in.field();
  r.path = in.field();
  r.query = in.field();
  r.body = in.field();
  r.bodyBytes = in.number();
  r.headers.resize(in.number());
  for (auto& [key, value] : r.headers) {
    key = in.field();
    value = in.field();
  }
  r.parts.resize(in.number());
  for (auto& part : r.parts) {
    part.name = in.field();
    part.filename = in.field();
    part.contentType = in.field();
    part.content = in.field();
    part.bytes = in.number();
  }
  return r;
}

}  // namespace

void StandinRequestRing::record(const httplib::Request& req) {
  if (capacity_ == 0) {
    std::lock_guard lock(mutex_);
    ++total_;
    return;
  }
  // Each worker thread packs into a buffer of its own and swaps it with the entry written over, whose
  // storage it reuses for its next request: once the sizes settle nothing is allocated or freed (a
  // buffer freed on another thread than the one that made it goes back under the allocator's lock).
  thread_local std::string buffer;
  pack(req, buffer, maxBodyBytes_);
  {
    std::lock_guard lock(mutex_);
    ++total_;
    bytes_ += buffer.size();
    if (ring_.size() < capacity_) {
      ring_.push_back(std::move(buffer));  // with its rounded size; the next request makes another
    } else {
      bytes_ -= ring_[oldest_].size();
      ring_[oldest_].swap(buffer);
      oldest_ = (oldest_ + 1) % ring_.size();
      if (dropped_ > 0) --dropped_;  // the entry written over was one of them
    }
    // The newest stays whatever its size.
    while (bytes_ > maxBytes_ && dropped_ + 1 < ring_.size()) {
      std::string& entry = ring_[(oldest_ + dropped_) % ring_.size()];
      bytes_ -= entry.size();
      std::string().swap(entry);
      ++dropped_;
    }
  }
  // An upload's storage is not carried on to every later request of this thread.
  if (buffer.capacity() > kLargestReusedBuffer) std::string().swap(buffer);
}

std::vector<RecordedRequest> StandinRequestRing::requests() const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> inOrder;
  inOrder.reserve(ring_.size() - dropped_);
  for (std::size_t i = dropped_; i < ring_.size(); ++i) inOrder.push_back(unpack(ring_[(oldest_ + i) % ring_.size()]));
  return inOrder;
}

std::size_t StandinRequestRing::count() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void StandinRequestRing::clear() {
  std::lock_guard lock(mutex_);
  ring_.clear();
  oldest_ = 0;
  dropped_ = 0;
  bytes_ = 0;
  total_ = 0;
}

}  // namespace standin
