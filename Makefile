# The two set-up commands are `make run` and `make test`; both install what is missing.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: deps configure build test run bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel 2 --timeout 900

run: build
	$(BUILD_DIR)/app/vorla

bench: configure
	cmake --build $(BUILD_DIR) --target bench

clean:
	rm -rf $(BUILD_DIR)
