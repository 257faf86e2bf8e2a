; The trace into debug.txt.
yield off
debug f
debug on
x=1
say x
debug off
say quiet
