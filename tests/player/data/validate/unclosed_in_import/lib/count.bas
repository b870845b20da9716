' counts up
FOR I = 1 TO 3
  PRINT I
