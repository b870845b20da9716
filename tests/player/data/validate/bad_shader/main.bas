SUB GLOW
  SHADER "glow"
    WHEN DRAWING
      SET COLOR = mix(IMAGE, nothing_here, 0.5)
    END WHEN
  END SHADER
END SUB
