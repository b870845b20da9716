SAVETEXT "notes/out.txt", "saved text"
