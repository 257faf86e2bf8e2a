; Global functions and their RESULT.
yield off
Add 2 40
say RESULT
Echo a 'b c' 3
Nothing here
say after
