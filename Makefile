# The two set-up commands are `make run` and `make test`; both install what is missing.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
# A second tree in which the programs that test threads run under ThreadSanitizer. -O1 and
# line tables only keep its build short; the reports still name files and lines.
TSAN_BUILD_DIR ?= build-tsan
TSAN_TEST_PROGRAMS = core_util_tests core_settings_tests core_audio_tests app_state_tests \
	app_commands_tests app_updater_tests app_control_tests platform_portal_tests
empty :=
space := $(empty) $(empty)
# Each test is labelled with its program's name.
TSAN_TEST_LABELS = ^($(subst $(space),|,$(TSAN_TEST_PROGRAMS)))$$
# Long single-threaded work that the sanitizer only slows down.
TSAN_SKIPPED_TESTS = AThirtyMinuteRecordingIsKeptWhole
# It links the main tree's whisper.cpp and ggml, which the sanitizer would not instrument.
TSAN_FLAGS = -DVORLA_SANITIZE=thread -DVORLA_BUILD_BENCH=OFF \
	-DVORLA_SPEECH_LIBRARY_TREE=$(abspath $(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
	-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
# The fuzz harnesses' own tree (scripts/fuzz), and how long `make fuzz` runs each harness.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: deps configure build test tsan fuzz fuzz-smoke soak run bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel 2 --timeout 900
	$(MAKE) tsan
	$(MAKE) fuzz-smoke

tsan: build
	cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja $(CMAKE_FLAGS) $(TSAN_FLAGS)
	cmake --build $(TSAN_BUILD_DIR) --target $(TSAN_TEST_PROGRAMS)
	ctest --test-dir $(TSAN_BUILD_DIR) --output-on-failure --parallel 2 --timeout 900 \
		-L '$(TSAN_TEST_LABELS)' -E '$(TSAN_SKIPPED_TESTS)'

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_BUILD_DIR=$(FUZZ_BUILD_DIR) scripts/fuzz

# Twenty seconds for each harness from its seeds alone, two at a time: a quick look, kept
# apart from the findings of longer runs.
fuzz-smoke: deps
	rm -rf $(FUZZ_BUILD_DIR)/smoke
	FUZZ_SECONDS=20 FUZZ_BUILD_DIR=$(FUZZ_BUILD_DIR) FUZZ_OUTPUT_DIR=$(FUZZ_BUILD_DIR)/smoke \
		scripts/fuzz

# A thousand dictations by the real program; figures and plot in tests/soak/artefacts of
# the build tree.
soak: configure
	cmake --build $(BUILD_DIR) --target soak

run: build
	$(BUILD_DIR)/app/vorla

bench: configure
	cmake --build $(BUILD_DIR) --target bench

clean:
	rm -rf $(BUILD_DIR) $(TSAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
