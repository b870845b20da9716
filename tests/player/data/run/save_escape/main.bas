SAVETEXT "../escaped.txt", "outside"
