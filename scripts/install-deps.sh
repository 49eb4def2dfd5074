#!/usr/bin/env bash
# Installs, as root with apt-get, whatever the chosen groups of packages lack.
#   scripts/install-deps.sh [GROUP...]    GROUP: build run demo test bench package; none: all
# scripts/run.sh needs build and run (and demo without a display); scripts/test.sh all.
set -euo pipefail

# Building Tapsel.
build=(
    build-essential cmake pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev
    libx11-dev libxtst-dev libx11-xcb-dev libxcb1-dev libxkbcommon-dev
    libwayland-dev libwayland-bin plasma-wayland-protocols
    librust-wayland-protocols-dev
)
# Running it: Qt's print support and X11 platform, CUPS, fonts, Qt's own translations.
run=(
    libqt6printsupport6 qt6-qpa-plugins qt6-translations-l10n libcups2 libwayland-client0
    cups cups-client cups-bsd cups-filters fonts-dejavu-core
)
# scripts/run.sh without a display: a virtual desktop, an editor, keys, the printed PDF's text.
demo=(
    xvfb openbox dbus-x11 x11-utils xdotool mousepad poppler-utils
)
# The tests: unit tests, a virtual desktop, an editor, keys, clipboard, PDF, pictures, and
# the checks of an installed copy; browsers, LibreOffice Writer (with the fonts its test
# document names) and Gnumeric as real rich-text sources; text in many scripts and colour emoji, and
# reading it back; clang with libFuzzer for the fuzz targets; two X11 clipboard managers.
test=(
    googletest libgtest-dev
    xvfb openbox trayer dbus-x11 x11-utils xdotool xclip mousepad xterm poppler-utils imagemagick
    desktop-file-utils appstream man-db groff-base
    chromium firefox-esr libreoffice-writer fonts-liberation2 gnumeric
    fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji icu-devtools
    clang libclang-rt-14-dev clang-format clang-tidy
    sway xwayland wl-clipboard x11-xkb-utils dbus-daemon dbus-bin mutter
    kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde procps dunst
    xfce4-settings xfce4-clipman
)
# The benchmark's rivals.
bench=(
    enscript paps ghostscript
)
# Building and checking the Debian package.
package=(
    debhelper dpkg-dev lintian
)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build run demo test bench package)
packages=()
for g in "${groups[@]}"; do
    case "$g" in
    build | run | demo | test | bench | package) ;;
    *) echo "install-deps: no group '$g' (build run demo test bench package)" >&2; exit 2 ;;
    esac
    declare -n list=$g
    packages+=("${list[@]}")
    unset -n list
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this script as root (or with sudo)." >&2
    exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
