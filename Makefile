# `make run` and `make test` set up everything a fresh Debian 12 machine needs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test sanitize-test fuzz-test fuzz bench package clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kvadrix

# Sanitizer reports fail a test: errors abort, leaks end with a non-zero status.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
FUZZ_SECONDS ?= 20

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory sanitize-test fuzz-test

sanitize-test: deps
	cmake -S . -B $(BUILD)-sanitize -DKVADRIX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -E '^install$$'

# A short fixed-time run; `make fuzz FUZZ_SECONDS=3600` for a long one.
fuzz-test: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DKVADRIX_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-fuzz --target picture_fuzzer artgen -j $(JOBS)
	scripts/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

fuzz: fuzz-test

bench: build
	bench/run.sh $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz
