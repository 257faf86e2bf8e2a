say a
]
say b
