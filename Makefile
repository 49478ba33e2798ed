# Two commands take a fresh Debian 12 machine to a tested installer:
#   make demo   set up, build, install under Wine in a throw-away prefix
#   make test   set up, build, run every test
#   make bench  set up, build the x86_64 tree, run the installer benchmarks (not part of test)
#   make fuzz   fuzz the portable parsers natively, FUZZ_SECONDS each (not part of test)
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=Release
ARCHES := i686 x86_64

FUZZ_SECONDS ?= 60

.PHONY: all setup deps build installers test demo bench fuzz clean
all: build

setup:
	@tools/setup

deps: setup
	@tools/fetch-deps

$(BUILD)/host/build.ninja: | deps
	cmake -S . -B $(BUILD)/host $(CMAKE_FLAGS) >/dev/null

$(BUILD)/%/build.ninja: | deps
	cmake -S . -B $(BUILD)/$* $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-$*-w64-mingw32.cmake >/dev/null

build: deps $(BUILD)/host/build.ninja $(foreach a,$(ARCHES),$(BUILD)/$(a)/build.ninja)
	ninja -C $(BUILD)/host
	ninja -C $(BUILD)/i686
	ninja -C $(BUILD)/x86_64
	tools/pack-installer --arch i686 --out $(BUILD)/out/CorvoSetup.exe
	tools/pack-installer --arch x86_64 --out $(BUILD)/out/x86_64/CorvoSetup.exe
	cp $(BUILD)/i686/payload/THIRD-PARTY-NOTICES.txt $(BUILD)/out/

# The emulated machine for the i686 tests, where this kernel needs one, is
# made while the build runs.
test: deps
	@tests/run-i686-suite --prepare
	$(MAKE) build
	tools/run-tests

demo: build
	tools/demo

# The benchmarks need NSIS beside the base packages, this machine's
# runnable tree, and the shipped i686 installer's code for its size.
bench: deps $(BUILD)/host/build.ninja $(BUILD)/x86_64/build.ninja $(BUILD)/i686/build.ninja
	@tools/setup nsis
	ninja -C $(BUILD)/host
	ninja -C $(BUILD)/x86_64
	ninja -C $(BUILD)/i686 installer_parts
	bench/installer-bench

# libFuzzer with ASan and UBSan from Debian's clang; the code under test gets
# the sanitizers and coverage hooks, the fuzz programs the libFuzzer main.
FUZZ_FLAGS := -g -O1 -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=alignment -fno-sanitize-recover=all -fno-omit-frame-pointer
$(BUILD)/fuzz/build.ninja:
	@tools/setup clang-14 libclang-rt-14-dev
	@tools/fetch-deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD)/fuzz $(CMAKE_FLAGS) -DKLP_FUZZ=ON \
	  "-DCMAKE_C_FLAGS=$(FUZZ_FLAGS)" "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null

fuzz: $(BUILD)/fuzz/build.ninja
	ninja -C $(BUILD)/fuzz extract_fuzzer switches_fuzzer gentime_fuzzer icon_fuzzer skin_fuzzer offerjson_fuzzer urlquery_fuzzer folderrights_fuzzer
	FUZZ_SECONDS=$(FUZZ_SECONDS) tools/run-fuzz

clean:
	rm -rf $(BUILD)/fuzz $(BUILD)/host $(BUILD)/i686 $(BUILD)/x86_64 $(BUILD)/out $(BUILD)/wine
