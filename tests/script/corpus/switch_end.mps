yield off
say in end
drop script stack
exit
