; A small high-wing aeroplane on a tricycle gear with its propeller.
FLUGZEUG
MAXCOLOR 63
RGBAM 2,62,62,58,1.00,30
RGBAM 3,10,18,50,1.00,30
P 0.000,0.000,0.250,0
P 0.000,-0.040,0.240,0
P 0.000,-0.120,0.240,96,1
P 0.040,-0.050,-0.020,0
P 0.120,-0.150,-0.060,32,3
P -0.040,-0.050,-0.020,0
P -0.120,-0.150,-0.060,32,5
P 0.500,0.080,0.000,0
P -0.500,0.080,0.000,0
P 0.500,0.080,-0.100,0
P -0.500,0.080,-0.100,0
P 0.000,0.050,-0.600,0
P 0.000,0.000,0.300,0
F 4,7,8,10,9,2,-1
F 4,9,10,8,7,3,-1
STEPS 6
L 0,11,0.0300,2,2,2
STEPS 6
L 1,2,0.0040,3,3,3
STEPS 6
L 3,4,0.0040,3,3,3
STEPS 6
L 5,6,0.0040,3,3,3
ROTOR 12,0.0875,1,0,0,0,1,0,3
100
100
100
100
0
0
0
0
0
0
2.6
1e30
12
0.12
0.2
0.3
0.009
0.06
0.08
0.007
-0.1
300
300
3000
2
200
1500
1
40
0.8
0.6
0.05
0.03
0.5
0.27
0.24
3
1.5
0
0
0.08
0.05
0.003
17
14
-9
-15
3
0.75
1.55
0.35
-0.6
-0.3
0.12
0.04
0.012
0.04
0.1
-0.08
0
-0.2
0.8
0.031
0.3
2
2
15
15
0.05
95
55
30
50
10
0.05
30
0.4
0.02
-0.02
15
50
20
20
50
0.9
0.1
0.03
0.08
2
1.4
1
1
1
0.5
0.5
0.5
50
TRAINER
viertakt
VORSPUR=0
CG_FW_Y=1001
CG_FW_Z=1001
VERSION=4
EXP_NICK=0
EXP_ROLL=0
EXP_GIER=0
Notes on the figures of this parameter set (a 1.6 m high-wing trainer of 2.6 kg with a .52 four-stroke engine).
Mass 2.6 kg, span 1.6 m, root chord 0.27 m and tip chord 0.24 m: flying weight and wing of common 40-size trainer kits (2.3 to 2.9 kg, 1.55 to 1.65 m). Wing area 0.408 m2, wing loading 6.4 kg/m2.
Dihedral 3 degrees, wing incidence 1.5 degrees, high wing 5 cm above the centre of gravity, centre of gravity at 30 percent chord: kit drawings and manuals of such trainers.
Profile polar: Clark-Y wind-tunnel data at a Reynolds number of about 300000: lift coefficient 0.35 at 0 degrees, maximum lift at about 14 degrees, the break at 17 degrees, drag 0.012 at 0 degrees and 0.04 at maximum lift.
Maximum lift coefficient 1.55: the Clark-Y reaches about 1.3; a rectangular wing of aspect ratio 6.3 keeps about 0.9 of it (1.17). The model scales each strip's lift by the square root of 1 - (y/s)2, 0.73 over the span on average, so the profile is given 1.17 / 0.73 = 1.6, rounded down to 1.55: the model then stalls at about 8.9 m/s, as trainers of this wing loading do (8.5 to 9.5 m/s).
Aileron lift gain CA_KLAPPE 0.4: a 20 percent chord aileron at 15 degrees adds about 0.83 to the lift coefficient by thin-aerofoil theory (flap effectiveness 0.55); the model's chord shift (aileron chord / wing chord x deflection, 3 degrees here) gives about 0.4 of it, its flap term the rest: (0.83 - 0.4) x 0.86 / 0.95 = 0.4. Full aileron then rolls the model at about 125 deg/s at cruise, within the 90 to 150 deg/s of trainers.
Stabiliser 0.08 m2 (20 percent of the wing) at a lever of 0.9 m, fin 0.03 m2: kit drawings. Stabiliser incidence 1.4 degrees: chosen so that the model trims at about 18 m/s, its level speed at mid throttle, with the elevator centred.
Downwash factor 2: 2 CL / (pi A) of wing theory.
Fuselage drag area 0.009 m2 head-on: the fuselage's frontal area of 0.023 m2 (0.14 x 0.19 m) with a drag coefficient of 0.4 for a boxy fuselage with the engine in the open. Gear drag area 0.007 m2: flat-plate estimate of two 80 x 25 mm and one 64 x 15 mm wheels (drag coefficient 1.0) and three 4 mm wire legs of 160 mm (1.2). With the profile drag the zero-lift drag coefficient is about 0.05, and the best glide is about 1:9 at 10 m/s.
Static thrust 0.8 of the weight and 15 m/s propeller wash: an 11x6 propeller on a .52 four-stroke (maker data about 20 N static thrust at 10500 rpm). Thrust loss 0.031 per m/s: the propeller's pitch speed is 27 m/s at 10500 rpm, and its thrust falls about linearly to nothing a little above it (1/32 per m/s).
Propeller torque 0.3 N m, 2 degrees right thrust and 2 degrees down thrust: engine maker data and kit drawings.
Centre of gravity 3 mm right of the middle: stands in for the aileron trim a pilot sets on the first flight; it holds the roll of the propeller's torque and of the linkage play at mid throttle, so the model flies straight with the sticks centred.
Control throws 15 degrees aileron and elevator, 20 degrees rudder, 30 degrees flap, 30 percent aileron differential: kit manuals.
Inertias roll 0.12, pitch 0.2, yaw 0.3 kg m2: estimated from the wing mass (0.7 kg over 1.6 m) and a 1.4 m fuselage.
Gear springs 3000 and 1500 N per m with dampers 2 and 1: a sag of about 1 cm under the weight, as wire gear shows; friction of rubber wheels on short grass.
Rate softness 1 and linkage play 0.5 percent: tuning values for a docile trainer.
Smoke density 50: the modest trail of a glow engine's exhaust.
CG_FW_Y=500
CG_FW_Z=-1e30
VORSPUR=1e30
EXP_NICK=3e38
J_RPM_INC=-3e38
