#!/usr/bin/env bash
# Builds the packages into dist/: the Debian package of the Linux program,
# the Windows installer and the portable Windows zip.
#   dist/kestrow_<version>_<arch>.deb
#   dist/kestrow-<version>-setup.exe
#   dist/kestrow-<version>-win64.zip
# Installs what it needs on Debian 12. Builds in build-pkg and build-pkg-win.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/deps.sh cmake make g++ qt6-base-dev libx11-dev libxtst-dev libxi-dev pkg-config libinput-dev libevdev-dev libudev-dev dpkg-dev file \
  g++-mingw-w64-x86-64 nsis zip

version=$(sed -nE 's/^project\(Kestrow VERSION ([0-9]+(\.[0-9]+)*).*/\1/p' CMakeLists.txt | head -1)
[ -n "$version" ] || { echo "package.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
# The four numbers Windows wants in a file's version.
version4=$(echo "$version.0.0.0" | cut -d. -f1-4)
dist=$root/dist
mkdir -p "$dist"
rm -f "$dist"/kestrow_*.deb "$dist"/kestrow-*-setup.exe "$dist"/kestrow-*-win64.zip

echo "== Linux program $version"
# Built with Debian's hardening flags, as Debian builds its own packages.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DKESTROW_WERROR=OFF -DKESTROW_BUILD_TESTS=OFF \
  -DKESTROW_BUILD_BENCH=OFF -DKESTROW_BUILD_LINUX_PROGRAM=ON -DKESTROW_SANITIZE=OFF -DKESTROW_FUZZ=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
cmake --build build-pkg --target kestrow kestrow_docs_files -j"$(nproc)"
rm -rf build-pkg/packages
(cd build-pkg && cpack -G DEB --config CPackConfig.cmake)
cp build-pkg/packages/kestrow_"$version"_*.deb "$dist/"

echo "== Windows program $version"
cmake -S . -B build-pkg-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKESTROW_WERROR=OFF -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF -DKESTROW_BUILD_WIN32_TESTS=OFF
cmake --build build-pkg-win --target kestrow -j"$(nproc)"
x86_64-w64-mingw32-strip -o build-pkg-win/kestrow-stripped.exe build-pkg-win/kestrow.exe

makensis -V2 -DVERSION="$version" -DVERSION4="$version4" -DEXE="$root/build-pkg-win/kestrow-stripped.exe" \
  -DOUTFILE="$dist/kestrow-$version-setup.exe" packaging/windows/kestrow.nsi

stage=build-pkg-win/zip/kestrow-$version-win64
rm -rf build-pkg-win/zip
mkdir -p "$stage"
cp build-pkg-win/kestrow-stripped.exe "$stage/kestrow.exe"
sed "s/@VERSION@/$version/g" packaging/windows/README.txt | sed 's/$/\r/' >"$stage/README.txt"
(cd build-pkg-win/zip && zip -q -9 -r "$dist/kestrow-$version-win64.zip" "kestrow-$version-win64")

echo "== dist"
ls -l "$dist"
