; Includes: nested, in the middle of a file and inside a block.
yield off
say before
include include_a.mps
say middle
if 1
[
  include include_b.mps
]
say after
