#!/usr/bin/env bash
# What can be checked of the windows-msvc preset away from Windows: CMake reads the presets
# (the preset itself is switched off by its condition here), the preset builds with Ninja and
# cl through vcpkg's toolchain, and vcpkg.json names a port for every package the build
# looks for.
#   msvc_preset.sh SOURCE_DIR
set -euo pipefail
cd "$1"
cmake --list-presets >/dev/null
python3 - <<'PY'
import json, pathlib, re, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
msvc = presets.get("windows-msvc") or sys.exit("no windows-msvc preset")
cache = msvc["cacheVariables"]
if msvc["generator"] != "Ninja" or cache["CMAKE_C_COMPILER"] != "cl" or cache["CMAKE_CXX_COMPILER"] != "cl":
    sys.exit("windows-msvc must build with Ninja and cl")
if not msvc["toolchainFile"].endswith("scripts/buildsystems/vcpkg.cmake"):
    sys.exit("windows-msvc must use vcpkg's toolchain")
ports = {d if isinstance(d, str) else d["name"] for d in json.load(open("vcpkg.json"))["dependencies"]}
port_of = {"ICU": "icu", "OpenSSL": "openssl", "LibXml2": "libxml2", "GTest": "gtest",
           "benchmark": "benchmark", "Qt6": "qtbase"}
found = set()
for cmakelists in pathlib.Path(".").glob("**/CMakeLists.txt"):
    if str(cmakelists).startswith("build"):
        continue
    found |= set(re.findall(r"find_package\((\w+)", cmakelists.read_text()))
found -= {"Threads", "PkgConfig"}  # the compiler's own, and the Linux build's pkg-config
missing = sorted(p for p in found if port_of.get(p) not in ports)
if missing:
    sys.exit("vcpkg.json names no port for %s" % missing)
print("windows-msvc: Ninja, cl, vcpkg; ports for %s" % ", ".join(sorted(found)))
PY
