#!/bin/sh
# One-time extraction of the race-area land polygons into data/coast/adriatic.txt.
# Needs GMT and the GSHHG shorelines: apt-get install gmt gmt-gshhg-high; and python3.
#
# The region is the union of the zoom-8 tiles that touch 42-45.5 N, 13-19 E
# (columns 137-141, rows 91-95: 12.65625-19.6875 E, 40.9799-46.0732 N)
# plus a small margin, so every tile at zoom 8 and deeper inside it is covered.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/data/coast/adriatic.txt}
west=12.5 east=19.9 south=40.8 north=46.2
tmp=$(mktemp)
trap 'rm -f "$tmp" "$tmp.rings"' EXIT

gmt coast -R$west/$east/$south/$north -Dh -M -W > "$tmp"
{
    echo "# Land polygons of the Adriatic race area for Marivo's offline map."
    echo "# From GSHHG $(dpkg-query -W -f '${Version}' gmt-gshhg-high 2>/dev/null || echo '?') high resolution (LGPL-3+), via GMT $(gmt --version)."
    echo "# Made by tools/coast/extract.sh. Rings are closed implicitly; odd-even nesting:"
    echo "# level 1 land, 2 lake, 3 island in lake, 4 pond. Lines: lon lat (degrees)."
    python3 "$here/assemble.py" $west $east $south $north < "$tmp"
} > "$tmp.rings"
python3 "$here/check.py" "$tmp.rings" 2000
mv "$tmp.rings" "$out"
echo "wrote $out ($(wc -c < "$out") bytes)"
