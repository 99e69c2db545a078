# Sourced by the program tests and benchmarks: a private OpenSSH server on
# 127.0.0.1 for the test user, a home whose known_hosts trusts it and a
# configuration folder with one saved host ("testbox") that signs in with a
# key. Skips (status 77) without a display, sshd or root; makes the work
# folder $work, removed at exit with the server and the program in $pid;
# sets $port, $sshd_pid and $user, and fills $work/home and $work/config.
start_test_server() {
  if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi
  [ -x /usr/sbin/sshd ] || { echo "no sshd: skipped"; exit 77; }
  [ "$(id -u)" -eq 0 ] || { echo "needs root for sshd: skipped"; exit 77; }
  work=$(mktemp -d)
  sshd_pid=
  pid=
  trap 'stop_test_server' EXIT
  user=skeltest
  id "$user" > /dev/null 2>&1 || useradd -m -s /bin/bash "$user"
  chmod 755 "$work"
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

# Waits until the server has seen the program sign in (at most 15 s).
wait_for_login() {
  for _ in $(seq 150); do
    grep -q "Accepted publickey" "$work/sshd.log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the server saw no login; its log:"
  cat "$work/sshd.log"
  return 1
}

# Waits until the session bar's status dot at ($1, $2) of $window turns green
# (the tab has applied the connection); needs window.sh.
wait_connected_tab() {
  green() { local r g b; read -r r g b <<< "$1"; [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 20)) ]; }
  for _ in $(seq 150); do
    green "$(pixel "$1" "$2")" && return 0
    sleep 0.1
  done
  echo "the session bar shows no connection: pixel $(pixel "$1" "$2")"
  return 1
}

stop_test_server() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$work"
}
