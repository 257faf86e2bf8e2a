; Procedures: skipped in sequence, called with arguments, nested, named through variables.
yield off
procedure greet who what
[
  say hello who what
]
procedure twice
[
  call greet 'one'
  call greet 'two' extra
]
say start
call twice
alias=greet
call alias someone
say end
