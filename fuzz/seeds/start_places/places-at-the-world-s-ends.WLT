; Start places at the ends of the world (630 m from its centre in each axis) with headings far beyond a
; turn, and one of each kind on a raised ground face.
RGBAM 1,30,30,32,1,-1
P -10,2,-10,0
P -10,2,10,0
P 10,2,10,0
P 10,2,-10,0
FBODEN 4,0,1,2,3,1,-1,0.5,0.001,0.5,0.001,0,1,20000,80000,0.05,100
START 0,630,0,-630,3e38,61342
START 0,-630,630,630,-3e38,61342
START 1,0,-630,0,1e10,61343
START 3,0,2,0,-90,61345
START 5,630,630,630,0,61347
