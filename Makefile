# make run: the game with the demo script.  make test: every test.
# Both install what is missing first (tools/setup.sh).
JOBS ?= 2
# The Wine of make bench, soak and chaos: 8 (Debian 12's) or 10 (Debian 13's, from its root).
WINE ?= 8
NATIVE_TREES := native native-asan native-tsan fuzz

.PHONY: all setup build build-native build-win32 test run fuzz bench soak chaos dist dist-check clean

all: build

setup:
	@bash tools/setup.sh

build: build-native build-win32

build-native: setup
	@for p in $(NATIVE_TREES); do \
	  cmake --preset $$p >/dev/null && cmake --build --preset $$p -j$(JOBS) || exit 1; done

build-win32: setup
	@cmake --preset win32 >/dev/null && cmake --build --preset win32 -j$(JOBS)

# The Windows tree runs last, so the output ends with its CTest summary line. Its Wine
# tests run in two lanes side by side, Debian 12's Wine and Debian 13's (wine10.*).
test: build
	@for p in $(NATIVE_TREES); do ctest --preset $$p -j$(JOBS) || exit 1; done
	@echo "Wine lanes: $$(wine --version) (Debian 12), $$(tools/wine10-exec wine --version; tools/wine10-exec --release) (Debian 13, tests wine10.*)"
	@ctest --preset win32 -j$(JOBS)

run: build-win32
	@bash tools/run-demo.sh

# Figures of the save path, a movie's start and the start-up, each against a baseline of
# the same run.
bench: build-win32
	@KIRELO_WINE=$(WINE) python3 tools/bench.py build/win32/bin build/win32/bench$(filter-out 8,$(WINE))

# Two thousand rounds of unattended play; fails on a leak of memory or of open files.
# The movies played alone afterwards measure what Wine keeps of each movie, the rounds
# without movies after them what the host keeps of everything else.
SOAK_ROUNDS ?= 2000
SOAK_ALONE ?= 500
SOAK_QUIET ?= 1000
soak: build-win32
	@export KIRELO_WINE=$(WINE); echo "soak under $$(if [ $(WINE) = 10 ]; then tools/wine10-exec wine --version; tools/wine10-exec --release; else wine --version; fi)"; \
	  bash tools/wine-session start >/dev/null; \
	  python3 tools/soak.py build/win32/bin build/soak$(filter-out 8,$(WINE)) --rounds $(SOAK_ROUNDS) --alone $(SOAK_ALONE) --quiet-rounds $(SOAK_QUIET) --judge-memory; \
	  rc=$$?; bash tools/wine-session stop >/dev/null; exit $$rc

# The randomized engine: program runs one after another on one save folder for SECONDS
# seconds, with SEED (a fresh one when empty); then its checker holds the host to its
# promises and prints what was done and checked.
SECONDS ?= 600
SEED ?=
chaos: build-win32
	@export KIRELO_WINE=$(WINE); bash tools/wine-session start >/dev/null; \
	  python3 tests/chaos/chaos.py build/win32/bin build/chaos$(filter-out 8,$(WINE)) --seconds $(SECONDS) $(if $(SEED),--seed $(SEED)); \
	  rc=$$?; bash tools/wine-session stop >/dev/null; exit $$rc

# Ten million inputs through the readers (FUZZ_RUNS); a crash is left in
# tests/fuzz/regressions/, which make test replays.
fuzz: setup
	@cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j$(JOBS)
	@bash tools/fuzz.sh

# The player's download, dist/kirelo-VERSION.zip, from the tree make test runs.
dist: build-win32
	@cmake --build --preset win32 --target dist

# Two builds of this commit, in two fresh clones, must give the same kirelo.exe and zip.
dist-check: setup
	@JOBS=$(JOBS) bash tools/dist-check.sh

clean:
	rm -rf build
