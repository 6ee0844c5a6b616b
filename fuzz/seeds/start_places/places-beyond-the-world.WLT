; Start places the world file cannot hold: out of sight, far below its ground.
START 0,3e38,0,0,0,61342
START 0,0,-3e38,20,0,61342
START 0,0,0,631,0,61342
