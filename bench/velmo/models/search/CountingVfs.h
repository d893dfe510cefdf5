/*
 * Each file SQLite opens gets one memory block: a small wrapper first, then the default VFS's own
 * file record right after it. install copies the default VFS and swaps in its own open and delete.
 * open lets the real VFS fill the inner record, then gives the wrapper a method table that
 * forwards every call to it. Opens, deletes and syncs all go to one process-wide FileCounts, and
 * install returns that same object on every call.
 */
#pragma once

// A pass-through SQLite VFS that counts disk syncs, file opens and deletes, installed as the default
// so every connection the program makes goes through it. For benchmarks only.

#include <sqlite3.h>

#include <atomic>

namespace benchsupport {

// Atomic, so connections on different threads can add to the counts without a lock.
struct FileCounts {
  std::atomic<int> syncs{0};
  std::atomic<int> opens{0};
  std::atomic<int> deletes{0};
  void clear() {
    syncs = 0;
    opens = 0;
    deletes = 0;
  }
};

class CountingVfs {
 public:
  // Registers the counting VFS as the default (once per process) and answers its counters.
  static FileCounts& install() {
    // A function-local static runs this lambda only once, so later calls just return the counters;
    // whether registration succeeded is never checked.
    static bool installed = [] {
      base() = sqlite3_vfs_find(nullptr);
      // Copying the default VFS keeps all its other entry points (path handling, access checks,
      // time, randomness) pointing at the real functions.
      vfs() = *base();
      vfs().zName = "kivano-counting";
      // SQLite allocates szOsFile bytes for each open file: sizeof(File), 16 bytes on a 64-bit
      // build, plus the base VFS's own size, so the real file record fits right behind the
      // wrapper.
      vfs().szOsFile = static_cast<int>(sizeof(File)) + base()->szOsFile;
      vfs().xOpen = &open;
      vfs().xDelete = &remove;
      vfs().pNext = nullptr;
      // Registering with makeDflt set to 1 makes this the VFS of every connection opened without
      // naming one.
      return sqlite3_vfs_register(&vfs(), 1) == SQLITE_OK;
    }();
    (void)installed;
    return counts();
  }

 private:
  // header must stay the first member, so the sqlite3_file pointer SQLite passes can be cast to
  // File.
  struct File {
    sqlite3_file header;
    sqlite3_file* real;
  };

  static sqlite3_vfs*& base() {
    static sqlite3_vfs* vfs = nullptr;
    return vfs;
  }
  static sqlite3_vfs& vfs() {
    static sqlite3_vfs vfs{};
    return vfs;
  }
  static FileCounts& counts() {
    static FileCounts c;
    return c;
  }
  static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapper = reinterpret_cast<File*>(file);
    // wrapper + 1 is the first byte past the wrapper, inside the space that szOsFile reserved.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    // A null pMethods stays when the real open gave the inner file no methods, so SQLite then
    // makes no calls on the wrapper.
    wrapper->header.pMethods = nullptr;
    const int rc = base()->xOpen(base(), name, wrapper->real, flags, outFlags);
    if (wrapper->real->pMethods) {
      // The table is a static, so it is built once from the first file's methods and every later
      // file shares it.
      static sqlite3_io_methods methods = makeMethods(wrapper->real->pMethods);
      wrapper->header.pMethods = &methods;
    }
    // Only successful opens are counted.
    if (rc == SQLITE_OK) ++counts().opens;
    return rc;
  }
  static int remove(sqlite3_vfs*, const char* name, int syncDir) {
    // Every delete request is counted, even one that then fails.
    ++counts().deletes;
    return base()->xDelete(base(), name, syncDir);
  }

  static sqlite3_io_methods makeMethods(const sqlite3_io_methods* realMethods) {
    sqlite3_io_methods m{};
    m.iVersion = realMethods->iVersion;
    m.xClose = [](sqlite3_file* f) {
      sqlite3_file* r = real(f);
      const int rc = r->pMethods->xClose(r);
      f->pMethods = nullptr;
      return rc;
    };
    m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); };
    m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return real(f)->pMethods->xWrite(real(f), b, n, o);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); };
    // The sync is counted before it is forwarded, so a failed sync counts too.
    m.xSync = [](sqlite3_file* f, int flags) {
      ++counts().syncs;
      return real(f)->pMethods->xSync(real(f), flags);
    };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); };
    m.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
    m.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); };
    m.xFileControl = [](sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); };
    m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
    m.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) {
      return real(f)->pMethods->xShmMap(real(f), i, s, e, p);
    };
    m.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); };
    m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
    m.xShmUnmap = [](sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); };
    // Capped at 3, the highest version whose entries are filled in here.
    if (m.iVersion > 3) m.iVersion = 3;
    return m;
  }
};

}  // namespace benchsupport
