#!/usr/bin/env bash
# The real program on the test display connects to a private OpenSSH server
# from its saved host's card and shows the remote shell in its terminal: a
# command typed into the window paints a red band across the terminal's
# first row, seen on a screenshot.
set -euo pipefail
source "$(dirname "$0")/window.sh"
program=$1
if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi
[ -x /usr/sbin/sshd ] || { echo "no sshd: skipped"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root for sshd: skipped"; exit 77; }

work=$(mktemp -d)
sshd_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# The test user of the other server tests, with a login shell.
user=skeltest
id "$user" > /dev/null 2>&1 || useradd -m -s /bin/bash "$user"

ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/id_ed25519"
cp "$work/id_ed25519.pub" "$work/authorized_keys"
chmod 644 "$work/authorized_keys"
mkdir -p /run/sshd
port=
for candidate in $(shuf -i 20000-60000 -n 20); do
  ss -ltn | grep -q ":$candidate " && continue
  port=$candidate
  break
done
cat > "$work/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
PidFile $work/sshd.pid
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM yes
StrictModes no
PrintMotd no
PrintLastLog no
EOF
/usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
sshd_pid=$!
for _ in $(seq 100); do ss -ltn | grep -q "127.0.0.1:$port " && break; sleep 0.1; done

# A home whose known_hosts trusts the server, and one saved host.
mkdir -p "$work/home/.ssh" "$work/config"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$work/home/.ssh/known_hosts"
cat > "$work/config/hosts.toml" <<EOF
[[hosts]]
id = "6a1f2c3e-1111-4222-8333-944455556666"
name = "testbox"
host = "127.0.0.1"
port = $port
username = "$user"
auth = "public_key"
key_path = "$work/id_ed25519"
EOF

HOME=$work/home SKELVANE_CONFIG_DIR=$work/config LANG=en_US.UTF-8 "$program" &
pid=$!
window=$(main_window "$pid") || { echo "the main window did not appear"; exit 1; }
sleep 1

# The theme's red: far more red than green or blue.
red() { local r g b; read -r r g b <<< "$1"; [ "$r" -gt 150 ] && [ "$r" -gt $((g + 80)) ] && [ "$r" -gt $((b + 60)) ]; }

# "▶ Connect" on the only card of the home screen.
xdotool mousemove --window "$window" 88 306 click 1
connected=
for _ in $(seq 150); do
  if grep -q "Accepted publickey" "$work/sshd.log" 2>/dev/null; then connected=1; break; fi
  sleep 0.1
done
[ -n "$connected" ] || { echo "the server saw no login; its log:"; cat "$work/sshd.log"; exit 1; }
# The session bar's status dot turns green once the tab has applied the
# connection (and the terminal has the keyboard).
green() { local r g b; read -r r g b <<< "$1"; [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 20)) ]; }
for _ in $(seq 150); do
  green "$(pixel 262 70)" && break
  sleep 0.1
done
green "$(pixel 262 70)" || { echo "the session bar shows no connection: pixel $(pixel 262 70)"; exit 1; }

xdotool windowfocus --sync "$window"
band=
# Typed again when a loaded display dropped keys.
for _ in 1 2 3; do
  xdotool type --delay 10 "clear; printf '\\033[41m%100s\\033[0m' ''"
  xdotool key Return
  for _ in $(seq 50); do
    band=$(pixel 300 113)
    red "$band" && break 2
    sleep 0.1
  done
done
red "$band" || { echo "no red band in the terminal: pixel $band"; exit 1; }

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "the program ended with status $status"; exit 1; }
echo "a connected terminal painted the red band (pixel $band) and the program closed cleanly"
