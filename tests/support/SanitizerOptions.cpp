// Sanitizer defaults compiled into every test program, so that a test behaves the same under
// ./scripts/test, a hand-run ctest or the program started directly. Variables such as
// ASAN_OPTIONS still override them.

extern "C" {

const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=" PELMORANT_ASAN_SUPPRESSIONS;
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

const char* __lsan_default_options() { return "print_suppressions=0:suppressions=" PELMORANT_LSAN_SUPPRESSIONS; }

}
