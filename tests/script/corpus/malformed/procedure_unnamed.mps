procedure
[
]
