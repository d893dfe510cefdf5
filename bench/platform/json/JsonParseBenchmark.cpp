// Reading a reply's JSON: parseJson (the depth check and the one-pass reader), and a flat document (how a
// list reads its pages), each beside the JSON library's own parse of the same text, alternating in one
// loop. Each side's value is gone by the end of its step (the library's tree freed, the document cleared),
// as a reply's is once read.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bench/kit/db/SideBySide.h"
#include "platform/FlatJson.h"
#include "platform/SafeJson.h"

namespace {

using nlohmann::json;

// A page of adverts as the back-end sends them (20 by default): nested objects, picture arrays, texts
// with accented letters written as they are, numbers of each kind.
std::string advertPage(int count) {
  json page = json::array();
  for (int i = 0; i < count; ++i) {
    const int id = 5300 - i;
    json pictures = json::array();
    for (int p = 0; p < 2; ++p) {
      json sizes = json::array();
      for (int size : {1, 3, 5})
        sizes.push_back({{"FilePath", "http://127.0.0.1:58703/img/" + std::to_string(id * 2 + p) + "_" +
                                          std::to_string(size) + ".jpg"},
                         {"Id", id * 2 + p},
                         {"Size", size},
                         {"SortOrder", p + 1}});
      pictures.push_back(sizes);
    }
    page.push_back({{"Abstract", "Abholung in St. Gallen"},
                    {"AddressId", 0},
                    {"CategoryId", 11},
                    {"ContactAddress",
                     {{"City", "St. Gallen"}, {"CountryCode", "CH"}, {"FirstName", "Luca"}, {"Gender", 2},
                      {"LastName", "Rossi"}, {"Latitude", 47.4245}, {"Longitude", 9.3767}, {"PhoneMobile", ""},
                      {"PhonePrivate", "046 257 22 60"}, {"Street", "Bahnhofstrasse 30"}, {"ZIP", "9000"}}},
                    {"ContactType", 1},
                    {"Description", "Sch\xc3\xb6nes Angebot in St. Gallen mit Teamarbeit. Nummer " +
                                        std::to_string(id) + ", Anfragen gerne per Formular."},
                    {"DetailLinks", {{"de", "http://127.0.0.1:58703/de/" + std::to_string(id)},
                                     {"fr", "http://127.0.0.1:58703/fr/" + std::to_string(id)}}},
                    {"Expiring", "2015-02-15T15:05:00"},
                    {"ExternalUrl", nullptr},
                    {"Hits", 171 + i},
                    {"Id", id},
                    {"Modified", "2015-01-17T11:05:00"},
                    {"Pictures", pictures},
                    {"Price", 315.0 + i},
                    {"ProductIds", json::array()},
                    {"State", 10},
                    {"Title", "Gitarre g\xc3\xbcnstig abzugeben"},
                    {"Type", 1},
                    {"User", {{"Id", 110 + i}, {"Language", "de"}, {"LastLogin", "2015-03-01T09:05:00"}}}});
  }
  return page.dump();
}

void BM_ParseJsonSideBySide(benchmark::State& state) {
  const std::string text = advertPage(static_cast<int>(state.range(0)));
  benchsupport::sideBySide(
      state, [&] { benchmark::DoNotOptimize(platform::parseJson(text)); },
      [&] { benchmark::DoNotOptimize(json::parse(text.begin(), text.end(), nullptr, false)); });
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseJsonSideBySide)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);

// The flat document is kept from step to step, as a list keeps its own for its pages.
void BM_FlatJsonSideBySide(benchmark::State& state) {
  const std::string text = advertPage(static_cast<int>(state.range(0)));
  platform::FlatJson document;
  benchsupport::sideBySide(
      state,
      [&] {
        benchmark::DoNotOptimize(document.read(text));
        benchmark::DoNotOptimize(document.root().size());
        document.clear();
      },
      [&] { benchmark::DoNotOptimize(json::parse(text.begin(), text.end(), nullptr, false)); });
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FlatJsonSideBySide)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
