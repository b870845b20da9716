PRINT "ok"
X$ = "aÿb"
