; The activities reached from the hub's map. Each says in its banner how it is played, says
; when it is solved (or stuck) and ends in the hub again; its Menu button goes back at once.

; The map walk: each press of Passo adds a step to the right; Andar walks them as a map
; action of a queue. Three steps reach the flag; fewer or more do not, and the walk starts
; again.
procedure showWalk
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  call showHint 'Leve o Brivalo até a bandeira: aperte Passo uma vez para cada casa à direita e depois Andar!'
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
  steps=0
  counted=RText 'Passos: 0' 255 320 300 1
  play counted setFont 503 255
  right=RPButton 610
  set right clickSoundID 400
  set right hit walkRight
  go=RPButton 611
  set go clickSoundID 401
  set go hit walkGo
  call leaveButton
  EndTransition 0
  LogMessage 'Map walk shown'
]
procedure walkRight
[
  play walk addMove 2 1
  steps=steps+1
  shown='Passos: '+steps
  set counted text shown
  LogMessage 'Steps planned: '+steps
]
procedure walkGo
[
  if steps=0
    call say 'Aperte Passo primeiro: uma vez para cada casa.' 641 keepPlaying 653
  else
  [
    set right enabled 0
    set go enabled 0
    walker=RQueue 1 1
    play walker add MapAction 'walk'
    play walker start
  ]
]
procedure walkEnded
[
  LogMessage 'Map walk ended'
  if steps=3
  [
    get w walksDone done
    done=done+1
    set w walksDone done
    call say 'Você chegou à bandeira!' 640 showHub 651
  ]
  else
    call say 'Não foi desta vez: conte as casas até a bandeira e tente de novo.' 641 showWalk 653
]

; The way back to the hub's menu.
procedure leaveButton
[
  leave=RPButton 620
  set leave clickSoundID 401
  set leave hit toHub
]
procedure toHub
[
  LogMessage 'Activity left'
  call showHub
]

; Peg solitaire on a triangle of fifteen holes, the top one empty; one peg left solves it and
; puts a star in the player's backpack. A game without moves starts again.
procedure showPegs
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  call showHint 'Resta um: arraste um pino por cima do vizinho até um buraco vazio; o pino pulado sai. Deixe só um pino!'
  board=QZAnimation 11111 11111 701
  pegs=RPegGame 20
  set pegs pegsLeftForSolved 1
  set pegs pegX 1 308
  set pegs pegY 1 94
  set pegs pegX 2 280
  set pegs pegY 2 146
  set pegs pegX 3 336
  set pegs pegY 3 146
  set pegs pegX 4 252
  set pegs pegY 4 198
  set pegs pegX 5 308
  set pegs pegY 5 198
  set pegs pegX 6 364
  set pegs pegY 6 198
  set pegs pegX 7 224
  set pegs pegY 7 250
  set pegs pegX 8 280
  set pegs pegY 8 250
  set pegs pegX 9 336
  set pegs pegY 9 250
  set pegs pegX 10 392
  set pegs pegY 10 250
  set pegs pegX 11 196
  set pegs pegY 11 302
  set pegs pegX 12 252
  set pegs pegY 12 302
  set pegs pegX 13 308
  set pegs pegY 13 302
  set pegs pegX 14 364
  set pegs pegY 14 302
  set pegs pegX 15 420
  set pegs pegY 15 302
  set pegs pegID 700
  set pegs pegMovingZ 30
  play pegs fill
  play pegs removePeg 1
  set pegs solved pegsSolvedNow
  set pegs noMoreMoves pegsStuck
  call leaveButton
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
  call say 'Muito bem! Só sobrou um pino. Você ganhou uma estrela para a mochila.' 640 showHub 651
]
procedure pegsStuck
[
  LogMessage 'Pegs: no more moves'
  call say 'Não há mais jogadas. Vamos começar de novo!' 641 showPegs 653
]

; The pentomino board: the long piece and the P piece cover the yellow cells. A piece dropped
; off the board goes back to its own box.
procedure showPentomino
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  call showHint 'Pentaminó: arraste as duas peças para cobrir as casas amarelas do tabuleiro.'
  board=QZAnimation 11111 11111 800
  pento=RPentominoGame 220 110 20
  set pento cellsH 5
  set pento cellsV 3
  set pento cellWidth 40
  set pento cellHeight 40
  set pento solutionBoxGraphicID 805
  play pento setSolutionString 0 'XXXXX'
  play pento setSolutionString 1 'XX---'
  play pento setSolutionString 2 'XXX--'
  set pento pieceSnappedSoundID 630
  set pento pieceGoHomeSoundID 631
  play pento setPieceHomeBox 12 40 290 300 360
  play pento setPieceHomeBox 4 360 260 560 360
  set pento pieceGraphicID 12 812
  set pento pieceGraphicID 4 804
  set pento solved pentoSolved
  call leaveButton
  EndTransition 0
  LogMessage 'Pentomino shown'
]
procedure pentoSolved
[
  LogMessage 'Pentomino solved'
  get w pentosSolved done
  done=done+1
  set w pentosSolved done
  call say 'Muito bem! As casas amarelas estão todas cobertas.' 640 showHub 651
]

; The backpack with what the player has collected: an item dragged out of it leaves it, and
; its close spot leads back to the hub.
procedure showBackpack
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  call showHint 'A sua mochila guarda os prêmios que você ganha. Arraste um prêmio para fora para tirá-lo; o X vermelho fecha a mochila.'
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
  call showHint 'Quebra-cabeça: arraste o sol para o céu e a folha para a grama.'
  board=QZAnimation 11111 11111 900
  skyPlace=QZAnimation 11111 11111 901
  grassPlace=QZAnimation 11111 11111 902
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
  call leaveButton
  EndTransition 0
  LogMessage 'Puzzle shown'
]
procedure puzzleMiss
[
  LogMessage 'Puzzle wrong'
  call say 'Ainda não: o sol vai no céu e a folha vai na grama.' 641 keepPlaying 653
]
procedure puzzleDone
[
  LogMessage 'Puzzle solved'
  get w puzzlesSolved done
  done=done+1
  set w puzzlesSolved done
  call say 'Isso mesmo! Cada coisa no seu lugar.' 640 showHub 651
]

; The scoreboard: how often the player finished each activity.
procedure showScores
[
  StartTransition
  drop trinkets
  Scene 101
  w=RWorldPort 0
  call showHint 'Placar: o que você já fez neste jogo.'
  panel=QZAnimation 11111 11111 652
  get w playerName who
  title='Placar de '+who
  heading=RText title 88 130 104 0
  play heading setFont 503 88
  get w walksDone done
  shown='Caminhadas até a bandeira: '+done
  score1=RText shown 88 130 170 0
  play score1 setFont 501 88
  get w pegsSolved done
  shown='Resta um resolvidos: '+done
  score2=RText shown 88 130 210 0
  play score2 setFont 501 88
  get w pentosSolved done
  shown='Pentaminós completos: '+done
  score3=RText shown 88 130 250 0
  play score3 setFont 501 88
  get w puzzlesSolved done
  shown='Quebra-cabeças resolvidos: '+done
  score4=RText shown 88 130 290 0
  play score4 setFont 501 88
  call leaveButton
  EndTransition 0
  LogMessage 'Scoreboard shown'
]
