# A thin front over the CMake presets.
.PHONY: all check-format build program run test test-sanitize test-tsan bench demo deps clean fuzz tidy deb screenshots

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

test: check-format build
	@ctest --preset default
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-tsan

# The sanitizer build also holds the fuzz targets: each runs a few seconds on its corpus.
test-sanitize:
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize
	@FUZZ_PRESET=sanitize FUZZ_SECONDS=4 FUZZ_JOBS="$$(nproc)" scripts/fuzz

check-format: deps
	@scripts/check-format

# The threads of a send job under ThreadSanitizer: only the tests that run them are built.
test-tsan:
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan
	@ctest --preset tsan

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

# Every file compiles alone here, so a missing include shows as well; clang++,
# so that clang-tidy knows every warning option of the compile commands.
tidy: deps
	@cmake -S . -B build/tidy -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DQUILLCAST_UNITY=OFF >/dev/null
	@scripts/tidy build/tidy

deb: deps
	@scripts/build-deb

screenshots: build
	@scripts/install-deps --screenshots
	@scripts/screenshots

clean:
	rm -rf build
