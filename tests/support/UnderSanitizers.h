#pragma once
// Whether this is the checked build (AddressSanitizer and the rest, see
// scripts/test-sanitizers.sh). There a download on the simulated line costs
// four to five times as much, and the checked run repeats every test the
// plain run made: the longest tables of cases run a sample of their rows,
// which checks the memory and arithmetic of the paths they take, while the
// plain build runs every row and checks the rule over all of them.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIMO_UNDER_SANITIZERS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TAVIMO_UNDER_SANITIZERS)
#define TAVIMO_UNDER_SANITIZERS 1
#endif

namespace testsupport {

#if defined(TAVIMO_UNDER_SANITIZERS)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// The rows of a table of cases the checked build runs: every stride-th,
// the first always; the plain build runs all of them.
inline bool SampledRow(size_t index, size_t stride) {
    return !kUnderSanitizers || stride <= 1 || index % stride == 0;
}

} // namespace testsupport
