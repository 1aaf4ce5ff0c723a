#pragma once

// Marks a hot pixel loop that the compiler builds twice, for AVX2 and for the baseline x86-64
// instruction set; the loader picks the one the processor runs. Elsewhere (other processors and
// compilers) the loop is built once. Both versions compute the same integer results.
//
// A loop the compiler cannot vectorise well enough is written out in intrinsics instead: the
// same function is then defined once PELMORANT_BASELINE_VERSION in plain C++ and, inside
// #if PELMORANT_HAS_AVX2_VERSION, once PELMORANT_AVX2_VERSION with AVX2 intrinsics (and maybe
// once PELMORANT_AVX512_VERSION with AVX-512, for x86-64-v4 processors); the loader picks the
// best one the processor runs, the same way.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PELMORANT_PIXEL_KERNEL __attribute__((target_clones("avx2", "default")))
#define PELMORANT_HAS_AVX2_VERSION 1
#define PELMORANT_AVX2_VERSION __attribute__((target("avx2")))
#define PELMORANT_AVX512_VERSION __attribute__((target("arch=x86-64-v4")))
#define PELMORANT_BASELINE_VERSION __attribute__((target("default")))
#else
#define PELMORANT_PIXEL_KERNEL
#define PELMORANT_HAS_AVX2_VERSION 0
#define PELMORANT_BASELINE_VERSION
#endif

namespace pelmorant {

// The instruction sets the hand-written kernels are written for.
enum class InstructionSet { Baseline, Avx2, Avx512 };

// Whether this processor runs `set` (Avx512 means the x86-64-v4 level). Kernels run the best set
// the processor has; their forms that take a set run the one asked for, so that tests cover each.
inline bool Runs(InstructionSet set) {
#if PELMORANT_HAS_AVX2_VERSION
  __builtin_cpu_init();
  if (set == InstructionSet::Avx2) return __builtin_cpu_supports("avx2");
  if (set == InstructionSet::Avx512) return __builtin_cpu_supports("x86-64-v4");
#endif
  return set == InstructionSet::Baseline;
}

}  // namespace pelmorant
