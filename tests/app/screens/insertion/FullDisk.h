#pragma once

namespace insertiontest {

// A full disk for the user database: a SQLite file system over the default one whose writes to files
// named "userdata..." (the database and its journal) fail with SQLITE_FULL, as on a disk without room,
// while it is full. Installed as the default file system for the connections opened after install().
class FullDisk {
 public:
  static void install();
  static void setFull(bool full);
};

}  // namespace insertiontest
