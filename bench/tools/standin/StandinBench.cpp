// Searches per second against the stand-in: over loopback HTTP with signed requests (what the app's own
// benchmarks see), and straight against the store (the search itself). Target: >= 5000 simple searches
// per second over HTTP on two client threads. BM_HttpSearchSideBySide puts the stand-in beside a plain
// cpp-httplib server, one batch to each in turn on kept-alive connections, the two configured alike and
// started for the run: with every body a new search, the plain server reads the body with the JSON
// library and runs the same search on the same store; with one body repeated (the stand-in answers from
// its kept reply), it sends the stand-in's reply bytes (the floor of serving it). Targets: at least 0.9x
// the plain server's rate (rate_ratio >= 0.9) and at most 1.15x its CPU time per request
// (cpu_ratio <= 1.15).

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>

#include "bench/kit/db/SideBySide.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace {

using standin::Json;

std::unique_ptr<standin::BackendStandin> startStandin() {
  standin::StandinOptions options;
  options.apiKey = "bench-key";
  options.sharedSecret = "bench-secret";
  options.masterDatabase = "/nonexistent/velmo.sqlite";
  options.advertCount = 300;
  auto s = std::make_unique<standin::BackendStandin>(options);
  if (!s->start()) std::abort();
  return s;
}

standin::BackendStandin& server() {
  static std::unique_ptr<standin::BackendStandin> instance = startStandin();
  return *instance;
}

long long cpuNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

httplib::Headers signedHeaders(standin::BackendStandin& standin = server()) {
  httplib::Headers headers;
  for (const auto& [name, value] : standin.signedHeaders("6F9619FF-8B86-D011-B42D-00C04FC964FF",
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

// A search body that no earlier request sent: one of three searches the app makes (a category, a
// category filtered by attributes and sorted, a text), told apart by the rows asked for (more than the
// stand-in's adverts, so the reply is the same whatever the number).
std::string newSearchBody(long n) {
  const std::string rows = std::to_string(1000 + n);
  switch (n % 3) {
    case 0:
      return Json{{"CategoryId", 16}, {"ResultRows", rows}, {"ResultStart", 0}}.dump();
    case 1:
      return Json{{"CategoryId", 113},
                  {"ResultRows", rows},
                  {"ResultStart", 0},
                  {"SortField", "pri"},
                  {"SortOrder", true},
                  {"AttributeFilter",
                   {{"AttributeIds", {{"List", {3001}}}},
                    {"AttributeRanges", Json::array({{{"Id", 3500}, {"From", 0}, {"To", 150000}}})}}}}
          .dump();
    default:
      return Json{{"CategoryId", 0}, {"ResultRows", rows}, {"ResultStart", 0}, {"SearchText", "wohnung"}}.dump();
  }
}

// The search reply as a plain server writes it: the ids and the count, as the JSON the client reads.
std::string plainSearchReply(const standin::SearchResult& result) {
  std::string text = "{\"ObjectIds\":[";
  for (std::size_t i = 0; i < result.ids.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(result.ids[i]);
  }
  return text + "],\"TotalCount\":" + std::to_string(result.totalCount) + "}";
}

// The plain server, configured as the stand-in's (its workers, keep-alive for 1000 requests with the
// same time-out, the same read and write time-outs, no delayed ACK). A step is a batch of requests from
// `clients` threads at once, each on its own kept-alive connection (arg 0: 1, one request at a time,
// which mostly measures how fast idle CPUs wake; 4, the rate under load). Arg 1: 1, every body a search
// no request sent before, so the stand-in keeps no reply it can send again and searches every time, as
// the plain server does; 0, one body repeated, answered from the stand-in's kept reply and by the plain
// server with the same bytes. Beside the rates, `cpu_ratio` compares the servers' CPU time per request:
// the process's CPU time in a step less its client threads' own.
void BM_HttpSearchSideBySide(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const bool newSearches = state.range(1) != 0;
  const int perClient = clients == 1 ? 1 : 25;
  const std::string keptBody = Json{{"CategoryId", 16}, {"ResultRows", "1000"}, {"ResultStart", 0}}.dump();
  auto connect = [](int port) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_tcp_nodelay(true);
    client->set_keep_alive(true);
    return client;
  };
  std::vector<std::unique_ptr<httplib::Client>> standinClients, plainClients;
  // Started for the run, as the plain server below is, so that neither side carries what earlier runs
  // left behind (the stand-in the other benchmarks share had served them all: 1.09-1.21x CPU against
  // 1.04-1.08x for one started alike, in the same minutes).
  const auto standinServer = startStandin();
  const auto headers = signedHeaders(*standinServer);
  for (int i = 0; i < clients; ++i) standinClients.push_back(connect(standinServer->port()));
  auto first = standinClients[0]->Post("/v1/search", headers, keptBody, "application/json; charset=utf-8");
  if (!first || first->status != 200) {
    state.SkipWithError("search failed");
    return;
  }
  const std::string reply = first->body;
  const standin::StandinStore& store = standinServer->store();

  const standin::StandinOptions defaults;
  httplib::Server plain;
  plain.set_tcp_nodelay(true);
  const auto workers = static_cast<std::size_t>(std::max(2, defaults.threads));
  plain.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  plain.set_keep_alive_max_count(1000);
  plain.set_keep_alive_timeout(static_cast<time_t>(defaults.keepAliveTimeout.count()));
  plain.set_read_timeout(5, 0);
  plain.set_write_timeout(5, 0);
  plain.Post("/v1/search", [&](const httplib::Request& req, httplib::Response& res) {
    if (!newSearches) {
      res.set_content(reply, "application/json; charset=utf-8");
      return;
    }
    const Json body = Json::parse(req.body, nullptr, false);
    standin::SearchQuery query;
    std::string error;
    if (body.is_discarded() || !standin::StandinStore::parseSearch(body, query, error)) {
      res.status = 400;
      return;
    }
    res.set_content(plainSearchReply(store.search(query)), "application/json; charset=utf-8");
  });
  const int plainPort = plain.bind_to_any_port("127.0.0.1");
  std::thread listening([&plain] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::yield();
  for (int i = 0; i < clients; ++i) plainClients.push_back(connect(plainPort));

  // The two answer a new search alike, byte for byte.
  for (long n = 0; newSearches && n < 3; ++n) {
    auto ours = standinClients[0]->Post("/v1/search", headers, newSearchBody(-1 - n), "application/json; charset=utf-8");
    auto theirs = plainClients[0]->Post("/v1/search", headers, newSearchBody(-1 - n), "application/json; charset=utf-8");
    if (!ours || !theirs || ours->status != 200 || theirs->status != 200 || ours->body != theirs->body) {
      state.SkipWithError("the plain server's search reply differs from the stand-in's");
      plain.stop();
      listening.join();
      return;
    }
  }

  std::atomic<bool> ok{true};
  // Each side numbers its own bodies: both send the same sequence of searches.
  std::atomic<long> standinBodies{0}, plainBodies{0};
  auto posts = [&](httplib::Client& client, std::atomic<long>& bodies) {
    for (int i = 0; i < perClient; ++i) {
      const std::string body = newSearches ? newSearchBody(bodies++) : keptBody;
      auto result = client.Post("/v1/search", headers, body, "application/json; charset=utf-8");
      if (!result || result->status != 200 || (!newSearches && result->body.size() != reply.size())) ok = false;
    }
  };
  // The other clients are threads kept for the whole run, woken for each batch: a thread started and
  // joined in every batch put its clone and exit into what the servers were charged, alike on both
  // sides, which drew their ratio towards 1.
  std::vector<std::unique_ptr<httplib::Client>>* batchConnections = nullptr;
  std::atomic<long>* batchBodies = nullptr;
  std::mutex crewMutex;
  std::condition_variable crewWake, crewDone;
  long round = 0;
  int running = 0;
  bool leaving = false;
  std::vector<std::thread> crew;
  for (int i = 1; i < clients; ++i) {
    crew.emplace_back([&, i] {
      long seen = 0;
      for (;;) {
        std::unique_lock lock(crewMutex);
        crewWake.wait(lock, [&] { return leaving || round != seen; });
        if (leaving) return;
        seen = round;
        lock.unlock();
        posts(*(*batchConnections)[static_cast<std::size_t>(i)], *batchBodies);
        lock.lock();
        if (--running == 0) crewDone.notify_one();
      }
    });
  }
  std::vector<clockid_t> clientClocks;
  for (auto& t : crew) {
    clockid_t clock{};
    if (pthread_getcpuclockid(t.native_handle(), &clock) == 0) clientClocks.push_back(clock);
  }
  clientClocks.push_back(CLOCK_THREAD_CPUTIME_ID);  // this thread, the first client
  auto clientCpu = [&] {
    long long sum = 0;
    for (clockid_t clock : clientClocks) sum += cpuNs(clock);
    return sum;
  };
  // The servers' CPU time of one batch: the whole process's less what every client thread spent in it
  // (waking and waiting included).
  auto batch = [&](std::vector<std::unique_ptr<httplib::Client>>& connections, std::atomic<long>& bodies,
                   long long& serverCpuNs) {
    const long long clientsBefore = clientCpu();
    const long long start = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    {
      std::lock_guard lock(crewMutex);
      batchConnections = &connections;
      batchBodies = &bodies;
      running = clients - 1;
      ++round;
    }
    crewWake.notify_all();
    posts(*connections[0], bodies);
    {
      std::unique_lock lock(crewMutex);
      crewDone.wait(lock, [&] { return running == 0; });
    }
    const long long end = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    serverCpuNs += end - start - (clientCpu() - clientsBefore);
  };
  auto dismissCrew = [&] {
    {
      std::lock_guard lock(crewMutex);
      leaving = true;
    }
    crewWake.notify_all();
    for (auto& t : crew) t.join();
  };
  // Both servers first reach the state they serve in for good, untimed: the stand-in's ring of recorded
  // requests full (from then on each request writes over the oldest in place), the workers' buffers grown.
  long long warmUpNs = 0;
  for (std::size_t done = 0; done < defaults.maxRecordedRequests + 100;
       done += static_cast<std::size_t>(clients * perClient)) {
    batch(standinClients, standinBodies, warmUpNs);
    batch(plainClients, plainBodies, warmUpNs);
  }
  long long standinCpuNs = 0, plainCpuNs = 0;
  benchsupport::sideBySide(
      state, [&] { batch(standinClients, standinBodies, standinCpuNs); },
      [&] { batch(plainClients, plainBodies, plainCpuNs); });
  if (!ok) state.SkipWithError("a search failed");
  // Requests per second, stand-in over plain: the inverse of the time ratios.
  state.counters["rate_ratio"] = state.counters["ratio"] > 0 ? 1 / state.counters["ratio"] : 0;
  state.counters["rate_ratio_total"] = state.counters["ratio_total"] > 0 ? 1 / state.counters["ratio_total"] : 0;
  // Both sides answer the same number of requests.
  const double requests = static_cast<double>(state.iterations()) * clients * perClient;
  state.counters["standin_cpu_us_per_request"] = requests > 0 ? standinCpuNs / requests / 1000 : 0;
  state.counters["plain_cpu_us_per_request"] = requests > 0 ? plainCpuNs / requests / 1000 : 0;
  state.counters["cpu_ratio"] = plainCpuNs > 0 ? static_cast<double>(standinCpuNs) / static_cast<double>(plainCpuNs) : 0;
  state.counters["new_searches"] = newSearches ? 1 : 0;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  state.counters["load"] = load[0];
  dismissCrew();
  plain.stop();
  listening.join();
}
BENCHMARK(BM_HttpSearchSideBySide)->ArgNames({"clients", "new_searches"})->ArgsProduct({{1, 4}, {1, 0}})->UseRealTime()->MinTime(1);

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
