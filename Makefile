# Front door over CMake: `make test` installs what is missing, builds both 32-bit products and runs
# every test.
JOBS ?= $(shell nproc)
PRESETS := linux32 win32

.PHONY: all deps build test clean wineprefix $(addprefix build-,$(PRESETS)) $(addprefix test-,$(PRESETS))

all: build

deps:
	@bash scripts/install-deps.sh

build: $(addprefix build-,$(PRESETS))

build-%: deps
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

# wine creates its prefix on first use; doing that once here keeps parallel tests from racing.
wineprefix: deps
	@WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true

test-linux32: build-linux32
	ctest --preset linux32 -j $(JOBS)

test-win32: build-win32 wineprefix
	ctest --preset win32 -j $(JOBS)

test: test-linux32 test-win32

clean:
	rm -rf build
