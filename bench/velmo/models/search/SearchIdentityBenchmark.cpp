/*
 * Times three things: turning a typical search into its query-string identity, reading such a
 * string back into a search, and percent-encoding a text with non-ASCII and reserved characters.
 */
#include <benchmark/benchmark.h>

#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/search/VLSearchQueryCoding.h"

// The identity is made for every search history entry and search job; reading it back restores a search.

namespace {

// The search has multibyte text, '&', spaces and attribute id lists and ranges, so the encoder has
// to escape text and write filters.
std::shared_ptr<velmo::VLSearchParameters> typicalSearch() {
  auto search = velmo::VLSearchParameters::create();
  search->setCategoryId(113);
  search->setLanguage("de");
  search->setSearchText("Golf GTI Zürich & Umgebung");
  search->setSearchLocation("8000 Zürich");
  search->setSearchDistance(20);
  search->setSortField("pri");
  search->setUsername("Hans Muster");
  search->attributeFilter()->setAttributeIds(velmo::VLAttributeIdLists{{31, {3104}}, {32, {3201, 3202}}});
  search->attributeFilter()->setAttributeRanges(velmo::VLAttributeRanges{{3500, 0, 150000}, {834, 5000, 20000}});
  return search;
}

void BM_SearchToString(benchmark::State& state) {
  auto search = typicalSearch();
  for (auto _ : state) benchmark::DoNotOptimize(search->toString());
}
BENCHMARK(BM_SearchToString);

void BM_SearchFromStringWithoutFilter(benchmark::State& state) {
  // The string holds no attribute filter keys, so filter parsing is not part of this timing.
  const std::string identity =
      "alng=de&cid=113&fts=Golf%20GTI%20Z%C3%BCrich%20%26%20Umgebung&loc=8000%20Z%C3%BCrich&ps=1000&sdc=20&sf=pri&"
      "so=b&sun=Hans%20Muster";
  // The same object is used for every iteration, and each fromString call overwrites it.
  auto search = velmo::VLSearchParameters::create();
  for (auto _ : state) search->fromString(identity);
}
BENCHMARK(BM_SearchFromStringWithoutFilter);

void BM_PercentEncode(benchmark::State& state) {
  // The text mixes multibyte UTF-8 characters with a comma, '&' and '_'.
  const std::string text = "Schöne 3½-Zimmer-Wohnung, Seesicht & Balkon_gross";
  for (auto _ : state) benchmark::DoNotOptimize(velmo::detail::percentEncode(text));
}
BENCHMARK(BM_PercentEncode);

}  // namespace
