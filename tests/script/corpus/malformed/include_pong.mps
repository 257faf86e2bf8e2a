say x
include include_ping.mps
