; A synchronous play waits for the object's completion.
yield off
m=Mock m
play m run 500 }
say after run
play m nosuch }
say not blocked
