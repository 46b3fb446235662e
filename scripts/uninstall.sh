#!/usr/bin/env bash
# Takes away what `cmake --install build …` put in place, as the install
# recorded it in build/install_manifest.txt (or the manifest given), and the
# program's own folders (…/hoardlin/ and what lies in them) where they are
# empty now. Files you put into those folders yourself (box art, music)
# stay, and so do the folders that hold them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
manifest="${1:-$root/build/install_manifest.txt}"
[[ -f $manifest ]] || { echo "No install manifest at $manifest: nothing was installed from this build." >&2; exit 1; }
declare -A own=()
# The manifest's last line has no line end.
while IFS= read -r file || [[ -n $file ]]; do
  [[ -n $file ]] || continue
  if [[ -f $file || -L $file ]]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  [[ $file =~ ^(.*/hoardlin)/ ]] && own["${BASH_REMATCH[1]}"]=1
done <"$manifest"
for folder in "${!own[@]}"; do
  [[ -d $folder ]] && find "$folder" -depth -type d -empty -print -delete | sed 's/^/removed /'
done
exit 0
