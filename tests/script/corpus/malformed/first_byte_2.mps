say a
