# make run   builds and starts Koeki (installs what it needs first)
# make test  builds and runs every test
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(HOME)/.cache/ccache

.PHONY: all deps configure build run test package clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds only the two programs (the tests and benchmarks wait for `make test`).
run: deps configure
	@echo "Building Koeki: the first build compiles about 200 files and takes a few minutes on 2 cores; later builds take seconds."
	cmake --build $(BUILD) -j $(JOBS) --target koeki koeki-cli
	$(BUILD)/cli/koeki-cli install
	$(BUILD)/app/koeki

test: build
	mkdir -p $(BUILD)/xdg && chmod 700 $(BUILD)/xdg
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package of the two programs (build/koeki_*.deb): `apt install ./build/koeki_*.deb`.
package: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target koeki koeki-cli koeki-cli-manpage
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
