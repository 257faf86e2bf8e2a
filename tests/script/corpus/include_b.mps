say in b
