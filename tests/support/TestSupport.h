#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder under the system temp folder, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Points the platform's data folder and standard user defaults at a fresh temp folder for one test.
class ScopedDataDir {
 public:
  ScopedDataDir();
  ~ScopedDataDir();
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// The folder where the build put the prebuilt databases and bundle files.
std::filesystem::path builtResourcesDir();
// The repository's top folder.
std::filesystem::path sourceDir();

}  // namespace testsupport
