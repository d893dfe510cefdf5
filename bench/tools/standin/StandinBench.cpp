// Searches per second against the stand-in: over loopback HTTP with signed requests (what the app's own
// benchmarks see), and straight against the store (the search itself). Target: >= 5000 simple searches
// per second over HTTP on two client threads.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace {

using standin::Json;

standin::BackendStandin& server() {
  static std::unique_ptr<standin::BackendStandin> instance = [] {
    standin::StandinOptions options;
    options.apiKey = "bench-key";
    options.sharedSecret = "bench-secret";
    options.masterDatabase = "/nonexistent/velmo.sqlite";
    options.advertCount = 300;
    auto s = std::make_unique<standin::BackendStandin>(options);
    if (!s->start()) std::abort();
    return s;
  }();
  return *instance;
}

httplib::Headers signedHeaders() {
  httplib::Headers headers;
  for (const auto& [name, value] : server().signedHeaders("6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                                          std::chrono::system_clock::now())) {
    headers.emplace(name, value);
  }
  return headers;
}

void runHttpSearch(benchmark::State& state, const std::string& body) {
  httplib::Client client("127.0.0.1", server().port());
  client.set_tcp_nodelay(true);
  client.set_keep_alive(true);
  const auto headers = signedHeaders();
  for (auto _ : state) {
    auto result = client.Post("/v1/search", headers, body, "application/json; charset=utf-8");
    if (!result || result->status != 200) {
      state.SkipWithError("search failed");
      break;
    }
    benchmark::DoNotOptimize(result->body.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HttpSimpleSearch(benchmark::State& state) {
  runHttpSearch(state, Json{{"CategoryId", 16}, {"ResultRows", "1000"}, {"ResultStart", 0}}.dump());
}
BENCHMARK(BM_HttpSimpleSearch)->Threads(1)->Threads(2)->UseRealTime();

void BM_HttpFilteredSearch(benchmark::State& state) {
  runHttpSearch(state, Json{{"CategoryId", 113},
                            {"ResultRows", "1000"},
                            {"ResultStart", 0},
                            {"SortField", "pri"},
                            {"SortOrder", true},
                            {"AttributeFilter",
                             {{"AttributeIds", {{"List", {3001}}}},
                              {"AttributeRanges", Json::array({{{"Id", 3500}, {"From", 0}, {"To", 150000}}})}}}}
                           .dump());
}
BENCHMARK(BM_HttpFilteredSearch)->Threads(1)->Threads(2)->UseRealTime();

void BM_StoreFilteredSearch(benchmark::State& state) {
  standin::SearchQuery query;
  std::string error;
  standin::StandinStore::parseSearch(
      Json{{"CategoryId", 0}, {"ResultRows", "1000"}, {"SearchText", "wohnung"},
           {"AttributeFilter", {{"AttributeIds", {{"List", {6}}}}}}},
      query, error);
  for (auto _ : state) benchmark::DoNotOptimize(server().store().search(query).totalCount);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreFilteredSearch)->Threads(1)->Threads(2);

}  // namespace
