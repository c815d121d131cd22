# The whole suite, the built program and every fuzz seed included, under AddressSanitizer and
# UBSan (Clang); any finding ends the test that meets it, and so fails the stage.
if ! command -v clang++ >/dev/null; then
  echo "skipped: clang++ is not installed"
  exit 77
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec cmake --workflow --preset sanitize --fresh
