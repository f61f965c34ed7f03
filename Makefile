# `make run` and `make test` set up everything a fresh Debian 12 or 13 machine needs:
# `run` only what playing takes, `test` also every tool the tests use.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI treats compiler warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)
MAKEFLAGS += --no-print-directory
CONFIGURE = cmake -S . --log-level=WARNING -DKVADRIX_WERROR=$(WERROR)

.PHONY: all deps test-deps game build run test sanitize-test fuzz-test fuzz bench package clean

all: build

# Without root or sudo, one line says what to run instead of make's own error.
INSTALL_DEPS = $(if $(shell scripts/install-deps.sh --why-not "make $(MAKECMDGOALS)" $(1)),$\
	$(error $(shell scripts/install-deps.sh --why-not "make $(MAKECMDGOALS)" $(1))))scripts/install-deps.sh $(1)

deps:
	@$(call INSTALL_DEPS)

test-deps:
	@$(call INSTALL_DEPS,--test)

# The game, the generators it needs and everything its install rules name (the manual
# page too), so that `cmake --install` can follow `make run`; no tests.
game: deps
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	@cmake --build $(BUILD) -j $(JOBS)

run: game
	$(BUILD)/kvadrix

# The game and every test (the benchmarks are built by `make bench`).
build: test-deps
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	@cmake --build $(BUILD) -j $(JOBS)

# Sanitizer reports fail a test: errors abort, leaks end with a non-zero status.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
FUZZ_SECONDS ?= 20
# Processes the fuzzer runs in; some crashes come from races and show only now and then.
FUZZ_JOBS ?= $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@$(MAKE) sanitize-test fuzz-test

sanitize-test: test-deps
	@$(CONFIGURE) -B $(BUILD)-sanitize -DKVADRIX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -E '^(install|after-run|reproducible)$$'

# A short fixed-time run; `make fuzz FUZZ_SECONDS=3600 FUZZ_JOBS=6` for a long one.
fuzz-test: test-deps
	@CC=clang CXX=clang++ $(CONFIGURE) -B $(BUILD)-fuzz -DKVADRIX_FUZZ=ON -DBUILD_TESTING=OFF
	@cmake --build $(BUILD)-fuzz --target picture_fuzzer fuzz_seeds artgen -j $(JOBS)
	scripts/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

fuzz: fuzz-test

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bench/run.sh $(BUILD)

# A release build of its own, stripped, as Debian ships it: $(BUILD)-release/kvadrix_VERSION_amd64.deb.
# Reproducible: every time stamp in it, the embedded files' included, is the newest
# changelog entry's, and the same sources give the same bytes wherever they are built.
package: export SOURCE_DATE_EPOCH = $(shell dpkg-parsechangelog -l packaging/changelog -STimestamp)
package: deps
	@$(CONFIGURE) -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	@cmake --build $(BUILD)-release -j $(JOBS) --target kvadrix documentation
	cd $(BUILD)-release && umask 022 && cpack -G DEB # the folders it stages are 0755

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-release
