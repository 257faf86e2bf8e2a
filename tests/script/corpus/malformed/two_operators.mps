x=a++b
