; A small helicopter on skid ends as plain points of the airframe (no gear flag): hub, struts, skid ends,
; cabin, boom and tail rotor; the lightest, its collective's low end at the lowest.
HELI
MAXCOLOR 63
RGBAM 2,56,8,6,1.00,30
RGBAM 3,60,60,58,1.00,30
P 0.000,0.000,0.000,0
P 0.074,-0.296,0.133,0
P -0.074,-0.296,0.133,0
P 0.074,-0.296,-0.111,0
P -0.074,-0.296,-0.111,0
P 0.096,-0.407,0.193,0
P -0.096,-0.407,0.193,0
P 0.096,-0.407,-0.163,0
P -0.096,-0.407,-0.163,0
P 0.000,-0.150,0.350,0
P 0.080,-0.250,0.150,0
P -0.080,-0.250,0.150,0
P 0.000,-0.100,-0.780,0
P 0.040,-0.100,-0.780,0
F 3,9,10,11,2,-1
F 3,9,11,10,3,-1
STEPS 6
L 1,5,0.0044,3,3,3
STEPS 6
L 2,6,0.0044,3,3,3
STEPS 6
L 3,7,0.0044,3,3,3
STEPS 6
L 4,8,0.0044,3,3,3
STEPS 6
L 5,7,0.0059,3,3,3
STEPS 6
L 6,8,0.0059,3,3,3
STEPS 6
L 0,12,0.0180,2,2,2
HAUPTROTOR 0,3,2
HECKROTOR 13,3,2
RAUCH -0.2593,-0.0370,-0.0444
100
100
100
100
2
1
1
1
0
0
0.2
1.35
10
0.06
0.2
0.18
0.03
0.08
0.2
0.02
0.1
400
400
4000
40
300
2000
30
60
0.5
0.4
0.6
0.5
0.1
0.0023
1.6
15500
9.1
85
0.08
2.8
0
2
1
20
2
0.2
0.1
0.01
0.005
10
-20
-3
1700
0.06
0.04
0.25
0
0
0
0
0.24
7650
0.07
1
5
0.5
0.3
25
-10
0.5
0.01
0.1
1
10
50
TRAINER
zweitakt
VORSPUR=0
CG_FW_Y=1001
CG_FW_Z=1001
VERSION=4
EXP_NICK=0
EXP_ROLL=0
EXP_GIER=0
Notes on the figures of this parameter set (a 600-class helicopter with a .50 two-stroke engine).
Mass 3.6 kg and rotor diameter 1.35 m: flying weight and disc of common 600-class kits (3.3 to 3.8 kg, 1320 to 1350 mm).
Head speed 1700 rpm and tail rotor 7650 rpm (tail ratio 4.5): usual sport set-ups of this class.
Engine 1.6 kW at 15500 rpm: rated output of .50 helicopter engines in maker data (2.0 to 2.3 hp at 15000 to 16000 rpm).
Gear ratio 9.1: engine speed over head speed. Drive efficiency 85 percent: gear and belt losses estimated.
Blade chord and tail blade chord: chosen so that the blade-element model hovers at about 4.75 degrees collective, as these helicopters do at a sport head speed.
Rotor inertia 0.04 kg m2: two 600 mm blades of 0.14 kg each (m L2 over 3) plus the head.
Body inertias roll 0.06, pitch 0.2, yaw 0.18 kg m2: estimated from the mass distribution (engine and tank near the mast, boom and tail 1 m aft).
Stabiliser A_HOEHE 0.0023: the model takes A_HOEHE x rotor radius x 5 as the pitch moment per (m/s)2 of vertical airspeed. The kit's stabiliser (240 x 70 mm, 0.655 m behind the centre of gravity) as a flat plate across the flow (drag coefficient 1.17, air 1.2 kg/m3) gives 0.6 x 1.17 x 0.0168 x 0.655 = 0.0077 N m per (m/s)2, so A_HOEHE = 0.0077 / (5 x 0.675).
Cyclic power P_ZYKL 0.08: the model draws P_ZYKL x 500 W from the rotor at full cyclic on one axis. Blade-element estimate: at the full-stick rate (about 105 deg/s) the disc follows the fuselage with the blades feathering about 2.3 degrees either way against it (16/Lock number x body rate / rotor speed, Lock number about 4 for 0.14 kg blades of 60 mm chord), which raises the power of the model's blade tables by about 40 W; 40 / 500 = 0.08.
Autorotation pitch -3 degrees: the low end of the throttle-hold pitch curve in 600-class sport set-ups of kit manuals (-3 to -4 degrees). The helicopter then autorotates at about 1400 rpm and 6.5 to 8.5 m/s sink.
Skid stiffness 4000 N per m per leg: a deflection of a few millimetres under the weight, as aluminium or plastic skids show. Bending stiffness 400: the struts bend for good only in a hard sideways slide.
Skid damping and the acceleration limit of 60 g: chosen so that a drop of half a metre bounces without breaking and a fall from 15 m crashes.
Friction 0.5 and 0.6: skids on grass.
Gyro: a heading-hold gyro at gain 0.5 on a digital tail servo (dead time 10 ms, 0.1 s travel). A plain rate gyro at full gain swings the tail at about 16 Hz against the servo dead time; the heading-hold gyro at half gain hovers calmly and keeps the heading without a yaw drift.
Hub stiffness, disc damping and mast moment: tuning values for a docile trainer, about 1.8 rad per s (105 deg/s) roll and pitch rate at full stick, reached in 0.12 to 0.18 s.
Smoke density 50: the modest trail of a glow engine's exhaust.
