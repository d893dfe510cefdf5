// The insertion form's pictures end to end: the program itself, offscreen, on the embedded stand-in with
// a fresh data folder and a photo library holding the build's demo photo, driven by a script as a user
// would: log in, open the picture source choice from the empty strip, pick the photo from the gallery.

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::quote;

class KivanoInsertionPictures : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoInsertionPictures, AGalleryPickFromTheEmptyStripShowsAndIsKeptInTheFolder) {
  const char* resources = std::getenv("KIVANO_RESOURCES_DIR");
  ASSERT_TRUE(resources && *resources);
  const fs::path photo = fs::path(resources) / "demo-photo.jpg";
  ASSERT_TRUE(fs::exists(photo)) << photo;
  testsupport::TempDir scratch;
  fs::create_directories(scratch / "library");
  fs::copy_file(photo, scratch / "library" / "demo-photo.jpg");
  const std::string dump = (scratch / "form.txt").string();
  // The first thumbnail of the picker's grid lies at the top left on both devices.
  const std::string script =
      "tab 1\nwait\ntap \"@#Jetzt anmelden\"\nwait\ntap Benutzername\ntype max\ntap Passwort\ntype max-secret\n"
      "tap login.submit\nwait-for \"@#Title hinzufugen\"\nwait\n"
      "tap addFirstPicture\nwait\ntap @apps.photos.library\nwait\nexpect @apps.photos\ntap-at 40 110\nwait\n"
      "expect \"@#Bild %d/%d|1|1\"\nexpect \"@#Sie konnen noch %d Bilder hinzufugen +|9\"\nexpect-not @apps.photos\n"
      "dump " + dump + "\n";
  std::ofstream(scratch / "in.txt") << script;
  const fs::path data = scratch / "data";
  const std::string command =
      "env QT_QPA_PLATFORM=offscreen KIVANO_PHOTO_LIBRARY=" + quote((scratch / "library").string()) + " " +
      quote(KIVANO_APP_PATH) + " --device " + GetParam() + " --data-dir " + quote(data.string()) +
      " --language de --no-animations --script-timeout 120 --script - <" + quote((scratch / "in.txt").string()) +
      " >" + quote((scratch / "out.txt").string()) + " 2>" + quote((scratch / "err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readAll(scratch / "err.txt");

  EXPECT_THAT(readAll(dump), ::testing::HasSubstr("\"Bild 1/1\""));
  const fs::path saved = data / "insertion-photos" / "Ad_0.jpg";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(readAll(saved).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_FALSE(fs::exists(data / "Ad_0.jpg")) << "nothing lands in the data folder itself";
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoInsertionPictures, ::testing::Values("phone", "pad"));

}  // namespace
