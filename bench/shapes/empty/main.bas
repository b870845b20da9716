' Nothing: the player's start-up and end, subtracted from every kernel.
