; An empty ROM 1 for the picture fixtures, which run from ROM 0 alone.
        ds 16384, 0
