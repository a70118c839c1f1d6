# Sourced by the end-to-end shell scripts: `start_openbox <log>` starts the window manager in
# the background and returns once it has taken the screen, over a plain grey root.
start_openbox() {
  openbox --sm-disable >"$1" 2>&1 &
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  xsetroot -solid '#808080'
}
