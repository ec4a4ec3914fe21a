# A thin front over the CMake presets.
.PHONY: all build program run test test-sanitize bench demo deps clean fuzz tidy deb screenshots

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

# Only the program, for what runs it; the tests are built by `make test`.
program: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target quillcast

run: program
	./build/default/src/app/quillcast

test: build
	@ctest --preset default
	@$(MAKE) --no-print-directory test-sanitize

test-sanitize:
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize

bench:
	@scripts/install-deps --bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	@scripts/run-bench build/bench

demo: program
	@scripts/demo build/default/src/app/quillcast

fuzz:
	@scripts/install-deps
	@scripts/fuzz

tidy: build
	@scripts/tidy build/default

deb: deps
	@scripts/build-deb

screenshots: build
	@scripts/screenshots

clean:
	rm -rf build
