#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running VeltoPlayer needs.
# Only missing packages are installed; `apt-get update` runs once, and only when needed.
set -euo pipefail

# The one list of packages. Group by what needs them.
PACKAGES=(
    # toolchain and tests
    build-essential cmake ninja-build pkg-config git
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # text, patterns and data
    libicu-dev libre2-dev nlohmann-json3-dev
    # Aseprite sprite sheets: compressed cels (zlib), the sheet encoded as PNG (libpng)
    zlib1g-dev libpng-dev
    # protocol, carts and content keys
    protobuf-compiler libprotobuf-dev libzstd-dev libssl-dev
    # the package command: player downloads, archives, icons; its tests serve builds with
    # python (https with a certificate from openssl) and list icons with icotool and icns2png
    libcurl4-openssl-dev libarchive-dev libstb-dev icoutils icnsutils python3 openssl
    # ... and check the Linux package's installed desktop entry and start it as a menu would
    desktop-file-utils libglib2.0-bin
    # window and OpenGL device
    libsdl2-dev libepoxy-dev libgl-dev
    # the Vulkan device (--gpu vulkan): its headers and the loader, opened at run time; Mesa's
    # software Vulkan device (lavapipe) for the tests; shaderc, glslang and SPIRV-Tools, linked
    # statically, which compile its shaders to SPIR-V
    libvulkan-dev libvulkan1 mesa-vulkan-drivers libshaderc-dev glslang-dev spirv-tools
    # fonts: parsing and rasterising (FreeType), WOFF2; the built-in fonts are made at build time
    # from a console font with fontTools and embedded, with Liberation Mono and colour emoji
    libfreetype-dev libwoff-dev python3-fonttools console-setup-linux fonts-liberation
    fonts-noto-color-emoji
    # image decoding (PNG, JPEG, GIF, WebP, BMP, TIFF, ICO, QOI)
    libsdl2-image-dev
    # the launcher window: its toolkit, fonts and file dialogs; its tests talk to the X server
    libimgui-dev fonts-dejavu-core zenity libx11-dev
    # sound output; the audio tests encode MP3, Ogg and FLAC clips with ffmpeg and measure a
    # captured note with sox
    libsdl2-mixer-dev ffmpeg sox
    # video playback and lip sync decoding; the video tests make their clips with ffmpeg
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
    # headless graphics tests: software OpenGL, window screenshots, typed keys and clicks
    xvfb xauth libgl1-mesa-dri x11-apps x11-utils xdotool
    # offline GLSL check of translated shaders
    glslang-tools
    # the network clients (multiplayer rooms, the store): WebSocket through WebSocket++ on
    # standalone Asio (TLS through libssl-dev); their tests run servers on Node with Debian's ws
    # module
    libwebsocketpp-dev libasio-dev node-ws
    # the store client opens checkout pages in the user's browser
    xdg-utils
)
# The debug adapter's session tests run the protocol's test client (npm) on node. A node and npm
# from outside Debian may be there already, and Debian's npm would conflict with them.
if ! command -v npm >/dev/null; then
    PACKAGES+=(nodejs npm)
fi

# Extra packages for `--fuzz`: clang with libFuzzer.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

wanted=("${PACKAGES[@]}")
if [[ "${1:-}" == "--fuzz" ]]; then
    wanted+=("${FUZZ_PACKAGES[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "[install-deps] installing: ${missing[*]}" >&2
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
