# SPDX-License-Identifier: GPL-3.0-or-later
# Thin wrappers over CMake. `make run` installs what building and running need
# and builds the program alone; `make test` and the other test targets install
# what testing adds and build the tests too.
BUILD ?= build
RUN_BUILD ?= build-run
RACES ?= races
SAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 5
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all deps test-deps build run test test-asan bench fuzz format format-check install uninstall deb clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, in a build directory of its own, so that `make run` and
# `make test` work in either order. The timer starts in races/ of the checkout
# (ignored by git): results files, report text files and TVCTL.DAT land there.
$(RUN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(RUN_BUILD) -DTALVORN_TESTS=OFF $(CMAKE_FLAGS)

run: deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS) --target talvorn2
	@mkdir -p $(RACES)
	cd $(RACES) && "$(abspath $(RUN_BUILD))/talvorn2"

# The tests are switched on here, whatever an earlier `make install` chose.
test: test-deps
	cmake -S . -B $(BUILD) -DTALVORN_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: test-deps
	cmake -S . -B $(SAN_BUILD) -DTALVORN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(SAN_BUILD) -j $(JOBS)
	TALVORN_CRASH_RUNS=10 ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# GCC 12 at -O3 reports a false -Wrestrict inside std::string assignments
# (GCC bug 105651); it stays a warning there rather than failing the build.
bench: test-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTALVORN_BENCH=ON -DTALVORN_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="-Wno-error=restrict"
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bench/run-all $(BENCH_BUILD)

# The libFuzzer targets, built with clang; FUZZ_SECONDS each.
fuzz: test-deps
	FUZZ_BUILD=$(FUZZ_BUILD) fuzz/run-all $(FUZZ_SECONDS)

format:
	git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' | xargs clang-format -i

format-check:
	git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror

# PREFIX (default /usr/local) and DESTDIR (staging root) are honoured. The list
# of installed files is kept apart from install_manifest.txt, which cpack (make
# deb, the package test) overwrites with the package's own paths.
INSTALLED ?= $(BUILD)/installed-files.txt

# The binary is stripped, as in the package. A build directory made here
# leaves the tests out, so that what scripts/install-deps installs suffices.
install:
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DTALVORN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX) --strip
	@sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(INSTALLED)
	@echo "install: the installed files are listed in $(INSTALLED) for make uninstall"

# Removes exactly what the last `make install` wrote.
uninstall:
	@if [ ! -f $(INSTALLED) ]; then \
	  echo "uninstall: $(INSTALLED) not found: nothing was installed from $(BUILD)" >&2; \
	  exit 1; \
	fi
	@while IFS= read -r f || [ -n "$$f" ]; do \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then rm -fv -- "$$f"; fi; \
	done < $(INSTALLED)
	@rm -f $(INSTALLED)

# The Debian package talvorn_<version>_<arch>.deb, written into $(BUILD).
deb: test-deps build
	cd $(BUILD) && cpack -G DEB
	@ls -1 $(BUILD)/talvorn_*.deb

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
