# Sourced by the program tests that need a remote shell: a private OpenSSH
# server on 127.0.0.1 with a test user, a home whose known_hosts trusts it and
# a configuration with one saved host. Needs window.sh sourced first, root,
# sshd and an X display (else the test is skipped, status 77).
#
#   start_server                 # sets $work, $port
#   start_program LANG           # sets $pid and $window
#   connect_first_card           # the card's "Connect"; waits for the login and the green dot
#   type_line "command"          # typed into the terminal, then Return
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

start_server() {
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
  cat > "$work/sshd_config" <<CONFIG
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
CONFIG
  /usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
  sshd_pid=$!
  for _ in $(seq 100); do ss -ltn | grep -q "127.0.0.1:$port " && break; sleep 0.1; done

  mkdir -p "$work/home/.ssh" "$work/config"
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$work/home/.ssh/known_hosts"
  cat > "$work/config/hosts.toml" <<HOSTS
[[hosts]]
id = "6a1f2c3e-1111-4222-8333-944455556666"
name = "testbox"
host = "127.0.0.1"
port = $port
username = "$user"
auth = "public_key"
key_path = "$work/id_ed25519"
HOSTS
}

# $1: the locale the program starts in (its interface language).
start_program() {
  HOME=$work/home SKELVANE_CONFIG_DIR=$work/config LANG=$1 LANGUAGE= LC_ALL= LC_MESSAGES= "$program" &
  pid=$!
  window=$(main_window "$pid") || { echo "the main window did not appear"; exit 1; }
  sleep 1
}

# Whether the session bar shows the green status dot: it stands after the
# view switcher, whose width depends on the interface language.
status_dot_green() {
  import -window "$window" -crop 300x1+200+70 -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    while read -r r g b; do
      if [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 20)) ]; then echo yes; break; fi
    done | grep -q yes
}

connect_first_card() {
  local logins_before
  logins_before=$(grep -c "Accepted publickey" "$work/sshd.log" 2>/dev/null || true)
  # "▶ Connect" on the only card of the home screen.
  xdotool mousemove --window "$window" 88 306 click 1
  local connected=
  for _ in $(seq 150); do
    if [ "$(grep -c "Accepted publickey" "$work/sshd.log" 2>/dev/null || true)" -gt "$logins_before" ]; then
      connected=1
      break
    fi
    sleep 0.1
  done
  [ -n "$connected" ] || { echo "the server saw no login; its log:"; tail -20 "$work/sshd.log"; exit 1; }
  # The session bar's status dot turns green once the tab has applied the
  # connection (and the terminal has the keyboard).
  for _ in $(seq 150); do
    status_dot_green && break
    sleep 0.1
  done
  status_dot_green || { echo "the session bar shows no green status dot"; exit 1; }
  xdotool windowfocus --sync "$window"
}

type_line() {
  xdotool type --delay 10 "$1"
  xdotool key Return
}

# Ends the program with SIGTERM; fails unless it exits cleanly.
stop_program() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || { echo "the program ended with status $status"; exit 1; }
}
