; Objects: constructors, properties, methods, duplicates and dropping.
yield off
m=Mock first
set m value 42
get m value v
say value v
get m name n
say name n
play m
play m echo 1 2
d=m
play d
b=&m
play b
set m nosuch 1
drop m
play m
e=Mock
x=Mock fail
say x
set x value 1
drop trinkets
play e
