# Waypoints of tests/race/tst_gpxexport.cpp: the gate centres of the catalogue course.
from geo import *
for name, first, second, centre in gates(CAT):
    print("{ %.7f, %.7f }, // %s" % (centre[0], centre[1], name))
