/*
 * Backs the API with a SQLite database and an in-memory mirror of its adverts. open() creates the
 * schema, fills an empty database with sample members, adverts, favourites and search jobs, adds
 * the fixed test adverts and mends data left by older stores. It then either loads every advert or
 * only counts the active ones per category, leaving the full load to ensureAdverts() on first use.
 * dbMutex_ guards the connection, while dataMutex_, shared for reads, guards adverts_ and the sort
 * orders; where both are held, dbMutex_ is taken first. Writers commit to SQLite first, then
 * freeze the changed advert and swap it into the mirror, and searches read only the mirror.
 */
#include "tools/standin/StandinStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/SafeJson.h"
#include "tools/standin/StandinCrypto.h"
#include "tools/standin/StandinMedia.h"
#include "tools/standin/StandinPictures.h"
#include "tools/standin/StandinSql.h"

namespace standin {
namespace {

using detail::Statement;
using detail::Transaction;

// Values of adverts.state. Only kStateActive counts as online for searches, counts and favourites;
// new adverts start as kStateDraft.
constexpr int kStateExpired = 1, kStateInactive = 2, kStateDraft = 6, kStateActive = 10;
// Upper bound in bytes for one uploaded picture. kMaxPictures bounds both the length of the upload
// model and the slots left after it is applied.
constexpr std::size_t kMaxPictureBytes = 10000000;
constexpr int kMaxPictures = 10;

// Deterministic generator (splitmix64), independent of the standard library's distributions.
struct Random {
  // The whole generator state; the seed passed to open() starts it, so equal seeds give equal
  // sequences.
  std::uint64_t state;
  std::uint64_t next() {
    // Each call adds a fixed odd increment to the state, then mixes the sum with shifts, xors and
    // multiplies. The same seed therefore gives the same sample data on every machine.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Maps a draw into [0, n) by remainder. For n <= 0 it returns 0 without drawing, so the state
  // does not advance. Example: below(8) picks an index into the eight-name tables.
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // below(100) lies in 0..99, so chance(70) is true for 70 of the 100 outcomes, chance(0) is never
  // true and chance(100) always is.
  bool chance(int percent) { return below(100) < percent; }
};

// ASCII letters only, whatever the process's locale (an app's toolkit sets one): the bytes of UTF-8 text
// stay as they are, and no library call is made per character.
std::string lowerAscii(std::string text) {
  // Only bytes 'A' to 'Z' change. Every byte of a multibyte UTF-8 sequence is 0x80 or above,
  // outside that range, so "Zürich" becomes "zürich" with its two-byte "ü" untouched.
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Counts code points by counting every byte that is not a continuation byte (10xxxxxx): "Zürich"
// is 7 bytes but 6 characters. Validation measures its length bounds with this.
std::size_t utf8Length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// One word plus one per space byte: "Helle Wohnung am See" gives 4, and an empty text gives 1.
std::size_t wordCount(const std::string& text) {
  std::size_t n = 1;
  for (char c : text) n += c == ' ';
  return n;
}

using TimePoint = std::chrono::system_clock::time_point;

// The sample adverts' dates, counted from the day the data is made ("today", the store's clock): the
// newest posted at the start of the day before, each next one five hours earlier; a fixed advert some
// hours after the newest. An online (or paused) advert runs in periods of kRunDays from its posting, up to
// the first period that ends more than a day after today; an expired one ended by the start of the day
// before today at the latest. A day, not the hour: data made on one day is the same all day.
constexpr int kRunDays = 30;
// Thirty days in hours, the length of one run period; new and reactivated adverts expire one
// period after now.
constexpr auto kRun = std::chrono::hours(24 * kRunDays);

// Floors the clock to the start of its day, then steps one day back, so every time within a day
// gives the same base.
TimePoint sampleBase(TimePoint today) {
  return std::chrono::floor<std::chrono::days>(today) - std::chrono::days(1);
}
// Index 0 is posted at the base, index 1 five hours earlier, index 4 twenty hours earlier, and so
// on.
TimePoint samplePosted(int index, TimePoint base) { return base - std::chrono::hours(index * 5); }
// The fixed adverts 4001 to 4006: six hours after the base down to one.
TimePoint fixturePosted(int id, TimePoint base) {
  // The last fixed id lands one hour after the base and each lower id one hour later, so the fixed
  // adverts are newer than every sample advert.
  return base + std::chrono::hours(kLastFixtureAdvertId + 1 - id);
}
// Gives the end date a sample advert should have today, depending on its state.
TimePoint sampleExpiring(TimePoint posted, int state, TimePoint today) {
  const TimePoint base = sampleBase(today);
  // An expired advert ends after its first period, but never later than the base. Example: one
  // posted ten days before the base would end twenty days after the base, so it ends at the base
  // instead.
  if (state == kStateExpired) return std::min(posted + kRun, base);
  // The threshold: the start of the day after tomorrow, which is more than a day after today.
  const TimePoint after = std::chrono::floor<std::chrono::days>(today) + std::chrono::days(2);
  // The first period already ends at or after the threshold, so it is kept as it is.
  if (posted + kRun >= after) return posted + kRun;
  // Integer division counts the whole periods between posting and the threshold. Example: 70 days
  // gives 2, so the advert ends after 3 periods, 90 days after posting and 20 days past the
  // threshold.
  return posted + kRun * ((after - posted) / kRun + 1);
}

// Stores made before counted the sample dates from 1 March 2015, 09:05 GMT.
TimePoint formerBase() { return std::chrono::system_clock::from_time_t(1425200700); }

// Whether a text is a date in the API's form, "yyyy-MM-ddTHH:mm:ss", of a day of the years 0001 to 9999.
// Checked on the calendar, never through a clock: a time_t or the system clock's nanoseconds would wrap a
// far year into another instead of keeping or refusing it.
bool isApiDate(const std::string& text) {
  // The layout is checked first: exactly 19 characters with each separator at its fixed offset,
  // before any digit is read.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':')
    return false;
  // Gives -1 for any non-digit, which every range check below refuses, including the year test y <
  // 1.
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  // Each field is read at its fixed offset, e.g. "2015-03-01T09:05:00" gives y 2015, mo 3, d 1, h
  // 9, mi 5, s 0.
  const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
            s = number(17, 2);
  // Seconds stop at 59, so a leap second such as "23:59:60" is refused.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
    return false;
  // year_month_day::ok() refuses days the month lacks: "2015-02-29" fails and "2016-02-29" passes.
  return std::chrono::year_month_day{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                     std::chrono::day(static_cast<unsigned>(d))}
      .ok();
}

// Type-checked readers: a missing key or JSON null gives the fallback; a wrong type sets `error`.
bool readInt(const Json& object, const char* key, int& out, std::string& error) {
  // A missing key or a null leaves `out` unchanged and succeeds, so the caller's initial value is
  // the fallback.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (it->is_number_integer() || it->is_number_unsigned()) {
    const auto value = it->get<std::int64_t>();
    // Values outside the 32-bit range are refused instead of truncated: 3000000000 gives "\"key\"
    // is out of range".
    if (value < INT32_MIN || value > INT32_MAX) {
      error = std::string("\"") + key + "\" is out of range";
      return false;
    }
    out = static_cast<int>(value);
    return true;
  }
  error = std::string("\"") + key + "\" must be an integer";
  return false;
}
bool readNumber(const Json& object, const char* key, double& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  // Integers are taken as well and turned into doubles; a non-finite value is refused like a wrong
  // type.
  if (it->is_number() && std::isfinite(it->get<double>())) {
    out = it->get<double>();
    return true;
  }
  error = std::string("\"") + key + "\" must be a number";
  return false;
}
bool readBool(const Json& object, const char* key, bool& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (it->is_boolean()) {
    out = it->get<bool>();
    return true;
  }
  error = std::string("\"") + key + "\" must be true or false";
  return false;
}
bool readText(const Json& object, const char* key, std::optional<std::string>& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (it->is_string()) {
    out = it->get<std::string>();
    return true;
  }
  error = std::string("\"") + key + "\" must be a text";
  return false;
}
// Takes either a bare array or an object that holds the array under "List". An object without
// "List", or with a null one, counts as no ids.
bool readIdList(const Json& object, const char* key, std::vector<int>& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  const Json* list = &*it;
  if (it->is_object()) {
    auto inner = it->find("List");
    if (inner == it->end() || inner->is_null()) return true;
    list = &*inner;
  }
  if (!list->is_array()) {
    error = std::string("\"") + key + "\" must hold a list of ids";
    return false;
  }
  for (const auto& value : *list) {
    if (!value.is_number_integer() && !value.is_number_unsigned()) {
      error = std::string("\"") + key + "\" holds a value that is not an id";
      return false;
    }
    // Ids are appended, so any ids already in `out` stay in front of them.
    out.push_back(static_cast<int>(value.get<std::int64_t>()));
  }
  return true;
}

// Search text is matched against this lowercase join of title, description and abstract. It must
// be rebuilt whenever one of them changes; freeze() and loadAdverts() do so.
void makeSearchable(Advert& advert) {
  advert.searchable = lowerAscii(advert.title + " " + advert.description + " " + advert.abstractText);
}

// Turns a finished advert into the shared, immutable form that adverts_ holds. The searchable text
// is rebuilt first, so a saved edit is found by its new words.
std::shared_ptr<const Advert> freeze(Advert advert) {
  makeSearchable(advert);
  return std::make_shared<const Advert>(std::move(advert));
}

// Error replies carry a JSON object with the single key "Message".
StoreReply message(int status, const std::string& text) { return {status, Json{{"Message", text}}}; }

// Word tables indexed by Random::below with their exact lengths (4, 8 or 10). The bound passed to
// below() in generate() must match each table's length; changing a length also shifts every later
// draw for a given seed.
const char* kCarTitles[] = {"in gutem Zustand", "frisch ab Service", "mit wenig Kilometern", "gepflegt und MFK"};
const char* kHomeTitles[] = {"Helle Wohnung am See", "Ruhige Wohnung mit Balkon", "Grosszügiges Heim im Grünen",
                             "Moderne Wohnung nahe Zentrum"};
const char* kJobTitles[] = {"Software Entwickler/in gesucht", "Koch oder Köchin gesucht",
                            "Service Mitarbeiter/in für Restaurant", "System Engineer Linux Netzwerk"};
const char* kThings[] = {"Velo", "Sofa", "Kinderwagen", "Skischuhe", "Bücherregal", "Gitarre", "Esstisch", "Kaffeemaschine"};
const char* kThingAdjectives[] = {"fast neu", "gut erhalten", "wie neu", "günstig abzugeben"};
const char* kFirstNames[] = {"Anna", "Marco", "Sophie", "Luca", "Julia", "David", "Laura", "Nico"};
const char* kLastNames[] = {"Muster", "Meier", "Rossi", "Dubois", "Keller", "Bianchi", "Favre", "Huber"};
const char* kDescriptionWords[] = {"Balkon", "Garage", "Seesicht", "Lift", "Garten", "Anhängerkupplung",
                                   "Winterräder", "Homeoffice", "Teamarbeit", "Abholung"};

// The members' saved searches, in the query form the app writes (its keys sorted, its paging and sort
// order in it), so that the app reads and runs each as the search it is named after.
struct SampleJob {
  int member;
  const char *email, *name, *parameters, *created;
  const char* formerParameters;  // what stores made before held, with keys the app does not read
};
// A null formerParameters means the job's stored form never changed, so mendSampleJobs skips that
// job.
constexpr SampleJob kSampleJobs[] = {
    {42, "max@example.invalid", "Golf Diesel", "aidl=3104,3202&alng=de&cid=113&ps=1000&so=b", "2015-02-20T10:00:00",
     nullptr},
    {42, "max@example.invalid", "Wohnung Zürich", "alng=de&cid=410&loc=8001&ps=1000&sdc=10&so=b",
     "2015-02-25T18:30:00", "alng=de&cid=410&sl=8001&sd=10"},
    {55, "anna@example.invalid", "Velo", "alng=de&fts=Velo&ps=1000&so=b", "2015-02-27T07:15:00", "alng=de&st=Velo"},
};

// A store made before holds the sample jobs in their former form: they are written as they are now,
// unless their member changed them since.
bool mendSampleJobs(sqlite3* db) {
  // Only jobs with a former form are rewritten; the rest are left as generate() wrote them.
  for (const auto& j : kSampleJobs) {
    if (!j.formerParameters) continue;
    // The WHERE clause matches the old parameters exactly. A job its member edited is therefore
    // left alone, and running this again on a mended store changes nothing.
    Statement mend(db, "UPDATE searchjobs SET searchParameters = ? WHERE userId = ? AND name = ? AND searchParameters = ?");
    if (!mend.bind(1, std::string(j.parameters)).bind(2, j.member).bind(3, std::string(j.name))
             .bind(4, std::string(j.formerParameters)).run()) {
      // A failed update makes open() fail with its own message.
      return false;
    }
  }
  return true;
}

// A store made before holds its sample adverts with the dates counted from 1 March 2015 (every online
// one long past its end): those whose posting and end are still the ones they were made with get the
// dates counted from today, by the state they have now; a change date the member's own change set stays.
bool mendSampleDates(sqlite3* db, TimePoint today) {
  struct Row {
    int id, state;
    std::string posted, modified, expiring;
  };
  std::vector<Row> rows;
  {
    // No posting of a former store's sample lies after its base and the fixed adverts' hours.
    Statement read(db,
                   "SELECT id, state, posted, modified, expiring FROM adverts WHERE id >= ? AND posted <= ?");
    // Candidates are ids from the first fixed advert upward, posted no later than the newest
    // former fixture. posted is compared as text, which orders API dates by time because their
    // fields have fixed width and the largest unit comes first. Adverts dated from a newer base
    // therefore never qualify.
    read.bind(1, kFirstFixtureAdvertId)
        .bind(2, detail::apiDate(fixturePosted(kFirstFixtureAdvertId, formerBase())));
    int step = SQLITE_DONE;
    while ((step = read.step()) == SQLITE_ROW)
      rows.push_back({read.integer(0), read.integer(1), read.text(2), read.text(3), read.text(4)});
    // A read that stops on an error fails the mending instead of acting on only part of the rows.
    if (step != SQLITE_DONE) return false;
  }
  // With nothing to mend, no transaction is opened and the database stays untouched.
  if (rows.empty()) return true;
  const TimePoint base = sampleBase(today);
  Transaction transaction(db);
  for (const auto& row : rows) {
    const bool fixture = row.id <= kLastFixtureAdvertId;
    // Ids between the fixed adverts and 5001 are neither fixed nor sample adverts and keep their
    // dates.
    if (!fixture && row.id < 5001) continue;
    const TimePoint formerPosted =
        fixture ? fixturePosted(row.id, formerBase()) : samplePosted(row.id - 5001, formerBase());
    // A row is mended only while posted and expiring both still equal what the former base gave.
    // Adverts a member re-saved or reactivated keep their dates.
    if (row.posted != detail::apiDate(formerPosted) || row.expiring != detail::apiDate(formerPosted + kRun))
      continue;
    const TimePoint posted = fixture ? fixturePosted(row.id, base) : samplePosted(row.id - 5001, base);
    // Fixed adverts were written with modified equal to posted, sample ones twenty hours after
    // posting. A modified date that differs from that was set by the member and is kept.
    const TimePoint formerModified = fixture ? formerPosted : formerPosted + std::chrono::hours(20);
    const std::string modified = row.modified != detail::apiDate(formerModified)
                                     ? row.modified
                                     : detail::apiDate(fixture ? posted : posted + std::chrono::hours(20));
    Statement mend(db, "UPDATE adverts SET posted = ?, modified = ?, expiring = ? WHERE id = ?");
    // The end date is computed anew from the row's current state, so an advert a member paused
    // gets the same end rule as an active one.
    if (!mend.bind(1, detail::apiDate(posted))
             .bind(2, modified)
             .bind(3, detail::apiDate(sampleExpiring(posted, row.state, today)))
             .bind(4, row.id)
             .run())
      return false;
  }
  // All updates commit together. Any earlier `return false` leaves the Transaction to its
  // destructor, which rolls back every update made so far.
  return transaction.commit();
}

}  // namespace

StandinStore::StandinStore() = default;
StandinStore::~StandinStore() { close(); }

// Holding dbMutex_ lets a query already in flight finish before the connection goes. Afterwards
// db_ is null, and the methods that check it answer as closed.
void StandinStore::close() {
  std::lock_guard lock(dbMutex_);
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// Takes dataMutex_ exclusively because advertToJson reads both origins under the shared lock.
void StandinStore::setOrigin(const std::string& origin, const std::string& pictureOrigin) {
  std::unique_lock lock(dataMutex_);
  origin_ = origin;
  // An empty picture origin falls back to the main one, so picture links always have an origin.
  pictureOrigin_ = pictureOrigin.empty() ? origin : pictureOrigin;
}

bool StandinStore::open(const std::filesystem::path& file, Catalogue catalogue, int advertCount,
                        std::uint64_t seed, std::string* error, bool advertsAtFirstUse) {
  // close() takes dbMutex_ itself, so it runs before this function takes the lock.
  close();
  std::lock_guard lock(dbMutex_);
  // Resets the lazy-load state, so ensureAdverts() loads from the new file and a failure of the
  // last store is forgotten.
  advertsRead_.store(false, std::memory_order_release);
  advertsFailed_ = false;
  activeByCategory_.clear();
  catalogue_ = std::move(catalogue);
  // An empty path opens a private in-memory database that disappears on close.
  const std::string name = file.empty() ? std::string(":memory:") : file.string();
  // Every use of the connection holds dbMutex_, so SQLite's own lock around each call (a lock and an unlock
  // per column read, a sixth of reading the adverts at the start) would guard nothing more.
  if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    if (error) *error = "cannot open " + name;
    // sqlite3_open_v2 may return a handle even when it fails; closing it here keeps db_ from
    // holding a failed connection.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Waits up to five seconds on a locked database file before a statement gives up as busy, e.g.
  // while another process holds the write lock.
  sqlite3_busy_timeout(db_, 5000);
  // WAL is set only for a file; an in-memory database keeps its default journal.
  if (!file.empty()) detail::exec(db_, "PRAGMA journal_mode=WAL");
  if (!createSchema(error)) return false;
  // An empty members table marks a fresh database. A store that has members is never regenerated,
  // whatever advertCount or seed is passed.
  if (isEmpty() && !generate(advertCount, seed, error)) return false;
  if (!ensureFixtures(error)) return false;
  if (!mendSampleJobs(db_)) {
    if (error) *error = "cannot mend the sample search jobs";
    return false;
  }
  if (!mendSampleDates(db_, now())) {
    if (error) *error = "cannot mend the sample adverts' dates";
    return false;
  }
  // The members map is read once, after generate() and ensureFixtures() have written their rows;
  // authenticate(), member() and advertToJson answer from it.
  Statement members(db_, "SELECT id, username, email, language, roles, registeredSince, lastLogin FROM members");
  while (members.step() == SQLITE_ROW) {
    MemberInfo m{members.integer(0), members.text(1), members.text(2), members.text(3),
                 members.text(4), members.text(5), members.text(6)};
    members_[m.id] = m;
  }
  // With advertsAtFirstUse only the active counts per category are read now, and the full mirror
  // waits for ensureAdverts(). Otherwise every advert is loaded before open returns.
  if (advertsAtFirstUse ? !readActiveCounts() : !loadAdverts()) {
    if (error) *error = "cannot read the adverts";
    return false;
  }
  return true;
}

bool StandinStore::readActiveCounts() {
  // Read as loadAdverts() reads the two columns, so that the counts match the ones made from the adverts.
  Statement rows(db_, "SELECT categoryId, state FROM adverts");
  if (!rows.ok()) return false;
  int step = SQLITE_DONE;
  while ((step = rows.step()) == SQLITE_ROW) {
    // Counts active adverts by their own category only; countsBelow adds them up over each child's
    // subtree.
    if (rows.integer(1) == kStateActive) ++activeByCategory_[rows.integer(0)];
  }
  return step == SQLITE_DONE;
}

bool StandinStore::ensureAdverts() const {
  // Checked twice: the acquire load pairs with the release store at the end of loadAdverts, so a
  // thread that sees true also sees the filled adverts_ and orders_ without taking dbMutex_.
  if (advertsRead_.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(dbMutex_);
  // Checked again under the lock, because another thread may have finished loading while this one
  // waited.
  if (advertsRead_.load(std::memory_order_acquire)) return true;
  // A failed load is remembered, so later calls fail at once instead of rereading; only open()
  // clears the flag.
  if (!db_ || advertsFailed_) return false;
  // Filling the mirror changes no advert: a store is never made const, only handed out as one.
  auto& self = const_cast<StandinStore&>(*this);
  // The load runs under dbMutex_ and takes dataMutex_ only to swap its result in.
  if (!self.loadAdverts()) {
    self.advertsFailed_ = true;
    return false;
  }
  return true;
}

bool StandinStore::createSchema(std::string* error) {
  const char* schema =
      "CREATE TABLE IF NOT EXISTS members (id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE, email TEXT,"
      " language TEXT, roles TEXT, registeredSince TEXT, lastLogin TEXT, salt TEXT NOT NULL, passwordHash TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS adverts (id INTEGER PRIMARY KEY, userId INTEGER, categoryId INTEGER, type INTEGER,"
      " state INTEGER, title TEXT, abstract TEXT, description TEXT, price REAL, contactType INTEGER, hits INTEGER,"
      " language TEXT, posted TEXT, expiring TEXT, modified TEXT, externalCode TEXT, productIds TEXT,"
      " addressId INTEGER, firstName TEXT, lastName TEXT, street TEXT, zip TEXT, city TEXT, countryCode TEXT,"
      " gender INTEGER, phoneMobile TEXT, phonePrivate TEXT, latitude REAL, longitude REAL, stateCode TEXT);"
      "CREATE TABLE IF NOT EXISTS advert_values (advertId INTEGER NOT NULL, position INTEGER NOT NULL,"
      " attributeId INTEGER NOT NULL, entryId INTEGER, inputNumber REAL, inputText TEXT, inputDate TEXT);"
      "CREATE INDEX IF NOT EXISTS ix_advert_values ON advert_values(advertId, position);"
      // Apart from the adverts table, so that a data file made before the column keeps working.
      "CREATE TABLE IF NOT EXISTS advert_links (advertId INTEGER PRIMARY KEY, externalUrl TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS pictures (id INTEGER PRIMARY KEY AUTOINCREMENT, advertId INTEGER NOT NULL,"
      " sortOrder INTEGER NOT NULL, contentType TEXT, content BLOB);"
      "CREATE INDEX IF NOT EXISTS ix_pictures ON pictures(advertId, sortOrder);"
      "CREATE TABLE IF NOT EXISTS favorites (memberId INTEGER NOT NULL, advertId INTEGER NOT NULL,"
      " created TEXT, PRIMARY KEY (memberId, advertId));"
      "CREATE TABLE IF NOT EXISTS searchjobs (id INTEGER PRIMARY KEY AUTOINCREMENT, userId INTEGER NOT NULL,"
      " email TEXT, name TEXT, searchParameters TEXT, created TEXT, isEnabled INTEGER);"
      "CREATE TABLE IF NOT EXISTS mails (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, memberId INTEGER, body TEXT);"
      "CREATE TABLE IF NOT EXISTS feedback (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT);"
      "CREATE TABLE IF NOT EXISTS tokens (token TEXT PRIMARY KEY, memberId INTEGER, created TEXT);"
      // Kept with the data: a client whose reply was lost may send its insert again after a restart.
      "CREATE TABLE IF NOT EXISTS insert_keys (memberId INTEGER NOT NULL, kind TEXT NOT NULL, key TEXT NOT NULL,"
      " itemId INTEGER NOT NULL, PRIMARY KEY (memberId, kind, key));";
  // sqlite3_exec runs each statement of the text in order and stops at the first error. IF NOT
  // EXISTS makes reopening an existing file change nothing.
  if (!detail::exec(db_, schema)) {
    if (error) *error = std::string("cannot create the schema: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool StandinStore::isEmpty() {
  // A count that yields no row reads as not empty, so a database that cannot be counted is never
  // regenerated.
  Statement count(db_, "SELECT COUNT(*) FROM members");
  return count.step() == SQLITE_ROW && count.integer(0) == 0;
}

// Replaces the advert's row, its external link and its attribute values by deleting and then
// inserting, so it serves new and changed adverts alike; pictures are left alone. It opens no
// transaction of its own: each caller here runs it inside a Transaction, so a failure part way is
// rolled back.
bool StandinStore::writeAdvert(const Advert& a) {
  Statement del(db_, "DELETE FROM adverts WHERE id = ?");
  if (!del.bind(1, a.id).run()) return false;
  Statement insert(db_,
                   "INSERT INTO adverts (id, userId, categoryId, type, state, title, abstract, description, price,"
                   " contactType, hits, language, posted, expiring, modified, externalCode, productIds, addressId,"
                   " firstName, lastName, street, zip, city, countryCode, gender, phoneMobile, phonePrivate,"
                   " latitude, longitude, stateCode) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  insert.bind(1, a.id).bind(2, a.userId).bind(3, a.categoryId).bind(4, a.type).bind(5, a.state);
  insert.bind(6, a.title).bind(7, a.abstractText).bind(8, a.description).bind(9, a.price).bind(10, a.contactType);
  insert.bind(11, a.hits).bind(12, a.language).bind(13, a.posted).bind(14, a.expiring).bind(15, a.modified);
  // Product ids are stored as the text of a JSON array and parsed back in loadAdverts.
  insert.bind(16, a.externalCode).bind(17, platform::dumpJson(Json(a.productIds))).bind(18, a.addressId);
  insert.bind(19, a.firstName).bind(20, a.lastName).bind(21, a.street).bind(22, a.zip).bind(23, a.city);
  insert.bind(24, a.countryCode).bind(25, a.gender).bind(26, a.phoneMobile).bind(27, a.phonePrivate);
  insert.bind(28, a.latitude).bind(29, a.longitude).bind(30, a.stateCode);
  if (!insert.run()) return false;
  Statement delLink(db_, "DELETE FROM advert_links WHERE advertId = ?");
  if (!delLink.bind(1, a.id).run()) return false;
  // An empty URL leaves no link row; loadAdverts then keeps externalUrl empty and advertToJson
  // sends null.
  if (!a.externalUrl.empty()) {
    Statement link(db_, "INSERT INTO advert_links (advertId, externalUrl) VALUES (?,?)");
    if (!link.bind(1, a.id).bind(2, a.externalUrl).run()) return false;
  }
  Statement delValues(db_, "DELETE FROM advert_values WHERE advertId = ?");
  if (!delValues.bind(1, a.id).run()) return false;
  // position keeps the order of the values, which loadAdverts restores with ORDER BY advertId,
  // position.
  int position = 0;
  for (const auto& v : a.values) {
    Statement value(db_,
                    "INSERT INTO advert_values (advertId, position, attributeId, entryId, inputNumber, inputText,"
                    " inputDate) VALUES (?,?,?,?,?,?,?)");
    value.bind(1, a.id).bind(2, position++).bind(3, v.attributeId).bind(4, v.entryId);
    value.bind(5, v.number).bind(6, v.text).bind(7, v.date);
    if (!value.run()) return false;
  }
  return true;
}

bool StandinStore::loadAdverts() {
  // Each advert is made once where it is kept: a copy of them all beside the kept ones was most of the
  // fresh memory (each page of it a fault) an embedded stand-in's start touched.
  std::map<int, std::shared_ptr<Advert>> building;
  // Keyed by id, so the later passes can attach values, links and pictures. std::map also yields
  // ids in ascending order, which the hinted insert at the end relies on.
  Statement rows(db_,
                 "SELECT id, userId, categoryId, type, state, title, abstract, description, price, contactType, hits,"
                 " language, posted, expiring, modified, externalCode, productIds, addressId, firstName, lastName,"
                 " street, zip, city, countryCode, gender, phoneMobile, phonePrivate, latitude, longitude, stateCode"
                 " FROM adverts");
  // A statement that failed to prepare, such as one on a missing table, fails the load.
  if (!rows.ok()) return false;
  // A read that fails part way (the file changed under the connection) fails the whole: a mirror missing
  // adverts would answer searches as if they did not exist.
  int step = SQLITE_DONE;
  // The loop ends at SQLITE_DONE or at an error; the check after it tells the two apart.
  while ((step = rows.step()) == SQLITE_ROW) {
    auto made = std::make_shared<Advert>();
    Advert& a = *made;
    a.id = rows.integer(0);
    a.userId = rows.integer(1);
    a.categoryId = rows.integer(2);
    a.type = rows.integer(3);
    a.state = rows.integer(4);
    a.title = rows.text(5);
    a.abstractText = rows.text(6);
    a.description = rows.text(7);
    a.price = rows.real(8);
    a.contactType = rows.integer(9);
    a.hits = rows.integer(10);
    a.language = rows.text(11);
    a.posted = rows.text(12);
    a.expiring = rows.text(13);
    a.modified = rows.text(14);
    a.externalCode = rows.text(15);
    // Parsed without exceptions: malformed text gives a discarded value, not an array, so the
    // advert just has no product ids. Items that are not integers are dropped.
    const Json ids = Json::parse(rows.text(16), nullptr, false);
    if (ids.is_array()) {
      for (const auto& id : ids) {
        if (id.is_number_integer()) a.productIds.push_back(id.get<int>());
      }
    }
    a.addressId = rows.integer(17);
    a.firstName = rows.text(18);
    a.lastName = rows.text(19);
    a.street = rows.text(20);
    a.zip = rows.text(21);
    a.city = rows.text(22);
    a.countryCode = rows.text(23);
    a.gender = rows.integer(24);
    a.phoneMobile = rows.text(25);
    a.phonePrivate = rows.text(26);
    a.latitude = rows.real(27);
    a.longitude = rows.real(28);
    a.stateCode = rows.text(29);
    building[a.id] = std::move(made);
  }
  if (step != SQLITE_DONE) return false;
  Statement values(db_,
                   "SELECT advertId, attributeId, entryId, inputNumber, inputText, inputDate FROM advert_values"
                   " ORDER BY advertId, position");
  while ((step = values.step()) == SQLITE_ROW) {
    auto it = building.find(values.integer(0));
    // Values whose advert id has no adverts row are skipped.
    if (it == building.end()) continue;
    AdvertValue v;
    v.attributeId = values.integer(1);
    // A NULL entryId reads as 0 through sqlite3_column_int, which advertToJson treats as no entry.
    v.entryId = values.integer(2);
    // NULL columns stay empty optionals, so "no number" stays apart from 0.
    if (!values.isNull(3)) v.number = values.real(3);
    if (!values.isNull(4)) v.text = values.text(4);
    if (!values.isNull(5)) v.date = values.text(5);
    it->second->values.push_back(std::move(v));
  }
  if (step != SQLITE_DONE) return false;
  Statement links(db_, "SELECT advertId, externalUrl FROM advert_links");
  while ((step = links.step()) == SQLITE_ROW) {
    if (auto it = building.find(links.integer(0)); it != building.end()) it->second->externalUrl = links.text(1);
  }
  if (step != SQLITE_DONE) return false;
  // Sorted by sort order and then id, so the gallery order is the same on every load even when two
  // pictures share a slot.
  Statement pictures(db_, "SELECT id, advertId, sortOrder FROM pictures ORDER BY advertId, sortOrder, id");
  while ((step = pictures.step()) == SQLITE_ROW) {
    auto it = building.find(pictures.integer(1));
    // Each picture is kept as a pair of picture id and sort order.
    if (it != building.end()) it->second->pictures.emplace_back(pictures.integer(0), pictures.integer(2));
  }
  if (step != SQLITE_DONE) return false;
  std::map<int, std::shared_ptr<const Advert>> loaded;
  for (auto& [id, a] : building) {
    makeSearchable(*a);
    // The hint at the end makes each insert constant time, because building is walked in ascending
    // id order.
    loaded.emplace_hint(loaded.end(), id, std::move(a));
  }
  std::vector<const Advert*> all;
  all.reserve(loaded.size());
  // Raw pointers into the shared adverts. They stay valid because orders_ and adverts_ are
  // replaced together under the lock below.
  for (const auto& [id, a] : loaded) all.push_back(a.get());
  // Everything above ran without dataMutex_, so searches go on with the old mirror until this
  // short exclusive section swaps in the new one.
  std::unique_lock lock(dataMutex_);
  orders_.assign(all);
  adverts_.swap(loaded);
  // Raised on every change of the mirror, as putAdvert and dropAdvert do too.
  generation_.fetch_add(1, std::memory_order_release);
  // Published last with release order, so a reader in ensureAdverts() that sees true also sees the
  // swapped data.
  advertsRead_.store(true, std::memory_order_release);
  return true;
}

bool StandinStore::generate(int advertCount, std::uint64_t seed, std::string* error) {
  // Everything generated commits in one transaction. Any failure returns before the commit and the
  // destructor rolls back, leaving the members table empty, so the next open generates again.
  Transaction transaction(db_);
  // A seeded generator: the same seed and advertCount give the same adverts, places and prices.
  // Salts come from detail::randomHex and differ on each run.
  Random random{seed};
  struct M { int id; const char *user, *password, *email, *language, *roles, *registered; };
  const M logins[] = {
      {42, "max", "max-secret", "max@example.invalid", "de", "member,smsValidated", "2012-05-01T12:00:00"},
      {55, "anna", "anna-secret", "anna@example.invalid", "de", "member,smsValidated", "2012-01-15T00:00:00"},
      {5, "alice", "s3cret", "alice@example.invalid", "fr", "member,nonConfirmed", "2013-09-10T08:30:00"},
      // Confirmed by e-mail but not yet by SMS: the insertion form's SMS notice.
      {6, "bruno", "bruno-secret", "bruno@example.invalid", "it", "member", "2014-02-20T16:45:00"},
  };
  // Each member gets a fresh salt, and the stored hash covers the salt, ":" and the password;
  // authenticate() computes the same form.
  auto addMember = [&](int id, const std::string& user, const std::string& password, const std::string& email,
                       const std::string& language, const std::string& roles, const std::string& registered) {
    const std::string salt = detail::randomHex(16);
    Statement insert(db_,
                     "INSERT INTO members (id, username, email, language, roles, registeredSince, lastLogin, salt,"
                     " passwordHash) VALUES (?,?,?,?,?,?,?,?,?)");
    insert.bind(1, id).bind(2, user).bind(3, email).bind(4, language).bind(5, roles).bind(6, registered);
    // Every generated member gets the same last login.
    insert.bind(7, std::string("2015-03-01T09:05:00")).bind(8, salt);
    // A seller without log-in gets a random password nobody knows.
    insert.bind(9, detail::sha256Hex(salt + ":" + (password.empty() ? detail::randomHex(16) : password)));
    return insert.run();
  };
  for (const auto& m : logins) {
    if (!addMember(m.id, m.user, m.password, m.email, m.language, m.roles, m.registered)) {
      if (error) *error = "cannot write the members";
      return false;
    }
  }
  const char* sellerNames[] = {"hans", "petra", "giulia", "marc", "sandra", "beat", "chloe", "paolo", "ursula", "yves"};
  for (int i = 0; i < 20; ++i) {
    // Sellers are named from the ten-name table plus 100 + i: i = 3 gives "marc103" with id 103.
    // Their language cycles fr, de, it by i % 3.
    const std::string user = std::string(sellerNames[i % 10]) + std::to_string(100 + i);
    addMember(100 + i, user, "", user + "@example.invalid", i % 3 == 0 ? "fr" : (i % 3 == 1 ? "de" : "it"),
              "member,smsValidated", "2011-06-01T10:00:00");
  }

  // The leaves below the blocked root (15) get the last adverts, one each, so that the adverts of every
  // other category stay what they were before that root came.
  constexpr int kBlockedRoot = 15;
  // Only leaf categories, those without children, receive adverts; the leaves below the blocked
  // root are set aside.
  std::vector<int> leaves, blockedLeaves;
  for (const auto& [id, category] : catalogue_.categories()) {
    if (!catalogue_.childrenOf(id).empty()) continue;
    (catalogue_.rootOf(id) == kBlockedRoot ? blockedLeaves : leaves).push_back(id);
  }
  // An empty list gets category 0, so the remainder below never divides by zero.
  if (leaves.empty()) leaves.push_back(0);
  // Example: 500 adverts and 3 blocked leaves give firstBlocked 497. Adverts 497, 498 and 499 take
  // one blocked leaf each, and the others cycle through the remaining leaves. With no more adverts
  // than blocked leaves, firstBlocked is 0 or less and no advert goes to a blocked leaf.
  const int firstBlocked = advertCount - static_cast<int>(blockedLeaves.size());
  const auto& places = swissPlaces();
  const TimePoint today = now(), base = sampleBase(today);
  int pictureCounter = 0;
  std::vector<Advert> made;
  for (int i = 0; i < advertCount; ++i) {
    Advert a;
    a.id = 5001 + i;
    a.categoryId = firstBlocked > 0 && i >= firstBlocked ? blockedLeaves[static_cast<std::size_t>(i - firstBlocked)]
                                                         : leaves[static_cast<std::size_t>(i) % leaves.size()];
    const int root = catalogue_.rootOf(a.categoryId);
    const int memberSlot = i % 12;
    // Slot i % 12: 0 goes to member 42, 1 to 55, 2 to 5, and the other nine slots to seller 100 +
    // i % 20.
    a.userId = memberSlot == 0 ? 42 : memberSlot == 1 ? 55 : memberSlot == 2 ? 5 : 100 + i % 20;
    // The expired test comes first: i = 22, 45, 68 and so on are expired, i = 16, 33, 50 and so on
    // inactive unless also expired, and all the others active.
    a.state = i % 23 == 22 ? kStateExpired : i % 17 == 16 ? kStateInactive : kStateActive;
    // The draws follow a fixed order within each advert. Adding, removing or moving a random call
    // changes every advert generated after it from the same seed.
    const Place& place = places[static_cast<std::size_t>(random.below(static_cast<int>(places.size())))];
    a.zip = place.zip;
    a.city = place.name;
    a.stateCode = place.stateCode;
    a.latitude = place.latitude;
    a.longitude = place.longitude;
    // "ti" gives Italian, a code found in the French list gives French, and every other code gives
    // German.
    a.language = place.stateCode == std::string("ti")   ? "it"
                 : std::string("vd ge ne ju fr vs").find(place.stateCode) != std::string::npos ? "fr"
                                                                                             : "de";
    a.firstName = kFirstNames[random.below(8)];
    a.lastName = kLastNames[random.below(8)];
    a.street = std::string("Bahnhofstrasse ") + std::to_string(1 + random.below(80));
    a.gender = 1 + random.below(2);
    a.phonePrivate = "0" + std::to_string(21 + random.below(70)) + " " + std::to_string(100 + random.below(900)) +
                     " " + std::to_string(10 + random.below(90)) + " " + std::to_string(10 + random.below(90));
    // Contact type 3 for 70 of 100 draws, otherwise 1.
    a.contactType = random.chance(70) ? 3 : 1;
    a.hits = random.below(500);
    const auto posted = samplePosted(i, base);
    a.posted = detail::apiDate(posted);
    a.modified = detail::apiDate(posted + std::chrono::hours(20));
    a.expiring = detail::apiDate(sampleExpiring(posted, a.state, today));
    a.externalCode = "";
    // Every ninth advert (i = 0, 9, 18 and so on) gets product ids 1 and 4.
    if (i % 9 == 0) a.productIds = {1, 4};

    // Drawn here, before the price, so its place in the draw order stays fixed although only the
    // description uses it.
    std::string keyword = kDescriptionWords[random.below(10)];
    int make = 0;
    // Price by root: root 4 from 2000 to 51500 in steps of 500; in root 16, category 438's subtree
    // from 250000 to 1745000 in steps of 5000 and the rest from 800 to 3750 in steps of 50; root
    // 14 gets 0; every other root 5 to 1000 in steps of 5.
    if (root == 4) {
      a.price = 2000 + 500 * random.below(100);
    } else if (root == 16) {
      a.price = catalogue_.rootOf(a.categoryId) == 16 && catalogue_.subtree(438).count(a.categoryId)
                    ? 250000 + 5000 * random.below(300)
                    : 800 + 50 * random.below(60);
    } else if (root == 14) {
      a.price = 0;
    } else {
      a.price = 5 * (1 + random.below(200));
    }
    // Attribute values consistent with the category's links.
    for (const auto& link : catalogue_.linksOf(a.categoryId)) {
      const CatalogueAttribute* attribute = catalogue_.attribute(link.attributeId);
      if (!attribute) continue;
      if (!link.isMandatory && !random.chance(80)) continue;
      AdvertValue v;
      v.attributeId = attribute->id;
      // Attribute 1 takes the advert's price as its number.
      if (attribute->id == 1) {
        v.number = a.price;
      } else if (attribute->isSelect()) {
        std::vector<const CatalogueEntry*> options;
        for (const auto* entry : catalogue_.entriesOf(attribute->id)) {
          // The attribute's default select item is never chosen.
          if (entry->id == attribute->defaultSelectItemId) continue;
          // A dependent attribute offers only the entries whose parent entry was already chosen. A
          // parent attribute therefore has to come earlier in linksOf's order to limit its
          // children; otherwise the child gets no options and no value.
          if (attribute->parentId > 0) {
            const bool parentChosen = std::any_of(a.values.begin(), a.values.end(), [&](const AdvertValue& p) {
              return p.attributeId == attribute->parentId && p.entryId == entry->parentId;
            });
            if (!parentChosen) continue;
          }
          options.push_back(entry);
        }
        if (options.empty()) continue;
        // Attribute 208 also sets the advert's type: entries up to 10 become the type, any other
        // entry gives type 1. Entry 6 is preferred in category 410's subtree and entry 1
        // elsewhere, each for 85 of 100 draws when offered.
        if (attribute->id == 208) {
          // Real estate to rent is offered for rent; everything else mostly sold.
          const bool rent = catalogue_.subtree(410).count(a.categoryId) > 0;
          const int wanted = rent ? 6 : 1;
          auto it = std::find_if(options.begin(), options.end(), [&](auto* e) { return e->id == wanted; });
          v.entryId = (it != options.end() && random.chance(85)) ? (*it)->id : options[random.below(static_cast<int>(options.size()))]->id;
          a.type = v.entryId <= 10 ? v.entryId : 1;
        } else if (attribute->id == 207) {
          // Attribute 207 takes its first option for 85 of 100 draws. Entries 15220 and 15221 set
          // the price to 0, the same pair isPriceTypeWithoutAmount recognises.
          v.entryId = random.chance(85) ? options.front()->id : options[random.below(static_cast<int>(options.size()))]->id;
          if (v.entryId == 15220 || v.entryId == 15221) a.price = 0;
        } else {
          v.entryId = options[random.below(static_cast<int>(options.size()))]->id;
        }
        // The chosen entry of attribute 30 is kept for the title of root 4 adverts.
        if (attribute->id == 30) make = v.entryId;
        a.values.push_back(v);
        // A type 2 attribute with several options gets a second value for 40 of 100 draws: the
        // first option other than the one chosen.
        if (attribute->type == 2 && options.size() > 1 && random.chance(40)) {
          AdvertValue second = v;
          for (const auto* entry : options) {
            if (entry->id != v.entryId) {
              second.entryId = entry->id;
              break;
            }
          }
          a.values.push_back(second);
        }
        // Select values were pushed above, so the common push at the end of the loop is skipped.
        continue;
      } else if (attribute->isNumeric()) {
        const CatalogueRange* range = catalogue_.range(attribute->numericRangeId);
        // Without a range, the number runs from 0 to 100 in steps of 1.
        double low = range ? range->minValue : 0, high = range ? range->maxValue : 100;
        double step = range && range->stepValue > 0 ? range->stepValue : 1;
        // Attributes 35, 29 and 28 are narrowed further to keep the sample numbers within these
        // bounds.
        if (attribute->id == 35) high = std::min(high, 250000.0);
        if (attribute->id == 29) low = std::max(low, 30.0), high = std::min(high, 300.0);
        if (attribute->id == 28) low = std::max(low, 1.0), high = std::min(high, 7.0);
        // steps is at least 1, so the value is low or low + step even for a range narrower than
        // one step. Example: low 30, high 300 and step 1 give 270 steps and values from 30 to 300.
        const int steps = std::max(1, static_cast<int>((high - low) / step));
        double value = low + step * random.below(steps + 1);
        if (range && range->isInteger) value = std::round(value);
        v.number = value;
      } else if (attribute->isText()) {
        // Type 4 gets a company-style name such as "Meier AG"; every other text type gets "Blau".
        v.text = attribute->type == 4 ? std::string(kLastNames[random.below(8)]) + " AG" : "Blau";
      } else if (attribute->type == 8) {
        // Dates fall 10 to 69 days after posting.
        v.date = detail::apiDate(posted + std::chrono::hours(24 * (10 + random.below(60))));
      } else {
        // Attributes of any other type get no value.
        continue;
      }
      a.values.push_back(v);
    }
    // The type falls back to 1 when no value of attribute 208 set it.
    if (a.type == 0) a.type = 1;
    // Titles and descriptions of at least three words and ten characters.
    if (root == 4) {
      // A root 4 title starts with the German name of the chosen make, or with "Auto" when the
      // catalogue has no entry for that id.
      const CatalogueEntry* entry = catalogue_.entry(make);
      a.title = (entry ? entry->nameDe : std::string("Auto")) + " " + kCarTitles[random.below(4)];
      a.abstractText = std::to_string(2000 + random.below(25)) + ", Automat";
    } else if (root == 16) {
      a.title = kHomeTitles[random.below(4)];
      a.abstractText = std::to_string(1 + random.below(6)) + ".5 Zimmer";
    } else if (root == 14) {
      a.title = kJobTitles[random.below(4)];
      a.abstractText = "80-100%";
    } else {
      a.title = std::string(kThings[random.below(8)]) + " " + kThingAdjectives[random.below(4)];
      a.abstractText = "Abholung in " + a.city;
    }
    a.description = "Schönes Angebot in " + a.city + " mit " + keyword + ". Nummer " + std::to_string(a.id) +
                    ", Anfragen gerne per Formular.";
    // i % 4 pictures, from 0 to 3, with ids counted from 9001 across all adverts and sort orders
    // from 1. They have no content, so picture() draws them on request.
    for (int p = 0, count = i % 4; p < count; ++p) a.pictures.emplace_back(9001 + pictureCounter++, p + 1);
    made.push_back(std::move(a));
  }
  // The adverts are built first and written afterwards, each with its pictures under the ids fixed
  // above.
  for (const auto& a : made) {
    if (!writeAdvert(a)) {
      if (error) *error = std::string("cannot write the adverts: ") + sqlite3_errmsg(db_);
      return false;
    }
    for (const auto& [pictureId, sortOrder] : a.pictures) {
      Statement picture(db_, "INSERT INTO pictures (id, advertId, sortOrder) VALUES (?,?,?)");
      if (!picture.bind(1, pictureId).bind(2, a.id).bind(3, sortOrder).run()) return false;
    }
  }
  // Favourites and search jobs of the members.
  struct F { int member; int count; };
  // Each of the three members gets up to `count` favourites: active adverts of other members whose
  // id leaves the same remainder mod 7 as the member's id. For 42 these are ids divisible by 7.
  for (const F f : {F{42, 3}, F{55, 2}, F{5, 1}}) {
    int added = 0;
    for (const auto& a : made) {
      if (added == f.count) break;
      if (a.userId == f.member || a.state != kStateActive || a.id % 7 != f.member % 7) continue;
      Statement fav(db_, "INSERT INTO favorites (memberId, advertId, created) VALUES (?,?,?)");
      // created copies the advert's modified date, which favoriteIds orders by.
      if (!fav.bind(1, f.member).bind(2, a.id).bind(3, a.modified).run()) return false;
      ++added;
    }
  }
  // The sample jobs are inserted enabled and in their current form, so mendSampleJobs finds
  // nothing to change in a fresh store.
  for (const auto& j : kSampleJobs) {
    Statement job(db_, "INSERT INTO searchjobs (userId, email, name, searchParameters, created, isEnabled) VALUES (?,?,?,?,?,1)");
    if (!job.bind(1, j.member).bind(2, std::string(j.email)).bind(3, std::string(j.name))
             .bind(4, std::string(j.parameters)).bind(5, std::string(j.created)).run()) {
      return false;
    }
  }
  if (!transaction.commit()) {
    if (error) *error = "cannot commit the generated data";
    return false;
  }
  return true;
}

bool StandinStore::ensureFixtures(std::string* error) {
  {
    Statement present(db_, "SELECT COUNT(*) FROM adverts WHERE id = ?");
    // The first fixed advert's presence counts for all of them, so reopening a store leaves the
    // fixed adverts, and any changes made to them, alone.
    if (present.bind(1, kFirstFixtureAdvertId).step() == SQLITE_ROW && present.integer(0) > 0) return true;
  }
  // A catalogue of someone else's (a master database without the app's categories) gets none.
  if (!catalogue_.category(113) || !catalogue_.category(12)) return true;
  // The seller, the adverts and their pictures commit together; a failure leaves none of them, so
  // the next open tries again.
  Transaction transaction(db_);
  {
    // OR IGNORE keeps an existing seller row, such as one already in a store that lacks the fixed
    // adverts.
    Statement seller(db_,
                     "INSERT OR IGNORE INTO members (id, username, email, language, roles, registeredSince, lastLogin,"
                     " salt, passwordHash) VALUES (?,?,?,?,?,?,?,?,?)");
    const std::string salt = detail::randomHex(16);
    seller.bind(1, kFixtureSellerId).bind(2, std::string("seller77")).bind(3, std::string("seller77@example.invalid"));
    seller.bind(4, std::string("fr")).bind(5, std::string("member,smsValidated"));
    seller.bind(6, std::string("2010-04-12T09:00:00")).bind(7, std::string("2015-03-01T08:00:00")).bind(8, salt);
    // Nobody logs in as the seller.
    seller.bind(9, detail::sha256Hex(salt + ":" + detail::randomHex(16)));
    if (!seller.run()) {
      if (error) *error = "cannot write the fixture seller";
      return false;
    }
  }
  const TimePoint today = now();
  // Builds the fields every fixed advert shares: posted by fixturePosted, modified equal to
  // posted, an address in Bern and a price of 100 times the advert's place (4001 gives 100, 4006
  // gives 600). The blocks below override what they need.
  auto base = [today](int id, int userId, int categoryId) {
    Advert a;
    a.id = id;
    a.userId = userId;
    a.categoryId = categoryId;
    a.type = 1;
    a.language = "de";
    const auto posted = fixturePosted(id, sampleBase(today));
    a.posted = detail::apiDate(posted);
    a.modified = a.posted;
    a.expiring = detail::apiDate(sampleExpiring(posted, a.state, today));
    a.title = "Testinserat " + std::to_string(id - kFirstFixtureAdvertId + 1);
    a.description = a.title + " zum Prüfen der Anzeige. Abholung nach Absprache, Anfragen gerne per Formular.";
    a.abstractText = "Testinserat";
    a.zip = "3011";
    a.city = "Bern";
    a.stateCode = "be";
    a.countryCode = "CH";
    a.latitude = 46.948;
    a.longitude = 7.447;
    a.firstName = "Test";
    a.lastName = "Inserent";
    a.price = 100.0 * (id - kFirstFixtureAdvertId + 1);
    // Every fixed advert starts with entry 1 of attribute 208 and entry 15219 of attribute 207.
    a.values.push_back({208, 1, std::nullopt, std::nullopt, std::nullopt});
    a.values.push_back({207, 15219, std::nullopt, std::nullopt, std::nullopt});
    return a;
  };
  std::vector<Advert> fixtures;
  {
    // The values of 4001 are replaced as a whole, including a price value of 1250 that matches
    // a.price. Its description holds a literal backslash and "n", and HTML text, as stored bytes.
    Advert a = base(4001, kFixtureSellerId, 113);
    a.price = 1250;
    a.contactType = 3;
    a.externalCode = "V-4001";
    a.street = "Bahnhofstr. 1";
    a.zip = "8001";
    a.city = "Zürich";
    a.stateCode = "zh";
    a.latitude = 47.377;
    a.longitude = 8.540;
    a.phonePrivate = "+41 (0)44 123 45 67";
    a.description =
        "Gepflegter VW Golf aus erster Hand, immer in der Garage gestanden und regelmässig beim Händler im "
        "Service gewesen.\\nFrisch ab MFK &amp; mit neuen <b>Winterrädern</b> auf Alufelgen. Nichtraucherfahrzeug, "
        "keine Haustiere, Innenraum sauber und ohne Flecken. Die Bremsen wurden letztes Jahr ersetzt, die "
        "Batterie ist neu. Kleine Kratzer an der hinteren Stossstange, sonst keine Mängel. Probefahrt nach "
        "Absprache jederzeit möglich, gerne auch am Wochenende. Barzahlung bei Abholung, keine Lieferung. "
        "Bei Fragen melden Sie sich bitte per Formular oder Telefon.";
    a.values = {
        {208, 1, std::nullopt, std::nullopt, std::nullopt},
        {207, 15219, std::nullopt, std::nullopt, std::nullopt},
        {1, 0, 1250.0, std::nullopt, std::nullopt},
        {30, 3003, std::nullopt, std::nullopt, std::nullopt},
        {31, 3104, std::nullopt, std::nullopt, std::nullopt},
        {32, 3201, std::nullopt, std::nullopt, std::nullopt},
        {32, 3203, std::nullopt, std::nullopt, std::nullopt},
        {34, 0, std::nullopt, std::string(" "), std::nullopt},
        {37, 3701, std::nullopt, std::nullopt, std::nullopt},
        {183, 0, 1.0, std::nullopt, std::nullopt},
    };
    // Fixed picture ids keep the links the same in every store. The rows get no content, so
    // picture() draws these pictures.
    a.pictures = {{400101, 1}, {400102, 2}, {400103, 3}};
    fixtures.push_back(std::move(a));
  }
  {
    Advert a = base(4002, kFixtureSellerId, 12);
    a.contactType = 4;
    a.externalUrl = "https://www.example.com/inserate/4002";
    a.pictures = {{400201, 1}};
    fixtures.push_back(std::move(a));
  }
  {
    Advert a = base(4003, kFixtureSellerId, 12);
    a.contactType = 2;
    a.phonePrivate = "031 555 00 00";
    fixtures.push_back(std::move(a));
  }
  {
    Advert a = base(4004, 101, 12);
    a.contactType = 4;
    a.phonePrivate = "031 555 00 00";
    a.pictures = {{400401, 1}};
    fixtures.push_back(std::move(a));
  }
  {
    Advert a = base(4005, 101, 12);
    // A title of one space: present and not empty, yet one character and two words long by
    // utf8Length and wordCount.
    a.title = " ";
    a.description = "Testinserat 5 ohne Titel: ein Prestige-Inserat zum Prüfen der Seite ohne Werbung.";
    a.productIds = {84};
    a.pictures = {{400501, 1}};
    fixtures.push_back(std::move(a));
  }
  {
    Advert a = base(4006, 101, 12);
    a.price = 0.0005;
    a.pictures = {{400601, 1}};
    fixtures.push_back(std::move(a));
  }
  for (auto& a : fixtures) {
    // A fixed advert without a value for attribute 1 gets one holding its price, so every fixed
    // advert carries a price value.
    const bool priced = std::any_of(a.values.begin(), a.values.end(), [](const AdvertValue& v) { return v.attributeId == 1; });
    if (!priced) a.values.push_back({1, 0, a.price, std::nullopt, std::nullopt});
    if (!writeAdvert(a)) {
      if (error) *error = std::string("cannot write the fixture adverts: ") + sqlite3_errmsg(db_);
      return false;
    }
    for (const auto& [pictureId, sortOrder] : a.pictures) {
      // OR REPLACE rewrites a row that already holds the fixed picture id.
      Statement picture(db_, "INSERT OR REPLACE INTO pictures (id, advertId, sortOrder) VALUES (?,?,?)");
      if (!picture.bind(1, pictureId).bind(2, a.id).bind(3, sortOrder).run()) {
        if (error) *error = "cannot write the fixture pictures";
        return false;
      }
    }
  }
  if (!transaction.commit()) {
    if (error) *error = "cannot commit the fixture adverts";
    return false;
  }
  return true;
}

// ---- members ----

std::optional<MemberInfo> StandinStore::authenticate(const std::string& username, const std::string& password) const {
  // Reads the database and members_ under dbMutex_; a closed store refuses every login.
  std::lock_guard lock(dbMutex_);
  if (!db_) return std::nullopt;
  Statement row(db_, "SELECT id, salt, passwordHash FROM members WHERE username = ?");
  row.bind(1, username);
  if (row.step() != SQLITE_ROW) return std::nullopt;
  // Hashes the stored salt, ":" and the given password, then compares in constant time, so the
  // time taken does not depend on how many characters match.
  const std::string hash = detail::sha256Hex(row.text(1) + ":" + password);
  if (!detail::constantTimeEquals(hash, row.text(2))) return std::nullopt;
  // The login succeeds only for a member that is also in members_, and it returns that member's
  // copy.
  auto it = members_.find(row.integer(0));
  if (it == members_.end()) return std::nullopt;
  return it->second;
}

// Answers from members_ alone, without a query.
std::optional<MemberInfo> StandinStore::member(int id) const {
  std::lock_guard lock(dbMutex_);
  auto it = members_.find(id);
  if (it == members_.end()) return std::nullopt;
  return it->second;
}

// Takes no lock of its own: the caller must hold dbMutex_, as memberJson does. A failed query
// counts 0.
int StandinStore::countFavorites(int memberId) const {
  Statement count(db_, "SELECT COUNT(*) FROM favorites WHERE memberId = ?");
  return count.bind(1, memberId).step() == SQLITE_ROW ? count.integer(0) : 0;
}
// Same lock rule as countFavorites. Jobs are counted by their userId column.
int StandinStore::countSearchJobs(int memberId) const {
  Statement count(db_, "SELECT COUNT(*) FROM searchjobs WHERE userId = ?");
  return count.bind(1, memberId).step() == SQLITE_ROW ? count.integer(0) : 0;
}
// Scans the mirror under the shared data lock. Before the adverts are loaded it counts 0.
int StandinStore::countActiveAdverts(int memberId) const {
  std::shared_lock lock(dataMutex_);
  int n = 0;
  for (const auto& [id, a] : adverts_) n += a->userId == memberId && a->state == kStateActive;
  return n;
}

Json StandinStore::memberJson(const MemberInfo& m) const {
  // ensureAdverts() takes dbMutex_ itself, so it must run before the lock below. Its result is
  // ignored: a mirror that failed to load just counts no adverts.
  ensureAdverts();
  // Held for the two count queries, which take no lock themselves. countActiveAdverts then takes
  // dataMutex_ inside it, in the usual order.
  std::lock_guard lock(dbMutex_);
  return Json{{"Id", m.id},
              {"Language", m.language},
              {"EMail", m.email},
              {"LastLogin", m.lastLogin},
              {"RegisteredSince", m.registeredSince},
              {"Roles", m.roles},
              {"SearchJobsCount", countSearchJobs(m.id)},
              {"FavoritesCount", countFavorites(m.id)},
              {"ActiveAdvertsCount", countActiveAdverts(m.id)}};
}

std::string StandinStore::createToken(int memberId) {
  // The random part is drawn before the lock, so the lock covers only the insert.
  const std::string token = detail::base64Encode(detail::randomHex(12));
  std::lock_guard lock(dbMutex_);
  Statement insert(db_, "INSERT INTO tokens (token, memberId, created) VALUES (?,?,?)");
  // A failed insert gives an empty string, which the caller must treat as no token.
  if (!insert.bind(1, token).bind(2, memberId).bind(3, detail::apiDate(std::chrono::system_clock::now())).run()) {
    return {};
  }
  return token;
}

bool StandinStore::isToken(const std::string& token, int memberId) const {
  std::lock_guard lock(dbMutex_);
  Statement row(db_, "SELECT memberId FROM tokens WHERE token = ?");
  // True only when the token exists and belongs to exactly this member.
  return row.bind(1, token).step() == SQLITE_ROW && row.integer(0) == memberId;
}

// ---- search ----

bool StandinStore::parseSearch(const Json& body, SearchQuery& q, std::string& error) {
  // Fills q from the body and gives false with a message in `error` at the first problem. q may
  // then already be partly filled.
  if (!body.is_object()) {
    error = "the search must be a JSON object";
    return false;
  }
  std::optional<std::string> sortField, language, username, stateCode;
  // The readers run in order and stop at the first wrong type. Fields missing from the body keep
  // q's defaults.
  if (!readInt(body, "CategoryId", q.categoryId, error) || !readText(body, "SearchText", q.searchText, error) ||
      !readText(body, "SearchLocation", q.searchLocation, error) ||
      !readInt(body, "SearchDistance", q.searchDistance, error) || !readText(body, "SortField", sortField, error) ||
      !readBool(body, "SortOrder", q.sortAscending, error) || !readText(body, "Language", language, error) ||
      !readBool(body, "WithImagesOnly", q.withImagesOnly, error) || !readInt(body, "MemberId", q.memberId, error) ||
      !readText(body, "Username", username, error) || !readInt(body, "AdvertType", q.advertType, error) ||
      !readText(body, "StateCode", stateCode, error) ||
      !readBool(body, "UseLanguageFilter", q.useLanguageFilter, error) ||
      !readInt(body, "ResultStart", q.resultStart, error)) {
    return false;
  }
  q.sortField = sortField.value_or("");
  q.language = language.value_or("");
  q.username = username.value_or("");
  // Lowercased so that it compares byte for byte with the adverts' lowercase state codes, such as
  // "be".
  q.stateCode = lowerAscii(stateCode.value_or(""));
  if (auto rows = body.find("ResultRows"); rows != body.end() && !rows->is_null()) {
    // The client sends the count as text; a number is taken as well.
    if (rows->is_string()) {
      const std::string text = rows->get<std::string>();
      // The text form takes 1 to 9 digits only, so stoi cannot overflow: "50" gives 50, while
      // "-1", "5x" and "1e3" are refused.
      if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
        error = "\"ResultRows\" must be a count";
        return false;
      }
      q.resultRows = std::stoi(text);
    } else if (!readInt(body, "ResultRows", q.resultRows, error)) {
      return false;
    }
  }
  // Checked after both paths, so a negative ResultRows is refused whether it came as a number or
  // as text.
  if (q.resultRows < 0 || q.resultStart < 0 || q.searchDistance < 0) {
    error = "negative paging or distance";
    return false;
  }
  // A page is capped at 5000 rows: 10000 becomes 5000.
  q.resultRows = std::min(q.resultRows, 5000);
  if (auto filter = body.find("AttributeFilter"); filter != body.end() && !filter->is_null()) {
    if (!filter->is_object()) {
      error = "\"AttributeFilter\" must be an object";
      return false;
    }
    // AttributeIds must all be present on an advert; AttributeOrIds need one match per attribute
    // (see matches).
    if (!readIdList(*filter, "AttributeIds", q.andEntryIds, error) ||
        !readIdList(*filter, "AttributeOrIds", q.orEntryIds, error)) {
      return false;
    }
    // Both lists have the same shape; the key decides whether each item becomes a number range or
    // a text filter.
    for (const char* key : {"AttributeRanges", "AttributeTexts"}) {
      auto list = filter->find(key);
      if (list == filter->end() || list->is_null()) continue;
      if (!list->is_array()) {
        error = std::string("\"") + key + "\" must be a list";
        return false;
      }
      for (const auto& item : *list) {
        if (!item.is_object()) {
          error = std::string("\"") + key + "\" holds an item that is not an object";
          return false;
        }
        int id = 0;
        if (!readInt(item, "Id", id, error)) return false;
        if (std::string(key) == "AttributeRanges") {
          double from = 0, to = 0;
          if (!readNumber(item, "From", from, error) || !readNumber(item, "To", to, error)) return false;
          // Missing From or To stay 0, which matches reads as no bound on that side.
          q.ranges.push_back({id, from, to});
        } else {
          std::optional<std::string> text;
          if (!readText(item, "Text", text, error)) return false;
          // A missing Text becomes empty, and matches skips empty texts.
          q.texts.emplace_back(id, text.value_or(""));
        }
      }
    }
  }
  return true;
}

// Tests the filters in order and returns false at the first one that refuses. Cheap field checks
// come first and the text and attribute scans last. Only active adverts can match.
bool StandinStore::matches(const Advert& a, const SearchQuery& q, const Criteria& criteria) const {
  const auto& [categories, centre, locationKnown] = criteria;
  if (a.state != kStateActive) return false;
  // Null categories means no category filter; otherwise the advert's category must lie in the
  // chosen subtree.
  if (categories && !categories->count(a.categoryId)) return false;
  if (q.memberId > 0 && a.userId != q.memberId) return false;
  if (!q.username.empty()) {
    // Usernames compare case-insensitively in ASCII, and an advert whose member is unknown never
    // matches a username search.
    auto it = members_.find(a.userId);
    if (it == members_.end() || lowerAscii(it->second.username) != lowerAscii(q.username)) return false;
  }
  if (q.advertType > 0 && a.type != q.advertType) return false;
  if (!q.stateCode.empty() && a.stateCode != q.stateCode) return false;
  if (q.withImagesOnly && a.pictures.empty()) return false;
  // The fixed test adverts answer a search in every language, so that one script finds them in each.
  const bool fixture = a.id >= kFirstFixtureAdvertId && a.id <= kLastFixtureAdvertId;
  // The language filter applies only when asked for and when a language was sent.
  if (q.useLanguageFilter && !q.language.empty() && a.language != q.language && !fixture) return false;
  if (q.searchText && !q.searchText->empty()) {
    const std::string& haystack = a.searchable;
    // Each space-separated word must occur as a substring of the searchable text: "velo neu"
    // matches "velo fast neu" but not "velo" alone. Repeated spaces make empty words, which are
    // skipped.
    const std::string words = lowerAscii(*q.searchText);
    std::size_t start = 0;
    // <= lets the last word, which ends at words.size(), still be taken; start passes the end only
    // after it.
    while (start <= words.size()) {
      std::size_t end = words.find(' ', start);
      if (end == std::string::npos) end = words.size();
      const std::string word = words.substr(start, end - start);
      if (!word.empty() && haystack.find(word) == std::string::npos) return false;
      start = end + 1;
    }
  }
  if (q.searchLocation && !q.searchLocation->empty()) {
    // locationKnown is false only for a radius around an unknown place, and such a search finds
    // nothing.
    if (!locationKnown) return false;
    // With a radius and a known centre the distance decides. Otherwise the location must equal the
    // zip or, ignoring case, the city: "bern" matches the city "Bern".
    if (q.searchDistance > 0 && centre) {
      if (distanceKm(centre->first, centre->second, a.latitude, a.longitude) > q.searchDistance) return false;
    } else {
      const std::string wanted = lowerAscii(*q.searchLocation);
      if (a.zip != wanted && lowerAscii(a.city) != wanted) return false;
    }
  }
  for (int entryId : q.andEntryIds) {
    // Every AND entry must sit on some value of the advert, whatever the attribute.
    if (std::none_of(a.values.begin(), a.values.end(), [&](const AdvertValue& v) { return v.entryId == entryId; })) {
      return false;
    }
  }
  if (!q.orEntryIds.empty()) {
    // One of the chosen entries of each attribute.
    std::map<int, bool> satisfied;
    // Entries are grouped by their attribute; an entry unknown to the catalogue forms its own
    // group under its negated id. Example: entries of two different attributes both need a hit,
    // while two entries of one attribute need either.
    for (int entryId : q.orEntryIds) {
      const CatalogueEntry* entry = catalogue_.entry(entryId);
      const int attributeId = entry ? entry->attributeId : -entryId;
      bool& ok = satisfied[attributeId];
      // ok stays true once an entry of its group is found, and || then skips looking for the later
      // ones.
      ok = ok || std::any_of(a.values.begin(), a.values.end(), [&](const AdvertValue& v) { return v.entryId == entryId; });
    }
    for (const auto& [attributeId, ok] : satisfied) {
      if (!ok) return false;
    }
  }
  for (const auto& range : q.ranges) {
    // A range with both bounds at or below 0 is no filter, and a single bound at or below 0 leaves
    // that side open.
    if (range.from <= 0 && range.to <= 0) continue;
    const CatalogueAttribute* attribute = catalogue_.attributeForRange(range.id);
    const int attributeId = attribute ? attribute->id : 0;
    auto it = std::find_if(a.values.begin(), a.values.end(),
                           [&](const AdvertValue& v) { return v.attributeId == attributeId && v.number; });
    // An advert without a number for the range's attribute fails the range.
    if (it == a.values.end()) return false;
    if (range.from > 0 && *it->number < range.from) return false;
    if (range.to > 0 && *it->number > range.to) return false;
  }
  for (const auto& [id, text] : q.texts) {
    if (text.empty()) continue;
    // The text's id names the attribute's default item; the advert passes when that attribute
    // holds a text containing the wanted text, ignoring ASCII case.
    const CatalogueAttribute* attribute = catalogue_.attributeForDefaultItem(id);
    const int attributeId = attribute ? attribute->id : 0;
    const std::string wanted = lowerAscii(text);
    auto it = std::find_if(a.values.begin(), a.values.end(), [&](const AdvertValue& v) {
      return v.attributeId == attributeId && v.text && lowerAscii(*v.text).find(wanted) != std::string::npos;
    });
    if (it == a.values.end()) return false;
  }
  return true;
}

StandinStore::Criteria StandinStore::criteria(const SearchQuery& q) const {
  Criteria c;
  // Points into the catalogue's subtree set, which the criteria only borrow.
  if (q.categoryId > 0) c.categories = &catalogue_.subtree(q.categoryId);
  if (q.searchLocation && !q.searchLocation->empty()) {
    // A known place gives the centre for radius searches. An unknown place without a radius still
    // matches by zip or city text.
    if (auto place = findPlace(*q.searchLocation)) {
      c.centre = std::make_pair(place->latitude, place->longitude);
    } else if (q.searchDistance > 0) {
      c.locationKnown = false;  // a radius around an unknown place finds nothing
    }
  }
  return c;
}

std::vector<const Advert*> StandinStore::matching(const SearchQuery& q) const {
  // The caller must hold dataMutex_, as countsFor does; the adverts come in id order.
  const Criteria c = criteria(q);
  std::vector<const Advert*> found;
  for (const auto& [id, a] : adverts_) {
    if (matches(*a, q, c)) found.push_back(a.get());
  }
  return found;
}

SearchResult StandinStore::search(const SearchQuery& q) const {
  // The result is ignored: if the adverts cannot be read, the search just finds nothing.
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  const Criteria c = criteria(q);
  const auto start = static_cast<std::size_t>(q.resultStart);
  const auto rows = static_cast<std::size_t>(q.resultRows);
  SearchResult result;
  // orders_ yields the adverts in the chosen key's order, so paging only skips resultStart matches
  // and takes resultRows, while found counts every match for totalCount. Example: start 20 and
  // rows 10 return the 21st to 30th matches.
  std::size_t found = 0;
  // The adverts are held in each sort key's order already: the search only filters and counts.
  for (const auto& entry : orders_.ordered(sortKeyFor(q.sortField), q.sortAscending)) {
    if (!matches(*entry.advert, q, c)) continue;
    if (found >= start && result.ids.size() < rows) result.ids.push_back(entry.advert->id);
    ++found;
  }
  result.totalCount = static_cast<int>(found);
  return result;
}

void StandinStore::putAdvert(std::shared_ptr<const Advert> advert) {
  // The caller holds dataMutex_ exclusively. operator[] makes an empty slot for a new id.
  auto& slot = adverts_[advert->id];
  if (slot) orders_.erase(*slot);  // before the old advert is released: its entries point at it
  orders_.insert(*advert);
  slot = std::move(advert);
  // Raised on every change of the mirror.
  generation_.fetch_add(1, std::memory_order_release);
}

void StandinStore::dropAdvert(int id) {
  auto it = adverts_.find(id);
  if (it == adverts_.end()) return;
  // The order entries go first because they point at the advert the map is about to release.
  orders_.erase(*it->second);
  adverts_.erase(it);
  generation_.fetch_add(1, std::memory_order_release);
}

std::map<int, int> StandinStore::countsBelow(int categoryId) const {
  std::map<int, int> counts;
  // While the adverts are not read, the counts come from activeByCategory_, which open() filled,
  // without taking dataMutex_.
  if (!advertsRead()) {
    // The home screen's counts, answered without reading every advert.
    for (int child : catalogue_.childrenOf(categoryId)) {
      // Each child sums the active counts of every category in its own subtree.
      int n = 0;
      for (int category : catalogue_.subtree(child)) {
        if (const auto it = activeByCategory_.find(category); it != activeByCategory_.end()) n += it->second;
      }
      counts[child] = n;
    }
    return counts;
  }
  std::shared_lock lock(dataMutex_);
  for (int child : catalogue_.childrenOf(categoryId)) {
    const auto& subtree = catalogue_.subtree(child);
    int n = 0;
    // Each child scans every advert, so the work grows with children times adverts.
    for (const auto& [id, a] : adverts_) n += a->state == kStateActive && subtree.count(a->categoryId) > 0;
    counts[child] = n;
  }
  return counts;
}

std::map<int, int> StandinStore::countsFor(const SearchQuery& q) const {
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  std::map<int, int> counts;
  // Counts matches by their own category, not by the parents above it.
  for (const Advert* a : matching(q)) ++counts[a->categoryId];
  return counts;
}

// ---- adverts ----

std::optional<Advert> StandinStore::advert(int id) const {
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  auto it = adverts_.find(id);
  if (it == adverts_.end()) return std::nullopt;
  // Returns a copy, so the caller keeps no lock or pointer into the mirror.
  return *it->second;
}

std::vector<int> StandinStore::advertIds() const {
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  std::vector<int> ids;
  // Ids come in ascending order, the map's order.
  for (const auto& [id, a] : adverts_) ids.push_back(id);
  return ids;
}

Json StandinStore::advertToJson(const Advert& a, bool withAttributes) const {
  // The caller holds dataMutex_ at least shared, because the origins and the mirror are read.
  // Every picture is listed in sizes 1, 3 and 5, each linked as a .jpg.
  Json pictures = Json::array();
  for (const auto& [pictureId, sortOrder] : a.pictures) {
    Json sizes = Json::array();
    for (int size : {1, 3, 5}) {
      sizes.push_back({{"Id", pictureId},
                       {"Size", size},
                       {"SortOrder", sortOrder},
                       {"FilePath", pictureOrigin_ + "/img/" + std::to_string(pictureId) + "_" + std::to_string(size) + ".jpg"}});
    }
    pictures.push_back(std::move(sizes));
  }
  Json links = Json::object();
  for (const char* language : {"de", "fr", "it"}) {
    // One detail link per language, each built from the origin, the language and the advert's id.
    links[language] = origin_ + "/" + language + "/" + std::to_string(a.id);
  }
  // An advert whose member is unknown gets a null user.
  Json user = nullptr;
  if (auto it = members_.find(a.userId); it != members_.end()) {
    user = {{"Id", it->second.id},
            {"Username", it->second.username},
            {"Language", it->second.language},
            {"Roles", it->second.roles},
            {"LastLogin", it->second.lastLogin},
            {"RegisteredSince", it->second.registeredSince}};
  }
  Json out = {
      {"Id", a.id},
      {"Title", a.title},
      {"Abstract", a.abstractText},
      {"Description", a.description},
      {"CategoryId", a.categoryId},
      {"Type", a.type},
      {"State", a.state},
      {"Price", a.price},
      {"ContactType", a.contactType},
      {"Hits", a.hits},
      {"Language", a.language},
      {"Location", a.zip + " " + a.city},
      {"Thumbnail", a.pictures.empty() ? Json(nullptr)
                                       : Json(pictureOrigin_ + "/img/" + std::to_string(a.pictures.front().first) + "_5.jpg")},
      {"ExternalUrl", a.externalUrl.empty() ? Json(nullptr) : Json(a.externalUrl)},
      {"ExternalCode", a.externalCode},
      {"ProductIds", a.productIds},
      {"DetailLinks", links},
      {"Posted", a.posted},
      {"Expiring", a.expiring},
      {"Modified", a.modified},
      {"AddressId", a.addressId},
      {"Pictures", pictures},
      {"User", user},
      {"ContactAddress",
       {{"FirstName", a.firstName},
        {"LastName", a.lastName},
        {"Street", a.street},
        {"ZIP", a.zip},
        {"City", a.city},
        {"CountryCode", a.countryCode},
        {"Gender", a.gender},
        {"PhoneMobile", a.phoneMobile},
        {"PhonePrivate", a.phonePrivate},
        {"Latitude", a.latitude},
        {"Longitude", a.longitude}}},
  };
  if (withAttributes) {
    Json values = Json::array();
    // Values are numbered from 1 in their stored order; these ids are positions, not database ids.
    int n = 1;
    for (const auto& v : a.values) {
      Json value = {{"Id", n++}, {"AttributeId", v.attributeId}};
      // entryId 0 and empty optionals are left out of the value.
      if (v.entryId) value["AttributeEntryId"] = v.entryId;
      if (v.number) value["InputNumber"] = *v.number;
      if (v.text) value["InputText"] = *v.text;
      if (v.date) value["InputDate"] = *v.date;
      values.push_back(std::move(value));
    }
    out["Attributes"] = std::move(values);
  }
  return out;
}

std::optional<Json> StandinStore::advertJson(int id, bool withAttributes) const {
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  auto it = adverts_.find(id);
  if (it == adverts_.end()) return std::nullopt;
  return advertToJson(*it->second, withAttributes);
}

Json StandinStore::advertsJson(const std::vector<int>& ids, bool withAttributes) const {
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  Json out = Json::array();
  for (int id : ids) {
    // Unknown ids are skipped, so the list may be shorter than ids while keeping their order.
    if (auto it = adverts_.find(id); it != adverts_.end()) out.push_back(advertToJson(*it->second, withAttributes));
  }
  return out;
}

Json StandinStore::memberAdvertsJson(int memberId) const {
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  std::vector<const Advert*> own;
  for (const auto& [id, a] : adverts_) {
    if (a->userId == memberId) own.push_back(a.get());
  }
  // The most recently changed advert comes first; modified dates compare as fixed-width text, and
  // stable_sort keeps ascending ids among equal dates.
  std::stable_sort(own.begin(), own.end(), [](auto* x, auto* y) { return x->modified > y->modified; });
  Json out = Json::array();
  for (const Advert* a : own) out.push_back(advertToJson(*a, true));
  return out;
}

namespace {

// What the validation of an advert looks at, taken from a request body or from a stored advert.
struct AdvertCheck {
  // The optional texts tell "absent" (nullopt) apart from "sent empty", which the draft rules
  // treat differently.
  std::optional<std::string> title, description, language;
  int categoryId = 0, contactType = 0;
  bool hasAddress = false;
  std::string city, zip, countryCode, phonePrivate, phoneMobile;
  std::set<int> given;          // attributes with a valid value
  std::set<int> invalidValues;  // attributes whose value was refused
  bool priceWithoutAmount = false;  // price type "Gratis" or "Auf Anfrage": the price needs no amount
};

// Price types 15220 and 15221 of attribute 207 need no amount, so a missing price value does not
// fail validation.
bool isPriceTypeWithoutAmount(const AdvertValue& v) { return v.attributeId == 207 && (v.entryId == 15220 || v.entryId == 15221); }

// Rebuilds the check from a stored advert, for an activation.
AdvertCheck checkOf(const Advert& a) {
  AdvertCheck c;
  // A stored text left empty is one the draft did not have.
  auto given = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional<std::string>(text); };
  c.title = given(a.title);
  c.description = given(a.description);
  c.language = given(a.language);
  c.categoryId = a.categoryId;
  c.contactType = a.contactType;
  // Any non-empty address or phone field counts as having an address.
  c.hasAddress = !(a.zip.empty() && a.city.empty() && a.countryCode.empty() && a.street.empty() &&
                   a.phonePrivate.empty() && a.phoneMobile.empty() && a.firstName.empty() && a.lastName.empty());
  c.city = a.city;
  c.zip = a.zip;
  c.countryCode = a.countryCode;
  c.phonePrivate = a.phonePrivate;
  c.phoneMobile = a.phoneMobile;
  // Stored values passed validation when they were saved, so invalidValues stays empty here.
  for (const auto& v : a.values) {
    c.given.insert(v.attributeId);
    c.priceWithoutAmount = c.priceWithoutAmount || isPriceTypeWithoutAmount(v);
  }
  return c;
}

Json validationMap(int state, int advertErrors, int contactErrors, bool contactTypeValid, const std::set<int>& attributes) {
  // State 21, meaning no category or address problem, is reported as 6.
  return Json{{"State", state == 21 ? 6 : state},
              {"AdvertValidationError", advertErrors},
              {"AddressContactValidationError", contactErrors},
              {"AddressLocationValidationError", 0},
              {"ContactTypeValid", contactTypeValid},
              {"AttributeGroupValidationErrors", Json(std::vector<int>(attributes.begin(), attributes.end()))}};
}

// A back-end keeps drafts so that they can be finished later: a draft needs its category and a title,
// and no text that is present but empty; the whole advert is checked when it goes online (sent with
// state 10, activated, or changed while active). Null when the advert passes, else the map of a 400.
Json validationFailure(const Catalogue& catalogue, const AdvertCheck& c, bool draft) {
  // The state holds the first problem found: 3 for no category, 4 for an unknown category, 5 for
  // no address, and 21 for none of these.
  int state = 21, advertErrors = 0, contactErrors = 0;
  std::set<int> attributeErrors = c.invalidValues;
  const CatalogueCategory* category = catalogue.category(c.categoryId);
  if (c.categoryId == 0) state = 3;
  else if (!category) state = 4;
  const std::string t = c.title.value_or("");
  const std::string d = c.description.value_or("");
  const std::string lang = c.language.value_or("");
  const bool knownLanguage = lang == "de" || lang == "fr" || lang == "it" || lang == "en";
  if (draft) {
    // A draft needs a non-empty title, no empty description if one was sent, a known language if
    // one was sent, and a valid price type.
    if (t.empty()) advertErrors |= 256;
    if (c.description && d.empty()) advertErrors |= 16384;
    if (!lang.empty() && !knownLanguage) advertErrors |= 1;
    if (attributeErrors.count(207)) advertErrors |= 32768;
    // With none of these problems the draft passes; contact data and mandatory attributes are not
    // checked.
    if (state == 21 && advertErrors == 0 && attributeErrors.empty()) return nullptr;
    return validationMap(state, advertErrors, 0, true, attributeErrors);
  }
  if (!c.hasAddress) state = 5;
  if (c.title && t.empty()) advertErrors |= 256;
  // The title must be 10 to 100 characters in code points: "Velo neu!" at 9 characters sets flag
  // 2.
  if (!c.title || utf8Length(t) < 10 || utf8Length(t) > 100) advertErrors |= 2;
  // Fewer than three words set flag 8, e.g. the one-word title "Sofa".
  if (wordCount(t) < 3) advertErrors |= 8;
  if (c.description && d.empty()) advertErrors |= 16384;
  // The description needs three words and at most 4000 code points, and an absent description
  // fails too.
  if (!c.description || wordCount(d) < 3 || utf8Length(d) > 4000) advertErrors |= 1024;
  if (!knownLanguage) advertErrors |= 1;
  if (c.hasAddress) {
    if (c.city.empty() || utf8Length(c.city) > 30) contactErrors |= 1;
    if (c.countryCode.empty() || utf8Length(c.countryCode) > 30) contactErrors |= 64;
    // The zip must start with a digit and read as a number other than 0: "0000" fails, "8001"
    // passes.
    if (c.zip.empty() || !std::isdigit(static_cast<unsigned char>(c.zip[0])) || std::atoi(c.zip.c_str()) == 0)
      contactErrors |= 8;
    // A Swiss zip of five or more characters sets flag 16: "80010" with country "ch" fails.
    if (lowerAscii(c.countryCode) == "ch" && utf8Length(c.zip) >= 5) contactErrors |= 16;
    if (utf8Length(c.phonePrivate) > 30) contactErrors |= 256;
  } else {
    // Without any address, city, zip and country are all reported missing.
    contactErrors = 1 | 8 | 64;
  }
  // Only types 1 to 3 are valid, and types with bit 2 set (2 and 3) also need a phone number.
  const bool contactTypeValid = c.contactType >= 1 && c.contactType <= 3 &&
                                (!(c.contactType & 2) || !c.phonePrivate.empty() || !c.phoneMobile.empty());
  if (category) {
    for (const auto& link : catalogue.linksOf(c.categoryId)) {
      // A price type without amount waives the price attribute 1, even when the link makes it
      // mandatory.
      if (link.attributeId == 1 && c.priceWithoutAmount) continue;
      if (link.isMandatory && !c.given.count(link.attributeId)) attributeErrors.insert(link.attributeId);
    }
  }
  // A problem with attribute 207 also sets advert flag 32768.
  if (attributeErrors.count(207)) advertErrors |= 32768;
  if (state == 21 && advertErrors == 0 && contactErrors == 0 && contactTypeValid && attributeErrors.empty()) return nullptr;
  return validationMap(state, advertErrors, contactErrors, contactTypeValid, attributeErrors);
}

}  // namespace

int StandinStore::keyedItem(int memberId, const char* kind, const std::string& key) const {
  std::lock_guard lock(dbMutex_);
  // 0 means no earlier insert with this key.
  if (!db_) return 0;
  Statement row(db_, "SELECT itemId FROM insert_keys WHERE memberId = ? AND kind = ? AND key = ?");
  row.bind(1, memberId).bind(2, std::string(kind)).bind(3, key);
  return row.step() == SQLITE_ROW ? row.integer(0) : 0;
}

bool StandinStore::keepInsertKey(int memberId, const char* kind, const std::string& key, int itemId) {
  // The caller holds dbMutex_ and runs this inside the insert's transaction, so the key and the
  // item commit together.
  Statement keep(db_, "INSERT OR REPLACE INTO insert_keys (memberId, kind, key, itemId) VALUES (?,?,?,?)");
  return keep.bind(1, memberId).bind(2, std::string(kind)).bind(3, key).bind(4, itemId).run();
}

StoreReply StandinStore::saveAdvert(int memberId, const Json& body, bool insert, const std::string& insertKey) {
  // Refusals that need no lock come first.
  if (!body.is_object()) return message(400, "the advert must be a JSON object");
  if (!ensureAdverts()) return message(503, "the adverts cannot be read");
  std::unique_lock<std::mutex> keys;
  int keyedAdvert = 0;
  // insertKeysMutex_ is held from the key lookup until the function returns, so two requests with
  // one key cannot both miss the lookup and make two adverts.
  if (insert && !insertKey.empty()) {
    if (insertKey.size() > kMaxInsertKeyBytes) return message(400, "the insert key is too long");
    keys = std::unique_lock(insertKeysMutex_);
    // keyedItem takes dbMutex_ and releases it, so the order is insertKeysMutex_ before dbMutex_.
    keyedAdvert = keyedItem(memberId, kAdvertKeys, insertKey);
  }
  std::string error;
  int id = 0, contactType = 0, categoryId = 0, userId = 0;
  double price = 0;
  std::optional<std::string> title, description, language;
  // Missing fields stay 0 or nullopt; the first wrong type gives a 400 with its message.
  if (!readInt(body, "Id", id, error) || !readText(body, "Title", title, error) ||
      !readText(body, "Description", description, error) || !readNumber(body, "Price", price, error) ||
      !readInt(body, "ContactType", contactType, error) || !readInt(body, "CategoryId", categoryId, error) ||
      !readText(body, "Language", language, error) || !readInt(body, "UserId", userId, error)) {
    return message(400, error);
  }
  const bool repeatedInsert = keyedAdvert != 0;
  // A repeated insert becomes an update of the advert the first one made.
  if (repeatedInsert) {
    // The advert the first insert with this key made (it may have been deleted since: then a new one).
    std::shared_lock read(dataMutex_);
    // Only while that advert still exists and belongs to this member; otherwise a new advert is
    // made, and the key then points at it.
    if (auto it = adverts_.find(keyedAdvert); it != adverts_.end() && it->second->userId == memberId) {
      insert = false;
      id = keyedAdvert;
    }
  }
  auto attributesIt = body.find("Attributes");
  if (attributesIt != body.end() && !attributesIt->is_null() && !attributesIt->is_object()) {
    return message(400, "\"Attributes\" must be an object");
  }
  auto addressIt = body.find("ContactAddress");
  if (addressIt != body.end() && !addressIt->is_null() && !addressIt->is_object()) {
    return message(400, "\"ContactAddress\" must be an object");
  }
  std::optional<std::string> firstName, lastName, street, zip, city, phoneMobile, phonePrivate, countryCode;
  int gender = 0;
  double latitude = 0, longitude = 0;
  // A null or missing ContactAddress counts as no address for validation.
  const bool hasAddress = addressIt != body.end() && addressIt->is_object();
  if (hasAddress) {
    const Json& ad = *addressIt;
    if (!readText(ad, "FirstName", firstName, error) || !readText(ad, "LastName", lastName, error) ||
        !readText(ad, "Street", street, error) || !readText(ad, "ZIP", zip, error) ||
        !readText(ad, "City", city, error) || !readText(ad, "PhoneMobile", phoneMobile, error) ||
        !readText(ad, "PhonePrivate", phonePrivate, error) || !readText(ad, "CountryCode", countryCode, error) ||
        !readInt(ad, "Gender", gender, error) || !readNumber(ad, "Latitude", latitude, error) ||
        !readNumber(ad, "Longitude", longitude, error)) {
      return message(400, error);
    }
  }

  // A draft unless it is sent to go online (state 10) or changes an advert that is online.
  int requestedState = 0;
  // The requested state only decides the validation here; it is not stored.
  if (!readInt(body, "State", requestedState, error)) return message(400, error);
  int storedState = 0;
  // An update looks up the stored state, since editing an online advert is checked in full.
  if (!insert) {
    std::shared_lock read(dataMutex_);
    if (auto it = adverts_.find(id); it != adverts_.end()) storedState = it->second->state;
  }
  // A draft only when neither the request asks for state 10 nor the stored advert is active.
  const bool draft = requestedState != kStateActive && storedState != kStateActive;
  const std::string t = title.value_or(""), d = description.value_or(""), lang = language.value_or("");

  std::vector<AdvertValue> values;
  AdvertCheck check;
  check.title = title;
  check.description = description;
  check.language = language;
  check.categoryId = categoryId;
  check.contactType = contactType;
  check.hasAddress = hasAddress;
  check.city = city.value_or("");
  check.zip = zip.value_or("");
  check.countryCode = countryCode.value_or("");
  check.phonePrivate = phonePrivate.value_or("");
  check.phoneMobile = phoneMobile.value_or("");
  if (attributesIt != body.end() && attributesIt->is_object()) {
    for (const auto& [key, value] : attributesIt->items()) {
      int attributeId = 0;
      // Keys must be 1 to 9 digits, so stoi cannot overflow; a key such as "abc" fails the whole
      // request.
      if (key.empty() || key.size() > 9 || !std::all_of(key.begin(), key.end(), ::isdigit)) {
        return message(400, "attribute keys must be attribute ids");
      }
      attributeId = std::stoi(key);
      if (!value.is_string()) return message(400, "attribute values must be texts");
      const std::string text = value.get<std::string>();
      const CatalogueAttribute* attribute = catalogue_.attribute(attributeId);
      // The entry of this attribute that a text names by its id, if any.
      auto entryNamed = [&](const std::string& id) {
        // 0 unless the text is 1 to 9 digits naming an entry of this same attribute.
        const int entryId = (!id.empty() && id.size() <= 9 && std::all_of(id.begin(), id.end(), ::isdigit))
                                ? std::stoi(id)
                                : 0;
        const CatalogueEntry* entry = catalogue_.entry(entryId);
        return entry && entry->attributeId == attributeId ? entryId : 0;
      };
      std::vector<AdvertValue> read;
      AdvertValue v;
      v.attributeId = attributeId;
      // The bound counts characters (code points), as the app and kivano-cli count them.
      bool valid = attribute != nullptr && utf8Length(text) <= 4000;
      // Unknown attributes and texts over 4000 code points are invalid before their type is looked
      // at.
      if (valid && attribute->type == 2) {
        // A multiple choice: its entries' ids joined by ",", one value each.
        std::set<int> named;
        // Split at commas: each part must name an entry, and a repeated entry is kept once.
        // "3201,3203,3201" gives two values, while a trailing comma leaves an empty last part that
        // fails.
        for (std::size_t start = 0; valid && start <= text.size();) {
          const std::size_t end = std::min(text.find(',', start), text.size());
          v.entryId = entryNamed(text.substr(start, end - start));
          valid = v.entryId != 0;
          if (valid && named.insert(v.entryId).second) read.push_back(v);
          start = end + 1;
        }
      } else if (valid && attribute->isSelect()) {
        v.entryId = entryNamed(text);
        valid = v.entryId != 0;
      } else if (valid && attribute->isNumeric()) {
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        // The whole text must parse as a finite number: "12.5" passes, while "12 km" and "inf"
        // fail.
        valid = !text.empty() && end && *end == '\0' && std::isfinite(number);
        v.number = number;
      } else if (valid && attribute->type == 8) {
        // The date is kept exactly as sent once its form and calendar day check out.
        valid = isApiDate(text);
        v.date = text;
      } else if (valid) {
        v.text = text;
        // A type 5 value chosen from the attribute's entries names the entry by its id; any other text
        // is kept as it came.
        if (attribute->type == 5) v.entryId = entryNamed(text);
      }
      // An invalid value is left out and its attribute reported. The loop goes on, so one reply
      // lists every bad attribute.
      if (!valid) {
        check.invalidValues.insert(attributeId);
        continue;
      }
      // Every attribute other than a multiple choice stores its single value v.
      if (read.empty()) read.push_back(std::move(v));
      check.given.insert(attributeId);
      for (auto& one : read) {
        check.priceWithoutAmount = check.priceWithoutAmount || isPriceTypeWithoutAmount(one);
        values.push_back(std::move(one));
      }
    }
  }
  // Validation runs before dbMutex_ is taken, so a refused request never waits for the database
  // lock.
  if (Json failure = validationFailure(catalogue_, check, draft); !failure.is_null()) return {400, std::move(failure)};

  // The advert is read, written and swapped in under dbMutex_.
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Advert a;
  const auto now = this->now();
  if (!insert) {
    std::shared_lock read(dataMutex_);
    auto it = adverts_.find(id);
    if (it == adverts_.end()) return message(404, "no such advert");
    if (it->second->userId != memberId) return message(403, "the advert belongs to another member");
    a = *it->second;
  } else {
    std::shared_lock read(dataMutex_);
    // A new id is one more than the highest id in the mirror, or 5001 for an empty one; holding
    // dbMutex_ keeps two inserts from taking the same id.
    a.id = adverts_.empty() ? 5001 : adverts_.rbegin()->first + 1;
    a.userId = memberId;
    // A new advert is stored as a draft whatever State was sent; setAdvertState puts it online.
    a.state = kStateDraft;
    a.posted = detail::apiDate(now);
    a.expiring = detail::apiDate(now + kRun);
  }
  // The body replaces the texts, values and address: a field missing from the body is cleared, not
  // kept.
  a.title = t;
  a.description = d;
  a.abstractText = "";
  a.price = price;
  a.contactType = contactType;
  a.categoryId = categoryId;
  a.language = lang;
  a.modified = detail::apiDate(now);
  a.values = std::move(values);
  // A value of attribute 208 with entry 1 to 10 sets the type; a later such value overrides an
  // earlier one.
  for (const auto& v : a.values) {
    if (v.attributeId == 208 && v.entryId > 0 && v.entryId <= 10) a.type = v.entryId;
  }
  if (a.type == 0) a.type = 1;
  a.firstName = firstName.value_or("");
  a.lastName = lastName.value_or("");
  a.street = street.value_or("");
  a.zip = zip.value_or("");
  a.city = city.value_or("");
  a.countryCode = countryCode.value_or("");
  a.gender = gender;
  a.phoneMobile = phoneMobile.value_or("");
  a.phonePrivate = phonePrivate.value_or("");
  // A known zip overrides the sent coordinates and sets the state code. Otherwise the sent
  // coordinates are kept and the state code is cleared.
  if (auto place = findPlace(a.zip)) {
    a.latitude = place->latitude;
    a.longitude = place->longitude;
    a.stateCode = place->stateCode;
  } else {
    a.latitude = latitude;
    a.longitude = longitude;
    a.stateCode.clear();
  }
  Transaction transaction(db_);
  // The key is kept only if this request holds the keys lock, inside the same transaction as the
  // advert.
  if (!transaction.isOpen() || !writeAdvert(a) ||
      (keys.owns_lock() && !keepInsertKey(memberId, kAdvertKeys, insertKey, a.id)) || !transaction.commit())
    return message(500, "the advert was not saved");
  // The mirror changes only after the commit, so it never shows an advert the database lacks.
  auto stored = freeze(a);
  {
    std::unique_lock write(dataMutex_);
    putAdvert(stored);
  }
  std::shared_lock read(dataMutex_);
  // 201 for a new advert or a repeated insert, 200 for an update. The shared lock is taken again
  // because advertToJson reads the mirror's members and origins.
  return {insert || repeatedInsert ? 201 : 200, advertToJson(*stored, true)};
}

StoreReply StandinStore::setAdvertState(int memberId, int advertId, bool active) {
  if (!ensureAdverts()) return message(503, "the adverts cannot be read");
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Advert a;
  {
    std::shared_lock read(dataMutex_);
    auto it = adverts_.find(advertId);
    if (it == adverts_.end()) return message(404, "no such advert");
    if (it->second->userId != memberId) return message(403, "the advert belongs to another member");
    a = *it->second;
  }
  // A draft goes online only once it is a whole advert.
  if (active) {
    // A draft goes online only after passing the full check.
    if (Json failure = validationFailure(catalogue_, checkOf(a), false); !failure.is_null()) return {400, std::move(failure)};
  }
  // Deactivating keeps the end date; only activation sets a new one.
  a.state = active ? kStateActive : kStateInactive;
  const auto now = this->now();
  a.modified = detail::apiDate(now);
  // An activation runs the advert for a fresh period from now, as a new advert's first one.
  if (active) a.expiring = detail::apiDate(now + kRun);
  Transaction transaction(db_);
  // Only state, modified and expiring change in the database; the rest of the row stays as it is.
  Statement update(db_, "UPDATE adverts SET state = ?, modified = ?, expiring = ? WHERE id = ?");
  if (!update.bind(1, a.state).bind(2, a.modified).bind(3, a.expiring).bind(4, a.id).run() ||
      !transaction.commit()) {
    return message(500, "the advert was not changed");
  }
  // Frozen from the copy with the new state and dates, and swapped into the mirror only after the
  // commit.
  auto stored = freeze(std::move(a));
  {
    std::unique_lock write(dataMutex_);
    putAdvert(stored);
  }
  // The activation's reply tells the advert as it now stands, its new end with it.
  if (!active) return {200, nullptr};
  std::shared_lock read(dataMutex_);
  return {200, advertToJson(*stored, true)};
}

StoreReply StandinStore::deleteAdvert(int memberId, int advertId) {
  if (!ensureAdverts()) return message(503, "the adverts cannot be read");
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  {
    std::shared_lock read(dataMutex_);
    auto it = adverts_.find(advertId);
    if (it == adverts_.end()) return message(404, "no such advert");
    if (it->second->userId != memberId) return message(403, "the advert belongs to another member");
  }
  Transaction transaction(db_);
  // The advert's values, pictures and favourites are deleted in the same transaction; the first
  // failure returns, and the destructor rolls the rest back.
  for (const char* text : {"DELETE FROM adverts WHERE id = ?", "DELETE FROM advert_values WHERE advertId = ?",
                           "DELETE FROM pictures WHERE advertId = ?", "DELETE FROM favorites WHERE advertId = ?"}) {
    Statement statement(db_, text);
    if (!statement.bind(1, advertId).run()) return message(500, "the advert was not deleted");
  }
  if (!transaction.commit()) return message(500, "the advert was not deleted");
  // The mirror drops the advert only after the commit.
  std::unique_lock write(dataMutex_);
  dropAdvert(advertId);
  return {200, nullptr};
}

StoreReply StandinStore::storePictures(int memberId, int advertId, const std::vector<UploadPart>& files,
                                       const Json& model) {
  // The model's length is checked before any lock is taken.
  if (!model.is_array()) return message(400, "the \"model\" part must be a JSON list");
  if (model.size() > static_cast<std::size_t>(kMaxPictures)) return message(400, "too many pictures");
  if (!ensureAdverts()) return message(503, "the adverts cannot be read");
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Advert a;
  {
    std::shared_lock read(dataMutex_);
    auto it = adverts_.find(advertId);
    if (it == adverts_.end()) return message(404, "no such advert");
    if (it->second->userId != memberId) return message(403, "the advert belongs to another member");
    a = *it->second;
  }
  Transaction transaction(db_);
  // Every insert, update and delete below runs in this transaction, so a refusal part way leaves
  // the stored pictures as they were.
  if (!transaction.isOpen()) return message(500, "the pictures were not stored");
  // The model lists only the slots that changed: a new file, a stored picture moved to the slot, or the
  // slot emptied ("Id" 0 without a name). Pictures it does not mention keep their slots, unless an entry
  // takes their slot; a moved picture leaves its old slot unless an entry fills that slot.
  std::map<int, int> slots;  // sort order -> picture id
  // Starts from the advert's current gallery, one picture id per sort order.
  for (const auto& [pictureId, sortOrder] : a.pictures) slots[sortOrder] = pictureId;
  std::set<int> moved;
  std::set<int> assignedSlots;
  std::vector<int> inserted;
  for (const auto& item : model) {
    if (!item.is_object()) return message(400, "a \"model\" item is not an object");
    std::string error;
    int id = 0, sortOrder = 0;
    std::optional<std::string> imageName;
    if (!readInt(item, "Id", id, error) || !readText(item, "ImageName", imageName, error)) return message(400, error);
    // SortOrder may come as text of 1 to 6 digits or as an integer; a missing one means slot 0.
    if (auto so = item.find("SortOrder"); so != item.end() && !so->is_null()) {
      if (so->is_string()) {
        const std::string text = so->get<std::string>();
        if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
          return message(400, "\"SortOrder\" must be a count");
        }
        sortOrder = std::stoi(text);
      } else if (!readInt(item, "SortOrder", sortOrder, error)) {
        return message(400, error);
      }
    }
    // Recorded for every item, whatever it does, so a moved picture's old slot survives when the
    // model fills it.
    assignedSlots.insert(sortOrder);
    if (imageName) {
      // The file is matched by part name; the first part with that name is used.
      auto part = std::find_if(files.begin(), files.end(), [&](const UploadPart& p) { return p.name == *imageName; });
      if (part == files.end()) return message(400, "no file part named like the picture");
      const std::string type = lowerAscii(part->contentType);
      if (type != "image/jpeg" && type != "image/png" && type != "image/gif") {
        return message(415, "pictures must be JPEG, PNG or GIF");
      }
      if (part->content.empty() || part->content.size() > kMaxPictureBytes) {
        return message(413, "a picture is empty or larger than 10000000 bytes");
      }
      // The file name is only a label of the part; the bytes go into the database, never to a path.
      Statement insert(db_, "INSERT INTO pictures (advertId, sortOrder, contentType, content) VALUES (?,?,?,?)");
      if (!insert.bind(1, advertId).bind(2, sortOrder).bind(3, type).bindBlob(4, part->content).run()) {
        return message(500, "the pictures were not stored");
      }
      // The new row id takes the slot; a picture already in that slot drops out of the map and is
      // deleted below.
      slots[sortOrder] = static_cast<int>(sqlite3_last_insert_rowid(db_));
      inserted.push_back(slots[sortOrder]);
    } else if (id == 0) {
      // Id 0 without a name empties the slot.
      slots.erase(sortOrder);
    } else {
      auto existing = std::find_if(a.pictures.begin(), a.pictures.end(), [&](auto& p) { return p.first == id; });
      if (existing == a.pictures.end()) return message(400, "unknown picture id");
      // A known picture takes the slot, and its old slot is dealt with after the loop.
      slots[sortOrder] = id;
      moved.insert(id);
    }
  }
  // A moved picture's old slot is dropped unless the model assigned that slot too. Example: slots
  // {1: A, 2: B} and a model moving A to slot 2 leave {2: A}; B, no longer in any slot, is deleted
  // below.
  for (auto it = slots.begin(); it != slots.end();) {
    if (moved.count(it->second) && !assignedSlots.count(it->first))
      it = slots.erase(it);
    else
      ++it;
  }
  // Counted again after the model is applied, since pictures that were not mentioned keep their
  // slots.
  if (slots.size() > static_cast<std::size_t>(kMaxPictures)) return message(400, "too many pictures");
  std::vector<std::pair<int, int>> kept;
  std::set<int> keptIds;
  for (const auto& [sortOrder, pictureId] : slots) {
    // Every kept picture's sort order is written, unchanged ones too; the advertId condition
    // leaves pictures of other adverts untouched.
    Statement update(db_, "UPDATE pictures SET sortOrder = ? WHERE id = ? AND advertId = ?");
    if (!update.bind(1, sortOrder).bind(2, pictureId).bind(3, advertId).run()) {
      return message(500, "the pictures were not stored");
    }
    kept.emplace_back(pictureId, sortOrder);
    keptIds.insert(pictureId);
  }
  // New and old pictures that hold no slot are deleted.
  std::vector<int> candidates = inserted;
  for (const auto& [pictureId, sortOrder] : a.pictures) candidates.push_back(pictureId);
  for (int pictureId : candidates) {
    if (keptIds.count(pictureId)) continue;
    Statement del(db_, "DELETE FROM pictures WHERE id = ?");
    if (!del.bind(1, pictureId).run()) return message(500, "the pictures were not stored");
  }
  // The mirror keeps the gallery ordered by slot, as loadAdverts reads it.
  std::stable_sort(kept.begin(), kept.end(), [](auto& x, auto& y) { return x.second < y.second; });
  a.pictures = kept;
  if (!transaction.commit()) return message(500, "the pictures were not stored");
  std::unique_lock write(dataMutex_);
  // The mirror is updated only after the commit.
  putAdvert(freeze(a));
  Json reply = Json::array();
  for (const auto& [pictureId, sortOrder] : a.pictures) {
    Json sizes = Json::array();
    for (int size : {1, 3, 5}) {
      sizes.push_back({{"Id", pictureId},
                       {"Size", size},
                       {"SortOrder", sortOrder},
                       {"FilePath", pictureOrigin_ + "/img/" + std::to_string(pictureId) + "_" + std::to_string(size) + ".jpg"}});
    }
    reply.push_back(std::move(sizes));
  }
  return {200, reply};
}

std::optional<std::pair<std::string, std::string>> StandinStore::picture(int pictureId, int size) const {
  // Sizes 1 to 5 are served, although the listed links use only 1, 3 and 5.
  if (size < 1 || size > 5) return std::nullopt;
  ensureAdverts();
  int advertId = 0;
  int sortOrder = 0;
  {
    std::lock_guard lock(dbMutex_);
    if (!db_) return std::nullopt;
    Statement row(db_, "SELECT contentType, content, advertId, sortOrder FROM pictures WHERE id = ?");
    if (row.bind(1, pictureId).step() != SQLITE_ROW) return std::nullopt;
    // An uploaded picture returns its stored bytes and content type as they came.
    if (!row.isNull(1)) return std::make_pair(row.text(0), row.blob(1));
    // A row without content is a sample or fixed picture, drawn below.
    advertId = row.integer(2);
    sortOrder = row.integer(3);
  }
  // A sample picture: drawn on request from the advert's id, category and place in the gallery, so the
  // same link always gives the same bytes and nothing is kept on disk. Drawn and encoded outside the
  // database lock, which every other request of every worker waits for.
  int categoryId = 0;
  {
    std::shared_lock lock(dataMutex_);
    // An advert missing from the mirror gives category 0.
    if (auto it = adverts_.find(advertId); it != adverts_.end()) categoryId = it->second->categoryId;
  }
  const auto scene = sceneForCategoryRoot(catalogue_.rootOf(categoryId));
  // Sort order 1 is gallery place 0; the max keeps a sort order of 0 from becoming -1.
  return std::make_pair(std::string("image/jpeg"), makeAdvertPicture(advertId, scene, std::max(0, sortOrder - 1), size));
}

// ---- favourites ----

std::vector<int> StandinStore::favoriteIds(int memberId) const {
  std::lock_guard lock(dbMutex_);
  std::vector<int> ids;
  if (!db_) return ids;
  // Newest first; the dates have whole seconds, so favourites added within one second come in the
  // reverse order of their adding.
  Statement rows(db_, "SELECT advertId FROM favorites WHERE memberId = ? ORDER BY created DESC, rowid DESC");
  rows.bind(1, memberId);
  while (rows.step() == SQLITE_ROW) ids.push_back(rows.integer(0));
  return ids;
}

Json StandinStore::favoritesJson(int memberId) const { return advertsJson(favoriteIds(memberId), false); }

std::string StandinStore::favoritesText(int memberId) const {
  // favoriteIds takes dbMutex_ and releases it before ensureAdverts(), which takes it too.
  const auto ids = favoriteIds(memberId);
  ensureAdverts();
  std::shared_lock lock(dataMutex_);
  // Written element by element into a text reserved at its size: a text grown by doubling leaves each
  // of its earlier sizes behind, several megabytes for a member at the device's bound.
  std::vector<std::string> elements;
  elements.reserve(ids.size());
  // Starts at 2 for the brackets and adds each element plus one for its comma, one more than the
  // text needs.
  std::size_t size = 2;
  for (int id : ids) {
    auto it = adverts_.find(id);
    if (it == adverts_.end()) continue;
    elements.push_back(platform::dumpJson(advertToJson(*it->second, false)));
    size += elements.back().size() + 1;
  }
  std::string text;
  text.reserve(size);
  text += '[';
  for (auto& element : elements) {
    // A comma goes before every element but the first.
    if (text.size() > 1) text += ',';
    text += element;
    // Each element's memory is released right after it is copied, so the elements and the text are
    // not both held in full.
    std::string().swap(element);
  }
  text += ']';
  return text;
}

StoreReply StandinStore::addFavorite(int memberId, int advertId) {
  // advert() takes dataMutex_ and may take dbMutex_ through ensureAdverts(), so it runs before
  // this function locks.
  if (!advert(advertId)) return message(404, "no such advert");
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Transaction transaction(db_);
  // OR IGNORE makes adding the same favourite twice succeed without changing its date.
  Statement insert(db_, "INSERT OR IGNORE INTO favorites (memberId, advertId, created) VALUES (?,?,?)");
  if (!insert.bind(1, memberId).bind(2, advertId).bind(3, detail::apiDate(now())).run() ||
      !transaction.commit()) {
    return message(500, "the favourite was not stored");
  }
  return {200, nullptr};
}

StoreReply StandinStore::removeFavorite(int memberId, int advertId) {
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Transaction transaction(db_);
  Statement del(db_, "DELETE FROM favorites WHERE memberId = ? AND advertId = ?");
  if (!del.bind(1, memberId).bind(2, advertId).run()) return message(500, "the favourite was not removed");
  // Zero changed rows means no such pair; returning here rolls the transaction back.
  if (sqlite3_changes(db_) == 0) return message(404, "no such favourite");
  if (!transaction.commit()) return message(500, "the favourite was not removed");
  return {200, nullptr};
}

StoreReply StandinStore::removeAllFavorites(int memberId) {
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Transaction transaction(db_);
  // Succeeds even when the member had no favourites.
  Statement del(db_, "DELETE FROM favorites WHERE memberId = ?");
  if (!del.bind(1, memberId).run() || !transaction.commit()) return message(500, "the favourites were not removed");
  return {200, nullptr};
}

// ---- search jobs ----

namespace {
// Reads columns by position, so their order must match kJobColumns.
Json jobJson(const Statement& row) {
  return Json{{"Id", row.integer(0)},   {"UserId", row.integer(1)},           {"EMail", row.text(2)},
              {"Name", row.text(3)},    {"SearchParameters", row.text(4)},    {"Created", row.text(5)},
              {"IsEnabled", row.integer(6) != 0}};
}
constexpr const char* kJobColumns = "SELECT id, userId, email, name, searchParameters, created, isEnabled FROM searchjobs";
}  // namespace

Json StandinStore::searchJobsJson(int memberId) const {
  std::lock_guard lock(dbMutex_);
  Json out = Json::array();
  if (!db_) return out;
  // Newest first; the id breaks ties within one second.
  Statement rows(db_, (std::string(kJobColumns) + " WHERE userId = ? ORDER BY created DESC, id DESC").c_str());
  rows.bind(1, memberId);
  while (rows.step() == SQLITE_ROW) out.push_back(jobJson(rows));
  return out;
}

StoreReply StandinStore::addSearchJob(const MemberInfo& member, const Json& body,
                                      const std::string& insertKey) {
  if (!body.is_object()) return message(400, "the search job must be a JSON object");
  if (insertKey.size() > kMaxInsertKeyBytes) return message(400, "the insert key is too long");
  std::string error;
  std::optional<std::string> name, parameters, email;
  bool enabled = true;
  if (!readText(body, "Name", name, error) || !readText(body, "SearchParameters", parameters, error) ||
      !readText(body, "EMail", email, error) || !readBool(body, "IsEnabled", enabled, error)) {
    return message(400, error);
  }
  // The name must not be empty; SearchParameters must be present but may be empty text.
  if (!name || name->empty() || !parameters) return message(400, "a search job needs \"Name\" and \"SearchParameters\"");
  // Both limits count bytes, not characters.
  if (name->size() > 200 || parameters->size() > 4000) return message(400, "the search job is too long");
  // Held across the insert, so that two posts with one key make one job.
  std::unique_lock<std::mutex> keys;
  int keyedJob = 0;
  if (!insertKey.empty()) {
    keys = std::unique_lock(insertKeysMutex_);
    // keyedItem takes dbMutex_ and releases it before the lock below.
    keyedJob = keyedItem(member.id, kSearchJobKeys, insertKey);
  }
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  if (keyedJob != 0) {
    // A post sent again after its reply was lost: the job the first one made (unless deleted since).
    Statement row(db_, (std::string(kJobColumns) + " WHERE id = ? AND userId = ?").c_str());
    // A repeated post answers 200 with the earlier job. If that job was deleted, a new one is made
    // and the key points to it.
    if (row.bind(1, keyedJob).bind(2, member.id).step() == SQLITE_ROW) return {200, jobJson(row)};
  }
  Transaction transaction(db_);
  Statement insert(db_, "INSERT INTO searchjobs (userId, email, name, searchParameters, created, isEnabled) VALUES (?,?,?,?,?,?)");
  // Without EMail in the body, the member's own address is used.
  insert.bind(1, member.id).bind(2, email.value_or(member.email)).bind(3, *name).bind(4, *parameters);
  insert.bind(5, detail::apiDate(std::chrono::system_clock::now())).bind(6, enabled ? 1 : 0);
  if (!insert.run()) return message(500, "the search job was not stored");
  // The new job's id is the row id of this insert; the key is stored with it in the same
  // transaction.
  const int id = static_cast<int>(sqlite3_last_insert_rowid(db_));
  if ((keys.owns_lock() && !keepInsertKey(member.id, kSearchJobKeys, insertKey, id)) || !transaction.commit())
    return message(500, "the search job was not stored");
  Statement row(db_, (std::string(kJobColumns) + " WHERE id = ?").c_str());
  if (row.bind(1, id).step() != SQLITE_ROW) return message(500, "the search job was not stored");
  return {200, jobJson(row)};
}

StoreReply StandinStore::updateSearchJob(const MemberInfo& member, const Json& body) {
  if (!body.is_object()) return message(400, "the search job must be a JSON object");
  std::string error;
  int id = 0;
  std::optional<std::string> name, parameters, email;
  std::optional<bool> enabled;
  bool enabledValue = true;
  if (!readInt(body, "Id", id, error) || !readText(body, "Name", name, error) ||
      !readText(body, "SearchParameters", parameters, error) || !readText(body, "EMail", email, error) ||
      !readBool(body, "IsEnabled", enabledValue, error)) {
    return message(400, error);
  }
  // IsEnabled changes only when it is sent and not null; otherwise the stored flag is kept.
  if (body.contains("IsEnabled") && !body["IsEnabled"].is_null()) enabled = enabledValue;
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Transaction transaction(db_);
  Statement existing(db_, (std::string(kJobColumns) + " WHERE id = ?").c_str());
  if (existing.bind(1, id).step() != SQLITE_ROW) return message(404, "no such search job");
  // Checked on the row read inside the transaction, so another member's job is refused with 403.
  if (existing.integer(1) != member.id) return message(403, "the search job belongs to another member");
  Statement update(db_, "UPDATE searchjobs SET email = ?, name = ?, searchParameters = ?, isEnabled = ? WHERE id = ?");
  // Each field missing from the body keeps its stored value.
  update.bind(1, email.value_or(existing.text(2))).bind(2, name.value_or(existing.text(3)));
  update.bind(3, parameters.value_or(existing.text(4))).bind(4, enabled.value_or(existing.integer(6) != 0) ? 1 : 0);
  if (!update.bind(5, id).run() || !transaction.commit()) return message(500, "the search job was not changed");
  Statement row(db_, (std::string(kJobColumns) + " WHERE id = ?").c_str());
  if (row.bind(1, id).step() != SQLITE_ROW) return message(500, "the search job was not changed");
  return {200, jobJson(row)};
}

StoreReply StandinStore::removeSearchJob(int memberId, int jobId) {
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Transaction transaction(db_);
  // userId in the WHERE clause makes another member's job count as not found (404), not forbidden.
  Statement del(db_, "DELETE FROM searchjobs WHERE id = ? AND userId = ?");
  if (!del.bind(1, jobId).bind(2, memberId).run()) return message(500, "the search job was not removed");
  if (sqlite3_changes(db_) == 0) return message(404, "no such search job");
  if (!transaction.commit()) return message(500, "the search job was not removed");
  return {200, nullptr};
}

StoreReply StandinStore::removeAllSearchJobs(int memberId) {
  std::lock_guard lock(dbMutex_);
  if (!db_) return message(503, "the store is closed");
  Transaction transaction(db_);
  Statement del(db_, "DELETE FROM searchjobs WHERE userId = ?");
  if (!del.bind(1, memberId).run() || !transaction.commit()) return message(500, "the search jobs were not removed");
  return {200, nullptr};
}

// ---- mails and feedback ----

bool StandinStore::addMail(const std::string& kind, int memberId, const Json& body) {
  std::lock_guard lock(dbMutex_);
  if (!db_) return false;
  Transaction transaction(db_);
  Statement insert(db_, "INSERT INTO mails (kind, memberId, body) VALUES (?,?,?)");
  // The body is stored as JSON text; mails() parses it back without exceptions, so text that does
  // not parse becomes a discarded value.
  return insert.bind(1, kind).bind(2, memberId).bind(3, platform::dumpJson(body)).run() &&
         transaction.commit();
}

std::vector<StoredMail> StandinStore::mails() const {
  std::lock_guard lock(dbMutex_);
  std::vector<StoredMail> out;
  if (!db_) return out;
  // Ordered by id, which is insertion order.
  Statement rows(db_, "SELECT kind, memberId, body FROM mails ORDER BY id");
  while (rows.step() == SQLITE_ROW) out.push_back({rows.text(0), rows.integer(1), Json::parse(rows.text(2), nullptr, false)});
  return out;
}

bool StandinStore::addFeedback(const Json& body) {
  std::lock_guard lock(dbMutex_);
  if (!db_) return false;
  Transaction transaction(db_);
  Statement insert(db_, "INSERT INTO feedback (body) VALUES (?)");
  return insert.bind(1, platform::dumpJson(body)).run() && transaction.commit();
}

std::vector<Json> StandinStore::feedback() const {
  std::lock_guard lock(dbMutex_);
  std::vector<Json> out;
  if (!db_) return out;
  // In insertion order, each body parsed without exceptions as mails() does.
  Statement rows(db_, "SELECT body FROM feedback ORDER BY id");
  while (rows.step() == SQLITE_ROW) out.push_back(Json::parse(rows.text(0), nullptr, false));
  return out;
}

}  // namespace standin
