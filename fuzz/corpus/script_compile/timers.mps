; schedule fires once, idle repeats, pause waits.
schedule 1 later
idle 0.5 tick
count=0
pause 2
say paused
drop idle
wait
procedure later
[
  say scheduled
]
procedure tick
[
  count=count+1
  say idle count
]
