' The map: every room has a text and its four exits ("" where there is none).
IMPORT "items"

rooms = {}
rooms.hall = {text: "A dusty hall. Doors lead north and east.", n: "library", s: "", e: "garden", w: ""}
rooms.library = {text: "Shelves of old books.", n: "", s: "hall", e: "", w: ""}
rooms.garden = {
    text: "A garden with a locked gate to the east.",
    n: "", s: "", e: "gate", w: "hall"
}
rooms.gate = {text: "The gate stands open.", n: "", s: "", e: "", w: "garden"}

SUB Describe(room$)
    PRINT rooms(room$).text
    IF itemAt$ = room$ THEN PRINT "There is a"; itemName$; "here."
END SUB
