# Shortcuts for developers; the README's two commands are ./play.sh and ./test.sh.
#   make run     what ./play.sh does (ARGS="..." for the game)
#   make test    what ./test.sh does
#   make test-sanitize   the suite once more under ASan and UBSan
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: all deps test-deps build run test test-sanitize clean

all: build

deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh --test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run:
	./play.sh $(ARGS)

test:
	./test.sh

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (at -O1, with assertions on: the computer's planning games take minutes at -O0),
# but the browser page's tests (the page is WebAssembly, built by emscripten,
# whatever the native compiler's flags) and clang-tidy: ./test.sh has run them.
test-sanitize: test-deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DCMAKE_CXX_COMPILER=clang++ -DCELLDUEL_SANITIZE=ON -DCELLDUEL_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -E '^(web_.*|tidy)$$'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
