; The sample game: a title scene with a figure and a button, a meadow scene with a button
; back and one to the players' list, where a picked name plays a movie that leads back to
; the title. Esc asks to quit.
yield off
LogMessage 'Sample game starting'
SetDoubleClicksEnabled 1
include scenes.mps
call showTitle
