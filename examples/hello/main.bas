PRINT "Hello from VeltoPlayer!"
