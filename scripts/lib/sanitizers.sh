# The sanitizer run-times' options of the test programs, for scripts/test and
# for a shell that runs ctest against scripts/dev-services.
#
# intercept_tls_get_addr=0: the sanitizers' run-time (Clang 14's, GCC 12's)
# takes now and then a thread's dynamic TLS block for one of glibc 2.19 and
# reads a range that is none, and the leak check at exit dies on it ("Tracer
# caught signal 11"). Without that interceptor, the blocks stay reachable
# through the thread's own TLS, and are scanned as any other heap block.
tb_sanitizer_env() {
  local root="$1"
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:strict_init_order=1:intercept_tls_get_addr=0"
  export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}
