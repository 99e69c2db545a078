#!/usr/bin/env bash
# Fetches one Debian source package and unpacks its upstream tarball into
# third_party/DEST (never committed):
#   fetch-debian-source.sh PACKAGE DEST [SUITE]
# The system's apt configuration is left untouched: a private deb-src list and
# a private lists folder are used. Without SUITE the list mirrors the system's
# own Debian suites; with one (e.g. trixie) the same Debian archives are asked
# for that release's suites instead.
set -euo pipefail
cd "$(dirname "$0")/.."
package=$1
dest=third_party/$2
suite=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/dl"

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -n "$suite" ] && [ -z "$codename" ]; then
  echo "fetch-debian-source: the system's release has no code name to map to $suite" >&2
  exit 1
fi

# Turn the system's binary sources into source entries. With a SUITE, only
# the entries of the system's own release are kept, each suite renamed
# (bookworm -> trixie, bookworm-security -> trixie-security, ...).
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list /etc/apt/sources.list; do
  [ -f "$f" ] || continue
  out="$work/sources.list.d/$(basename "$f")"
  case "$f" in
    *.sources)
      awk -v RS= -v ORS='\n\n' -v from="$codename" -v to="$suite" '
        {
          n = split($0, lines, "\n"); keep = (to == ""); text = ""
          for (i = 1; i <= n; i++) {
            line = lines[i]
            if (line ~ /^Types:/) line = "Types: deb-src"
            if (to != "" && line ~ /^Suites:/) {
              m = split(substr(line, 8), words, /[ \t]+/); line = "Suites:"
              for (j = 1; j <= m; j++) {
                if (words[j] == "") continue
                if (words[j] == from || index(words[j], from "-") == 1) {
                  keep = 1; words[j] = to substr(words[j], length(from) + 1)
                }
                line = line " " words[j]
              }
            }
            text = text line "\n"
          }
          if (keep) printf "%s\n", text
        }' "$f" > "$out" ;;
    *)
      grep -E '^deb ' "$f" | awk -v from="$codename" -v to="$suite" '
        {
          # deb [options] URI SUITE COMPONENTS...
          s = 3; if ($2 ~ /^\[/) { while ($(s - 1) !~ /\]$/) s++; s++ }
          if (to != "") {
            if ($s != from && index($s, from "-") != 1) next
            $s = to substr($s, length(from) + 1)
          }
          $1 = "deb-src"; print
        }' > "$out" || true ;;
  esac
done

opts=(-o Dir::Etc::SourceParts="$work/sources.list.d" -o Dir::Etc::SourceList=/dev/null
      -o Dir::State::Lists="$work/lists" -o APT::Sandbox::User=root)
apt-get "${opts[@]}" update -qq
(cd "$work/dl" && apt-get "${opts[@]}" source --download-only -qq "$package")

orig=$(ls "$work"/dl/"${package}"_*.orig.tar.* | head -n1)
mkdir -p "$work/src"
tar -xf "$orig" -C "$work/src"
top=$(ls -d "$work"/src/*/ | head -n1)
mkdir -p third_party
rm -rf "$dest"
cp -r "$top" "$dest"
echo "$package source ($(basename "$orig")) in $dest"
