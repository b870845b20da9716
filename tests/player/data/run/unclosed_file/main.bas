OPEN "log.txt" FOR OUTPUT AS #1
PRINT #1, "first"
PRINT #1, "second"
