say in a
include include_b.mps
say a again
