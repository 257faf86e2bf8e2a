; The hub over the meadow, opened at the Cairo hub. Its Cairo map leads to the activities; a
; press beside its menu leaves it for the title, its sign-in button goes back to the players'
; list, and its exit button asks to quit.
procedure showHub
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  set w currentLocation CHUB
  hub=RQuibbit 10 ''
  set hub closed hubClosed
  set hub locationSelected hubSelected
  EndTransition 0
  get w pegsSolved wins
  LogMessage 'Hub shown, pegs games solved: '+wins
]
procedure hubClosed
[
  LogMessage 'Hub closed'
  call showTitle
]
; The activity of each location of the Cairo map; the hub's own location opens it anew.
procedure hubSelected
[
  get hub selectedLocation where
  LogMessage 'Location selected: '+where
  if where='SIGNIN'
    call showPlayers
  if where='CWS1'
    call showWalk
  if where='CWS2'
    call showPegs
  if where='CWS3'
    call showPentomino
  if where='CWS4'
    call showBackpack
  if where='CHUB'
    call showHub
  if where='CBA2'
    call showHub
  if where='CMA'
    call showPuzzle
]
