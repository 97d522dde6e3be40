// Linked into every test program of a ThreadSanitizer build: the first report ends the
// test, so that a race fails it instead of scrolling by. TSAN_OPTIONS still overrides this.
extern "C" const char* __tsan_default_options() {
  return "halt_on_error=1:second_deadlock_stack=1";
}
