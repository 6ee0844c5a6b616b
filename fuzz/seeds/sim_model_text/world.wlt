{ a small world: ground faces, start places and the simulator's own keywords
}
CREASE 40
BODEN 0.8,0.6,0.5,0.4,0.3,0.2,0.1,0.05,0.02,0.01
START 0,1,0,2,90,61200
START 1,-3,0,4,180,61201
P -10,0,-10,0
P 10,0,-10,0
P 10,0,10,0
P -10,0,10,0
P 0,2,0,0
RGBAM 3,40,50,20,1,0
FBODEN 4,0,1,2,3,3,-1,0.9,0.7,0.5,0.4,0.3,0.2,0.1,0.05,0.02,0.01
F 3,0,1,4,-3,-1
