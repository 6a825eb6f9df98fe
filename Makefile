# make run   installs what is missing, builds the intro (and only what it
#            needs: no tools, no tests), starts it
# make test  installs what is missing, builds, runs every test (under Xvfb when
#            there is no display)
# make web   builds the intro for the browser into build-web/ (make serve-web
#            serves it on http://127.0.0.1:8000/, make test-web tests it in
#            headless Chromium and checks that its music library renders the
#            same bytes as the native build)
# make windows       the Windows programs, 32- and 64-bit (mingw-w64), into
#                    build-win32/bin and build-win64/bin
# make test-windows  checks both, and runs the 64-bit ones under Wine (tests/windows/)
# make video  captures the intro's first 30 seconds and makes docs/intro-30s.mp4
#            (the README's video; made, not kept in the repository)
# make install PREFIX=DIR  builds, then installs the intro, the tools (stripped,
#            with their man pages) and the music library (header, static and
#            shared library, pkg-config and CMake package files) under DIR
#            (default /usr/local)
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp"
# Tests that need a display get a virtual one when there is no real one.
WITH_DISPLAY = $(if $(DISPLAY),,$(XVFB))

.PHONY: all deps build run test video install test-asan test-tsan fuzz web test-web serve-web windows test-windows clean

all: build

deps:
	@scripts/deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target zr0113
	$(BUILD)/bin/zr0113

test: build
	cd $(BUILD) && $(WITH_DISPLAY) ctest --output-on-failure -j $(JOBS)

# The README's video: 30 s captured, then H.264 + AAC at 640 x 480.
video: deps $(BUILD)/CMakeCache.txt
	@command -v ffmpeg >/dev/null || { echo "make video: ffmpeg is needed (apt-get install ffmpeg)" >&2; exit 1; }
	cmake --build $(BUILD) -j $(JOBS) --target zr0113-capture
	$(BUILD)/bin/zr0113-capture --seconds 30 --out $(BUILD)/capture
	ffmpeg -y -loglevel error -framerate 60 -i $(BUILD)/capture/frame%05d.png -i $(BUILD)/capture/sound.wav \
	       -vf "fps=30,scale=640:480:flags=lanczos" -c:v libx264 -preset slow -crf 30 -pix_fmt yuv420p \
	       -c:a aac -b:a 128k -movflags +faststart docs/intro-30s.mp4

install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DZR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# Threaded parts under ThreadSanitizer (tests labelled "threads").
test-tsan: deps
	cmake -S . -B build-tsan -DZR_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-tsan -j $(JOBS) --target zr_threads_tests
	cd build-tsan && $(WITH_DISPLAY) ctest --output-on-failure -L threads

# libFuzzer targets of the music library, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)
	scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# The intro in the browser: WebAssembly through Debian's emscripten.
WEB_BUILD ?= build-web
web: deps
	JOBS=$(JOBS) scripts/build-web.sh $(WEB_BUILD)

# The page in headless Chromium, and sc68render under node against the native
# build's (the same bytes).
test-web: web $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target sc68render -j $(JOBS)
	cmake -S . -B $(WEB_BUILD) -DZR_NATIVE_SC68RENDER=$(abspath $(BUILD))/bin/sc68render >/dev/null
	cd $(WEB_BUILD) && ctest --output-on-failure

serve-web: web
	python3 -m http.server 8000 --bind 127.0.0.1 --directory $(WEB_BUILD)

# The same sources on the real Win32 API, cross-compiled with mingw-w64.
build-win32/CMakeCache.txt: | deps
	cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake

build-win64/CMakeCache.txt: | deps
	cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake

windows: deps build-win32/CMakeCache.txt build-win64/CMakeCache.txt
	cmake --build build-win32 -j $(JOBS)
	cmake --build build-win64 -j $(JOBS)

# Both builds are looked at; 32-bit programs cannot run on every Linux kernel
# (CI's cannot), so only the 64-bit build is run, under Wine. The Linux
# sc68render and sc68info are the reference.
test-windows: windows $(BUILD)/CMakeCache.txt
	tests/windows/check-builds.sh build-win32 build-win64
	cmake --build $(BUILD) --target sc68render sc68info -j $(JOBS)
	tests/windows/run-wine-checks.sh build-win64 $(BUILD)

clean:
	rm -rf build build-asan build-tsan build-fuzz build-web build-win32 build-win64
