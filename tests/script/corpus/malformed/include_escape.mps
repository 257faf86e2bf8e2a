include ../escape.mps
