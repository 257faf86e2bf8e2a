; call of a script, exit back to the caller (which starts over), relay.
yield off
say switch starts visits
visits=1
call switch_sub.mps
