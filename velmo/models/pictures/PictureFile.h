#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

// A photo file the member chose for an advert, read once, at most `maxBytes` of it, without following
// a link in place of the file: what is checked is what is uploaded. Accepted only when its bytes are a
// whole JPEG, PNG or GIF (signature, picture size and structure up to the end marker), whatever its
// name says, so a renamed text file, a device or /proc file, or a picture cut short is never published.
// No pixels are decoded: the model layer has no image codec; the walk catches what a decoder would
// refuse at the first look (no picture, a cut picture).
struct PictureFile {
  static constexpr std::uintmax_t kMaxBytes = 10000000;

  enum class Verdict {
    kAccepted,
    kNotFound,     // no file at the path (or it cannot be opened)
    kNotAPicture,  // not a whole JPEG, PNG or GIF; a link, a folder, a device
    kTooLarge,     // more than maxBytes
  };

  Verdict verdict = Verdict::kNotFound;
  std::string bytes;   // the picture's bytes when accepted (a JPEG up to its end marker)
  std::string format;  // "jpg", "png" or "gif" when the signature is one of them (also when too large)

  bool accepted() const { return verdict == Verdict::kAccepted; }

  static PictureFile read(const std::string& path, std::uintmax_t maxBytes = kMaxBytes);
  // "jpg", "png" or "gif" when `bytes` are a whole picture of that format; "" otherwise.
  static std::string formatOf(std::string_view bytes);
  // The format the first bytes announce, without looking further.
  static std::string signatureOf(std::string_view bytes);
};

}  // namespace velmo
