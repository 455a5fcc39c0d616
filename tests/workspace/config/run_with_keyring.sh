#!/usr/bin/env bash
# Runs a test program in a private D-Bus session with an unlocked gnome-keyring and a throw-away
# home, so that keyring tests never touch a real user's keyring. Without the tools the program
# runs as it is and its keyring tests skip themselves.
set -uo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    echo "no dbus-run-session or gnome-keyring-daemon: keyring tests will skip"
    "$@"
    exit $?
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- bash -c '
    # The password creates and unlocks the login keyring of the throw-away home.
    if printf "vellumo-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
        export VELLUMO_KEYRING_TEST=1
    else
        echo "gnome-keyring-daemon did not start: keyring tests will skip"
    fi
    "$@"' keyring "$@"
