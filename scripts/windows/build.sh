#!/usr/bin/env bash
# Cross-builds the Windows program on Debian 12 with mingw-w64 and packs the
# portable folder and zip.
#
#   scripts/windows/build.sh            dependencies (once), then the project
#   scripts/windows/build.sh deps       only the dependencies
#   scripts/windows/build.sh project    only the project and the zip
#
# The dependencies (SQLite, expat, libzip, libxlsxwriter, GoogleTest, Qt base)
# are built from Debian's sources into a cache folder outside the repository,
# one log and one stamp each, so a second run rebuilds only the project.
#   SI_WINDOWS_CACHE  the cache folder (default ~/.cache/sheetintake-windows)
#   SI_WINDOWS_BUILD  the project's build folder (default build-windows/)
#   SI_WINDOWS_JOBS   parallel compile jobs (default 2)
# Every compile runs under `nice -n 19`: the machine stays usable meanwhile.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${SI_WINDOWS_CACHE:-$HOME/.cache/sheetintake-windows}
build=${SI_WINDOWS_BUILD:-$repo/build-windows}
jobs=${SI_WINDOWS_JOBS:-2}
what=${1:-all}

triplet=x86_64-w64-mingw32
sysroot=/usr/$triplet
src=$cache/src
logs=$cache/logs
stamps=$cache/stamps
prefix=$cache/prefix # SQLite, expat, libzip, libxlsxwriter, GoogleTest
qt=$cache/qt         # Qt base for Windows
toolchain=$cache/mingw-w64.cmake
qt_version=6.4.2
nice=(nice -n 19)

say() { echo "== $*"; }

install_packages() {
  local packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev libz-mingw-w64
    cmake ninja-build pkg-config dpkg-dev tcl xz-utils zip librsvg2-bin
    qt6-base-dev qt6-base-dev-tools googletest
  )
  if [ "$what" != deps ]; then
    packages+=(wine64 wine unixodbc libsqliteodbc xvfb xauth xdotool imagemagick fonts-dejavu-core)
  fi
  local missing=() p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return
  say "Устанавливаются пакеты: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Debian's source packages through a private sources list, so the machine's
# own apt configuration stays untouched.
fetch_sources() {
  mkdir -p "$cache/apt/lists/partial" "$src" "$logs" "$stamps"
  local list=$cache/apt/sources.list
  cat >"$list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$cache/apt/lists" -o APT::Sandbox::User=root)
  local need=() name dir
  for name in sqlite3 expat libzip libxlsxwriter qt6-base; do
    dir=$(find "$src" -maxdepth 1 -type d -name "${name}-[0-9]*" -print -quit)
    [ -z "$dir" ] && need+=("$name")
  done
  [ ${#need[@]} -eq 0 ] && return
  say "Исходники Debian: ${need[*]}"
  "${apt[@]}" update >"$logs/apt-update.log" 2>&1
  (cd "$src" && "${apt[@]}" source "${need[@]}" >"$logs/apt-source.log" 2>&1) || {
    tail -20 "$logs/apt-source.log"
    exit 1
  }
}

source_dir() { find "$src" -maxdepth 1 -type d -name "$1-[0-9]*" -print -quit; }

# The toolchain lives in the cache: Qt records its path for every project
# configured with its qt-cmake later.
write_toolchain() {
  cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_AR $triplet-ar CACHE FILEPATH "")
set(CMAKE_RANLIB $triplet-ranlib CACHE FILEPATH "")
# Libraries and headers only from the mingw sysroot and the cache's prefixes;
# programs (moc, pkg-config) from the host.
set(CMAKE_FIND_ROOT_PATH $sysroot $prefix $qt)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# pkg-config answers for Windows libraries only.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$sysroot/lib/pkgconfig
export PKG_CONFIG_PATH=

# step NAME FUNCTION: runs FUNCTION once, its output in logs/NAME.log.
step() {
  local name=$1 fn=$2
  [ -f "$stamps/$name" ] && return
  say "$name: сборка, журнал $logs/$name.log (дописывается)"
  local started=$SECONDS
  # Not in an `if`: there errexit would be off inside the function.
  local status=0
  set +e
  echo "== $(date -u '+%F %T') UTC" >>"$logs/$name.log"
  (
    set -e
    "$fn"
  ) >>"$logs/$name.log" 2>&1
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    tail -30 "$logs/$name.log"
    echo "$name: сборка не удалась, журнал $logs/$name.log" >&2
    exit 1
  fi
  touch "$stamps/$name"
  say "$name: готово за $(((SECONDS - started) / 60)) мин"
}

cmake_configure() { # SOURCE BUILD [cmake options...]
  local source=$1 dir=$2
  shift 2
  rm -rf "$dir"
  "${nice[@]}" cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

cmake_install() { # BUILD
  "${nice[@]}" cmake --build "$1" -j "$jobs"
  cmake --install "$1"
}

cmake_dep() { # SOURCE BUILD [cmake options...]
  cmake_configure "$@"
  cmake_install "$2"
}

# One sqlite3.dll for the Qt driver and the program: the program drives the
# driver's own connection handle, so both must use the same library.
build_sqlite() {
  local source bld=$cache/build/sqlite
  source=$(source_dir sqlite3)
  rm -rf "$bld" && mkdir -p "$bld" "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
  # The amalgamation is generated on the host (tclsh), then compiled for Windows.
  (cd "$bld" && "$source/configure" --disable-tcl >/dev/null && "${nice[@]}" make sqlite3.c)
  local flags=(-O2 -DSQLITE_API=__declspec\(dllexport\) -DSQLITE_THREADSAFE=1
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_MATH_FUNCTIONS
    -DSQLITE_SECURE_DELETE -DSQLITE_MAX_VARIABLE_NUMBER=250000)
  (cd "$bld" && "${nice[@]}" $triplet-gcc-posix "${flags[@]}" -shared -o sqlite3.dll sqlite3.c \
    -Wl,--out-implib,libsqlite3.dll.a)
  cp "$bld/sqlite3.dll" "$prefix/bin/"
  cp "$bld/libsqlite3.dll.a" "$prefix/lib/"
  cp "$bld/sqlite3.h" "$bld/sqlite3ext.h" "$prefix/include/"
  local version
  version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$bld/sqlite3.h")
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

build_expat() {
  local source
  source=$(source_dir expat)
  [ -f "$source/expat/CMakeLists.txt" ] && source=$source/expat
  local dir=$cache/build/expat
  cmake_configure "$source" "$dir" -DEXPAT_SHARED_LIBS=ON -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_FUZZERS=OFF
  # Debian's patches test `#if XML_DTD == 1`, as its autotools build defines
  # it; the CMake build defines it empty.
  sed -i -E 's/^#define (XML_DTD|XML_NS)$/#define \1 1/' "$dir/expat_config.h"
  cmake_install "$dir"
}

build_libzip() {
  cmake_dep "$(source_dir libzip)" "$cache/build/libzip" -DBUILD_SHARED_LIBS=ON \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_xlsxwriter() {
  local source
  source=$(source_dir libxlsxwriter)
  # Built with mingw it opens files with the ANSI code page; the program gives
  # it UTF-8 names, as to libzip, so it takes its Windows path (UTF-8 names
  # opened as UTF-16) with mingw too.
  perl -0pi -e 's/#ifdef __MINGW32__\n#undef _WIN32\n#endif\n//g' \
    "$source/src/packager.c" "$source/src/utility.c"
  perl -0pi -e 's/if\(MSVC\)(\s+list\(APPEND LXW_SOURCES third_party\/minizip\/iowin32\.c\))/if(WIN32)$1/' \
    "$source/CMakeLists.txt"
  cmake_dep "$source" "$cache/build/xlsxwriter" -DBUILD_SHARED_LIBS=ON \
    -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DZLIB_ROOT="$sysroot"
  # The project finds it through pkg-config; the CMake build writes no .pc.
  if [ ! -f "$prefix/lib/pkgconfig/xlsxwriter.pc" ]; then
    cat >"$prefix/lib/pkgconfig/xlsxwriter.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libxlsxwriter
Description: A C library for creating Excel XLSX files
Version: 1.1.4
Libs: -L\${libdir} -lxlsxwriter
Cflags: -I\${includedir}
EOF
  fi
}

build_gtest() {
  cmake_dep /usr/src/googletest "$cache/build/googletest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

# Qt base of the host's version with only what the program uses. Debian's
# source lacks the bundled SQLite and the wintab header; the windows platform
# plugin of this version needs OpenGL on (it picks dynamic OpenGL).
build_qt() {
  local source bld=$cache/build/qt
  source=$(source_dir qt6-base)
  local options=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON -DFEATURE_sql_odbc=ON
    -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF
    -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a")
  # An interrupted build with the same options goes on where it stopped.
  if [ "$(cat "$bld/.options" 2>/dev/null)" != "${options[*]}" ]; then
    rm -rf "$bld" "$qt"
    "${nice[@]}" cmake -S "$source" -B "$bld" "${options[@]}"
    printf '%s' "${options[*]}" >"$bld/.options"
  fi
  "${nice[@]}" cmake --build "$bld" -j "$jobs"
  cmake --install "$bld"
}

build_deps() {
  fetch_sources
  write_toolchain
  step sqlite build_sqlite
  step qt-$qt_version build_qt
  step expat build_expat
  step libzip build_libzip
  step xlsxwriter build_xlsxwriter
  step googletest build_gtest
}

# ---------------------------------------------------------------------------
# The project: configured once with Qt's qt-cmake, then only rebuilt.
build_project() {
  [ -x "$qt/bin/qt-cmake" ] || {
    echo "Qt для Windows ещё не собран: сначала scripts/windows/build.sh deps" >&2
    exit 1
  }
  if [ ! -f "$build/build.ninja" ]; then
    "${nice[@]}" "$qt/bin/qt-cmake" -S "$repo" -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER_LAUNCHER="$(command -v ccache || true)" \
      -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)"
  fi
  "${nice[@]}" cmake --build "$build" -j "$jobs"
  package
}

# The portable folder: both programs, the DLLs they load, the Qt plugins and a
# README for the operator; then the zip.
package() {
  local dist=$build/SheetIntake
  rm -rf "$dist" "$build/SheetIntake.zip"
  mkdir -p "$dist/platforms" "$dist/sqldrivers" "$dist/styles"
  cp "$build/sheetintake.exe" "$build/sheetintake-cli.exe" "$dist/"
  local dll
  for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Sql; do cp "$qt/bin/$dll.dll" "$dist/"; done
  cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
  cp "$qt/plugins/sqldrivers/qsqlite.dll" "$qt/plugins/sqldrivers/qsqlodbc.dll" "$dist/sqldrivers/"
  cp "$qt"/plugins/styles/*.dll "$dist/styles/" 2>/dev/null || rmdir "$dist/styles"
  runtime_dlls "$dist"
  # Qt looks for plugins next to the program.
  printf '[Paths]\nPlugins = .\n' >"$dist/qt.conf"
  # UTF-8 with a byte-order mark and CR LF: Notepad of any Windows shows it.
  {
    printf '\xEF\xBB\xBF'
    sed 's/$/\r/' "$here/README-operator.txt"
  } >"$dist/README.txt"
  (cd "$build" && zip -qr9 SheetIntake.zip SheetIntake)
  say "Готово: $dist и $build/SheetIntake.zip"
}

# Every DLL that something in FOLDER imports and that Windows does not ship:
# from the cache's prefix, Qt, the mingw runtime and zlib.
runtime_dlls() {
  local dist=$1 gcc_dir
  gcc_dir=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")
  local search=("$prefix/bin" "$qt/bin" "$gcc_dir" "$sysroot/lib" "$sysroot/bin")
  local changed=1 name file dir
  while [ $changed -eq 1 ]; do
    changed=0
    while read -r name; do
      [ -f "$dist/$name" ] && continue
      for dir in "${search[@]}"; do
        file=$(find "$dir" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null || true)
        if [ -n "$file" ]; then
          cp "$file" "$dist/"
          changed=1
          break
        fi
      done
    done < <(find "$dist" \( -iname '*.exe' -o -iname '*.dll' \) -exec $triplet-objdump -p {} + |
      sed -n 's/^\s*DLL Name: //p' | sort -u)
  done
}

# One call, read whole before it runs: editing this file during a long build
# cannot change what the running build does next.
main() {
  install_packages
  case "$what" in
    deps) build_deps ;;
    project) build_project ;;
    all)
      build_deps
      build_project
      ;;
    *)
      echo "Использование: $0 [deps|project|all]" >&2
      exit 2
      ;;
  esac
}
main
exit
