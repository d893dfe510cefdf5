#include "StandinTestSupport.h"

#include <nlohmann/json.hpp>

namespace standin::testing {
namespace {

// Empty expects no body at all. Array expects a non-empty JSON array whose first element holds the
// keys. Any other value is checked as a JSON object holding the keys.
enum class Shape { Object, Array, Empty, ObjectWith };

struct EndpointCase {
  const char* method;
  // A nullptr path is filled in at run time, because the advert id is only known after the data is
  // generated: GET goes to the advert's details, any other method to its favourite.
  const char* path;
  // Pointers into the local strings list and mail must stay valid while the loop runs; an empty
  // body sends nothing.
  const char* body;
  bool asMember;  // Basic authorization of member 42
  int status;
  Shape shape;
  std::vector<const char*> keys;  // required keys (objects) or keys of the first element (arrays)
};

// A first advert id of the generated data that is active and not owned by member 42.
int someAdvert(StandinStore& store) {
  for (int id : store.advertIds()) {
    const auto advert = store.advert(id);
    if (advert && advert->state == 10 && advert->userId != 42 && !advert->pictures.empty()) return id;
  }
  return 0;
}

TEST_F(StandinTest, EveryEndpointAnswersWithTheExpectedShape) {
  const int advertId = someAdvert(store());
  ASSERT_GT(advertId, 0);
  const std::string id = std::to_string(advertId);
  // For an advert id of 7, this gives {"List":[7]}.
  const std::string list = R"({"List":[)" + id + "]}";
  const std::string mail = R"({"Sendername":"Max","SenderEMail":"max@example.invalid","Message":"Noch da?","AdvertId":)" + id +
                           R"(,"Language":"de","SelfCopy":false})";
  // Order matters: the PUT on the favourite precedes the DELETE that clears all of member 42's
  // favourites, and the three accepted mails are read back by position below. The 404 contactowner
  // case for advert 1 stores nothing.
  const std::vector<EndpointCase> cases = {
      {"GET", "/v1/members?language=de", "", true, 200, Shape::ObjectWith,
       {"Id", "Language", "EMail", "LastLogin", "RegisteredSince", "Roles", "SearchJobsCount", "FavoritesCount",
        "ActiveAdvertsCount"}},
      {"POST", "/v1/members", R"({"language":"de"})", true, 200, Shape::ObjectWith, {"token"}},
      {"GET", "/v1/categories?language=fr", "", false, 200, Shape::Array, {"Id", "ParentId", "Language", "Name", "SortNumber"}},
      {"POST", "/v1/search", R"({"CategoryId":16,"ResultRows":"20","ResultStart":0,"SortOrder":false,"Language":"de"})",
       false, 200, Shape::ObjectWith, {"ObjectIds", "TotalCount"}},
      {"POST", "/v1/searchcounts", R"({"CategoryId":16})", false, 200, Shape::ObjectWith, {"410", "438"}},
      {"POST", "/v1/searchcounts", R"({"CategoryId":0})", false, 200, Shape::ObjectWith, {"4", "11", "12", "14", "16"}},
      {"GET", "/v1/geo/locations?countryCode=ch&zip=6900&language=it", "", false, 200, Shape::Array,
       {"Id", "CountryCode", "DistrictId", "StateId", "ZipCode", "Latitude", "Longitude", "IsPreferred", "Name"}},
      {"GET", "/v1/searchjobs?language=de", "", true, 200, Shape::Array,
       {"Id", "UserId", "EMail", "Name", "SearchParameters", "Created", "IsEnabled"}},
      {"POST", "/v1/advertdetails", list.c_str(), false, 200, Shape::Array, {"Id", "Title", "Pictures", "User", "Modified"}},
      {("GET"), nullptr, "", false, 200, Shape::ObjectWith, {"Id", "Attributes", "ContactAddress", "DetailLinks"}},
      {"GET", "/v1/advertdetails/1?language=de", "", false, 404, Shape::ObjectWith, {"Message"}},
      {"GET", "/v1/Members/42/Adverts?language=de", "", true, 200, Shape::Array, {"Id", "State", "Attributes"}},
      {"GET", "/v1/Members/55/Adverts?language=de", "", true, 403, Shape::ObjectWith, {"Message"}},
      {"GET", "/v1/members/42/adverts?language=de", "", true, 404, Shape::ObjectWith, {"Message"}},
      {"GET", "/v1/favorites?language=de", "", true, 200, Shape::Array, {"Id", "Modified"}},
      {"PUT", nullptr, "", true, 200, Shape::Empty, {}},
      {"PUT", "/v1/favorites/1", "", true, 404, Shape::ObjectWith, {"Message"}},
      {"POST", "/v1/mails/contactus", R"({"Sendername":"Max","SenderEMail":"m@example.invalid","Message":"Hallo","Language":"de"})",
       false, 200, Shape::Empty, {}},
      {"POST", "/v1/mails/contactowner", mail.c_str(), false, 200, Shape::Empty, {}},
      {"POST", "/v1/mails/abusewarning", mail.c_str(), true, 200, Shape::Empty, {}},
      {"POST", "/v1/mails/contactowner", R"({"Message":"x","AdvertId":1})", false, 404, Shape::ObjectWith, {"Message"}},
      {"POST", "/v1/feedback", R"({"Channel":"ios","Rating":4,"Message":"Super","Language":"de","Created":"Sun, 01 Mar 2015 09:05:00 GMT"})",
       false, 200, Shape::Empty, {}},
      {"DELETE", "/v1/favorites?language=de", "", true, 200, Shape::Empty, {}},
      {"GET", "/v1/nothing", "", false, 404, Shape::ObjectWith, {"Message"}},
      {"PATCH", "/v1/favorites", "{}", true, 405, Shape::ObjectWith, {"Message"}},
  };
  const std::string advertPath = "/v1/advertdetails/" + id + "?language=de";
  const std::string favoritePath = "/v1/favorites/" + id;
  for (auto c : cases) {
    // A nullptr path resolves by method, for example "/v1/advertdetails/7?language=de" for GET and
    // "/v1/favorites/7" for PUT.
    std::string path = c.path ? c.path : (std::string(c.method) == "GET" ? advertPath : favoritePath);
    // Member cases use member 42's client, which carries Basic authorization; the rest use an
    // anonymous client on the same port.
    Client http = c.asMember ? memberClient(kMemberMax) : Client(server().port());
    const Reply reply = http.send(c.method, path, c.body);
    // The trace covers only the assertions after it, so a failure names the request that caused
    // it.
    SCOPED_TRACE(std::string(c.method) + " " + path);
    // A wrong status stops the whole test, showing the reply body.
    ASSERT_EQ(reply.status, c.status) << reply.body;
    if (c.shape == Shape::Empty) {
      EXPECT_TRUE(reply.body.empty());
      continue;
    }
    EXPECT_NE(reply.contentType.find("application/json"), std::string::npos);
    const Json json = reply.json();
    if (c.shape == Shape::Array) {
      ASSERT_TRUE(json.is_array());
      ASSERT_FALSE(json.empty());
      for (const char* key : c.keys) EXPECT_TRUE(json[0].contains(key)) << key;
    } else {
      ASSERT_TRUE(json.is_object());
      for (const char* key : c.keys) EXPECT_TRUE(json.contains(key)) << key;
    }
  }
  // The writes above are stored and can be read back.
  const auto mails = store().mails();
  // Exactly contactus, contactowner and abusewarning, in the order sent.
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[0].kind, "contactus");
  EXPECT_EQ(mails[1].body["AdvertId"], advertId);
  // The abuse warning was the only mail sent as a member, so it carries member 42.
  EXPECT_EQ(mails[2].memberId, 42);
  ASSERT_EQ(store().feedback().size(), 1u);
  EXPECT_EQ(store().feedback()[0]["Rating"], 4);
  // The DELETE on /v1/favorites emptied the list, after the PUT had added one entry.
  EXPECT_TRUE(store().favoriteIds(42).empty());
}

TEST_F(StandinTest, AdvertObjectCarriesServedPictures) {
  const int advertId = someAdvert(store());
  const Json advert = client().get("/v1/advertdetails/" + std::to_string(advertId)).json();
  ASSERT_TRUE(advert["Pictures"].is_array());
  ASSERT_FALSE(advert["Pictures"].empty());
  // Pictures is an array of arrays; the first entry of the first group gives the file URL.
  const std::string url = advert["Pictures"][0][0]["FilePath"];
  const std::string prefix = server().origin();
  // The URL must begin with the server's origin; stripping it gives the path for the plain client.
  ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
  httplib::Client plain("127.0.0.1", server().port());
  bePatient(plain);
  plain.set_tcp_nodelay(true);
  auto picture = plain.Get(url.substr(prefix.size()).c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
  ASSERT_GE(picture->body.size(), 4u);
  // A JPEG file begins with the bytes FF D8.
  EXPECT_EQ(static_cast<unsigned char>(picture->body[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(picture->body[1]), 0xD8);
  // Unknown ids, non-numeric names and path traversal must all answer 404 rather than serve a
  // file.
  for (const char* bad : {"/img/9001_9.jpg", "/img/x_1.jpg", "/img/../../etc/passwd", "/img/1_1.jpg"}) {
    auto missing = plain.Get(bad);
    ASSERT_TRUE(missing) << bad;
    EXPECT_EQ(missing->status, 404) << bad;
  }
}

TEST_F(StandinTest, AutoLoginTokensAreFreshAndBoundToTheMember) {
  Client max = memberClient(kMemberMax);
  const std::string first = max.post("/v1/members", Json{{"language", "de"}}).json()["token"];
  const std::string second = max.post("/v1/members", Json{{"language", "de"}}).json()["token"];
  // Each POST issues a new token, even for the same member.
  EXPECT_NE(first, second);
  EXPECT_TRUE(store().isToken(first, 42));
  EXPECT_FALSE(store().isToken(first, 55));
}

TEST_F(StandinTest, MemberCountsFollowTheData) {
  Client max = memberClient(kMemberMax);
  const Json before = max.get("/v1/members").json();
  const int favourites = before["FavoritesCount"];
  EXPECT_EQ(favourites, static_cast<int>(store().favoriteIds(42).size()));
  EXPECT_GT(favourites, 0);
  // Two search jobs come from the generated data for member 42.
  EXPECT_EQ(before["SearchJobsCount"], 2);
  EXPECT_GT(before["ActiveAdvertsCount"].get<int>(), 0);
  // Removing one favourite must lower the count by exactly one.
  ASSERT_EQ(max.send("DELETE", "/v1/favorites/" + std::to_string(store().favoriteIds(42).front())).status, 200);
  EXPECT_EQ(max.get("/v1/members").json()["FavoritesCount"], favourites - 1);
}

}  // namespace
}  // namespace standin::testing
