procedure 'p'
[
]
