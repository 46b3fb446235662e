#!/usr/bin/env bash
# Takes away what `cmake --install build …` put in place, as the install
# recorded it in build/install_manifest.txt (or the manifest given): every
# file the manifest lists, and of folders only the program's own two, with
# the folders in them, where they are empty now:
#   the installation folder, <datadir>/hoardlin, the folder of the
#     manifest's hoardlin/button.wav;
#   the documents' folder, <datarootdir>/doc/hoardlin, the folder of the
#     manifest's doc/hoardlin/copyright.
# No other folder goes, empty or not, whatever its name: a home, a clone or
# any folder named hoardlin keeps every folder it has, and the shared folders
# an install may have made (bin/, share/applications/, the icons' folders)
# stay for the other programs that use them. Files you put into the
# program's folders yourself (box art, music) stay, and so do the folders
# that hold them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
manifest="${1:-$root/build/install_manifest.txt}"
[[ -f $manifest ]] || { echo "No install manifest at $manifest: nothing was installed from this build." >&2; exit 1; }
own=()
# The manifest's last line has no line end.
while IFS= read -r file || [[ -n $file ]]; do
  [[ -n $file ]] || continue
  if [[ -f $file || -L $file ]]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  case $file in
    */hoardlin/button.wav) own+=("${file%/button.wav}") ;;
    */doc/hoardlin/copyright) own+=("${file%/copyright}") ;;
  esac
done <"$manifest"
for folder in ${own[@]+"${own[@]}"}; do
  # A link put in the folder's place is not followed.
  [[ -d $folder && ! -L $folder ]] || continue
  find "$folder" -depth -type d -empty -print -delete | sed 's/^/removed /'
done
exit 0
