; The sample game: a title scene with a Brivalo and a button, a meadow scene with a button
; back and one to the players' list, where a picked name signs the player in and plays a
; movie that leads to the hub. From the hub's map the player reaches the activities: a map
; walk, peg solitaire, a pentomino board, the backpack, a puzzle and the scoreboard; each
; leads back to the hub. The hub's exit, and Esc anywhere, ask to quit.
; The scripts are written in UTF-8; the build writes them in Windows-1252, as the game reads
; them. A text in a script holds at most 127 characters.
yield off
LogMessage 'Sample game starting'
SetDoubleClicksEnabled 1
; The players and their progress: the data file, and how often each player finished each
; activity. Each scene makes its own port to them (w), as a scene change drops every object.
w=RWorldPort 0
play w addIntProperty pegsSolved
play w addIntProperty walksDone
play w addIntProperty pentosSolved
play w addIntProperty puzzlesSolved
play w activateDataFile
include texts.mps
include scenes.mps
include hub.mps
include acts.mps
call showTitle
