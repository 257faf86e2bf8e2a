; The texts on the scenes: an instruction in the banner at the top, and what a finished
; activity says in a panel in the middle. Colours are palette indexes (88 dark brown, 255
; white); fonts are NFNT resources (501 text, 502 bold text, 503 headings, 504 what an
; activity says).

; The instruction of a scene, in the banner at the top.
procedure showHint hintWhat
[
  banner=QZAnimation 11111 11111 650
  set banner z 5
  set banner touchy 0
  hint=RText hintWhat 88 22 12 596 50 1
  play hint setFont 502 88
  set hint z 6
  set hint touchy 0
]

; What an activity came to: the text in a panel below the middle (651 for a success, 653 for a
; miss), with a sound, for a second and a half; then the procedure sayThen runs (keepPlaying
; when the activity goes on). Presses go through the panel to what lies below.
procedure say sayWhat saySound sayThen sayPanelId
[
  drop saying
  sayPanel=QZAnimation 11111 11111 sayPanelId
  set sayPanel z 200
  set sayPanel touchy 0
  sayText=RText sayWhat 88 150 266 340 122 1
  play sayText setFont 504 88
  set sayText z 201
  set sayText touchy 0
  saying=RCompositeAction 1
  play saying add SoundAction saySound
  play saying add DelayAction 1500
  set saying finished said
  LogMessage 'Feedback shown'
  play saying start
]
procedure said
[
  LogMessage 'Feedback done'
  drop sayPanel sayText
  call sayThen
]
procedure keepPlaying
[
]
