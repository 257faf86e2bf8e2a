; Assignments, expressions, literals and substrings.
yield off
x=5
y=x*2+1
z=7/2
w=7\2
r=(0-7)%2
p=2^0.5
s='ab'+'cd'
t=12+'cd'
say x y z w r p
say s t
say door
door=
say door
h='hello world'
say h|7 h|1|5 h||3 h|20
n=~h
say n
q='10'<'9'
say q 'abc'<'abd'
say 1/0
