# The whole set-up on Debian 12: `make run` starts Vozelim, `make test` runs every test,
# `make install` puts it into the menus (PREFIX, and DESTDIR for staging), `make uninstall`
# takes away what the install listed (the same DESTDIR: the manifest names the files
# without it, and its last line has no newline).
BUILD_DIR ?= build/release
PREFIX ?= /usr/local
SANITIZE_DIR ?= build/sanitize
TSAN_DIR ?= build/tsan
FUZZ_DIR ?= build/fuzz
# `make fuzz` runs each target this long; `make test` runs each for FUZZ_SMOKE_SECONDS.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 10
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES := build-essential cmake ninja-build pkg-config \
	qt6-base-dev qt6-websockets-dev qt6-multimedia-dev libgl-dev \
	libespeak-ng-dev espeak-ng-data libmpg123-dev libsoxr-dev
RUNTIME_PACKAGES := fonts-noto-color-emoji qt6-qpa-plugins
# What ../shared/svxlink/build-svxlink.sh needs to build SVXLink 26.05 for the tests.
SVXLINK_26_05_PACKAGES := libsigc++-2.0-dev libpopt-dev tcl-dev libgsm1-dev libspeex-dev \
	libasound2-dev libopus-dev libgcrypt20-dev libcurl4-openssl-dev libjsoncpp-dev libssl-dev \
	libogg-dev librtlsdr-dev libgpiod-dev ladspa-sdk groff-base gzip
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev \
	sox lame openssl espeak-ng g++-mingw-w64-x86-64-posix clang-format clang-tidy git \
	desktop-file-utils appstream file clang libclang-rt-14-dev tcl svxlink-server \
	$(SVXLINK_26_05_PACKAGES)
# Only for redrawing the committed menu icons from their SVG (`make icons`).
ICON_PACKAGES := librsvg2-bin
ICON_DIR := data/icons/hicolor
ICON_NAME := io.github.vozelim.vozelim

# wixl makes the Windows Installer package.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wixl qt6-base-dev zip unzip xvfb x11-utils \
	sox lame openssl libsoxr0
# Without recommends: wine64 recommends a 32-bit wine, which apt takes from any foreign
# architecture dpkg has (armhf's, once the cross stage added it), and /usr/bin/wine then
# starts that one. Only 64-bit programs run here; fonts-wine is the one recommend we need.
WINE_PACKAGES := wine64 wine fonts-wine
# The cross toolchain (Qt, GoogleTest, libmpg123 and libsoxr built for Windows), beside the
# checkout.
VOZELIM_WINDOWS_TOOLCHAIN ?= $(abspath $(CURDIR)/../shared/toolchains/windows-x64-qt6.4.2-mingw.tar.xz)

# The Raspberry Pi's systems, cross-built: arm64 (64-bit) and armhf (32-bit Raspberry Pi OS).
# For each, the compilers, user-mode emulation for the tests, and the development packages
# that multiarch puts beside ours.
CROSS_ARCHS := arm64 armhf
CROSS_DEV_PACKAGES := pkg-config qt6-base-dev qt6-websockets-dev qt6-multimedia-dev libgl-dev \
	libespeak-ng-dev libmpg123-dev libsoxr-dev libgtest-dev libgmock-dev
cross_packages = crossbuild-essential-$(1) qemu-user-static $(addsuffix :$(1),$(CROSS_DEV_PACKAGES))
# Debian's name of an architecture → the GNU triplet of its compilers and libraries.
cross_triplet = $(if $(filter arm64,$(1)),aarch64-linux-gnu,arm-linux-gnueabihf)
# The test programs `make arm64` / `make armhf` build and run (all by default); `make test`
# takes those of the layers the command line uses.
CROSS_TESTS ?=
CROSS_CLI_TESTS := test_common test_audio test_worker_frame test_tts_worker test_net \
	test_google_worker test_edge_protocol test_edge_worker test_session test_cli \
	test_cli_parts test_cli_google test_cli_edge
# The Debian packages (`make deb`) for these architectures, and their checks.
DEB_ARCHS ?= $(sort $(shell dpkg --print-architecture) $(CROSS_ARCHS))
DEB_PACKAGES := debhelper lintian file mmdebstrap

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Installs only what is missing, so a ready machine starts at once; apt-get options may follow.
define install_packages
	@missing=""; for p in $(1); do \
		dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' \
			|| missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		$(SUDO) apt-get update -q && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $(2) $$missing; \
	fi
endef

.PHONY: run build check test deps test-deps bench fuzz fuzz-run format clean install uninstall icons windows
.PHONY: $(CROSS_ARCHS) $(addsuffix -deps,$(CROSS_ARCHS)) deb deb-deps deb-test tidy

deps:
	$(call install_packages,$(BUILD_PACKAGES) $(RUNTIME_PACKAGES))

test-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(RUNTIME_PACKAGES) $(TEST_PACKAGES))

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOZELIM_TESTS=OFF
	cmake --build $(BUILD_DIR) --target vozelim vozelim-cli -j $(JOBS)

# The window starts in the home folder (or RUN_DIR), where a first try's file does no harm,
# not in the source tree.
RUN_DIR ?= $(or $(HOME),/tmp)
run: build
	cd "$(RUN_DIR)" && exec "$(abspath $(BUILD_DIR))/vozelim"

# The edit-build-test loop: the release build and its tests alone.
check: test-deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOZELIM_TESTS=ON \
		-DVOZELIM_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	sh tests/ctest_all.sh $(BUILD_DIR) -j $(JOBS)

# The suites with worker threads and the window, run again and again in parallel: what fails
# only sometimes (a race, a wait on the clock) fails here first.
REPEATED_SUITES = ^(WorkerFrameTest|TTSWorkerTest|EdgeWorkerTest|EdgeWorkerTlsTest|GoogleWorkerTest|EdgeFlowTest|GoogleFlowTest|App[A-Za-z]*Test|FailingHandlerTest)\.

# Everything: the release tests (and the threaded suites repeated) and clang-tidy, both
# sanitizer builds, the fuzz smoke run, then the Windows, arm64, armhf and package stages. A
# stage that cannot run fails the whole.
test: check tidy
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -R '$(REPEATED_SUITES)' \
		--repeat until-fail:8
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOZELIM_TESTS=ON \
		-DVOZELIM_SANITIZE=ON -DVOZELIM_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		sh tests/ctest_all.sh $(SANITIZE_DIR) -j $(JOBS)
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOZELIM_TESTS=ON \
		-DVOZELIM_SANITIZE_THREAD=ON -DVOZELIM_WERROR=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	QT_NO_GLIB=1 \
		TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1 \
		sh tests/ctest_all.sh $(TSAN_DIR) -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)
	$(MAKE) --no-print-directory windows
	for arch in $(CROSS_ARCHS); do \
		$(MAKE) --no-print-directory $$arch CROSS_TESTS="$(CROSS_CLI_TESTS)" || exit 1; \
	done
	$(MAKE) --no-print-directory deb deb-test

# clang-tidy over the program's sources with the checks of .clang-tidy, on the release
# build's compilation database (every finding is an error).
tidy: test-deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOZELIM_TESTS=ON \
		-DVOZELIM_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	run-clang-tidy-14 -p $(BUILD_DIR) -j $(JOBS) -quiet '$(CURDIR)/src/'

# The libFuzzer targets (clang), each on a copy of its seed corpus under $(FUZZ_DIR), two at
# a time at most.
fuzz: test-deps
	$(MAKE) --no-print-directory fuzz-run

fuzz-run:
	cmake -S fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(if $(filter 1,$(JOBS)),1,2)

# Cross-builds for Windows, runs the tests under wine and packs dist/vozelim-windows-x64.zip.
windows:
	$(call install_packages,$(WINDOWS_PACKAGES))
	$(call install_packages,$(WINE_PACKAGES),--no-install-recommends)
	@! dpkg-query -W -f='$${Status}' wine32:armhf 2>/dev/null | grep -q 'ok installed' || \
		{ echo "wine32:armhf takes wine's place here: apt-get remove wine32:armhf" >&2; exit 1; }
	@[ -f "$(VOZELIM_WINDOWS_TOOLCHAIN)" ] || { echo "No Windows toolchain at $(VOZELIM_WINDOWS_TOOLCHAIN) (set VOZELIM_WINDOWS_TOOLCHAIN)" >&2; exit 1; }
	sh packaging/windows/windows.sh "$(VOZELIM_WINDOWS_TOOLCHAIN)" $(JOBS)

# Cross-builds for arm64 or armhf in build/<arch> and runs the tests under qemu.
$(CROSS_ARCHS): %: test-deps %-deps
	cmake -S . -B build/$@ -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOZELIM_TESTS=ON \
		-DVOZELIM_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/packaging/cross/debian-cross.cmake \
		-DVOZELIM_CROSS_TRIPLET=$(call cross_triplet,$@) \
		$$(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
	cmake --build build/$@ -j $(JOBS) $(if $(CROSS_TESTS),--target vozelim-cli $(CROSS_TESTS))
	sh packaging/cross/with_espeak_data.sh $(call cross_triplet,$@) \
		sh tests/ctest_all.sh build/$@ -j $(JOBS) \
		$(if $(CROSS_TESTS),-R '^($(subst $(eval) ,|,$(strip $(CROSS_TESTS))))$$')

$(addsuffix -deps,$(CROSS_ARCHS)): %-deps:
	@dpkg --print-foreign-architectures | grep -qx $* || \
		{ echo "Adding the $* architecture"; $(SUDO) dpkg --add-architecture $*; }
	$(call install_packages,$(call cross_packages,$*))

# The Debian packages for $(DEB_ARCHS), checked by lintian, into dist/.
deb: deps deb-deps $(addsuffix -deps,$(filter $(CROSS_ARCHS),$(DEB_ARCHS)))
	sh packaging/debian/build_debs.sh $(JOBS) $(DEB_ARCHS)

deb-deps:
	$(call install_packages,$(DEB_PACKAGES))

# The packages in dist/ installed as a user would: this machine's into a new Debian 12 (as
# root), each cross-built one checked against it and run under qemu.
deb-test: deb-deps
	$(SUDO) sh tests/install/check_deb_chroot.sh
	for arch in $(filter $(CROSS_ARCHS),$(DEB_ARCHS)); do \
		sh tests/install/check_deb_cross.sh $$arch || exit 1; \
	done

bench: test-deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOZELIM_TESTS=OFF \
		-DVOZELIM_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	for b in build/bench/bench/bench_*; do $$b; done

# Builds every program the install rules name; a prefix that is not ours to write (the
# default /usr/local) is written through sudo.
install: build
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@if [ -n "$(DESTDIR)" ] || [ -w "$(PREFIX)" ] || [ ! -e "$(PREFIX)" ]; then sudo=; \
	else sudo="$(SUDO)"; fi; \
	$$sudo cmake --install $(BUILD_DIR) --prefix $(PREFIX)

uninstall:
	@manifest=$(BUILD_DIR)/install_manifest.txt; \
	if [ ! -f $$manifest ]; then echo "Nothing installed from $(BUILD_DIR)."; exit 0; fi; \
	if [ -w "$(DESTDIR)$$(dirname "$$(head -n 1 $$manifest)")" ]; then sudo=; \
	else sudo="$(SUDO)"; fi; \
	while IFS= read -r file || [ -n "$$file" ]; do \
		file="$(DESTDIR)$$file"; \
		if [ -e "$$file" ] || [ -L "$$file" ]; then \
			echo "Removing $$file"; $$sudo rm -f -- "$$file"; \
		fi; \
	done < $$manifest

icons:
	$(call install_packages,$(ICON_PACKAGES))
	for size in 16 32 48 64 128 256; do \
		mkdir -p $(ICON_DIR)/$${size}x$${size}/apps && \
		rsvg-convert -w $$size -h $$size $(ICON_DIR)/scalable/apps/$(ICON_NAME).svg \
			-o $(ICON_DIR)/$${size}x$${size}/apps/$(ICON_NAME).png || exit 1; \
	done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i --style=file

clean:
	rm -rf build dist
