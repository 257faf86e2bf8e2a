for i 1 2
[
  procedure p
  [
    continue
  ]
]
