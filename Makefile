# Two commands do everything on a fresh Debian 12 machine:
#   make run    set up, build, and show the bundled demo target
#   make test   set up, build, and run every test
#   make package  the Debian package, build/release/quorvel_VERSION_amd64.deb
PRESET ?= release
JOBS ?= $(shell nproc)

.PHONY: run test setup build package asan-test tsan-test bench clean

run: build
	scripts/run

test: build
	ctest --preset $(PRESET) -j $(JOBS)

setup:
	scripts/setup

build: setup
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

package: build
	cmake --build --preset $(PRESET) --target package

asan-test:
	$(MAKE) test PRESET=asan-ubsan

tsan-test:
	$(MAKE) test PRESET=tsan

bench:
	bench/run

clean:
	rm -rf build
