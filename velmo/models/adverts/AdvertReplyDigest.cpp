#include "velmo/models/adverts/AdvertReplyDigest.h"

// The plain SHA-256 routines: the library's algorithm-provider interface would load and index every
// provider algorithm at the first digest, which cost a command more than hashing all its adverts.
#define OPENSSL_API_COMPAT 10101
#include <openssl/sha.h>

#include <cstring>
#include <new>

#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"

namespace velmo {

namespace {

// Changes with the form below, and with any change in how the reader turns an object into rows: a
// digest kept by an earlier reader then matches nothing and the rows are compared once more.
constexpr char kFormat[] = "advert-reply-1";

SHA256_CTX* context(unsigned char* storage) { return std::launder(reinterpret_cast<SHA256_CTX*>(storage)); }

void appendNumber(AdvertReplyDigest& out, std::uint64_t value) { out.put(&value, sizeof value); }

// Seven bits a byte, the last byte's top bit clear: a length takes one byte for most keys and texts.
void appendLength(AdvertReplyDigest& out, std::size_t length) {
  while (length >= 0x80) {
    out.put(static_cast<char>(0x80 | (length & 0x7f)));
    length >>= 7;
  }
  out.put(static_cast<char>(length));
}

void appendText(AdvertReplyDigest& out, std::string_view text) {
  appendLength(out, text.size());
  out.put(text.data(), text.size());
}

void walk(AdvertReplyDigest& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  out.put(static_cast<char>(value.type()));
  switch (value.type()) {
    case Type::object: {
      // Keys in their sorted order: the object is a sorted map.
      const auto& members = value.get_ref<const nlohmann::json::object_t&>();
      appendLength(out, members.size());
      for (const auto& [key, element] : members) {
        appendText(out, key);
        walk(out, element);
      }
      break;
    }
    case Type::array: {
      const auto& elements = value.get_ref<const nlohmann::json::array_t&>();
      appendLength(out, elements.size());
      for (const auto& element : elements) walk(out, element);
      break;
    }
    case Type::string:
      appendText(out, value.get_ref<const std::string&>());
      break;
    case Type::boolean:
      out.put(value.get<bool>() ? '\1' : '\0');
      break;
    case Type::number_integer:
      appendNumber(out, static_cast<std::uint64_t>(value.get<std::int64_t>()));
      break;
    case Type::number_unsigned:
      appendNumber(out, value.get<std::uint64_t>());
      break;
    case Type::number_float: {
      const double number = value.get<double>();
      std::uint64_t bits = 0;
      std::memcpy(&bits, &number, sizeof bits);
      appendNumber(out, bits);
      break;
    }
    case Type::binary:
      appendLength(out, value.get_binary().size());
      out.put(value.get_binary().data(), value.get_binary().size());
      break;
    case Type::null:
    case Type::discarded:
      break;
  }
}

// The same bytes for a flat document's value: each kind takes the library's tag, and an object's members
// go in the map's order.
void walk(AdvertReplyDigest& out, const platform::FlatJsonValue& value) {
  using Type = platform::FlatJsonValue::Type;
  using Tag = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::Object: {
      out.put(static_cast<char>(Tag::object));
      const auto member = [&](std::string_view key, const platform::FlatJsonValue& element) {
        appendText(out, key);
        walk(out, element);
      };
      if (value.keysInOrder()) {
        appendLength(out, value.size());
        for (const auto& element : value) member(element.key(), element);
      } else {
        const auto members = value.items();
        appendLength(out, members.size());
        for (const auto& [key, element] : members) member(key, element);
      }
      break;
    }
    case Type::Array:
      out.put(static_cast<char>(Tag::array));
      appendLength(out, value.size());
      for (const auto& element : value) walk(out, element);
      break;
    case Type::String:
      out.put(static_cast<char>(Tag::string));
      appendText(out, value.text());
      break;
    case Type::Boolean:
      out.put(static_cast<char>(Tag::boolean));
      out.put(value.get<bool>() ? '\1' : '\0');
      break;
    case Type::Signed:
      out.put(static_cast<char>(Tag::number_integer));
      appendNumber(out, static_cast<std::uint64_t>(value.get<std::int64_t>()));
      break;
    case Type::Unsigned:
      out.put(static_cast<char>(Tag::number_unsigned));
      appendNumber(out, value.get<std::uint64_t>());
      break;
    case Type::Float: {
      out.put(static_cast<char>(Tag::number_float));
      const double number = value.get<double>();
      std::uint64_t bits = 0;
      std::memcpy(&bits, &number, sizeof bits);
      appendNumber(out, bits);
      break;
    }
    case Type::Null:
      out.put(static_cast<char>(Tag::null));
      break;
  }
}

}  // namespace

AdvertReplyDigest::AdvertReplyDigest(const nlohmann::json& object) {
  start();
  walk(*this, object);
}

AdvertReplyDigest::AdvertReplyDigest(const platform::FlatJsonValue& object) {
  start();
  walk(*this, object);
}

void AdvertReplyDigest::start() {
  static_assert(sizeof(SHA256_CTX) <= sizeof context_ && alignof(SHA256_CTX) <= 8);
  SHA256_Init(new (context_) SHA256_CTX);
  put(kFormat, sizeof kFormat - 1);
}

void AdvertReplyDigest::putBeyondBuffer(const void* data, std::size_t size) {
  flush();
  if (size >= sizeof buffer_) {
    SHA256_Update(context(context_), data, size);
    return;
  }
  std::memcpy(buffer_ + used_, data, size);
  used_ += size;
}

void AdvertReplyDigest::flush() {
  SHA256_Update(context(context_), buffer_, used_);
  used_ = 0;
}

void AdvertReplyDigest::add(std::int64_t value) {
  put('v');
  appendNumber(*this, static_cast<std::uint64_t>(value));
}

kit::DVBlob AdvertReplyDigest::finish(const std::vector<std::int64_t>& more) const {
  // On a copy of the state: the same walk serves digests with other values after it.
  AdvertReplyDigest tail = *this;
  for (auto value : more) tail.add(value);
  tail.flush();
  // The three steps, not the one-call form: that one goes through the provider interface too.
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256_Final(hash, context(tail.context_));
  return kit::DVBlob(hash, hash + 16);
}

}  // namespace velmo
