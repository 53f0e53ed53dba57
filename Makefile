# The two everyday commands: `make run` and `make test`. Both install what is missing first:
# `make run` only what building and running need, `make test` also what the tests need.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# The suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets (clang).
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_TIME ?= 60

.PHONY: all deps deps-run deps-test configure configure-run build test stress run bench format format-check \
	clean test-asan fuzz package

all: build

deps: deps-test

deps-run:
	@scripts/install-deps.sh run

deps-test:
	@scripts/install-deps.sh test

# With the tests and the benchmarks, whose libraries come with deps-test.
# WERROR=ON (as CI has it) makes every compiler warning an error.
WERROR ?= OFF
configure: deps-test
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNUVAK_BUILD_TESTS=ON \
	  -DNUVAK_BUILD_BENCH=ON -DNUVAK_WERROR=$(WERROR) >/dev/null

# A first configuration leaves the tests and benchmarks out, so that running needs only what
# deps-run installs; a build tree that has them keeps them.
configure-run: deps-run
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNUVAK_BUILD_TESTS=OFF \
	    -DNUVAK_BUILD_BENCH=OFF >/dev/null; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 120 -j $(JOBS) -LE stress

# Floods that take longer than the everyday suite: a peer writing 10 MB, the transcript's bound.
stress: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 600 -L stress

# The window on a desktop; in the terminal where there is none.
run: configure-run
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target nuvak
	@$(BUILD_DIR)/chat/nuvak

# Every fault stops its test; leaks count as faults, but for Qt's own (scripts/lsan.supp).
test-asan: deps-test
	@cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DNUVAK_SANITIZE=address,undefined -DNUVAK_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	@cd $(ASAN_BUILD_DIR) && \
	  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure --timeout 120 -j $(JOBS) -LE stress

# Each target for FUZZ_TIME seconds on its corpus in $(FUZZ_BUILD_DIR)/fuzz; fails on any finding.
fuzz: deps-test
	@cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNUVAK_BUILD_FUZZ=ON -DNUVAK_BUILD_TESTS=OFF -DNUVAK_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzzers
	@fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_TIME)

# Builds only what the benchmarks run, then runs them all (a few minutes).
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benches
	@bench/run_all.sh $(BUILD_DIR)

# A Debian package of the program, its manual page, its desktop entry, its icon, its AppStream
# data, its copyright file and changelog, in $(BUILD_DIR)/; its dependencies are read off the
# binary.
package: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target nuvak manual release_notes
	@cd $(BUILD_DIR) && cpack -G DEB

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Fails where a file differs from the checked-in style (.clang-format).
format-check:
	@git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run -Werror

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
