; The two scenes of the sample game, each framed by a transition.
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
