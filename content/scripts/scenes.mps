; The scenes of the sample game, each framed by a transition: the title, the meadow, the
; players' list fed by the keyboard, and a movie that leads to the hub.
procedure showTitle
[
  StartTransition
  drop trinkets
  Scene 100
  figure=QZAnimation 11111 11111 200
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
  call showHint 'Bem-vindo ao prado dos Brivalos! Clique em Jogar para escolher o seu nome.'
  walker=QZAnimation 11111 11111 201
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
; The players the data file holds, in a sorted list: a typed name jumps to the first player
; whose name it begins, or opens a new name; Backspace takes a letter back, the arrows move
; the highlight, Return (or a double click) picks the highlighted name, Esc or the button
; goes back to the meadow.
procedure showPlayers
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  call showHint 'Quem vai jogar? Escreva o seu nome e aperte Enter. Se você já jogou, clique duas vezes no seu nome.'
  listFrame=QZAnimation 11111 11111 303
  names=RSelList 200 150 240 140
  set names textFontID 500
  set names visibleLines 6
  set names listBackgroundColor 255
  set names highlightedBackgroundColor 196
  set names normalTextColor 88
  set names selectedTextColor 88
  set names matchedTextColor 140
  get w playersCount known
  if known>0
  [
    for i 1 known
    [
      k=i-1
      play w activatePlayer '#'+k
      get w playerName who
      play names addListEntry who
    ]
  ]
  set names entrySelected pickPlayer
  back=RPButton 301
  set back clickSoundID 401
  set back hit leavePlayers
  keys=RKbdInp 0
  set keys keyPressed typed
  EndTransition 0
  LogMessage 'Players scene shown, players: '+known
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
; The activities of the map are open to every player from the start: a map place never
; visited only tells so.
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
  get w visitedCount CBA2 seen
  if seen=0
    set w visitedCount CBA2 1
]
