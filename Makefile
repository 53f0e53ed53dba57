# The two everyday commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run bench format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 120 -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/chat/nuvak ]; then $(BUILD_DIR)/chat/nuvak; \
	else echo "nuvak is not built yet: the chat window does not exist so far."; fi

# Builds only what the benchmarks run, then runs them all (a few minutes).
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target nuvak cipher_bench reader_bench \
		enter_to_peer_bench bare_window window_start_bench
	@bench/run_all.sh $(BUILD_DIR)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
