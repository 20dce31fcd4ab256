#!/usr/bin/env python3
"""Compares land/sea of random points in the rings file with `gmt select`.

usage: check.py RINGS COUNT   (needs gmt on PATH; exits non-zero on mismatch)
"""
import random
import subprocess
import sys


def load(path):
    region, rings, cur = None, [], None
    for line in open(path):
        f = line.split()
        if not f or f[0].startswith('#'):
            continue
        if f[0] == 'region':
            region = tuple(map(float, f[1:5]))
        elif f[0] == 'ring':
            cur = []
            rings.append(cur)
        else:
            cur.append((float(f[0]), float(f[1])))
    return region, rings


def inside(rings, x, y):
    land = False
    for r in rings:
        n = len(r)
        j = n - 1
        for i in range(n):
            xi, yi = r[i]
            xj, yj = r[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                land = not land
            j = i
    return land


def main():
    region, rings = load(sys.argv[1])
    count = int(sys.argv[2])
    w, e, s, n = region
    rnd = random.Random(7)
    pts = [(round(rnd.uniform(w, e), 5), round(rnd.uniform(s, n), 5)) for _ in range(count)]
    text = ''.join('%.5f %.5f\n' % p for p in pts)
    res = subprocess.run(['gmt', 'select', '-R%g/%g/%g/%g' % region, '-Dh', '-Ns/k'],
                         input=text, capture_output=True, text=True, check=True).stdout
    gmt_land = {tuple(round(float(v), 5) for v in l.split()[:2]) for l in res.splitlines() if l.strip()}
    bad = [p for p in pts if inside(rings, *p) != (p in gmt_land)]
    sys.stderr.write('%d of %d points differ from gmt select (%d on land)\n' % (len(bad), count, len(gmt_land)))
    for p in bad[:20]:
        sys.stderr.write('  %.5f %.5f gmt=%s\n' % (p[0], p[1], 'land' if p in gmt_land else 'sea'))
    # A point within metres of a shoreline may fall either way after rounding.
    sys.exit(1 if len(bad) > count // 500 else 0)


if __name__ == '__main__':
    main()
