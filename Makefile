# Front door over CMake: `make demo` plays the example files through the module on both builds,
# `make test` runs every test, `make package` zips the Windows product. Each installs what is
# missing first.
JOBS ?= $(shell nproc)
PRESETS := linux32 win32 asan32 fortify32 fuzz32

.PHONY: all deps build test demo fuzz bench package clean wineprefix $(addprefix build-,$(PRESETS)) $(addprefix test-,$(PRESETS))

all: build

deps:
	@bash scripts/install-deps.sh

build: $(addprefix build-,$(PRESETS))

# Phony targets get no pattern rules, so each preset has its own.
define preset_rules
build-$(1): deps
	cmake --preset $(1) >/dev/null
	cmake --build --preset $(1) -j $(JOBS)
endef
define test_rule
test-$(1): build-$(1)
	ctest --preset $(1) -j $(JOBS)
endef
$(foreach preset,$(PRESETS),$(eval $(call preset_rules,$(preset))))
$(foreach preset,$(filter-out win32,$(PRESETS)),$(eval $(call test_rule,$(preset))))

# wine creates its prefix on first use; doing that once here keeps parallel tests from racing.
wineprefix: deps
	@WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true

test-win32: build-win32 wineprefix
	ctest --preset win32 -j $(JOBS)

test: $(addprefix test-,$(PRESETS))


# Fuzzes each target for FUZZ_SECONDS on a working copy of its committed corpus; what a run
# finds lands in build/fuzz32/findings.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := wav_header path_rules session
fuzz: build-fuzz32
	@mkdir -p build/fuzz32/findings
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz32/corpus/$$target && cp -n fuzz/corpus/$$target/* build/fuzz32/corpus/$$target/; \
	  echo "== fuzz_$$target for $(FUZZ_SECONDS) s"; \
	  log=build/fuzz32/findings/$$target.log; \
	  build/fuzz32/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz32/findings/$$target- build/fuzz32/corpus/$$target >$$log 2>&1; \
	  status=$$?; \
	  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|==[0-9]+==ERROR|property failed)' $$log; \
	  [ $$status -eq 0 ] || { echo "fuzz_$$target failed: see $$log"; exit 1; }; \
	done

# Prints the data path's figures against dd, cat and a bare loop; a benchmark, never a test.
bench: build-linux32
	python3 scripts/bench.py

demo: build-linux32 build-win32 wineprefix
	bash scripts/demo.sh

package: build-win32
	cd build/win32 && cpack -G ZIP

clean:
	rm -rf build
