; Element lists and compound names.
yield off
colours=[red 'light green' blue]
colours=[pink]
for i 1 4
  say colours.i
k=2
say colours.k colours.1
drop [ colours
say colours.1 colours.4
