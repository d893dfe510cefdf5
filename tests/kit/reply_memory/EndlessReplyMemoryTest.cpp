/*
 * Measures how much memory the process holds while HTTP replies that never end stream in, with the
 * request logging switched on. Replacement global operator new and delete send every allocation
 * through malloc and keep a running total of usable bytes, plus its peak, in two atomics. peakOf
 * builds the operations, resets the peak to the current total and starts them. It then waits until
 * each reply's handler is held at 5 MB, releases them, and waits for every outcome and for the
 * session to go idle. Each test checks that every reply fails with the length error and that the
 * peak stays under a multiple of the cap.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kit/logging/requests/DVRequestLogging.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpSession.h"
#include "tests/platform/http/LoopbackServer.h"

// What the program holds while endless replies come in, counted at every allocation through operator
// new (the reply buffers, their copies, the dumps): the peak above what was held before, against the
// 32 MB cap of one reply. Counted in bytes, not timed.
namespace {

// Bytes held now and the highest total seen since peakOf last reset it; every allocating thread
// updates them.
std::atomic<std::int64_t> gHeld{0};
std::atomic<std::int64_t> gPeak{0};

void counted(void* block) {
  if (!block) return;
  // fetch_add returns the total before the add, so the block's size is added again to get the
  // total after it.
  const auto held = gHeld.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block))) +
                    static_cast<std::int64_t>(malloc_usable_size(block));
  auto peak = gPeak.load();
  // compare_exchange_weak reloads peak on failure, so the loop ends once the peak is at least
  // held, even when other threads race on it.
  while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {
  }
}

void* allocate(std::size_t size) {
  // A zero-byte request becomes one byte, so malloc gives a block to count and operator new has no
  // null to throw on.
  void* block = std::malloc(size ? size : 1);
  counted(block);
  return block;
}

void release(void* block) {
  if (!block) return;
  // Subtracts the same malloc_usable_size that counted added, so each allocation and its release
  // cancel exactly.
  gHeld.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)));
  std::free(block);
}

}  // namespace

// Throws bad_alloc only when malloc fails, as the throwing form must.
void* operator new(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
// The sized forms ignore the size they are given and use the usable size, the same measure the
// count was taken in.
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace {

constexpr double kCap = static_cast<double>(platform::http::HttpRequest::kDefaultMaxResponseBytes);

class EndlessReplyMemoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held in a static so the handler below can reach it without a capture; it lives for the whole
    // suite.
    server = new testsupport::LoopbackServer();
    // Spaces, 64 kB at a time, until the client hangs up; held after the first 5 MB until the test
    // releases the gate, so that replies asked for at once are all in flight together.
    server->server().Get("/v1/endless", [](const httplib::Request&, httplib::Response& res) {
      // One flag per reply, so each reply stops once at the gate and never again.
      auto held = std::make_shared<bool>(false);
      res.set_chunked_content_provider("application/json", [held](std::size_t offset, httplib::DataSink& sink) {
        static const std::string block(64 * 1024, ' ');
        // 5u << 20 is 5,242,880 bytes, which the 64 kB blocks reach after 80 writes, so the 81st
        // call waits for the release.
        if (!*held && offset >= (5u << 20)) {
          *held = true;
          server->waitForRelease();
        }
        // Writing until the write fails is what ends the stream when the client hangs up.
        return sink.write(block.data(), block.size());
      });
    });
    server->start();
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    server->rearm();
    // Both dumps of each exchange are made, as with the request channel switched on.
    platform::UserDefaults::standard().setBool("logRequestsSwitch", true);
    kit::installRequestChannelLogging();
    client_ = std::make_unique<platform::http::HttpClient>(server->base());
  }
  void TearDown() override {
    // Releases the gate first, so no handler stays blocked if a test ended before peakOf released
    // it.
    server->release();
    kit::DVJsonRequestOperation::setExchangeLogger({});
    platform::UserDefaults::standard().removeObject("logRequestsSwitch");
  }

  // Runs `count` requests of the endless reply at once; returns the peak of what the process held above
  // what it held before, in bytes, and the outcomes.
  std::int64_t peakOf(int count, std::vector<std::string>& outcomes) {
    std::vector<kit::DVJsonRequestOperationPtr> operations;
    int ended = 0;
    for (int i = 0; i < count; ++i) {
      // The blocks capture outcomes and ended by reference; they run before the method returns
      // because of the wait on ended below.
      auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
          nullptr, nullptr,
          [&](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
            outcomes.push_back("success:" + std::to_string(status));
            ++ended;
          },
          [&](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t, const kit::DVOptionalError& error) {
            // The code of the error, or 0 when the failure carries none.
            outcomes.push_back("failure:" + std::to_string(error ? error->code : 0));
            ++ended;
          },
          [&] {
            outcomes.push_back("cancel");
            ++ended;
          });
      operations.push_back(kit::DVJsonRequestOperation::operationNamed("endless", nullptr, *client_,
                                                                        kit::DVHttpMethodGet, "endless", 0,
                                                                        std::nullopt, nullptr, adapter));
    }
    // Taken after the operations and their adapters are built, so only what the running replies
    // add is counted.
    const std::int64_t before = gHeld.load();
    gPeak.store(before);
    for (auto& operation : operations) operation->start();
    // Waits until all count handlers are blocked at 5 MB together, so the replies are measured
    // while all of them are in flight.
    EXPECT_TRUE(server->waitForBlockedHandlers(count, 60));
    server->release();
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return ended == count; }, 120));
    EXPECT_TRUE(platform::MainQueue::shared().runUntil(
        [] { return platform::http::HttpSession::shared().activeCount() == 0; }, 30));
    return gPeak.load() - before;
  }

  platform::LogCapture log_;
  std::unique_ptr<platform::http::HttpClient> client_;
  static inline testsupport::LoopbackServer* server = nullptr;
};

TEST_F(EndlessReplyMemoryTest, OneEndlessReplyHoldsLittleMoreThanTheCap) {
  std::vector<std::string> outcomes;
  const double peak = static_cast<double>(peakOf(1, outcomes));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"failure:" + std::to_string(platform::http::kHttpErrorDataLengthExceedsMaximum)}));
  std::printf("one endless reply: peak %.1f MB held, %.2f x the cap\n", peak / 1048576.0, peak / kCap);
  // With the 32 MB cap the limit is 40 MB above the baseline.
  EXPECT_LT(peak, 1.25 * kCap);
}

TEST_F(EndlessReplyMemoryTest, FourEndlessRepliesAtOnceHoldLittleMoreThanTheSharedBudget) {
  std::vector<std::string> outcomes;
  const double peak = static_cast<double>(peakOf(4, outcomes));
  EXPECT_EQ(outcomes, std::vector<std::string>(
                          4, "failure:" + std::to_string(platform::http::kHttpErrorDataLengthExceedsMaximum)));
  std::printf("four endless replies: peak %.1f MB held, %.2f x the cap\n", peak / 1048576.0, peak / kCap);
  // 2.5 times the cap is 80 MB, well under the 128 MB that four separate caps would allow.
  EXPECT_LT(peak, 2.5 * kCap);
}

}  // namespace
