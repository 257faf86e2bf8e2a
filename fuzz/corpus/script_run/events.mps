; Event handlers run at once inside the code that raises them.
yield off
m=Mock m
set m mouseDown onClick
set m hit onHit
Click 'm'
Fire 'm' hit
d=m
Click 'd'
set m hit
Fire 'm' hit
say done
procedure onClick
[
  get RECEIVER name who
  say 'clicked' who
]
procedure onHit
[
  say 'hit'
]
