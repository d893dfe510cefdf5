#pragma once

// Times a subject and its baseline alternately in the same loop, so that both see the same load of a
// shared machine, and reports the medians and their ratio as counters ("ratio" = subject / baseline).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchsupport {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

template <class Subject, class Baseline>
void sideBySide(benchmark::State& state, Subject&& subject, Baseline&& baseline) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> subjectUs, baselineUs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    subject();
    const auto t1 = Clock::now();
    baseline();
    const auto t2 = Clock::now();
    subjectUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    baselineUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double s = median(subjectUs), b = median(baselineUs);
  state.counters["subject_us"] = s;
  state.counters["raw_us"] = b;
  state.counters["ratio"] = b > 0 ? s / b : 0;
}

}  // namespace benchsupport
