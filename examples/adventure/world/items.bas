' The one item of the game and where it lies.
itemName$ = "brass key"
itemAt$ = "library"
won = 0
