include include_pong.mps
