x=(a+b
