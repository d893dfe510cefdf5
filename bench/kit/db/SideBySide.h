#pragma once

// Times a subject and its baseline alternately in the same loop, so that both see the same load of a
// shared machine, each first in every other round, and reports the medians and their ratio as counters
// ("ratio" = subject / baseline), with the ratios of their 10th and 90th percentiles and of the whole
// runs' sums ("ratio_total") beside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace benchsupport {

// The value below which a fraction `q` (0..1) of the values lies.
inline double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  const auto index = std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return values[index];
}

inline double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

// Sets the counters of one side-by-side run from the two sides' step times (microseconds).
inline void report(benchmark::State& state, const std::vector<double>& subjectUs, const std::vector<double>& baselineUs) {
  // The whole run as well as its median step: a cost that lands on every n-th step (a checkpoint, a
  // cache refill) hardly moves the median but is paid in full by a person waiting for the run.
  double sTotal = 0, bTotal = 0;
  for (double v : subjectUs) sTotal += v;
  for (double v : baselineUs) bTotal += v;
  state.counters["subject_total_ms"] = sTotal / 1000;
  state.counters["raw_total_ms"] = bTotal / 1000;
  state.counters["ratio_total"] = bTotal > 0 ? sTotal / bTotal : 0;
  const double s = median(subjectUs), b = median(baselineUs);
  state.counters["subject_us"] = s;
  state.counters["raw_us"] = b;
  state.counters["ratio"] = b > 0 ? s / b : 0;
  // The spread: where the two runs' fastest and slowest tenths begin. On a machine whose idle CPUs are
  // slow to wake, these show whether a gap is the work itself or how often a run waits for a wake-up.
  const double s10 = quantile(subjectUs, 0.1), b10 = quantile(baselineUs, 0.1);
  const double s90 = quantile(subjectUs, 0.9), b90 = quantile(baselineUs, 0.9);
  state.counters["ratio_p10"] = b10 > 0 ? s10 / b10 : 0;
  state.counters["ratio_p90"] = b90 > 0 ? s90 / b90 : 0;
}

// As the form below, with each side's own set-up run untimed right before each of its steps (putting
// back the state the step starts from, on that side's own connection): each step then starts from its
// own side's last write, never one side always from the other's.
template <class SubjectSetUp, class Subject, class BaselineSetUp, class Baseline>
void sideBySide(benchmark::State& state, SubjectSetUp&& subjectSetUp, Subject&& subject, BaselineSetUp&& baselineSetUp,
                Baseline&& baseline) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> subjectUs, baselineUs;
  auto timed = [&state](auto& setUp, auto& work) {
    state.PauseTiming();
    setUp();
    state.ResumeTiming();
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
      subjectUs.push_back(timed(subjectSetUp, subject));
      baselineUs.push_back(timed(baselineSetUp, baseline));
    } else {
      baselineUs.push_back(timed(baselineSetUp, baseline));
      subjectUs.push_back(timed(subjectSetUp, subject));
    }
    subjectFirst = !subjectFirst;
  }
  report(state, subjectUs, baselineUs);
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
  report(state, subjectUs, baselineUs);
}

}  // namespace benchsupport
