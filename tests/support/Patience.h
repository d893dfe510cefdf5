#pragma once

namespace testsupport {

// How long a test waits for a condition before it gives up: a guard against a hang, not a time limit.
// A wait ends as soon as its condition holds, so passing tests take no longer for it; under
// ThreadSanitizer on a loaded machine one transfer and its reply can take several seconds, which bounds
// of 5 or 10 s turned into failures. CTest's own time-out per test (300 s) stays above it.
inline constexpr double kPatienceSeconds = 120;

}  // namespace testsupport
