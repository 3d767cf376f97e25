# The README's commands. `make run` starts VORN on its demo data, `make test` runs every test
# under AddressSanitizer and UBSan.
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build/asan
DATA := build/data

.PHONY: all build run test bench fuzz format clean

all: build

build:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vorn

run: build
	@mkdir -p $(DATA)
	@sh examples/make-demo.sh $(BUILD)/vorn $(DATA)
	@cd $(DATA) && ../vorn -fINVENT

test:
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	@cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600
	@$(MAKE) --no-print-directory fuzz

bench:
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@sh bench/run.sh build/bench

# Every fuzz target for a few seconds from its seed corpus (clang's libFuzzer).
fuzz:
	@CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_TESTS=OFF -DVORN_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@cd build/fuzz && ctest --output-on-failure -j $(JOBS) --timeout 300

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)

# The crash test with many more kills of the real program than `make test` makes: VORN_CRASH_KILLS
# (400 by default) seeded kills during adds of thousands of records, each followed by
# `vorn --check`.
.PHONY: crash
crash:
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS) --target vorn test_e2e
	@cd $(TEST_BUILD) && VORN_CRASH_KILLS=$${VORN_CRASH_KILLS:-400} \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./test_e2e --gtest_filter='Crash.*'
