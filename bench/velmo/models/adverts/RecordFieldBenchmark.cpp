// Reading one text of a contact address and of a seller whose every text a reply made a megabyte long,
// and the attribute id of a value whose text is a megabyte, as the advert page reads the street, the
// place, the phone, the seller's name and its values' attributes at each layout, beside the plain library
// doing the same work: each field copied under a mutex. The ratio record/plain is printed at exit.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLUser.h"

namespace recordfields {

constexpr std::size_t kMegabyte = 1 << 20;

struct Timing {
  double seconds = 0;
  std::int64_t runs = 0;
  double perRun() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
Timing gRecord, gPlain;

// Printed when the program ends, after every benchmark ran.
struct RatioPrinter {
  ~RatioPrinter() {
    if (gRecord.runs && gPlain.runs) {
      std::printf("\nratio record/plain (one of a record's megabyte texts read): %.2f (target <= 1.5)\n",
                  gRecord.perRun() / gPlain.perRun());
    }
  }
} gRatioPrinter;

std::string megabyte(char c) { return std::string(kMegabyte, c); }

// Five texts of the address, the seller's name and the value's attribute, each read once a run.
void BM_RecordFieldOfMegabyteTexts(benchmark::State& state) {
  auto address = velmo::VLAddress::create();
  velmo::VLAddress::Fields texts;
  texts.city = megabyte('c');
  texts.countryCode = megabyte('k');
  texts.firstname = megabyte('f');
  texts.lastname = megabyte('l');
  texts.phoneMobile = megabyte('m');
  texts.phonePrivate = megabyte('p');
  texts.street = megabyte('s');
  texts.zip = megabyte('z');
  address->setFields(texts);
  auto seller = velmo::VLUser::create();
  velmo::VLUser::Fields sellerTexts;
  sellerTexts.language = megabyte('g');
  sellerTexts.roles = megabyte('r');
  sellerTexts.username = megabyte('u');
  seller->setFields(sellerTexts);
  auto value = velmo::VLAdvertDetailAttribute::initWithAdvertDetailId(4001, 34);
  value->setInputText(megabyte('v'));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(address->street());
    benchmark::DoNotOptimize(address->zip());
    benchmark::DoNotOptimize(address->city());
    benchmark::DoNotOptimize(address->countryCode());
    benchmark::DoNotOptimize(address->phonePrivate());
    benchmark::DoNotOptimize(seller->username());
    benchmark::DoNotOptimize(value->attributeId());
    gRecord.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++gRecord.runs;
  }
}
BENCHMARK(BM_RecordFieldOfMegabyteTexts)->Unit(benchmark::kMicrosecond);

// The same six texts and the attribute id, each read under a mutex.
void BM_PlainFieldOfMegabyteTexts(benchmark::State& state) {
  std::mutex mutex;
  const std::optional<std::string> street = megabyte('s'), zip = megabyte('z'), city = megabyte('c'),
                                   country = megabyte('k'), phone = megabyte('p'), name = megabyte('u');
  const std::int32_t attributeId = 34;
  auto read = [&](const std::optional<std::string>& text) {
    std::lock_guard lock(mutex);
    return text;
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto* text : {&street, &zip, &city, &country, &phone, &name}) benchmark::DoNotOptimize(read(*text));
    {
      std::lock_guard lock(mutex);
      benchmark::DoNotOptimize(attributeId);
    }
    gPlain.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++gPlain.runs;
  }
}
BENCHMARK(BM_PlainFieldOfMegabyteTexts)->Unit(benchmark::kMicrosecond);

}  // namespace recordfields
