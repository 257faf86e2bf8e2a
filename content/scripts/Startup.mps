; The sample game: a title scene with a figure and a button, a meadow scene with a button
; back and one to the players' list, where a picked name signs the player in and plays a
; movie that leads to the hub. From the hub's Cairo map the player reaches the activities:
; a map walk, peg solitaire, a pentomino board, the backpack and a puzzle; each leads back to
; the hub.
; The hub's exit, and Esc anywhere, ask to quit.
yield off
LogMessage 'Sample game starting'
SetDoubleClicksEnabled 1
; The players and their progress: the data file, and the pegs games each player solved. Each
; scene makes its own port to them (w), as a scene change drops every object.
w=RWorldPort 0
play w addIntProperty pegsSolved
play w activateDataFile
include scenes.mps
include hub.mps
include acts.mps
call showTitle
