# Two commands take a fresh Debian 12 machine to a tested installer:
#   make demo   set up, build, install under Wine in a throw-away prefix
#   make test   set up, build, run every test
#   make bench  set up, build the x86_64 tree, run the installer benchmarks (not part of test)
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=Release
ARCHES := i686 x86_64

.PHONY: all setup deps build installers test demo bench clean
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

test: build
	tools/run-tests

demo: build
	tools/demo

# The benchmarks need NSIS beside the base packages, and only this
# machine's runnable tree.
bench: deps $(BUILD)/host/build.ninja $(BUILD)/x86_64/build.ninja
	@tools/setup nsis
	ninja -C $(BUILD)/host
	ninja -C $(BUILD)/x86_64
	bench/installer-bench

clean:
	rm -rf $(BUILD)/host $(BUILD)/i686 $(BUILD)/x86_64 $(BUILD)/out $(BUILD)/wine
