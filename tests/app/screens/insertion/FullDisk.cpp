/*
 * Implements a SQLite file system layered over the default one. Each open file is a `File` wrapper
 * whose methods forward to the base file stored right behind it. The exceptions are `xWrite`,
 * which returns SQLITE_FULL for files whose name contains "userdata" while the shared flag is set,
 * and `xFetch`, which declines memory mapping. `install()` must run before the connections that
 * should use it are opened. `setFull()` can be switched at any time afterwards.
 */
#include "tests/app/screens/insertion/FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace insertiontest {

namespace {

// Process-wide state shared by every wrapped file. `full` is atomic, so `setFull` may run on a
// different thread from the one where SQLite writes.
struct State {
  std::atomic<bool> full{false};
  sqlite3_vfs* base = nullptr;
  sqlite3_vfs vfs{};
  sqlite3_io_methods methods{};
};

// A function-local static, built on first use and never destroyed before exit.
State& state() {
  static State s;
  return s;
}

// SQLite allocates `szOsFile` bytes for each open file, and the base file's bytes follow this
// struct in that block. `file` must come first so that casting the `sqlite3_file*` SQLite passes
// in back to `File*` is valid.
struct File {
  sqlite3_file file;   // first: SQLite sees this
  sqlite3_file* real;  // the base file system's file, right after this struct
  bool userData;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  // Only files opened with "userdata" in their name fail. Writes to any other file pass through
  // even while the disk is full.
  if (reinterpret_cast<File*>(f)->userData && state().full.load()) return SQLITE_FULL;
  return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int xUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
// No memory-mapped reads: every page goes through xRead and xWrite.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  return SQLITE_OK;
}
// `xFetch` never hands out a page, so there is nothing to release here.
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // `name` can be null for temporary files, which then count as other files. Because `strstr`
  // matches anywhere in the path, the database's journal is caught too.
  file->userData = name && std::strstr(name, "userdata") != nullptr;
  auto* base = state().base;
  const int rc = base->xOpen(base, name, file->real, flags, outFlags);
  // The wrapper gets methods only when the base open succeeded and set its own. A null `pMethods`
  // keeps SQLite from calling the wrapper's `xClose` on a file that never opened.
  file->file.pMethods = rc == SQLITE_OK && file->real->pMethods ? &state().methods : nullptr;
  return rc;
}

}  // namespace

void FullDisk::install() {
  auto& s = state();
  // A second call does nothing, so the base file system is looked up once.
  if (s.base) return;
  // A null name asks SQLite for the current default file system.
  s.base = sqlite3_vfs_find(nullptr);
  // The copy keeps every base entry (delete, access, randomness and the rest) pointing at the
  // base. Only `xOpen` and the per-file size change.
  s.vfs = *s.base;
  s.vfs.zName = "kivano-fulldisk";
  // For example, if the base needed 120 bytes per file, each wrapped file would get `sizeof(File)`
  // + 120 bytes.
  s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.base->szOsFile;
  s.vfs.xOpen = xOpen;
  s.vfs.pNext = nullptr;
  // Version 3 makes SQLite use the shared-memory entries and `xFetch`/`xUnfetch`, so all 18
  // methods after the version are given.
  s.methods = {3,         xClose,      xRead,       xWrite,     xTruncate, xSync,
               xFileSize, xLock,       xUnlock,     xCheckReservedLock, xFileControl, xSectorSize,
               xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};
  // The second argument, 1, makes this the default, so later opens that name no file system use
  // it.
  sqlite3_vfs_register(&s.vfs, 1);
}

// Takes effect on the next write to a user-data file. Writes already done are unaffected.
void FullDisk::setFull(bool full) { state().full.store(full); }

}  // namespace insertiontest
