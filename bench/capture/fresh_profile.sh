# Sourced by the capture bench scripts: a fresh profile in a scratch folder `$work`, removed
# on exit with every background job. The watcher ends every capture with Esc: no question first.
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/com.vantrix.app" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '{"esc_confirm_disabled":true}' >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
