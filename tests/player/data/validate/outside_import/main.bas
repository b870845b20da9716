' the helper lies outside the game
  IMPORT "../elsewhere"
