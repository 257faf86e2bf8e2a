; The trace of property sets: a literal, a variable and a compound name.
yield off
m=Mock m
v=3
i=1
w.1=9
debug f
debug on
set m value 5
set m value v
set m value w.i
