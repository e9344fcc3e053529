# Front door over CMake: `make` builds the Linux module and tool, `make demo` plays the example
# files through the module on both builds, `make test` runs every test, `make package` zips the
# Windows product. Each installs what its presets need first (SONAQ_SKIP_DEPS=1 skips that).
JOBS ?= $(shell nproc)
PRESETS := linux32 win32 asan32 fortify32 fuzz32

.PHONY: all build test demo demo-plot fuzz bench soak package clean wineprefix \
	$(addprefix deps-,$(PRESETS)) $(addprefix build-,$(PRESETS)) $(addprefix test-,$(PRESETS))

# Configures a preset quietly, and shows everything CMake said when it fails.
configure = cmake --preset $(1) >build/configure-$(1).log 2>&1 || { cat build/configure-$(1).log; exit 1; }

all: deps-linux32
	@mkdir -p build
	@$(call configure,linux32)
	cmake --build --preset linux32 -j $(JOBS) --target sonaq sonaq-host

build: $(addprefix build-,$(PRESETS))

# Phony targets get no pattern rules, so each preset has its own.
define preset_rules
deps-$(1):
	@bash scripts/install-deps.sh $(1)
build-$(1): deps-$(1)
	@mkdir -p build
	@$$(call configure,$(1))
	cmake --build --preset $(1) -j $(JOBS)
endef
define test_rule
test-$(1): build-$(1)
	ctest --preset $(1) -j $(JOBS)
endef
$(foreach preset,$(PRESETS),$(eval $(call preset_rules,$(preset))))
$(foreach preset,$(filter-out win32,$(PRESETS)),$(eval $(call test_rule,$(preset))))

# wine creates its prefix on first use; doing that once here keeps parallel tests from racing.
wineprefix: deps-win32
	@WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true

test-win32: build-win32 wineprefix
	ctest --preset win32 -j $(JOBS)

test: $(addprefix test-,$(PRESETS))

# Fuzzes each target for FUZZ_SECONDS (default 60) on a working copy of its committed corpus.
fuzz: build-fuzz32
	bash scripts/fuzz.sh

# Prints the data path's figures, Linux and Windows builds in one run; a benchmark, never a test.
bench: build-linux32 build-win32 wineprefix
	python3 scripts/bench.py

# Streams 10^8 buffers through each build, the DLL under wine, and prints memory and handles.
soak: build-linux32 build-win32 wineprefix
	build/linux32/sonaq-soak
	WINEDEBUG=-all wine build/win32/sonaq-soak.exe

demo: build-linux32 build-win32 wineprefix
	bash scripts/demo.sh

# The plot the README shows, made by the tool: a phrase of notes, the next file taking over after
# the short gap the last buffer leaves, its end, and no file to stream. tests/docs fails while the
# committed picture is not what this draws.
demo-plot: build-linux32
	python3 scripts/make_demo_plot.py docs/demo-plot.svg build/linux32/sonaq-host

package: build-win32
	cd build/win32 && cpack -G ZIP

clean:
	rm -rf build
