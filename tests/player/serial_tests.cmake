# Read by ctest after the discovered tests. Some tests run alone, in both variants where there are
# two: beside dozens of other players on a loaded machine their pauses and deadlines are not
# enough, and they load the machine for the tests beside them.
# - A game played as a user plays it, typing keys with the pauses a person leaves: a pause may
#   not be enough for the game to open its next line, and a key is lost.
# - Four thousand BASIC threads started one turn after another: each start waits for a woken
#   thread to get a processor, which on a machine with every processor busy takes milliseconds,
#   so the run's minute and a half went by (and its thousands of wake-ups slowed the others).
# - The launcher starting a child player in a window, and the editor's adapter ending within a
#   second of a signal (dap_client.*, set where they are added): their deadlines are the
#   user's, not the machine's.
set_tests_properties(
  "ExamplesWindow.EveryExamplePlaysWithoutAnErrorAndTheFinishedOnesWaitForAKey"
  "RunLimits.ARunEndsWithFourThousandSleepingThreads"
  "null_engines.RunLimits.ARunEndsWithFourThousandSleepingThreads"
  "LauncherWindow.LaunchClosesTheWindowAndRunsTheGameInAChildPlayer"
  "null_engines.LauncherWindow.LaunchClosesTheWindowAndRunsTheGameInAChildPlayer"
  PROPERTIES RUN_SERIAL TRUE)
