; The 3D world: a flat field with an asphalt pad in front of the pilot.
; Coordinates are the engine's (x points the other way than the simulation's world).
; Default ground (grass): bump scale and heights, friction addend and factor, stiffness,
; second-stage stiffness, first-stage limit, damping.
BODEN 0.5,0.001,0.5,0.001,0,1,20000,80000,0.05,100
P -10,0,0,0 ; pad corners
P -10,0,20,0
P 10,0,20,0
P 10,0,0,0
RGBAM 1,30,30,32,1,-1
; the pad: smooth and hard
FBODEN 4,0,1,2,3,1,-1,0.3,0.0005,0.5,0.0005,0,1.1,60000,200000,0.02,150
; start places: kind, x, y, z, heading in degrees, text id
START 0,0,0,10,0,61350
START 0,0,0,10,180,61351
START 1,-8,0,30,90,61352
