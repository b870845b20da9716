# Read by ctest after the discovered tests. A test that plays a game as a user does, typing keys
# with the pauses a person leaves, runs alone: beside dozens of other players on a loaded
# machine a pause may not be enough for the game to open its next line, and a key is lost.
set_tests_properties(
  "ExamplesWindow.EveryExamplePlaysWithoutAnErrorAndTheFinishedOnesWaitForAKey"
  PROPERTIES RUN_SERIAL TRUE)
