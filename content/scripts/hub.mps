; The hub over the meadow, opened at the Cairo hub, with a greeting above its menu. Its map
; leads to the activities; a press beside its menu (or its Início button) leaves it for the
; title, its sign-in button goes back to the players' list, and its exit button asks to quit.
procedure showHub
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  set w currentLocation CHUB
  get w playerName who
  hello='Olá, '+who+'!'
  greeting=RText hello 255 320 26 1
  play greeting setFont 503 255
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
; The activity of each place of the map; the hub's own place opens it anew.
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
    call showScores
  if where='CMA'
    call showPuzzle
]
