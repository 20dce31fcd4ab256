# Figures of tests/race/tst_standings.cpp, worked out apart from the C++ code.
from geo import *
H=[("Start",(43.0,15.0),(43.0,15.1)),("Mark",(43.1,15.0),(43.1,15.1)),("Ziel",(43.2,15.0),(43.2,15.1))]
# centres are the first ends (no midpoint)
tf=[hav(H[0][1],H[1][1])+hav(H[1][1],H[2][1]),hav(H[1][1],H[2][1]),0.0]
print("toFinish km",repr(tf[0]),repr(tf[1]))
def cross_u(p0,p1,la):
    # leg crossing the parallel la: fraction along the leg in the plane
    y0=plane(p0)[1];y1=plane(p1)[1];yg=plane((la,0))[1]
    return (y0-yg)/(y0-y1)
# straight through all: 42.95@0, 43.05@600, 43.15@1200, 43.25@1800 at 15.05
pts=[(42.95,15.05),(43.05,15.05),(43.15,15.05),(43.25,15.05)]
for k,la in enumerate([43.0,43.1,43.2]):
    u=cross_u(pts[k],pts[k+1],la); print("straight gate",k,repr(600*k+u*600))
# two gates in one leg: 42.95@0 -> 43.15@1200
for la in [43.0,43.1]:
    u=cross_u((42.95,15.05),(43.15,15.05),la); print("one leg",la,repr(u*1200))
# diagonal leg (42.95,15.02)@0 -> (43.05,15.06)@600: crossing point lng
u=cross_u((42.95,15.02),(43.05,15.06),43.0); x0=plane((42.95,15.02))[0];x1=plane((43.05,15.06))[0]
print("diagonal moment",repr(600*u),"lng",unplane((x0+u*(x1-x0),plane((43.0,0))[1]))[1])
# DTF cases
for name,p,nx in [("to mark",(43.05,15.05),1),("beyond the far end",(43.05,15.3),1),("behind the first end",(43.05,14.8),1),("before the start",(42.9,15.05),0),("on the finish approach",(43.15,15.08),2)]:
    d=arcdist(p,H[nx][1],H[nx][2])+tf[nx]
    print("dtf",name,repr(d/NM))
# catalogue course
g=gates(CAT);t=tofinish(g)
for name,p,nx in [("start line",(43.95,15.3),0),("to Mulo",(43.8,15.2),2),("to Palagruza",(42.6,16.1),4),("last gate",(43.95,15.5),10)]:
    d=arcdist(p,g[nx][1],g[nx][2])+t[nx]
    print("cat dtf",name,repr(d/NM))
print("---- standings")
def dtf_mark(p): return (arcdist(p,H[1][1],H[1][2])+tf[1])/NM
a=dtf_mark((43.08,15.05)); b=dtf_mark((43.05,15.05))
print("dtf boat2",repr(a)); print("vmc",repr((b-a)*3600/1800))
print("sog",repr(hav((43.07,15.05),(43.08,15.05))/600*3600/NM))
print("dtf boat4",repr((arcdist((42.92,15.05),H[0][1],H[0][2])+tf[0])/NM))
print("sog4",repr(hav((42.9,15.05),(42.92,15.05))/600*3600/NM))
print("---- mark met before the start")
# start 43.0 from 15.0 to 15.2, mark 15.3 from 43.15 to 42.95 (its first end, which stands for it, north of the start: the course side)
u=cross_u((42.96,15.32),(43.02,15.02),43.0); print("start",repr(600*u))
xa=plane((43.02,15.02))[0]; xb=plane((43.02,15.4))[0]
print("mark",repr(600+600*(plane((0,15.3))[0]-xa)/(xb-xa)))
