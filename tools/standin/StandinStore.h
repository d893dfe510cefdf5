#pragma once

// The stand-in's data: members, adverts with attributes and pictures, favourites, search jobs, mails,
// feedback and auto-login tokens. SQLite is the record (every write one IMMEDIATE transaction, every value
// bound); adverts are mirrored in memory for fast searching and are swapped in only after a commit.

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "tools/standin/StandinAdvertOrders.h"
#include "tools/standin/StandinCatalogue.h"

struct sqlite3;

namespace standin {

using Json = nlohmann::json;

struct StoreReply {
  int status = 200;
  Json body;  // null: an empty body
};

struct MemberInfo {
  int id = 0;
  std::string username;
  std::string email;
  std::string language;
  std::string roles;
  std::string registeredSince;
  std::string lastLogin;
};

struct AdvertValue {
  int attributeId = 0;
  int entryId = 0;
  std::optional<double> number;
  std::optional<std::string> text;
  std::optional<std::string> date;
};

struct Advert {
  int id = 0;
  int userId = 0;
  int categoryId = 0;
  int type = 0;
  int state = 10;
  std::string title, abstractText, description;
  double price = 0;
  int contactType = 1;
  int hits = 0;
  std::string language;
  std::string posted, expiring, modified;
  std::string externalCode;
  std::string externalUrl;  // the external contact link; empty for adverts answered in the app
  std::vector<int> productIds;
  int addressId = 0;
  std::string firstName, lastName, street, zip, city, countryCode = "CH", phoneMobile, phonePrivate;
  int gender = 0;
  double latitude = 0, longitude = 0;
  std::string stateCode;  // canton of the zip, lower case
  std::vector<AdvertValue> values;
  std::vector<std::pair<int, int>> pictures;  // picture id, sort order
  std::string searchable;  // title, description and abstract in lower case, made when the advert is stored
};

struct SearchQuery {
  int categoryId = 0;
  std::optional<std::string> searchText;
  std::optional<std::string> searchLocation;
  int searchDistance = 0;
  std::string sortField;
  bool sortAscending = false;
  std::string language;
  bool withImagesOnly = false;
  int memberId = 0;
  std::string username;
  int advertType = 0;
  std::string stateCode;
  bool useLanguageFilter = false;
  int resultRows = 96;
  int resultStart = 0;
  std::vector<int> andEntryIds;
  std::vector<int> orEntryIds;
  struct Range { int id; double from; double to; };
  std::vector<Range> ranges;
  std::vector<std::pair<int, std::string>> texts;
};

struct SearchResult {
  std::vector<int> ids;  // the requested page
  int totalCount = 0;
};

struct StoredMail {
  std::string kind;  // "contactus", "contactowner", "abusewarning"
  int memberId = 0;  // 0 when sent without a member
  Json body;
};

struct UploadPart {
  std::string name, filename, contentType, content;
};

// Fixed adverts beside the generated sample (made in every store, also in a data file made before them),
// all titled with the word "Testinserat" (4005 only in its text), so that a text search for it finds
// exactly these six, newest first:
//   4001 "Testinserat 1", the complete advert: car (category 113), price 1250, 3 pictures, contact type 3,
//        seller 77 "seller77" (language "fr", roles with "smsValidated"), address "Bahnhofstr. 1",
//        8001 Zürich CH, phone "+41 (0)44 123 45 67"; attributes with a repeated group (two fuels), a
//        blank value (colour), a yes/no value (balcony), 183 and 207; a description long enough to
//        collapse, holding a literal "\n", "&amp;" and a <b> tag.
//   4002 "Testinserat 2": an external contact link ("ExternalUrl", https), contact type 4.
//   4003 "Testinserat 3": phone only (contact type 2), no picture.
//   4004 "Testinserat 4": contact type 4. 4003 and 4004 have the phone "031 555 00 00".
//   4005 blank title, "Testinserat 5" in its description: a prestige advert (product 84).
//   4006 "Testinserat 6": price 0.0005, one picture.
// Seller 77 owns 4001, 4002 and 4003 and nothing else. A catalogue without the app's categories 12 and 113
// (a master database of someone else's) gets no fixtures.
inline constexpr int kFixtureSellerId = 77;
inline constexpr int kFirstFixtureAdvertId = 4001;
inline constexpr int kLastFixtureAdvertId = 4006;

class StandinStore {
 public:
  StandinStore();
  ~StandinStore();
  StandinStore(const StandinStore&) = delete;
  StandinStore& operator=(const StandinStore&) = delete;

  // Opens the file (empty path: memory) and generates the sample data when the database is empty. With
  // `advertsAtFirstUse` the adverts are read when a call first needs them instead of here; until then the
  // counts below a category are answered from each category's number of active adverts, read here.
  bool open(const std::filesystem::path& file, Catalogue catalogue, int advertCount, std::uint64_t seed,
            std::string* error, bool advertsAtFirstUse = false);
  void close();
  // "Now" for the adverts' dates: the sample data is counted from its day, a new advert is posted and an
  // activation runs from it. The system clock unless set; set it before open().
  void setClock(std::function<std::chrono::system_clock::time_point()> clock) { clock_ = std::move(clock); }
  // Reads the adverts if open() left them for their first use; false if they cannot be read (every call
  // that needs them then finds none). Every call below that needs them reads them first by itself.
  bool ensureAdverts() const;
  bool advertsRead() const { return advertsRead_.load(std::memory_order_acquire); }
  const Catalogue& catalogue() const { return catalogue_; }
  // Prefix of the picture and detail-page URLs ("http://127.0.0.1:<port>"); the pictures' own when
  // `pictureOrigin` is given.
  void setOrigin(const std::string& origin, const std::string& pictureOrigin = {});

  // Members.
  std::optional<MemberInfo> authenticate(const std::string& username, const std::string& password) const;
  std::optional<MemberInfo> member(int id) const;
  Json memberJson(const MemberInfo& member) const;
  std::string createToken(int memberId);
  bool isToken(const std::string& token, int memberId) const;

  // Search. parseSearch answers false with a reason for a body of the wrong shape.
  static bool parseSearch(const Json& body, SearchQuery& query, std::string& error);
  SearchResult search(const SearchQuery& query) const;
  // Changes whenever an advert is stored, changed or removed: a search reply kept under an older
  // generation may no longer be true. Read it before searching, so that a kept reply is never
  // labelled newer than the data it came from.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  std::map<int, int> countsBelow(int categoryId) const;
  std::map<int, int> countsFor(const SearchQuery& query) const;

  // Adverts.
  std::optional<Advert> advert(int id) const;
  std::vector<int> advertIds() const;
  std::optional<Json> advertJson(int id, bool withAttributes) const;
  Json advertsJson(const std::vector<int>& ids, bool withAttributes) const;
  Json memberAdvertsJson(int memberId) const;
  // An insert with a key (the client's "Idempotency-Key") that this member's earlier insert carried
  // changes the advert that one made, and is answered as an insert: a client whose reply was lost sends it
  // again without making a second advert.
  StoreReply saveAdvert(int memberId, const Json& body, bool insert, const std::string& insertKey = {});
  StoreReply setAdvertState(int memberId, int advertId, bool active);
  StoreReply deleteAdvert(int memberId, int advertId);
  StoreReply storePictures(int memberId, int advertId, const std::vector<UploadPart>& files, const Json& model);
  // Bytes and content type of a picture in one size; generated for the sample pictures.
  std::optional<std::pair<std::string, std::string>> picture(int pictureId, int size) const;

  // Favourites.
  Json favoritesJson(int memberId) const;
  // The same as the reply's text, each advert written out as it is made: a member's long list never
  // stands in memory as one tree beside its text.
  std::string favoritesText(int memberId) const;
  std::vector<int> favoriteIds(int memberId) const;
  StoreReply addFavorite(int memberId, int advertId);
  StoreReply removeFavorite(int memberId, int advertId);
  StoreReply removeAllFavorites(int memberId);

  // Search jobs.
  Json searchJobsJson(int memberId) const;
  // A post with an insert key that this member's earlier post carried is answered with the job that one
  // made, as for an advert's insert.
  StoreReply addSearchJob(const MemberInfo& member, const Json& body, const std::string& insertKey = {});
  StoreReply updateSearchJob(const MemberInfo& member, const Json& body);
  StoreReply removeSearchJob(int memberId, int jobId);
  StoreReply removeAllSearchJobs(int memberId);

  // Mails and feedback, kept so tests can read them back.
  bool addMail(const std::string& kind, int memberId, const Json& body);
  std::vector<StoredMail> mails() const;
  bool addFeedback(const Json& body);
  std::vector<Json> feedback() const;

 private:
  struct Db;
  bool createSchema(std::string* error);
  bool isEmpty();
  bool generate(int advertCount, std::uint64_t seed, std::string* error);
  // Writes the fixed adverts and their seller when advert 4001 is missing.
  bool ensureFixtures(std::string* error);
  bool loadAdverts();
  bool readActiveCounts();
  bool writeAdvert(const Advert& advert);
  Json advertToJson(const Advert& advert, bool withAttributes) const;
  // What a query's filters need once per search rather than once per advert.
  struct Criteria {
    const std::set<int>* categories = nullptr;  // null: every category
    std::optional<std::pair<double, double>> centre;
    bool locationKnown = true;
  };
  Criteria criteria(const SearchQuery& query) const;
  bool matches(const Advert& advert, const SearchQuery& query, const Criteria& criteria) const;
  std::vector<const Advert*> matching(const SearchQuery& query) const;
  // Stores or replaces (puts) and removes (drops) an advert in the mirror and its sort orders; the
  // caller holds dataMutex_ exclusively.
  void putAdvert(std::shared_ptr<const Advert> advert);
  void dropAdvert(int id);
  int countFavorites(int memberId) const;
  int countSearchJobs(int memberId) const;
  int countActiveAdverts(int memberId) const;

  std::chrono::system_clock::time_point now() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
  }

  Catalogue catalogue_;
  std::function<std::chrono::system_clock::time_point()> clock_;
  std::string origin_ = "http://127.0.0.1";
  std::string pictureOrigin_ = "http://127.0.0.1";
  mutable std::mutex dbMutex_;          // the one connection; taken before dataMutex_
  sqlite3* db_ = nullptr;
  mutable std::shared_mutex dataMutex_;  // adverts_, orders_, origin_ and pictureOrigin_
  std::map<int, std::shared_ptr<const Advert>> adverts_;
  // Keyed inserts: the table "insert_keys" (kept with the data) names what each key's first insert made, by
  // member, kind and key. The mutex is held across a keyed save, so that two inserts with one key make one
  // item; it is taken before dbMutex_.
  static constexpr const char* kAdvertKeys = "advert";
  static constexpr const char* kSearchJobKeys = "searchjob";
  static constexpr std::size_t kMaxInsertKeyBytes = 200;
  std::mutex insertKeysMutex_;
  // The item the member's earlier insert with the key made; 0 when none. Takes dbMutex_.
  int keyedItem(int memberId, const char* kind, const std::string& key) const;
  // Inside the item's transaction (dbMutex_ held).
  bool keepInsertKey(int memberId, const char* kind, const std::string& key, int itemId);
  std::atomic<std::uint64_t> generation_{0};  // bumped under dataMutex_ held exclusively
  AdvertOrders orders_;  // adverts_ in the order of each sort key
  std::map<int, MemberInfo> members_;
  // Whether adverts_ holds the adverts; set once they are read, never cleared but by open().
  std::atomic<bool> advertsRead_{false};
  bool advertsFailed_ = false;  // reading them at first use failed; under dbMutex_
  // Active adverts by category as open() found them, while the adverts are not read: no advert can change
  // before they are, since every call that changes one reads them first.
  std::map<int, int> activeByCategory_;
};

}  // namespace standin
