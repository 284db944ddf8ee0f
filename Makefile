# The two commands of the README.
#   make run   sets up, builds and starts the suite on a fresh application folder
#   make test  sets up, builds and runs every test (sanitizers on, as CI does)
.PHONY: deps run test build bench clean

deps:
	scripts/setup-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev

# Builds only what it runs (the target varnel_run), not the tests and benchmarks.
run: deps
	cmake --preset dev
	cmake --build --preset dev --target varnel_run
	scripts/run-suite build/dev

test: deps
	cmake --preset ci
	cmake --build --preset ci
	ctest --preset ci

bench: deps
	cmake --preset release -DVARNEL_BUILD_BENCH=ON
	cmake --build --preset release

clean:
	rm -rf build
