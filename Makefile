# The README's commands. `make run` starts VORN on its demo data, `make test` runs every test
# under AddressSanitizer and UBSan. `make install` and `make package` install VORN or make a
# Debian package of it; `make demo` makes the demo file afresh.
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := $(BUILD)/asan
PREFIX ?= /usr/local

# The user's files live outside the build tree, where no build or clean target reaches:
# $XDG_DATA_HOME/vorn, else ~/.local/share/vorn (`make run DATA=dir` chooses another).
DATA = $(shell d="$${XDG_DATA_HOME:-}"; case "$$d" in (/*) ;; (*) d="$${HOME:+$$HOME/.local/share}";; esac; [ -z "$$d" ] || echo "$$d/vorn")

.PHONY: all build run test bench fuzz format clean
.PHONY: demo install package

# Configures and builds the tree $(1) with the cmake options $(2) (and the environment $(3) for
# the first configure) without a word when there is nothing to build. The tools' output goes
# to $(1)/build.log, and its end is shown when they fail.
define build_tree
	@mkdir -p $(1)
	@$(3) cmake -S . -B $(1) -G Ninja $(2) >$(1)/build.log 2>&1 || \
	  { cat $(1)/build.log; echo "Configuring $(1) failed; the log is $(1)/build.log"; exit 1; }
	@{ cmake --build $(1) -j $(JOBS) 2>&1; echo "build-status $$?"; } | \
	  awk -v file=$(1)/build.log '$$1 == "build-status" { exit $$2 } { print >> file } \
	    !told && /^\[[0-9]+\/[0-9]+\] (Building|Linking)/ { \
	      print "Building in $(1) (log in $(1)/build.log)"; told = 1; fflush() }' || \
	  { tail -n 30 $(1)/build.log; echo "Building $(1) failed; the log is $(1)/build.log"; exit 1; }
endef

all: build

build:
	$(call build_tree,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=OFF)

# The demo file is made only when the data directory has none; an INVENT already there is the
# user's and stays as it is.
run: build
	@[ -n "$(DATA)" ] || { echo "make run: set HOME or XDG_DATA_HOME (or DATA=dir)" >&2; exit 1; }
	@sh examples/make-demo.sh "$(BUILD)/vorn" "$(DATA)"
	@cd "$(DATA)" && "$(abspath $(BUILD))/vorn" -fINVENT; status=$$?; \
	  if [ -d "$(abspath $(BUILD))/data" ]; then \
	    echo "$(BUILD)/data holds files of an older make run; VORN keeps its data in" \
	      "$(DATA) now: move what you want to keep there."; \
	  fi; \
	  exit $$status

# Makes the demo file afresh, saying what it replaces; the old files are moved aside.
demo: build
	@[ -n "$(DATA)" ] || { echo "make demo: set HOME or XDG_DATA_HOME (or DATA=dir)" >&2; exit 1; }
	@sh examples/make-demo.sh "$(BUILD)/vorn" "$(DATA)" --replace

# The program, its help file and demo key script, and the manual page, under PREFIX (and
# DESTDIR, when given).
install: build
	@cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	@cd $(BUILD) && cpack >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@sed -n 's/^CPack: - package: \(.*\) generated\.$$/Built \1/p' $(BUILD)/cpack.log

# A summary to read: ctest's totals (and the tests that failed), then one line for each fuzz
# target. The whole output is kept in build/test.log and build/fuzz.log.
test:
	$(call build_tree,$(TEST_BUILD),-DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON)
	@cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 >$(abspath $(BUILD))/test.log 2>&1; \
	  status=$$?; \
	  echo "Tests (the whole log is $(BUILD)/test.log):"; \
	  sed -n '/tests passed, /,$$p' $(abspath $(BUILD))/test.log | \
	    grep -v -e '^$$' -e '^Errors while running CTest' | sed 's/^/  /'; \
	  exit $$status
	@$(MAKE) --no-print-directory fuzz

bench:
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@sh bench/run.sh build/bench

# Every fuzz target for a few seconds from its seed corpus (clang's libFuzzer).
fuzz:
	$(call build_tree,$(BUILD)/fuzz,-DCMAKE_BUILD_TYPE=Debug -DVORN_TESTS=OFF -DVORN_FUZZ=ON,CXX=clang++)
	@echo "Fuzz targets (the whole log is $(BUILD)/fuzz.log):"
	@cd $(BUILD)/fuzz && ctest -V -j $(JOBS) --timeout 300 >$(abspath $(BUILD))/fuzz.log 2>&1; \
	  status=$$?; \
	  awk '/^[0-9]+: Done [0-9]+ runs in / { split($$1, n, ":"); runs[n[1]] = $$3 } \
	    / Test +#[0-9]+: fuzz_/ { \
	      match($$0, /#[0-9]+:/); number = substr($$0, RSTART + 1, RLENGTH - 2); \
	      result = $$0; sub(/.* Test +#[0-9]+: fuzz_[^ ]* \.* */, "", result); \
	      names[number] = $$4; results[number] = result; order[++count] = number } \
	    END { for (i = 1; i <= count; ++i) { k = order[i]; \
	      printf "  %-22s %-24s %s\n", names[k], results[k], \
	        (k in runs) ? runs[k] " runs" : "" } }' $(abspath $(BUILD))/fuzz.log; \
	  exit $$status

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

# Build output only. A data directory left inside the build tree by an older `make run` is
# the user's and stays.
clean:
	@if [ -d $(BUILD)/data ]; then \
	  find $(BUILD) -mindepth 1 -maxdepth 1 ! -name data -exec rm -rf {} +; \
	  echo "Removed the build output in $(BUILD)/ but kept $(BUILD)/data, files of an older" \
	    "make run: move what you want to keep to $(DATA)"; \
	else \
	  rm -rf $(BUILD); \
	fi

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
