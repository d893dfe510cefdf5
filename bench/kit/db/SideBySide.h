#pragma once

// Times a subject and its baseline alternately in the same loop, so that both see the same load of a
// shared machine, each first in every other round, and reports the medians and their ratio as counters ("ratio" = subject / baseline).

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
  auto timed = [](auto& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  };
  // The two swap places every round: whichever runs first pays for what the other left behind (a
  // server thread still finishing its reply, caches the other evicted), which measured the same loopback
  // GET twice at 1.25x when one always went first.
  bool subjectFirst = true;
  for (auto _ : state) {
    if (subjectFirst) {
      subjectUs.push_back(timed(subject));
      baselineUs.push_back(timed(baseline));
    } else {
      baselineUs.push_back(timed(baseline));
      subjectUs.push_back(timed(subject));
    }
    subjectFirst = !subjectFirst;
  }
  const double s = median(subjectUs), b = median(baselineUs);
  state.counters["subject_us"] = s;
  state.counters["raw_us"] = b;
  state.counters["ratio"] = b > 0 ? s / b : 0;
}

}  // namespace benchsupport
