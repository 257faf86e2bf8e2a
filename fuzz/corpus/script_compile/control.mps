; if / else, counted and while loops, break and continue.
yield off
a=1
if a
[
  say a is true
]
else
[
  say a is false
]
if 0.5
  say never
else
  say 0.5 is false
for i 5
[
  say down i
]
for i 1 10 4
  say up i
for i 1 9
[
  if i=3
    continue
  if i=5
    break
  say loop i
]
n=3
for n
[
  say while n
  n=n-1
]
for i 3 3
  say once i
for i 1 5 0
  say never
