#pragma once

// The stand-in's data: members, adverts with attributes and pictures, favourites, search jobs, mails,
// feedback and auto-login tokens. SQLite is the record (every write one IMMEDIATE transaction, every value
// bound); adverts are mirrored in memory for fast searching and are swapped in only after a commit.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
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
  std::vector<int> productIds;
  int addressId = 0;
  std::string firstName, lastName, street, zip, city, countryCode = "ch", phoneMobile, phonePrivate;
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

class StandinStore {
 public:
  StandinStore();
  ~StandinStore();
  StandinStore(const StandinStore&) = delete;
  StandinStore& operator=(const StandinStore&) = delete;

  // Opens the file (empty path: memory) and generates the sample data when the database is empty.
  bool open(const std::filesystem::path& file, Catalogue catalogue, int advertCount, std::uint64_t seed,
            std::string* error);
  void close();
  const Catalogue& catalogue() const { return catalogue_; }
  // Prefix of the picture and detail-page URLs ("http://127.0.0.1:<port>").
  void setOrigin(const std::string& origin);

  // Members.
  std::optional<MemberInfo> authenticate(const std::string& username, const std::string& password) const;
  std::optional<MemberInfo> member(int id) const;
  Json memberJson(const MemberInfo& member) const;
  std::string createToken(int memberId);
  bool isToken(const std::string& token, int memberId) const;

  // Search. parseSearch answers false with a reason for a body of the wrong shape.
  static bool parseSearch(const Json& body, SearchQuery& query, std::string& error);
  SearchResult search(const SearchQuery& query) const;
  std::map<int, int> countsBelow(int categoryId) const;
  std::map<int, int> countsFor(const SearchQuery& query) const;

  // Adverts.
  std::optional<Advert> advert(int id) const;
  std::vector<int> advertIds() const;
  std::optional<Json> advertJson(int id, bool withAttributes) const;
  Json advertsJson(const std::vector<int>& ids, bool withAttributes) const;
  Json memberAdvertsJson(int memberId) const;
  StoreReply saveAdvert(int memberId, const Json& body, bool insert);
  StoreReply setAdvertState(int memberId, int advertId, bool active);
  StoreReply deleteAdvert(int memberId, int advertId);
  StoreReply storePictures(int memberId, int advertId, const std::vector<UploadPart>& files, const Json& model);
  // Bytes and content type of a picture in one size; generated for the sample pictures.
  std::optional<std::pair<std::string, std::string>> picture(int pictureId, int size) const;

  // Favourites.
  Json favoritesJson(int memberId) const;
  std::vector<int> favoriteIds(int memberId) const;
  StoreReply addFavorite(int memberId, int advertId);
  StoreReply removeFavorite(int memberId, int advertId);
  StoreReply removeAllFavorites(int memberId);

  // Search jobs.
  Json searchJobsJson(int memberId) const;
  StoreReply addSearchJob(const MemberInfo& member, const Json& body);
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
  bool loadAdverts();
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

  Catalogue catalogue_;
  std::string origin_ = "http://127.0.0.1";
  mutable std::mutex dbMutex_;          // the one connection; taken before dataMutex_
  sqlite3* db_ = nullptr;
  mutable std::shared_mutex dataMutex_;  // adverts_, orders_ and origin_
  std::map<int, std::shared_ptr<const Advert>> adverts_;
  AdvertOrders orders_;  // adverts_ in the order of each sort key
  std::map<int, MemberInfo> members_;
};

}  // namespace standin
