say a
include missing.mps
