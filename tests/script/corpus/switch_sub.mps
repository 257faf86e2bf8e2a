yield off
say in sub visits
relay switch_end.mps
