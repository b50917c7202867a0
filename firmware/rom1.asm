; Orvane test card, ROM 1. The test card runs from ROM 0 alone and never
; pages this half in (LMPR bit 6); it carries only the firmware's name.

        org 0C000h

        db "ORVANE TEST CARD FIRMWARE, ROM 1", 0

        ds 10000h - $, 0FFh
