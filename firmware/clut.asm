; The 16 CLUT entries from HL on through the CLUT port, whose address
; carries the entry number in its high byte (B). Needs PORT_CLUT.
load_clut:
        ld bc,0 * 256 + PORT_CLUT
_next:
        ld a,(hl)
        out (c),a
        inc hl
        inc b
        ld a,b
        cp 16
        jr nz,_next
        ret
