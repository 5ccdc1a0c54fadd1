// How long a test waits for what it is sure to see before it gives up: a
// guard that keeps a broken test from hanging, far beyond what the slowest
// machine needs (a test that passes never comes near it), and never a
// test's verdict. ctest's limit on a whole test program (tests/CMakeLists.txt)
// stays above it. Plain C++, for the benchmarks' stand-ins too.
#pragma once

namespace tw::test {

constexpr int kHangGuardMs = 120000;

} // namespace tw::test
