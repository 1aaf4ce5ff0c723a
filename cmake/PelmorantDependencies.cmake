# Third-party libraries, found once for the whole tree. Each is an imported target
# (PkgConfig::NAME or the package's own) that a folder links where it needs it.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libcrypto)
# TLS for the WebSocket client and server (src/platform/websocket).
pkg_check_modules(LIBSSL REQUIRED IMPORTED_TARGET libssl)
# Boost.Beast and Asio (header-only) carry the WebSocket connections; Boost.URL parses addresses.
find_package(Boost 1.81 REQUIRED CONFIG COMPONENTS url)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# Local HTTP servers in tests (Debian builds it as a shared library, not header-only).
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
# FFmpeg: decoding, encoding, pixel conversion and sound resampling (wrapped once in src/platform/ffmpeg).
pkg_check_modules(AVFORMAT REQUIRED IMPORTED_TARGET libavformat)
pkg_check_modules(AVCODEC REQUIRED IMPORTED_TARGET libavcodec)
pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET libavutil)
pkg_check_modules(SWSCALE REQUIRED IMPORTED_TARGET libswscale)
pkg_check_modules(SWRESAMPLE REQUIRED IMPORTED_TARGET libswresample)
# Sound capture: PulseAudio's client library (wrapped once in src/platform/audio).
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# Picture decoding: GIF frames (giflib) and WebP frames (libwebp's demuxer); libwebpmux makes
# animated WebP pictures in tests.
pkg_check_modules(GIF REQUIRED IMPORTED_TARGET libgif)
pkg_check_modules(WEBPDEMUX REQUIRED IMPORTED_TARGET libwebpdemux)
pkg_check_modules(WEBPMUX REQUIRED IMPORTED_TARGET libwebpmux)
# Still pictures: PNG (libpng), JPEG (libjpeg-turbo) and the EXIF orientation of photos (libexif).
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(EXIF REQUIRED IMPORTED_TARGET libexif)
# Colour-managed pictures converted to sRGB (lcms2).
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
# Locale-independent case folding of texts (src/platform/text).
pkg_check_modules(ICUUC REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
# Screen capture (src/platform/screen): monitors through RandR, windows' own pixels through
# Composite, changes through DAMAGE, the cursor through XFixes, grabs through MIT-SHM.
pkg_check_modules(XCB_SCREEN REQUIRED IMPORTED_TARGET xcb xcb-randr xcb-composite xcb-damage xcb-xfixes xcb-shm xcb-shape)
# Global hotkeys (src/platform/hotkeys): key grabs on the X display through xcb, with XKB for
# detectable auto-repeat and XTest for the key that masks a held Alt. Tests also watch the keys
# the server handles through RECORD.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# Layered windows (src/platform/layered): shaped ARGB windows whose pictures go through MIT-SHM,
# and the catcher's pointer shapes (RENDER, the cursor theme) and typed keys (xkbcommon); the
# screen's refresh notices (Present) and keys pressed in any window (XInput2 raw events).
pkg_check_modules(XCB_LAYERED REQUIRED IMPORTED_TARGET xcb xcb-shape xcb-randr xcb-render xcb-cursor xcb-shm
  xkbcommon-x11 xcb-present xcb-xinput)
pkg_check_modules(XCB_XKB REQUIRED IMPORTED_TARGET xcb-xkb)
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb-xtest)
pkg_check_modules(XCB_RECORD REQUIRED IMPORTED_TARGET xcb-record)
# The app in front (src/platform/desktop/front): XTest keys, XFixes owner changes, X-Resource pids.
pkg_check_modules(XCB_FRONT REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-xfixes xcb-res)
# Other apps' focused fields (src/platform/a11y) through libatspi.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0)
# JSON parsing for the stored files (src/model/json).
find_package(nlohmann_json 3 REQUIRED)
# The windows: Qt 6 Quick (QML), used only by the program and its bridge to the view models.
find_package(Qt6 REQUIRED COMPONENTS Quick Widgets DBus Test)
# ONNX Runtime is loaded at run time (src/platform/onnx), never linked. Tests and benchmarks load
# the library that scripts/setup fetches into this folder (the same rule as scripts/common.sh).
if(DEFINED ENV{PELMORANT_ONNXRUNTIME_DIR})
  set(PELMORANT_ONNXRUNTIME_DIR "$ENV{PELMORANT_ONNXRUNTIME_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(PELMORANT_ONNXRUNTIME_DIR "$ENV{XDG_CACHE_HOME}/pelmorant/onnxruntime")
else()
  set(PELMORANT_ONNXRUNTIME_DIR "$ENV{HOME}/.cache/pelmorant/onnxruntime")
endif()
# Real models and pictures shared by the project's repositories, beside this one unless a build
# names their folder (-DPELMORANT_SHARED_FILES=...).
if(NOT PELMORANT_SHARED_FILES)
  cmake_path(SET PELMORANT_SHARED_FILES NORMALIZE "${PROJECT_SOURCE_DIR}/../shared")
endif()
