# The two everyday commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test stress run bench format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 120 -j $(JOBS) -LE stress

# Floods that take longer than the everyday suite: a peer writing 10 MB, the transcript's bound.
stress: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 600 -L stress

run: build
	@if [ -x $(BUILD_DIR)/chat/nuvak ]; then $(BUILD_DIR)/chat/nuvak; \
	else echo "nuvak is not built yet: the chat window does not exist so far."; fi

bench: build
	@$(BUILD_DIR)/bench/nuvak_bench
	@$(BUILD_DIR)/bench/nuvak_flood_bench

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
