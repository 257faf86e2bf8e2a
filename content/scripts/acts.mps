; The activities reached from the hub's Cairo map. Each ends in the hub again.

; The map walk: each press of the arrow adds a step to the right; the other button walks them
; as a map action of a queue. Three steps reach the finish; more run off the board.
procedure showWalk
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  walk=RMap 20
  set walk mapGraphicID 600
  set walk cellsH 8
  set walk cellsV 5
  set walk cellSizeH 40
  set walk cellSizeV 40
  set walk startX 0
  set walk startY 2
  set walk finishX 3
  set walk finishY 2
  set walk startGraphicID 601
  set walk finishGraphicID 602
  set walk directionGraphicID 2 603
  set walk moveDelay 6
  set walk offMapSoundID 631
  set walk finished walkEnded
  right=RPButton 610
  set right clickSoundID 400
  set right hit walkRight
  go=RPButton 611
  set go clickSoundID 401
  set go hit walkGo
  steps=0
  EndTransition 0
  LogMessage 'Map walk shown'
]
procedure walkRight
[
  play walk addMove 2 1
  steps=steps+1
  LogMessage 'Steps planned: '+steps
]
procedure walkGo
[
  walker=RQueue 1 1
  play walker add MapAction 'walk'
  play walker start
]
procedure walkEnded
[
  LogMessage 'Map walk ended'
  call showHub
]

; Peg solitaire on a triangle of fifteen holes, the top one empty; one peg left solves it and
; puts a glyph in the player's backpack.
procedure showPegs
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  board=QZAnimation 11111 11111 701
  play board forever
  pegs=RPegGame 20
  set pegs pegsLeftForSolved 1
  set pegs pegX 1 308
  set pegs pegY 1 70
  set pegs pegX 2 280
  set pegs pegY 2 122
  set pegs pegX 3 336
  set pegs pegY 3 122
  set pegs pegX 4 252
  set pegs pegY 4 174
  set pegs pegX 5 308
  set pegs pegY 5 174
  set pegs pegX 6 364
  set pegs pegY 6 174
  set pegs pegX 7 224
  set pegs pegY 7 226
  set pegs pegX 8 280
  set pegs pegY 8 226
  set pegs pegX 9 336
  set pegs pegY 9 226
  set pegs pegX 10 392
  set pegs pegY 10 226
  set pegs pegX 11 196
  set pegs pegY 11 278
  set pegs pegX 12 252
  set pegs pegY 12 278
  set pegs pegX 13 308
  set pegs pegY 13 278
  set pegs pegX 14 364
  set pegs pegY 14 278
  set pegs pegX 15 420
  set pegs pegY 15 278
  set pegs pegID 700
  set pegs pegMovingZ 30
  play pegs fill
  play pegs removePeg 1
  set pegs solved pegsSolvedNow
  set pegs noMoreMoves pegsStuck
  leave=RPButton 620
  set leave clickSoundID 401
  set leave hit toHub
  EndTransition 0
  LogMessage 'Peg solitaire shown'
]
procedure pegsSolvedNow
[
  get w pegsSolved wins
  wins=wins+1
  set w pegsSolved wins
  play w backpackAddObject 1
  LogMessage 'Pegs solved, games solved: '+wins
  call showHub
]
procedure pegsStuck
[
  LogMessage 'Pegs: no more moves'
  call showHub
]
procedure toHub
[
  LogMessage 'Activity left'
  call showHub
]

; The pentomino board: the long piece and the P piece fill the marked cells.
procedure showPentomino
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  board=QZAnimation 11111 11111 800
  play board forever
  pento=RPentominoGame 100 100 20
  set pento cellsH 5
  set pento cellsV 3
  set pento cellWidth 40
  set pento cellHeight 40
  play pento setSolutionString 0 'XXXXX'
  play pento setSolutionString 1 'XX---'
  play pento setSolutionString 2 'XXX--'
  set pento pieceSnappedSoundID 630
  play pento setPieceHomeBox 12 20 300 260 360
  play pento setPieceHomeBox 4 300 300 460 420
  set pento pieceGraphicID 12 812
  set pento pieceGraphicID 4 804
  set pento solved pentoSolved
  leave=RPButton 620
  set leave clickSoundID 401
  set leave hit toHub
  EndTransition 0
  LogMessage 'Pentomino shown'
]
procedure pentoSolved
[
  LogMessage 'Pentomino solved'
  call showHub
]

; The backpack with what the player has collected: an item dragged out of it leaves it, and
; its close spot leads back to the hub.
procedure showBackpack
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  pack=RBackPack 230 120 20
  set pack objectDropped packDropped
  set pack closed packClosed
  EndTransition 0
  LogMessage 'Backpack shown'
]
procedure packDropped
[
  get pack droppedObjectID item
  get pack droppedObjectIndex slot
  LogMessage 'Item dropped: '+item
  play pack removeObject slot
]
procedure packClosed
[
  LogMessage 'Backpack closed'
  call showHub
]

; The puzzle: the sun goes to the sky's place, the leaf to the grass's. Both places filled
; wrongly say so; filled rightly, the puzzle is solved.
procedure showPuzzle
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  board=QZAnimation 11111 11111 900
  play board forever
  skyPlace=QZAnimation 11111 11111 901
  play skyPlace forever
  grassPlace=QZAnimation 11111 11111 902
  play grassPlace forever
  pz=RPuzzle 0
  set pz scrambleAnswers 0
  sun=RGraphicAnswer 200 300 25 903 '' 0
  leaf=RGraphicAnswer 400 300 25 904 '' 0
  skyBox=RAttributeContainer 140 120 160 100 24 '-'
  grassBox=RAttributeContainer 340 120 160 100 24 '-'
  play pz addAnswer 'sun'
  play pz addAnswer 'leaf'
  play pz addContainer 'skyBox'
  play pz addContainer 'grassBox'
  play pz setAnswer 1 'sky' 903 'grass' 904
  play pz setContainer 1 'sky' 'grass'
  play pz play
  set pz puzzleWrong puzzleMiss
  set pz puzzleSolved puzzleDone
  leave=RPButton 620
  set leave clickSoundID 401
  set leave hit toHub
  EndTransition 0
  LogMessage 'Puzzle shown'
]
procedure puzzleMiss
[
  LogMessage 'Puzzle wrong'
]
procedure puzzleDone
[
  LogMessage 'Puzzle solved'
  call showHub
]
