' An empty program: what the player takes to start and end.
