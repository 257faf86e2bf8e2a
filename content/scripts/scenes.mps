; The scenes of the sample game, each framed by a transition: the title, the meadow, the
; players' list fed by the keyboard, and a movie that leads to the hub.
procedure showTitle
[
  StartTransition
  drop trinkets
  Scene 100
  figure=QZAnimation 11111 11111 200
  play figure forever
  next=RPButton 300
  set next clickSoundID 400
  set next hit toMeadow
  EndTransition 0
  LogMessage 'Title scene shown'
]
procedure showMeadow
[
  StartTransition
  drop trinkets
  Scene 101
  walker=QZAnimation 11111 11111 201
  play walker forever
  back=RPButton 301
  set back clickSoundID 401
  set back hit toTitle
  players=RPButton 302
  set players clickSoundID 400
  set players hit toPlayers
  EndTransition 0
  LogMessage 'Meadow scene shown'
]
procedure toMeadow
[
  call showMeadow
]
procedure toTitle
[
  call showTitle
]
procedure toPlayers
[
  call showPlayers
]
; A sorted list of names: a typed prefix jumps to the first name it begins, or opens a new
; name; Backspace takes a letter back, the arrows move the highlight, Return (or a double
; click) picks the highlighted name, Esc goes back to the meadow.
procedure showPlayers
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  names=RSelList 220 140 200 120
  set names textFontID 500
  set names visibleLines 5
  set names listBackgroundColor 0
  set names highlightedBackgroundColor 3
  set names normalTextColor 255
  set names selectedTextColor 0
  set names matchedTextColor 1
  play names addListEntry 'BIA'
  play names addListEntry 'CAIO'
  play names addListEntry 'LUIS'
  play names addListEntry 'MARIA'
  set names entrySelected pickPlayer
  keys=RKbdInp 0
  set keys keyPressed typed
  EndTransition 0
  LogMessage 'Players scene shown'
]
procedure typed
[
  get keys key k
  n=~k
  if n=1
    play names addChar k
  if k='Backspace'
    play names deleteChar
  if k='Up'
    play names moveHighlightUp
  if k='Down'
    play names moveHighlightDown
  if k='Enter'
    call pickPlayer
  if k='Esc'
    call leavePlayers
]
procedure pickPlayer
[
  get names currentEntry who
  if who=''
    LogMessage 'No player chosen'
  else
  [
    LogMessage 'Player chosen: '+who
    play w activatePlayer who
    set w inGame 1
    call knowCairo
    call showMovie
  ]
]
procedure leavePlayers
[
  drop keys
  call showMeadow
]
procedure showMovie
[
  drop keys
  StartTransition
  drop trinkets
  intro=RSmackerMovie 'intro.smk' 240 180
  set intro finished afterMovie
  EndTransition 0
  LogMessage 'Movie started'
  play intro start
]
procedure afterMovie
[
  LogMessage 'Movie finished'
  call showHub
]
; The activities of the Cairo map are open to every player from the start: a map button of a
; place never visited only tells so.
procedure knowCairo
[
  for i 1 4
  [
    place='CWS'+i
    get w visitedCount place seen
    if seen=0
      set w visitedCount place 1
  ]
  get w visitedCount CMA seen
  if seen=0
    set w visitedCount CMA 1
]
