say a
[
say b
