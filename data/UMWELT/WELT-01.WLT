; The 3D world: the model airfield's ground faces and start places.
; Coordinates are the engine's (x points the other way than the simulation's world); heights in metres.
; The drawn airfield (runway, helipad, mown grass, tall grass, terrain) is built by the program; this file
; gives what the flight needs: the hard and mown surfaces the model touches and where a flight starts.
; Default ground (tall grass): bump scale and heights, friction addend and factor, stiffness,
; second-stage stiffness, first-stage limit, damping.
BODEN 0.5,0.001,0.5,0.001,0,1,20000,80000,0.05,100
RGBAM 1,30,30,32,1,-1
; Asphalt runway, 7.7 m by 60.7 m, centre line x = 3: smooth and hard, three times the grass's stiffness,
; 10 % more grip for skids and tyres on asphalt than on grass.
P -0.85,0,-45.35,0
P -0.85,0,15.35,0
P 6.85,0,15.35,0
P 6.85,0,-45.35,0
FBODEN 4,0,1,2,3,1,-1,0.3,0.0005,0.5,0.0005,0,1.1,60000,200000,0.02,150
; Helipad, concrete, with its border ring.
P -10.35,0,-36.35,0
P -10.35,0,-29.65,0
P -3.65,0,-29.65,0
P -3.65,0,-36.35,0
FBODEN 4,4,5,6,7,1,-1,0.3,0.0005,0.5,0.0005,0,1.1,60000,200000,0.02,150
; Grass runway, 16 m by 80 m, mown: firmer and smoother than the tall grass around it (half its bumps,
; 1.5 times its stiffness).
P -29,0,-50,0
P -29,0,30,0
P -13,0,30,0
P -13,0,-50,0
FBODEN 4,8,9,10,11,1,-1,0.4,0.001,0.5,0.001,0,1,30000,100000,0.03,120
; The mown field between the runways, in front of the pilot.
P -10,0,-28,0
P -10,0,8,0
P -3,0,8,0
P -3,0,-28,0
FBODEN 4,12,13,14,15,1,-1,0.4,0.001,0.5,0.001,0,1,30000,100000,0.03,120
; Start places: kind, x, y, z, heading in degrees, text id of the name.
; 0 grass runway, 1 asphalt runway (from either end), 3 in front of the pilot, 5 helipad.
START 0,-21,0,-40,0,61342
START 0,-21,0,20,180,61342
START 1,3,0,-38,0,61343
START 1,3,0,8,180,61343
START 3,-6,0,2,0,61345
START 5,-7,0,-33,0,61347
