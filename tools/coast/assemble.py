#!/usr/bin/env python3
"""Turns `gmt coast -M -W` output for one region into closed rings.

GMT clips the binned GSHHG shorelines to the region; most pieces come out
closed, but the long mainland coastlines stay open with both ends on the
region border. GSHHG keeps land on the left of every shoreline, so an open
chain is closed by walking the border counter-clockwise from its end to the
next chain start.

usage: assemble.py WEST EAST SOUTH NORTH < gmt-output > rings
"""
import sys

W, E, S, N = map(float, sys.argv[1:5])
EPS = 1e-7


def key(p):
    return (round(p[0], 7), round(p[1], 7))


def read_segments(stream):
    segs, cur = [], None
    for line in stream:
        if line.startswith('>'):
            level = int(line.split()[-1]) if 'Level' in line else 1
            cur = {'level': level, 'pts': []}
            segs.append(cur)
        elif line.strip() and cur is not None:
            x, y = map(float, line.split()[:2])
            cur['pts'].append((x, y))
    return [s for s in segs if len(s['pts']) >= 2]


def border_pos(p):
    """Distance along the border, counter-clockwise from the south-west corner."""
    x, y = p
    w, h = E - W, N - S
    if abs(y - S) < EPS:
        return x - W
    if abs(x - E) < EPS:
        return w + (y - S)
    if abs(y - N) < EPS:
        return w + h + (E - x)
    if abs(x - W) < EPS:
        return 2 * w + h + (N - y)
    raise SystemExit('open chain end not on the region border: %r' % (p,))



def corners_between(a, b):
    """Border corners passed walking counter-clockwise from position a to b."""
    w, h = E - W, N - S
    perim = 2 * (w + h)
    cs = [(w, (E, S)), (w + h, (E, N)), (2 * w + h, (W, N)), (perim, (W, S))]
    out = []
    if b <= a:
        b += perim
    for base in (0.0, perim):
        for pos, pt in cs:
            if a < pos + base < b:
                out.append(pt)
    return out


def main():
    segs = read_segments(sys.stdin)
    rings, open_ = [], []
    for s in segs:
        if key(s['pts'][0]) == key(s['pts'][-1]):
            rings.append((s['level'], s['pts'][:-1]))
        else:
            open_.append(s)

    # Join open pieces end to start (GMT splits shorelines at bin edges).
    by_start = {key(s['pts'][0]): s for s in open_}
    has_pred = {key(s['pts'][-1]) for s in open_}
    chains, used = [], set()
    for s in open_:
        if key(s['pts'][0]) in has_pred or id(s) in used:
            continue
        pts, t = [], s
        while t is not None and id(t) not in used:
            used.add(id(t))
            pts.extend(t['pts'] if not pts else t['pts'][1:])
            t = by_start.get(key(t['pts'][-1]))
        chains.append({'level': s['level'], 'pts': pts})
    for s in open_:
        if id(s) not in used:
            # A loop of pieces with no border end: a ring split across bins.
            pts, t = [], s
            while t is not None and id(t) not in used:
                used.add(id(t))
                pts.extend(t['pts'] if not pts else t['pts'][1:])
                t = by_start.get(key(t['pts'][-1]))
            rings.append((s['level'], pts[:-1] if key(pts[0]) == key(pts[-1]) else pts))

    # Close the border-to-border chains.
    starts = sorted(chains, key=lambda c: border_pos(c['pts'][0]))
    done = set()
    for c in chains:
        if id(c) in done:
            continue
        ring, level, cur = [], c['level'], c
        while id(cur) not in done:
            done.add(id(cur))
            ring.extend(cur['pts'])
            a = border_pos(cur['pts'][-1])
            perim = 2 * ((E - W) + (N - S))
            nxt = min(starts, key=lambda d: (border_pos(d['pts'][0]) - a) % perim or perim)
            ring.extend(corners_between(a, border_pos(nxt['pts'][0])))
            cur = nxt
        rings.append((level, ring))

    out = sys.stdout
    out.write('region %.5f %.5f %.5f %.5f\n' % (W, E, S, N))
    npts = 0
    for level, pts in rings:
        clean = []
        for x, y in pts:
            p = ('%.5f' % x, '%.5f' % y)
            if not clean or clean[-1] != p:
                clean.append(p)
        while len(clean) > 1 and clean[0] == clean[-1]:
            clean.pop()
        if len(clean) < 3:
            continue
        out.write('ring %d %d\n' % (level, len(clean)))
        for x, y in clean:
            out.write('%s %s\n' % (x.rstrip('0').rstrip('.'), y.rstrip('0').rstrip('.')))
        npts += len(clean)
    sys.stderr.write('%d rings, %d points\n' % (len(rings), npts))


if __name__ == '__main__':
    main()
