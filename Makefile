# The two commands of the README.
#   make run   sets up, builds and starts the suite on a fresh application folder
#   make test  sets up, builds and runs every test (sanitizers on, as CI does)
#   make run-brevant  builds and starts the registration program on ./appdata
#                     (VERB=... PROFILE=... choose the verb and the profile file;
#                     varnel is built too: it tells whether it runs on the folder)
#   make test-release builds the tests and benchmarks optimised, without
#                     sanitizers, runs every test and every benchmark once
.PHONY: deps run run-brevant test test-release build bench clean

deps:
	scripts/setup-deps

# The dev build is made under one lock (build/.dev.lock): two commands started
# together (`make run & make run`) would otherwise run two installs, two
# configures and two builds on one tree, and break each other.
DEV_LOCKED = mkdir -p build && flock build/.dev.lock sh -c

build:
	$(DEV_LOCKED) 'scripts/setup-deps && cmake --preset dev && cmake --build --preset dev'

# Builds only what it runs (the target varnel_run), not the tests and benchmarks.
run:
	$(DEV_LOCKED) 'scripts/setup-deps && cmake --preset dev && cmake --build --preset dev --target varnel_run'
	scripts/run-suite build/dev

run-brevant:
	$(DEV_LOCKED) 'scripts/setup-deps && cmake --preset dev && \
	  cmake --build --preset dev --target brevant LVSDK varnel-mkappfolder varnel'
	VERB="$(VERB)" PROFILE="$(PROFILE)" scripts/run-suite build/dev --brevant

# As many tests at a time as the machine has processors: more would only slow
# each one towards its time limit.
test: deps
	cmake --preset ci
	cmake --build --preset ci
	ctest --preset ci --parallel "$$(nproc)"

# The same tests in an optimised build without sanitizers (preset release-test),
# then each benchmark once, briefly: faults that only optimisation shows.
test-release: deps
	cmake --preset release-test
	cmake --build --preset release-test
	ctest --preset release-test --parallel "$$(nproc)"
	scripts/run-benchmarks build/release-test

bench: deps
	cmake --preset release -DVARNEL_BUILD_BENCH=ON
	cmake --build --preset release

clean:
	rm -rf build
