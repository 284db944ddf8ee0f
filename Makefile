# The two commands of the README.
#   make run   sets up, builds and starts the suite on a fresh application folder
#   make test  sets up, builds and runs every test (sanitizers on, as CI does)
#   make run-brevant  builds and starts the registration program on ./appdata
#                     (VERB=... PROFILE=... choose the verb and the profile file)
.PHONY: deps run run-brevant test build bench clean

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

run-brevant: deps
	cmake --preset dev
	cmake --build --preset dev --target brevant LVSDK varnel-mkappfolder
	VERB="$(VERB)" PROFILE="$(PROFILE)" scripts/run-suite build/dev --brevant

test: deps
	cmake --preset ci
	cmake --build --preset ci
	ctest --preset ci

bench: deps
	cmake --preset release -DVARNEL_BUILD_BENCH=ON
	cmake --build --preset release

clean:
	rm -rf build
