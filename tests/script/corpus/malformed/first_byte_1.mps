say a
