#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Whole pictures for the photo checks: the smallest PNG and GIF (1 x 1), and a picture grown to a size.
namespace testsupport {

inline std::string samplePng() {
  return std::string(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00"
      "\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x48\xaf\xa4"
      "\x71\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      67);
}

inline std::string sampleGif() {
  return std::string(
      "\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01"
      "\x00\x3b",
      29);
}

// A JPEG or PNG grown to `size` bytes with zeros after its end (still the same whole picture).
inline std::string paddedPicture(std::string picture, std::uintmax_t size) {
  if (picture.size() < size) picture.append(static_cast<std::size_t>(size - picture.size()), '\0');
  return picture;
}

}  // namespace testsupport
