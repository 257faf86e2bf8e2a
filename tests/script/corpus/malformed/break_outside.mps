say a
break
