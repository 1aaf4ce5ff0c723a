#!/usr/bin/env python3
"""Checks the include rules of the source tree.

Every folder of src/ belongs to one layer (LAYERS). A file may include files of its own layer and
of the layers it uses (USES, followed through). Only the platform layer may include system
headers and the libraries that stand in for the platform; every other layer includes with angle
brackets only the standard C++ library, the compiler's own headers and the few libraries listed in
LIBRARIES. Prints one line per broken rule and exits with 1 when there is any.

Usage: check_includes.py SRC_FOLDER
"""

import re
import sys
from pathlib import Path

# Layer name -> the folders below src/ it holds (a file belongs to the longest matching folder).
LAYERS = {
    "platform": ["platform"],
    "text": ["model/text"],
    # Records, tasks and events use time spans, and time code uses argument errors: one layer.
    "core": ["model/core", "model/time"],
    "media": ["model/frames", "model/feed", "model/timing", "model/camera"],
    "json": ["model/json"],
    "data": ["model/data"],
    "pictures": ["model/pictures"],
    "clips": ["model/clips"],
    "overlays": ["model/overlays"],
    "faces": ["model/faces", "model/framing"],
    "background": ["model/background"],
    "persona": ["model/persona"],
    "pets": ["model/pets"],
    "photo": ["model/photo"],
    "audio": ["model/audio"],
    "addons": ["model/addons", "model/models", "model/update"],
    "settings": ["model/settings", "model/screen", "model/ink"],
    "bubble": ["model/bubble"],
    "drawing": ["model/drawing"],
    "markup": ["model/markup"],
    "edit": ["model/edit"],
    "rewrite": ["model/rewrite"],
    "engine": ["engine"],
    "viewmodels": ["viewmodels"],
    "app": ["Pelmorant.App"],
    "camera": ["Pelmorant.Camera"],
    "host": ["CameraHost"],
    "relay": ["Relay"],
}

# Layer name -> the layers below it that it includes directly (the same graph as the CMake targets).
USES = {
    "platform": [],
    "text": ["platform"],
    "core": ["text"],
    "media": ["core"],
    "json": ["core"],
    "data": ["core"],
    "pictures": ["core"],
    "clips": ["json"],
    "overlays": ["media", "json", "pictures"],
    "faces": ["media", "pictures"],
    "background": ["media"],
    "persona": ["faces"],
    "pets": ["faces", "overlays"],
    "photo": ["data"],
    "audio": ["core"],
    "addons": ["json", "data"],
    "settings": ["overlays"],
    "bubble": ["settings", "faces"],
    "drawing": ["settings", "photo"],
    "markup": ["json", "settings"],
    "edit": ["json", "settings"],
    "rewrite": ["settings"],
    "engine": ["clips", "overlays", "faces", "background", "persona", "pets", "photo", "audio", "addons",
               "settings", "bubble", "drawing", "markup", "edit", "rewrite"],
    "viewmodels": ["engine"],
    "app": ["viewmodels"],
    # The camera library and its host: only what both deliverables share.
    "camera": ["media"],
    "host": ["media"],
    # The relay of Markup Sessions reads and writes the Markup messages.
    "relay": ["markup"],
}

# Angle-bracket includes every layer may use besides the standard C++ library: the compiler's own
# headers (intrinsics, the C++ runtime's demangler) and fmt, our formatting library.
EVERYWHERE = re.compile(r"^([a-z0-9]*intrin\.h|cxxabi\.h|fmt/.+)$")
# Libraries that only some layers above the platform may include.
# Qt's headers all begin with Q (QObject, QtQml/...): only the program and its window bindings.
LIBRARIES = {"nlohmann/": ["json", "markup", "engine", "relay"], "Q": ["app"]}

STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution filesystem format forward_list fstream functional future initializer_list iomanip ios
iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view
syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector version
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(relative):
    """The layer of a path below src/, or None."""
    best, best_length = None, -1
    for layer, folders in LAYERS.items():
        for folder in folders:
            if (relative == folder or relative.startswith(folder + "/")) and len(folder) > best_length:
                best, best_length = layer, len(folder)
    return best


def reachable(layer):
    """The layer itself and every layer it uses, directly or through others."""
    seen, todo = set(), [layer]
    while todo:
        current = todo.pop()
        if current not in seen:
            seen.add(current)
            todo.extend(USES[current])
    return seen


def angle_include_allowed(layer, header):
    if layer == "platform" or header in STANDARD_HEADERS or EVERYWHERE.match(header):
        return True
    return any(header.startswith(prefix) and layer in layers for prefix, layers in LIBRARIES.items())


def check(src):
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        layer = layer_of(relative)
        if layer is None:
            problems.append(f"{relative}: its folder belongs to no layer (add it to LAYERS)")
            continue
        allowed = reachable(layer)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, header = match.groups()
            if bracket == "<":
                if not angle_include_allowed(layer, header):
                    problems.append(f"{relative}:{number}: <{header}> is not a standard, compiler or allowed "
                                    f"library header for {layer} (system headers belong in src/platform)")
                continue
            target = layer_of(header)
            if target is None:
                problems.append(f'{relative}:{number}: "{header}" is in no layer')
            elif target not in allowed:
                problems.append(f'{relative}:{number}: "{header}" ({target}) is not below {layer}')
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = check(Path(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} include rule violations")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
