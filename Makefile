# The two set-up commands: `make run` and `make test`; and `make install`,
# `make uninstall` and `make package` for putting the program in place.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
FUZZ_SECONDS ?= 30

# make run SETUP=no and make test SETUP=no leave out the installing of what
# they need.
SETUP ?= yes

.PHONY: run test build configure install uninstall package bench fuzz clean

CONFIGURE = test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
configure:
	@$(CONFIGURE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What building needs (cmake, g++) is installed first, as make test does;
# SETUP=no leaves that out here too. The program's normal end is exit code
# 1; only other codes fail the target.
run:
ifneq ($(SETUP),no)
	@bash tests/tools/install_needs.sh run
endif
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target vsx128 vsx128_docs
	@$(BUILD)/app/vsx128; code=$$?; [ $$code -eq 1 ] || exit $$code

# The tests need GoogleTest and the tools in tests/tools/needs.txt; the
# program alone does not. What is missing is installed before anything else.
# ctest shows only a failed test's output: the lines of what was skipped
# (a whole test or some of its cases) are printed from its log at the end.
test:
ifneq ($(SETUP),no)
	@bash tests/tools/install_needs.sh test
endif
	@$(CONFIGURE)
	@cmake -S . -B $(BUILD) -DVSX_TESTS=ON -DVSX_TESTS_REQUIRED=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@awk '/^[0-9]+\/[0-9]+ Testing: / { test = $$3 } /^SKIP / { print test ": " $$0 } \
	  /: Skipped$$/ { getline; print test ": SKIP " $$0 }' $(BUILD)/Testing/Temporary/LastTest.log

# The program, stripped, its manual page, copyright and changelog under
# $(PREFIX), below $(DESTDIR) when it is set. uninstall takes away what the
# last install put in place, where it put it, as $(BUILD)/install_record.txt
# lists it; it keeps a file that a system package owns or that has changed.
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target vsx128 vsx128_docs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DRECORD=$(BUILD)/install_record.txt -P cmake/uninstall.cmake

# A .deb of the same files, built without the tests.
package:
	@test -f build-package/CMakeCache.txt || cmake -S . -B build-package $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVSX_TESTS=OFF
	cmake --build build-package -j $(JOBS) --target package

# Speed, side by side with cp and sync. BENCH_SIZES adds 4G; BENCH_SHORT=1
# is the quick form that CI prints.
BENCH_SIZES ?= 64M 1G
BENCH_ROUNDS ?= 5
BENCH_FOLDER ?= build-bench/files
bench:
	@test -f build-bench/CMakeCache.txt || cmake -S . -B build-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVSX_BENCH=ON -DVSX_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
ifeq ($(BENCH_SHORT),1)
	build-bench/bench/vsx_bench --sizes 64M --rounds 5 --folder $(BENCH_FOLDER)
else
	build-bench/bench/vsx_bench --sizes "$(BENCH_SIZES)" --rounds $(BENCH_ROUNDS) --folder $(BENCH_FOLDER)
	@test ! -x build-bench/bench/vsx_encode_bench || build-bench/bench/vsx_encode_bench
endif

fuzz:
	@test -f build-fuzz/CMakeCache.txt || CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVSX_FUZZ=ON -DVSX_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh build-fuzz/fuzz

clean:
	rm -rf $(BUILD) build-bench build-fuzz build-asan build-clang build-package
