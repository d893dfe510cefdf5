#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The app's folders and whole-file reads and writes; process-wide, safe from any thread.
class Paths {
 public:
  Paths() = delete;

  // The app's data folder (the phone's "documents" folder). Order: setDataDir(), $KIVANO_DATA_DIR,
  // $XDG_DATA_HOME/kivano, ~/.local/share/kivano. Created (mode 0700) on first use. Always the canonical
  // absolute path (links resolved, no "." or trailing "/"), so one folder has one spelling; that spelling
  // is worked out at the first call after the folder is set (the folder itself is made again at any call).
  static std::filesystem::path dataDir();
  static void setDataDir(const std::filesystem::path& dir);

  // Where the build puts the prebuilt databases, the settings bundle and the configuration.
  // Order: setResourcesDir(), $KIVANO_RESOURCES_DIR, the build's resources folder.
  static std::filesystem::path resourcesDir();
  static void setResourcesDir(const std::filesystem::path& dir);

  // Creates the folder and its parents with mode 0700 for the new ones; false on failure.
  static bool ensurePrivateDirectory(const std::filesystem::path& dir);

  // Writes the whole file through a temporary name and a rename, so readers never see half a file.
  // `synced`: the content reaches the disk before the rename; a cache whose reader checks what it reads
  // (and fetches again what does not decode) may skip that wait.
  static bool writeFileAtomically(const std::filesystem::path& file, const std::string& content,
                                  unsigned mode = 0600, bool synced = true);
  static bool readFile(const std::filesystem::path& file, std::string& content);
  // The same for a file that is small by nature (a configuration): false, with nothing kept, once it
  // holds more than `maxBytes`, and for anything but a regular file (a FIFO, /dev/zero, a folder), which
  // is neither waited for nor read.
  static bool readFile(const std::filesystem::path& file, std::string& content, std::size_t maxBytes);
};

}  // namespace platform
