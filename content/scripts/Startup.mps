; The sample game: a title scene with a figure and a button, and a meadow scene with a
; button back. Esc asks to quit.
yield off
LogMessage 'Sample game starting'
SetDoubleClicksEnabled 1
include scenes.mps
call showTitle
