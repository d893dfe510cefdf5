/*
 * A table test of `PictureFile::read`. Each content is written over the same file and then read
 * back, comparing the verdict and the bytes kept. A whole JPEG or PNG is accepted and trimmed to
 * its own end, so anything appended after it is not kept. A picture cut short is refused, with
 * nothing kept.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/SamplePictures.h"
#include "tests/support/TestSupport.h"
#include "tools/standin/StandinMedia.h"
#include "velmo/models/pictures/PictureFile.h"

namespace {

using velmo::PictureFile;

TEST(PictureFileTest, APictureIsTakenWholeUpToItsEndAndACutOneIsRefused) {
  const std::string jpeg = standin::makeSampleJpeg(3);
  const std::string png = testsupport::samplePng();
  struct Case {
    const char* name;
    std::string content;
    PictureFile::Verdict verdict;
    std::string bytes;  // what is kept (and uploaded) when accepted
  };
  const Case cases[] = {
      {"a whole JPEG", jpeg, PictureFile::Verdict::kAccepted, jpeg},
      {"a JPEG followed by another file", jpeg + "PK\x03\x04secret.txt", PictureFile::Verdict::kAccepted, jpeg},
      {"a JPEG followed by a second JPEG", jpeg + standin::makeSampleJpeg(4), PictureFile::Verdict::kAccepted, jpeg},
      {"a JPEG cut at 30 %", jpeg.substr(0, jpeg.size() * 3 / 10), PictureFile::Verdict::kNotAPicture, ""},
      {"a JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2), PictureFile::Verdict::kNotAPicture, ""},
      {"a whole PNG", png, PictureFile::Verdict::kAccepted, png},
      {"a PNG cut short", png.substr(0, png.size() / 2), PictureFile::Verdict::kNotAPicture, ""},
  };
  testsupport::TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / "picture";
    // `trunc` makes a shorter content replace the previous case's file entirely instead of leaving
    // its tail behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    const auto file = PictureFile::read(path.string());
    EXPECT_EQ(file.verdict, c.verdict);
    EXPECT_EQ(file.bytes, c.bytes);
  }
}

}  // namespace
