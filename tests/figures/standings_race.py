# The stored race and its CSV of tests/app/tst_commandline.cpp, worked out apart from the C++ code.
# Boat 5 begins beyond the start line after the gun, so it counts as started there; that
# changes none of its figures.
from geo import *
import datetime
g=gates(CAT); TF=tofinish(g)
T0=1270540800; AT=1270574520
def unit(v):
    n=math.hypot(*v); return (v[0]/n,v[1]/n)
def pair(k,ref):
    # two points straddling gate k at its centre, the first on ref's side
    a=plane(g[k][1]);b=plane(g[k][2]);c=plane(g[k][3])
    n=unit((-(b[1]-a[1]),b[0]-a[0])); d=2e-5
    p=(c[0]+d*n[0],c[1]+d*n[1]);q=(c[0]-d*n[0],c[1]-d*n[1])
    side=lambda x:(b[0]-a[0])*(x[1]-a[1])-(b[1]-a[1])*(x[0]-a[0])
    if ref is not None and side(plane(ref))*side(p)<0: p,q=q,p
    return unplane(p),unplane(q)
R9=lambda p:(round(p[0],9),round(p[1],9))
fixes={}
# boat 5: every gate, a leg of 600 s across each, 1800 s apart
f5=[(T0-1800,R9((43.96,15.30)))]
ref=f5[0][1]
for k in range(11):
    p,q=pair(k,ref); f5+= [(T0+k*1800,R9(p)),(T0+k*1800+600,R9(q))]; ref=f5[-1][1]
f5.append((T0+10*1800+600+3600,R9((43.94,15.44))))
fixes[5]=f5
p0,q0=pair(0,(43.96,15.30)); p0=R9(p0);q0=R9(q0); DO=g[1][3]
lerp=lambda f:R9((q0[0]+f*(DO[0]-q0[0]),q0[1]+f*(DO[1]-q0[1])))
fixes[6]=[(1270569600,p0),(1270570200,q0),(1270571400,lerp(.05)),(1270572600,lerp(.10)),(1270573800,lerp(.15)),(1270574400,lerp(.16)),(1270578000,lerp(.5))]
fixes[7]=[(1270569600,p0),(1270570200,q0),(1270571400,lerp(.04)),(1270572600,lerp(.08)),(1270573800,lerp(.12))]
fixes[8]=[(1270573200,R9((43.97,15.38))),(1270574000,R9((43.972,15.385)))]
fixes[38]=[(1270573200,R9((43.96,15.30))),(1270574000,R9((44.0,15.0)))]
# passings: solve each leg against the next gate, in order
def inter(p0,p1,a,b):
    P0=plane(p0);P1=plane(p1);A=plane(a);B=plane(b)
    d=(P1[0]-P0[0],P1[1]-P0[1]);e=(B[0]-A[0],B[1]-A[1])
    den=d[0]*(-e[1])-d[1]*(-e[0])
    if den==0: return None
    rx=A[0]-P0[0];ry=A[1]-P0[1]
    s=(rx*(-e[1])-ry*(-e[0]))/den; r=(d[0]*ry-d[1]*rx)/den
    return s if 0<=s<=1 and 0<=r<=1 else None
def passings(fx,upto):
    out=[];nxt=0
    fx=[f for f in fx if f[0]<=upto]
    for i in range(1,len(fx)):
        s0=0
        while nxt<11:
            s=inter(fx[i-1][1],fx[i][1],g[nxt][1],g[nxt][2])
            if s is None or s<s0: break
            out.append(fx[i-1][0]+s*(fx[i][0]-fx[i-1][0])); s0=s; nxt+=1
    return out
def dtf(fx,upto):
    fx=[f for f in fx if f[0]<=upto]; n=len(passings(fx,upto))
    if n==11: return 0.0
    p=fx[-1][1]; return (arcdist(p,g[n][1],g[n][2])+TF[n])/NM
rows={}
for b,fx in fixes.items():
    if b==38: continue
    k=[f for f in fx if f[0]<=AT]; ps=passings(fx,AT)
    a=k[-1];pr=k[-2]
    sog=hav(pr[1],a[1])/(a[0]-pr[0])*3600/NM; cog=bearing(pr[1],a[1])
    d=dtf(fx,AT)
    early=[f for f in k if f[0]<=AT-1800] or [k[0]]; e=early[-1]
    vmc=(dtf(fx,e[0])-d)*3600/(a[0]-e[0]) if len(ps) not in (0,11) else None
    rows[b]=dict(passed=len(ps),dtf=d,sog=sog,cog=cog,vmc=vmc,fin=ps[10] if len(ps)==11 else None)
    print(b,rows[b])
for b,fx in fixes.items():
    print("FIX",b,[(t,"%.9f"%p[0],"%.9f"%p[1]) for t,p in fx])
iso=lambda s:datetime.datetime.utcfromtimestamp(round(s)).strftime("%Y-%m-%dT%H:%M:%SZ")
print("fin",iso(rows[5]['fin']))
dtl7=rows[7]['dtf']-rows[6]['dtf']
print("dtl7",dtl7)
print("=====CPP")
ships=[(6,"ORC","1","Jugo","Marko Kovač"),(7,"ORC","2","Maestral, Mare",'Ivo "Brzi" Ivić'),(5,"Open","1","Bora","Ana Horvat"),(8,"Open","2","Tramontana","Luka Babić"),(9,"Open","3","Lebic","Nina Perić"),(38,"ORC","9","Probe","Test")]
for b,k,s,n,sk in ships:
    print('    ship(%d, "%s", "%s", u"%s", u"%s"),'%(b,k,s,n.replace('"','\\"'),sk.replace('"','\\"')))
for b,fx in fixes.items():
    print("    // boat %d"%b)
    for t,p in fx: print('    fix(%d, %d, "%.9f", "%.9f"),'%(b,t,p[0],p[1]))
