FLUGZEUG
TEXTUR "..\..\..\etc\hostname",0
TEXTUR "\etc\hostname",1,255,0,255
TEXTUR "%n%s%s%s.bmp",0
RGBAM 1,63,0,0,1,-1
P 0,0,0,0
P 1,0,0,0
P 0,1,0,0
F 3,0,1,2,1,-1
TEX 0,0,0
