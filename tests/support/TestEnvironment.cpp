// Linked into every test executable: the defaults a test run needs, set before main so that a
// plain `./test_x` behaves like ctest. Values already in the environment win.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("SKERROW_TEST_TMP", SKERROW_TEST_TMP_DIR, 0);
        // Cache files (a level's terrain and navigation mesh) stay out of the user's cache folder.
        setenv("XDG_CACHE_HOME", SKERROW_TEST_TMP_DIR "/cache", 0);
    }
} g_testEnvironment;
} // namespace

#ifdef SKERROW_TESTS_WITHOUT_LEAK_CHECK
// The GL driver and SDL leak at exit in ways LeakSanitizer cannot suppress by name.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif
