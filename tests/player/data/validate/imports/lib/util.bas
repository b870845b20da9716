' Helpers shared by the game
FUNCTION ADD(A, B)
    RETURN A + B
END FUNCTION
