include include_open.inc
]
