if a
  say b
say c
else
  say d
