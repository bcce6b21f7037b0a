# Set-up, build, run, test and bench: thin wrappers around CMake, after installing what is missing.
PACKAGES := cmake g++ make pkg-config gzip \
            libgtest-dev libgmock-dev libbenchmark-dev \
            libpng-dev libfreetype-dev libsdl2-dev libx11-dev nlohmann-json3-dev xfonts-terminus \
            tmux xvfb xauth xdotool imagemagick librsvg2-bin clang-tidy xterm kitty python3 \
            libsqlite3-dev sqlite3 postgresql libpq-dev chromium
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)
BUILD := build
SANITIZE_BUILD := build-sanitize
PREFIX ?= /usr/local
# CMake's own make runs below this one: its "Entering directory" lines say nothing here.
MAKEFLAGS += --no-print-directory

.PHONY: all help setup configure program build run test unit-test sanitize-test bench verdict-bench changes-bench install clean

all: build

help:
	@echo "make run      installs what is missing, builds the programs, runs the benchmark"
	@echo "make program  builds keldoran, keldoran-compare, the interpreter, README.DOC"
	@echo "make build    builds everything: the programs, the tests and the benchmarks"
	@echo "make test     builds the programs and tests, runs every test side by side, then the unit tests sanitized"
	@echo "make bench    builds everything, runs the perf programs with their baselines"
	@echo "make changes-bench  how often change points find a known shift, how rarely a false one"
	@echo "make install  installs into PREFIX ($(PREFIX)), staged under DESTDIR if given"
	@echo "make setup    installs the missing Debian packages only"
	@echo "make clean    removes $(BUILD)/ and $(SANITIZE_BUILD)/"

setup:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi

# Line tables and functions (-g1) are what a profile or a backtrace reads, and compile faster than -g.
configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)

# Only what a run needs, so a first run does not wait for the tests and benchmarks to compile.
program: configure
	cmake --build $(BUILD) -j$(JOBS) --target keldoran keldoran-compare

build: configure
	cmake --build $(BUILD) -j$(JOBS) --target all perf_programs

run: program
	./$(BUILD)/keldoran

# The tests are built without the perf programs and run side by side; those that share something
# (an X display, a port) hold a lock of ctest's.
test: configure
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	$(MAKE) sanitize-test

# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer: only they are built.
# Unoptimised, line tables (-g1) are all a sanitizer's report needs: every frame has its line.
sanitize-test: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DKELDORAN_SANITIZE=ON \
	  -DKELDORAN_BUILD_PERF=OFF -DKELDORAN_BUILD_E2E=OFF
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

# Every perf program, then all their figures together: "figure, baseline, ratio, goal".
bench: configure
	cmake --build $(BUILD) -j$(JOBS) --target all perf_programs
	@rm -f $(BUILD)/bench-figures.txt; \
	for program in $(BUILD)/perf/*/*_perf; do \
	  echo "== $$program"; \
	  case $$program in *window*) xvfb-run -a $$program ;; *) $$program ;; esac \
	    > $(BUILD)/bench-output.txt || { cat $(BUILD)/bench-output.txt; exit 1; }; \
	  cat $(BUILD)/bench-output.txt; \
	  sed -n '/: figure, baseline, ratio, goal$$/,$$p' $(BUILD)/bench-output.txt >> $(BUILD)/bench-figures.txt; \
	done; \
	echo; echo "== All figures"; cat $(BUILD)/bench-figures.txt

# How far keldoran-compare's verdicts hold here: A/A false alarms, power against known regressions
# and coverage, on both clocks, quiet and busy (hours); VERDICT_BENCH_ARGS sizes it (see README).
verdict-bench: program
	python3 perf/verdict/verdict_counts.py $(BUILD) $(VERDICT_BENCH_ARGS)

# How often the history's change points find a known shift and how rarely a false one, then the
# same on real disk runs slowed from the middle on (a minute or two).
changes-bench: program
	cmake --build $(BUILD) -j$(JOBS) --target changes_bench
	./$(BUILD)/perf/changes/changes_bench
	python3 perf/changes/replay_changes.py $(BUILD)

# DESTDIR stages the tree for a package: bin/, libexec/keldoran/, share/keldoran/, share/man/man1/.
install: configure
	cmake --build $(BUILD) -j$(JOBS) --target keldoran keldoran-compare
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
