# Thin wrapper: bootstrap, configure, build, test, run.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Window tests need a display; without one, the script gives them a virtual
# one. It decides when the tests run, after bootstrap has installed xvfb.
WITH_DISPLAY := ./scripts/with-display.sh

.PHONY: all bootstrap build run test test-asan test-tsan bench fuzz clean skins sounds gallery

all: build

bootstrap:
	@./scripts/bootstrap.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DHALL_WERROR=ON $(CMAKE_FLAGS)

build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Starts the local servers and the client against them.
run: build
	./scripts/run-local.sh $(BUILD)

test: build
	$(WITH_DISPLAY) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: bootstrap
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DHALL_WERROR=ON -DHALL_SANITIZE=ON -DHALL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 $(WITH_DISPLAY) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The whole suite under ThreadSanitizer: test servers run on their own
# threads beside the client's; any race they share fails the run.
test-tsan: bootstrap
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DHALL_WERROR=ON -DHALL_TSAN=ON -DHALL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" $(WITH_DISPLAY) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/hall_bench
	$(BUILD)/bench/hall_frame_bench
	if [ -x $(BUILD)/bench/codec_vs_protobuf ]; then $(BUILD)/bench/codec_vs_protobuf; fi

# libFuzzer needs clang; FUZZ_SECONDS bounds each target's run.
FUZZ_SECONDS ?= 600
fuzz: bootstrap
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DHALL_WERROR=ON -DHALL_SANITIZE=ON -DHALL_FUZZ=ON -DHALL_BENCH=OFF -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	./scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

# Skins: res-src/skins/*.svg into res/ui/ (PNGs, atlases, the hash manifest).
skins:
	@./scripts/bootstrap.sh --art
	./scripts/make-skins.sh

# Short sounds of our own for every sound file the client names.
sounds:
	@./scripts/bootstrap.sh --art
	./scripts/make-sounds.sh

# Every registered screen at 1280x720 and at 19.5:9, with the layout check:
# build/gallery/index.html.
gallery: build
	$(BUILD)/app/hall_gallery --out $(BUILD)/gallery

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz
