say a
say 'open
