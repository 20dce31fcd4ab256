# Figures of tests/ui/tst_chartspanel.cpp: boat 1's speed over its two ten-minute legs, in knots.
from geo import *
fixes = [(44.0, 15.3), (44.01, 15.28), (44.02, 15.26)]
for a, b in zip(fixes, fixes[1:]):
    print(repr(hav(a, b) / 600 * 3600 / NM))
