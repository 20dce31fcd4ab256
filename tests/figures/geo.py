import math
R=6371.0; D=57.29577951308232; NM=1.852
def hav(a,b):
    p1=a[0]/D;p2=b[0]/D;dp=p2-p1;dl=(b[1]-a[1])/D
    h=math.sin(dp/2)**2+math.cos(p1)*math.cos(p2)*math.sin(dl/2)**2
    return 2*math.atan2(math.sqrt(h),math.sqrt(1-h))*R
def bearing(a,b):
    p1=a[0]/D;p2=b[0]/D;dl=(b[1]-a[1])/D
    t=math.atan2(math.sin(dl)*math.cos(p2),math.cos(p1)*math.sin(p2)-math.sin(p1)*math.cos(p2)*math.cos(dl))*D
    return t+360 if t<0 else t
def dest(s,d,th):
    phi=s[0]/D;lam=s[1]/D;t=th/D
    M=6335.4422767778715/(1-0.006694384761408399*math.sin(phi)**2)**1.5
    de=d/M;g=math.pi/2-phi
    g2=math.acos(math.cos(de)*math.cos(g)+math.sin(de)*math.sin(g)*math.cos(t))
    return ((math.pi/2-g2)*D,(math.asin(math.sin(t)*math.sin(de)/math.sin(g))+lam)*D)
def vec(p):
    la=math.radians(p[0]);lo=math.radians(p[1])
    return (math.cos(la)*math.cos(lo),math.cos(la)*math.sin(lo),math.sin(la))
def unvec(v):
    n=math.sqrt(sum(c*c for c in v));x,y,z=(c/n for c in v)
    return (math.degrees(math.asin(z)),math.degrees(math.atan2(y,x)))
def midpoint(a,b):
    # the great-circle midpoint, from the vectors
    va=vec(a);vb=vec(b);return unvec(tuple(x+y for x,y in zip(va,vb)))
def slerp(a,b,f):
    va=vec(a);vb=vec(b)
    om=math.acos(max(-1,min(1,sum(x*y for x,y in zip(va,vb)))))
    if om==0: return a
    s=math.sin(om)
    return unvec(tuple(math.sin((1-f)*om)/s*x+math.sin(f*om)/s*y for x,y in zip(va,vb)))
def arcdist(p,a,b):
    # brute force: sample the arc, then narrow down around the best sample
    N=4000
    best=min(range(N+1),key=lambda i:hav(p,slerp(a,b,i/N)))
    lo=max(0,(best-1)/N);hi=min(1,(best+1)/N)
    for _ in range(200):
        m1=lo+(hi-lo)/3;m2=hi-(hi-lo)/3
        if hav(p,slerp(a,b,m1))<hav(p,slerp(a,b,m2)): hi=m2
        else: lo=m1
    return hav(p,slerp(a,b,(lo+hi)/2))
def plane(p):
    phi=math.radians(p[0])
    return ((p[1]+180)/360,(1-math.log(math.tan(phi)+1/math.cos(phi))/math.pi)/2)
def unplane(q):
    return (math.degrees(math.atan(math.sinh(math.pi*(1-2*q[1])))),q[0]*360-180)
CAT=[("Biograd Start",True,43.98,15.366,0,0,240,0.6),("Dugi Otok North",False,44.188733,14.845183,0,0,0,5),
("Mulo (1)",True,43.51445,15.918583,0,0,225,60),("Bisevo-Vis",True,42.986766,16.0203,43.00675,16.066916,0,0),
("Palagruza",False,42.391933,16.255316,0,0,180,10),("Mljet",False,42.686183,17.74815,0,0,90,17),
("Korcula",True,42.98345,16.6069,0,0,225,25),("Hvar",True,43.072933,16.254966,43.1651,16.4369,0,0),
("Mulo (2)",True,43.51445,15.918583,0,0,45,4),("Prisnjak",True,43.825583,15.558533,0,0,240,14),
("Biograd Ziel",True,43.9375,15.439133,0,0,240,0.7)]
def gates(table):
    out=[]
    for n,mid,la1,lo1,la2,lo2,b,l in table:
        a=(la1,lo1);bb=(la2,lo2) if (la2,lo2)!=(0,0) else dest(a,l,b)
        out.append((n,a,bb,midpoint(a,bb) if mid else a))
    return out
def tofinish(gs):
    r=[0.0]*len(gs)
    for k in range(len(gs)-2,-1,-1): r[k]=r[k+1]+hav(gs[k][3],gs[k+1][3])
    return r
